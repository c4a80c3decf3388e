// A long session: 200 cycles of open, play 1 s, seek, pause, resume and stop in one controller
// (headless), then 50 whole previews through the preview host and the real player on a private
// X server. Prints resident memory after the first 10 cycles and after all of them, and the
// descriptors and threads before and after; for the previews, their results, the players' peak
// memory and what they left behind. Prints figures; asserts nothing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/player/player_controller.h"
#include "platform/process_snapshot.h"
#include "tools/process_census/process_census.h"

extern char** environ;

namespace movira::bench {
namespace {

using namespace std::chrono_literals;

constexpr int ControllerCycles = 200;
constexpr int EarlyCycles = 10;
constexpr int PreviewRuns = 50;
constexpr int EarlyRuns = 10;
constexpr const char* SoakFile = "h264_aac.mp4";
constexpr int SoakFileSeconds = 5;  // its length: the slider's range

// The last position the controller reported, for waiting on.
class PositionWatch {
public:
    static void record(void* watch, PlayerReport, double position, double)
    {
        auto* self = static_cast<PositionWatch*>(watch);
        std::lock_guard lock(self->mutex_);
        self->position_ = position;
        self->reported_ = true;
        self->condition_.notify_all();
    }
    void reset()
    {
        std::lock_guard lock(mutex_);
        reported_ = false;
    }
    bool waitFor(double position)
    {
        std::unique_lock lock(mutex_);
        return condition_.wait_for(lock, 10s, [&] { return reported_ && position_ >= position; });
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    double position_ = 0.0;
    bool reported_ = false;
};

struct Census {
    double residentMiB;
    int descriptors;
    int threads;
};

Census census()
{
    return {census::residentMiB(), census::openDescriptors(), census::threadCount()};
}

// One cycle; false when a step did not happen within its deadline.
bool cycle(PlayerController& player, PositionWatch& watch, const std::string& path)
{
    if (player.open(path, DisplayMode::Automatic) != 1)
        return false;
    watch.reset();
    player.setPaused(Paused::No);
    const bool played = watch.waitFor(1.0);
    watch.reset();
    player.seekTo(3, SoakFileSeconds);
    const bool sought = watch.waitFor(3.0);
    player.setPaused(Paused::Yes);
    player.setPaused(Paused::No);
    player.stop();
    return played && sought;
}

void soakController(const std::string& path)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "21", 1);
    std::printf("controller: %d cycles of open, play 1 s, seek, pause, resume, stop on %s\n", ControllerCycles,
                SoakFile);
    const Census before = census();
    Census early{};
    int failed = 0;
    {
        PositionWatch watch;
        PlayerController player;
        player.setPositionCallback(&PositionWatch::record, &watch);
        for (int i = 0; i < ControllerCycles; ++i) {
            failed += cycle(player, watch, path) ? 0 : 1;
            if (i + 1 == EarlyCycles)
                early = census();
        }
    }
    const Census after = census();
    std::printf("  cycles with a step that timed out: %d\n", failed);
    std::printf(
        "  resident memory: %.1f MiB before, %.1f MiB after %d cycles, %.1f MiB after %d (growth %.2f MiB; "
        "target <= 5)\n",
        before.residentMiB, early.residentMiB, EarlyCycles, after.residentMiB, ControllerCycles,
        after.residentMiB - early.residentMiB);
    std::printf("  descriptors: %d before, %d after; threads: %d before, %d after\n", before.descriptors,
                after.descriptors, before.threads, after.threads);
}

// The children's peak resident memory so far (the largest of every reaped descendant).
double childrenPeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Runs the preview host once on its private X server, closing the preview a second after it is
// ready; its exit status, or -1 when it could not be started.
int previewOnce(const std::string& file)
{
    std::vector<std::string> words = {MOVIRA_PREVIEW_HOST, "--xvfb", "--close-after", "1", file};
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Players of this build tree still running (other users' players are not this bench's).
int runningPlayers()
{
    int count = 0;
    const std::string player = std::filesystem::weakly_canonical(MOVIRA_PLAYER).string();
    for (const platform::ProcessEntry& process :
         platform::processSnapshot().value_or(std::vector<platform::ProcessEntry>{}))
        count += platform::executableOfProcess(process.pid) == player ? 1 : 0;
    return count;
}

void soakWholePlayer(const std::string& path)
{
    std::printf("whole player: %d previews of %s through the preview host, each closed after 1 s\n", PreviewRuns,
                SoakFile);
    std::map<int, int> exits;
    double earlyPeak = 0.0;
    for (int i = 0; i < PreviewRuns; ++i) {
        ++exits[previewOnce(path)];
        if (i + 1 == EarlyRuns)
            earlyPeak = childrenPeakMiB();
    }
    for (const auto& [status, count] : exits)
        std::printf("  host exit %d (0: the player reported its result): %d runs\n", status, count);
    std::printf(
        "  peak resident memory of the host and player processes: %.1f MiB in the first %d runs, "
        "%.1f MiB in all %d\n",
        earlyPeak, EarlyRuns, childrenPeakMiB(), PreviewRuns);
    std::printf("  Movira.exe processes still running afterwards: %d\n", runningPlayers());
}

}  // namespace
}  // namespace movira::bench

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : MOVIRA_TEST_MEDIA_DIR;
    const std::string path = folder + "/" + movira::bench::SoakFile;
    if (!std::filesystem::exists(path)) {
        std::fprintf(stderr, "soak_bench: %s is missing (build the test_media target)\n", path.c_str());
        return 1;
    }
    movira::bench::soakController(path);
    movira::bench::soakWholePlayer(path);
    return 0;
}
