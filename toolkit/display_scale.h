#pragma once

typedef struct _XDisplay Display;

namespace movira::toolkit {

// 2 on a high-density screen (the resource Xft.dpi of 144 or more), else 1. Windows are then
// drawn twice as large, with the "@200" pictures.
int displayScale(Display* connection);

}  // namespace movira::toolkit
