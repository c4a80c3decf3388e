#pragma once

#include "toolkit/attribute_values.h"
#include "toolkit/control_host.h"
#include "toolkit/geometry.h"
#include "toolkit/image_spec.h"

#include <functional>
#include <string>
#include <string_view>

typedef struct _cairo cairo_t;

namespace movira::toolkit {

class Container;

// Whether a change made by code fires the control's callback, as a change by the user does.
enum class AllowCallback : bool { No, Yes };

// A plain control: a rectangle with a colour and a picture. Every other control kind derives
// from it. Geometry is in window client coordinates. What the user does to a control reaches its
// window through the control's callbacks, each fired only when set.
class Control {
public:
    // A click: a button, an option or a plain control made clickable, released over the control
    // it was pressed on or activated by key.
    std::function<void()> onClick;

    Control() = default;
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual std::string_view kind() const { return "Control"; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& text() const { return text_; }
    virtual void setText(std::string text);
    const std::string& tooltip() const { return tooltip_; }
    void setTooltip(std::string tooltip) { tooltip_ = std::move(tooltip); }
    // The tooltip for the pointer at p; the control's one by default.
    virtual std::string tooltipAt(Point) const { return tooltip_; }
    // A plain control made clickable by code takes presses and fires onClick when the press is
    // released over it.
    void setClickable(bool clickable) { clickable_ = clickable; }

    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    // Visible itself and through all its ancestors.
    bool isShown() const;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    Color bkColor() const { return bkColor_; }
    void setBkColor(Color color);
    const ImageSpec& bkImage() const { return bkImage_; }
    void setBkImage(std::string_view image);
    // Turns the background image about the control's middle, as a loading ring turns.
    void setImageAngle(double radians);

    // Layout inputs: fixed width and height (0 = share the free space), outer margins.
    int fixedWidth() const { return fixedWidth_; }
    int fixedHeight() const { return fixedHeight_; }
    void setFixedWidth(int width) { fixedWidth_ = width; }
    void setFixedHeight(int height) { fixedHeight_ = height; }
    const Edges& padding() const { return padding_; }
    // The size the control wants when it has `available` to use; 0 in a direction = flexible.
    virtual Size estimateSize(Size available) const;

    const Rect& rect() const { return rect_; }
    virtual void setRect(const Rect& rect) { rect_ = rect; }

    virtual void setAttribute(std::string_view name, std::string_view value);
    void applyAttributeList(std::string_view list);

    Container* parent() const { return parent_; }
    void setParent(Container* parent) { parent_ = parent; }
    ControlHost* host() const { return host_; }
    virtual void setHost(ControlHost* host) { host_ = host; }

    virtual Control* findControl(std::string_view name);
    // The deepest shown control at p, or null.
    virtual Control* controlAt(Point p);
    // Whether a press on this control may drag the window when it lies in the caption band.
    virtual bool isCaptionPassThrough() const { return false; }
    // Whether the control reacts to the pointer (takes presses, hover, wheel).
    virtual bool acceptsPointer() const { return clickable_; }

    virtual void paint(cairo_t* cr, const Rect& clip, int scale);
    // Whether the control is visible and meets the area being painted.
    bool needsPaint(const Rect& clip) const { return visible_ && !isEmpty(intersect(rect_, clip)); }

    // Pointer input, delivered by the window; positions are client coordinates.
    virtual void mouseEnter() {}
    virtual void mouseLeave() {}
    virtual void mouseDown(Point) { pressed_ = clickable_; }
    virtual void mouseMove(Point) {}
    virtual void mouseUp(Point p);
    // What Enter or Space does to the focused control: a clickable control fires onClick.
    virtual void activateByKey();
    // steps > 0 up, < 0 down. Returns whether the control used it.
    virtual bool wheel(int) { return false; }

protected:
    virtual void paintBackground(cairo_t* cr, int scale);
    void fireClick() const;
    void invalidate();
    void relayout();
    const FontSpec& font(int id) const;

private:
    std::string name_;
    std::string text_;
    std::string tooltip_;
    bool visible_ = true;
    bool enabled_ = true;
    bool clickable_ = false;
    bool pressed_ = false;
    Color bkColor_ = 0;
    ImageSpec bkImage_;
    double imageAngle_ = 0;
    int fixedWidth_ = 0;
    int fixedHeight_ = 0;
    Edges padding_;
    Rect rect_;
    Container* parent_ = nullptr;
    ControlHost* host_ = nullptr;
};

void fillRect(cairo_t* cr, const Rect& rect, Color color);
void setSourceColor(cairo_t* cr, Color color);

}  // namespace movira::toolkit
