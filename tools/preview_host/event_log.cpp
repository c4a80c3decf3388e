/*
 * Prints event lines stamped with the time since the program's static initialisation.
 */
#include "tools/preview_host/event_log.h"

#include <chrono>
#include <cstdio>

namespace movira::host {

namespace {

const auto Start = std::chrono::steady_clock::now();

}  // namespace

double secondsSinceStart()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void logEvent(const std::string& text)
{
    std::printf("[%8.3f] %s\n", secondsSinceStart(), text.c_str());
    // Output to a pipe or a file is buffered in blocks, so without the flush a reader would get
    // the lines late.
    std::fflush(stdout);
}

}  // namespace movira::host
