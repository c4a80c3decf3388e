#pragma once

#include "toolkit/label.h"

namespace movira::toolkit {

// A label that can be pressed: normal, hot (pointer over it), pushed and disabled pictures,
// and a click when the button is released over the control it was pressed on.
class Button : public Label {
public:
    std::string_view kind() const override { return "Button"; }

    bool isHot() const { return hot_; }
    bool isPushed() const { return pushed_; }

    void setAttribute(std::string_view name, std::string_view value) override;
    bool isCaptionPassThrough() const override { return false; }
    bool acceptsPointer() const override { return true; }
    void paint(cairo_t* cr, const Rect& clip, int scale) override;
    void mouseEnter() override;
    void mouseLeave() override;
    void mouseDown(Point p) override;
    void mouseMove(Point p) override;
    void mouseUp(Point p) override;
    void activateByKey() override;

protected:
    // What a completed press does; a button fires onClick.
    virtual void activate();
    Color currentTextColor() const override;
    // The state picture; options override it with their selected pictures.
    virtual const ImageSpec& stateImage() const;

private:
    ImageSpec normal_;
    ImageSpec hot_image_;
    ImageSpec pushed_image_;
    ImageSpec disabled_;
    Color hotTextColor_ = 0;
    Color pushedTextColor_ = 0;
    bool hot_ = false;
    bool pushed_ = false;
    bool pressed_ = false;
};

}  // namespace movira::toolkit
