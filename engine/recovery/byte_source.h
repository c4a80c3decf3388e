#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace movira {

// The bytes of a file being scanned, read in pieces at any offset. Reads never go past the end,
// whatever offset or count they are asked for.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::int64_t size() const = 0;
    // Copies up to `count` bytes at `offset` into `out`; returns how many there were (0 past the
    // end or on a read error).
    virtual std::size_t read(std::int64_t offset, std::size_t count, std::uint8_t* out) = 0;

    // The bytes at [offset, offset + count), fewer where the source ends.
    std::vector<std::uint8_t> bytes(std::int64_t offset, std::size_t count);
};

// Bytes held in memory (not owned).
class MemoryBytes final : public ByteSource {
public:
    MemoryBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::int64_t size() const override { return std::int64_t(size_); }
    std::size_t read(std::int64_t offset, std::size_t count, std::uint8_t* out) override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// A regular file opened read-only; a scan reads forward, so one block is kept cached.
class FileBytes final : public ByteSource {
public:
    // Opens `path` only when it names a regular file (no FIFO, device or folder); isOpen() says
    // whether that worked.
    explicit FileBytes(const std::string& path);
    ~FileBytes() override;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }
    std::int64_t size() const override { return size_; }
    std::size_t read(std::int64_t offset, std::size_t count, std::uint8_t* out) override;
    // Reads straight from the file, past the cache (for reads from another thread than the scan's).
    std::size_t readUncached(std::int64_t offset, std::size_t count, std::uint8_t* out) const;

private:
    static constexpr std::size_t BlockBytes = 1 << 20;

    int descriptor_ = -1;
    std::int64_t size_ = 0;
    std::vector<std::uint8_t> block_;
    std::int64_t blockStart_ = -1;
};

}  // namespace movira
