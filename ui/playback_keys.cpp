/*
 * Looks up key presses in PlaybackKeys and builds tooltips from the same table, so a changed row
 * alters both together.
 */
#include "ui/playback_keys.h"

namespace movira {

namespace {

bool matches(const KeyBinding& binding, const platform::KeyStroke& key)
{
    if (binding.key != key.key)
        return false;
    switch (binding.shift) {
    case ShiftState::Released:
        return !key.shift;
    case ShiftState::Held:
        return key.shift;
    default:
        return true;
    }
}

std::string keysOf(BarAction action)
{
    // Keys come in table order: SkipBack gives "Shift+←, PageDown".
    std::string keys;
    for (const KeyBinding& binding : PlaybackKeys) {
        if (binding.action == action)
            keys += (keys.empty() ? "" : ", ") + std::string(binding.shownName);
    }
    return keys;
}

}  // namespace

std::optional<BarAction> playbackActionOf(const platform::KeyStroke& key)
{
    // The first match wins; rows that share a key, such as the left arrow, ask for opposite Shift
    // states, so no press fits two.
    for (const KeyBinding& binding : PlaybackKeys) {
        if (matches(binding, key))
            return binding.action;
    }
    return std::nullopt;
}

std::string tooltipWithKeys(std::string_view label, std::initializer_list<BarAction> actions)
{
    std::string keys;
    for (BarAction action : actions)
        keys += (keys.empty() ? "" : " ") + keysOf(action);
    return std::string(label) + " (" + keys + ")";
}

}  // namespace movira
