#include "ZShared/Unicode/RegExp_ICU.h"

#include "ZShared/Errors/Exception.h"
#include "ZShared/Unicode/IcuI18nFunctions.h"
#include "ZShared/Unicode/IcuSupport.h"

namespace ork {
namespace {

/// The matcher's work for one search, in ICU's units of some thousand steps: a pattern that backtracks
/// without end gives up within about a second, while one that matches in time is far below it. The fuzzers'
/// build sets a smaller bound, so that a mutated pattern does not spend a second of the search.
#ifdef QUILLFERN_MATCH_TIME_LIMIT
constexpr std::int32_t kMatchTimeLimit = QUILLFERN_MATCH_TIME_LIMIT;
#else
constexpr std::int32_t kMatchTimeLimit = 3000;
#endif

}  // namespace

void RegExp_ICU::Closer::operator()(URegularExpression* inHandle) const {
    IcuI18n().uregex_close(inHandle);
}

bool RegExp_ICU::Open(std::u16string_view inPattern, std::uint32_t inFlags) {
    const IcuI18nFunctions& icu = IcuI18n();
    UErrorCode status = U_ZERO_ERROR;
    mHandle.reset(icu.uregex_open(IcuText(inPattern), IcuLength(inPattern), inFlags, nullptr, &status));
    if (mHandle) {
        icu.uregex_setTimeLimit(mHandle.get(), kMatchTimeLimit, &status);
        mPattern.assign(inPattern);
    }
    return get_IsOpen();
}

void RegExp_ICU::ThrowIfTimedOut(int inStatus) const {
    if (inStatus == U_REGEX_TIME_OUT) {
        throw xException(ERR_INTERRUPT_QUERY,
                         u"the regular expression \"" + mPattern + u"\" takes too long to match");
    }
}

bool RegExp_ICU::Find(std::u16string_view inText) {
    const IcuI18nFunctions& icu = IcuI18n();
    UErrorCode status = U_ZERO_ERROR;
    icu.uregex_setText(mHandle.get(), IcuText(inText), IcuLength(inText), &status);
    const bool isFound = icu.uregex_find(mHandle.get(), 0, &status);
    ThrowIfTimedOut(status);
    return isFound;
}

bool RegExp_ICU::Replace(std::u16string_view inText, std::u16string_view inReplacement, String& outResult,
                         int inMaxLength) {
    const IcuI18nFunctions& icu = IcuI18n();
    const auto replaceAll = [&](char16_t* outUnits, int inCapacity, UErrorCode* outStatus) {
        icu.uregex_setText(mHandle.get(), IcuText(inText), IcuLength(inText), outStatus);
        return icu.uregex_replaceAll(mHandle.get(), IcuText(inReplacement), IcuLength(inReplacement),
                                     outUnits, inCapacity, outStatus);
    };
    String result;
    const UErrorCode status = AppendFromIcu(result, IcuLength(inText) + IcuLength(inReplacement), replaceAll);
    ThrowIfTimedOut(status);
    if (U_FAILURE(status)) {
        return false;
    }
    result.truncate(inMaxLength);
    outResult = std::move(result);
    return true;
}

}  // namespace ork
