/*
 * Rebuilds one command-line string from the arguments the kernel exposes under /proc. The
 * executable's own path takes the place of the program name it was started with, and the joined
 * UTF-8 text is converted to UTF-16 last.
 */
#include "platform/command_line.h"

#include "platform/file_services.h"
#include "platform/text_encoding.h"

#include <fstream>
#include <iterator>

namespace movira::platform {

namespace {

// The process's arguments after the program name, as the kernel keeps them.
std::vector<std::string> ownArguments()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    std::size_t start = 0;
    // Each argument ends in a zero byte and empty ones are kept: "m\0\0x\0" gives m, an empty
    // string and x.
    while (start < all.size()) {
        auto end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        arguments.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    // An unreadable file leaves the list empty, and erasing from an empty vector is undefined.
    if (!arguments.empty())
        arguments.erase(arguments.begin());
    return arguments;
}

}  // namespace

std::u16string composeCommandLine(std::string_view executablePath, const std::vector<std::string>& arguments)
{
    std::string line = "\"" + std::string(executablePath) + "\"";
    for (const auto& argument : arguments)
        line += " " + argument;
    return utf8ToUtf16(line);
}

std::u16string commandLine()
{
    return composeCommandLine(executablePath(), ownArguments());
}

}  // namespace movira::platform
