/*
 * Keeps an eventfd in step with a locked message list: its count is raised when the list stops
 * being empty and cleared when the list is empty again, both while the lock is held.
 */
#include "platform/posted_message_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace movira::platform {

PostedMessageQueue& PostedMessageQueue::instance()
{
    static PostedMessageQueue queue;
    return queue;
}

PostedMessageQueue::PostedMessageQueue() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

PostedMessageQueue::~PostedMessageQueue()
{
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

void PostedMessageQueue::push(const PostedMessage& posted)
{
    std::lock_guard guard(lock_);
    messages_.push_back(posted);
    // Later messages find the descriptor readable already. Without a descriptor the message is
    // still queued, but nothing signals it.
    if (messages_.size() == 1 && wakeFd_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
    }
}

std::optional<PostedMessage> PostedMessageQueue::tryPop()
{
    std::lock_guard guard(lock_);
    if (messages_.empty())
        return std::nullopt;
    PostedMessage front = messages_.front();
    messages_.pop_front();
    // Reading an eventfd resets its count to zero, which ends the readable state.
    if (messages_.empty() && wakeFd_ >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] auto drained = read(wakeFd_, &count, sizeof count);
    }
    return front;
}

}  // namespace movira::platform
