/*
 * Animates a control's picture by chained timers: the constructor starts the first, and each turn
 * sets the next angle and starts another.
 */
#include "ui/loading_ring.h"

#include "toolkit/control.h"
#include "toolkit/event_loop.h"

#include <chrono>
#include <numbers>

namespace movira {
namespace {

// Twelve steps a turn, a turn a second.
constexpr int StepsPerTurn = 12;
// Integer division gives 83 ms, so a turn takes about 996 ms.
constexpr std::chrono::milliseconds StepTime{1000 / StepsPerTurn};

}  // namespace

LoadingRing::LoadingRing(toolkit::Control& ring) : ring_(ring)
{
    timer_ = toolkit::EventLoop::instance().startTimer(StepTime, [this] { turn(); });
}

LoadingRing::~LoadingRing()
{
    // The pending callback holds this, so it must not outlive the object.
    if (timer_)
        toolkit::EventLoop::instance().stopTimer(timer_);
    ring_.setImageAngle(0);
}

void LoadingRing::turn()
{
    step_ = (step_ + 1) % StepsPerTurn;
    // In radians: step 3 of 12 is a quarter turn, pi / 2.
    ring_.setImageAngle(2 * std::numbers::pi * step_ / StepsPerTurn);
    timer_ = toolkit::EventLoop::instance().startTimer(StepTime, [this] { turn(); });
}

}  // namespace movira
