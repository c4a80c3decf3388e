/*
 * Reports a layout that failed to load, then ends the process.
 */
#include "toolkit/fatal_error.h"

#include "platform/x11_connection.h"
#include "toolkit/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace movira::toolkit {

void failLayoutLoad(std::string_view path)
{
    std::string text = "加载资源文件失败：" + std::string(path);
    // Written before the box opens, so the text is out while the box still waits.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (platform::displayAvailable())
        showErrorBox(text, "Duilib");
    std::exit(1);
}

}  // namespace movira::toolkit
