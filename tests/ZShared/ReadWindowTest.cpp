#include "ZShared/Streams/ReadWindow.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "ZShared/Platform/FileSystem.h"

#include "tests/Support/PoolStandIn.h"

namespace ork::test {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kPiece = 64 * 1024;

/// Keeps no bytes: notes each hint with how far the reader had read when it came.
class HintedFile final : public I_OSFile {
public:
    struct Hint {
        std::uint64_t position;
        std::uint64_t count;
        std::uint64_t read;
    };

    std::size_t Read(void*, std::uint64_t, std::size_t) override { return 0; }
    void Write(const void*, std::uint64_t, std::size_t) override {}
    std::uint64_t get_Length() const override { return 0; }
    void put_Length(std::uint64_t) override {}
    void Sync() override {}
    void AdviseReading(std::uint64_t inPosition, std::uint64_t inCount) noexcept override {
        const std::lock_guard lock(mMutex);
        mAdvised.push_back({inPosition, inCount, mRead});
    }
    void ReleaseRead(std::uint64_t inPosition, std::uint64_t inCount) noexcept override {
        const std::lock_guard lock(mMutex);
        mReleased.push_back({inPosition, inCount, mRead});
    }

    /// Reads on through the window to inEnd in pieces of 64 KiB.
    void ReadTo(ReadWindow& ioWindow, std::uint64_t inEnd) {
        for (std::uint64_t position = mRead; position < inEnd;) {
            position += kPiece;
            {
                const std::lock_guard lock(mMutex);
                mRead = position;
            }
            ioWindow.Reached(position);
        }
    }

    std::vector<Hint> get_Advised() {
        const std::lock_guard lock(mMutex);
        return mAdvised;
    }
    std::vector<Hint> get_Released() {
        const std::lock_guard lock(mMutex);
        return mReleased;
    }

private:
    std::mutex mMutex;
    std::uint64_t mRead = 0;
    std::vector<Hint> mAdvised;
    std::vector<Hint> mReleased;
};

// Past the part that a dump leaves in the system's file cache, the window asks for the pages ahead of the
// reader and lets go of those behind it, each range after the one before, never within the first part, never
// for more than a little ahead, and never of what lies less than its distance behind the reader; on the
// reader's thread where there is no pool, else on the pool, which catches up with the reader while the window
// lives.
TEST(ReadWindowTest, AsksAheadOfAReaderAndLetsGoBehindItPastTheFirstPart) {
    constexpr std::uint64_t kFrom = TextSink::kReleasedFrom;
    constexpr std::uint64_t kEnd = kFrom + 200 * kMiB;
    for (const unsigned threads : {0U, 2U}) {
        SCOPED_TRACE(threads);
        const StPoolStandIn pool(threads);
        HintedFile file;
        const auto end = [](const std::vector<HintedFile::Hint>& inHints) {
            return inHints.empty() ? 0 : inHints.back().position + inHints.back().count;
        };
        {
            ReadWindow window(file);
            file.ReadTo(window, kFrom - kPiece);
            EXPECT_TRUE(file.get_Advised().empty() && file.get_Released().empty());
            file.ReadTo(window, kEnd);
            for (int wait = 0; wait < 30'000; ++wait) {
                if (end(file.get_Advised()) + ReadWindow::kStep >= kEnd + ReadWindow::kAhead &&
                    end(file.get_Released()) + ReadWindow::kStep + ReadWindow::kBehind >= kEnd) {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        const std::vector<HintedFile::Hint> advised = file.get_Advised();
        const std::vector<HintedFile::Hint> released = file.get_Released();
        EXPECT_GE(end(advised) + ReadWindow::kStep, kEnd + ReadWindow::kAhead);
        EXPECT_GE(end(released) + ReadWindow::kStep + ReadWindow::kBehind, kEnd);
        std::uint64_t next = kFrom;
        for (const HintedFile::Hint& hint : advised) {
            EXPECT_GE(hint.position, next);
            EXPECT_LE(hint.position + hint.count, hint.read + ReadWindow::kAhead);
            next = hint.position + hint.count;
        }
        next = kFrom;
        for (const HintedFile::Hint& hint : released) {
            EXPECT_EQ(hint.position, next);
            EXPECT_GT(hint.count, 0U);
            EXPECT_LE(hint.position + hint.count + ReadWindow::kBehind, hint.read);
            next = hint.position + hint.count;
        }
    }
}

// A reader whose pool is busy neither waits for it nor leaves a hint to come once the file may be gone.
TEST(ReadWindowTest, AWindowOverABusyPoolEndsWithoutWaitingAndGivesNoLateHint) {
    StPoolStandIn pool(1, StPoolStandIn::EKind::kHeld);
    HintedFile file;
    {
        ReadWindow window(file);
        file.ReadTo(window, TextSink::kReleasedFrom + 100 * kMiB);
    }
    pool.Release();
    EXPECT_TRUE(file.get_Advised().empty());
    EXPECT_TRUE(file.get_Released().empty());
}

}  // namespace
}  // namespace ork::test
