/*
 * Checks a media file for damage on a thread of its own, which the constructor starts. A pass over
 * the key frames gives a first verdict; if it decoded anything of a video that opened, a second
 * pass over all frames adds the damage it finds. Both passes go through publish, which updates the
 * report under the mutex and then calls the change callback on the scan thread. Readers take a
 * copy through report().
 */
#include "engine/integrity_scan.h"

#include "engine/integrity_pass.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace movira {
namespace {

using Clock = std::chrono::steady_clock;

// Progress is told in steps of this many thousandths, so the window is not flooded.
constexpr int ProgressStep = 10;
constexpr int WholePermille = 1000;

// Only the calling thread is lowered: playback's threads keep their priority.
void lowerThreadPriority()
{
    sched_param parameters{};
    // SCHED_IDLE requires priority 0, which the zeroed parameters give. If it is refused, the nice
    // value is raised instead; on Linux, giving the thread id confines that to this thread.
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters) != 0)
        setpriority(PRIO_PROCESS, gettid(), 19);
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

IntegrityScan::IntegrityScan(std::string path, Options options, Changed changed)
    : path_(std::move(path)), options_(options), changed_(std::move(changed))
{
    thread_ = std::thread([this] { run(); });
}

IntegrityScan::~IntegrityScan()
{
    stop();
}

void IntegrityScan::stop()
{
    // The flag must be set before joining, because the passes end early only by seeing it. The
    // changed callback must not call this: the thread would join itself.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

IntegrityReport IntegrityScan::report() const
{
    std::lock_guard lock(mutex_);
    return report_;
}

void IntegrityScan::run()
{
    pthread_setname_np(pthread_self(), "integrity");
    if (options_.priority == Priority::Idle)
        lowerThreadPriority();
    const Clock::time_point start = Clock::now();
    IntegrityFindings findings;
    bool hasVideo = false;
    {
        IntegrityPass pass(path_, stop_);
        hasVideo = pass.hasVideo();
        if (!pass.run(IntegrityPass::Depth::KeyFrames, [this](int permille) {
                publish(IntegrityStage::Checking, permille, nullptr);
                return !stop_;
            }))
            return;
        findings = pass.findings();
    }
    if (hasVideo && findings.openFailure == UnplayableCause::NoCause && findings.anyDecoded) {
        publish(IntegrityStage::Refining, 0, &findings);
        // Refining may take about as long as the key frame pass did, within the floor and ceiling.
        const double budget = std::clamp(secondsSince(start), RefineFloorSeconds, RefineCeilingSeconds);
        refine(findings, budget);
    }
    if (!stop_)
        publish(IntegrityStage::Final, WholePermille, &findings);
}

void IntegrityScan::refine(IntegrityFindings& findings, double budgetSeconds)
{
    const Clock::time_point start = Clock::now();
    IntegrityPass pass(path_, stop_);
    pass.run(IntegrityPass::Depth::AllFrames, [&](int permille) {
        publish(IntegrityStage::Refining, permille, nullptr);
        // The budget is tested only when the pass reports progress.
        return !stop_ && (options_.refineToTheEnd || secondsSince(start) < budgetSeconds);
    });
    // What the full decode reached adds to what the key frames showed; where it stopped, the
    // first verdict stands.
    const std::vector<TimeRange>& more = pass.findings().damage;
    findings.damage.insert(findings.damage.end(), more.begin(), more.end());
}

void IntegrityScan::publish(IntegrityStage stage, int progress, const IntegrityFindings* findings)
{
    {
        std::lock_guard lock(mutex_);
        const bool sameStage = stage == report_.stage;
        // After 120 is published, 129 is dropped and 130 goes through. A new stage or new findings
        // always pass.
        if (!findings && sameStage && progress - report_.progress < ProgressStep)
            return;
        report_.stage = stage;
        report_.progress = progress;
        if (findings)
            report_.verdict = judgeIntegrity(*findings);
    }
    // Called with the mutex released, so the callback can call report() without deadlocking.
    if (changed_)
        changed_();
}

}  // namespace movira
