#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "engine/sub/subtitle_ring.h"
#include "engine/video/display_context.h"
#include "engine/video/video_pipeline.h"
#include "engine/video/video_sink.h"

namespace movira {

class PlaybackState;
class SyncState;

// Asks the output window for its size; the windows hand the platform's window-rectangle query,
// headless users a fixed size or nothing (the surface then takes each picture's own size).
using WindowSizeQuery = std::function<WindowSize()>;

// The video side of one playback: the picture pipeline, the drawing operations and their display,
// the subtitle ring, and three threads: the subtitle decoder, the video decoder and the refresh.
//
// The player creates one when playback first starts, configures it each time playback (re)starts,
// stops its threads when the reader is done or playback stops, and destroys it before SDL quits.
// configure, stopThreads and destroy are called from one thread at a time (the player's own or
// its worker), never from the video threads.
class VideoOutput {
public:
    explicit VideoOutput(WindowSizeQuery windowSize = {});
    // Stops the threads and releases everything (needs SDL still initialised for the overlays).
    ~VideoOutput();
    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;

    // Attaches to a playback (releasing what belonged to another one), creates what is missing
    // and starts the threads that are not running. The queues of the playback must accept
    // packets (their abort requests cleared) or the threads end at once. A second configure for
    // the same playback keeps the pipeline and the display; when the window's size changed, the
    // surface is set up again at the next drawing.
    void configure(PlaybackState& state, SyncState& sync);
    // Wakes and joins the three threads: refresh first, then the video decoder, then the subtitle
    // decoder. Aborts the video and subtitle queues, which ends the threads' waits; call it once
    // the reader no longer needs them. Harmless when no thread runs.
    void stopThreads();
    // Releases the pipeline (and its overlays), the sink, the display and the subtitle ring.
    // Stops the threads first if they still run.
    void destroy();

    // The format of the samples the audio output plays into the sync state's sample ring (the
    // device's), for the waveform. Without it the audio stream's own format is assumed.
    void setAudioFormat(int channels, int sampleRate);

    // True while pictures are queued or the decoder still works on a packet it took: the
    // end-of-file drain waits for this to clear before it stops the threads.
    bool picturesPending() const;
    // Draws again what was shown last, for a window whose content was lost.
    void redraw();
    // The output window changed its size: the next drawing, or a redraw, goes onto a surface of
    // the new size.
    void windowResized();
    bool hasPipeline() const { return pipeline_ != nullptr; }
    VideoPipeline* pipeline() { return pipeline_.get(); }
    DisplayContext* display() { return display_.get(); }
    SubtitleRing* subtitles() { return subtitles_.get(); }

private:
    void release();
    void startThreads();
    void runRefresh();
    void prepareForThePictures();

    PlaybackState* state_ = nullptr;  // not owned
    SyncState* sync_ = nullptr;       // not owned
    std::unique_ptr<SubtitleRing> subtitles_;
    std::unique_ptr<DisplayContext> display_;
    std::unique_ptr<VideoSink> sink_;
    std::unique_ptr<VideoPipeline> pipeline_;
    std::thread subtitleThread_;
    std::thread videoThread_;
    std::thread refreshThread_;
    const WindowSizeQuery windowSize_;
    int audioChannels_ = 0;  // 0 until setAudioFormat
    int audioSampleRate_ = 0;
};

}  // namespace movira
