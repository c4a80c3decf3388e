/*
 * Replaces ALSA's error handler, which is process-wide, with one that discards every message.
 */
#include "platform/sound_system.h"

#include <alsa/asoundlib.h>

namespace movira::platform {

namespace {

void ignoreMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quietSoundSystemMessages()
{
    snd_lib_error_set_handler(ignoreMessage);
}

}  // namespace movira::platform
