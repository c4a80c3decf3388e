#pragma once

#include <cstdint>
#include <string>

namespace movira {

// A whole number of seconds as "hh:mm:ss"; two digits are a minimum, so 100 hours and more
// print more hour digits.
std::string formatClock(std::int32_t seconds);

}  // namespace movira
