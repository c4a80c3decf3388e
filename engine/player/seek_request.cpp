/*
 * Turns a wish to move within the file into one pending seek request on the PlaybackState. Each
 * public function returns without posting when there is no input; otherwise it works out a target
 * in microseconds or in bytes and passes it to postSeek. seekToSecond hands over to seekToShare
 * when the duration is not positive.
 */
#include "engine/player/seek_request.h"

#include <algorithm>
#include <cmath>

#include "engine/core/av_headers.h"
#include "engine/core/media_time.h"
#include "engine/core/playback_state.h"
#include "engine/sync/sync_state.h"

namespace movira {

namespace {

// Target, offset and flags are written before the request flag, which the reader reads first.
void postSeek(PlaybackState& playback, int64_t target, int64_t offset, bool byteSeek)
{
    if (playback.seekRequest)
        return;
    const int flags = playback.seekFlags;
    // The byte flag is set or cleared on every request: left over from an earlier byte seek, it
    // would make a time target count as a byte position.
    playback.seekFlags = byteSeek ? flags | AVSEEK_FLAG_BYTE : flags & ~AVSEEK_FLAG_BYTE;
    playback.seekTarget = target;
    playback.seekOffset = offset;
    playback.seekRequest = true;
}

}  // namespace

void seekToSecond(PlaybackState& playback, int s)
{
    const AVFormatContext* input = playback.input.get();
    if (!input)
        return;
    const int64_t total = input->duration;
    if (total > 0) {
        const int64_t t = total / MicrosecondsPerSecond;
        av_log(nullptr, AV_LOG_INFO, "Seek to %2.0f%% (%2d:%02d:%02d) of total duration (%2d:%02d:%02d)       \n",
               100.0 * s / (microsecondsToSeconds(total)), s / 3600, (s % 3600) / 60, s % 60,
               static_cast<int>(t / 3600), static_cast<int>((t % 3600) / 60), static_cast<int>(t % 60));
        // Targets are on the input's own timeline: second 10 of an input that starts at 1.5 s
        // becomes 11,500,000.
        int64_t target = int64_t{s} * MicrosecondsPerSecond;
        if (input->start_time != AV_NOPTS_VALUE)
            target += input->start_time;
        postSeek(playback, target, 0, false);
        return;
    }
    // Without a duration the slider runs from 0 to 100: a share of the input's bytes.
    seekToShare(playback, std::clamp(s, 0, 100) / 100.0);
}

void seekToShare(PlaybackState& playback, double share)
{
    const AVFormatContext* input = playback.input.get();
    if (!input)
        return;
    const int64_t size = input->pb ? avio_size(input->pb) : -1;
    // An unknown size gives position 0, so the request still goes out, to the start.
    const auto position = size > 0 ? static_cast<int64_t>(static_cast<double>(size) * std::clamp(share, 0.0, 1.0)) : 0;
    postSeek(playback, position, 0, true);
}

void seekRelative(PlaybackState& playback, const SyncState& sync, double delta)
{
    const AVFormatContext* input = playback.input.get();
    if (!input)
        return;
    double position = sync.masterClock();
    if (std::isnan(position))
        position = microsecondsToSeconds(playback.seekTarget);
    position += delta;
    if (input->start_time != AV_NOPTS_VALUE)
        position = std::max(position, microsecondsToSeconds(input->start_time));
    // The offset keeps the whole delta even when the target was clamped: -10 s from 3 s, with a
    // start of 0, posts target 0 and offset -10,000,000.
    postSeek(playback, static_cast<int64_t>(position * MicrosecondsPerSecond),
             static_cast<int64_t>(delta * MicrosecondsPerSecond), false);
}

}  // namespace movira
