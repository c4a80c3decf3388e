#pragma once

#include "app/host_link.h"
#include "app/launch_parameters.h"
#include "platform/window_handle.h"
#include "ui/preview_controls.h"
#include "ui/video_placement.h"
#include "ui/xml_wnd.h"

#include <cstdint>
#include <memory>
#include <string>

namespace movira {

class CMedioEndShadeWnd;
class ControlBar;
class FullScreenView;
class LoadingRing;
class IntegrityDisplay;
class PlayerController;
class PlayerStop;
enum class PlayerReport : int;
class UFVideo;

namespace toolkit {
class Control;
class Label;
class TabLayout;
}  // namespace toolkit

// The pages of `pageTab`.
enum class ViewTab : int { Preview = 0, DataView = 1, FileInfo = 2 };

// The pages of `fileTab`, in layout order; the window selects Loading, Media, Failed, TooLarge.
enum class FilePage : int {
    Loading = 0,
    Text = 1,
    Picture = 2,
    Document = 3,
    Media = 4,
    Failed = 5,
    Unsupported = 6,
    TooLarge = 7,
};

// The largest declared size that is still played.
inline constexpr std::int64_t MaxPreviewBytes = 2147483648;

// The preview window: title bar, three view tabs and their pages. It announces itself to the
// host, waits for the host's start message, plays the file in the video window through the
// engine's controller (or shows the failed or too-large page), and ends the preview with the
// user's choice told to the host. The control bar (ControlBar) works the playback; the video and
// the end overlay are placed by VideoPlacement.
class CMainWnd : public CXMLWnd {
public:
    // `playerImageName`: the image name of the player's processes, all of which the close ends.
    CMainWnd(platform::WindowHandle hostWindow, std::u16string playerImageName);
    ~CMainWnd() override;

    void startPreview(bool audioDisplay);
    void selectViewTab(ViewTab tab);
    void selectFilePage(FilePage page);
    void fillLabels();
    void closePreview(PreviewResult result);
    // Starts opening the previewed file off the window thread; false when there is nothing to open.
    bool beginOpen(bool audioDisplay);
    void placeVideoWindow();
    // A report of the player, times in milliseconds: the duration for Opened, else the position.
    void onPlayerReport(PlayerReport kind, std::int64_t milliseconds);

    std::intptr_t handleMessage(platform::MessageId message, std::intptr_t wParam, std::intptr_t lParam) override;

protected:
    void initWindow() override;
    bool onKeyDown(const platform::KeyStroke& key) override;
    std::optional<std::intptr_t> handleCustomMessage(platform::MessageId message, std::intptr_t wParam,
                                                     std::intptr_t lParam) override;

private:
    // The controller's position callback, on whichever thread the engine reports from.
    static void reportPosition(void* window, PlayerReport kind, double position, double duration);

    void nameWindow();
    void watchHost();
    void findControls();
    template <typename T = toolkit::Control>
    T* lookUp(PreviewControl control) const
    {
        return findPreviewControl<T>(*this, control);
    }
    // Binds the callbacks of the tabs, the close and the recover buttons.
    void bindControls();
    void onOpenFinished();
    void hideEndOverlay();
    // Starts playing the opened file; false when nothing can be played.
    bool play();
    void createVideoWindow();
    void showVideoWindow(bool show);
    VideoPlacement::Placed placedWindows() const;
    // Enters or leaves the full-screen view of the video (only from the preview tab's media page).
    void toggleFullScreen();
    void onPlaybackEnded();
    void stopPlayer();
    void hidePreview();
    // Deletes the file, tells the host and ends the process, once the engine has stopped.
    void finishClosing(PreviewResult result);
    // Stops the engine and the integrity check, then destroys the windows, this one last.
    void closeWindows(std::intptr_t closeCode);
    void startIntegrityCheck();
    void deletePreviewedFile();
    bool isPreviewTabShown() const;
    std::int64_t fileBytes() const;

    const platform::WindowHandle hostWindow_;
    const std::u16string playerImageName_;
    PreviewRequest request_;
    std::u16string filePath_;
    std::unique_ptr<UFVideo> videoWindow_;
    std::unique_ptr<PlayerController> player_;
    std::unique_ptr<PlayerStop> playerStop_;  // from the close until the engine has stopped
    std::unique_ptr<CMedioEndShadeWnd> endOverlay_;
    std::unique_ptr<IntegrityDisplay> integrity_;
    bool integrityStarted_ = false;
    std::unique_ptr<FullScreenView> fullScreen_;
    std::unique_ptr<LoadingRing> loadingRing_;  // while the loading page shows
    std::unique_ptr<ControlBar> bar_;
    std::unique_ptr<VideoPlacement> placement_;
    // This window's handle for the engine threads' reports; set before the controller exists.
    platform::WindowHandle reportWindow_ = platform::NoWindow;

    toolkit::Control* loadingRingControl_ = nullptr;
    toolkit::Control* msgIcon_ = nullptr;
    toolkit::Label* msgFileInfo_ = nullptr;
    toolkit::TabLayout* pageTab_ = nullptr;
    toolkit::TabLayout* fileTab_ = nullptr;
    toolkit::Label* offsetLabel_ = nullptr;
    toolkit::Label* dataViewLabel_ = nullptr;
    toolkit::Label* textLabel_ = nullptr;
    toolkit::Label* fileInfoLabel_ = nullptr;
    toolkit::Control* medioSetHor_ = nullptr;
    toolkit::Label* failCauseLabel_ = nullptr;
    toolkit::Label* failReasonsLabel_ = nullptr;
};

}  // namespace movira
