// A process to be ended by name: tests copy it under names of their own. It ends by itself after
// a minute, so a failing test leaves nothing behind for long.
#include <unistd.h>

int main()
{
    alarm(60);
    while (true)
        pause();
}
