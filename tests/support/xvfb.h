#pragma once

#include "tools/x_server/private_x_server.h"

#include <optional>
#include <string>

namespace movira::test {

// A private X server for one test: points DISPLAY at it while the object lives and gives the
// previous DISPLAY back afterwards.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // False when the server could not be started; the reason is in error().
    bool running() const { return server_.running(); }
    const std::string& error() const { return server_.error(); }
    // ":N"
    const std::string& displayName() const { return server_.displayName(); }
    // Ends the server at once, as a crash of the X server does.
    void kill() { server_.kill(); }

private:
    // Read before the server replaces it.
    std::optional<std::string> previousDisplay_;
    PrivateXServer server_;
};

}  // namespace movira::test
