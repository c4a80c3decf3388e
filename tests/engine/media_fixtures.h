#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace movira::test {

// A folder of its own for one test's hand-made files, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A WAV file of one second of 16-bit stereo silence at 48 kHz whose format tag says `formatTag`
// (1 is PCM; an unassigned tag names a codec nobody can decode).
void writeWav(const std::string& path, uint16_t formatTag = 1);
// A WAV file of one second of 16-bit PCM at 48 kHz with one channel per level: on each a 1 kHz
// tone peaking at that share of full scale, silence for 0. Without a channel mask, as most files.
void writeToneWav(const std::string& path, const std::vector<double>& levels);
// A SubRip file: one text subtitle and nothing else.
void writeSubRip(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

}  // namespace movira::test
