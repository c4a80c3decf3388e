#include "tools/x_server/private_x_server.h"

#include "tools/x_server/child_ending.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace movira {

namespace {

using Clock = std::chrono::steady_clock;

// Generous, and for all attempts together: on a machine with every core busy a just-started Xvfb
// was seen to wait 8 to 16 s for its first turn on a core.
constexpr std::chrono::milliseconds StartTimeout{60000};
constexpr std::chrono::milliseconds EndGrace{5000};
// A server that ends while starting is started again on a number of our own choosing: the number
// -displayfd takes (the lowest free one) can be spoiled for this user, e.g. by the keymap file
// /tmp/server-N.xkm of another user's server that was killed while starting, and a second
// -displayfd start would take that number again.
constexpr int StartAttempts = 4;
// Far above the numbers -displayfd and desktops take, wide enough that concurrent starts rarely meet.
constexpr int FirstChosenDisplay = 1000;
constexpr int LastChosenDisplay = 29999;
// The end of the server's own words, where its fatal error stands.
constexpr long ReportedOutput = 2000;

// Owns one file descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

std::string chosenDisplay()
{
    std::random_device numbers;
    return ":" + std::to_string(std::uniform_int_distribution<int>(FirstChosenDisplay, LastChosenDisplay)(numbers));
}

// Arguments made before fork(): the child of a threaded process must not allocate.
std::vector<const char*> serverArguments(const std::string& display)
{
    std::vector<const char*> arguments{"Xvfb"};
    if (!display.empty())
        arguments.push_back(display.c_str());
    // -noreset: without it the server resets when its last client leaves, under the player.
    for (const char* argument : {"-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"})
        arguments.push_back(argument);
    arguments.push_back(nullptr);
    return arguments;
}

[[noreturn]] void runServer(pid_t parent, int displayFd, int outputFd, const std::vector<const char*>& arguments)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(1);
    dup2(outputFd, STDOUT_FILENO);
    dup2(outputFd, STDERR_FILENO);
    if (displayFd == 3)
        fcntl(3, F_SETFD, 0);  // dup2 onto itself would leave it closing at exec
    else
        dup2(displayFd, 3);
    execvp("Xvfb", const_cast<char* const*>(arguments.data()));
    const char message[] = "cannot run Xvfb\n";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(127);
}

enum class Wait { Ready, Ended, TimedOut };

// Waits until the server writes its display number and a newline (once it accepts connections) or
// ends, whichever comes first; the time left is measured against the deadline on every wake-up.
Wait awaitDisplayNumber(int numberFd, int endedFd, Clock::time_point deadline, std::string& number)
{
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Wait::TimedOut;
        pollfd descriptors[2] = {{numberFd, POLLIN, 0}, {endedFd, POLLIN, 0}};
        if (poll(descriptors, 2, int(left)) <= 0)
            continue;  // interrupted, or out of time: the deadline decides
        if (descriptors[1].revents != 0)
            return Wait::Ended;
        char buffer[16];
        const ssize_t got = read(numberFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return Wait::Ended;  // its end of the pipe closed without a number
        number.append(buffer, size_t(got));
        if (const auto end = number.find('\n'); end != std::string::npos) {
            number.resize(end);
            return Wait::Ready;
        }
    }
}

std::string lastOutput(int outputFd)
{
    const off_t size = lseek(outputFd, 0, SEEK_END);
    const off_t from = size > ReportedOutput ? size - ReportedOutput : 0;
    std::string text(size_t(size - from), '\0');
    const ssize_t got = pread(outputFd, text.data(), text.size(), from);
    text.resize(got > 0 ? size_t(got) : 0);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text.empty() ? "(it wrote nothing)" : text;
}

std::string describeEnd(int status)
{
    if (WIFSIGNALED(status))
        return "was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "ended with exit status " + std::to_string(WEXITSTATUS(status));
}

struct Attempt {
    pid_t pid = -1;             // the running server, when it started
    std::string displayName;    // ":N", when it started
    std::string failure;        // why not, when it did not
    bool endedAtStart = false;  // worth a try on another number
};

// One start of the server on `display` (empty: the lowest free number, which Xvfb finds itself).
Attempt startServer(const std::string& display, Clock::time_point deadline)
{
    Attempt attempt;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        attempt.failure = std::string("cannot make a pipe for Xvfb: ") + std::strerror(errno);
        return attempt;
    }
    Descriptor numberFd(pipeFds[0]), serverEnd(pipeFds[1]);
    // What the server says goes to memory, read only when it fails (a pipe left unread would stall
    // it); once running it says little.
    Descriptor outputFd(memfd_create("Xvfb output", MFD_CLOEXEC));
    if (outputFd.get() < 0) {
        attempt.failure = std::string("cannot keep Xvfb's output: ") + std::strerror(errno);
        return attempt;
    }
    const std::vector<const char*> arguments = serverArguments(display);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0)
        runServer(parent, serverEnd.get(), outputFd.get(), arguments);
    serverEnd.reset();
    if (child < 0) {
        attempt.failure = std::string("cannot start Xvfb: ") + std::strerror(errno);
        return attempt;
    }
    // Readable once the server has ended, even while a helper it started still holds the pipe.
    Descriptor ended(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
    std::string number;
    const Wait outcome = awaitDisplayNumber(numberFd.get(), ended.get(), deadline, number);
    if (outcome == Wait::Ready) {
        attempt.pid = child;
        attempt.displayName = ":" + number;
        return attempt;
    }
    // SIGTERM first: a server killed while starting leaves its socket and keymap file behind.
    int status = 0;
    endChildProcess(child, EndGrace, &status);
    attempt.endedAtStart = outcome == Wait::Ended;
    const std::string server = display.empty() ? "Xvfb on the first free display" : "Xvfb on " + display;
    const std::string what = attempt.endedAtStart ? describeEnd(status) + " while starting"
                                                  : "was not ready when the " + std::to_string(StartTimeout.count()) +
                                                        " ms for starting ran out";
    attempt.failure = server + " " + what + "; it said:\n" + lastOutput(outputFd.get());
    return attempt;
}

}  // namespace

PrivateXServer::PrivateXServer()
{
    const Clock::time_point deadline = Clock::now() + StartTimeout;
    Attempt attempt = startServer({}, deadline);
    int tried = 1;
    for (; attempt.endedAtStart && tried < StartAttempts && Clock::now() < deadline; ++tried)
        attempt = startServer(chosenDisplay(), deadline);
    if (attempt.pid < 0) {
        error_ = tried == 1 ? attempt.failure
                            : "Xvfb did not start in " + std::to_string(tried) + " tries; the last: " + attempt.failure;
        return;
    }
    pid_ = attempt.pid;
    displayName_ = attempt.displayName;
    setenv("DISPLAY", displayName_.c_str(), 1);
}

PrivateXServer::~PrivateXServer()
{
    if (pid_ > 0 && !endChildProcess(pid_, EndGrace))
        std::fprintf(stderr, "Xvfb %s did not end on SIGTERM within %lld ms; killed\n", displayName_.c_str(),
                     static_cast<long long>(EndGrace.count()));
}

void PrivateXServer::kill()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace movira
