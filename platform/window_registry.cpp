/*
 * Keeps one process-wide map from window to enabled flag, behind a mutex so that several threads
 * can use it. Being in the map is what makes a window count as our own, so a window has to be
 * registered before its flag can be cleared here.
 */
#include "platform/window_registry.h"

#include "platform/posted_messages.h"

#include <mutex>
#include <unordered_map>

namespace movira::platform {

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<WindowHandle, bool> enabledByWindow;  // guarded by lock
};

Registry& registry()
{
    // Built on first use; the language makes this initialisation safe between threads.
    static Registry instance;
    return instance;
}

}  // namespace

void registerOwnWindow(WindowHandle window)
{
    auto& shared = registry();
    std::lock_guard guard(shared.lock);
    // An existing entry is left alone, so registering a disabled window again does not enable it.
    shared.enabledByWindow.try_emplace(window, true);
}

void unregisterOwnWindow(WindowHandle window)
{
    auto& shared = registry();
    std::lock_guard guard(shared.lock);
    shared.enabledByWindow.erase(window);
}

bool isOwnWindow(WindowHandle window)
{
    auto& shared = registry();
    std::lock_guard guard(shared.lock);
    return shared.enabledByWindow.contains(window);
}

void setWindowEnabled(WindowHandle window, bool enabled)
{
    if (window == NoWindow)
        return;
    {
        auto& shared = registry();
        std::lock_guard guard(shared.lock);
        if (auto found = shared.enabledByWindow.find(window); found != shared.enabledByWindow.end()) {
            found->second = enabled;
            return;
        }
    }
    // The lock is already released here, so posting does not hold up other users of the registry
    // and could not deadlock by calling back into it.
    postMessage(window, WM_ENABLE, enabled ? 1 : 0, 0);
}

bool isWindowEnabled(WindowHandle window)
{
    auto& shared = registry();
    std::lock_guard guard(shared.lock);
    auto found = shared.enabledByWindow.find(window);
    return found == shared.enabledByWindow.end() || found->second;
}

}  // namespace movira::platform
