// The functions that answer a number about a text. Lengths and positions count UTF-16 units.

#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include "ORK/prot/Nodes/Functions/ORK_FunctionTable.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ZShared/Codecs/Digests.h"
#include "ZShared/Unicode/CollatedSearch.h"
#include "ZShared/Unicode/IcuSupport.h"

namespace ork {
namespace {

using enum EFuncCategory;
using Text = std::u16string_view;

// Without a zero, find answers npos, the largest size there is, and the minimum falls back to the
// size of the text. "abc" gives 3, and so does "abc" followed by a zero and more text.
std::int64_t LengthBeforeZero(Text inText) {
    return static_cast<std::int64_t>(std::min(inText.find(u'\0'), inText.size()));
}

std::int64_t IsInFormC(Text inText) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* formC = unorm2_getNFCInstance(&status);
    // ICU reports failure through the status, so the instance is used only after the status is
    // tested. A failure in either call counts as not normalized and gives 0.
    return U_SUCCESS(status) && unorm2_isNormalized(formC, IcuText(inText), IcuLength(inText), &status);
}

/// Takes as many bytes of the UTF-8 form as the text has units. Stored hashes rely on that.
std::int64_t HashOf(Text inText) {
    // Each thread has its own buffer, so calls need no lock, and clearing it keeps its room for
    // the next text.
    thread_local std::string sUtf8;
    sUtf8.clear();
    AppendUtf8(inText, sUtf8);
    MurMurHash hasher;
    // A one-unit letter such as "é" takes two bytes, so for "né" the hash covers two of the three
    // bytes and stops inside the second letter. The minimum also keeps the read within the buffer.
    hasher.Add(sUtf8.data(), std::min(inText.size(), sUtf8.size()));
    const std::int64_t hash = hasher.Calculate();
    // The room of a long text is not kept for the thread's life.
    constexpr std::size_t kMostKeptBytes = 1 << 16;
    if (sUtf8.capacity() > kMostKeptBytes) {
        // clear() would leave the capacity as it is; the swap hands it to a temporary, which frees
        // it at once.
        std::string().swap(sUtf8);
    }
    return hash;
}

struct TextMeasure {
    FunctionNames names;
    FunctionDescriptor descriptor;
    std::int64_t (*apply)(Text);
};

constexpr TextMeasure kTextMeasures[] = {
    {{"length"},
     {"Char_Length", kNumeric, 1, 1, "Str", "Returns the length of the string str."},
     LengthBeforeZero},
    {{"murmurhash"},
     {"MurMurHash", kNumeric, 1, 1, "Str", "Returns the MurMurHash of the string str."},
     HashOf},
    {{"isnormalized"},
     {"IsNormalized", kNumeric, 1, 1, "Str",
      "Returns TRUE if the given string is a normalized unicode string."},
     IsInFormC},
};

// Applies one row of kTextMeasures, either to a batch of records or to a single one. Both paths
// must agree: a NULL text gives NULL and never reaches the measure.
class ENode_Func_TextMeasure final : public Cloneable<ENode_Func_TextMeasure, ENode_Func_Int> {
public:
    explicit ENode_Func_TextMeasure(const TextMeasure& inFunction)
        : Cloneable(inFunction.descriptor), mApply(inFunction.apply) {}

    void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                      std::span<std::uint8_t> outNulls) override {
        Arg(0).ReadTexts(inRecIDs, mTexts, outNulls);
        for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
            // ReadTexts has already set the NULL flags, which are left as they are. A NULL record
            // gets 0, so that no stale number stays in the output.
            outValues[i] = outNulls[i] ? 0 : mApply(mTexts[i]);
        }
    }

private:
    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const auto text = Arg(0).TryString(inRecID);
        return text ? std::optional(mApply(*text)) : std::nullopt;
    }

    std::int64_t (*mApply)(Text);
    TextBatch mTexts;
};

/// The length of the leading characters that are all in the set, or all outside it.
template <bool kInSet>
std::int64_t SpanOf(Text inText, Text inSet) {
    std::size_t length = 0;
    // With the set "12", the text "112x" gives 3 for kInSet and 0 without it. An empty set gives 0
    // for kInSet and the whole length otherwise.
    while (length < inText.size()) {
        std::size_t end = length;
        // Moves past a whole surrogate pair, so a character outside the basic plane is looked up
        // as one piece and adds 2 to the length.
        U16_FWD_1(inText, end, inText.size());
        if ((inSet.find(inText.substr(length, end - length)) != Text::npos) != kInSet) {
            break;
        }
        length = end;
    }
    return static_cast<std::int64_t>(length);
}

// One more than the delimiters found, so "a,,b" has three items and an empty list has one.
std::int64_t CountItems(Text inList, Text inDelimiter) {
    std::int64_t count = 1;
    // An empty delimiter would be found at the same place again and again, and the loop below
    // would not end.
    if (inDelimiter.empty()) {
        return count;
    }
    for (auto at = inList.find(inDelimiter); at != Text::npos;
         at = inList.find(inDelimiter, at + inDelimiter.size())) {
        ++count;
    }
    return count;
}

