#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace movira::host {

// What the information page tells about the recovered file.
struct FileFacts {
    std::string name;
    std::string folder;
    std::int64_t size = 0;
    std::time_t modified = 0;
    std::time_t accessed = 0;
};

// The information page's text in the labels' small markup ({b} bold, {n} line break).
std::string describeFile(const FileFacts& facts);

// "300 字节", "1,536 字节 (1.5 KB)", "3,221,225,472 字节 (3.0 GB)".
std::string describeSize(std::int64_t size);

// "MP4 文件" from the name's extension; "文件" without one.
std::string describeType(std::string_view name);

}  // namespace movira::host
