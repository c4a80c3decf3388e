#pragma once

#include "toolkit/font_spec.h"

namespace movira::toolkit {

// What a control needs of the window that holds it.
class ControlHost {
public:
    virtual void invalidate() = 0;
    // A layout's font by id, the default font for -1 or an unknown id.
    virtual const FontSpec& font(int id) const = 0;
    // Re-applies layout after a control changed size or visibility.
    virtual void relayout() = 0;

protected:
    ~ControlHost() = default;
};

}  // namespace movira::toolkit
