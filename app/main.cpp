// The player's process entry: one player at a time, attached to the host's window, the preview
// window run modally, and the host enabled again on every way out.
#include "app/host_link.h"
#include "app/host_lookup.h"
#include "app/single_instance_guard.h"
#include "engine/core/media_log.h"
#include "platform/com_initialisation.h"
#include "platform/sound_system.h"
#include "platform/window_registry.h"
#include "platform/x11_connection.h"
#include "toolkit/event_loop.h"
#include "toolkit/window_styles.h"
#include "ui/main_wnd.h"
#include "ui/skin_package_loader.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using namespace movira;

// The image name the host starts and the preview's close ends.
constexpr char16_t PlayerImageName[] = u"Movira.exe";

// WS_POPUPWINDOW with WS_CAPTION, visible, clipping children and siblings.
constexpr std::uint32_t PreviewStyle = 0x96C80000;
constexpr std::uint32_t PreviewExStyle = toolkit::WS_EX_TOOLWINDOW;

// MOVIRA_DEBUG set to anything lets FFmpeg's warnings and information reach the terminal.
bool debugRequested()
{
    const char* value = std::getenv("MOVIRA_DEBUG");
    return value && *value;
}

void runPreview(platform::WindowHandle host)
{
    try {
        auto window = std::make_unique<CMainWnd>(host, PlayerImageName);
        window->create(host, PreviewWindowTitle, PreviewStyle, PreviewExStyle);
        // The window gives the host its input back once the previewed file is gone.
        window->showModal(toolkit::Window::OwnerEnabling::ByCaller);
    } catch (...) {
        // The window went as the exception left; the host is enabled again by the caller.
    }
}

}  // namespace

int main()
{
    platform::initX11Threads();
    platform::endProcessOnDisplayLoss(DisplayLostExitCode);
    platform::quietSoundSystemMessages();
    setMediaLogDetail(debugRequested() ? MediaLogDetail::Everything : MediaLogDetail::Errors);
    if (!SingleInstanceGuard::acquire())
        return 0;
    platform::coInitialize();
    loadSkinPackage();
    platform::WindowHandle host = findHostWindow();
    if (host != platform::NoWindow) {
        toolkit::EventLoop::instance().acceptFromOtherClients(isAcceptedFromOtherProcesses);
        runPreview(host);
        platform::setWindowEnabled(host, true);
    }
    platform::coUninitialize();
    return 1;
}
