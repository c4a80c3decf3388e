// Prints the process's composed command line (UTF-8) for the command-line tests.
#include "platform/command_line.h"
#include "platform/text_encoding.h"

#include <cstdio>

int main()
{
    std::string line = movira::platform::utf16ToUtf8(movira::platform::commandLine());
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
}
