#include "app/single_instance_guard.h"

#include "platform/hung_window.h"
#include "platform/instance_lock.h"
#include "platform/posted_messages.h"
#include "platform/window_lookup.h"
#include "platform/window_stacking.h"
#include "platform/window_visibility.h"

#include <optional>

namespace movira {

namespace {

void bringRunningPlayerForward()
{
    platform::WindowHandle window = platform::findTopLevelWindowByRole(PreviewWindowClass, PreviewWindowRole);
    if (window == platform::NoWindow || platform::isHungWindow(window))
        return;
    platform::postMessage(window, platform::WM_SYSCOMMAND, platform::SC_RESTORE, 0);
    platform::setTopmost(window, true);
    platform::showWindow(window);
    platform::setTopmost(window, false);
    // Last: a window manager puts a window that leaves the always-on-top layer back among the
    // others below the window that has the focus, so only an activation after it brings it forward.
    platform::setForeground(window);
}

}  // namespace

bool SingleInstanceGuard::acquire()
{
    // Held until the process ends; the kernel lets go of it however the process ends.
    static std::optional<platform::InstanceLock> lock;
    if (!lock)
        lock.emplace(InstanceName);
    switch (lock->state()) {
    case platform::InstanceLock::State::Acquired:
        return true;
    case platform::InstanceLock::State::HeldElsewhere:
        bringRunningPlayerForward();
        return false;
    case platform::InstanceLock::State::Unavailable:
        // No marker can be made: as with any unexpected failure to create it, this is the player.
        return true;
    }
    return true;
}

}  // namespace movira
