// Threads for /B's encoding that, once started, are kept to the end of the
// run and take up one group's work after another's. Ending a thread costs
// whoever waits for it a few hundred microseconds on a busy machine, more
// than many a build step; kept threads end with the process instead.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace pixform {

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
