#include "ORK/prot/Kernel/Text/ORK_Uuid.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "ZShared/Codecs/Random.h"
#include "ZShared/Platform/Clock.h"

namespace ork {
namespace {

/// From 1582-10-15, where the time of a UUID starts, to 1970-01-01, in the units of GetTimeStamp_2.
constexpr std::uint64_t kGregorianToUnixEpoch = 122'192'928'000'000;

constexpr std::uint64_t kVersionBits = 0x1000;
constexpr std::uint64_t kVariantBits = 0x8000;
constexpr std::uint64_t kClockSequenceCount = 0x3FFF;
constexpr int kNodeBitCount = 48;

class UuidGenerator {
public:
    String Generate() {
        const std::lock_guard lock(mMutex);
        // Many UUIDs fit into one tick of the clock, and the clock may be set back.
        mLastTime = std::max(GetTimeStamp_2() + kGregorianToUnixEpoch, mLastTime + 1);
        const std::uint64_t clockSequence = mRandom.NextBits() % kClockSequenceCount | kVariantBits;

        std::array<char, Uuid::kTextLength + 1> text;
        std::snprintf(text.data(), text.size(),
                      "%08" PRIx64 "-%04" PRIx64 "-%04" PRIx64 "-%04" PRIx64 "-%012" PRIx64,
                      mLastTime & 0xFFFFFFFF, mLastTime >> 32 & 0xFFFF, mLastTime >> 48 | kVersionBits,
                      clockSequence, mNode & ((std::uint64_t{1} << kNodeBitCount) - 1));
        return text.data();
    }

private:
    std::mutex mMutex;
    Random mRandom;
    const std::uint64_t mNode = mRandom.NextBits();
    std::uint64_t mLastTime = 0;
};

}  // namespace

String Uuid::Generate() {
    static UuidGenerator sGenerator;
    return sGenerator.Generate();
}

}  // namespace ork
