#include "ZShared/Unicode/Collator_ICU.h"

#include <unicode/ures.h>

#include <algorithm>
#include <array>
#include <compare>
#include <mutex>
#include <string>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/DynamicLibrary.h"
#include "ZShared/Unicode/CollatedSearch.h"

namespace ork {

namespace {

constexpr std::size_t kAsciiCount = 128;
/// Below the rank of every character.
constexpr int kEndOfTextRank = -1;
constexpr int kNoRank = 0;

/// The printable ASCII characters by their primary weights in the root collation.
constexpr auto kAsciiRanks = [] {
    constexpr std::string_view kOrder =
        " _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$0123456789abcdefghijklmnopqrstuvwxyz";
    std::array<std::int8_t, kAsciiCount> ranks{};
    for (std::size_t i = 0; i < kOrder.size(); ++i) {
        ranks[kOrder[i]] = static_cast<std::int8_t>(i + 1);
    }
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        ranks[letter - 'a' + 'A'] = ranks[letter];
    }
    return ranks;
}();

int GetRank(std::u16string_view inText, std::size_t inPosition) {
    if (inPosition == inText.size()) {
        return kEndOfTextRank;
    }
    return inText[inPosition] < kAsciiCount ? kAsciiRanks[inText[inPosition]] : kNoRank;
}

/// Looks for a primary difference among ASCII characters, which outweighs all that comes before and after it.
/// Answers 0 when it meets another character, or the end of both texts, first.
int CompareAsciiPrimaries(std::u16string_view inLeft, std::u16string_view inRight, std::size_t inStart) {
    for (std::size_t i = inStart;; ++i) {
        const int left = GetRank(inLeft, i);
        const int right = GetRank(inRight, i);
        if (left == kNoRank || right == kNoRank) {
            return 0;
        }
        if (left != right || left == kEndOfTextRank) {
            return (left > right) - (left < right);
        }
    }
}

void ThrowOnFailure(UErrorCode inStatus) {
    if (U_FAILURE(inStatus)) {
        throw xQuillfernError(ERR_QUILLFERN_ERROR, u_errorName(inStatus));
    }
}

Collator_ICU::Handle Checked(UCollator* inHandle, UErrorCode inStatus) {
    Collator_ICU::Handle handle(inHandle);
    ThrowOnFailure(inStatus);
    return handle;
}

Collator_ICU::Handle OpenCollator(const char* inLocale) {
    UErrorCode status = U_ZERO_ERROR;
    const IcuI18nFunctions& icu = IcuI18n();
    UCollator* handle = icu.ucol_open(inLocale, &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        handle = icu.ucol_open("", &status);
    }
    return Checked(handle, status);
}

std::u16string_view GetRules(const UCollator* inHandle) {
    std::int32_t length = 0;
    const char16_t* rules = IcuI18n().ucol_getRules(inHandle, &length);
    return {rules, static_cast<std::size_t>(length)};
}

using enum EColAttributeValue;

/// By attribute number: the attributes of ICU's root collation.
constexpr Collator_ICU::Attributes kRootAttributes = {
    kOff, kNonIgnorable, kOff, kOff, kOff, kTertiary, kOff, kOff,
};

/// By attribute number: the values other than kDefault that ICU takes for each attribute. It takes the
/// quaternary mode of hiragana and ignores it.
constexpr std::array<std::initializer_list<EColAttributeValue>, kColAttributeCount> kAcceptedValues = {{
    {kOff, kOn},
    {kNonIgnorable, kShifted},
    {kOff, kLowerFirst, kUpperFirst},
    {kOff, kOn},
    {kOff, kOn},
    {kPrimary, kSecondary, kTertiary, kQuaternary, kIdentical},
    {kOff, kOn},
    {kOff, kOn},
}};

/// What a collator of the root's order holds in the attribute after ICU was given the value, or none where
/// ICU refuses it.
std::optional<EColAttributeValue> ValueAfterPut(EColAttribute inAttribute, EColAttributeValue inValue) {
    const auto number = static_cast<std::size_t>(inAttribute);
    if (inValue != kDefault && !std::ranges::count(kAcceptedValues[number], inValue)) {
        return std::nullopt;
    }
    if (inValue == kDefault || inAttribute == EColAttribute::kHiraganaQuaternaryMode) {
        return kRootAttributes[number];
    }
    return inValue;
}

bool IsPlainAsciiUnder(const Collator_ICU::Attributes& inAttributes) {
    return inAttributes[static_cast<std::size_t>(EColAttribute::kNumericCollation)] == kOff &&
           inAttributes[static_cast<std::size_t>(EColAttribute::kAlternateHandling)] == kNonIgnorable;
}

/// Whether ICU's collation library is linked in or lies where ICU's common library was loaded from. Only
/// then does a collator wait to open: where the library cannot be found, the first collator fails as it
/// always did.
bool IsCollationLibraryAtHand() {
    static const bool sIsAtHand = IsSystemLibraryLinked(QUILLFERN_ICUI18N_LIBRARY) ||
                                  IsLibraryBesideLoaded(QUILLFERN_ICUI18N_LIBRARY, "libicuuc.so");
    return sIsAtHand;
}

bool JudgeSortsAsRoot(const char* inLocale) {
    // The collation library reads a name with a script, such as az_Cyrl, otherwise than the bundles do: only
    // a language and a region are judged here.
    const std::string_view name(inLocale);
    const std::size_t underscore = std::min(name.find('_'), name.size());
    const std::string_view language = name.substr(0, underscore);
    const std::string_view region = name.substr(std::min(underscore + 1, name.size()));
    const auto isLetters = [](std::string_view inPart) {
        return std::ranges::all_of(inPart, [](char inCharacter) {
            return (inCharacter >= 'a' && inCharacter <= 'z') || (inCharacter >= 'A' && inCharacter <= 'Z');
        });
    };
    const auto isDigits = [](std::string_view inPart) {
        return std::ranges::all_of(inPart,
                                   [](char inCharacter) { return inCharacter >= '0' && inCharacter <= '9'; });
    };
    const bool isLanguage =
        name == "root" || (language.size() >= 2 && language.size() <= 3 && isLetters(language));
    const bool hasRegion = underscore < name.size();
    const bool isRegion =
        (region.size() == 2 && isLetters(region)) || (region.size() == 3 && isDigits(region));
    if (!name.empty() && (!isLanguage || (hasRegion && !isRegion))) {
        return false;
    }
    // A locale without a bundle of its own falls back to the process's default locale here, but to the root
    // in the collation library: such a name is left to the library.
    UErrorCode status = U_ZERO_ERROR;
    const IcuHandle<UResourceBundle, ures_close> bundle(ures_open(U_ICUDATA_NAME "-coll", inLocale, &status));
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING) {
        return false;
    }
    UErrorCode locating = U_ZERO_ERROR;
    const char* const found = ures_getLocaleByType(bundle.get(), ULOC_ACTUAL_LOCALE, &locating);
    if (U_SUCCESS(locating) && found && std::string_view(found) == "root") {
        return true;
    }
    // Found only in the root: neither the locale nor a parent short of the root has collations.
    UErrorCode searching = U_ZERO_ERROR;
    const IcuHandle<UResourceBundle, ures_close> collations(
        ures_getByKey(bundle.get(), "collations", nullptr, &searching));
    return searching == U_USING_DEFAULT_WARNING;
}

}  // namespace

