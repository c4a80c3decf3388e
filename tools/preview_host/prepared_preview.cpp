/*
 * Turns a source path into a private copy and the description that goes with it. preparePreview
 * checks the source with stat, makes the folder, copies the file and lets describe fill in the
 * rest. The title and file details come from the original, while the path fields name the copy. A
 * failure returns its text in the variant's string, and a folder made by then goes with its local
 * owner.
 */
#include "tools/preview_host/prepared_preview.h"

#include "tools/preview_host/file_info.h"
#include "tools/preview_host/hex_view.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace movira::host {

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> firstBytes(const std::string& path)
{
    std::vector<unsigned char> bytes(HexViewBytes);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // Reading a file shorter than the buffer sets the stream's fail state, but gcount still holds
    // what arrived. The vector shrinks to that, and to nothing when the file could not be opened.
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

// The copy keeps the original name when the launch parameters can carry it unchanged.
std::string copyName(const fs::path& original)
{
    std::string name = original.filename().string();
    if (isCarriablePath(name))
        return name;
    // A name that cannot be carried, but ends in a carriable ".mp4", becomes "preview.mp4";
    // otherwise the extension is dropped too.
    std::string extension = original.extension().string();
    return isCarriablePath(extension) ? "preview" + extension : "preview";
}

PreviewDescription describe(const fs::path& source, const struct stat& facts, const std::string& copyPath)
{
    PreviewDescription description;
    std::string name = source.filename().string();
    description.titleText = name;
    description.fileInfo = describeFile(
        {name, source.parent_path().string(), std::int64_t(facts.st_size), facts.st_mtim.tv_sec, facts.st_atim.tv_sec});
    HexView view = makeHexView(firstBytes(source.string()));
    description.offsets = std::move(view.offsets);
    description.data = std::move(view.data);
    description.text = std::move(view.text);
    description.filePathName = copyPath;
    description.filePath = fs::path(copyPath).parent_path().string();
    description.fileName = fs::path(copyPath).filename().string();
    description.declaredSize = std::int64_t(facts.st_size);
    return description;
}

}  // namespace

std::variant<PreparedPreview, std::string> preparePreview(const std::string& source,
                                                          std::optional<std::int64_t> declaredSize)
{
    struct stat facts {};
    // stat follows symbolic links, so a link to a regular file is accepted and the facts are those
    // of its target.
    if (stat(source.c_str(), &facts) != 0)
        return source + ": " + std::strerror(errno);
    if (!S_ISREG(facts.st_mode))
        return source + ": not a regular file";

    std::string error;
    std::optional<TemporaryFolder> folder = TemporaryFolder::create(error);
    if (!folder)
        return error;
    // A bare name such as "clip.mp4" has no parent path; made absolute, it gives describe a folder
    // to show.
    fs::path absolute = fs::absolute(source);
    std::string copyPath = folder->path() + "/" + copyName(absolute);
    if (!isCarriablePath(copyPath))
        return "the temporary folder " + folder->path() + " cannot be named in the launch parameters";
    std::error_code copyError;
    if (!fs::copy_file(source, copyPath, copyError))
        return "cannot copy " + source + ": " + copyError.message();

    // The folder is moved from first, which empties its path, so describe gets the copyPath built
    // earlier.
    PreparedPreview prepared{std::move(*folder), describe(absolute, facts, copyPath)};
    // Only this field is overridden; the file details keep the size that stat reported.
    if (declaredSize)
        prepared.description.declaredSize = *declaredSize;
    return prepared;
}

}  // namespace movira::host
