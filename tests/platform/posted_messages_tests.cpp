/*
 * Checks posted messages on both of their routes, as X client messages and through the in-process
 * queue for windows registered as the program's own, and then the enabling of windows, which
 * depends on the same split. The senders are the test itself, threads, or a separate process run
 * to its end. Thread number and position travel in wParam and lParam, so the receiving side can
 * verify order and completeness. displayAvailable() is asserted before display() is used. The
 * queue is one shared instance, so messages left in it would show up in a later test of the same
 * run.
 */
#include <gtest/gtest.h>

#include "platform/posted_message_queue.h"
#include "platform/posted_message_wire.h"
#include "platform/posted_messages.h"
#include "platform/window_lookup.h"
#include "platform/window_registry.h"
#include "platform/x11_connection.h"
#include "tests/platform/process_peer.h"
#include "tests/platform/x11_test_support.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace movira::platform;
using movira::test::ForeignClient;

namespace {

// Passed to waitFor as the filter. An event it accepts is known to decode, so callers dereference
// decodePostedMessage's result without a further test.
bool isPosted(const XEvent& event)
{
    return decodePostedMessage(event).has_value();
}

// Runs the posting peer and waits for its end, so its post is over when this returns. Gives 0 for
// posted, 1 for refused, 2 for a wrong number of arguments, and -1 if the peer could not be
// started or did not exit by itself.
int runPeer(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::string program = MOVIRA_POSTING_PEER;
    argv.push_back(program.data());
    // posix_spawn wants pointers to mutable characters, hence the copies. They are complete before
    // their addresses are taken, as a growing vector could move them.
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PostedMessages, WireFormRoundTrip)
{
    ASSERT_TRUE(displayAvailable());
    // The negative wParam and the largest positive 32-bit lParam would expose a lost sign or a cut
    // value.
    XEvent event = encodePostedMessage({1234, WM_APP + 72, -5, 0x7fffffff});
    EXPECT_EQ(event.xclient.format, 32);
    EXPECT_EQ(event.xclient.data.l[3], 0);
    EXPECT_EQ(event.xclient.data.l[4], 0);
    auto decoded = decodePostedMessage(event);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->window, 1234u);
    EXPECT_EQ(decoded->message, WM_APP + 72);
    EXPECT_EQ(decoded->wParam, -5);
    EXPECT_EQ(decoded->lParam, 0x7fffffff);

    // The payload stays the same, so the message type alone must make the decoder refuse it.
    event.xclient.message_type = atom("WM_PROTOCOLS");
    EXPECT_FALSE(decodePostedMessage(event));
}

TEST(PostedMessages, ArriveFromAnotherProcess)
{
    ASSERT_TRUE(displayAvailable());
    Window window = XCreateSimpleWindow(display(), rootWindow(), 0, 0, 10, 10, 0, 0, 0);
    // The peer names this window on another connection, so the server must have created it before
    // the peer starts.
    XSync(display(), False);
    ASSERT_EQ(runPeer({std::to_string(window), std::to_string(WM_APP + 73), "2", "-7"}), 0);

    std::optional<PostedMessage> received;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!received && std::chrono::steady_clock::now() < deadline) {
        // Xlib may already have read events into its own queue, where poll cannot see them.
        // XPending is therefore asked first, and it also keeps XNextEvent from blocking past the
        // deadline.
        while (!received && XPending(display())) {
            XEvent event{};
            XNextEvent(display(), &event);
            received = decodePostedMessage(event);
        }
        pollfd descriptor{ConnectionNumber(display()), POLLIN, 0};
        poll(&descriptor, 1, 50);
    }
    ASSERT_TRUE(received);
    EXPECT_EQ(received->window, window);
    EXPECT_EQ(received->message, WM_APP + 73);
    EXPECT_EQ(received->wParam, 2);
    EXPECT_EQ(received->lParam, -7);
}

constexpr int Threads = 4;
constexpr int PostsPerThread = 200;

// Posts t as wParam and i as lParam, the form expectEachThreadInOrder relies on. Returns after
// joining, when the last post has been made.
void postFromThreads(WindowHandle window)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([window, t] {
            for (int i = 0; i < PostsPerThread; ++i)
                EXPECT_TRUE(postMessage(window, WM_APP + 1, t, i));
        });
    for (auto& thread : threads)
        thread.join();
}

// Each thread's messages in its own order, all of them.
void expectEachThreadInOrder(const std::vector<PostedMessage>& received)
{
    // Maps a thread number to the lParam expected next, starting at 0. Receiving (0,0), (1,0),
    // (0,1) leaves 2 for thread 0 and 1 for thread 1. After a gap the count resumes from the
    // message received, so one loss is reported once and not again for its successors.
    std::map<std::intptr_t, std::intptr_t> next;
    for (const auto& message : received) {
        EXPECT_EQ(message.lParam, next[message.wParam]) << "thread " << message.wParam;
        next[message.wParam] = message.lParam + 1;
    }
    // A thread with no message received has no entry, and the loop below would pass over it.
    ASSERT_EQ(next.size(), static_cast<std::size_t>(Threads));
    for (auto [thread, count] : next)
        EXPECT_EQ(count, PostsPerThread) << "thread " << thread;
}

