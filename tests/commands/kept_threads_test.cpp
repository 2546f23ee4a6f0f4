// Kept threads: a group's wait returns only once all of its work has
// returned, and a later group's work runs on the threads an earlier group
// gave back rather than on new ones.
#include "commands/kept_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace pixform {
namespace {

TEST(KeptThreads, WaitReturnsAfterEveryWorkAndTheThreadsAreTakenUpAgain)
{
    constexpr int WORKS = 4;
    std::set<std::thread::id> first_ids;
    std::mutex ids_lock;
    {
        ThreadGroup group;
        std::atomic<int> finished{0};
        std::atomic<bool> go{false};
        for (int i = 0; i < WORKS; ++i) {
            ASSERT_TRUE(group.run([&] {
                while (!go.load()) std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                {
                    std::lock_guard<std::mutex> lock(ids_lock);
                    first_ids.insert(std::this_thread::get_id());
                }
                finished.fetch_add(1);
            }));
        }
        EXPECT_EQ(finished.load(), 0);  // none may finish before it is let go
        go.store(true);
        group.wait();
        EXPECT_EQ(finished.load(), WORKS);
    }
    EXPECT_EQ(first_ids.size(), size_t(WORKS));  // each work on a thread of its own
    EXPECT_EQ(first_ids.count(std::this_thread::get_id()), 0u);

    // The threads are back by the time their work's group has seen it end,
    // or just after: a second group's works run on them.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::set<std::thread::id> second_ids;
    ThreadGroup group;
    std::atomic<int> started{0};
    for (int i = 0; i < WORKS; ++i) {
        ASSERT_TRUE(group.run([&] {
            started.fetch_add(1);
            while (started.load() < WORKS) std::this_thread::yield();  // all at once: one thread each
            std::lock_guard<std::mutex> lock(ids_lock);
            second_ids.insert(std::this_thread::get_id());
        }));
    }
    group.wait();
    EXPECT_EQ(second_ids, first_ids);
}

}  // namespace
}  // namespace pixform
