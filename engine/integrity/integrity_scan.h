#pragma once

#include "engine/integrity/integrity_verdict.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace movira {

// How far the integrity scan has got.
enum class IntegrityStage {
    Checking,  // reading the file; no verdict yet
    Refining,  // a first verdict from the key frames; decoding every frame to refine it
    Final,     // the verdict stands
};

struct IntegrityReport {
    IntegrityStage stage = IntegrityStage::Checking;
    int progress = 0;          // thousandths of the current stage
    IntegrityVerdict verdict;  // meaningful from Refining on
};

// Checks a whole file in the background on a thread of its own, with a demuxer and decoders of
// its own, while playback runs: first the key frames, every audio packet, the timeline and lost
// clusters, which gives a first verdict; then, as far as time allows, every video frame.
class IntegrityScan {
public:
    enum class Priority { Idle, Normal };
    struct Options {
        // Idle: the thread takes only the time the rest of the process and the machine leave.
        Priority priority = Priority::Idle;
        // Refining goes to the end however long it takes, instead of for as long as the
        // key-frame pass took (at least RefineFloorSeconds, at most RefineCeilingSeconds).
        bool refineToTheEnd = false;
    };
    // Called on the scan's thread after the report changed; it should only hand the news on.
    using Changed = std::function<void()>;

    static constexpr double RefineFloorSeconds = 0.5;
    static constexpr double RefineCeilingSeconds = 1.5;
    // How long stopping waits for the scan's thread, which checks often whether to stop unless
    // it is held up opening or reading a file on a slow or hung disk.
    static constexpr std::chrono::milliseconds StopLimit{100};

    IntegrityScan(std::string path, Options options, Changed changed);
    ~IntegrityScan();
    IntegrityScan(const IntegrityScan&) = delete;
    IntegrityScan& operator=(const IntegrityScan&) = delete;

    IntegrityReport report() const;
    // Ends the pass early; the report stays where it was and `changed` is not called any more.
    // Waits for the scan's thread at most StopLimit: a thread still held up in the file system
    // after that is left to end on its own and releases what it opened.
    void stop();

private:
    struct Work;
    std::shared_ptr<Work> work_;
    std::thread thread_;
};

}  // namespace movira
