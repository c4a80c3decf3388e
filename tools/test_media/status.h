#pragma once

#include <string>

namespace movira::test_media {

// The outcome of one generator step: empty on success, else what failed.
struct Status {
    std::string error;

    bool ok() const { return error.empty(); }

    static Status failure(std::string what) { return Status{std::move(what)}; }
    // `what` followed by FFmpeg's text for the error code.
    static Status fromAvError(const std::string& what, int averror);
};

// Returns success for a non-negative FFmpeg result, else the failure naming `what`.
Status checkAv(int result, const std::string& what);

}  // namespace movira::test_media
