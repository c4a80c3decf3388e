/*
 * Helpers for tests that run a whole integrity scan: one blocks until the report is final, the
 * other turns a verdict into a line of text.
 */
#pragma once

#include "engine/integrity/integrity_scan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace movira::test {

// Runs a scan of `path` at normal priority, refining to the end, and waits for its final report.
inline IntegrityReport finalIntegrityReport(const std::string& path)
{
    // Both are declared before the scan, so they outlive it: its callback uses them.
    std::mutex mutex;
    std::condition_variable changed;
    IntegrityScan scan(path, {IntegrityScan::Priority::Normal, true}, [&] {
        // Nothing is written under the lock, but taking it keeps a notification from falling
        // between the waiter's check and its sleep.
        std::lock_guard lock(mutex);
        changed.notify_all();
    });
    std::unique_lock lock(mutex);
    // The stage is checked before the first sleep, so a scan that is already final returns at
    // once. After 40 s the test fails, yet the latest report is still returned.
    const bool done = changed.wait_for(lock, std::chrono::seconds(40),
                                       [&] { return scan.report().stage == IntegrityStage::Final; });
    EXPECT_TRUE(done) << "no final verdict for " << path;
    return scan.report();
}

inline std::string describe(const IntegrityVerdict& verdict)
{
    std::string text = "class " + std::to_string(int(verdict.verdictClass)) + ", share " +
                       std::to_string(verdict.playableShare) + ", until " + std::to_string(verdict.playableUntil) +
                       " of " + std::to_string(verdict.duration) + ", damaged";
    for (const TimeRange& stretch : verdict.damagedStretches)
        text += " " + std::to_string(stretch.start) + "-" + std::to_string(stretch.end);
    return text;
}

}  // namespace movira::test
