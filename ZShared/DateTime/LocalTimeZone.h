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

private:
    struct Rules;

    /// How far the local clock is ahead of UTC at a moment.
    std::int64_t GetOffsetSeconds(DateTimeEncoded inMoment, bool inIsLocal) const;

    std::shared_ptr<const Rules> mRules;
};

}  // namespace ork
