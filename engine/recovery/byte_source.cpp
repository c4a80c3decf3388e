/*
 * Gives bounded reads at any offset, from memory or from a regular file. Small file reads go
 * through one cached block, while large ones and readUncached() go straight to the descriptor. A
 * short result is how both the end of the data and a read error show.
 */
#include "engine/recovery/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace movira {

std::vector<std::uint8_t> ByteSource::bytes(std::int64_t offset, std::size_t count)
{
    const std::int64_t available = std::max<std::int64_t>(0, size() - std::max<std::int64_t>(0, offset));
    std::vector<std::uint8_t> out(std::size_t(std::min<std::int64_t>(std::int64_t(count), available)));
    // Cut again to what was really read, so a read error or a negative offset leaves no zero bytes
    // posing as data.
    out.resize(read(offset, out.size(), out.data()));
    return out;
}

std::size_t MemoryBytes::read(std::int64_t offset, std::size_t count, std::uint8_t* out)
{
    if (offset < 0 || offset >= std::int64_t(size_))
        return 0;
    const std::size_t taken = std::min(count, size_ - std::size_t(offset));
    std::memcpy(out, data_ + offset, taken);
    return taken;
}

FileBytes::FileBytes(const std::string& path)
{
    // O_NONBLOCK: a FIFO put in the file's place must not hold the opening up; it is refused below.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return;
    }
    descriptor_ = descriptor;
    size_ = status.st_size;
}

FileBytes::~FileBytes()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::size_t FileBytes::readUncached(std::int64_t offset, std::size_t count, std::uint8_t* out) const
{
    if (descriptor_ < 0 || offset < 0 || offset >= size_)
        return 0;
    count = std::size_t(std::min<std::int64_t>(std::int64_t(count), size_ - offset));
    std::size_t done = 0;
    while (done < count) {
        // pread neither uses nor moves a shared file position, so a call here does not disturb a
        // scan on another thread.
        const ssize_t got = ::pread(descriptor_, out + done, count - done, offset + std::int64_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

std::size_t FileBytes::read(std::int64_t offset, std::size_t count, std::uint8_t* out)
{
    if (offset < 0 || offset >= size_)
        return 0;
    if (count > BlockBytes / 2)
        return readUncached(offset, count, out);
    // The whole request must lie in the block. Otherwise the block is refilled from `offset` on,
    // which also serves a step backwards; a read that reaches past the file's end therefore
    // refills it, and comes back short.
    const bool cached = blockStart_ >= 0 && offset >= blockStart_ &&
                        offset + std::int64_t(count) <= blockStart_ + std::int64_t(block_.size());
    if (!cached) {
        block_.resize(BlockBytes);
        block_.resize(readUncached(offset, BlockBytes, block_.data()));
        blockStart_ = offset;
    }
    const std::size_t from = std::size_t(offset - blockStart_);
    const std::size_t taken = std::min(count, block_.size() - std::min(from, block_.size()));
    std::memcpy(out, block_.data() + from, taken);
    return taken;
}

}  // namespace movira
