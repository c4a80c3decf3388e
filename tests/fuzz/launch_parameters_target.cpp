#include <cstring>
#include <string>

#include "app/launch_parameters.h"
#include "platform/text_encoding.h"
#include "tests/fuzz/fuzz_targets.h"

namespace movira::fuzz {

int launchParameters(const std::uint8_t* data, std::size_t size)
{
    std::u16string text(size / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
    PreviewRequest request;
    readLaunchParameters(text, request);
    // The table is drained by every read, whatever the text held.
    if (!processParameterTable().empty())
        __builtin_trap();
    // The path reaches the file calls in the narrow encoding, and any text converts both ways.
    const std::string path = platform::utf16ToUtf8(request.file_path_name_);
    platform::utf8ToUtf16(path);
    return 0;
}

}  // namespace movira::fuzz
