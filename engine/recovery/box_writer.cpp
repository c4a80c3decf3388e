/*
 * Builds nested boxes by appending to one byte vector: open() leaves four zero bytes for the size,
 * and close() overwrites them once the contents are written. An inner box is closed before its
 * outer one.
 */
#include "engine/recovery/box_writer.h"

namespace movira {

std::size_t BoxWriter::open(std::string_view type)
{
    const std::size_t start = bytes_.size();
    u32(0);
    text(type.substr(0, 4));
    return start;
}

std::size_t BoxWriter::openFull(std::string_view type, std::uint8_t version, std::uint32_t flags)
{
    const std::size_t start = open(type);
    u32(std::uint32_t(version) << 24 | (flags & 0xFFFFFF));
    return start;
}

void BoxWriter::close(std::size_t start)
{
    // The size includes the header: 8 for an empty box, 12 for an empty full box.
    const std::uint32_t size = std::uint32_t(bytes_.size() - start);
    for (int i = 0; i < 4; ++i)
        bytes_[start + std::size_t(i)] = std::uint8_t(size >> (24 - 8 * i));
}

void BoxWriter::u16(std::uint32_t value)
{
    u8(value >> 8);
    u8(value);
}

void BoxWriter::u32(std::uint32_t value)
{
    u16(value >> 16);
    u16(value);
}

void BoxWriter::u64(std::uint64_t value)
{
    u32(std::uint32_t(value >> 32));
    u32(std::uint32_t(value));
}

}  // namespace movira
