#pragma once

#include <optional>
#include <string>

namespace movira::host {

// The sample previewed when no file is given: the project's media generator writes its set into
// folder, and the H.264/AAC file of it is taken. Nothing when that failed; error says why.
std::optional<std::string> generateSample(const std::string& generator, const std::string& folder, std::string& error);

}  // namespace movira::host
