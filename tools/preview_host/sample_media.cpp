/*
 * Runs the generator as a child process with the target folder as its argument, waits for it to
 * end and returns the path of the one file wanted from its output.
 */
#include "tools/preview_host/sample_media.h"

#include "tools/preview_host/child_process.h"

#include <sys/wait.h>

#include <filesystem>

namespace movira::host {

namespace {

constexpr const char* SampleName = "h264_aac.mp4";

}  // namespace

std::optional<std::string> generateSample(const std::string& generator, const std::string& folder, std::string& error)
{
    std::optional<ChildProcess> process = ChildProcess::start({generator, folder}, error, true);
    if (!process)
        return std::nullopt;
    int status = process->wait();
    std::string sample = folder + "/" + SampleName;
    // The exit code has a meaning only after a normal exit, hence the order of the tests. The file
    // is looked for as well, since exit code 0 alone does not prove that it was written.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !std::filesystem::is_regular_file(sample)) {
        error = generator + " did not make " + SampleName + " (" + describeWaitStatus(status) + ")";
        return std::nullopt;
    }
    return sample;
}

}  // namespace movira::host
