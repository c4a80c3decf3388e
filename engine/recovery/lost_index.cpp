/*
 * Opens a file whose index is lost as if its index were there. The layout check comes first and
 * turns other files away; then the index comes from the cache or from a rebuild, and a virtual
 * file made of the new start and the old bytes is handed to the demuxer. The reference path and
 * the last rebuild are shared by all callers, each behind its own mutex, and neither lock is held
 * during a scan.
 */
#include "engine/recovery/lost_index.h"

#include "engine/recovery/index_rebuild.h"
#include "engine/recovery/source_io.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace movira {
namespace {

std::mutex referenceMutex;
std::string sharedReferencePath;  // guarded by referenceMutex

// The rebuilt start followed by the file's own bytes.
class RebuiltFile final : public ByteSource {
public:
    RebuiltFile(std::vector<std::uint8_t> start, std::unique_ptr<FileBytes> file)
        : start_(std::move(start)), file_(std::move(file))
    {
    }
    std::int64_t size() const override { return std::int64_t(start_.size()) + file_->size(); }
    // With a start of 100 bytes, a read of 50 at offset 80 takes 20 from the start and then 30
    // from file offset 0. A read at 150 skips the first part and begins at file offset 50.
    std::size_t read(std::int64_t offset, std::size_t count, std::uint8_t* out) override
    {
        if (offset < 0)
            return 0;
        std::size_t done = 0;
        if (offset < std::int64_t(start_.size())) {
            done = std::min(count, start_.size() - std::size_t(offset));
            std::memcpy(out, start_.data() + offset, done);
        }
        const std::int64_t fileOffset = offset + std::int64_t(done) - std::int64_t(start_.size());
        if (done < count)
            done += file_->readUncached(fileOffset, count - done, out + done);
        return done;
    }

private:
    std::vector<std::uint8_t> start_;
    std::unique_ptr<FileBytes> file_;
};

// The player and the integrity check open the same file: the index rebuilt last is kept for the
// same file (by name, size and change time) and reference.
struct RebuildCache {
    // One entry only. A matching entry without movieStart is a result too: it spares a second scan
    // of a file that could not be rebuilt.
    std::string path;
    std::string reference;
    std::int64_t size = -1;
    std::int64_t changed = -1;
    std::optional<std::vector<std::uint8_t>> movieStart;  // none: nothing could be rebuilt
    LostIndexSummary summary;
};
std::mutex cacheMutex;
RebuildCache cache;  // guarded by cacheMutex

struct FileStamp {
    std::int64_t size = -1;
    std::int64_t changed = -1;
};

// Both fields stay -1 when the file cannot be examined. The change time is in nanoseconds, so two
// changes within one second can be told apart.
FileStamp stampOf(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return {};
    return {std::int64_t(status.st_size), std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

// The rebuild kept for the file, if any: its index (none when nothing could be rebuilt) and
// summary.
std::optional<RebuildCache> cachedRebuild(const std::string& path, const std::string& reference)
{
    // The file is examined before the lock is taken, so a slow disk does not hold up other
    // callers.
    const FileStamp stamp = stampOf(path);
    std::lock_guard lock(cacheMutex);
    if (cache.path != path || cache.reference != reference || cache.size != stamp.size ||
        cache.changed != stamp.changed)
        return std::nullopt;
    // Returned as a copy, which the caller can use and move from after the lock is released.
    return cache;
}

void keepRebuild(const std::string& path, const std::string& reference, const std::optional<RebuiltIndex>& rebuilt,
                 const LostIndexSummary& summary)
{
    const FileStamp stamp = stampOf(path);
    std::lock_guard lock(cacheMutex);
    // Replaces whatever was kept before, for any file.
    cache = RebuildCache{path,
                         reference,
                         stamp.size,
                         stamp.changed,
                         rebuilt ? std::optional(rebuilt->movieStart) : std::nullopt,
                         summary};
}

std::optional<ReferenceRecording> referenceRecording()
{
    const std::string path = lostIndexReference();
    return path.empty() ? std::nullopt : readReferenceRecording(path);
}

}  // namespace

void setLostIndexReference(const std::string& path)
{
    std::lock_guard lock(referenceMutex);
    sharedReferencePath = path;
}

std::string lostIndexReference()
{
    std::lock_guard lock(referenceMutex);
    return sharedReferencePath;
}

// Returns null when the file cannot be opened, has no lost index, cannot be rebuilt, or is refused
// by the demuxer. `summary` may be null; otherwise it is filled on each of these paths.
FormatContextPtr openLostIndexFile(const std::string& path, AVIOInterruptCB interrupt, LostIndexSummary* summary)
{
    LostIndexSummary found;
    auto file = std::make_unique<FileBytes>(path);
    const std::optional<LostIndexLayout> layout = file->isOpen() ? findLostIndexLayout(*file) : std::nullopt;
    if (!layout) {
        if (summary)
            *summary = found;
        return nullptr;
    }
    const std::string referencePath = lostIndexReference();
    std::optional<RebuiltIndex> rebuilt;
    if (std::optional<RebuildCache> kept = cachedRebuild(path, referencePath)) {
        // The kept summary serves even when no index is kept with it; `rebuilt` then stays empty
        // and the opening fails without a new scan.
        found = kept->summary;
        if (kept->movieStart)
            rebuilt = RebuiltIndex{std::move(*kept->movieStart), found};
    } else {
        // The reference is read and closed again before the scan starts.
        const std::optional<ReferenceRecording> reference = referenceRecording();
        RebuildOptions options;
        // The options hold only a pointer, so `reference` has to live until rebuildIndex()
        // returns.
        options.reference = reference ? &*reference : nullptr;
        // The callback may be unset, which counts as never stopping.
        const auto stopRequested = [interrupt] { return interrupt.callback && interrupt.callback(interrupt.opaque); };
        options.stopRequested = stopRequested;
        rebuilt = rebuildIndex(*file, *layout, options, found);
        // A rebuild that was given up is no result to keep.
        if (!stopRequested())
            keepRebuild(path, referencePath, rebuilt, found);
    }
    FormatContextPtr input;
    if (rebuilt) {
        // The file moves into the source here, so the layout check and the scan must be done with
        // it.
        auto source = std::make_unique<RebuiltFile>(std::move(rebuilt->movieStart), std::move(file));
        input = openFromSource(std::move(source), "mov", interrupt);
        // Set after the summary was cached, so each opening with an index records its own outcome.
        found.rebuilt = input != nullptr;
    }
    if (summary)
        *summary = found;
    return input;
}

}  // namespace movira
