#pragma once

#include "platform/window_messages.h"

#include <cstdint>

// The creation styles and window messages the toolkit's windows understand, with their Windows
// values, so that callers describe windows as the player's design does.
namespace movira::toolkit {

inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr std::uint32_t WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr std::uint32_t WS_EX_STATICEDGE = 0x00020000;
inline constexpr std::uint32_t WS_EX_APPWINDOW = 0x00040000;
// Never takes the keyboard focus when it shows or is clicked (an overlay on another window).
inline constexpr std::uint32_t WS_EX_NOACTIVATE = 0x08000000;

inline constexpr int CW_USEDEFAULT = int(0x80000000);

// Messages the toolkit delivers to a window's message hook besides the posted ones.
inline constexpr platform::MessageId WM_SIZE = 0x0005;
inline constexpr platform::MessageId WM_PAINT = 0x000F;
inline constexpr platform::MessageId WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr platform::MessageId WM_MOUSEMOVE = 0x0200;  // lParam: client x in the low 16 bits, y above
inline constexpr platform::MessageId WM_LBUTTONDBLCLK = 0x0203;

// The code a window closed with by default (the OK of a dialog).
inline constexpr int IDOK = 1;

}  // namespace movira::toolkit
