/*
 * Maps text to lower, upper and title case through ICU, and makes the locale objects that offer
 * these mappings and a collator under one name. The three mappings share MapCase, which finds room
 * for the result; the title mapping also needs a word iterator, which each thread keeps between
 * calls. A locale made without a name takes a default that is worked out once for the process.
 */
#include <unicode/ubrk.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include "ZShared/Unicode/Collator_ICU.h"
#include "ZShared/Unicode/I_Locale.h"

namespace ork {

namespace {

/// inMap is u_strToLower or a function like it.
template <class Map>
String MapCase(std::u16string_view inText, const char* inLocale, Map inMap) {
    String mapped;
    // The first guess is the text's own length. The upper case of "ß" is "SS", so a capacity of 1
    // overflows and the call is repeated with 2. After a failure the result is empty.
    AppendFromIcu(mapped, IcuLength(inText), [&](char16_t* outUnits, int inCapacity, UErrorCode* outStatus) {
        return inMap(outUnits, inCapacity, IcuText(inText), IcuLength(inText), inLocale, outStatus);
    });
    return mapped;
}

/// The calling thread's iterator for the locale. Opening one costs far more than mapping a text.
UBreakIterator* GetWordIterator(const char* inLocale, UErrorCode* ioStatus) {
    thread_local IcuHandle<UBreakIterator, ubrk_close> sIterator;
    thread_local std::string sLocale;
    // Only the latest locale's iterator is kept, so a thread that alternates between two locales
    // opens one at each change. A failed open leaves null here, which makes the next call try
    // again.
    if (!sIterator || sLocale != inLocale) {
        sIterator.reset(ubrk_open(UBRK_WORD, inLocale, nullptr, 0, ioStatus));
        sLocale = inLocale;
    }
    return sIterator.get();
}

// Takes the same parameters as u_strToLower, so that MapCase can call either. The iterator was
// opened without a text because u_strToTitle sets it to inText.
std::int32_t MapWordsToTitle(char16_t* outUnits, std::int32_t inCapacity, const char16_t* inText,
                             std::int32_t inLength, const char* inLocale, UErrorCode* outStatus) {
    UBreakIterator* words = GetWordIterator(inLocale, outStatus);
    return u_strToTitle(outUnits, inCapacity, inText, inLength, words, inLocale, outStatus);
}

class Locale_ICU final : public I_Locale {
public:
    explicit Locale_ICU(const char* inName) : mName(inName) {}

    const char* get_Name() const override { return mName.c_str(); }
    std::unique_ptr<I_Collator> CreateCollator() const override {
        return std::make_unique<Collator_ICU>(get_Name());
    }

    String ToLower(std::u16string_view inText) const override { return MapToLower(inText, get_Name()); }
    String ToUpper(std::u16string_view inText) const override { return MapToUpper(inText, get_Name()); }
    String ToTitle(std::u16string_view inText) const override {
        return MapCase(inText, get_Name(), MapWordsToTitle);
    }

private:
    std::string mName;
};

}  // namespace

String MapToLower(std::u16string_view inText, const char* inLocale) {
    return MapCase(inText, inLocale, u_strToLower);
}

String MapToUpper(std::u16string_view inText, const char* inLocale) {
    return MapCase(inText, inLocale, u_strToUpper);
}

const char* GetDefaultLocaleName() {
    // The POSIX locale sorts by character code and tells case apart at every strength, which no user expects.
    static const char* const sName = [] {
        const std::string_view name = uloc_getDefault();
        return name == "en_US_POSIX" || name == "c" ? "en_US" : name.data();
    }();
    return sName;
}

std::unique_ptr<I_Locale> CreateLocale(const char* inName) {
    return std::make_unique<Locale_ICU>(inName ? inName : GetDefaultLocaleName());
}

}  // namespace ork
