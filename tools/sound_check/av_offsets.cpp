#include "tools/sound_check/av_offsets.h"

#include <cmath>

#include "tools/sound_check/pulse_server.h"
#include "tools/sound_check/sound_analysis.h"
#include "tools/test_media/flash_beep.h"

namespace movira::test {

namespace {

namespace medium = test_media::flash_beep;

// Between the tone alone and the beep over it.
constexpr double BeepThreshold = (medium::ToneAmplitude + medium::BeepAmplitude) / 2;
// Beeps are a second apart; the tone between them stays below the threshold.
constexpr double QuietBeforeBeep = 0.5;
// Half the tone's amplitude: sound, not the silence of a device that plays nothing.
constexpr double SoundThreshold = medium::ToneAmplitude / 2;
constexpr double PairingLimit = 0.5;

}  // namespace

double AvOffset::least() const
{
    return std::max(0.0, std::fabs(seconds) - uncertainty);
}

std::vector<double> beepTimes(const SinkRecording::Take& take)
{
    std::vector<double> times;
    for (size_t onset : loudOnsets(take.samples, PulseServer::SampleRate, BeepThreshold, QuietBeforeBeep))
        times.push_back(take.playedAt[onset]);
    return times;
}

std::vector<AvOffset> avOffsets(const std::vector<FlashWatch::Flash>& flashes, const SinkRecording::Take& take)
{
    const std::vector<double> beeps = beepTimes(take);
    std::vector<AvOffset> offsets;
    for (const FlashWatch::Flash& flash : flashes) {
        const double at = flash.middle();
        const double* nearest = nullptr;
        for (const double& beep : beeps)
            if (!nearest || std::fabs(beep - at) < std::fabs(*nearest - at))
                nearest = &beep;
        if (nearest && std::fabs(*nearest - at) < PairingLimit)
            offsets.push_back({at, *nearest - at, flash.uncertainty() / 2});
    }
    return offsets;
}

std::optional<double> firstSoundAfter(const SinkRecording::Take& take, double from)
{
    size_t index = 0;
    while (index < take.playedAt.size() && take.playedAt[index] < from)
        ++index;
    const std::optional<size_t> loud = firstLoudSample(take.samples, index, SoundThreshold);
    if (!loud)
        return std::nullopt;
    return take.playedAt[*loud];
}

}  // namespace movira::test
