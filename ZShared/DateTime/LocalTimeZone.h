#pragma once

#include <memory>
#include <optional>

#include "ZShared/DateTime/DateTime.h"

namespace ork {

/// The process's default time zone, as it was when the object was made. Copies share the zone's rules.
/// A result outside the years kMinYear to kMaxYear is none.
class LocalTimeZone {
public:
    LocalTimeZone();

    /// A local time that a change of the clocks skips is read as before the change, and one that it repeats
    /// as after it.
    std::optional<DateTimeEncoded> ToUtc(DateTimeEncoded inLocal) const;
    std::optional<DateTimeEncoded> FromUtc(DateTimeEncoded inUtc) const;

    /// The local time when inCount steps of inSecondsPerStep seconds have passed since inLocal, or before it
    /// for a negative count: across a change of the clocks the wall clock moves by more or less. The instant
    /// in UTC may lie outside the years that a local time can, near their ends.
    std::optional<DateTimeEncoded> AddElapsed(DateTimeEncoded inLocal, std::int64_t inCount,
                                              std::int64_t inSecondsPerStep) const;

private:
    struct Rules;

    /// How far the local clock is ahead of UTC at a moment, given in milliseconds since 1970 on the local
    /// clock or on UTC's.
    std::int64_t GetOffsetSeconds(std::int64_t inMilliseconds, bool inIsLocal) const;

    std::shared_ptr<const Rules> mRules;
};

}  // namespace ork
