// Threads for /B's encoding that, once started, are kept to the end of the
// run and take up one group's work after another's. Ending a thread costs
// whoever waits for it a few hundred microseconds on a busy machine, more
// than many a build step; kept threads end with the process instead. And
// the short look before a sleep that threads of /B and /X make.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pixform {

// A thread out of work, or out of room for its work, looks again for this
// long before it sleeps: waking a sleeping thread costs the waker, and the
// thread woken, more than many a hand-over takes.
constexpr std::chrono::microseconds SPIN_FOR(200);

// Whether `ready` came true within SPIN_FOR; other threads may run meanwhile.
template <typename Ready>
bool spin_until(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + SPIN_FOR;
    do {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
        }
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < until);
    return ready();
}

// The work a caller hands to kept threads, and the wait for all of it.
class ThreadGroup {
public:
    ThreadGroup() = default;
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;
    ~ThreadGroup() { wait(); }

    // Runs `work` on a kept thread, started now if none is idle; false when
    // no thread could be had (then `work` does not run).
    bool run(std::function<void()> work);
    // Returns once every work this group ran has returned.
    void wait();

private:
    std::mutex mutex_;
    std::condition_variable done_;
    int running_ = 0;
};

}  // namespace pixform
