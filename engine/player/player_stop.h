#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace movira {

class PlayerController;

// Stops a player without holding up the thread that asks for it (the window thread): a thread of
// its own runs the player's stop, which joins the engine's threads and closes the file, and then
// calls `stopped`. The destructor waits for that thread before it destroys the player, so nothing
// runs on a destroyed object; the player must not be used by anyone else meanwhile.
class PlayerStop {
public:
    PlayerStop(std::unique_ptr<PlayerController> player, std::function<void()> stopped);
    ~PlayerStop();
    PlayerStop(const PlayerStop&) = delete;
    PlayerStop& operator=(const PlayerStop&) = delete;

private:
    std::unique_ptr<PlayerController> player_;
    std::thread thread_;
};

}  // namespace movira
