/*
 * Runs one file opening on its own thread and hands the finished record over. The opener and the
 * thread share the Job through a shared_ptr, so it lives until both have let go. The thread works
 * on the record unlocked, then sets result and done under the mutex; after that take moves the
 * record out, or cancel closes it.
 */
#include "engine/demux/input_opener.h"

#include "engine/core/thread_name.h"
#include "engine/demux/demuxer.h"
#include "engine/demux/input_opening.h"

#include <condition_variable>
#include <mutex>

namespace movira {

// Shared by the opener and its thread, which may outlive the opener when it is left blocked.
struct InputOpener::Job {
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;       // guarded by mutex
    bool abandoned = false;  // guarded by mutex: nobody takes the record any more
    int result = -1;         // written by the thread before done
    std::unique_ptr<PlaybackState> playback;
    std::atomic<bool> cancelled{false};
};

InputOpener::InputOpener(const std::string& path, DisplayMode mode, Finished finished) : job_(std::make_shared<Job>())
{
    job_->playback = PlaybackState::create();
    thread_ = std::thread([job = job_, path, mode, finished = std::move(finished)] {
        nameThisThread("mv-open");
        const int result = job->playback ? openInput(*job->playback, path, mode) : -1;
        if (result == 1)
            readFirstPackets(*job->playback);
        {
            std::lock_guard lock(job->mutex);
            job->result = result;
            job->done = true;
            if (job->abandoned || result != 1)
                PlaybackState::close(job->playback);
        }
        job->doneChanged.notify_all();
        // Runs on this thread after done is set, so it may call isDone but not wait, take or
        // cancel, which would join the thread from itself.
        if (finished && !job->cancelled)
            finished();
    });
}

InputOpener::~InputOpener()
{
    cancel(std::chrono::milliseconds(0));
}

bool InputOpener::isDone() const
{
    std::lock_guard lock(job_->mutex);
    return job_->done;
}

void InputOpener::wait()
{
    if (thread_.joinable())
        thread_.join();
}

int InputOpener::take(std::unique_ptr<PlaybackState>& playback)
{
    wait();
    std::lock_guard lock(job_->mutex);
    playback = std::move(job_->playback);
    return playback ? job_->result : -1;
}

void InputOpener::cancel(std::chrono::milliseconds limit)
{
    if (!thread_.joinable())
        return;
    job_->cancelled = true;
    std::unique_lock lock(job_->mutex);
    // Holding the mutex keeps the thread from closing the record between this check and the store.
    if (job_->playback)
        job_->playback->abortRequest = true;
    if (job_->doneChanged.wait_for(lock, limit, [this] { return job_->done; })) {
        lock.unlock();
        thread_.join();
        std::lock_guard relock(job_->mutex);
        PlaybackState::close(job_->playback);
        return;
    }
    // Set under the same lock that found done still false, so the thread is sure to see it later
    // and closes the record itself.
    job_->abandoned = true;
    lock.unlock();
    thread_.detach();
}

}  // namespace movira
