#pragma once

#include "toolkit/control.h"

#include <memory>
#include <vector>

namespace movira::toolkit {

// A control holding others. This plain form gives each child the whole inner area; the
// layouts derive from it and share out the space.
class Container : public Control {
public:
    std::string_view kind() const override { return "Container"; }

    Control* add(std::unique_ptr<Control> child);
    const std::vector<std::unique_ptr<Control>>& children() const { return children_; }

    const Edges& inset() const { return inset_; }
    int childPadding() const { return childPadding_; }
    Align childAlign() const { return childAlign_; }
    Align childVAlign() const { return childVAlign_; }

    void setAttribute(std::string_view name, std::string_view value) override;
    void setHost(ControlHost* host) override;
    void setRect(const Rect& rect) override;
    Size estimateSize(Size available) const override;

    Control* findControl(std::string_view name) override;
    Control* controlAt(Point p) override;
    bool isCaptionPassThrough() const override { return true; }
    void paint(cairo_t* cr, const Rect& clip, int scale) override;

protected:
    virtual void layoutChildren(const Rect& inner);
    // Whether the container sizes itself to its children in the vertical direction.
    bool autoHeight() const { return autoHeight_; }

private:
    std::vector<std::unique_ptr<Control>> children_;
    Edges inset_;
    int childPadding_ = 0;
    Align childAlign_ = Align::Start;
    Align childVAlign_ = Align::Start;
    bool autoHeight_ = false;
};

// Visits `root` and every control inside it, parents before their children, in layout order.
void forEachControl(Control& root, const std::function<void(Control&)>& visit);

}  // namespace movira::toolkit
