#pragma once

#include "platform/posted_messages.h"

#include <deque>
#include <mutex>
#include <optional>

namespace movira::platform {

// The process's queue of messages posted to our own windows. Any thread pushes; the event loop
// polls wakeFd() beside the X connection's descriptor and takes the messages in order. The
// descriptor is readable exactly while messages wait.
class PostedMessageQueue {
public:
    static PostedMessageQueue& instance();

    PostedMessageQueue();
    ~PostedMessageQueue();
    PostedMessageQueue(const PostedMessageQueue&) = delete;
    PostedMessageQueue& operator=(const PostedMessageQueue&) = delete;

    void push(const PostedMessage& posted);
    std::optional<PostedMessage> tryPop();
    int wakeFd() const { return wakeFd_; }

private:
    std::mutex lock_;
    std::deque<PostedMessage> messages_;  // guarded by lock_
    int wakeFd_ = -1;
};

}  // namespace movira::platform
