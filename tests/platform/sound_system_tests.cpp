// Opening a sound device that does not exist makes the sound system's library print its own
// lines on standard error; once quietened it prints none.
#include <gtest/gtest.h>

#include "platform/sound_system.h"

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace movira::platform {
namespace {

// What `action` writes to standard error.
template <typename Action>
std::string standardErrorOf(Action action)
{
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    action();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(capture);
    for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture))
        text += char(c);
    std::fclose(capture);
    return text;
}

bool openMissingDevice()
{
    snd_pcm_t* pcm = nullptr;
    const int result = snd_pcm_open(&pcm, "movira_no_such_device", SND_PCM_STREAM_PLAYBACK, 0);
    if (result == 0)
        snd_pcm_close(pcm);
    return result == 0;
}

TEST(SoundSystem, OpeningAMissingDeviceStaysQuiet)
{
    bool opened = true;
    const std::string loud = standardErrorOf([&] { opened = openMissingDevice(); });
    ASSERT_FALSE(opened);
    ASSERT_NE(loud.find("ALSA lib"), std::string::npos) << "the library did not speak up to begin with";

    quietSoundSystemMessages();
    const std::string quiet = standardErrorOf([&] { opened = openMissingDevice(); });
    EXPECT_FALSE(opened);
    EXPECT_EQ(quiet, "");
}

}  // namespace
}  // namespace movira::platform
