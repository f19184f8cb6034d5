#include "ZShared/DateTime/LocalTimeZone.h"

#include <mutex>

#include "ZShared/DateTime/Calendar.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Unicode/IcuI18nFunctions.h"

namespace ork {

/// ICU answers a zone's offsets through a calendar in that zone, whose moment each question sets: copies of
/// the zone that several threads use take turns with it.
struct LocalTimeZone::Rules {
    Rules() {
        UErrorCode status = U_ZERO_ERROR;
        // No zone named is the process's default zone, as it is now.
        calendar.reset(IcuI18n().ucal_open(nullptr, 0, nullptr, UCAL_GREGORIAN, &status));
        if (U_FAILURE(status) || !calendar) {
            ThrowInternalError(ERR_INTERNAL_ERROR, "no default time zone");
        }
    }

    IcuI18nHandle<UCalendar, &IcuI18nFunctions::ucal_close> calendar;
    mutable std::mutex calendarInUse;
};

LocalTimeZone::LocalTimeZone() : mRules(std::make_shared<Rules>()) {}

std::optional<DateTimeEncoded> LocalTimeZone::ToUtc(DateTimeEncoded inLocal) const {
    return AddSeconds(inLocal, -GetOffsetSeconds(ToEpochMilliseconds(inLocal), /*inIsLocal=*/true));
}

std::optional<DateTimeEncoded> LocalTimeZone::FromUtc(DateTimeEncoded inUtc) const {
    return AddSeconds(inUtc, GetOffsetSeconds(ToEpochMilliseconds(inUtc), /*inIsLocal=*/false));
}

std::optional<DateTimeEncoded> LocalTimeZone::AddElapsed(DateTimeEncoded inLocal, std::int64_t inCount,
                                                         std::int64_t inSecondsPerStep) const {
    // Moved on the wall clock first, and then by the change of the offset: the instants in UTC are only
    // counted, so that one past the year 9999, as the last hours of that year are behind UTC, is no failure.
    const std::optional<DateTimeEncoded> wallClock = AddSeconds(inLocal, inCount, inSecondsPerStep);
    if (!wallClock) {
        return std::nullopt;
    }
    const std::int64_t startOffset = GetOffsetSeconds(ToEpochMilliseconds(inLocal), /*inIsLocal=*/true);
    const std::int64_t end = ToEpochMilliseconds(*wallClock) - startOffset * kMillisecondsPerSecond;
    return AddSeconds(*wallClock, GetOffsetSeconds(end, /*inIsLocal=*/false) - startOffset);
}

std::int64_t LocalTimeZone::GetOffsetSeconds(std::int64_t inMilliseconds, bool inIsLocal) const {
    const IcuI18nFunctions& icu = IcuI18n();
    std::int32_t standard = 0;
    std::int32_t daylightSaving = 0;
    UErrorCode status = U_ZERO_ERROR;
    const auto instant = static_cast<UDate>(inMilliseconds);
    {
        const std::scoped_lock lock(mRules->calendarInUse);
        UCalendar* calendar = mRules->calendar.get();
        icu.ucal_setMillis(calendar, instant, &status);
        if (inIsLocal) {
            icu.ucal_getTimeZoneOffsetFromLocal(calendar, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_LATTER,
                                                &standard, &daylightSaving, &status);
        } else {
            standard = icu.ucal_get(calendar, UCAL_ZONE_OFFSET, &status);
            daylightSaving = icu.ucal_get(calendar, UCAL_DST_OFFSET, &status);
        }
    }
    if (U_FAILURE(status)) {
        ThrowInternalError(ERR_INTERNAL_ERROR, u_errorName(status));
    }
    return (standard + daylightSaving) / kMillisecondsPerSecond;
}

}  // namespace ork
