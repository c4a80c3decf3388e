#include "engine/recovery/box_layout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace movira {
namespace {

constexpr std::int64_t BoxHeaderBytes = 8;
constexpr std::int64_t LargeBoxHeaderBytes = 16;
// A damaged file can describe any number of boxes; past this many the walk gives up.
constexpr int MostTopLevelBoxes = 64;

struct Box {
    std::string_view type;
    std::int64_t start = 0;
    std::int64_t payload = 0;  // where its contents begin
    std::int64_t end = 0;      // as the header claims; past the file when cut
    bool toTheEnd = false;     // size 0: the box runs to the end of the file
};

std::uint64_t bigEndian(const std::uint8_t* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

bool isLeadingBox(std::string_view type)
{
    constexpr std::array<std::string_view, 5> leading{"ftyp", "wide", "free", "skip", "mdat"};
    for (std::string_view known : leading)
        if (type == known)
            return true;
    return false;
}

// Box types are four printable characters.
bool isBoxType(std::string_view type)
{
    return std::all_of(type.begin(), type.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::optional<Box> readBox(ByteSource& file, std::int64_t at, std::array<char, 5>& typeText)
{
    std::array<std::uint8_t, LargeBoxHeaderBytes> header{};
    if (file.read(at, header.size(), header.data()) < BoxHeaderBytes)
        return std::nullopt;
    for (int i = 0; i < 4; ++i)
        typeText[std::size_t(i)] = char(header[std::size_t(4 + i)]);
    Box box;
    box.type = std::string_view(typeText.data(), 4);
    box.start = at;
    const std::uint64_t size = bigEndian(header.data(), 4);
    box.payload = at + BoxHeaderBytes;
    if (size == 1) {
        const std::uint64_t large = bigEndian(header.data() + 8, 8);
        box.payload = at + LargeBoxHeaderBytes;
        if (large < std::uint64_t(LargeBoxHeaderBytes) || large > std::uint64_t(INT64_MAX - at))
            return std::nullopt;
        box.end = at + std::int64_t(large);
    } else if (size == 0) {
        box.toTheEnd = true;
        box.end = file.size();
    } else if (size < std::uint64_t(BoxHeaderBytes)) {
        return std::nullopt;
    } else {
        box.end = at + std::int64_t(size);
    }
    return box;
}

}  // namespace

std::optional<LostIndexLayout> findLostIndexLayout(ByteSource& file)
{
    std::optional<LostIndexLayout> layout;
    std::array<char, 5> typeText{};
    std::int64_t at = 0;
    for (int count = 0; count < MostTopLevelBoxes && at < file.size(); ++count) {
        const std::optional<Box> box = readBox(file, at, typeText);
        // No box follows the media data where one should: the data goes on (a recovery put a
        // foreign cluster into it, so it ends later than its size says).
        if ((!box || !isBoxType(box->type)) && layout && layout->dataEnd == at) {
            layout->dataEnd = file.size();
            break;
        }
        if (!box || (count == 0 && !isLeadingBox(box->type)))
            break;
        if (box->type == "ftyp") {
            const std::vector<std::uint8_t> brand = file.bytes(box->payload, 4);
            if (!layout)
                layout.emplace();
            layout->quickTime = brand == std::vector<std::uint8_t>{'q', 't', ' ', ' '};
        }
        if (box->type == "moov" && box->end <= file.size())
            return std::nullopt;  // an index is there: whatever fails, it is not a lost one
        if (box->type == "mdat" && (!layout || layout->dataEnd == 0)) {
            const bool quickTime = layout && layout->quickTime;
            layout = LostIndexLayout{box->payload, std::min(box->end, file.size()), quickTime};
        }
        if (box->toTheEnd || box->end >= file.size())
            break;
        at = box->end;
    }
    if (!layout || layout->dataEnd <= layout->dataStart)
        return std::nullopt;
    return layout;
}

}  // namespace movira
