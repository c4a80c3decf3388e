#pragma once

#include "toolkit/attribute_values.h"
#include "toolkit/control.h"
#include "toolkit/resource_table.h"

#include <memory>
#include <string>

namespace movira::toolkit {

// What the root element of a layout says about its window.
struct WindowSettings {
    Size size;
    Size minSize;
    // The drag band: left, top and right margins and the band's height from the top
    // ("0,0,0,48" is the whole width, 48 pixels down).
    Edges caption;
    // Widths of the sizing borders; all 0 means the window cannot be resized.
    Edges sizeBox;
    // Per-pixel transparency (bktrans).
    bool translucent = false;
    Color bkColor = 0;
    std::string shadowImage;
    int shadowSize = 0;
    Edges shadowCorner;
};

// A built layout: the window's settings, its own resources and its tree of controls.
struct Layout {
    WindowSettings settings;
    ResourceTable resources;
    std::unique_ptr<Control> root;
};

}  // namespace movira::toolkit
