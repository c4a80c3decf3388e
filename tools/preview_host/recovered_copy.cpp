#include "tools/preview_host/recovered_copy.h"

#include <system_error>

namespace movira::host {

namespace {

namespace fs = std::filesystem;

// Far more than a folder holds in practice; beyond it something else is wrong.
constexpr int MaxAttempts = 1000;

}  // namespace

fs::path recoveredName(const fs::path& original, int attempt)
{
    std::string mark = attempt == 1 ? " (recovered)" : " (recovered " + std::to_string(attempt) + ")";
    return original.parent_path() / (original.stem().string() + mark + original.extension().string());
}

std::variant<fs::path, std::string> copyBesideOriginal(const fs::path& original)
{
    for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        fs::path copy = recoveredName(original, attempt);
        std::error_code error;
        // Without overwrite the copy is created exclusively: a name taken meanwhile fails here too.
        if (fs::copy_file(original, copy, fs::copy_options::none, error))
            return copy;
        if (error != std::errc::file_exists)
            return "cannot copy " + original.string() + " to " + copy.string() + ": " + error.message();
    }
    return "every recovered name for " + original.string() + " is taken";
}

}  // namespace movira::host
