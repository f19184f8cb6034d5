/*
 * Lays writes kept in memory, and a length if one was set, over a file that stays unchanged until
 * WriteBack. Write and put_Length only record, while Read and get_Length merge the record with the
 * file on each call.
 */
#include "ORK/prot/Structure_Storage/Journal/ORK_RecoveredVolumeFile.h"

#include <algorithm>
#include <cstring>

#include "ZShared/Errors/Exception.h"

namespace ork {

void RecoveredVolumeFile::WriteBack() {
    for (const auto& [position, bytes] : mWrites) {
        mFile.Write(bytes.data(), position, static_cast<std::uint32_t>(bytes.size()));
    }
    // The length comes after the writes, so that a shorter one also cuts off what they put past
    // it.
    if (mLength) {
        mFile.put_Length(*mLength);
    }
    if (!mWrites.empty() || mLength) {
        mFile.Sync();
    }
}

void RecoveredVolumeFile::Create() {
    ThrowInternalError(ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED, get_Path());
}

void RecoveredVolumeFile::ThrowOut() {
    ThrowInternalError(ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED, get_Path());
}

void RecoveredVolumeFile::put_Location(smart_ptr<I_Location>) {
    ThrowInternalError(ERR_INTERNAL_FUNC_MUST_NOT_BE_CALLED, get_Path());
}

std::uint64_t RecoveredVolumeFile::get_Length() const {
    // A set length wins even where writes reach further. Otherwise the furthest end counts: a file
    // of 8192 bytes with 4096 written at 12288 is 16384 long.
    if (mLength) {
        return *mLength;
    }
    std::uint64_t length = mFile.get_Length();
    for (const auto& [position, bytes] : mWrites) {
        length = std::max<std::uint64_t>(length, position + bytes.size());
    }
    return length;
}

std::uint32_t RecoveredVolumeFile::Read(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) {
    const std::uint64_t length = get_Length();
    if (inPosition >= length) {
        return 0;
    }
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(inCount, length - inPosition));
    auto* const out = static_cast<std::uint8_t*>(outBuffer);
    // What the file lacks reads as zeros, as a file grown by a write or a length would give.
    const std::uint32_t present =
        inPosition < mFile.get_Length() ? mFile.Read(out, inPosition, count) : std::uint32_t{0};
    std::fill(out + present, out + count, std::uint8_t{0});
    const std::uint64_t end = inPosition + count;
    // upper_bound finds the first write that starts after the position, but the one before it may
    // reach into the range. For a read of 100 bytes at 5000 and a write of 4096 bytes at 4096, the
    // step back finds that write, and its bytes from 904 on are copied.
    auto write = mWrites.upper_bound(inPosition);
    if (write != mWrites.begin()) {
        --write;
    }
    for (; write != mWrites.end() && write->first < end; ++write) {
        const auto& [position, bytes] = *write;
        const std::uint64_t from = std::max(position, inPosition);
        const std::uint64_t to = std::min<std::uint64_t>(position + bytes.size(), end);
        // The write stepped back to may end before the range, and the unsigned difference would
        // then be a huge count.
        if (from < to) {
            std::memcpy(out + (from - inPosition), bytes.data() + (from - position), to - from);
        }
    }
    return count;
}

std::uint32_t RecoveredVolumeFile::Write(const void* inBuffer, std::uint64_t inPosition,
                                         std::uint32_t inCount) {
    const auto* const bytes = static_cast<const std::uint8_t*>(inBuffer);
    mWrites[inPosition].assign(bytes, bytes + inCount);
    return inCount;
}

}  // namespace ork
