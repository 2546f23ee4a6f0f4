// Kept threads: each waits for its next work, runs it, and offers itself
// again. They and their records are never torn down: the process ends them.
#include "commands/kept_threads.h"

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace pixform {

namespace {

struct KeptThread {
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> work;
    bool has_work = false;
};

struct Idle {
    std::mutex mutex;
    std::vector<KeptThread*> threads;
};

Idle& idle()
{
    static Idle* const threads = new Idle;  // outlives main: its threads may still wait
    return *threads;
}

void serve(KeptThread* kept)
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(kept->mutex);
            while (!kept->has_work) kept->wake.wait(lock);
            work = std::move(kept->work);
        }
        work();
        work = nullptr;
        {
            std::lock_guard<std::mutex> lock(kept->mutex);
            kept->has_work = false;
        }
        std::lock_guard<std::mutex> lock(idle().mutex);
        idle().threads.push_back(kept);
    }
}

}  // namespace

bool ThreadGroup::run(std::function<void()> work)
{
    // The group is told last, under its lock, so that once wait() has seen
    // the count at 0 no thread touches the group again.
    std::function<void()> task = [this, work = std::move(work)] {
        work();
        std::lock_guard<std::mutex> lock(mutex_);
        if (--running_ == 0) done_.notify_all();
    };
    KeptThread* kept = nullptr;
    {
        std::lock_guard<std::mutex> lock(idle().mutex);
        if (!idle().threads.empty()) {
            kept = idle().threads.back();
            idle().threads.pop_back();
        }
    }
    if (kept == nullptr) {
        kept = new KeptThread;
        try {
            std::thread(serve, kept).detach();
        } catch (const std::system_error&) {
            delete kept;
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++running_;
    }
    {
        std::lock_guard<std::mutex> lock(kept->mutex);
        kept->work = std::move(task);
        kept->has_work = true;
    }
    kept->wake.notify_one();
    return true;
}

void ThreadGroup::wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_ > 0) done_.wait(lock);
}

}  // namespace pixform
