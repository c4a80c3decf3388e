// The generated test media keep the promises the other tests rely on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/media_probe.h"
#include "tools/test_media/test_picture.h"

namespace movira::test {
namespace {

namespace fs = std::filesystem;

// The folder is a compile-time definition, so the tests don't depend on the working directory. The
// name may contain a subfolder, as in "damaged/audio_only.cut01.wav".
std::string mediaPath(const std::string& name)
{
    return std::string(MOVIRA_TEST_MEDIA_DIR) + "/" + name;
}

// Reads through stream buffer iterators, which keep whitespace and line ends as they are. A file
// that cannot be opened gives an empty vector and no error, so a caller that needs the file checks
// the size.
std::vector<char> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Timestamps count in units of the stream's time base: 45000 in a 1/90000 base is 0.5 seconds.
double seconds(std::int64_t timestamp, AVRational timeBase)
{
    return static_cast<double>(timestamp) * av_q2d(timeBase);
}

// ---- streams and durations

struct StreamPromise {
    const char* file;
    int width;  // 0: no video stream (an attached picture does not count)
    int height;
    AVCodecID audio;  // AV_CODEC_ID_NONE: no audio stream
    // Compared only when the file has an audio stream, so the row without one leaves it at 0.
    int sampleRate;
    bool subtitles;
    bool cover;
    // In seconds, compared with the container's own duration to within 0.1.
    double duration;
    // Last and defaulted, so that only the mono and six-channel rows have to name it.
    int channels = 2;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// StreamPromise. Without it a failing case would be shown as raw bytes, pointers included.
void PrintTo(const StreamPromise& promise, std::ostream* out)
{
    *out << promise.file;
}

class StreamsAndDuration : public testing::TestWithParam<StreamPromise> {};

// Each kind of stream is checked in both directions: a promised stream that is missing fails, and
// so does one that was not promised. Those checks are ASSERTs because the details after them make
// sense only if presence is as expected.
TEST_P(StreamsAndDuration, matchWhatTheFileNamePromises)
{
    const StreamPromise& promise = GetParam();
    FormatContextPtr input = openMedia(mediaPath(promise.file));
    ASSERT_TRUE(input);
    // The container duration is counted in AV_TIME_BASE units, which are microseconds: 5000000
    // becomes 5.0.
    EXPECT_NEAR(seconds(input->duration, AV_TIME_BASE_Q), promise.duration, 0.1);

    int video = findStream(*input, AVMEDIA_TYPE_VIDEO);
    ASSERT_EQ(video >= 0, promise.width > 0);
    if (video >= 0) {
        const AVStream& stream = *input->streams[video];
        EXPECT_EQ(stream.codecpar->codec_id, AV_CODEC_ID_H264);
        EXPECT_EQ(stream.codecpar->width, promise.width);
        EXPECT_EQ(stream.codecpar->height, promise.height);
        // av_cmp_q compares the values of the fractions, so 50/2 would pass as 25/1 does.
        EXPECT_EQ(av_cmp_q(stream.avg_frame_rate, AVRational{25, 1}), 0);
    }
    int audio = findStream(*input, AVMEDIA_TYPE_AUDIO);
    ASSERT_EQ(audio >= 0, promise.audio != AV_CODEC_ID_NONE);
    if (audio >= 0) {
        const AVCodecParameters& parameters = *input->streams[audio]->codecpar;
        EXPECT_EQ(parameters.codec_id, promise.audio);
        EXPECT_EQ(parameters.sample_rate, promise.sampleRate);
        EXPECT_EQ(parameters.ch_layout.nb_channels, promise.channels);
    }
    int subtitles = findStream(*input, AVMEDIA_TYPE_SUBTITLE);
    ASSERT_EQ(subtitles >= 0, promise.subtitles);
    if (subtitles >= 0) {
        EXPECT_EQ(input->streams[subtitles]->codecpar->codec_id, AV_CODEC_ID_DVD_SUBTITLE);
    }
    // A cover is a video stream too, hence the separate lookup. For audio_cover.mp3 the plain
    // video lookup above has to find nothing while this one finds the picture.
    int cover = findStream(*input, AVMEDIA_TYPE_VIDEO, true);
    ASSERT_EQ(cover >= 0, promise.cover);
    if (cover >= 0) {
        EXPECT_GT(input->streams[cover]->attached_pic.size, 0);
    }
}

// size_change.ts is listed with the size it starts with; the larger size of its second half is
// checked picture by picture in sizeChangesOnceAfterTwoSeconds.
INSTANTIATE_TEST_SUITE_P(
    GeneratedMedia, StreamsAndDuration,
    testing::Values(StreamPromise{"h264_aac.mp4", 320, 240, AV_CODEC_ID_AAC, 48000, false, false, 5.0},
                    StreamPromise{"video_audio_subs.mkv", 320, 240, AV_CODEC_ID_AAC, 48000, true, false, 5.0},
                    StreamPromise{"audio_subs.mkv", 0, 0, AV_CODEC_ID_AAC, 48000, true, false, 5.0},
                    StreamPromise{"audio_only.mp3", 0, 0, AV_CODEC_ID_MP3, 44100, false, false, 3.0},
                    StreamPromise{"audio_only.wav", 0, 0, AV_CODEC_ID_PCM_S16LE, 48000, false, false, 3.0},
                    StreamPromise{"audio_cover.mp3", 0, 0, AV_CODEC_ID_MP3, 44100, false, true, 3.0},
                    StreamPromise{"video_only.mp4", 320, 240, AV_CODEC_ID_NONE, 0, false, false, 3.0},
                    StreamPromise{"size_change.ts", 320, 240, AV_CODEC_ID_AAC, 48000, false, false, 4.0},
                    StreamPromise{"tone_mono_44k.mp3", 0, 0, AV_CODEC_ID_MP3, 44100, false, false, 3.0, 1},
                    StreamPromise{"tone_5_1.wav", 0, 0, AV_CODEC_ID_PCM_S16LE, 48000, false, false, 3.0, 6}));

// ---- pictures

struct DecodedPicture {
    // Read from the image content and not from a timestamp, so a lost, repeated or reordered
    // picture shows up as a wrong number.
    int number;
    int width;
    int height;
};

// Returns the pictures in the order in which decodeFrames hands them over. If the file cannot be
// opened the result is empty, and the callers' check of the picture count then fails.
std::vector<DecodedPicture> decodePictures(const std::string& file)
{
    std::vector<DecodedPicture> pictures;
    FormatContextPtr input = openMedia(mediaPath(file));
    if (!input)
        return pictures;
    decodeFrames(*input, findStream(*input, AVMEDIA_TYPE_VIDEO), [&pictures](const AVFrame& frame) {
        pictures.push_back({test_media::readPictureNumber(frame), frame.width, frame.height});
    });
    return pictures;
}

struct PictureCount {
    const char* file;
    // Duration times 25 pictures per second: 5 seconds give 125, 3 give 75 and 4 give 100.
    int pictures;
};

void PrintTo(const PictureCount& count, std::ostream* out)
{
    *out << count.file;
}

class Pictures : public testing::TestWithParam<PictureCount> {};

// The count is asserted first because the loop indexes the vector up to the promised number.
// Numbers start at 0, so picture n must carry the number n.
TEST_P(Pictures, showTheirNumbersInOrder)
{
    std::vector<DecodedPicture> pictures = decodePictures(GetParam().file);
    ASSERT_EQ(static_cast<int>(pictures.size()), GetParam().pictures);
    for (int index = 0; index < GetParam().pictures; ++index)
        EXPECT_EQ(pictures[index].number, index);
}

INSTANTIATE_TEST_SUITE_P(GeneratedMedia, Pictures,
                         testing::Values(PictureCount{"h264_aac.mp4", 125}, PictureCount{"video_audio_subs.mkv", 125},
                                         PictureCount{"video_only.mp4", 75}, PictureCount{"size_change.ts", 100}));

TEST(GeneratedMedia, sizeChangesOnceAfterTwoSeconds)
{
    std::vector<DecodedPicture> pictures = decodePictures("size_change.ts");
    ASSERT_EQ(pictures.size(), 100u);
    for (const DecodedPicture& picture : pictures) {
        // Two seconds at 25 pictures per second are pictures 0 to 49. Picture 49 must still be
        // 320x240 and picture 50 already 480x360.
        bool second = picture.number >= 50;
        EXPECT_EQ(picture.width, second ? 480 : 320) << "picture " << picture.number;
        EXPECT_EQ(picture.height, second ? 360 : 240) << "picture " << picture.number;
    }
}

// ---- sound

double sampleOfFirstChannel(const AVFrame& frame, int index)
{
    int channels = frame.ch_layout.nb_channels;
    switch (frame.format) {
    case AV_SAMPLE_FMT_S16:
        // Interleaved samples keep all channels in one buffer, so the first channel is every
        // channels-th value: in stereo, sample 3 sits at position 6. Dividing by 32768 turns 16384
        // into 0.5.
        return reinterpret_cast<const std::int16_t*>(frame.data[0])[index * channels] / 32768.0;
    case AV_SAMPLE_FMT_S16P:
        // In planar formats data[0] holds the first channel alone, so the index needs no stride.
        return reinterpret_cast<const std::int16_t*>(frame.data[0])[index] / 32768.0;
    case AV_SAMPLE_FMT_S32P:
        return reinterpret_cast<const std::int32_t*>(frame.data[0])[index] / 2147483648.0;
    case AV_SAMPLE_FMT_FLTP:
        return reinterpret_cast<const float*>(frame.data[0])[index];
    default:
        // ADD_FAILURE marks the test as failed but does not leave the function, so a value still
        // has to be returned.
        ADD_FAILURE() << "unexpected sample format " << frame.format;
        return 0.0;
    }
}

struct ToneFile {
    const char* file;
    double seconds;
};

void PrintTo(const ToneFile& tone, std::ostream* out)
{
    *out << tone.file;
}

class Tone : public testing::TestWithParam<ToneFile> {};

// Measures the tone without a transform: the peak gives the level, and counted sign changes give
// the frequency. Only the first channel is looked at.
TEST_P(Tone, isOneKilohertzAtHalfScaleForTheWholeLength)
{
    FormatContextPtr input = openMedia(mediaPath(GetParam().file));
    ASSERT_TRUE(input);
    std::vector<double> samples;
    int sampleRate = 0;
    // Collects the samples of all frames into one run, so that sign changes across frame borders
    // are counted as well.
    decodeFrames(*input, findStream(*input, AVMEDIA_TYPE_AUDIO), [&](const AVFrame& frame) {
        sampleRate = frame.sample_rate;
        for (int index = 0; index < frame.nb_samples; ++index)
            samples.push_back(sampleOfFirstChannel(frame, index));
    });
    // The rate stays 0 if no frame was decoded; stopping here keeps the division below from
    // dividing by zero.
    ASSERT_GT(sampleRate, 0);
    EXPECT_NEAR(static_cast<double>(samples.size()) / sampleRate, GetParam().seconds, 0.1);

    // Lossy codecs ramp in and out; judge the tone away from both ends.
    std::size_t margin = static_cast<std::size_t>(sampleRate / 10);
    // The margin is a tenth of a second, 4410 samples at 44100 Hz. Requiring more than three of
    // them leaves over one margin's worth to judge between the two that are skipped.
    ASSERT_GT(samples.size(), 3 * margin);
    double peak = 0.0;
    int signChanges = 0;
    // The end is tested by adding the margin to the index, so no unsigned subtraction can wrap.
    // Starting at the margin also gives samples[index - 1] a valid position.
    for (std::size_t index = margin; index + margin < samples.size(); ++index) {
        peak = std::max(peak, std::abs(samples[index]));
        signChanges += (samples[index - 1] < 0) != (samples[index] < 0);
    }
    double judgedSeconds = static_cast<double>(samples.size() - 2 * margin) / sampleRate;
    EXPECT_NEAR(peak, 0.5, 0.03);
    // A sine changes sign twice per period, hence the division by 2. For 3 seconds at 48000 Hz,
    // 134400 samples or 2.8 seconds are judged, and 1 kHz gives about 5600 changes: 5600 / 2.8 / 2
    // = 1000.
    EXPECT_NEAR(signChanges / judgedSeconds / 2, 1000.0, 5.0);
}

INSTANTIATE_TEST_SUITE_P(GeneratedMedia, Tone,
                         testing::Values(ToneFile{"h264_aac.mp4", 5.0}, ToneFile{"audio_only.mp3", 3.0},
                                         ToneFile{"audio_only.wav", 3.0}, ToneFile{"audio_cover.mp3", 3.0},
                                         ToneFile{"size_change.ts", 4.0}));

// ---- subtitles

class Subtitles : public testing::TestWithParam<const char*> {};

// Checks the timing twice: once from the packets as the container states it, and once from the
// display times inside the decoded subtitle.
TEST_P(Subtitles, areThreeBitmapsShownAtTheirTimes)
{
    const double expectedStarts[] = {0.5, 2.0, 3.5};
    FormatContextPtr input = openMedia(mediaPath(GetParam()));
    ASSERT_TRUE(input);
    int index = findStream(*input, AVMEDIA_TYPE_SUBTITLE);
    ASSERT_GE(index, 0);
    const AVStream& stream = *input->streams[index];
    CodecContextPtr decoder = openDecoder(stream);
    ASSERT_TRUE(decoder);

    std::vector<double> starts;
    PacketPtr packet(av_packet_alloc());
    // av_read_frame delivers the packets of all streams, so the others are skipped. Each packet is
    // unreferenced before the next read, since the same packet object is reused and would
    // otherwise leak its data.
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            starts.push_back(seconds(packet->pts, stream.time_base));
            EXPECT_NEAR(seconds(packet->duration, stream.time_base), 1.0, 0.001);
            AVSubtitle subtitle{};
            int got = 0;
            // Unlike the calls for audio and video, this one reports a finished subtitle through
            // got. A return value that is not negative does not yet mean there is one.
            EXPECT_GE(avcodec_decode_subtitle2(decoder.get(), &subtitle, &got, packet.get()), 0);
            ASSERT_EQ(got, 1);
            EXPECT_EQ(subtitle.num_rects, 1u);
            // The EXPECT above does not stop the test, so this guards the access to the first
            // rectangle.
            if (subtitle.num_rects > 0) {
                EXPECT_EQ(subtitle.rects[0]->type, SUBTITLE_BITMAP);
                EXPECT_EQ(subtitle.rects[0]->nb_colors, 4);
                EXPECT_GT(subtitle.rects[0]->w, 0);
            }
            // Display times are in milliseconds relative to the packet, so one second on screen is
            // a difference of 1000.
            EXPECT_NEAR(static_cast<double>(subtitle.end_display_time) - subtitle.start_display_time, 1000.0, 25.0);
            // The decoder allocates the rectangles and leaves freeing them to the caller.
            avsubtitle_free(&subtitle);
        }
        av_packet_unref(packet.get());
    }
    ASSERT_EQ(starts.size(), 3u);
    for (std::size_t cue = 0; cue < starts.size(); ++cue)
        EXPECT_NEAR(starts[cue], expectedStarts[cue], 0.001);
}

INSTANTIATE_TEST_SUITE_P(GeneratedMedia, Subtitles, testing::Values("video_audio_subs.mkv", "audio_subs.mkv"));

// ---- broken files

TEST(GeneratedMedia, truncatedFileHasItsIndexFirstAndEndsEarly)
{
    std::vector<char> whole = readBytes(mediaPath("h264_aac.mp4"));
    std::vector<char> cut = readBytes(mediaPath("truncated.mp4"));
    ASSERT_FALSE(whole.empty());
    // The cut is expected near 60 percent of the intact file, with 5 points of room on either
    // side.
    double share = static_cast<double>(cut.size()) / static_cast<double>(whole.size());
    EXPECT_GT(share, 0.55);
    EXPECT_LT(share, 0.65);
    std::string bytes(cut.begin(), cut.end());
    ASSERT_NE(bytes.find("moov"), std::string::npos);
    ASSERT_NE(bytes.find("mdat"), std::string::npos);
    // Only with the index ahead of the media data does it survive the cut. With moov at the end
    // the file would lose it and could not be opened as it is below.
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));

    FormatContextPtr input = openMedia(mediaPath("truncated.mp4"));
    ASSERT_TRUE(input);
    int video = findStream(*input, AVMEDIA_TYPE_VIDEO);
    ASSERT_GE(video, 0);
    int pictures = 0;
    decodeFrames(*input, video, [&pictures](const AVFrame&) { ++pictures; });
    EXPECT_GT(pictures, 0);
    // The intact file has 125 pictures, so fewer here shows that media data is really gone, while
    // the check before it shows that the beginning still decodes.
    EXPECT_LT(pictures, 125);
}

