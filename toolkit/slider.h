#pragma once

#include "toolkit/control.h"

#include <functional>
#include <string>
#include <vector>

namespace movira::toolkit {

// A stretch of a slider's value range, drawn over its track (the damaged parts of a file, say).
struct SliderMark {
    double from = 0;
    double to = 0;
};

// A horizontal slider: a track (bkimage), a fill up to the thumb (foreimage) and a thumb.
// Pressing on the thumb or the track takes hold of the thumb; releasing fires onValueChanged.
// Each wheel step moves the value by `step` and fires onValueChanged. While the thumb is held
// a value set by code is ignored, so a drag is not disturbed.
class Slider : public Control {
public:
    // The user set the value: a release of the thumb or a wheel step.
    std::function<void(int value)> onValueChanged;

    std::string_view kind() const override { return "Slider"; }

    int value() const { return value_; }
    // Fires no callback; ignored while the user holds the thumb.
    void setValue(int value);
    int minValue() const { return min_; }
    int maxValue() const { return max_; }
    void setMinValue(int value);
    void setMaxValue(int value);
    int step() const { return step_; }
    bool isThumbHeld() const { return held_; }
    // With a describer, the tooltip names the value under the pointer.
    void setValueTooltip(std::function<std::string(int value)> describe) { describeValue_ = std::move(describe); }
    std::string tooltipAt(Point p) const override;
    // Stretches drawn in `color` over the track and its fill, under the thumb.
    void setMarks(std::vector<SliderMark> marks, Color color);

    void setAttribute(std::string_view name, std::string_view value) override;
    bool acceptsPointer() const override { return true; }
    void paint(cairo_t* cr, const Rect& clip, int scale) override;
    void mouseEnter() override;
    void mouseLeave() override;
    void mouseDown(Point p) override;
    void mouseMove(Point p) override;
    void mouseUp(Point p) override;
    bool wheel(int steps) override;

private:
    Rect thumbRect() const;
    void paintMarks(cairo_t* cr) const;
    int valueAt(int x) const;
    void moveThumbTo(int x);
    void fireValueChanged() const;

    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    int step_ = 1;
    Size thumbSize_{10, 10};
    ImageSpec fill_;
    ImageSpec thumb_;
    ImageSpec thumbHot_;
    ImageSpec thumbPushed_;
    bool hot_ = false;
    bool held_ = false;
    std::function<std::string(int)> describeValue_;
    std::vector<SliderMark> marks_;
    Color markColor_ = 0;
};

}  // namespace movira::toolkit
