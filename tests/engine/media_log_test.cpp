// FFmpeg's log as the player prints it: errors only unless asked for everything, each message once.
#include "engine/core/media_log.h"

#include "engine/core/av_headers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace movira {
namespace {

// What goes to standard error while it lives; FFmpeg's default printing goes there.
class StandardErrorCapture {
public:
    StandardErrorCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StandardErrorCapture()
    {
        restore();
        std::fclose(file_);
    }

    std::string taken()
    {
        restore();
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;)
            text += char(c);
        return text;
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

    std::FILE* file_;
    int saved_;
};

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Two decoder instances of one kind, as the opening probe and the playback each make one.
const AVClass DecoderKind{"probe_decoder", av_default_item_name, nullptr, LIBAVUTIL_VERSION_INT};
struct Speaker {
    const AVClass* kind = &DecoderKind;
};

class MediaLogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        av_log_set_callback(av_log_default_callback);
        av_log_set_level(AV_LOG_INFO);
    }
};

TEST_F(MediaLogTest, EachMessageOfOneKindOfSourceIsPrintedOnce)
{
    setMediaLogDetail(MediaLogDetail::Errors);
    Speaker first, second;
    StandardErrorCapture capture;
    av_log(&first, AV_LOG_ERROR, "concealing %d errors\n", 300);
    av_log(&second, AV_LOG_ERROR, "concealing %d errors\n", 300);
    av_log(&first, AV_LOG_ERROR, "concealing %d errors\n", 300);
    av_log(&first, AV_LOG_ERROR, "concealing %d errors\n", 12);
    av_log(nullptr, AV_LOG_ERROR, "concealing %d errors\n", 300);
    std::string printed = capture.taken();
    EXPECT_EQ(occurrences(printed, "concealing 300 errors\n"), 2u) << printed;  // the decoders' and the bare one
    EXPECT_EQ(occurrences(printed, "[probe_decoder @ "), 2u) << printed;
    EXPECT_EQ(occurrences(printed, "concealing 12 errors\n"), 1u) << printed;
}

TEST_F(MediaLogTest, WarningsAndInformationOnlyWhenEverythingIsAskedFor)
{
    struct Case {
        MediaLogDetail detail;
        bool warningsShown;
    };
    for (Case c : {Case{MediaLogDetail::Errors, false}, Case{MediaLogDetail::Everything, true}}) {
        setMediaLogDetail(c.detail);
        Speaker speaker;
        StandardErrorCapture capture;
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