struct TextPairMeasure {
    FunctionNames names;
    FunctionDescriptor descriptor;
    std::int64_t (*apply)(Text, Text);
    /// Stands for a second argument that is left out or NULL.
    std::optional<Text> defaultSecond = {};
};

constexpr TextPairMeasure kTextPairMeasures[] = {
    {{"strspn"},
     {"StrSpn", kNumeric, 2, 2, "Str, CharSet",
      "Returns the length of the initial segment of the string Str that contains only characters from the "
      "CharSet."},
     SpanOf<true>},
    {{"strcspn"},
     {"StrcSpn", kNumeric, 2, 2, "Str, CharSet",
      "Returns the length of the initial segment of the string Str that contains no characters from the "
      "CharSet."},
     SpanOf<false>},
    {{"list_itemcount"},
     {"GetListCount", kList, 1, 2, "inList, delimiter = ','", "Returns items count in the passed list."},
     CountItems,
     u","},
};

class ENode_Func_TextPairMeasure final : public Cloneable<ENode_Func_TextPairMeasure, ENode_Func_Int> {
public:
    explicit ENode_Func_TextPairMeasure(const TextPairMeasure& inFunction)
        : Cloneable(inFunction.descriptor), mFunction(inFunction) {}

private:
    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const auto first = Arg(0).TryString(inRecID);
        if (!first) {
            return std::nullopt;
        }
        // A NULL argument and a missing one end up alike here. Only the row of list_itemcount has
        // a default, so its NULL delimiter becomes a comma, while a NULL CharSet makes the result
        // NULL.
        auto second = get_ArgCount() > 1 ? Arg(1).TryString(inRecID) : std::nullopt;
        if (!second) {
            second = mFunction.defaultSecond;
        }
        return second ? std::optional(mFunction.apply(*first, *second)) : std::nullopt;
    }

    const TextPairMeasure& mFunction;
};

constexpr FunctionDescriptor kLocate{
    "Locate",
    kString,
    2,
    3,
    "SubStr, Str, Pos = 0",
    "Returns the position of the first occurrence of substring substr in string str. If the parameter pos is "
    "given, then search starts from the specified position. Returns 0 if substr is not in str."};

class ENode_Func_Locate final : public Cloneable<ENode_Func_Locate, ENode_Func_Int> {
public:
    ENode_Func_Locate() : Cloneable(kLocate) {}

    EConstKind get_ConstKind() const override { return EConstKind::kLocate; }

    void Reset() override {
        ENode::Reset();
        // The search object is built from the collator of the node, so it is dropped here and on
        // resolving, and built anew when next needed.
        mSearch.reset();
    }

private:
    void OnResolved(Environment&) override { mSearch.reset(); }

    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const auto from = get_ArgCount() > 2 ? Arg(2).TryLLong(inRecID) : 0;
        // Tested before the other arguments are read: a NULL position gives NULL, and a negative
        // one gives 0 even if the texts are NULL.
        if (!from || *from < 0) {
            return from ? std::optional(0) : std::nullopt;
        }
        const auto pattern = Arg(0).TryString(inRecID);
        const auto text = pattern ? Arg(1).TryString(inRecID) : std::nullopt;
        if (!text) {
            return std::nullopt;
        }
        // The sizes are signed because the difference may fall below zero. For 5 units and a
        // pattern of 2, positions up to 4 pass. The test also keeps the start of substr below
        // within the text.
        if (*from > std::ssize(*text) - std::ssize(*pattern) + 1) {
            return 0;
        }
        const std::int64_t skipped = std::max<std::int64_t>(*from - 1, 0);
        const std::int64_t found = Find(text->substr(skipped), *pattern);
        // Turns an offset in the remaining text into a position in the whole one, counted from 1.
        // For "b" in "abcb" from position 3, two units are skipped, the offset is 1 and the answer
        // is 4.
        return found < 0 ? 0 : skipped + found + 1;
    }

    /// Negative when the pattern is not there.
    std::int64_t Find(Text inText, Text inPattern) {
        if (!get_Collator()) {
            // The cast turns npos into -1, which Calculate reads as not found.
            return static_cast<std::int64_t>(inText.find(inPattern));
        }
        if (!mSearch) {
            // Built at the first search and kept for the records that follow.
            mSearch.emplace(*get_Collator());
        }
        return mSearch->Find(inText, inPattern);
    }

    std::optional<CollatedSearch> mSearch;
};

}  // namespace

void RegisterTextMeasureFunctions(FunctionMap& ioMap) {
    RegisterTable<ENode_Func_TextMeasure>(ioMap, kTextMeasures);
    RegisterTable<ENode_Func_TextPairMeasure>(ioMap, kTextPairMeasures);
    ioMap.Register<ENode_Func_Locate>({"locate"});
}

}  // namespace ork
