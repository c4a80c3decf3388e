#pragma once

#include "platform/window_placement.h"
#include "platform/x11_connection.h"
#include "tests/support/loop_settling.h"
#include "toolkit/container.h"
#include "toolkit/event_loop.h"
#include "toolkit/option.h"
#include "toolkit/slider.h"
#include "ui/xml_wnd.h"

#include <X11/extensions/XTest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace movira::test {

// A skinned window that records what its controls tell it ("click", "selectchanged",
// "valuechanged" with the control's name), then handles it as bound.
class RecordingWnd : public CXMLWnd {
public:
    using CXMLWnd::CXMLWnd;

    std::vector<std::pair<std::string, std::string>> notifications;  // what, control name

protected:
    // After the base has bound the standard buttons: each callback records, then does what it did.
    void initWindow() override
    {
        toolkit::forEachControl(*root(), [this](toolkit::Control& control) { record(control); });
    }

private:
    void record(toolkit::Control& control)
    {
        const std::string name = control.name();
        control.onClick = [this, name, bound = std::move(control.onClick)] {
            notifications.emplace_back("click", name);
            if (bound)
                bound();
        };
        if (auto* option = dynamic_cast<toolkit::Option*>(&control)) {
            option->onSelected = [this, name, bound = std::move(option->onSelected)](bool selected) {
                notifications.emplace_back("selectchanged", name);
                if (bound)
                    bound(selected);
            };
        }
        if (auto* slider = dynamic_cast<toolkit::Slider*>(&control)) {
            slider->onValueChanged = [this, name, bound = std::move(slider->onValueChanged)](int value) {
                notifications.emplace_back("valuechanged", name);
                if (bound)
                    bound(value);
            };
        }
    }
};

// Runs the toolkit's loop until `done` holds or two seconds pass; returns `done()`.
inline bool pumpUntil(const std::function<bool()>& done)
{
    toolkit::EventLoop::instance().run(done, {}, std::chrono::milliseconds(2000));
    return done();
}

// Real pointer input through XTest, at screen positions.
inline void movePointer(platform::Point p)
{
    XTestFakeMotionEvent(platform::display(), -1, p.x, p.y, CurrentTime);
    settle();
}

inline void pressButton(unsigned button)
{
    XTestFakeButtonEvent(platform::display(), button, True, CurrentTime);
    settle();
}

inline void releaseButton(unsigned button)
{
    XTestFakeButtonEvent(platform::display(), button, False, CurrentTime);
    settle();
}

inline void clickAt(platform::Point p)
{
    movePointer(p);
    pressButton(Button1);
    releaseButton(Button1);
}

inline void wheelAt(platform::Point p, unsigned button)
{
    movePointer(p);
    pressButton(button);
    releaseButton(button);
}

// A control's middle (or another point of it) on the screen.
inline platform::Point screenPoint(const toolkit::Window& window, const toolkit::Control& control, int dx = -1,
                                   int dy = -1)
{
    auto origin = platform::windowRect(window.handle()).value();
    const toolkit::Rect& r = control.rect();
    return {origin.left + r.left + (dx < 0 ? r.width() / 2 : dx), origin.top + r.top + (dy < 0 ? r.height() / 2 : dy)};
}

}  // namespace movira::test
