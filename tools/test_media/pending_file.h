#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "tools/test_media/status.h"

namespace movira::test_media {

// A file written under a temporary name beside its final one and renamed into place when done,
// so an interrupted or failed run never leaves a half-written file under the final name.
class PendingFile {
public:
    explicit PendingFile(std::filesystem::path target);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~PendingFile();

    const std::filesystem::path& temporaryPath() const { return temporary_; }
    Status commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bool committed_ = false;
};

Status writeFileAtomically(const std::filesystem::path& target, std::span<const char> bytes);
Status readFile(const std::filesystem::path& path, std::vector<char>& bytes);

}  // namespace movira::test_media
