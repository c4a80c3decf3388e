#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace movira {

// Writes ISO boxes big-endian into memory; a box's size is filled in when it is closed.
class BoxWriter {
public:
    // Opens a box of `type`; returns its start for close().
    std::size_t open(std::string_view type);
    // Opens a full box (version and flags after the type).
    std::size_t openFull(std::string_view type, std::uint8_t version, std::uint32_t flags);
    void close(std::size_t start);

    void u8(std::uint32_t value) { bytes_.push_back(std::uint8_t(value)); }
    void u16(std::uint32_t value);
    void u32(std::uint32_t value);
    void u64(std::uint64_t value);
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void text(std::string_view value) { bytes_.insert(bytes_.end(), value.begin(), value.end()); }
    void bytes(std::span<const std::uint8_t> value) { bytes_.insert(bytes_.end(), value.begin(), value.end()); }

    std::vector<std::uint8_t>& result() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace movira
