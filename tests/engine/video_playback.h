#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/playback_state.h"
#include "engine/sync/sync_state.h"
#include "engine/video/video_output.h"
#include "tests/engine/watchdog.h"

namespace movira::test {

// What the refresh put on screen, observed from the video clock's position report.
struct ShownPicture {
    double pts = 0;
    int serial = 0;
    int number = -1;  // the number the generator drew into the picture
    int width = 0;
    int height = 0;
    bool subtitleOnScreen = false;  // seen on the surface when the next picture came
    // Chroma (Cb, Cr) read from the overlay's planes in the middle of the generated bar and in
    // the grey gradient beside it.
    int barBlue = 0, barRed = 0;
    int besideBlue = 0, besideRed = 0;
};

// Plays a generated file through a VideoOutput into SDL's dummy video driver. A feeder thread
// stands in for the reader: it reads every packet into the queues, then queues end packets until
// the decoders have taken everything.
class VideoPlayback : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void open(const std::string& name, WindowSize window, DisplayMode mode = DisplayMode::Automatic);
    // Starts the feeder; with rewindAfterPictures > 0 it seeks back to the start once that many
    // pictures were shown, as a seek does: queues flushed, a new serial, packets read again.
    void startFeeding(int rewindAfterPictures = 0);
    // With startFeeding(WaitForRewindRequest): seeks back now; true once the queues have the new
    // serial.
    void rewindNow();
    bool rewound() const { return rewound_; }
    static constexpr int WaitForRewindRequest = 1 << 30;
    // Starts the feeder reading the file `times` times in a row, as one longer stream.
    void startFeedingRepeated(int times);
    // Waits until the feeder saw every queue drained and no picture is left to show, then stops
    // the output's threads.
    void playToEnd();
    void stopFeeding();
    int shownCount() const { return shownCount_; }

    std::unique_ptr<PlaybackState> state_;
    std::unique_ptr<SyncState> sync_;
    std::unique_ptr<VideoOutput> output_;
    std::vector<ShownPicture> shown_;  // written by the refresh thread until its threads stop
    std::atomic<bool> fed_{false};

private:
    static void onPosition(void* self, double position);
    void recordShownPicture();
    void feed(int rewindAfterPictures, int times);
    void readAll(AVPacket* packet);
    void rewind();
    void queueEndPacketsUntilDrained();

    Watchdog watchdog_{std::chrono::seconds(50)};
    std::thread feeder_;
    std::atomic<bool> stopFeeding_{false};
    std::atomic<int> shownCount_{0};
    std::atomic<bool> rewindRequested_{false};
    std::atomic<bool> rewound_{false};
};

}  // namespace movira::test
