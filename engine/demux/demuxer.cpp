#include "engine/demux/demuxer.h"

#include <chrono>
#include <cstdint>

#include "engine/audio/audio_stall_watch.h"
#include "engine/core/av_headers.h"
#include "engine/core/cover_picture.h"
#include "engine/core/playback_state.h"
#include "engine/sync/frame_timing.h"
#include "engine/sync/media_clock.h"
#include "engine/sync/sync_state.h"

namespace movira {

namespace {

// A read that failed without reaching the end (a real-time input with nothing yet, a damaged
// stretch) is tried again after this long.
constexpr unsigned RetryMicroseconds = 10'000;
// The longest wait of the reader, so that the audio stall watch keeps looking while it waits.
constexpr auto StallCheckPeriod = std::chrono::milliseconds(500);
// Reads failing this many times in a row without reaching the end mean a damaged input whose
// remaining packets cannot be reached: the reader treats it as the end.
constexpr int MaxFailedReads = 100;

int queuedBytes(const PlaybackState& playback)
{
    return playback.videoQueue.byteSize() + playback.audioQueue.byteSize() + playback.subtitleQueue.byteSize();
}

// A stream takes packets from the reader: it exists and is still played (a cover picture's
// packets are dropped, and an aborted queue takes none).
bool takesPackets(const PacketFifo& queue, int streamIndex, const AVStream* stream = nullptr)
{
    return streamIndex >= 0 && !queue.isAborted() && !isCoverPicture(stream);
}

bool isSupplied(const PacketFifo& queue, int streamIndex, const AVStream* stream, int packets)
{
    return !takesPackets(queue, streamIndex, stream) || queue.packetCount() > packets;
}

// Whether the queues hold more than MaxQueueBytes, or every stream's more than `packets`. With no
// stream left to take packets there is nothing to rest for: the reader reads on to the end.
bool queuesAreFull(const PlaybackState& playback, int packets)
{
    const bool anyTaker = takesPackets(playback.videoQueue, playback.videoStreamIndex, playback.video.stream) ||
                          takesPackets(playback.audioQueue, playback.audioStreamIndex) ||
                          takesPackets(playback.subtitleQueue, playback.subtitleStreamIndex);
    return anyTaker && (queuedBytes(playback) > MaxQueueBytes ||
                        (isSupplied(playback.videoQueue, playback.videoStreamIndex, playback.video.stream, packets) &&
                         isSupplied(playback.audioQueue, playback.audioStreamIndex, nullptr, packets) &&
                         isSupplied(playback.subtitleQueue, playback.subtitleStreamIndex, nullptr, packets)));
}

// The decoders wake the resting reader only when a queue falls to MinQueuePackets, unless the
// byte bound holds it, which any packet taken may lift.
void markRoomWanted(PlaybackState& playback)
{
    const bool byBytes = queuedBytes(playback) > MaxQueueBytes;
    for (PacketFifo* queue : {&playback.videoQueue, &playback.audioQueue, &playback.subtitleQueue}) {
        if (byBytes)
            queue->wakeProducerAlways();
        else
            queue->wakeProducerAt(MinQueuePackets);
    }
}

// Waits until `done` holds or a request needs the reader: an abort, a seek or a change of pause.
// While playing it looks again now and then for the audio stall watch; paused, nothing stalls.
template <typename Done>
void waitUntil(PlaybackState& playback, Done done)
{
    auto ready = [&] {
        return done() || playback.abortRequest || playback.seekRequest || playback.paused != playback.inputPaused;
    };
    if (playback.inputPaused)
        playback.wake.wait(ready);
    else
        playback.wake.waitFor(ready, StallCheckPeriod);
}

void followPause(PlaybackState& playback)
{
    const bool paused = playback.paused;
    if (paused == playback.inputPaused)
        return;
    playback.inputPaused = paused;
    if (paused)
        playback.readPauseResult = av_read_pause(playback.input.get());
    else
        av_read_play(playback.input.get());
}

void queueCoverPicture(PlaybackState& playback)
{
    AVPacket* copy = av_packet_alloc();
    if (!copy || av_packet_ref(copy, &playback.video.stream->attached_pic) < 0)
        av_log(nullptr, AV_LOG_ERROR, "Queue_Attachments_Req:av_copy_packet attached_pic FAILED!\n");
    else
        playback.videoQueue.put(copy);
    av_packet_free(&copy);
}

// A seek made while paused shows one picture of the new position: the refresh shows it while
// playback and the clocks stay paused. Without moving pictures there is nothing to step to.
void stepAfterSeek(PlaybackState& playback, SyncState& sync)
{
    if (FrameTiming* timing = sync.frameTiming.load(); timing && sync.movingPictures) {
        timing->requestStep(playback.videoQueue.serial());
        playback.wake.notify();  // the paused decoder and refresh wait for the step
    }
}

void carryOutSeek(PlaybackState& playback, SyncState& sync)
{
    if (performSeek(playback) >= 0)
        sync.resetExternalAfterSeek(playback.seekFlags, playback.seekTarget);
    playback.seekRequest = false;
    if (playback.paused)
        stepAfterSeek(playback, sync);
    if (isCoverPicture(playback.video.stream))
        queueCoverPicture(playback);
}

// An audio output that stopped taking packets would keep the reader from the end forever.
void giveUpStalledAudio(PlaybackState& playback, AudioStallWatch& watch)
{
    if (!watch.stalled(playback, av_gettime()))
        return;
    av_log(nullptr, AV_LOG_WARNING, "Audio output stalled; playing on without sound\n");
    playback.audioQueue.abort();
    playback.audioQueue.flush();
}

// One read; true when the end of the input is reached.
class InputReader {
public:
    explicit InputReader(PlaybackState& playback) : playback_(playback) {}
    ~InputReader() { av_packet_free(&packet_); }
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    bool readOne()
    {
        const int result = packet_ ? av_read_frame(playback_.input.get(), packet_) : AVERROR(ENOMEM);
        if (result >= 0) {
            failedReads_ = 0;
            dispatchPacket(playback_, packet_);
            return false;
        }
        AVIOContext* io = playback_.input->pb;
        // An input error or a run of failures is a damaged file: what was read still plays.
        if (result == AVERROR_EOF || (io && (avio_feof(io) || io->error)) ||
            (result != AVERROR(EAGAIN) && ++failedReads_ >= MaxFailedReads))
            return true;
        av_usleep(RetryMicroseconds);
        return false;
    }

private:
    PlaybackState& playback_;
    AVPacket* packet_ = av_packet_alloc();
    int failedReads_ = 0;
};

}  // namespace

void readLoop(PlaybackState& playback, SyncState& sync, int& buffering)
{
    if (buffering < 0 && playback.realtime)
        buffering = 1;
    // The input's own copy of a cover picture goes with the stream's dropped packets: the reader
    // queues it when playback starts, as after each seek.
    if (isCoverPicture(playback.video.stream))
        queueCoverPicture(playback);
    InputReader reader(playback);
    AudioStallWatch audioWatch;
    bool eof = false;
    while (!playback.abortRequest) {
        followPause(playback);
        if (playback.seekRequest) {
            carryOutSeek(playback, sync);
            eof = false;
        }
        giveUpStalledAudio(playback, audioWatch);
        if (buffering < 1 && queuesAreFull(playback, MinQueuePackets + RefillPackets)) {
            markRoomWanted(playback);
            waitUntil(playback, [&] { return !queuesAreFull(playback, MinQueuePackets); });
            continue;
        }
        if (eof) {
            // The end packets went out once when the end was reached; now the queues drain.
            if (queuedBytes(playback) <= 0) {
                playback.ended = true;
                return;
            }
            waitUntil(playback, [&] { return queuedBytes(playback) <= 0; });
            continue;
        }
        eof = reader.readOne();
        if (eof)
            queueEndPackets(playback);
    }
}

void rewindAfterEnd(PlaybackState& playback)
{
    AVFormatContext* input = playback.input.get();
    const int64_t start = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
    avformat_seek_file(input, -1, INT64_MIN, start, INT64_MAX, 0);
    playback.ended = false;
}

int performSeek(PlaybackState& playback)
{
    const int64_t target = playback.seekTarget;
    const int64_t offset = playback.seekOffset;
    const int64_t least = offset > 0 ? target - offset + 2 : INT64_MIN;
    const int64_t most = offset < 0 ? target - offset - 2 : INT64_MAX;
    AVFormatContext* input = playback.input.get();
    const int result = avformat_seek_file(input, -1, least, target, most, playback.seekFlags);
    if (result < 0) {
        av_log(nullptr, AV_LOG_ERROR, "%s: error while seeking\n", input->url ? input->url : "");
        return result;
    }
    const struct {
        PacketFifo& queue;
        int streamIndex;
    } restarted[] = {
        {playback.audioQueue, playback.audioStreamIndex},
        {playback.subtitleQueue, playback.subtitleStreamIndex},
        {playback.videoQueue, playback.videoStreamIndex},
    };
    for (const auto& [queue, streamIndex] : restarted) {
        if (streamIndex < 0)
            continue;
        queue.flush();
        queue.putFlushMarker();
    }
    return result;
}

void dispatchPacket(PlaybackState& playback, AVPacket* packet)
{
    const int index = packet->stream_index;
    if (index == playback.audioStreamIndex)
        playback.audioQueue.put(packet);
    else if (index == playback.videoStreamIndex && !isCoverPicture(playback.video.stream))
        playback.videoQueue.put(packet);
    else if (index == playback.subtitleStreamIndex)
        playback.subtitleQueue.put(packet);
    else
        av_packet_unref(packet);
}

void readFirstPackets(PlaybackState& playback)
{
    // Enough for any interleaving of a playable file; a file that needs more is left to the reader.
    constexpr int MostPackets = 64;
    const bool video = takesPackets(playback.videoQueue, playback.videoStreamIndex, playback.video.stream);
    if (playback.realtime || (!video && !takesPackets(playback.audioQueue, playback.audioStreamIndex)))
        return;
    const PacketFifo& shown = video ? playback.videoQueue : playback.audioQueue;
    const int queuedBefore = shown.packetCount();
    AVPacket* packet = av_packet_alloc();
    for (int read = 0; packet && read < MostPackets && shown.packetCount() == queuedBefore; ++read) {
        if (playback.abortRequest || queuedBytes(playback) > MaxQueueBytes ||
            av_read_frame(playback.input.get(), packet) < 0)
            break;
        dispatchPacket(playback, packet);
    }
    av_packet_free(&packet);
}

void queueEndPackets(PlaybackState& playback)
{
    const struct {
        PacketFifo& queue;
        int streamIndex;
    } drained[] = {
        {playback.videoQueue, playback.videoStreamIndex},
        {playback.audioQueue, playback.audioStreamIndex},
    };
    for (const auto& [queue, streamIndex] : drained) {
        if (streamIndex < 0)
            continue;
        AVPacket* end = av_packet_alloc();
        if (!end)
            return;
        end->stream_index = streamIndex;
        queue.put(end);
        av_packet_free(&end);
    }
}

}  // namespace movira
