// Thread binding of sessions and task slots, and the sequence counter across threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "foundation/foundation.h"

namespace {

void* as_ptr(intptr_t v) { return reinterpret_cast<void*>(v); }

TEST(Threads, TaskSlotsAndSessionBinding) {
    rt_clear_thread();
    EXPECT_EQ(rt_get_current_this(), nullptr);
    for (int slot = 0; slot < 4; ++slot)
        rt_set_current_task_info(slot, as_ptr(100 + slot));
    rt_set_current_task_info(4, as_ptr(1));   // stores nothing
    rt_set_current_task_info(-1, as_ptr(1));
    EXPECT_EQ(rt_get_current_task_info(4), nullptr);
    EXPECT_EQ(rt_get_current_task_info(-1), nullptr);
    EXPECT_EQ(rt_get_current_task_info(3), as_ptr(103));

    rt_add_task(as_ptr(0x1000));  // keeps the task slots
    EXPECT_EQ(rt_get_current_this(), as_ptr(0x1000));
    EXPECT_EQ(rt_get_current_task_info(0), as_ptr(100));

    rt_move_thread(as_ptr(0x2000));  // clears them
    EXPECT_EQ(rt_get_current_this(), as_ptr(0x2000));
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(rt_get_current_task_info(slot), nullptr);

    rt_set_current_task_info(1, as_ptr(5));
    rt_clear_thread();
    EXPECT_EQ(rt_get_current_this(), nullptr);
    EXPECT_EQ(rt_get_current_task_info(1), nullptr);
}

TEST(Threads, BindingIsPerThread) {
    rt_move_thread(as_ptr(0x3000));
    std::thread([] {
        EXPECT_EQ(rt_get_current_this(), nullptr);
        rt_add_task(as_ptr(0x4000));
        EXPECT_EQ(rt_get_current_this(), as_ptr(0x4000));
    }).join();
    EXPECT_EQ(rt_get_current_this(), as_ptr(0x3000));
    rt_clear_thread();
}

TEST(Threads, SequenceNumbersNeverRepeat) {
    long first = sh_get_next_sequence_number();
    EXPECT_GE(first, 1);
    std::vector<std::vector<long>> got(4);
    std::vector<std::thread> threads;
    for (auto& g : got)
        threads.emplace_back([&g] {
            for (int i = 0; i < 5000; ++i)
                g.push_back(sh_get_next_sequence_number());
        });
    for (auto& t : threads)
        t.join();
    std::set<long> all;
    for (auto& g : got)
        all.insert(g.begin(), g.end());
    EXPECT_EQ(all.size(), 20000u);
    EXPECT_GT(*all.begin(), first);
}

TEST(Sync, EventAndLock) {
    qw::Event ready(true, false);
    qw::CriticalSection cs;
    int counter = 0;
    std::thread t([&] {
        for (int i = 0; i < 10000; ++i) {
            qw::Lock lock(cs);
            ++counter;
        }
        ready.set();
    });
    for (int i = 0; i < 10000; ++i) {
        qw::Lock lock(cs);
        ++counter;
    }
    EXPECT_TRUE(ready.wait(10000));
    t.join();
    EXPECT_EQ(counter, 20000);
    EXPECT_TRUE(ready.wait(0));  // manual reset stays signalled
    ready.reset();
    EXPECT_FALSE(ready.wait(0));
}

}  // namespace
