#pragma once

#include "platform/key_input.h"
#include "platform/window_handle.h"
#include "platform/window_messages.h"
#include "toolkit/control_host.h"
#include "toolkit/layout.h"
#include "toolkit/window_styles.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef union _XEvent XEvent;
typedef struct _XDisplay Display;

namespace movira::toolkit {

class CaptionDrag;
class PointerTracker;
class ShadowWindow;
class Tooltip;
class WindowSurface;

// The base of every skinned window: an X window without system frame whose content is built
// from a layout of the skin package and drawn by the toolkit. Derived windows name their class
// and layout file and override the hooks they need.
class Window : public ControlHost {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Stands for the toolkit's Create: a popup owned by `parent` (WS_POPUP) or a child window
    // inside it (WS_CHILD), visible with WS_VISIBLE, a tool window with WS_EX_TOOLWINDOW.
    // CW_USEDEFAULT takes the layout's size and the position 0,0. The layout is built and the
    // initialisation hook called before this returns. A layout that cannot be built ends the
    // process (see fatal_error.h). False without a display.
    bool create(platform::WindowHandle parent, std::string_view title, std::uint32_t style, std::uint32_t exStyle,
                int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int width = CW_USEDEFAULT, int height = CW_USEDEFAULT);
    platform::WindowHandle handle() const { return handle_; }

    // Who gives the owner its input back after a modal run.
    enum class OwnerEnabling {
        // The run: when the close message comes out of the queue, and once more at its end.
        ByModalRun,
        // The caller, once it is done with what the window stood for.
        ByCaller,
    };
    // Shows the window, disables its owner and dispatches until the window is gone or a quit
    // message arrives (which is posted again afterwards). The owner is enabled and focused as
    // `enabling` says. Returns the code the window was closed with.
    int showModal(OwnerEnabling enabling = OwnerEnabling::ByModalRun);
    // Posts a close message carrying `code`.
    void close(int code = IDOK);
    void showWindow(bool show = true);
    // Over the owner's middle, kept inside the work area of the owner's monitor; the middle of
    // the work area when there is no owner or it is not shown.
    void centerWindow();
    bool isMaximized() const { return maximized_; }
    // Lets the window take any size, as a full-screen view needs, or (false) gives it back the
    // limits its layout sets.
    void liftSizeLimits(bool lifted);

    Control* root() const { return layout_.root.get(); }
    // Lays out, draws and gives input only to `control`, across `rect` (logical client
    // coordinates); the rest of the layout stays out of sight, as a full-screen view shows only
    // its control bar. Null shows the whole layout again.
    void showAlone(Control* control, Rect rect = {});
    Control* findControl(std::string_view name) const;
    // Every control of that name, in layout order (a button that each page repeats).
    std::vector<Control*> findAll(std::string_view name) const;
    template <typename T>
    T* find(std::string_view name) const
    {
        return dynamic_cast<T*>(findControl(name));
    }
    const WindowSettings& settings() const { return layout_.settings; }
    int scale() const { return scale_; }
    // The client area in logical pixels.
    Rect clientRect() const;

    // Stands for SendMessage: runs the message hook at once.
    std::intptr_t sendMessage(platform::MessageId message, std::intptr_t wParam = 0, std::intptr_t lParam = 0);

    // The X window class (WM_CLASS) of the window.
    virtual std::string_view windowClassName() const = 0;
    // The layout's path inside the skin package.
    virtual std::string layoutFile() const = 0;

    // A key pressed while the window (or a child window of it) has the keyboard focus. Tab and
    // Shift+Tab move the focus ring between the controls, Enter and Space activate the focused
    // control; everything else goes to onKeyDown.
    void keyDown(const platform::KeyStroke& key);
    Control* focusedControl() const { return focused_; }
    // Shows the focus ring on `control` (null: none).
    void setFocus(Control* control);

    // ControlHost
    void invalidate() override;
    const FontSpec& font(int id) const override;
    void relayout() override;

