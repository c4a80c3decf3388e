// Stands for the player at its close: ends every process of its own image name, which ends it
// too with exit code 0. Exit code 3 says that it was left running.
#include "app/process_helpers.h"
#include "platform/file_services.h"
#include "platform/text_encoding.h"

#include <filesystem>

int main()
{
    std::string name = std::filesystem::path(movira::platform::executablePath()).filename().string();
    movira::endProcessesByName(movira::platform::utf8ToUtf16(name).c_str());
    return 3;
}