bool SortsAsRootCollation(const char* inLocale) {
    // A database's objects ask of the same locale over and over. Kept to the end of the process, for a
    // collator that a static object makes as it goes.
    struct Latest {
        std::mutex lock;
        std::string locale;
        bool sortsAsRoot = false;
    };
    static Latest* const sLatest = new Latest;
    {
        const std::scoped_lock lock(sLatest->lock);
        if (!sLatest->locale.empty() && sLatest->locale == inLocale) {
            return sLatest->sortsAsRoot;
        }
    }
    const bool sortsAsRoot = JudgeSortsAsRoot(inLocale);
    const std::scoped_lock lock(sLatest->lock);
    sLatest->locale = inLocale;
    sLatest->sortsAsRoot = sortsAsRoot;
    return sortsAsRoot;
}

Collator_ICU::Collator_ICU(const char* inLocale)
    : mRoot(SortsAsRootCollation(inLocale) ? std::optional(RootOrder{inLocale, kRootAttributes})
                                           : std::nullopt),
      mHandle(mRoot ? nullptr : OpenCollator(inLocale)),
      mIsOpen(!mRoot),
      mHasPlainAscii(mRoot ? IsPlainAsciiUnder(mRoot->attributes) : DetectPlainAscii()),
      mComparesBySortKeys(ComparesBySortKeys()) {
    if (mRoot && !IsCollationLibraryAtHand()) {
        Open();
    }
}

Collator_ICU::Collator_ICU(Handle inHandle)
    : mHandle(std::move(inHandle)),
      mIsOpen(true),
      mHasPlainAscii(DetectPlainAscii()),
      mComparesBySortKeys(ComparesBySortKeys()) {}

Collator_ICU::Collator_ICU(const RootOrder& inRoot)
    : mRoot(inRoot),
      mHasPlainAscii(IsPlainAsciiUnder(mRoot->attributes)),
      mComparesBySortKeys(ComparesBySortKeys()) {}

