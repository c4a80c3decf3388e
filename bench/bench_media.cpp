/*
 * Settles where a benchmark reads its media and checks that the files are there. If a name is
 * missing and the build names a generator, that runs as a child process and is waited for before
 * the names are checked again.
 */
#include "bench/bench_media.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

extern char** environ;

namespace movira::bench {
namespace {

bool exists(const std::string& path)
{
    // A file that exists but cannot be read counts as missing too.
    return access(path.c_str(), R_OK) == 0;
}

// Runs the project's generator, started without a shell.
bool generateMedia(const std::string& folder, const char* option)
{
#ifdef MOVIRA_MAKE_TEST_MEDIA
    std::printf("generating the bench media (%s) in %s ...\n", option, folder.c_str());
    // Flushed so that the notice is out before the child writes its own output.
    std::fflush(stdout);
    std::string tool = MOVIRA_MAKE_TEST_MEDIA;
    std::string target = folder;
    std::string how = option;
    char* arguments[] = {tool.data(), target.data(), how.data(), nullptr};
    pid_t child = 0;
    // A nonzero return is the error itself; there is then no child to wait for.
    if (posix_spawn(&child, tool.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#else
    (void)folder;
    (void)option;
    return false;
#endif
}

}  // namespace

std::optional<std::string> mediaFolder(int argc, char** argv, const char* program)
{
    if (argc > 1)
        return std::string(argv[1]);
#ifdef MOVIRA_BENCH_MEDIA_DIR
    (void)program;
    return std::string(MOVIRA_BENCH_MEDIA_DIR);
#else
    std::fprintf(stderr, "usage: %s <media folder>\n", program);
    return std::nullopt;
#endif
}

bool haveMedia(const std::string& folder, const std::vector<std::string>& names, const char* option,
               const char* program)
{
    const auto present = [&] {
        return std::all_of(names.begin(), names.end(),
                           [&](const std::string& name) { return exists(folder + "/" + name); });
    };
    // Exit code 0 alone is not enough: each name is looked up again after the run.
    if (present() || (generateMedia(folder, option) && present()))
        return true;
    std::fprintf(stderr, "%s: the bench media in %s are missing and could not be generated\n", program, folder.c_str());
    return false;
}

}  // namespace movira::bench
