#pragma once

#include <optional>

typedef union _XEvent XEvent;

// Keyboard input, in the place of WM_KEYDOWN and its virtual-key codes.
namespace movira::platform {

// Virtual-key codes keep their Windows values; letters are their capitals ('M', 'F').
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;  // Page Up
inline constexpr int VK_NEXT = 0x22;   // Page Down
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;

struct KeyStroke {
    int key = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// The virtual key of an X key press; nothing for other events and for keys without one.
std::optional<KeyStroke> keyStrokeOf(const XEvent& event);

}  // namespace movira::platform
