#pragma once

#include <cstdint>

// Window message numbers. They keep their Windows values because the host and the player
// exchange them as numbers on the wire (see posted_messages.h).
namespace movira::platform {

using MessageId = std::uint32_t;

inline constexpr MessageId WM_ENABLE = 0x000A;
inline constexpr MessageId WM_CLOSE = 0x0010;
inline constexpr MessageId WM_QUIT = 0x0012;
inline constexpr MessageId WM_SYSCOMMAND = 0x0112;
inline constexpr MessageId WM_USER = 0x0400;
inline constexpr MessageId WM_APP = 0x8000;

// wParam values of WM_SYSCOMMAND.
inline constexpr std::intptr_t SC_MINIMIZE = 0xF020;
inline constexpr std::intptr_t SC_MAXIMIZE = 0xF030;
inline constexpr std::intptr_t SC_CLOSE = 0xF060;
inline constexpr std::intptr_t SC_RESTORE = 0xF120;

}  // namespace movira::platform
