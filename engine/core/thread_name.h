#pragma once

#include <pthread.h>

namespace movira {

// Names the calling thread as top, gdb and /proc show it: "mv-" and its job, at most 15 characters.
inline void nameThisThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

}  // namespace movira
