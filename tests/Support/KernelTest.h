#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/Support/ExpectError.h"
#include "tests/Support/TempFolder.h"

namespace ork::test {

/// Keeps the kernel started for its lifetime, and leaves no setting behind for the next test.
class StartedKernel : noncopyable {
public:
    static constexpr std::uint32_t kDefaultCacheSize = 4 * 1024 * 1024;

    explicit StartedKernel(std::uint32_t inCacheSize = kDefaultCacheSize);
    ~StartedKernel();
};

/// A started kernel and a temporary folder, which also takes the logs.
/// The members of a derived fixture die before the kernel is shut down.
class KernelTest : public ::testing::Test {
protected:
    explicit KernelTest(std::uint32_t inCacheSize = StartedKernel::kDefaultCacheSize);

    /// Puts inKept in the place of inFile of the folder and fails each write, sync and rename of inWrite in
    /// turn with a full disk, until a run meets no failure: each failure must be told as such and leave the
    /// file as it was.
    void ExpectEachFailedCallKeeps(const std::string& inFile, const std::string& inKept,
                                   const std::function<void()>& inWrite);

    TempFolder mFolder;

private:
    StartedKernel mKernel;
};

}  // namespace ork::test
