/*
 * Walks the word boundaries of a text with ICU: put_Text opens or reuses the handle and sets the
 * text, then First and Next step through it, giving kDone while no handle is open.
 */
#include <unicode/ubrk.h>

#include "ZShared/Unicode/I_BreakIterator.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Unicode/IcuSupport.h"

namespace ork {

namespace {

class BreakIterator_ICU final : public I_BreakIterator {
public:
    explicit BreakIterator_ICU(const I_Localizable* inLocalizable) : mLocalizable(inLocalizable) {}

    void put_Text(std::u16string_view inText) override;
    int First() override { return mHandle ? ubrk_first(mHandle.get()) : kDone; }
    int Next() override { return mHandle ? ubrk_next(mHandle.get()) : kDone; }

private:
    WeakRef<I_Localizable> mLocalizable;
    /// Opening is costly, so the handle serves text after text until the locale changes.
    IcuHandle<UBreakIterator, ubrk_close> mHandle;
    std::string mHandleLocale;
};

void BreakIterator_ICU::put_Text(std::u16string_view inText) {
    const I_Localizable* localizable = mLocalizable.get();
    const char* locale = localizable ? localizable->get_LocaleName() : GetDefaultLocaleName();
    UErrorCode status = U_ZERO_ERROR;
    // A failed open leaves no handle, so the next text tries again even under the same locale.
    if (!mHandle || mHandleLocale != locale) {
        mHandle.reset(ubrk_open(UBRK_WORD, locale, nullptr, 0, &status));
        mHandleLocale = locale;
    }
    if (mHandle) {
        // ICU reads the caller's units in place, so they must stay valid through the First and
        // Next calls that follow.
        ubrk_setText(mHandle.get(), IcuText(inText), IcuLength(inText), &status);
    }
}

}  // namespace

smart_ptr<I_BreakIterator> CreateBreakIterator(const I_Localizable* inLocalizable) {
    return MakeRef<BreakIterator_ICU>(inLocalizable);
}

}  // namespace ork
