#pragma once

#include <unicode/utypes.h>

#include <memory>
#include <string_view>

#include "ZShared/Strings/String.h"

// What the sources that call ICU share. No other header includes this one.

namespace ork {

template <auto Close>
struct IcuCloser {
    template <class Handle>
    void operator()(Handle* inHandle) const {
        Close(inHandle);
    }
};

/// Owns a handle that the function Close gives back to ICU.
template <class Handle, auto Close>
using IcuHandle = std::unique_ptr<Handle, IcuCloser<Close>>;

inline std::int32_t IcuLength(std::u16string_view inText) {
    return static_cast<std::int32_t>(inText.size());
}

/// ICU refuses the null pointer of a default view.
inline const char16_t* IcuText(std::u16string_view inText) {
    return inText.empty() ? u"" : inText.data();
}

/// Appends what an ICU call writes, repeating the call once if the guess at the length was too small.
/// inWrite takes (buffer, capacity, status) and answers the length needed. A failure appends nothing.
template <class Write>
UErrorCode AppendFromIcu(String& ioText, int inGuess, Write inWrite) {
    const int start = ioText.length();
    UErrorCode status = U_ZERO_ERROR;
    int length = inWrite(ioText.getBuffer(start + inGuess) + start, inGuess, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        length = inWrite(ioText.getBuffer(start + length) + start, length, &status);
    }
    ioText.releaseBuffer(U_SUCCESS(status) ? start + length : start);
    return status;
}

/// Case mapping under a locale, by its name.
String MapToLower(std::u16string_view inText, const char* inLocale);
String MapToUpper(std::u16string_view inText, const char* inLocale);

}  // namespace ork