TEST(GeneratedMedia, randomAndEmptyFilesHaveTheirSizes)
{
    std::vector<char> random = readBytes(mediaPath("random.bin"));
    EXPECT_EQ(random.size(), 64u * 1024u);
    // 65536 random bytes hold each of the 256 values about 256 times, so more than 250 distinct
    // values are expected. A constant or text-like filling would fall short.
    EXPECT_GT(std::set<char>(random.begin(), random.end()).size(), 250u);
    // Asked of the file system, because readBytes would return the same empty vector for a missing
    // file.
    EXPECT_TRUE(fs::exists(mediaPath("empty.mp4")));
    EXPECT_EQ(fs::file_size(mediaPath("empty.mp4")), 0u);
}

// ---- damaged copies

std::vector<char> damagedBytes(const std::string& name)
{
    return readBytes(mediaPath("damaged/" + name));
}

// Counts in the half-open range from begin to end; end must not exceed the size of the vector.
std::size_t zeroBytesIn(const std::vector<char>& bytes, std::size_t begin, std::size_t end)
{
    return static_cast<std::size_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                                               bytes.begin() + static_cast<std::ptrdiff_t>(end), '\0'));
}

// The parameter is the name of the intact file, and copy() puts the damage between stem and
// extension: "h264_aac.mp4" with "cut01" reads damaged/h264_aac.cut01.mp4.
class DamagedCopies : public testing::TestWithParam<const char*> {
protected:
    std::string stem() const { return fs::path(GetParam()).stem().string(); }
    std::string extension() const { return fs::path(GetParam()).extension().string(); }
    std::vector<char> copy(const std::string& damage) const
    {
        return damagedBytes(stem() + "." + damage + extension());
    }
};

