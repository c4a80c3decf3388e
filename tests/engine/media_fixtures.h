#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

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
// A SubRip file: one text subtitle and nothing else.
void writeSubRip(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

}  // namespace movira::test
