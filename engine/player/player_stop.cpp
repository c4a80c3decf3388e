/*
 * Runs a player's stop on a thread started in the constructor body, once player_ already owns the
 * player; the destructor joins that thread before the members are destroyed.
 */
#include "engine/player/player_stop.h"

#include "engine/core/thread_name.h"
#include "engine/player/player_controller.h"

namespace movira {

PlayerStop::PlayerStop(std::unique_ptr<PlayerController> player, std::function<void()> stopped)
    : player_(std::move(player))
{
    thread_ = std::thread([player = player_.get(), stopped = std::move(stopped)] {
        nameThisThread("mv-stop");
        if (player)
            player->stop();
        if (stopped)
            stopped();
    });
}

PlayerStop::~PlayerStop()
{
    thread_.join();
}

}  // namespace movira
