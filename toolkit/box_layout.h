#pragma once

#include "toolkit/container.h"

namespace movira::toolkit {

enum class Orientation { Horizontal, Vertical };

// Places its children one after another along one direction. Children with a fixed size keep
// it; the others share what is left equally. Without flexible children, childalign (across a
// row) or childvalign (down a column) places the whole run.
class BoxLayout : public Container {
public:
    explicit BoxLayout(Orientation orientation) : orientation_(orientation) {}

    Orientation orientation() const { return orientation_; }
    // Length of the children along the main direction, margins and spacing included.
    int contentLength() const { return contentLength_; }
    Size estimateSize(Size available) const override;

protected:
    void layoutChildren(const Rect& inner) override;
    // Moves all children back by `offset` along the main direction (scrolling).
    void layoutChildren(const Rect& inner, int offset);

private:
    Orientation orientation_;
    int contentLength_ = 0;
};

}  // namespace movira::toolkit
