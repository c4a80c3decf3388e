#include "engine/recovery/parameter_set_generator.h"

namespace movira {

GeneratedParameterSets generateParameterSets(const VideoScan&, const std::vector<std::vector<std::uint8_t>>&)
{
    return {};
}

}  // namespace movira
