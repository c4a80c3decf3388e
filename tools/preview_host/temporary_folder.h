#pragma once

#include <optional>
#include <string>

namespace movira::host {

// A folder of the host's own under $TMPDIR (or /tmp), removed with everything in it when the
// object goes. Only what the host put there is in it.
class TemporaryFolder {
public:
    static std::optional<TemporaryFolder> create(std::string& error);

    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&&) = delete;
    TemporaryFolder(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    const std::string& path() const { return path_; }

private:
    explicit TemporaryFolder(std::string path) : path_(std::move(path)) {}

    std::string path_;
};

}  // namespace movira::host
