/*
 * Opens a zip archive over bytes in memory and extracts whole entries as strings. useArchive has
 * to succeed before read can find anything, and the single process-wide instance keeps the archive
 * open between reads. Failures come back as false or nullopt.
 */
#include "toolkit/skin_package.h"

#include <zip.h>

namespace movira::toolkit {

struct SkinPackage::Archive {
    zip_t* zip = nullptr;
    ~Archive()
    {
        // The archive is only read, so it is closed without writing anything back.
        if (zip)
            zip_discard(zip);
    }
};

SkinPackage& SkinPackage::instance()
{
    static SkinPackage package;
    return package;
}

SkinPackage::~SkinPackage() = default;

bool SkinPackage::useArchive(const void* data, std::size_t size)
{
    if (!data || size == 0)
        return false;
    zip_error_t error;
    zip_error_init(&error);
    // The zero tells libzip not to free the buffer, which stays the caller's.
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return false;
    }
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!zip) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it.
        zip_source_free(source);
        return false;
    }
    auto archive = std::make_unique<Archive>();
    archive->zip = zip;
    archive_ = std::move(archive);
    return true;
}

std::optional<std::string> SkinPackage::read(std::string_view path) const
{
    if (!archive_ || path.empty())
        return std::nullopt;
    std::string name(path);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The buffer is allocated from the recorded size, so an entry without one is refused.
    if (zip_stat(archive_->zip, name.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    zip_file_t* file = zip_fopen(archive_->zip, name.c_str(), 0);
    if (!file)
        return std::nullopt;
    std::string content(stat.size, '\0');
    // An empty entry yields an empty string, not nullopt; a short or failed read discards the
    // content.
    zip_int64_t got = content.empty() ? 0 : zip_fread(file, content.data(), content.size());
    zip_fclose(file);
    if (got != static_cast<zip_int64_t>(content.size()))
        return std::nullopt;
    return content;
}

bool SkinPackage::loadResourceTable(std::string_view path) const
{
    return read(path).has_value();
}

}  // namespace movira::toolkit
