// Another process for the instance-lock tests: takes the lock, reports "held" or "refused" on
// standard output, and keeps it until killed (at most a minute).
#include "platform/instance_lock.h"

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    movira::platform::InstanceLock lock(argv[1]);
    bool held = lock.state() == movira::platform::InstanceLock::State::Acquired;
    std::puts(held ? "held" : "refused");
    std::fflush(stdout);
    alarm(60);
    while (held)
        pause();
    return 0;
}