TEST(PostedMessages, SeveralThreadsToForeignWindowEachInOrder)
{
    ForeignClient client;
    ASSERT_TRUE(client.get());
    Window window = client.createWindow();
    ASSERT_TRUE(displayAvailable());  // the test's thread is the window thread
    postFromThreads(window);

    std::vector<PostedMessage> received;
    while (received.size() < Threads * PostsPerThread) {
        auto event = client.waitFor(isPosted);
        // A time-out ends the loop early, and the check after it reports what is missing.
        if (!event)
            break;
        received.push_back(*decodePostedMessage(*event));
    }
    expectEachThreadInOrder(received);
}

TEST(PostedMessages, SeveralThreadsToOwnWindowWakeTheLoopAndKeepOrder)
{
    ASSERT_TRUE(displayAvailable());
    WindowHandle window = XCreateSimpleWindow(display(), rootWindow(), 0, 0, 10, 10, 0, 0, 0);
    registerOwnWindow(window);
    auto& queue = PostedMessageQueue::instance();
    pollfd descriptor{queue.wakeFd(), POLLIN, 0};
    // With a time-out of 0, poll only looks: the wake descriptor must be quiet before the posts,
    // readable after them, and quiet again once tryPop has emptied the queue. If it stayed
    // readable, a loop polling it would never sleep.
    ASSERT_EQ(poll(&descriptor, 1, 0), 0);

    postFromThreads(window);
    ASSERT_EQ(poll(&descriptor, 1, 0), 1);
    std::vector<PostedMessage> received;
    while (auto message = queue.tryPop()) {
        EXPECT_EQ(message->window, window);
        received.push_back(*message);
    }
    expectEachThreadInOrder(received);
    EXPECT_EQ(poll(&descriptor, 1, 0), 0);
}

TEST(PostedMessages, PostToVanishedWindowFailsQuietly)
{
    ForeignClient client;
    Window gone = client.createWindow();
    Window alive = client.createWindow();
    XDestroyWindow(client.get(), gone);
    // The two connections are not ordered against each other, so the server must have carried out
    // the destruction before the posts are tried.
    XSync(client.get(), False);
    ASSERT_TRUE(displayAvailable());

    EXPECT_FALSE(postMessage(gone, WM_CLOSE, 0, 0));
    std::thread([gone] { EXPECT_FALSE(postMessage(gone, WM_CLOSE, 0, 0)); }).join();
    EXPECT_EQ(runPeer({std::to_string(gone), std::to_string(WM_CLOSE), "0", "0"}), 1);
    EXPECT_FALSE(postMessage(NoWindow, WM_CLOSE, 0, 0));

    // Shows that the refused posts left the connection working.
    EXPECT_TRUE(postMessage(alive, WM_CLOSE, 3, 4));
    auto event = client.waitFor(isPosted);
    ASSERT_TRUE(event);
    EXPECT_EQ(decodePostedMessage(*event)->wParam, 3);
}

TEST(WindowEnabling, ForeignWindowOfAnotherProcessReceivesWmEnable)
{
    movira::test::Peer host({MOVIRA_FOREIGN_WINDOW, "Vestorin", "Vestorin数据恢复软件"});
    // The host's first line is its window id in decimal. Reading it also waits until the host has
    // got that far.
    auto id = host.readLine();
    ASSERT_TRUE(id);
    WindowHandle window = std::stoul(*id);
    ASSERT_TRUE(displayAvailable());
    EXPECT_EQ(findTopLevelWindow("Vestorin", "Vestorin数据恢复软件"), window);

    setWindowEnabled(window, false);
    // The second number follows the flag, 0 for disabled and 1 for enabled.
    EXPECT_EQ(host.readLine(), "10 0 0");
    setWindowEnabled(window, true);
    EXPECT_EQ(host.readLine(), "10 1 0");
    EXPECT_TRUE(isWindowEnabled(window));  // not ours: its state is the host's business
}

TEST(WindowEnabling, OwnWindowKeepsItsFlagAndIsNotSentAnything)
{
    ASSERT_TRUE(displayAvailable());
    WindowHandle window = XCreateSimpleWindow(display(), rootWindow(), 0, 0, 10, 10, 0, 0, 0);
    registerOwnWindow(window);
    EXPECT_TRUE(isWindowEnabled(window));
    setWindowEnabled(window, false);
    EXPECT_FALSE(isWindowEnabled(window));
    // A window of our own changes only its stored flag, so nothing may have been queued for it.
    EXPECT_FALSE(PostedMessageQueue::instance().tryPop());
    setWindowEnabled(window, true);
    EXPECT_TRUE(isWindowEnabled(window));
    unregisterOwnWindow(window);
    EXPECT_FALSE(isOwnWindow(window));
}

}  // namespace