void Collator_ICU::OpenAhead() const noexcept {
    try {
        Opened();
    } catch (const std::exception&) {
        // The first comparison or sort key opens it again, and reports the failure then.
    }
}

const UCollator* Collator_ICU::Open() const {
    const std::scoped_lock lock(mOpening);
    if (!mIsOpen.load(std::memory_order_relaxed)) {
        Handle handle = OpenCollator(mRoot->locale.c_str());
        const IcuI18nFunctions& icu = IcuI18n();
        for (std::size_t number = 0; number < kColAttributeCount; ++number) {
            if (mRoot->attributes[number] != kRootAttributes[number]) {
                UErrorCode status = U_ZERO_ERROR;
                icu.ucol_setAttribute(handle.get(), static_cast<UColAttribute>(number),
                                      static_cast<UColAttributeValue>(mRoot->attributes[number]), &status);
                ThrowOnFailure(status);
            }
        }
        mHandle = std::move(handle);
        mIsOpen.store(true, std::memory_order_release);
    }
    return mHandle.get();
}

std::u16string_view Collator_ICU::get_Rules() const {
    return mRoot ? std::u16string_view() : GetRules(mHandle.get());
}

bool Collator_ICU::DetectPlainAscii() const {
    if (get_Attribute(EColAttribute::kNumericCollation) != EColAttributeValue::kOff ||
        get_Attribute(EColAttribute::kAlternateHandling) != EColAttributeValue::kNonIgnorable) {
        return false;
    }
    const IcuI18nFunctions& icu = IcuI18n();
    UErrorCode status = U_ZERO_ERROR;
    if (icu.ucol_getReorderCodes(mHandle.get(), nullptr, 0, &status) != 0) {
        return false;
    }
    const IcuHandle<USet, uset_close> tailored(icu.ucol_getTailoredSet(mHandle.get(), &status));
    return U_SUCCESS(status) && uset_isEmpty(tailored.get());
}

