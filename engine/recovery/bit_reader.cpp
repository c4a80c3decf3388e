/*
 * Reads and writes fields bit by bit, with wider fields and Exp-Golomb codes built on single bits.
 * The reader counts its position in bits, and its exhausted flag stays set once raised, so a
 * caller can read several fields and check it once afterwards.
 */
#include "engine/recovery/bit_reader.h"

namespace movira {

std::uint32_t BitReader::bit()
{
    if (position_ >= size()) {
        exhausted_ = true;
        return 0;
    }
    const std::uint32_t value = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1;
    ++position_;
    return value;
}

std::uint32_t BitReader::bits(int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 1 | bit();
    return value;
}

std::uint32_t BitReader::unsignedGolomb()
{
    int zeros = 0;
    while (bit() == 0) {
        if (exhausted_ || ++zeros > 31) {
            exhausted_ = true;
            return 0;
        }
    }
    // The loop has already consumed the one that ends the zeros. For 00101, zeros is 2 and the two
    // bits left are 01, so the result is 3 + 1 = 4.
    return ((std::uint32_t(1) << zeros) - 1) + bits(zeros);
}

std::int32_t BitReader::signedGolomb()
{
    const std::uint32_t code = unsignedGolomb();
    const std::int32_t magnitude = std::int32_t((code + 1) / 2);
    // Odd codes are positive, even ones zero or negative: 3 gives 2, 4 gives -2.
    return code % 2 ? magnitude : -magnitude;
}

void BitReader::skip(std::size_t count)
{
    position_ += count;
    if (position_ > size()) {
        position_ = size();
        exhausted_ = true;
    }
}

void BitWriter::bits(std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        if (used_ == 8) {
            bytes_.push_back(0);
            used_ = 0;
        }
        bytes_.back() |= std::uint8_t(((value >> i) & 1) << (7 - used_));
        ++used_;
    }
}

void BitWriter::unsignedGolomb(std::uint32_t value)
{
    const std::uint64_t code = std::uint64_t(value) + 1;
    int length = 0;
    while ((code >> length) > 1)
        ++length;
    bits(0, length);
    bits(std::uint32_t(code), length + 1);
}

void BitWriter::signedGolomb(std::int32_t value)
{
    unsignedGolomb(value > 0 ? std::uint32_t(2 * value - 1) : std::uint32_t(-2 * std::int64_t(value)));
}

void BitWriter::trailingBits()
{
    bit(1);
    while (used_ != 8)
        bit(0);
}

}  // namespace movira
