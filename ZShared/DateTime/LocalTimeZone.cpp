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
    return AddSeconds(inLocal, -GetOffsetSeconds(inLocal, /*inIsLocal=*/true));
}

std::optional<DateTimeEncoded> LocalTimeZone::FromUtc(DateTimeEncoded inUtc) const {
    return AddSeconds(inUtc, GetOffsetSeconds(inUtc, /*inIsLocal=*/false));
}

std::int64_t LocalTimeZone::GetOffsetSeconds(DateTimeEncoded inMoment, bool inIsLocal) const {
    const IcuI18nFunctions& icu = IcuI18n();
    std::int32_t standard = 0;
    std::int32_t daylightSaving = 0;
    UErrorCode status = U_ZERO_ERROR;
    const auto instant = static_cast<UDate>(ToEpochMilliseconds(inMoment));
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
