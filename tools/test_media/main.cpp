// make_test_media <folder> [--bench] [--damaged] [--long] [--parameter-search]: writes the generated
// test media into <folder>; --damaged adds the damaged copies of its media in <folder>/damaged,
// --parameter-search the recordings of the parameter set search's benchmark in
// <folder>/parameter_search.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

extern "C" {
#include <libavutil/log.h>
}

#include "tools/test_media/damaged_set.h"
#include "tools/test_media/encoder_corpus.h"
#include "tools/test_media/long_media.h"
#include "tools/test_media/lost_index_media.h"
#include "tools/test_media/lost_mp3_head.h"
#include "tools/test_media/media_set.h"

namespace {

using movira::test_media::BenchMedia;

// A successful parse leaves at least one of folder and largeLostIndex non-empty; with no flags
// given, just the basic set is written.
struct Arguments {
    std::string folder;
    BenchMedia bench = BenchMedia::Skip;
    bool damaged = false;
    bool longMedia = false;
    bool parameterSearch = false;
    // A non-empty path here takes precedence: main writes this one file and returns, leaving
    // folder and the other flags unused.
    std::string largeLostIndex;  // --lost-index-gigabyte FILE
};

// Accepts the options in any order and returns nullopt for what it cannot place: an unknown
// option, an empty argument or a second folder. For example, "out --damaged" gives folder "out"
// with damaged set, while "out other" fails because folder is already filled.
// --lost-index-gigabyte takes the next argument as its file through ++index; as the last argument
// it has none, falls through to the final branch and is rejected.
std::optional<Arguments> parseArguments(int argc, char** argv)
{
    Arguments arguments;
    for (int index = 1; index < argc; ++index) {
        std::string_view argument = argv[index];
        if (argument == "--bench")
            arguments.bench = BenchMedia::Include;
        else if (argument == "--damaged")
            arguments.damaged = true;
        else if (argument == "--long")
            arguments.longMedia = true;
        else if (argument == "--parameter-search")
            arguments.parameterSearch = true;
        else if (argument == "--lost-index-gigabyte" && index + 1 < argc)
            arguments.largeLostIndex = argv[++index];
        else if (arguments.folder.empty() && !argument.empty() && !argument.starts_with("--"))
            arguments.folder = argument;
        else
            return std::nullopt;
    }
    // The large recording carries its own path, so a folder is required just when that option is
    // absent.
    if (arguments.folder.empty() && arguments.largeLostIndex.empty())
        return std::nullopt;
    return arguments;
}

}  // namespace

int main(int argc, char** argv)
{
    std::optional<Arguments> arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::fprintf(stderr,
                     "usage: make_test_media <folder> [--bench] [--damaged] [--long] [--parameter-search]\n"
                     "       make_test_media --lost-index-gigabyte <file>\n");
        // Exit code 2 marks a wrong command line, while a failed generation returns 1.
        return 2;
    }
    // The encoders' progress chatter would bury real errors in the build log.
    av_log_set_level(AV_LOG_ERROR);
    if (!arguments->largeLostIndex.empty()) {
        // 2^30 = 1,073,741,824 bytes, which makeLargeLostIndex divides by the size of one encoded
        // segment to find how often to repeat it.
        constexpr std::int64_t Gigabyte = std::int64_t(1) << 30;
        const movira::test_media::Status status = movira::test_media::makeLargeLostIndex(arguments->largeLostIndex,
                                                                                         Gigabyte);
        if (!status.ok())
            std::fprintf(stderr, "make_test_media: %s\n", status.error.c_str());
        return status.ok() ? 0 : 1;
    }
    // The basic set comes first because later steps read from it: makeLostMp3Head opens
    // audio_only.mp3 in the same folder. Once a step fails the following ones are skipped, so
    // status still holds the first error when it is printed below.
    movira::test_media::Status status = movira::test_media::makeTestMedia(arguments->folder, arguments->bench);
    if (status.ok() && arguments->damaged)
        status = movira::test_media::makeDamagedMedia(arguments->folder);
    if (status.ok() && arguments->damaged)
        status = movira::test_media::makeLostMp3Head(arguments->folder);
    if (status.ok() && arguments->damaged)
        status = movira::test_media::makeEncoderCorpus(arguments->folder);
    if (status.ok() && arguments->damaged)
        status = movira::test_media::makeLostIndexMedia(arguments->folder);
    if (status.ok() && arguments->longMedia)
        status = movira::test_media::makeLongMedia(arguments->folder);
    if (status.ok() && arguments->parameterSearch)
        status = movira::test_media::makeParameterSearchMedia(std::filesystem::path(arguments->folder) /
                                                              "parameter_search");
    if (!status.ok()) {
        std::fprintf(stderr, "make_test_media: %s\n", status.error.c_str());
        return 1;
    }
    return 0;
}
