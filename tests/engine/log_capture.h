/*
 * Replaces FFmpeg's process-wide log callback with one that stores messages. That callback is a
 * plain function without user data, so the list and its mutex are statics shared by all instances.
 * Use one capture at a time: a second clears the first one's messages, and whichever is destroyed
 * first ends the recording for both.
 */
#pragma once

#include "engine/core/av_headers.h"

#include <cstdio>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace movira::test {

struct LoggedMessage {
    int level;
    std::string text;
};

// Collects what is logged through av_log with a null context at the levels the engine uses (fatal to
// information) while it exists; FFmpeg's own debugging chatter is left out.
class LogCapture {
public:
    LogCapture()
    {
        std::lock_guard lock(mutex());
        messages().clear();
        av_log_set_callback(&LogCapture::record);
    }
    // Puts back FFmpeg's default, not whatever callback was set before.
    ~LogCapture() { av_log_set_callback(av_log_default_callback); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Returns a copy, since other threads may still be logging.
    std::vector<LoggedMessage> taken() const
    {
        std::lock_guard lock(mutex());
        return messages();
    }

private:
    static void record(void* context, int level, const char* format, va_list arguments)
    {
        // FFmpeg's levels grow with verbosity, so anything above information is dropped.
        if (context || level > AV_LOG_INFO)
            return;
        // Longer messages are cut to 1023 characters.
        char text[1024];
        std::vsnprintf(text, sizeof text, format, arguments);
        std::lock_guard lock(mutex());
        messages().push_back({level, text});
    }
    static std::mutex& mutex()
    {
        static std::mutex instance;
        return instance;
    }
    static std::vector<LoggedMessage>& messages()
    {
        static std::vector<LoggedMessage> instance;
        return instance;
    }
};

inline bool operator==(const LoggedMessage& a, const LoggedMessage& b)
{
    return a.level == b.level && a.text == b.text;
}

inline void PrintTo(const LoggedMessage& message, std::ostream* out)
{
    *out << "level " << message.level << ": \"" << message.text << '"';
}

}  // namespace movira::test