    // The message hook. The base gives each message to the custom-message hook first and then
    // does the toolkit's handling: WM_CLOSE destroys the window, WM_SYSCOMMAND minimises,
    // maximises, restores or closes, WM_PAINT draws, WM_WINDOWPOSCHANGED lays out again.
    virtual std::intptr_t handleMessage(platform::MessageId message, std::intptr_t wParam, std::intptr_t lParam);

protected:
    // Controls of kinds the toolkit does not know; null leaves the element out.
    virtual std::unique_ptr<Control> createControl(std::string_view kind);
    // The layout to build; by default the layout file from the skin package.
    virtual std::optional<Layout> loadLayout();

    // Called once the layout is built and the standard buttons are bound: "closebtn" closes with
    // 1; "minbtn", "maxbtn", "restorebtn" send the matching WM_SYSCOMMAND. A window binds its own
    // controls' callbacks here, a standard button's too when it does something else.
    virtual void initWindow() {}
    // Called after each painting has reached the X server, for whatever draws over the layout.
    virtual void onPainted() {}
    // A key the focus handling left; true when the window used it.
    virtual bool onKeyDown(const platform::KeyStroke&) { return false; }
    // A message the window handles itself, before the toolkit: its result, or nothing to leave
    // the message to the toolkit.
    virtual std::optional<std::intptr_t> handleCustomMessage(platform::MessageId message, std::intptr_t wParam,
                                                             std::intptr_t lParam);

private:
    friend class EventLoop;
    void handleEvent(const XEvent& event);
    void paintIfNeeded();

    bool buildLayout();
    void bindStandardButtons();
    void createSurface(Point position);
    // The colour the layout paints first: the window's own, else its root container's.
    Color backgroundColour() const;
    void setWindowProperties(std::string_view title, std::uint32_t exStyle);
    void applySizeLimits();
    void paint();
    void layoutNow();
    void destroy();
    std::intptr_t onSysCommand(std::intptr_t command);
    void setMaximized(bool maximized);
    void applyMaximized(bool maximized);
    void updateMaximizedFromProperty();
    // One handler per kind of X event.
    void onMap();
    void onUnmap();
    void onConfigure(const XEvent& event);
    void onDestroyed(const XEvent& event);
    void onButtonPress(const XEvent& event);
    void onButtonRelease(const XEvent& event);
    void onKeyPress(const XEvent& event);
    void onMotion(const XEvent& event);
    void onLeave();
    void onPropertyChange(const XEvent& event);
    void onClientMessage(const XEvent& event);
    Point toClient(int x, int y) const;
    // Follows the hot control: its tooltip shows after the pointer rests on it a moment.
    void updateTooltip(Point rootPointer, Point clientPointer, bool pressed);
    void hideTooltip();
    void placeShadow();
    bool inCaption(Point p) const;
    // The control that lays out, draws and takes input: the root, or the one shown alone.
    Control* shownRoot() const;
    // Whether this press completes a double click with the one before it.
    bool isDoubleClick(const XEvent& press);

    platform::WindowHandle handle_ = platform::NoWindow;
    platform::WindowHandle parent_ = platform::NoWindow;
    bool child_ = false;
    Display* connection_ = nullptr;
    std::unique_ptr<WindowSurface> surface_;
    std::unique_ptr<PointerTracker> pointer_;
    std::unique_ptr<CaptionDrag> drag_;
    std::unique_ptr<Tooltip> tooltip_;
    std::unique_ptr<ShadowWindow> shadow_;
    bool mapped_ = false;
    int tooltipTimer_ = 0;
    Control* tooltipControl_ = nullptr;
    Control* focused_ = nullptr;
    Control* alone_ = nullptr;
    Rect aloneRect_;
    unsigned long lastPressTime_ = 0;
    Point lastPressPoint_{-100, -100};
    std::string tooltipText_;
    Point lastPointer_;
    Layout layout_;
    int scale_ = 1;
    Size size_;
    bool dirty_ = true;
    bool layoutDirty_ = true;
    bool inLayout_ = false;
    bool maximized_ = false;
    std::optional<Rect> restoreRect_;
    // The size limits the layout sets, in pixels.
    Size minimumSize_;
    std::optional<Size> maximumSize_;
    int closeCode_ = 0;
};

}  // namespace movira::toolkit