TEST_P(DamagedCopies, areCutAtTheirSharesOfTheBytes)
{
    const std::vector<char> intact = readBytes(mediaPath(GetParam()));
    ASSERT_GT(intact.size(), 10000u);
    for (int percent : {1, 10, 50, 90, 99}) {
        char name[8];
        // Two digits with a leading zero, so 1 percent gives "cut01". The longest name needs 6
        // bytes with its terminator.
        std::snprintf(name, sizeof name, "cut%02d", percent);
        std::vector<char> cut = copy(name);
        // Multiplies before dividing and rounds down: 10 percent of 12345 bytes is 1234.
        EXPECT_EQ(cut.size(), intact.size() * percent / 100) << name;
        EXPECT_TRUE(std::equal(cut.begin(), cut.end(), intact.begin())) << name;
    }
}

TEST_P(DamagedCopies, haveTheirDamageAndNothingElse)
{
    const std::vector<char> intact = readBytes(mediaPath(GetParam()));
    const std::size_t size = intact.size();
    // The hole starts at 30 percent and covers a fifth of the file, but at most 256 KiB. A file of
    // 1000000 bytes loses 200000 from offset 300000 on; one of 10000000 loses 262144.
    const std::size_t holeBegin = size * 30 / 100, holeEnd = holeBegin + std::min<std::size_t>(256 * 1024, size / 5);
    const std::size_t tailBegin = size * 90 / 100;
    struct Expected {
        const char* damage;
        // Gives the byte expected at an offset of the damaged copy. The functions refer to the
        // local variables of the test, so they must not outlive it.
        std::function<char(std::size_t)> byteAt;
    };
    const Expected cases[] = {
        {"hole30", [&](std::size_t i) { return i >= holeBegin && i < holeEnd ? '\0' : intact[i]; }},
        {"head4k", [&](std::size_t i) { return i < 4096 ? '\0' : intact[i]; }},
        {"tail10", [&](std::size_t i) { return i >= tailBegin ? '\0' : intact[i]; }},
        {"flip997",
         [&](std::size_t i) {
             // The first flipped byte is at a tenth of the size, then every 997th: 10000, 10997,
             // 11994 for 100000 bytes. The lower bound is tested first because the unsigned
             // subtraction would wrap below it.
             bool flipped = i >= size / 10 && (i - size / 10) % 997 == 0;
             return flipped ? static_cast<char>(intact[i] ^ 0xFF) : intact[i];
         }},
    };
    for (const Expected& expected : cases) {
        std::vector<char> damaged = copy(expected.damage);
        ASSERT_EQ(damaged.size(), size) << expected.damage;
        // Differences are counted and checked once per copy, so a bad copy gives one failure and
        // not one per byte.
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < size; ++i)
            wrong += damaged[i] != expected.byteAt(i);
        EXPECT_EQ(wrong, 0u) << expected.damage;
    }
    // The zeroed spans really lose data: the intact file has content there.
    EXPECT_LT(zeroBytesIn(intact, 0, 4096), 4096u);
    EXPECT_LT(zeroBytesIn(intact, tailBegin, size), size - tailBegin);
}

