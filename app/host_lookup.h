#pragma once

#include "platform/window_handle.h"

namespace movira {

// The HostWindow: the top-level window of the host's class and title (host_link.h). Where
// several hosts run, each with a preview of its own, it is the window of the process that started
// this player (its _NET_WM_PID is the parent's); when none of them says so, the first found, as
// for a host that names no process. NoWindow when there is none.
platform::WindowHandle findHostWindow();

}  // namespace movira