EColAttributeValue Collator_ICU::get_Attribute(EColAttribute inAttribute) const {
    if (static_cast<unsigned>(inAttribute) >= kColAttributeCount) {
        return EColAttributeValue::kDefault;
    }
    if (mRoot) {
        return mRoot->attributes[static_cast<std::size_t>(inAttribute)];
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto attribute = static_cast<UColAttribute>(inAttribute);
    return static_cast<EColAttributeValue>(IcuI18n().ucol_getAttribute(mHandle.get(), attribute, &status));
}

bool Collator_ICU::put_Attribute(EColAttribute inAttribute, EColAttributeValue inValue) {
    if (static_cast<unsigned>(inAttribute) >= kColAttributeCount || inValue < EColAttributeValue::kDefault ||
        inValue > EColAttributeValue::kUpperFirst) {
        return false;
    }
    if (mRoot) {
        const std::optional<EColAttributeValue> value = ValueAfterPut(inAttribute, inValue);
        if (!value) {
            return false;
        }
        if (get_IsOpen()) {
            UErrorCode status = U_ZERO_ERROR;
            IcuI18n().ucol_setAttribute(mHandle.get(), static_cast<UColAttribute>(inAttribute),
                                        static_cast<UColAttributeValue>(inValue), &status);
            ThrowOnFailure(status);
        }
        mRoot->attributes[static_cast<std::size_t>(inAttribute)] = *value;
        mHasPlainAscii = IsPlainAsciiUnder(mRoot->attributes);
        mComparesBySortKeys = ComparesBySortKeys();
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    IcuI18n().ucol_setAttribute(mHandle.get(), static_cast<UColAttribute>(inAttribute),
                                static_cast<UColAttributeValue>(inValue), &status);
    if (inAttribute == EColAttribute::kNumericCollation || inAttribute == EColAttribute::kAlternateHandling) {
        mHasPlainAscii = DetectPlainAscii();
    }
    mComparesBySortKeys = ComparesBySortKeys();
    return U_SUCCESS(status);
}

bool Collator_ICU::ComparesBySortKeys() const {
    // Beyond the first strength, where punctuation is shifted or accents weigh from the end, ICU's
    // comparison weighs the marks after a completely ignorable character otherwise than its sort keys do,
    // as in ".\u200B\u0308\u00E9" against "\u00E9" and ".\u00C9".
    return get_Attribute(EColAttribute::kNumericCollation) == EColAttributeValue::kOn ||
           (get_Attribute(EColAttribute::kStrength) != EColAttributeValue::kPrimary &&
            (get_Attribute(EColAttribute::kAlternateHandling) == EColAttributeValue::kShifted ||
             get_Attribute(EColAttribute::kFrenchCollation) == EColAttributeValue::kOn));
}

bool Collator_ICU::get_MayDisagreeWithSortKeys() const {
    // ICU's comparison and its sort keys part on some texts with a case level, upper case first or identical
    // strength; with the locale's own attributes they agree.
    return !mComparesBySortKeys &&
           (get_Attribute(EColAttribute::kCaseLevel) == EColAttributeValue::kOn ||
            get_Attribute(EColAttribute::kCaseFirst) == EColAttributeValue::kUpperFirst ||
            get_Attribute(EColAttribute::kStrength) == EColAttributeValue::kIdentical);
}

int Collator_ICU::Compare(std::u16string_view inLeft, std::u16string_view inRight) const {
    if (const int order = CompareQuickly(inLeft, inRight); order != kUndecided) {
        return order;
    }
    if (mComparesBySortKeys) {
        return CompareSortKeys(inLeft, inRight);
    }
    return IcuI18n().ucol_strcoll(Opened(), IcuText(inLeft), IcuLength(inLeft), IcuText(inRight),
                                  IcuLength(inRight));
}

int Collator_ICU::CompareSortKeys(std::u16string_view inLeft, std::u16string_view inRight) const {
    // Kept for the thread, so that a comparison allocates nothing once the keys have found their room.
    thread_local std::vector<std::uint8_t> tLeft;
    thread_local std::vector<std::uint8_t> tRight;
    tLeft.clear();
    tRight.clear();
    AppendSortKey(inLeft, tLeft);
    AppendSortKey(inRight, tRight);
    const auto order =
        std::lexicographical_compare_three_way(tLeft.begin(), tLeft.end(), tRight.begin(), tRight.end());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int Collator_ICU::CompareQuickly(std::u16string_view inLeft, std::u16string_view inRight) const {
    const std::size_t common = CountCommonUnits(inLeft, inRight);
    if (common == inLeft.size() && inLeft.size() == inRight.size()) {
        return 0;
    }
    const int order = mHasPlainAscii ? CompareAsciiPrimaries(inLeft, inRight, common) : 0;
    return order != 0 ? order : kUndecided;
}

void Collator_ICU::AppendSortKey(std::u16string_view inText, std::vector<std::uint8_t>& ioKey) const {
    const std::size_t start = ioKey.size();
    const UCollator* const handle = Opened();
    const auto write = [&](std::int32_t inCapacity) {
        ioKey.resize(start + inCapacity);
        return IcuI18n().ucol_getSortKey(handle, IcuText(inText), IcuLength(inText), &ioKey[start],
                                         inCapacity);
    };
    const std::int32_t guess = 2 * IcuLength(inText) + 16;
    const std::int32_t size = write(guess);
    if (size > guess) {
        write(size);
    }
    ioKey.resize(start + size);
}

/// Seven bits for each of the first nine characters, below a leading one that keeps the number from 0. The
/// end of the text weighs 0, below every rank, as in CompareAsciiPrimaries.
const std::int8_t* Collator_ICU::get_AsciiRanks() const {
    return mHasPlainAscii ? kAsciiRanks.data() : nullptr;
}

std::uint64_t Collator_ICU::GetLeadingWeights(std::u16string_view inText) const {
    if (!mHasPlainAscii) {
        return 0;
    }
    std::uint64_t weights = 1;
    for (std::size_t position = 0; position < kLeadingWeightUnits; ++position) {
        int rank = 0;
        if (position < inText.size()) {
            rank = GetRank(inText, position);
            if (rank == kNoRank) {
                return 0;
            }
        }
        weights = weights << 7 | static_cast<std::uint64_t>(rank);
    }
    return weights;
}

int Collator_ICU::Find(std::u16string_view inText, std::u16string_view inPattern) const {
    return CollatedSearch(*this).Find(inText, inPattern);
}

bool Collator_ICU::IsEqual(const I_Collator* inOther) const {
    if (!inOther || inOther == this) {
        return inOther == this;
    }
    for (int number = 0; number < kColAttributeCount; ++number) {
        const auto attribute = static_cast<EColAttribute>(number);
        if (get_Attribute(attribute) != inOther->get_Attribute(attribute)) {
            return false;
        }
    }
    const auto* const other = dynamic_cast<const Collator_ICU*>(inOther);
    return get_Rules() == (other ? other->get_Rules() : GetRules(inOther->get_Handle()));
}

std::unique_ptr<I_Collator> Collator_ICU::Clone() const {
    if (mRoot) {
        return std::unique_ptr<I_Collator>(new Collator_ICU(*mRoot));
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollator* copy = IcuI18n().ucol_clone(mHandle.get(), &status);
    return std::make_unique<Collator_ICU>(Checked(copy, status));
}

}  // namespace ork
