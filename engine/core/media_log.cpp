#include "engine/core/media_log.h"

#include "engine/core/av_headers.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>

namespace movira {

namespace {

// A bound on what is remembered; a file that says more different things than this starts over.
constexpr size_t MaxRemembered = 4096;

std::mutex& printedMutex()
{
    static std::mutex instance;
    return instance;
}

std::unordered_set<std::string>& printed()
{
    static std::unordered_set<std::string> instance;
    return instance;
}

// The kind of object that speaks ("h264", "mov,mp4,m4a,3gp,3g2,mj2"), not its address, which
// differs at every open.
std::string sourceName(void* context)
{
    const AVClass* kind = context ? *static_cast<const AVClass**>(context) : nullptr;
    if (!kind)
        return {};
    const char* name = kind->item_name ? kind->item_name(context) : kind->class_name;
    return name ? name : "";
}

bool isFirstTime(void* context, const char* format, va_list arguments)
{
    char text[1024];
    va_list copy;
    va_copy(copy, arguments);
    std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    std::string key = sourceName(context) + '\n' + text;
    std::lock_guard lock(printedMutex());
    if (printed().size() >= MaxRemembered)
        printed().clear();
    return printed().insert(std::move(key)).second;
}

void printOnce(void* context, int level, const char* format, va_list arguments)
{
    if (level > av_log_get_level() || !isFirstTime(context, format, arguments))
        return;
    av_log_default_callback(context, level, format, arguments);
}

}  // namespace

void setMediaLogDetail(MediaLogDetail detail)
{
    av_log_set_level(detail == MediaLogDetail::Errors ? AV_LOG_ERROR : AV_LOG_INFO);
    av_log_set_callback(printOnce);
}

}  // namespace movira
