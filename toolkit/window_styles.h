#pragma once

#include "platform/window_messages.h"

#include <cstdint>

// The creation styles and window messages the toolkit's windows understand, with their Windows
// values, so that callers describe windows as the player's design does.
namespace movira::toolkit {

// The styles the toolkit reads: a window of its own (WS_POPUP, the default) or a child window,
// shown at once or not; a tool window; a window that refuses the focus. A window without a
// system frame has no use for the others.
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;

inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;
// Never takes the keyboard focus when it shows or is clicked (an overlay on another window).
inline constexpr std::uint32_t WS_EX_NOACTIVATE = 0x08000000;

inline constexpr int CW_USEDEFAULT = int(0x80000000);

// Messages the toolkit delivers to a window's message hook besides the posted ones.
inline constexpr platform::MessageId WM_PAINT = 0x000F;
inline constexpr platform::MessageId WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr platform::MessageId WM_MOUSEMOVE = 0x0200;  // lParam: client x in the low 16 bits, y above
inline constexpr platform::MessageId WM_LBUTTONDBLCLK = 0x0203;

// The code a window closed with by default (the OK of a dialog).
inline constexpr int IDOK = 1;

}  // namespace movira::toolkit
