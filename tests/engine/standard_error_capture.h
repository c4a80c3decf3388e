#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace movira::test {

// What goes to standard error while it lives; FFmpeg's default printing goes there.
class StandardErrorCapture {
public:
    StandardErrorCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StandardErrorCapture()
    {
        restore();
        std::fclose(file_);
    }

    // What was written so far; it goes on capturing. Standard error shares the file's offset, so
    // the file is read without moving it.
    std::string text()
    {
        std::fflush(stderr);
        std::string text;
        char block[4096];
        for (ssize_t got; (got = pread(fileno(file_), block, sizeof block, off_t(text.size()))) > 0;)
            text.append(block, size_t(got));
        return text;
    }
    // What was written; standard error is given back.
    std::string taken()
    {
        restore();
        return text();
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

    std::FILE* file_;
    int saved_;
};

}  // namespace movira::test
