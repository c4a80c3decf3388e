// Another process for the posted-message tests: posts one message and ends.
// Usage: posting_peer <window> <message> <wParam> <lParam>
#include "platform/posted_messages.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    bool posted = movira::platform::postMessage(std::strtoul(argv[1], nullptr, 10),
                                                static_cast<movira::platform::MessageId>(
                                                    std::strtoul(argv[2], nullptr, 10)),
                                                std::strtol(argv[3], nullptr, 10), std::strtol(argv[4], nullptr, 10));
    return posted ? 0 : 1;
}
