#pragma once

#include <string_view>

namespace movira {

// The marker of a running player: a process-wide lock held from the first acquire until the
// process ends, which lets the next player start.
class SingleInstanceGuard {
public:
    // True when this process may run as the player. False when another player runs; its preview
    // window is then restored and brought to the front without staying topmost.
    static bool acquire();

    static constexpr std::string_view InstanceName = "{921A10A9-81FD-472C-A972-AE330F09B148}\\Movira_";
};

// The preview window is created with this title, and keeps it as its role (WM_WINDOW_ROLE) once its
// title names the previewed file: a running player's preview window is found by its class and role.
inline constexpr std::string_view PreviewWindowClass = "XMLWnd";
inline constexpr std::string_view PreviewWindowTitle = "MOVIRA_";
inline constexpr std::string_view PreviewWindowRole = PreviewWindowTitle;

}  // namespace movira
