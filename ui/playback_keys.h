#pragma once

#include "platform/key_input.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace movira {

// What a playback key or a button of the control bar does.
enum class BarAction {
    PlayPause,
    StepBack,
    StepForward,
    SkipBack,
    SkipForward,
    ToStart,
    VolumeUp,
    VolumeDown,
    Mute,
    FullScreen,
};

// The state of Shift that a key binding asks for; Control and Alt are not looked at.
enum class ShiftState { Any, Released, Held };

struct KeyBinding {
    int key = 0;  // virtual-key code
    ShiftState shift = ShiftState::Any;
    BarAction action = BarAction::PlayPause;
    std::string_view shownName;  // the key as the tooltips name it
};

// The playback keys of the preview window, in the order the tooltips name them. The README's
// "Keys" section tells the user the same.
inline constexpr KeyBinding PlaybackKeys[]{
    {platform::VK_SPACE, ShiftState::Any, BarAction::PlayPause, "空格"},
    {platform::VK_LEFT, ShiftState::Released, BarAction::StepBack, "←"},
    {platform::VK_RIGHT, ShiftState::Released, BarAction::StepForward, "→"},
    {platform::VK_LEFT, ShiftState::Held, BarAction::SkipBack, "Shift+←"},
    {platform::VK_NEXT, ShiftState::Any, BarAction::SkipBack, "PageDown"},
    {platform::VK_RIGHT, ShiftState::Held, BarAction::SkipForward, "Shift+→"},
    {platform::VK_PRIOR, ShiftState::Any, BarAction::SkipForward, "PageUp"},
    {platform::VK_HOME, ShiftState::Any, BarAction::ToStart, "Home"},
    {platform::VK_UP, ShiftState::Any, BarAction::VolumeUp, "↑"},
    {platform::VK_DOWN, ShiftState::Any, BarAction::VolumeDown, "↓"},
    {'M', ShiftState::Any, BarAction::Mute, "M"},
    {'F', ShiftState::Any, BarAction::FullScreen, "F"},
};

// The action of a key press; nothing for a key that is no playback key.
std::optional<BarAction> playbackActionOf(const platform::KeyStroke& key);

// `label` with the keys of `actions` in brackets: one action's keys joined by ", ", the actions'
// by a blank ("音量 (↑ ↓)").
std::string tooltipWithKeys(std::string_view label, std::initializer_list<BarAction> actions);

}  // namespace movira
