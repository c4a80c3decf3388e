#pragma once

#include "tools/preview_host/launch_line.h"
#include "tools/preview_host/temporary_folder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace movira::host {

// The temporary copy that the player previews (and deletes), with what the host tells the
// player about the original file.
struct PreparedPreview {
    TemporaryFolder folder;
    PreviewDescription description;

    const std::string& copyPath() const { return description.filePathName; }
};

// Copies source into a temporary folder of its own. The declared size defaults to the file's
// size. The error text when the file cannot be read or copied.
std::variant<PreparedPreview, std::string> preparePreview(const std::string& source,
                                                          std::optional<std::int64_t> declaredSize);

}  // namespace movira::host
