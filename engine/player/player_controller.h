#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/audio/volume.h"
#include "engine/core/display_mode.h"
#include "engine/player/playback_readings.h"
#include "engine/video/video_output.h"

namespace movira {

class AudioOutput;
class InputOpener;
class PlaybackState;
class SyncState;

// What a report of the controller tells its window.
enum class PlayerReport : int {
    Opened = 0,        // a file was opened: (0, its duration, 0 when unknown or when the open failed)
    Position = 1,      // playback reached a new whole second: (that second, 0)
    Ended = 2,         // playback really ended: (where it ended, 0); the duration when that is known
    FirstPicture = 3,  // the opened file's first picture is on screen: (0, 0)
};

// Receives the controller's reports, positions in seconds from the start of the file, from the
// window thread (Opened) or from engine threads. It must not wait for an engine thread.
using PlayerReportCallback = void (*)(void* userData, PlayerReport kind, double position, double duration);

// Whether playback is to stand still (the user's pause) or run.
enum class Paused : bool { No = false, Yes = true };

// The engine's front object and the only way into it: opens one file at a time, starts, pauses,
// resumes, seeks and replays its playback and tears it all down again. Every operation runs on the
// window thread, but for a stop handed to a thread of its own (PlayerStop); the engine reports the
// position through the position callback from its own threads.
class PlayerController {
public:
    PlayerController();
    ~PlayerController();
    PlayerController(const PlayerController&) = delete;
    PlayerController& operator=(const PlayerController&) = delete;

    // Binds SDL's video output to the window with this X11 id, and starts SDL. Call before open.
    void setOutputWindow(unsigned long window);
    // Where the video output learns the window's size; without one each picture's own size is used.
    void setWindowSizeQuery(WindowSizeQuery query);
    void setPositionCallback(PlayerReportCallback callback, void* userData);

    // Opens path (stopping a different file first): 1 on success, -1 when it cannot be played.
    // Reports Opened after opening another path.
    int open(const std::string& path, DisplayMode mode);
    // Starts opening path on a thread of its own (stopping a different file first), so that a
    // slow file never holds up the caller; `opened` is called from that thread once the open is
    // over (at once when the path is already open). finishOpen then completes it.
    void beginOpen(const std::string& path, DisplayMode mode, std::function<void()> opened);
    // On the caller's thread: 1 when the file is open, -1 when it cannot be played, 0 while the
    // open still runs. Reports (0, duration) when it completes an open.
    int finishOpen();
    // Paused::Yes pauses (before the worker runs too: playback then starts paused); Paused::No
    // starts or continues playback, from the beginning after the end.
    void setPaused(Paused paused);
    // Starts playback again after the end (the paused state is left as it is).
    void play();
    // Seek requests, carried out by the reader; one made while another is pending is dropped. After
    // the end the reader is started again to carry it out. Harmless while no file is open.
    // To whole second `second` of the file, or to that share of the slider's range `range` when the
    // file gives no duration.
    void seekTo(int second, int range);
    // `seconds` away from the playing position, never before the start.
    void seekBy(double seconds);
    // To the given share (0 to 1) of the input's bytes.
    void seekToShare(double share);
    // 0 (silent) to VolumeMax; takes effect once playback has started.
    void setVolume(int volume);
    // Draws again the picture or waveform shown last, e.g. after the window was covered or
    // hidden while paused or after the end.
    void redrawPicture();
    // The output window changed its size: the video is drawn at the new size from now on.
    void outputResized();
    // Joins every engine thread and closes the file; harmless when nothing is open. An open still
    // running is given up, waiting for it no longer than a tenth of a second.
    void stop();

    bool hasFile() const { return playback_ != nullptr; }
    // An open file whose video stream is shown as pictures (not the waveform).
    bool showsPictures() const;
    // The worker runs: the reader reads, or the end of the file is being drained.
    bool isRunning() const { return running_; }
    // The user's pause, which the engine's threads follow; false while no file is open.
    bool isPaused() const;
    // A seek request waits for the reader; another one made meanwhile is dropped.
    bool isSeekPending() const;
    // The reader stopped at the end of the file: play or setPaused(Paused::No) starts again.
    bool hasEnded() const;
    // What the open file's clocks, pictures and waveform show now; unknown while no file is open.
    // For tests, benchmarks and diagnostics: it may be read from any thread while the file stays
    // open, and holds up none.
    PlaybackReadings readings() const;

private:
    void resume();
    void pause();
    void restartReaderAfterEnd();
    void startPlayback(bool ended);
    void joinEndedWorker();
    void restartFromTheBeginning();
    void shareDeviceFormat();
    void silenceUnplayableAudio();
    void runWorker();
    void drainPictures();
    void reportEnd();
    void report(PlayerReport kind, double position, double duration);
    double knownDuration() const;
    void setPausedClocks(bool paused);
    static void onEnginePosition(void* controller, double position);

    std::string path_;
    std::atomic<bool> running_{false};  // the worker runs its body
    std::unique_ptr<PlaybackState> playback_;
    std::unique_ptr<SyncState> sync_;
    int buffering_ = -1;  // the reader's: -1 bounded, 1 unlimited for good
    std::unique_ptr<AudioOutput> audioOutput_;
    std::unique_ptr<VideoOutput> videoOutput_;
    // Both outputs are configured for the worker's run: its end (drain, device close) may use them.
    std::atomic<bool> outputsConfigured_{false};
    std::thread worker_;
    std::unique_ptr<InputOpener> opener_;
    // The position reports come from the audio thread, the refresh and the worker.
    std::mutex reportMutex_;
    bool endReported_ = false;  // guarded by reportMutex_
    std::atomic<int64_t> lastReportedSecond_{-1};
    // The furthest whole second reported since the file was opened: the end of a file without a
    // known duration.
    std::atomic<int64_t> furthestSecond_{0};
    WindowSizeQuery windowSize_;
    PlayerReportCallback positionCallback_ = nullptr;
    void* positionUserData_ = nullptr;
};

}  // namespace movira
