#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The process's skin package: a zip archive held in memory from which every layout and image
// is read. The bytes are not copied; they must outlive the package (they live in the
// executable's image).
namespace movira::toolkit {

class SkinPackage {
public:
    static SkinPackage& instance();

    // Returns false, and keeps the previous archive, when the bytes are not a readable zip.
    bool useArchive(const void* data, std::size_t size);

    // Entries are addressed by relative paths with "/" as separator.
    std::optional<std::string> read(std::string_view path) const;

    // Controls address resources by path, so a table of named resources adds nothing here: the
    // request only reports whether the package holds one. An absent table has no effect.
    bool loadResourceTable(std::string_view path) const;

    ~SkinPackage();

private:
    SkinPackage() = default;
    struct Archive;
    std::unique_ptr<Archive> archive_;
};

}  // namespace movira::toolkit
