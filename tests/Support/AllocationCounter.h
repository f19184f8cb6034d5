#pragma once

#include <cstddef>

namespace ork::test {

/// Counts the blocks and bytes that the calling thread allocates while it lives, in the test's own code and
/// in the libraries alike. A test program that uses it gets, for the whole program, an operator new that
/// counts; under the sanitizers, whose allocator must stay, their allocator's hooks count instead.
class StAllocations {
public:
    StAllocations();

    std::size_t get_Count() const;
    std::size_t get_Bytes() const;

private:
    std::size_t mCount;
    std::size_t mBytes;
};

}  // namespace ork::test
