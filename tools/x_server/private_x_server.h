#pragma once

#include <sys/types.h>
#include <string>

namespace movira {

// A private Xvfb for headless runs and tests: started on a free display number (a server that ends
// while starting is tried again on other numbers), named in DISPLAY for the process and its children,
// ended when the object goes (and by the kernel if the process dies first).
// It must outlive the process's X connections, which close at process exit: keep it in a static
// made before the first connection.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool running() const { return pid_ > 0; }
    // Why it is not running, with the last of what Xvfb said.
    const std::string& error() const { return error_; }
    const std::string& displayName() const { return displayName_; }
    // Ends the server at once, as a crash of the X server does.
    void kill();

private:
    pid_t pid_ = -1;
    std::string displayName_;
    std::string error_;
};

}  // namespace movira
