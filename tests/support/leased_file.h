#pragma once

// A regular file that is slow to open, as one on a hung disk: the test owns it and holds a write
// lease on it, so that anyone else's open() waits until the test gives the lease up (or until the
// kernel breaks it after /proc/sys/fs/lease-break-time, 45 s by default).
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace movira::test {

class LeasedFile {
public:
    // A copy of `content` (a path), held under a lease from the start.
    explicit LeasedFile(const std::filesystem::path& content, const std::string& name = "slow.mp4")
    {
        char pattern[] = "/tmp/movira-leased-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder_ = pattern;
        path_ = folder_ / name;
        std::error_code error;
        std::filesystem::copy_file(content, path_, error);
        if (error)
            return;
        // A lease break signals its holder with SIGIO, whose default action ends the process;
        // the test looks at the lease itself instead.
        signal(SIGIO, SIG_IGN);
        // A write lease needs the holder's descriptor to be the only one open on the file.
        descriptor_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor_ >= 0 && fcntl(descriptor_, F_SETLEASE, F_WRLCK) != 0)
            release();
    }

    ~LeasedFile()
    {
        release();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    LeasedFile(const LeasedFile&) = delete;
    LeasedFile& operator=(const LeasedFile&) = delete;

    const std::string path() const { return path_.string(); }
    bool isHeld() const { return descriptor_ >= 0; }
    // Whether anyone tried to open the file while the lease was held.
    bool openAttempted() const { return isHeld() && fcntl(descriptor_, F_GETLEASE) != F_WRLCK; }
    // Whether a reader's open() waits for the lease right now: the kernel is breaking it down to a
    // read lease, and has not given up waiting for the holder.
    bool readerWaiting() const { return isHeld() && fcntl(descriptor_, F_GETLEASE) == F_RDLCK; }
    // Gives the lease up: a waiting open() goes on.
    void release()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = -1;
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
    int descriptor_ = -1;
};

}  // namespace movira::test
