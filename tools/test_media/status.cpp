/*
 * Turns negative FFmpeg results into failures that join the caller's description to FFmpeg's
 * message, and treats zero or positive results as success.
 */
#include "tools/test_media/status.h"

extern "C" {
#include <libavutil/error.h>
}

namespace movira::test_media {

Status Status::fromAvError(const std::string& what, int averror)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_make_error_string(text, sizeof text, averror);
    return failure(what + ": " + text);
}

Status checkAv(int result, const std::string& what)
{
    return result < 0 ? Status::fromAvError(what, result) : Status{};
}

}  // namespace movira::test_media
