#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace movira::platform {

// Stands for FindResource/LoadResource/SizeofResource: the bytes of a resource linked into the
// executable (cmake/Resources.cmake), found by type and id. Empty when there is none. The bytes
// stay valid and unchanged until the process ends.
std::span<const std::uint8_t> findExecutableResource(std::string_view type, int id);

// Called by the static initialisers that cmake/Resources.cmake generates; a later registration
// under the same type and id replaces the earlier one.
void registerExecutableResource(std::string_view type, int id, std::span<const std::uint8_t> bytes);

}  // namespace movira::platform
