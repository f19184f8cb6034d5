/*
 * Borrows objects from a pool and counts the living instances to tell reuse from creation. Take
 * hands ownership to the borrower and GiveBack moves it into the pool again. The instance count is
 * static, so a test's pool must be gone before another test counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ZShared/Containers/ObjectPool.h"

namespace ork {
namespace {

/// Counts its instances, and notices being used by two threads at once.
struct Pooled {
    Pooled() { ++sAlive; }
    ~Pooled() { --sAlive; }

    static inline std::atomic<int> sAlive = 0;
    std::atomic<bool> isInUse = false;
};

TEST(ObjectPool, LendsWhatIsIdleAndDestroysItWhenCleared) {
    ObjectPool<Pooled> pool;
    std::unique_ptr<Pooled> first = pool.Take();
    Pooled* const firstPlace = first.get();
    std::unique_ptr<Pooled> second = pool.Take();
    EXPECT_EQ(Pooled::sAlive, 2);
    pool.GiveBack(std::move(first));
    pool.GiveBack(std::move(second));
    std::unique_ptr<Pooled> again = pool.Take();
    std::unique_ptr<Pooled> another = pool.Take();
    // Either order will do: the pool need not lend its idle objects in the order they came back.
    EXPECT_TRUE(again.get() == firstPlace || another.get() == firstPlace);
    EXPECT_EQ(Pooled::sAlive, 2);
    pool.GiveBack(std::move(again));
    pool.GiveBack(std::move(another));
    pool.Clear();
    EXPECT_EQ(Pooled::sAlive, 0);
    // A cleared pool can still be used and makes a new object.
    pool.GiveBack(pool.Take());
    EXPECT_EQ(Pooled::sAlive, 1);
}

TEST(ObjectPool, LendsEachObjectToOneThreadAtATime) {
    constexpr int kThreads = 8;
    constexpr int kLoans = 20'000;
    {
        ObjectPool<Pooled> pool;
        std::atomic<int> sharedLoans = 0;
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < kThreads; ++thread) {
            threads.emplace_back([&] {
                for (int loan = 0; loan < kLoans; ++loan) {
                    std::unique_ptr<Pooled> object = pool.Take();
                    // exchange gives the former value, so true means that another thread was using
                    // the object at that moment.
                    sharedLoans += object->isInUse.exchange(true) ? 1 : 0;
                    object->isInUse = false;
                    pool.GiveBack(std::move(object));
                }
            });
        }
        // Destroying the jthreads joins them, so the loans are over before the counts are read.
        threads.clear();
        EXPECT_EQ(sharedLoans, 0);
        // Each thread holds one object at a time, so eight are enough for all 160,000 loans.
        EXPECT_LE(Pooled::sAlive, kThreads);
    }
    EXPECT_EQ(Pooled::sAlive, 0);
}

}  // namespace
}  // namespace ork
