#include "engine/core/playback_state.h"

#include <new>

namespace movira {

std::unique_ptr<PlaybackState> PlaybackState::create()
{
    return std::unique_ptr<PlaybackState>(new (std::nothrow) PlaybackState);
}

void PlaybackState::close(std::unique_ptr<PlaybackState>& state)
{
    state.reset();
}

PlaybackState::~PlaybackState()
{
    // Wake every consumer before anything it might touch goes away.
    videoQueue.abort();
    audioQueue.abort();
    subtitleQueue.abort();
    videoQueue.flush();
    audioQueue.flush();
    subtitleQueue.flush();
    video.codec.reset();
    audio.codec.reset();
    subtitle.codec.reset();
    input.reset();
}

}  // namespace movira
