#pragma once

namespace movira::platform {

// The sound system's library (ALSA) prints its own lines on standard error when no sound
// device can be opened. They mean nothing to the user, whose player says in one line of its own
// that it plays on without sound: this keeps them off the terminal. Call once at start.
void quietSoundSystemMessages();

}  // namespace movira::platform
