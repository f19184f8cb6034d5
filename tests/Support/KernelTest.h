#pragma once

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

    TempFolder mFolder;

private:
    StartedKernel mKernel;
};

}  // namespace ork::test
