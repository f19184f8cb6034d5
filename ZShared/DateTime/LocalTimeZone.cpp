#include "ZShared/DateTime/LocalTimeZone.h"

#include <unicode/timezone.h>

#include "ZShared/DateTime/Calendar.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

struct LocalTimeZone::Rules {
    std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createDefault()};
};

LocalTimeZone::LocalTimeZone() : mRules(std::make_shared<Rules>()) {
    if (!mRules->zone) {
        ThrowInternalError(ERR_INTERNAL_ERROR, "no default time zone");
    }
}

std::optional<DateTimeEncoded> LocalTimeZone::ToUtc(DateTimeEncoded inLocal) const {
    return AddSeconds(inLocal, -GetOffsetSeconds(inLocal, /*inIsLocal=*/true));
}

std::optional<DateTimeEncoded> LocalTimeZone::FromUtc(DateTimeEncoded inUtc) const {
    return AddSeconds(inUtc, GetOffsetSeconds(inUtc, /*inIsLocal=*/false));
}

std::int64_t LocalTimeZone::GetOffsetSeconds(DateTimeEncoded inMoment, bool inIsLocal) const {
    std::int32_t standard = 0;
    std::int32_t daylightSaving = 0;
    UErrorCode status = U_ZERO_ERROR;
    const auto instant = static_cast<UDate>(ToEpochMilliseconds(inMoment));
    mRules->zone->getOffset(instant, inIsLocal, standard, daylightSaving, status);
    if (U_FAILURE(status)) {
        ThrowInternalError(ERR_INTERNAL_ERROR, u_errorName(status));
    }
    return (standard + daylightSaving) / kMillisecondsPerSecond;
}

}  // namespace ork