INSTANTIATE_TEST_SUITE_P(GeneratedMedia, DamagedCopies,
                         testing::Values("h264_aac.mp4", "video_audio_subs.mkv", "audio_subs.mkv", "audio_only.mp3",
                                         "audio_only.wav", "audio_cover.mp3", "video_only.mp4", "size_change.ts"));

TEST(GeneratedMedia, damagedFolderHoldsNineCopiesOfEachIntactMedium)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(mediaPath("damaged")))
        names.insert(entry.path().filename().string());
    // Other damaged files made for one medium only ("name.how.ext") may lie beside the copies.
    const std::set<std::string> copyKinds{"cut01",  "cut10",   "cut50",  "cut90", "cut99",
                                          "hole30", "flip997", "head4k", "tail10"};
    // Takes the part between the first and the last dot, "flip997" in "size_change.flip997.ts". A
    // name with one dot or none has both positions equal and is no copy.
    const auto isCopy = [&](const std::string& name) {
        const std::size_t first = name.find('.'), last = name.rfind('.');
        return first < last && copyKinds.contains(name.substr(first + 1, last - first - 1));
    };
    // Eight media, those listed for DamagedCopies, times nine kinds of damage: 72. A medium added
    // there changes this number too.
    EXPECT_EQ(std::count_if(names.begin(), names.end(), isCopy), 8 * 9);
    EXPECT_TRUE(names.contains("size_change.flip997.ts"));
    EXPECT_TRUE(names.contains("audio_only.cut01.wav"));
}

