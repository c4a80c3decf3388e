#pragma once

#include "engine/core/av_handles.h"
#include "engine/core/stream_decoder.h"
#include "engine/integrity/integrity_verdict.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace movira {

// Runs of zero bytes this long inside a packet are taken for lost clusters of the disk.
inline constexpr std::size_t LostClusterBytes = 4096;

// Whether `data` holds a run of at least `minimum` zero bytes.
bool containsZeroRun(const std::uint8_t* data, std::size_t size, std::size_t minimum);

// One reading of a whole file with a demuxer and decoders of its own, recording by media time
// what it finds damaged. A pass either decodes every audio packet and only the video key frames
// (cheap; it also checks the timeline and looks for lost clusters) or decodes every frame.
class IntegrityPass {
public:
    enum class Depth { KeyFrames, AllFrames };
    // Told the progress in thousandths of the file; returns false to stop the pass.
    using Progress = std::function<bool(int permille)>;

    // Opens `path`; when that fails, findings().openFailure says why. `stop` gives up the
    // opening and every later read from any thread.
    IntegrityPass(const std::string& path, const std::atomic<bool>& stop);
    ~IntegrityPass();
    IntegrityPass(const IntegrityPass&) = delete;
    IntegrityPass& operator=(const IntegrityPass&) = delete;

    bool isOpen() const { return findings_.openFailure == UnplayableCause::NoCause; }
    bool hasVideo() const;
    // Reads the file to its end: true when it got there, false when stopped.
    bool run(Depth depth, const Progress& progress);
    const IntegrityFindings& findings() const { return findings_; }

private:
    struct Track {
        StreamDecoder decoder;
        bool video = false;
        bool zerosAreData = false;  // raw samples or pictures, where zeros are legitimate content
        bool keySeen = false;
        std::int64_t lastDts = AV_NOPTS_VALUE;
        double lastEnd = -1;
        // The media time that decoded cleanly (and, reading key frames only, that the pictures not
        // decoded take), merged where back to back: what lies between is damaged or lost.
        std::vector<TimeRange> covered;
        double nextFrame = 0;   // where a frame without a time of its own begins
        double packetsEnd = 0;  // where this stream's packets end
        double lastStart = 0;   // where its latest packet begins
    };

    UnplayableCause open(const std::string& path);
    UnplayableCause openTracks();
    void measureBytes(const std::string& path);
    void settle(bool reachedTheEnd);
    void cover(Track& track, double start, double end);
    double frameSeconds(const Track& track, const AVFrame* frame) const;
    double pictureInterval(const Track& track) const;
    Track* trackOf(int streamIndex);
    double seconds(std::int64_t timestamp, AVRational timeBase) const;
    void examine(Track& track, AVPacket* packet, Depth depth);
    double checkSkippedBytes(const Track& track, const AVPacket* packet, double start);
    void checkLostChunks(const AVPacket* packet, double start);
    void placeLostChunks();
    void placeLateStart();
    void placeLostPages();
    void checkTimeline(Track& track, const AVPacket* packet, double start, double end);
    void decode(Track& track, const AVPacket* packet, double start, double end, Depth depth);
    void receiveFrames(Track& track, double packetStart, double packetEnd, Depth depth);
    void markDamage(double start, double end);
    int permilleRead() const;

    const std::atomic<bool>& stop_;
    FormatContextPtr input_;
    FramePtr frame_{av_frame_alloc()};
    std::vector<Track> tracks_;
    std::string path_;
    std::int64_t fileSize_ = 0;
    std::int64_t lastPacketEnd_ = 0;  // the byte after the last packet of a played stream
    double packetsEnd_ = 0;           // the media time where the packets read so far end
    // The duration is the demuxer's estimate from the data it found, not one the file states.
    bool durationFromData_ = false;
    double startTime_ = 0;
    // Bare frames (MP3, elementary streams) carry no times: the demuxer counts them, so lost bytes
    // show only as bytes skipped between packets, and the time they held is added back here.
    double timeShift_ = 0;
    double bytesPerSecond_ = 0;       // of the single data stream; 0 when the file has more streams
    std::int64_t dataStart_ = 0;      // where the data begins after leading tags
    bool startRecognised_ = true;     // the demuxer recognised the file by its first bytes
    bool namedFormat_ = false;        // the demuxer is one for files of the file's extension
    std::int64_t zeroedHeadEnd_ = 0;  // where the zeros end that an unrecognised file starts with
    std::int64_t nextPosition_ = -1;  // where the packet before ended
    bool backToBack_ = false;         // that packet began where the one before it ended
    bool statedByLastPage_ = false;   // Ogg: the duration is the last page's granule position
    // FLAC numbers its frames from the stream's first sample, whatever the demuxer takes for the start.
    bool numberedFromZero_ = false;
    // An AVI's demuxer times packets by counting its chunks: chunks lost in a hole take their time
    // with them, and all later packets come that much early.
    struct ChunkLoss {
        double at;  // where the packets go on after the lost chunks
        std::int64_t bytes;
    };
    bool countsChunks_ = false;
    std::int64_t lastChunk_ = -1;  // where the chunk of the packet before begins
    int lastChunkSize_ = 0;
    std::vector<ChunkLoss> chunkLosses_;
    IntegrityFindings findings_;
};

}  // namespace movira
