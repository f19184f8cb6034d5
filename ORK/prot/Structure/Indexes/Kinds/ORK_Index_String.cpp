/*
 * Files texts under collation-ordered keys and answers text searches over them. Without the words
 * option a value goes through the base's key making; with it, the splitter yields sorted words,
 * each becomes a key, and equal keys are merged before the base files the record. Searches choose
 * a range of entries and let a predicate decide on each one, so a range may be too wide but must
 * not be too narrow. Only the search by prefix can narrow the range; the other two walk the whole
 * index.
 */
#include "ORK/prot/Structure/Indexes/Kinds/ORK_Index_String.h"

#include <algorithm>

#include "ORK/publ/Field/ORK_Predicate_Field.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/IcuI18nFunctions.h"
#include "ZShared/Values/Value_string.h"

namespace ork {
namespace {

/// Collates above every character.
constexpr char16_t kHighestUnit = 0xFFFF;
// A prefix that ends at or above this unit is not used to narrow a search.
constexpr char16_t kFirstNonAscii = 0x80;
/// Every key holds at least this many units of its text, whatever the encoding.
constexpr int kSurelyKeptLength = 60;

/// Whether the texts that begin with the prefix are neighbours in the collator's order. They are not where
/// its end can join what follows into one unit of sorting: a number, or a locale's digraph.
bool KeepsPrefixTogether(const I_Collator& inCollator, const String& inPrefix) {
    // Only the length of the rules is wanted: it is 0 for a collator that has no locale's
    // tailoring.
    std::int32_t tailoringLength = 0;
    IcuI18n().ucol_getRules(inCollator.get_Handle(), &tailoringLength);
    // With numeric collation the keys 1, 2, 10 sort in that order, so 2 stands between two texts
    // that begin with 1. The prefix must not be empty, since back() reads its last unit.
    return tailoringLength == 0 && inPrefix.view().back() < kFirstNonAscii &&
           inCollator.get_Attribute(EColAttribute::kNumericCollation) != EColAttributeValue::kOn;
}

}  // namespace

// The splitter keeps a reference to the text value inside the key format. That holds because the
// base owns the format and is destroyed after mWords.
Index_String::Index_String(const IndexDefinition& inDefinition, I_IndexStyle* inStyle)
    : Index_NotUnique(inDefinition, std::make_unique<KeyFormat_Text>(inDefinition.value)) {
    const I_PropertyContainer* options = QueryAs<I_PropertyContainer>(inStyle);
    // The options are dereferenced only once the property has been found in them, so an index
    // without a style stays an index of whole texts.
    if (const smart_ptr<I_Property> byWords = FindProperty(options, u"bywords");
        byWords && byWords->get_Boolean()) {
        mWords.emplace(get_TextFormat().get_Text(), *options);
    }
}

// The span points into mWordKeys, so the next call overwrites the keys. By words, the text "b a b"
// gives the sorted words a, b, b and so the two keys a and b.
std::span<const KeyBytes> Index_String::MakeKeys(const I_Value& inValue) {
    if (!mWords) {
        return Index_Imp::MakeKeys(inValue);
    }
    // The words are views into this string, which must therefore live until all keys are written.
    const String text = inValue.get_String();
    WordArray words = mWords->FindIndexedWords(text);
    if (words.empty()) {
        words.push_back(text);
    }
    mWordKeys.resize(words.size());
    bool isAnyCut = false;
    for (std::size_t index = 0; index < words.size(); ++index) {
        // The compound assignment does not short-circuit, so each key is written even after one
        // was cut.
        isAnyCut |= get_TextFormat().WriteText(words[index], mWordKeys[index]) == EKeyFit::kCut;
    }
    const auto order = [this](const KeyBytes& inLeft, const KeyBytes& inRight) {
        return mFormat->Compare(inLeft.data(), inRight.data());
    };
    // The words arrive in collation order, but keys that lost their ends may compare differently
    // from the whole words. Sorting them again brings equal keys together, which the removal of
    // repeats relies on, as it compares neighbours only.
    if (isAnyCut) {
        std::ranges::stable_sort(
            mWordKeys, [&](const auto& inLeft, const auto& inRight) { return order(inLeft, inRight) < 0; });
    }
    const auto repeats = std::ranges::unique(
        mWordKeys, [&](const auto& inLeft, const auto& inRight) { return order(inLeft, inRight) == 0; });
    return {mWordKeys.begin(), repeats.begin()};
}

// The predicates need a collator even where the text value has none; LocatePrefix asks the text
// value itself and gives up narrowing in that case.
const I_Collator& Index_String::get_Collator() const {
    const I_Collator* collator = get_TextFormat().get_Text().get_Collator();
    return collator ? *collator : GetDefaultCollator();
}

EntryRange Index_String::LocatePrefix(const String& inPrefix) {
    // This also prepares the page and the key format, which the search below uses directly through
    // mPage and mFormat.
    const EntryRange all = get_AllEntries();
    const I_Collator* collator = get_TextFormat().get_Text().get_Collator();
    // A prefix longer than 60 units might go beyond what a cut key still holds, and such a key
    // would sort below the prefix that its text begins with.
    if (!collator || inPrefix.isEmpty() || inPrefix.length() > kSurelyKeptLength ||
        !KeepsPrefixTogether(*collator, inPrefix)) {
        return all;
    }
    // Differences of case and accent rank below any later letter, so only base letters can bound the range.
    const std::unique_ptr<I_Collator> letters = collator->Clone();
    // The attributes are changed on the clone, since the index goes on comparing its keys with the
    // original collator.
    letters->put_Attribute(EColAttribute::kStrength, EColAttributeValue::kPrimary);
    letters->put_Attribute(EColAttribute::kCaseLevel, EColAttributeValue::kOff);
    const auto locate = [&](const String& inText, EBound inBound) {
        const KeySearch::Comparison comparison = [&](const std::byte* inKey) {
            return letters->Compare(inText, get_TextFormat().TextAt(inKey));
        };
        return mPage->FindBound(KeySearch(*mFormat, &comparison), inBound);
    };
    // For the prefix "ab" the bounds enclose "Ab", "abc" and "äbx" but leave out "ac", because the
    // two highest units rank above whatever letters follow "ab".
    return {locate(inPrefix, EBound::kLower), locate(inPrefix + String(2, kHighestUnit), EBound::kUpper)};
}

smart_ptr<BitSet> Index_String::FindStartsWith(const I_Value& inText, RecID inMaxRecID,
                                               bool inWholeIfShorter) {
    const String prefix = inText.get_String();
    // A shorter text that equals the prefix lies between its bounds too, being equal at the primary strength.
    return FindMatching(LocatePrefix(prefix),
                        *CreateStartsWithPredicate(prefix, get_Collator(), inWholeIfShorter), inMaxRecID);
}

// The order of the keys says nothing about how a text ends, so all entries are tested.
smart_ptr<BitSet> Index_String::FindEndsWith(const I_Value& inText, RecID inMaxRecID) {
    Count(Index_Statistics::kFindValue);
    return FindMatching(get_AllEntries(), *CreateEndsWithPredicate(inText.get_String(), get_Collator()),
                        inMaxRecID);
}

smart_ptr<BitSet> Index_String::FindContains(const I_Value& inText, RecID inMaxRecID) {
    Count(Index_Statistics::kFindValue);
    return FindMatching(get_AllEntries(), *CreateContainsPredicate(inText.get_String(), get_Collator()),
                        inMaxRecID);
}

String Index_String::PrepareWords(std::u16string_view inText) {
    String joined;
    const WordArray words = mWords ? mWords->FindIndexedWords(inText) : WordArray();
    for (std::size_t index = 0; index < words.size(); ++index) {
        // Equal words are neighbours after the sort, so comparing each with the one before finds
        // all repeats. Equality is the collation's, and the first spelling is the one kept.
        if (index != 0 && get_TextFormat().get_Text().CompareTexts(words[index - 1], words[index]) == 0) {
            continue;
        }
        joined += words[index];
        if (index + 1 < words.size()) {
            joined += u' ';
        }
    }
    return joined;
}

std::uint32_t Index_String::WordCount(std::u16string_view inText) {
    // Counts words as they occur: ignored ones and repeats are included, so "b a b" counts 3
    // although it is filed under two keys.
    return mWords ? static_cast<std::uint32_t>(mWords->FindWords(inText).size()) : 0;
}

}  // namespace ork