// ---- the generator itself

class ScratchFolder {
public:
    // mkdtemp replaces the X characters in place, so it needs a writable string, which then holds
    // the real name. On failure the path stays empty, and the tests assert that it is not.
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "movira-media-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~ScratchFolder()
    {
        // With an error code remove_all reports trouble without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The arguments reach the shell as they stand: callers quote their paths and can add a
// redirection. Returns the exit code, or -1 if the shell did not exit normally.
int runGenerator(const std::string& arguments)
{
    int status = std::system((std::string("'") + MAKE_TEST_MEDIA + "' " + arguments).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Generator, writesTheSameFilesEveryRunAndNoLeftovers)
{
    const std::set<std::string> normalSet = {"h264_aac.mp4",
                                             "video_audio_subs.mkv",
                                             "audio_subs.mkv",
                                             "audio_only.mp3",
                                             "audio_only.wav",
                                             "audio_cover.mp3",
                                             "video_only.mp4",
                                             "size_change.ts",
                                             "truncated.mp4",
                                             "random.bin",
                                             "empty.mp4",
                                             "tone_mono_44k.mp3",
                                             "tone_5_1.wav",
                                             "late_start.ts",
                                             "hour_in.ts",
                                             "late_start.mpg",
                                             "half_second.mpg",
                                             "raw.h264",
                                             "short_sound.wav",
                                             "long_cover.mp3",
                                             "subs_after_pictures.mkv",
                                             "one_fps.mp4",
                                             "long_duration.mkv",
                                             "long_clip.mp4",
                                             "blip.wav",
                                             "flash_beep.mkv"};
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    // This folder does not exist yet, so the generator has to create it.
    fs::path folder = scratch.path() / "media";
    ASSERT_EQ(runGenerator("'" + folder.string() + "'"), 0);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    // Comparing whole sets catches missing files as well as extra ones, such as temporary files
    // left behind or a "damaged" folder that was not asked for.
    EXPECT_EQ(names, normalSet);
    for (const std::string& name : names)
        EXPECT_EQ(readBytes(folder / name), readBytes(mediaPath(name))) << name;
}

TEST(Generator, failsWithAMessageWhenItCannotWrite)
{
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    // A regular file stands where a parent folder is needed. That makes creating the folder fail
    // whatever permissions the test runs with.
    fs::path blocker = scratch.path() / "file";
    std::ofstream(blocker) << "not a folder";
    fs::path messages = scratch.path() / "messages";
    int code = runGenerator("'" + (blocker / "media").string() + "' 2>'" + messages.string() + "'");
    EXPECT_EQ(code, 1);
    std::vector<char> text = readBytes(messages);
    EXPECT_NE(std::string(text.begin(), text.end()).find("make_test_media: cannot create"), std::string::npos);
}

}  // namespace
}  // namespace movira::test
