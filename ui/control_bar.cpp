/*
 * Turns clicks, slider moves and playback keys into calls on the player, and the engine's reports
 * into slider positions and clock text. The skip buttons, the speaker and the keys meet in
 * perform(), while the sliders call seekTo() and setVolume() directly. The play/pause button is
 * derived state: showPlayState() sets it from the player and ended_, so ended_ has to change
 * before that call. The seek slider counts whole seconds, and its maximum doubles as the total
 * length in the clock and in seeks.
 */
#include "ui/control_bar.h"

#include "engine/player/player_controller.h"
#include "platform/posted_messages.h"
#include "toolkit/label.h"
#include "toolkit/option.h"
#include "toolkit/slider.h"
#include "toolkit/window.h"
#include "ui/clock_text.h"
#include "ui/player_messages.h"
#include "ui/preview_controls.h"
#include "ui/volume_steps.h"

#include <algorithm>
#include <climits>

namespace movira {

namespace {

constexpr const char* UnknownClock = "--:--:--";

// Clamps before narrowing, so an out-of-range count sticks at the int limit instead of wrapping.
int toInt32(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// The total shown for a length: the nearest whole second, at least one (a sound under a second).
std::int32_t totalSeconds(std::int64_t milliseconds)
{
    // 1499 ms gives 1 and 1500 ms gives 2; 300 ms rounds to 0 and is raised to 1.
    return std::max(1, toInt32((milliseconds + 500) / 1000));
}

}  // namespace

// The player is held as a reference to the owner's pointer, so the bar sees it being replaced or
// emptied. All three actions must be set, since they are called without a test.
ControlBar::ControlBar(toolkit::Window& window, const std::unique_ptr<PlayerController>& player, WindowActions actions)
    : window_(window), player_(player), actions_(std::move(actions))
{
    playPauseOpt_ = findPreviewControl<toolkit::Option>(window, PreviewControl::PlayPauseOpt);
    speedDown_ = findPreviewControl(window, PreviewControl::SpeedDown);
    playSeek_ = findPreviewControl<toolkit::Slider>(window, PreviewControl::PlaySeek);
    speedUp_ = findPreviewControl(window, PreviewControl::SpeedUp);
    timeLab_ = findPreviewControl<toolkit::Label>(window, PreviewControl::TimeLab);
    audioOnOff_ = findPreviewControl(window, PreviewControl::AudioOnOff);
    audioSlid_ = findPreviewControl<toolkit::Slider>(window, PreviewControl::AudioSlid);
    // Read before setVolume() can swap in the muted picture; unmuting needs the layout's own.
    speakerImage_ = audioOnOff_->bkImage().file;
    audioSlid_->setMaxValue(VolumeSteps);
    audioSlid_->setValue(VolumeSteps);
    volumeBeforeMute_ = VolumeSteps;
    bindControls();
    describeControls();
}

// The callbacks capture this, so the bar has to stay in place for as long as its controls can call
// them.
void ControlBar::bindControls()
{
    playPauseOpt_->onSelected = [this](bool) { onPlayPauseChanged(); };
    speedDown_->onClick = [this] { perform(BarAction::SkipBack); };
    playSeek_->onValueChanged = [this](int second) { seekTo(second); };
    speedUp_->onClick = [this] { perform(BarAction::SkipForward); };
    audioOnOff_->setClickable(true);
    audioOnOff_->onClick = [this] { perform(BarAction::Mute); };
    audioSlid_->onValueChanged = [this](int step) { setVolume(step); };
}

// The tooltips name the keys that do the same; the seek slider's names the time under the pointer.
void ControlBar::describeControls()
{
    playPauseOpt_->setTooltip(tooltipWithKeys("播放/暂停", {BarAction::PlayPause}));
    speedDown_->setTooltip(tooltipWithKeys("后退 30 秒", {BarAction::SkipBack}));
    speedUp_->setTooltip(tooltipWithKeys("前进 30 秒", {BarAction::SkipForward}));
    audioOnOff_->setTooltip(tooltipWithKeys("静音", {BarAction::Mute}));
    audioSlid_->setTooltip(tooltipWithKeys("音量", {BarAction::VolumeUp, BarAction::VolumeDown}));
    playSeek_->setValueTooltip([](int second) { return formatClock(second); });
}

bool ControlBar::onKey(const platform::KeyStroke& key)
{
    const std::optional<BarAction> action = playbackActionOf(key);
    if (action)
        perform(*action);
    return action.has_value();
}

void ControlBar::perform(BarAction action)
{
    switch (action) {
    // AllowCallback::Yes lets the flip reach onPlayPauseChanged(), which does the actual pausing
    // or resuming.
    case BarAction::PlayPause:
        // As a click on the play/pause button.
        return playPauseOpt_->setSelected(!playPauseOpt_->isSelected(), toolkit::AllowCallback::Yes);
    case BarAction::StepBack:
        return skip(-ArrowSkipSeconds);
    case BarAction::StepForward:
        return skip(ArrowSkipSeconds);
    case BarAction::SkipBack:
        return skip(-SkipSeconds);
    case BarAction::SkipForward:
        return skip(SkipSeconds);
    case BarAction::ToStart:
        return seekTo(0);
    case BarAction::VolumeUp:
        return setVolume(std::min(audioSlid_->value() + 1, VolumeSteps));
    case BarAction::VolumeDown:
        return setVolume(std::max(audioSlid_->value() - 1, 0));
    case BarAction::Mute:
        return toggleMute();
    case BarAction::FullScreen:
        return actions_.toggleFullScreen();
    }
}

void ControlBar::startPlayback()
{
    // Needs an existing player. The slider keeps its step while players come and go, so a new one
    // is given the volume here.
    ended_ = false;
    player_->setPaused(Paused::No);
    player_->setVolume(mixVolumeOfStep(audioSlid_->value()));
}

void ControlBar::playbackEnded()
{
    ended_ = true;
    showPlayState();
}

void ControlBar::replay()
{
    if (!player_ || !player_->hasFile())
        return;
    ended_ = false;
    player_->play();
    showPlayState();
}

bool ControlBar::isPlaying() const
{
    return player_ && player_->hasFile() && !player_->isPaused() && !ended_;
}

void ControlBar::showPlayState()
{
    // Selected stands for "not playing", which includes no player, no file, paused and ended.
    playPauseOpt_->setSelected(!isPlaying());
}

void ControlBar::onPlayPauseChanged()
{
    if (!player_)
        return;
    // The button has already flipped here: selected means the user asked for a pause.
    if (playPauseOpt_->isSelected()) {
        player_->setPaused(Paused::Yes);
        actions_.paused();
    } else if (player_->isPaused() || ended_) {
        actions_.hideEndOverlay();
        ended_ = false;
        player_->setPaused(Paused::No);
    }
    // Sets the button back if the press had no effect: with no file open, isPlaying() stays false
    // and the button returns to selected.
    showPlayState();
}

void ControlBar::skip(double seconds)
{
    if (player_)
        player_->seekBy(seconds);
}

void ControlBar::seekTo(int second)
{
    if (!player_ || !player_->hasFile())
        return;
    // The slider's maximum goes along as the length in seconds that the target is measured
    // against.
    player_->seekTo(second, playSeek_->maxValue());
    if (ended_) {
        actions_.hideEndOverlay();
        ended_ = false;
        showPlayState();
    }
}

void ControlBar::setVolume(int step)
{
    audioSlid_->setValue(step);
    // Read back so that picture and engine follow the step the slider really holds.
    const int shown = audioSlid_->value();
    audioOnOff_->setBkImage(shown == 0 ? MutedSpeakerImage : std::string_view(speakerImage_));
    if (player_)
        player_->setVolume(mixVolumeOfStep(shown));
}

void ControlBar::toggleMute()
{
    if (audioSlid_->value() > 0) {
        // Only steps above 0 are remembered. After dragging to 0 by hand, the speaker brings back
        // the step of the last mute, or the top step if there was none.
        volumeBeforeMute_ = audioSlid_->value();
        setVolume(0);
    } else {
        setVolume(volumeBeforeMute_);
    }
}

void ControlBar::onOpened(std::int64_t durationMs)
{
    durationKnown_ = durationMs > 0;
    playSeek_->setMaxValue(durationKnown_ ? totalSeconds(durationMs) : 1);
    // No real second equals -1, so showPosition(0) redraws even if the previous file also stood at
    // 0.
    lastShownSecond_ = -1;
    showPosition(0);
}

void ControlBar::onPositionReported(std::int64_t positionMs)
{
    // Truncates, so 1999 ms still shows second 1; a second appears only once it is reached.
    showPosition(toInt32(positionMs / 1000));
}

void ControlBar::showPosition(std::int32_t second)
{
    // With no known length the range has to grow before the value is set, or the position would
    // lie beyond the maximum.
    if (!durationKnown_ && second > playSeek_->maxValue())
        playSeek_->setMaxValue(second);
    // Several reports within one second cause a single update.
    if (second == lastShownSecond_)
        return;
    lastShownSecond_ = second;
    playSeek_->setValue(second);
    timeLab_->setText(formatClock(second) + "/" + (durationKnown_ ? formatClock(playSeek_->maxValue()) : UnknownClock));
}

void ControlBar::onEndReported(std::int64_t endMs)
{
    // A known length stays as it is. Otherwise the end becomes the total, but never less than the
    // furthest second shown: 61600 ms after second 61 gives 62.
    if (!durationKnown_)
        playSeek_->setMaxValue(std::max(playSeek_->maxValue(), totalSeconds(endMs)));
    const std::int32_t end = playSeek_->maxValue();
    lastShownSecond_ = end;
    playSeek_->setValue(end);
    timeLab_->setText(formatClock(end) + "/" + formatClock(end));
    // Posted rather than called, so the window handles the end later, from its message queue;
    // ended_ is still unchanged here.
    platform::postMessage(window_.handle(), WM_PLAYBACK_ENDED, 0, 0);
}

}  // namespace movira
