// FFmpeg's log as the player prints it: errors only unless asked for everything, each message once.
#include "engine/core/media_log.h"

#include "engine/core/av_headers.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/standard_error_capture.h"

namespace movira {
namespace {

// Counts overlapping matches too, as the search goes on one character after each match.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Two decoder instances of one kind, as the opening probe and the playback each make one.
const AVClass DecoderKind{"probe_decoder", av_default_item_name, nullptr, LIBAVUTIL_VERSION_INT};
// av_log expects its context to begin with a pointer to an AVClass, so `kind` has to stay the
// first member.
struct Speaker {
    const AVClass* kind = &DecoderKind;
};

class MediaLogTest : public ::testing::Test {
protected:
    // Callback and level belong to the whole process. Without this, tests that run later would
    // still log through what setMediaLogDetail installed.
    void TearDown() override
    {
        av_log_set_callback(av_log_default_callback);
        av_log_set_level(AV_LOG_INFO);
    }
};

TEST_F(MediaLogTest, EachMessageOfOneKindOfSourceIsPrintedOnce)
{
    setMediaLogDetail(MediaLogDetail::Errors);
    // The two have different addresses, and FFmpeg prints the address in its prefix. A repeat from
    // the second must still be dropped, so the comparison cannot include it.
    Speaker first, second;
    test::StandardErrorCapture capture;
    av_log(&first, AV_LOG_ERROR, "concealing %d errors\n", 300);
    av_log(&second, AV_LOG_ERROR, "concealing %d errors\n", 300);
    av_log(&first, AV_LOG_ERROR, "concealing %d errors\n", 300);
    // The format is the same but the finished text is not, so this one counts as new.
    av_log(&first, AV_LOG_ERROR, "concealing %d errors\n", 12);
    // Without a context the same text comes from another source and is printed once more.
    av_log(nullptr, AV_LOG_ERROR, "concealing %d errors\n", 300);
    std::string printed = capture.taken();
    EXPECT_EQ(occurrences(printed, "concealing 300 errors\n"), 2u) << printed;  // the decoders' and the bare one
    // One prefix belongs to the 300 and one to the 12; the message without a context has none.
    EXPECT_EQ(occurrences(printed, "[probe_decoder @ "), 2u) << printed;
    EXPECT_EQ(occurrences(printed, "concealing 12 errors\n"), 1u) << printed;
}

TEST_F(MediaLogTest, WarningsAndInformationOnlyWhenEverythingIsAskedFor)
{
    struct Case {
        MediaLogDetail detail;
        bool warningsShown;
    };
    // Fatal messages appear in both rounds and debugging ones in neither; only warnings and
    // information depend on the detail.
    for (Case c : {Case{MediaLogDetail::Errors, false}, Case{MediaLogDetail::Everything, true}}) {
        setMediaLogDetail(c.detail);
        Speaker speaker;
        test::StandardErrorCapture capture;
        // The detail's number makes the texts of the two rounds differ. With equal texts, a
        // message of the second round could be taken for a repeat of the first.
        av_log(&speaker, AV_LOG_FATAL, "fatal %d\n", int(c.detail));
        av_log(&speaker, AV_LOG_WARNING, "a warning %d\n", int(c.detail));
        av_log(nullptr, AV_LOG_INFO, "information %d\n", int(c.detail));
        av_log(nullptr, AV_LOG_DEBUG, "debugging %d\n", int(c.detail));
        std::string printed = capture.taken();
        const std::string n = std::to_string(int(c.detail));
        EXPECT_EQ(occurrences(printed, "fatal " + n), 1u) << printed;
        EXPECT_EQ(occurrences(printed, "a warning " + n), c.warningsShown ? 1u : 0u) << printed;
        EXPECT_EQ(occurrences(printed, "information " + n), c.warningsShown ? 1u : 0u) << printed;
        EXPECT_EQ(occurrences(printed, "debugging " + n), 0u) << printed;
    }
}

}  // namespace
}  // namespace movira
