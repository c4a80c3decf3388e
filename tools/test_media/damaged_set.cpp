/*
 * Reads an intact file whole into memory, applies each kind of damage to a fresh copy of the bytes
 * and writes every result under a name that tells the damage. The kinds are a table of names and
 * functions, so a new kind needs only a new entry in that table. The first failure stops all
 * further writing and is returned.
 */
#include "tools/test_media/damaged_set.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tools/test_media/pending_file.h"

namespace movira::test_media {
namespace {

using Bytes = std::vector<char>;

// The intact media of the set; the random, empty and truncated files are damaged already.
constexpr std::array IntactMedia = {"h264_aac.mp4",   "video_audio_subs.mkv", "audio_subs.mkv", "audio_only.mp3",
                                    "audio_only.wav", "audio_cover.mp3",      "video_only.mp4", "size_change.ts"};

// 64 lost clusters, but at most a fifth of the file, so that data follows the hole in small files too.
constexpr std::size_t HoleBytes = 256 * 1024;
constexpr int MostHolePercent = 20;
// A prime stride, so the flipped bytes don't keep falling on the same offset within power-of-two
// blocks.
constexpr std::size_t FlipStride = 997;
constexpr std::size_t HeaderBytes = 4 * 1024;

// Multiplies before dividing, so small files keep their share: 150 bytes at 1 % give 1. The result
// is rounded down.
std::size_t shareOf(const Bytes& bytes, int percent)
{
    return bytes.size() * percent / 100;
}

Bytes cutAt(Bytes bytes, int percent)
{
    bytes.resize(shareOf(bytes, percent));
    return bytes;
}

// Takes its bytes by value and clamps both ends to the buffer, so a range reaching past the end,
// or an empty file, is fine. The length doesn't change.
Bytes zeroed(Bytes bytes, std::size_t begin, std::size_t count)
{
    begin = std::min(begin, bytes.size());
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(begin), std::min(count, bytes.size() - begin), '\0');
    return bytes;
}

// For 10000 bytes the flips fall at 1000, 1997 and so on up to 9973, ten bytes in all. Inverting
// all the bits guarantees that each chosen byte really changes.
Bytes flippedFromTenPercent(Bytes bytes)
{
    for (std::size_t index = shareOf(bytes, 10); index < bytes.size(); index += FlipStride)
        bytes[index] = static_cast<char>(~bytes[index]);
    return bytes;
}

struct Damage {
    std::string name;
    // Gets the intact bytes by const reference and returns a new buffer, so one kind of damage
    // never shows in the next.
    std::function<Bytes(const Bytes&)> apply;
};

std::vector<Damage> damages()
{
    std::vector<Damage> list;
    for (int percent : {1, 10, 50, 90, 99}) {
        // The padding makes the names sort by length: cut01, cut10, cut50.
        std::string name = (percent < 10 ? "cut0" : "cut") + std::to_string(percent);
        // Captures the percentage by value, because the function is called after this loop has
        // ended.
        list.push_back({name, [percent](const Bytes& b) { return cutAt(b, percent); }});
    }
    // A file of 1000000 bytes is zeroed from 300000 to 500000, since a fifth is less than 256 KiB;
    // one of 2000000 bytes loses the full 262144.
    list.push_back({"hole30", [](const Bytes& b) {
                        return zeroed(b, shareOf(b, 30), std::min(HoleBytes, shareOf(b, MostHolePercent)));
                    }});
    list.push_back({"flip997", [](const Bytes& b) { return flippedFromTenPercent(b); }});
    list.push_back({"head4k", [](const Bytes& b) { return zeroed(b, 0, HeaderBytes); }});
    // The count is deliberately too large; zeroed cuts it down to the tenth that is left.
    list.push_back({"tail10", [](const Bytes& b) { return zeroed(b, shareOf(b, 90), b.size()); }});
    return list;
}

Status readWhole(const std::filesystem::path& path, Bytes& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Status::failure("cannot read " + path.string());
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? Status::failure("cannot read " + path.string()) : Status{};
}

}  // namespace

Status writeDamagedCopies(const std::filesystem::path& source, const std::filesystem::path& target)
{
    Bytes intact;
    Status status = readWhole(source, intact);
    for (const Damage& damage : damages()) {
        // "h264_aac.mp4" with "hole30" becomes "h264_aac.hole30.mp4".
        std::string name = source.stem().string() + "." + damage.name + source.extension().string();
        if (status.ok())
            status = writeFileAtomically(target / name, damage.apply(intact));
    }
    return status;
}

Status makeDamagedMedia(const std::filesystem::path& folder)
{
    const std::filesystem::path target = folder / "damaged";
    std::error_code error;
    // A folder that exists already is no error, so the set can be written again over an earlier
    // one.
    std::filesystem::create_directories(target, error);
    if (error)
        return Status::failure("cannot create " + target.string() + ": " + error.message());
    Status status;
    for (const char* name : IntactMedia) {
        if (status.ok())
            status = writeDamagedCopies(folder / name, target);
    }
    return status;
}

}  // namespace movira::test_media
