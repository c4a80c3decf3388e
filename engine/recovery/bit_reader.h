#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace movira {

// Reads the bits of an unescaped NAL unit payload, most significant first. Reading past the end
// gives zeros and marks the reader exhausted, so a damaged unit never reads outside its bytes.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint32_t bit();
    std::uint32_t bits(int count);
    // Exp-Golomb codes; a code longer than 32 bits marks the reader exhausted.
    std::uint32_t unsignedGolomb();
    std::int32_t signedGolomb();
    void skip(std::size_t count);

    bool exhausted() const { return exhausted_; }
    std::size_t position() const { return position_; }
    std::size_t size() const { return bytes_.size() * 8; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool exhausted_ = false;
};

// Writes bits most significant first, with the Exp-Golomb codes of parameter sets.
class BitWriter {
public:
    void bit(std::uint32_t value) { bits(value, 1); }
    void bits(std::uint32_t value, int count);
    void unsignedGolomb(std::uint32_t value);
    void signedGolomb(std::int32_t value);
    // rbsp_trailing_bits: a one, then zeros to the byte's end.
    void trailingBits();
    const std::basic_string<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::basic_string<std::uint8_t> bytes_;
    int used_ = 8;  // bits taken in the last byte
};

}  // namespace movira
