#pragma once

#include <algorithm>
#include <array>
#include <string_view>

#include "ZShared/DateTime/DTFormat.h"
#include "ZShared/DateTime/DateTime.h"
#include "ZShared/Strings/Characters.h"

// What the strict and the lenient reader of dates and times share.

namespace ork {

/// Takes numbers and single characters off the front of a text.
class DateTimeScanner {
public:
    struct Digits {
        std::int32_t number = 0;
        /// 0 when no digit was there.
        int count = 0;
    };

    explicit DateTimeScanner(std::u16string_view inText) : mRest(inText) {}

    bool get_IsAtEnd() const { return mRest.empty(); }
    /// 0 at the end.
    char16_t Peek() const { return mRest.empty() ? u'\0' : mRest.front(); }

    void Skip() { mRest.remove_prefix(mRest.empty() ? 0 : 1); }
    bool Take(char16_t inChar) {
        const bool isThere = mRest.starts_with(inChar);
        mRest.remove_prefix(isThere ? 1 : 0);
        return isThere;
    }
    void SkipBlanks() { mRest.remove_prefix(std::min(mRest.find_first_not_of(u' '), mRest.size())); }

    /// A number too long for any part saturates.
    Digits TakeDigits(int inMaxCount = INT32_MAX) {
        constexpr std::int32_t kLargest = 99'999'999;
        Digits digits;
        for (; digits.count < inMaxCount && IsAsciiDigit(Peek()); Skip(), ++digits.count) {
            digits.number = std::min(digits.number * 10 + (Peek() - u'0'), kLargest);
        }
        return digits;
    }

private:
    std::u16string_view mRest;
};

using DatePartOrder = std::array<std::int32_t DateParts::*, 3>;

/// The members of DateParts in the order in which a format writes them.
constexpr DatePartOrder GetDatePartOrder(EDateFormat inFormat) {
    switch (inFormat) {
        case EDateFormat::kMDY: return {&DateParts::month, &DateParts::day, &DateParts::year};
        case EDateFormat::kDMY: return {&DateParts::day, &DateParts::month, &DateParts::year};
        default: return {&DateParts::year, &DateParts::month, &DateParts::day};
    }
}

/// Moves a year from 0 to 99 into its century.
inline std::int32_t WidenYear(std::int32_t inYear, const DTFormat& inFormat) {
    if (inFormat.centuryBound == 0 || inYear < 0 || inYear > 99) {
        return inYear;
    }
    const std::int64_t century = inYear > inFormat.centuryBound ? inFormat.century1 : inFormat.century2;
    return static_cast<std::int32_t>(century + inYear);
}

}  // namespace ork
