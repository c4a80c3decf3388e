/*
 * Turns one fuzz input into a skin package and builds a layout from it. The input is split into up
 * to three layout files, which are zipped in memory together with the skin's own layouts. The
 * archive goes to the shared SkinPackage instance, and a LayoutBuilder then builds the first of
 * the fuzzed files. The package and its last accepted archive live on from one input to the next.
 */
#include <zip.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_targets.h"
#include "toolkit/layout_builder.h"
#include "toolkit/skin_package.h"

namespace movira::fuzz {
namespace {

// Separates the input's files: the first is "fuzz.xml", the next "fuzz1.xml" and "fuzz2.xml".
constexpr std::string_view FileSeparator = "\n--8<--\n";
constexpr std::array FuzzFileNames = {"fuzz.xml", "fuzz1.xml", "fuzz2.xml"};
// The skin's layouts, which the fuzzed files may include by name.
constexpr std::array SkinLayouts = {"preview.xml", "UFVideo.xml", "sharedConfig.xml", "preview/MedioEndShadeWnd.xml"};

struct PackageFile {
    std::string name;
    std::string bytes;
};

std::string readSkinFile(const char* name)
{
    std::ifstream in(std::string(MOVIRA_SKIN_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An input of "a", a separator and "b" gives fuzz.xml holding a and fuzz1.xml holding b. Without a
// separator the whole input is fuzz.xml, even when it is empty; whatever follows a third separator
// is dropped.
std::vector<PackageFile> packageFiles(std::string_view input)
{
    // Read from disk once per process; each input starts from a copy.
    static const std::vector<PackageFile> skin = [] {
        std::vector<PackageFile> files;
        for (const char* name : SkinLayouts)
            files.push_back({name, readSkinFile(name)});
        return files;
    }();
    std::vector<PackageFile> files = skin;
    for (const char* name : FuzzFileNames) {
        const std::size_t end = std::min(input.find(FileSeparator), input.size());
        files.push_back({name, std::string(input.substr(0, end))});
        if (end == input.size())
            break;
        input.remove_prefix(end + FileSeparator.size());
    }
    return files;
}

// A zip archive of the files, in memory; empty when libzip fails.
std::string zipArchive(const std::vector<PackageFile>& files)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close gives up the archive's reference to the buffer. This extra one keeps the buffer
    // alive, so that the finished bytes can be read from it afterwards.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const PackageFile& file : files) {
        // The entry points at the file's bytes without copying them, and libzip reads them in
        // zip_close, so the files must stay unchanged until then. A successful zip_file_add takes
        // over the entry; after a failure it is still ours to free.
        zip_source_t* entry = zip_source_buffer(archive, file.bytes.data(), file.bytes.size(), 0);
        if (zip_file_add(archive, file.name.c_str(), entry, ZIP_FL_OVERWRITE) < 0)
            zip_source_free(entry);
    }
    std::string bytes;
    if (zip_close(archive) == 0 && zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        bytes.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        zip_source_read(buffer, bytes.data(), bytes.size());
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace

int layoutBuilder(const std::uint8_t* data, std::size_t size)
{
    // The package reads its archive in place: the bytes stay until the package uses the next.
    static std::unique_ptr<std::string> inUse;
    auto archive = std::make_unique<std::string>(
        zipArchive(packageFiles(std::string_view(reinterpret_cast<const char*>(data), size))));
    if (archive->empty() || !toolkit::SkinPackage::instance().useArchive(archive->data(), archive->size()))
        return 0;
    // This frees the previous archive, so it must come after useArchive has accepted the new one.
    // A refused archive is dropped by the return above, and the previous one stays.
    inUse = std::move(archive);
    toolkit::LayoutBuilder().build("fuzz.xml");
    return 0;
}

}  // namespace movira::fuzz
