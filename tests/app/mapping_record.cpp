/*
 * Turns the X server's queued window events into maps keyed by window, brought up to date whenever
 * places are asked for. Events are applied strictly in order, because a mapping records the place
 * last known at that point. A record must therefore exist before the windows it is to follow are
 * created.
 */
#include "tests/app/mapping_record.h"

namespace movira::test {

namespace {

// X gives a corner and a size; the right and bottom edges lie just outside, so 100 wide at x 40
// gives 40 to 140.
platform::Rect placeOf(int x, int y, int width, int height)
{
    return {x, y, x + width, y + height};
}

}  // namespace

MappingRecord::MappingRecord() : connection_(XOpenDisplay(nullptr))
{
    if (!connection_)
        return;
    // The round trip makes sure the server has the selection before the constructor returns.
    XSelectInput(connection_, DefaultRootWindow(connection_), SubstructureNotifyMask);
    XSync(connection_, False);
}

MappingRecord::~MappingRecord()
{
    if (connection_)
        XCloseDisplay(connection_);
}

MappingRecord::Places MappingRecord::placesOf(platform::WindowHandle window)
{
    readEvents();
    const auto frame = frames_.find(window);
    // A window never seen yields an empty list and a default rectangle, as the lookups below add
    // missing entries.
    const platform::WindowHandle top = frame == frames_.end() ? window : frame->second;
    return {mapped_[top], places_[top]};
}

void MappingRecord::readEvents()
{
    if (!connection_)
        return;
    // Once the server has answered, every event it made before is in the queue.
    XSync(connection_, False);
    const ::Window root = DefaultRootWindow(connection_);
    while (XPending(connection_) > 0) {
        XEvent event;
        XNextEvent(connection_, &event);
        switch (event.type) {
        case CreateNotify: {
            const XCreateWindowEvent& e = event.xcreatewindow;
            places_[e.window] = placeOf(e.x, e.y, e.width, e.height);
            break;
        }
        case ConfigureNotify: {
            const XConfigureEvent& e = event.xconfigure;
            places_[e.window] = placeOf(e.x, e.y, e.width, e.height);
            break;
        }
        case ReparentNotify:
            if (event.xreparent.parent != root)
                frames_[event.xreparent.window] = event.xreparent.parent;
            break;
        case MapNotify:
            // Stores a copy, so later moves do not change it.
            mapped_[event.xmap.window].push_back(places_[event.xmap.window]);
            break;
        default:
            break;
        }
    }
}

}  // namespace movira::test
