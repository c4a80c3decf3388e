/*
 * Lets a file appear under its final name only once its content is complete, and reads whole files
 * back. Data goes to a temporary path, is closed there, and commit renames it; without a
 * successful commit the destructor deletes the temporary.
 */
#include "tools/test_media/pending_file.h"

#include <fstream>

namespace movira::test_media {

// The suffix is added to the full path, so the rename stays inside one folder. It reads target_,
// which must therefore stay declared before temporary_.
PendingFile::PendingFile(std::filesystem::path target)
    : target_(std::move(target)), temporary_(target_.string() + ".part")
{
}

PendingFile::~PendingFile()
{
    std::error_code ignored;
    if (!committed_)
        std::filesystem::remove(temporary_, ignored);
}

Status PendingFile::commit()
{
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error)
        return Status::failure("cannot rename " + temporary_.string() + ": " + error.message());
    committed_ = true;
    return {};
}

Status writeFileAtomically(const std::filesystem::path& target, std::span<const char> bytes)
{
    PendingFile file(target);
    {
        std::ofstream out(file.temporaryPath(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing before the check flushes the buffer, so a late write error is caught too.
        out.close();
        if (!out)
            return Status::failure("cannot write " + file.temporaryPath().string());
    }
    return file.commit();
}

Status readFile(const std::filesystem::path& path, std::vector<char>& bytes)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error)
        return Status::failure("cannot read " + path.string() + ": " + error.message());
    bytes.resize(size);
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    return in ? Status{} : Status::failure("cannot read " + path.string());
}

}  // namespace movira::test_media
