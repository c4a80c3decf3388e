#include "engine/integrity/integrity_scan.h"

#include "engine/core/thread_name.h"
#include "engine/integrity/integrity_pass.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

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
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters) != 0)
        setpriority(PRIO_PROCESS, gettid(), 19);
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

// Shared by the scan and its thread, which may outlive the scan when it is left held up.
struct IntegrityScan::Work {
    Work(std::string scannedPath, Options chosen, Changed onChange)
        : path(std::move(scannedPath)), options(chosen), changed(std::move(onChange))
    {
    }

    void run();
    void refine(IntegrityFindings& findings, double budgetSeconds);
    void publish(IntegrityStage stage, int progress, const IntegrityFindings* findings);
    void finish();

    const std::string path;
    const Options options;
    const Changed changed;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    IntegrityReport report;  // guarded by mutex; written by the scan's thread
    bool done = false;       // guarded by mutex
    std::condition_variable doneChanged;
    // Held while `changed` runs, so that once stop has taken it no call is under way or to come.
    std::mutex changedMutex;
};

IntegrityScan::IntegrityScan(std::string path, Options options, Changed changed)
    : work_(std::make_shared<Work>(std::move(path), options, std::move(changed)))
{
    thread_ = std::thread([work = work_] {
        work->run();
        work->finish();
    });
}

IntegrityScan::~IntegrityScan()
{
    stop();
}

void IntegrityScan::stop()
{
    work_->stop = true;
    {
        // A call of `changed` under way ends first; later ones see the stop.
        std::lock_guard quiet(work_->changedMutex);
    }
    if (!thread_.joinable())
        return;
    std::unique_lock lock(work_->mutex);
    if (work_->doneChanged.wait_for(lock, StopLimit, [this] { return work_->done; })) {
        lock.unlock();
        thread_.join();
        return;
    }
    thread_.detach();
}

IntegrityReport IntegrityScan::report() const
{
    std::lock_guard lock(work_->mutex);
    return work_->report;
}

void IntegrityScan::Work::finish()
{
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    doneChanged.notify_all();
}

void IntegrityScan::Work::run()
{
    nameThisThread("mv-integrity");
    if (options.priority == Priority::Idle)
        lowerThreadPriority();
    const Clock::time_point start = Clock::now();
    IntegrityFindings findings;
    bool hasVideo = false;
    {
        IntegrityPass pass(path, stop);
        hasVideo = pass.hasVideo();
        if (!pass.run(IntegrityPass::Depth::KeyFrames, [this](int permille) {
                publish(IntegrityStage::Checking, permille, nullptr);
                return !stop;
            }))
            return;
        findings = pass.findings();
    }
    if (hasVideo && findings.openFailure == UnplayableCause::NoCause && findings.anyDecoded) {
        publish(IntegrityStage::Refining, 0, &findings);
        const double budget = std::clamp(secondsSince(start), RefineFloorSeconds, RefineCeilingSeconds);
        refine(findings, budget);
    }
    publish(IntegrityStage::Final, WholePermille, &findings);
}

void IntegrityScan::Work::refine(IntegrityFindings& findings, double budgetSeconds)
{
    const Clock::time_point start = Clock::now();
    IntegrityPass pass(path, stop);
    pass.run(IntegrityPass::Depth::AllFrames, [&](int permille) {
        publish(IntegrityStage::Refining, permille, nullptr);
        return !stop && (options.refineToTheEnd || secondsSince(start) < budgetSeconds);
    });
    // What the full decode reached adds to what the key frames showed; where it stopped, the
    // first verdict stands.
    const std::vector<TimeRange>& more = pass.findings().damage;
    findings.damage.insert(findings.damage.end(), more.begin(), more.end());
}

void IntegrityScan::Work::publish(IntegrityStage stage, int progress, const IntegrityFindings* findings)
{
    // After a stop the report stays where it was and nobody is told any more.
    std::lock_guard quiet(changedMutex);
    if (stop)
        return;
    {
        std::lock_guard lock(mutex);
        const bool sameStage = stage == report.stage;
        if (!findings && sameStage && progress - report.progress < ProgressStep)
            return;
        report.stage = stage;
        report.progress = progress;
        if (findings)
            report.verdict = judgeIntegrity(*findings);
    }
    if (changed)
        changed();
}

}  // namespace movira
