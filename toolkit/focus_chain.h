#pragma once

#include "toolkit/geometry.h"

typedef struct _cairo cairo_t;

namespace movira::toolkit {

class Control;

// Keyboard focus moves through the controls a person can operate (shown, enabled, taking the
// pointer) in layout order. The control after `current`, or before it when `backwards`; the
// first (last) one when `current` is not in the chain; null when no control qualifies.
Control* nextFocus(Control* root, const Control* current, bool backwards);

// The ring drawn around the focused control.
void paintFocusRing(cairo_t* cr, const Rect& rect);

}  // namespace movira::toolkit
