// movira-preview-host: stands in for the host data-recovery application that starts the player.
#include "tools/preview_host/build_tree.h"
#include "tools/preview_host/event_log.h"
#include "tools/preview_host/host_options.h"
#include "tools/preview_host/host_window.h"
#include "tools/preview_host/prepared_preview.h"
#include "tools/preview_host/preview_session.h"
#include "tools/preview_host/preview_takeover.h"
#include "tools/preview_host/recovered_copy.h"
#include "tools/preview_host/sample_media.h"
#include "tools/x_server/private_x_server.h"

#include "app/host_link.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace movira::host;

void printUsage(std::FILE* to)
{
    std::fprintf(to, "%sPlaces: %s\n", hostUsage(), placeNames());
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "movira-preview-host: %s\n", message.c_str());
    return SetupFailed;
}

// An empty DISPLAY counts as none, and asking for the private server wins over a DISPLAY that is
// set.
bool isOnUsersDisplay(const HostOptions& options)
{
    const char* display = std::getenv("DISPLAY");
    return !options.privateXServer && display && *display;
}

// The private server must outlive the X connections, which close at exit: a static made first.
bool ensureDisplay(bool onUsersDisplay, std::string& error)
{
    if (onUsersDisplay)
        return true;
    static movira::PrivateXServer server;
    if (!server.running()) {
        error = server.error();
        return false;
    }
    logEvent("private X server on " + server.displayName());
    return true;
}

// Gives the user's file as it is, or a generated sample. The sample's folder is moved into the
// caller's variable, because it has to last beyond this call, until the preview is over.
std::optional<std::string> mediaToPreview(const HostOptions& options, std::optional<TemporaryFolder>& sampleFolder,
                                          std::string& error)
{
    if (!options.mediaFile.empty())
        return options.mediaFile;
    std::optional<TemporaryFolder> folder = TemporaryFolder::create(error);
    if (!folder)
        return std::nullopt;
    sampleFolder.emplace(std::move(*folder));
    std::string generator = options.testMediaTool.empty() ? inBuildTree(DefaultTestMediaTool) : options.testMediaTool;
    logEvent("generating a sample with " + generator);
    return generateSample(generator, sampleFolder->path(), error);
}

void reportCopy(const std::string& copyPath)
{
    if (std::filesystem::exists(copyPath))
        logEvent("file: still there after the preview: " + copyPath);
    else
        logEvent("file: removed by the player");
}

// The desktop user's file is recovered into its own folder; the host knows the original, the
// player only the temporary copy it previewed.
void recoverBesideOriginal(const std::string& original)
{
    // On success the variant holds the new file's path, otherwise the reason; a failure is logged
    // and leaves the exit code as it was.
    auto copied = copyBesideOriginal(original);
    if (auto* copy = std::get_if<std::filesystem::path>(&copied))
        logEvent("recovered: " + copy->string());
    else
        logEvent("recover failed: " + std::get<std::string>(copied));
}

// Each failed stage returns early. Locals are destroyed in reverse order, so the session and the
// player go first, then the prepared preview and the sample folder, and the window and the signal
// handling last.
int runHost(const HostOptions& options)
{
    std::string error;
    const bool onUsersDisplay = isOnUsersDisplay(options);
    if (!ensureDisplay(onUsersDisplay, error))
        return fail(error);
    // Made before the window, the temporary files and the player, so that a signal during the
    // setup waits to be read instead of ending the host with these left behind.
    InterruptSignals interrupts;
    std::unique_ptr<HostWindow> window = HostWindow::create(options.desktop);
    if (!window)
        return fail("no X server");
    if (options.desktop)
        window->minimize();
    // Settled before the media is prepared, so a host that is replaced or interrupted here has no
    // sample, copy or player to clear up.
    switch (takeOverFromEarlierPreviews(*window, interrupts)) {
    case TakeoverOutcome::Replaced:
        logEvent("a newer preview takes this one's place before it started");
        return Replaced;
    case TakeoverOutcome::Interrupted:
        return Interrupted;
    case TakeoverOutcome::Clear:
        break;
    }

    std::optional<TemporaryFolder> sampleFolder;
    std::optional<std::string> media = mediaToPreview(options, sampleFolder, error);
    if (!media)
        return fail(error);
    auto prepared = preparePreview(*media, options.declaredSize);
    if (auto* message = std::get_if<std::string>(&prepared))
        return fail(*message);
    // A reference into prepared, which must therefore stay alive and unassigned while preview is
    // used.
    PreparedPreview& preview = std::get<PreparedPreview>(prepared);
    // Nothing comes back when a path is empty or has "=" or the delimiter in it; a temporary
    // folder named "a=b" would be enough.
    std::optional<std::string> launchLine = buildLaunchLine(preview.description);
    if (!launchLine)
        return fail("the file's temporary copy cannot be named in the launch parameters");

    std::string playerPath = options.playerPath.empty() ? defaultPlayerPath() : options.playerPath;
    // The launch line is one list element of its own, so spaces in it need no quoting.
    std::optional<ChildProcess> player = ChildProcess::start({playerPath, *launchLine}, error);
    if (!player)
        return fail("cannot start the player: " + error);
    logEvent("launched " + playerPath + " (pid " + std::to_string(player->pid()) + ") on " + preview.copyPath());

    PreviewSession session(*window, *player, options, timeLimitSeconds(options, onUsersDisplay), interrupts);
    HostExit outcome = session.run();
    reportCopy(preview.copyPath());
    // Takes a desktop run, the Recover result and a file the user named; a generated sample has no
    // original to copy beside.
    if (options.desktop && session.result() == int(movira::PreviewResult::Recover) && !options.mediaFile.empty())
        recoverBesideOriginal(options.mediaFile);
    return outcome;
}

}  // namespace

int main(int argc, char** argv)
{
    auto parsed = parseHostOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (auto* error = std::get_if<OptionError>(&parsed)) {
        std::fprintf(stderr, "movira-preview-host: %s\n", error->message.c_str());
        printUsage(stderr);
        return SetupFailed;
    }
    const HostOptions& options = std::get<HostOptions>(parsed);
    // Help that was asked for goes to stdout with exit code 0; after a bad option the same text
    // goes to stderr with SetupFailed.
    if (options.showHelp) {
        printUsage(stdout);
        return 0;
    }
    return runHost(options);
}
