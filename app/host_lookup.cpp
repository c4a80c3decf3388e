/*
 * Picks the host's window among those with its class and title by comparing each one's process
 * with the parent process.
 */
#include "app/host_lookup.h"

#include "app/host_link.h"
#include "platform/process_snapshot.h"
#include "platform/window_identity.h"
#include "platform/window_lookup.h"

#include <vector>

namespace movira {

platform::WindowHandle findHostWindow()
{
    const std::vector<platform::WindowHandle> hosts = platform::findTopLevelWindows(HostWindowClass, HostWindowTitle);
    const pid_t parent = platform::parentProcess();
    for (platform::WindowHandle host : hosts) {
        if (platform::windowProcess(host) == parent)
            return host;
    }
    // front() needs a non-empty vector, so the empty case is settled first.
    return hosts.empty() ? platform::NoWindow : hosts.front();
}

}  // namespace movira
