#pragma once

namespace movira::bench {

// The files every size is judged on, made by the project's generator (--bench), and the player's
// video area that the benchmarks show them in.
struct BenchFile {
    const char* name;
    const char* label;
    double seconds;  // the file's duration
};

inline constexpr BenchFile BenchFiles[] = {
    {"bench_1080p_camera.mp4", "1080p H.264 6 Mb/s + AAC", 20.0},
    {"bench_720p_camera.mp4", "720p H.264 3 Mb/s + AAC", 18.0},
    {"bench_480p_mpeg4.avi", "480p MPEG-4 + MP3", 9.0},
    {"bench_2160p_h264.mp4", "2160p H.264 20 Mb/s + AAC", 10.0},
};

inline constexpr int OutputWidth = 661;
inline constexpr int OutputHeight = 334;

}  // namespace movira::bench
