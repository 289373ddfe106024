// Work listed with ThreadAtExit and objects of PerThread run and die on
// their own thread when it ends, with their state intact.
#include "platform/threadexit.h"
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
std::mutex EventsLock;
std::vector<std::string> Events;

void Note(const std::string &what)
{
    std::lock_guard<std::mutex> hold(EventsLock);
    Events.push_back(what);
}

struct Owner {
    std::vector<int> values = std::vector<int>(64, 7);
    std::thread::id madeOn = std::this_thread::get_id();
    ~Owner()
    {
        // Freed or foreign storage would show here as other values.
        bool intact = values.size() == 64 && values[0] == 7 && values[63] == 7 &&
                      madeOn == std::this_thread::get_id();
        Note(intact ? "owner intact" : "owner damaged");
    }
};
}  // namespace

TEST(ThreadExit, ListedWorkAndPerThreadObjectsEndWithTheirThread)
{
    Events.clear();
    Owner *mainOwner = &PerThread<Owner>();
    std::thread worker([mainOwner] {
        Owner &mine = PerThread<Owner>();
        EXPECT_NE(mainOwner, &mine);
        EXPECT_EQ(&mine, &PerThread<Owner>());
        static int first = 1, second = 2;
        ASSERT_EQ(1, ThreadAtExit([](void *p) { Note("work " + std::to_string(*(int *)p)); }, &first));
        ASSERT_EQ(1, ThreadAtExit([](void *p) { Note("work " + std::to_string(*(int *)p)); }, &second));
        Note("body done");
    });
    worker.join();
    // Latest first: the second work, the first, then the object made
    // before both.
    EXPECT_EQ((std::vector<std::string>{"body done", "work 2", "work 1", "owner intact"}), Events);
    EXPECT_EQ(0, ThreadAtExit(nullptr, nullptr));
}
