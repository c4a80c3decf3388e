// Rebuilding the lost index of a 1 GB full-HD camera recording: the time to the first decoded
// picture and to the whole scan, beside a floor measured in the same run: reading the file once.
// The file is made by the project's generator in a temporary folder and removed afterwards.
// Prints figures; asserts nothing.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "engine/core/stream_decoder.h"
#include "engine/demux/input_opening.h"
#include "engine/recovery/lost_index.h"

namespace movira::bench {
namespace {

// Reads the whole file in 1 MiB pieces; the bytes read.
std::int64_t readOnce(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(1 << 20);
    std::int64_t total = 0;
    ssize_t got;
    while (descriptor >= 0 && (got = ::read(descriptor, buffer.data(), buffer.size())) > 0)
        total += got;
    if (descriptor >= 0)
        ::close(descriptor);
    return total;
}

// Opens the file (rebuilding its index) and decodes up to its first picture.
bool firstPicture(const std::string& path, double& openSeconds, double& pictureSeconds, LostIndexSummary& summary)
{
    const double start = wallSeconds();
    FormatContextPtr input = openLocalFile(path, {}, &summary);
    openSeconds = wallSeconds() - start;
    if (!input)
        return false;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    StreamDecoder video;
    if (openStreamDecoder(input.get(), index, video) < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == index;
        if (ours)
            avcodec_send_packet(video.codec.get(), packet.get());
        av_packet_unref(packet.get());
        if (ours && avcodec_receive_frame(video.codec.get(), frame.get()) >= 0) {
            pictureSeconds = wallSeconds() - start;
            return true;
        }
    }
    return false;
}

bool makeRecording(const std::string& path)
{
    const std::string command = std::string(MOVIRA_MAKE_TEST_MEDIA) + " --lost-index-gigabyte '" + path + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace
}  // namespace movira::bench

int main()
{
    using namespace movira;
    using namespace movira::bench;
    std::string pattern = (std::filesystem::temp_directory_path() / "movira-lost-index-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("lost_index_bench: mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    const std::string path = (folder / "camera.mp4").string();
    std::printf("lost_index_bench: making a 1 GB full-HD recording whose index is lost ...\n");
    const double made = wallSeconds();
    if (!makeRecording(path)) {
        std::fprintf(stderr, "lost_index_bench: the generator failed\n");
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::printf("  made in %.1f s: %.0f MB\n", wallSeconds() - made, double(std::filesystem::file_size(path)) / 1e6);

    // The file was just written: it is in the page cache for the floor and the scan alike.
    const double readStart = wallSeconds();
    const std::int64_t read = readOnce(path);
    const double readSeconds = wallSeconds() - readStart;
    std::printf("  floor: reading the file once        %6.2f s (%.0f MB/s)\n", readSeconds,
                double(read) / 1e6 / readSeconds);

    av_log_set_level(AV_LOG_ERROR);
    double openSeconds = -1, pictureSeconds = -1;
    LostIndexSummary summary;
    const bool shown = firstPicture(path, openSeconds, pictureSeconds, summary);
    std::printf("  whole scan and rebuilt index         %6.2f s\n", openSeconds);
    std::printf("  first picture decoded after          %6.2f s%s\n", pictureSeconds, shown ? "" : " (none)");
    std::printf("  found: %d pictures (%d key), %lld sound frames, %.1f s, %d/1000 of the media data plays\n",
                summary.pictureCount, summary.keyPictureCount, static_cast<long long>(summary.soundFrames),
                summary.seconds, summary.playableShare);
    std::printf("  load average %.2f\n", loadAverage());
    std::filesystem::remove_all(folder);
    return 0;
}
