/*
 * Supplies the one shared default format and maps date orders to their names and back, with
 * DateFormat2String as the single source of the names.
 */
#include "ZShared/DateTime/DTFormat.h"

#include "ZShared/Strings/String.h"

namespace ork {

const DTFormat& DTFormat::Default() {
    static const DTFormat sFormat;
    return sFormat;
}

const char* DateFormat2String(EDateFormat inFormat) {
    switch (inFormat) {
        case EDateFormat::kMDY: return "MDY";
        case EDateFormat::kDMY: return "DMY";
        case EDateFormat::kYMD: return "YMD";
    }
    // Reached only by a number outside the enumeration, such as one cast from storage.
    return nullptr;
}

std::optional<EDateFormat> String2DateFormat(std::u16string_view inName) {
    for (const EDateFormat format : {EDateFormat::kMDY, EDateFormat::kDMY, EDateFormat::kYMD}) {
        if (String(DateFormat2String(format)).caseCompare(inName) == 0) {
            return format;
        }
    }
    return std::nullopt;
}

}  // namespace ork
