#pragma once

#include "platform/window_handle.h"
#include "toolkit/image_spec.h"

#include <memory>

typedef struct _XDisplay Display;

namespace movira::toolkit {

class WindowSurface;

// The drop shadow around a frameless window: a translucent window just below it, reaching
// `size` pixels past each edge, drawn from a nine-slice picture. It takes no input (its input
// shape is empty) and exists only while a compositing manager can show translucency.
class ShadowWindow {
public:
    ShadowWindow(Display* connection, ImageSpec image, int size);
    ~ShadowWindow();
    ShadowWindow(const ShadowWindow&) = delete;
    ShadowWindow& operator=(const ShadowWindow&) = delete;

    // Places the shadow around `window`, whose screen rectangle is `rect`, and shows it.
    void follow(platform::WindowHandle window, const platform::Rect& rect, int scale);
    void hide();

private:
    void paint(int scale);

    Display* connection_;
    ImageSpec image_;
    int size_;
    std::unique_ptr<WindowSurface> surface_;
    platform::Rect placed_;
};

}  // namespace movira::toolkit
