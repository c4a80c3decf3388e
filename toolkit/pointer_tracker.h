#pragma once

#include "toolkit/geometry.h"

namespace movira::toolkit {

class Control;

// Routes pointer input to controls: the control under the pointer is hot; a pressed control
// keeps the pointer (gets the moves and the release) until the button is released.
class PointerTracker {
public:
    void setRoot(Control* root) { root_ = root; }
    Control* hot() const { return hot_; }
    Control* captured() const { return captured_; }

    void press(Point p);
    void move(Point p);
    void release(Point p);
    void leave();
    // Offers the steps to the control under the pointer and then to its ancestors.
    void wheel(Point p, int steps);

private:
    Control* targetAt(Point p) const;
    void setHot(Control* control);

    Control* root_ = nullptr;
    Control* hot_ = nullptr;
    Control* captured_ = nullptr;
};

}  // namespace movira::toolkit
