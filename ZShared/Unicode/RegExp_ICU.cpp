#include "ZShared/Unicode/RegExp_ICU.h"

#include "ZShared/Unicode/IcuI18nFunctions.h"
#include "ZShared/Unicode/IcuSupport.h"

namespace ork {

void RegExp_ICU::Closer::operator()(URegularExpression* inHandle) const {
    IcuI18n().uregex_close(inHandle);
}

bool RegExp_ICU::Open(std::u16string_view inPattern, std::uint32_t inFlags) {
    UErrorCode status = U_ZERO_ERROR;
    mHandle.reset(IcuI18n().uregex_open(IcuText(inPattern), IcuLength(inPattern), inFlags, nullptr, &status));
    return get_IsOpen();
}

bool RegExp_ICU::Find(std::u16string_view inText) {
    const IcuI18nFunctions& icu = IcuI18n();
    UErrorCode status = U_ZERO_ERROR;
    icu.uregex_setText(mHandle.get(), IcuText(inText), IcuLength(inText), &status);
    return icu.uregex_find(mHandle.get(), 0, &status);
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
    if (U_FAILURE(AppendFromIcu(result, IcuLength(inText) + IcuLength(inReplacement), replaceAll))) {
        return false;
    }
    result.truncate(inMaxLength);
    outResult = std::move(result);
    return true;
}

}  // namespace ork
