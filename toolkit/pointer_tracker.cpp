/*
 * Turns raw pointer events into enter, leave, press, move and release calls on controls. targetAt
 * picks the receiver, and setHot keeps enter and leave paired. While captured_ is set, hot_ stays
 * frozen.
 */
#include "toolkit/pointer_tracker.h"

#include "toolkit/container.h"

namespace movira::toolkit {

Control* PointerTracker::targetAt(Point p) const
{
    Control* control = root_ ? root_->controlAt(p) : nullptr;
    while (control && !control->acceptsPointer())
        control = control->parent();
    // A disabled target yields null; its ancestors are not tried.
    return control && control->isEnabled() ? control : nullptr;
}

void PointerTracker::setHot(Control* control)
{
    if (control == hot_)
        return;
    if (hot_)
        hot_->mouseLeave();
    hot_ = control;
    if (hot_)
        hot_->mouseEnter();
}

void PointerTracker::press(Point p)
{
    setHot(targetAt(p));
    captured_ = hot_;
    if (captured_)
        captured_->mouseDown(p);
}

void PointerTracker::move(Point p)
{
    if (captured_) {
        captured_->mouseMove(p);
        return;
    }
    setHot(targetAt(p));
    if (hot_)
        hot_->mouseMove(p);
}

void PointerTracker::release(Point p)
{
    Control* control = captured_;
    // Cleared first, so code run by mouseUp already sees the pointer as free. The hot control is
    // then found afresh.
    captured_ = nullptr;
    if (control)
        control->mouseUp(p);
    setHot(targetAt(p));
}

void PointerTracker::leave()
{
    if (!captured_)
        setHot(nullptr);
}

void PointerTracker::wheel(Point p, int steps)
{
    if (captured_)
        return;
    // Unlike targetAt, this climbs past disabled controls.
    for (Control* c = root_ ? root_->controlAt(p) : nullptr; c; c = c->parent()) {
        if (c->isEnabled() && c->wheel(steps))
            return;
    }
}

}  // namespace movira::toolkit
