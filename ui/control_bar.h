#pragma once

#include "platform/key_input.h"
#include "ui/playback_keys.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace movira {

class PlayerController;

namespace toolkit {
class Control;
class Label;
class Option;
class Slider;
class Window;
}  // namespace toolkit

// How far the control bar's skip buttons jump.
inline constexpr double SkipSeconds = 30.0;
// How far Left and Right jump.
inline constexpr double ArrowSkipSeconds = 5.0;
// The speaker's picture while the volume is off (muted, or the slider at 0).
inline constexpr const char* MutedSpeakerImage = "preview/voice-mute.png";

// The control bar under the video: play/pause, the skips, the seek slider, the clock, the speaker
// (which shows when the sound is off) and the volume slider (in the steps of volume_steps.h), and
// the playback keys that do the same (PlaybackKeys, which the buttons' tooltips name). It works the
// window's controller, which comes and goes with the preview, shows the positions the engine
// reports and follows whether the playback reached its end.
class ControlBar {
public:
    // What the bar asks of the window it sits in.
    struct WindowActions {
        std::function<void()> paused;            // the user paused the playback
        std::function<void()> hideEndOverlay;    // the playback goes on: the end is no longer shown
        std::function<void()> toggleFullScreen;  // the full-screen key
    };

    // Finds its controls in `window`'s layout and binds them; the volume starts at its top step.
    ControlBar(toolkit::Window& window, const std::unique_ptr<PlayerController>& player, WindowActions actions);

    // The file's playback starts (or starts again) at the bar's volume.
    void startPlayback();
    // The end overlay shows: the playback reached its end.
    void playbackEnded();
    // The overlay's replay: playback from the start, only while a file is open.
    void replay();
    // The play/pause button shows the picture of what a press does: play while nothing plays.
    void showPlayState();
    // A playback key; false when the key is none.
    bool onKey(const platform::KeyStroke& key);

    // The engine's reports, times in milliseconds.
    void onOpened(std::int64_t durationMs);
    void onPositionReported(std::int64_t positionMs);
    // The end of playback, as the engine found it: the slider full, the clock at the end and the
    // window told (WM_PLAYBACK_ENDED).
    void onEndReported(std::int64_t endMs);

    toolkit::Slider& seekSlider() const { return *playSeek_; }

private:
    void bindControls();
    void describeControls();
    void perform(BarAction action);
    bool isPlaying() const;
    void onPlayPauseChanged();
    void skip(double seconds);
    void seekTo(int second);
    // Sets the volume slider to a step, the speaker's picture and the engine's volume to match.
    void setVolume(int step);
    void toggleMute();
    void showPosition(std::int32_t second);

    toolkit::Window& window_;
    const std::unique_ptr<PlayerController>& player_;
    const WindowActions actions_;
    toolkit::Option* playPauseOpt_ = nullptr;
    toolkit::Control* speedDown_ = nullptr;
    toolkit::Slider* playSeek_ = nullptr;
    toolkit::Control* speedUp_ = nullptr;
    toolkit::Label* timeLab_ = nullptr;
    toolkit::Control* audioOnOff_ = nullptr;
    toolkit::Slider* audioSlid_ = nullptr;
    std::int32_t lastShownSecond_ = -1;
    // The open file gave its duration; without one the slider's range grows with the furthest
    // position played and the total reads "--:--:--" until the end.
    bool durationKnown_ = true;
    // What the playback did last as the bar saw it: reached the end (and not started again).
    bool ended_ = false;
    int volumeBeforeMute_ = 0;  // a step
    std::string speakerImage_;  // the layout's, shown while the volume is on
};

}  // namespace movira
