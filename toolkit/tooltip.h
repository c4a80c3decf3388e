#pragma once

#include "toolkit/geometry.h"

#include <memory>
#include <string>

typedef struct _XDisplay Display;

namespace movira::toolkit {

class WindowSurface;

// The small box that shows a control's tooltip beside the pointer. An override-redirect window,
// so no window manager frames, focuses or places it.
class Tooltip {
public:
    explicit Tooltip(Display* connection);
    ~Tooltip();
    Tooltip(const Tooltip&) = delete;
    Tooltip& operator=(const Tooltip&) = delete;

    // Shows `text` just below the pointer at `pointer` (screen pixels), kept on the screen.
    void show(const std::string& text, Point pointer, int scale);
    void hide();
    bool isShown() const { return shown_; }

private:
    Display* connection_;
    std::unique_ptr<WindowSurface> surface_;
    bool shown_ = false;
};

}  // namespace movira::toolkit
