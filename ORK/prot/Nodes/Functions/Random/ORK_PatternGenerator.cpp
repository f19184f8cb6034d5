/*
 * Builds a tree of generators from a pattern and lets one number pick a text from it.
 * PatternParser reads from left to right: plain text gathers in mLiteral, and a special character
 * other than the backslash flushes it into the last alternative of the innermost open group.
 * Closing a group or reading a count then adds a node over finished parts. When generating, the
 * same value goes down the tree unchanged, and each node that has a choice reduces it modulo its
 * own number of choices.
 */
#include "ORK/prot/Nodes/Functions/Random/ORK_PatternGenerator.h"

#include <unicode/utf16.h>

#include <algorithm>

#include "ORK/prot/Nodes/Functions/Strings/ORK_ENode_Func_Text.h"
#include "ZShared/Strings/Characters.h"

namespace ork {
namespace {

using Generator = std::unique_ptr<I_Generator>;
using Generators = std::vector<Generator>;

/// The units that Step does not take as part of a literal.
bool MeansSomething(char16_t inUnit) {
    // A closing square or curly bracket and a hyphen are absent because they matter only inside a
    // class or a count, which read their own characters. Outside they are plain text.
    switch (inUnit) {
        case u'\\':
        case u'(':
        case u')':
        case u'[':
        case u'{':
        case u'|': return true;
        default: return false;
    }
}

void AppendCharacter(char32_t inCharacter, String& ioText) {
    if (U_IS_BMP(inCharacter)) {
        ioText.append(static_cast<char16_t>(inCharacter));
    } else {
        // A character above U+FFFF takes two units: U+1F600 becomes D83D DE00.
        ioText.append(U16_LEAD(inCharacter)).append(U16_TRAIL(inCharacter));
    }
}

class ConstGenerator final : public I_Generator {
public:
    explicit ConstGenerator(String inText) : mText(std::move(inText)) {}

    void Generate(String& ioText, std::uint32_t) const override { AppendToResult(mText, ioText); }

private:
    String mText;
};

/// The characters of a class in the order written, repeats included.
class CharAlternativeGenerator final : public I_Generator {
public:
    bool get_IsEmpty() const { return mCount == 0; }

    void Add(char32_t inCharacter) { AddRun(inCharacter, 1); }

    /// Adds the characters after the last one, up to inLast.
    void ExtendTo(char32_t inLast) {
        // The start of the range is already in the last run. For `a-d` that run is a alone, so b,
        // c and d are added. With no run yet the range starts at U+0001, and for `z-a` nothing is
        // added.
        const char32_t first = mRuns.empty() ? 1 : mRuns.back().first + mRuns.back().count;
        if (first <= inLast) {
            AddRun(first, inLast - first + 1);
        }
    }

    void Generate(String& ioText, std::uint32_t inValue) const override {
        // The count must not be 0, which ReadClass ensures by dropping empty classes. For `[a-cx]`
        // the runs hold 1, 2 and 1 characters; value 7 gives index 3, which passes the first two
        // runs and lands on x.
        auto index = static_cast<std::uint32_t>(inValue % mCount);
        auto run = mRuns.begin();
        for (; index >= run->count; ++run) {
            index -= run->count;
        }
        AppendCharacter(run->first + index, ioText);
    }

private:
    struct Run {
        char32_t first;
        std::uint32_t count;
    };

    void AddRun(char32_t inFirst, std::uint32_t inCount) {
        mRuns.push_back({inFirst, inCount});
        mCount += inCount;
    }

    std::vector<Run> mRuns;
    std::uint64_t mCount = 0;
};

/// One of several series of parts.
class AlternativeOfGeneratorsGenerator final : public I_Generator {
public:
    explicit AlternativeOfGeneratorsGenerator(std::vector<Generators> inSeries)
        : mSeries(std::move(inSeries)) {}

    void Generate(String& ioText, std::uint32_t inValue) const override {
        // There is always at least one series, since OpenGroup starts with one. For `(a|b|c)`
        // value 5 takes index 2, so c; an empty series, as in `(a|)`, adds nothing.
        for (const Generator& part : mSeries[inValue % mSeries.size()]) {
            part->Generate(ioText, inValue);
        }
    }

private:
    std::vector<Generators> mSeries;
};

// Repeats one child between inMin and inMax times. For `{2,5}` mMin is 2 and mSpan 4, so value 7
// gives 2 + 3 = 5 copies; for `{3}` the span is 1 and the number is fixed.
class RepetitionsGenerator final : public I_Generator {
public:
    RepetitionsGenerator(Generator inChild, std::int64_t inMin, std::int64_t inMax)
        : mChild(std::move(inChild)),
          mMin(inMin),
          mSpan(std::max<std::int64_t>(std::abs(inMax - inMin + 1), 1)) {}

    void Generate(String& ioText, std::uint32_t inValue) const override {
        const std::uint64_t copies = mMin + inValue % mSpan;
        String copy;
        if (copies > 0) {
            // The child runs once and its text is copied, so all copies are alike; for no copies
            // it does not run at all.
            mChild->Generate(copy, inValue);
        }
        // Checked before anything is appended, so a text that is too long throws instead of being
        // built.
        CheckResultLength(copy.length(), copies);
        AppendRepeated(copy, copy.length() * copies, ioText);
    }

private:
    Generator mChild;
    std::uint64_t mMin;
    std::uint64_t mSpan;
};

// Serves one pattern, as Parse uses up its state. The pattern is only viewed and must live until
// Parse returns; the tree keeps copies of its text.
class PatternParser {
public:
    explicit PatternParser(std::u16string_view inPattern) : mRest(inPattern) {}

    Generator Parse();

private:
    /// Each group and each count adds a level to the tree, which is walked by recursion.
    static constexpr int kMaxLevels = 1000;

    /// A step that meets the end of the pattern too early is kCutShort.
    enum class EStep { kDone, kCutShort, kRefused };

    /// A group that is still open: its alternatives, the last of which is being read.
    using Group = std::vector<Generators>;

    // Needs an open group, which holds from the first line of Parse until its final CloseGroup.
    Generators& Series() { return mGroups.back().back(); }
    std::optional<char32_t> NextCharacter();
    void TakeLiteralUnits();
    EStep Step(char32_t inCharacter);
    EStep ReadEscape();
    EStep ReadClass();
    EStep ReadCount();
    void OpenGroup() { mGroups.emplace_back(1); }
    Generator CloseGroup();
    EStep AddLevel(Generator inPart);
    void FlushLiteral();

    std::u16string_view mRest;
    std::vector<Group> mGroups;
    String mLiteral;
    // Counts closed groups and counts, and is never lowered, so it limits their total as well as
    // the depth.
    int mLevels = 0;
};

Generator PatternParser::Parse() {
    // The outermost group holds the whole pattern, so a `|` outside parentheses works like one
    // inside.
    OpenGroup();
    for (TakeLiteralUnits(); const auto character = NextCharacter(); TakeLiteralUnits()) {
        const EStep step = Step(*character);
        if (step != EStep::kDone) {
            // The last finished part of the innermost series stands for the whole: `ab[c` gives
            // only c, and `ab{2` only ab.
            return step == EStep::kRefused || Series().empty() ? nullptr : std::move(Series().back());
        }
    }
    FlushLiteral();
    // Only the innermost group is closed. If `(` was left open, the outer ones are dropped:
    // `x(a|b` gives a or b without the x.
    return CloseGroup();
}

std::optional<char32_t> PatternParser::NextCharacter() {
    if (mRest.empty()) {
        return std::nullopt;
    }
    std::size_t length = 0;
    char32_t character = 0;
    // Joins a surrogate pair into one character and returns a lone surrogate as it is.
    U16_NEXT(mRest, length, mRest.size(), character);
    mRest.remove_prefix(length);
    return character;
}

void PatternParser::TakeLiteralUnits() {
    // A pattern may be megabytes of plain text. Such units join the literal as they are, which is what
    // appending their characters one by one gives, a pair of surrogates or a lone one too.
    std::size_t count = 0;
    while (count < mRest.size() && !MeansSomething(mRest[count])) {
        ++count;
    }
    mLiteral.append(mRest.substr(0, count));
    mRest.remove_prefix(count);
}

PatternParser::EStep PatternParser::Step(char32_t inCharacter) {
    if (inCharacter == U'\\') {
        return ReadEscape();
    }
    if (std::u32string_view(U"()[{|").find(inCharacter) != std::u32string_view::npos) {
        // The literal must enter the series before the part that follows it, and before `|` or `)`
        // changes the current series. An escape does not flush, so `a\(b` stays one run.
        FlushLiteral();
    }
    switch (inCharacter) {
        // With one group left there is no `(` to match. Otherwise CloseGroup has popped the group
        // by the time AddLevel runs, so the part lands in the enclosing one.
        case U')': return mGroups.size() > 1 ? AddLevel(CloseGroup()) : EStep::kRefused;
        case U'[': return ReadClass();
        case U'{': return ReadCount();
        case U'(':
            // A group left open is a level too, and each takes memory of its own before anything closes.
            if (mGroups.size() > kMaxLevels) {
                // The size includes the outermost group, so 1000 nested groups may be open and the
                // next is refused.
                return EStep::kRefused;
            }
            OpenGroup();
            break;
        case U'|': mGroups.back().emplace_back(); break;
        default: AppendCharacter(inCharacter, mLiteral); break;
    }
    return EStep::kDone;
}

PatternParser::EStep PatternParser::ReadEscape() {
    const auto character = NextCharacter();
    if (!character) {
        return EStep::kCutShort;
    }
    AppendCharacter(*character, mLiteral);
    return EStep::kDone;
}

PatternParser::EStep PatternParser::ReadClass() {
    auto choice = std::make_unique<CharAlternativeGenerator>();
    bool isRange = false;
    auto character = NextCharacter();
    for (; character && character != U']'; character = NextCharacter()) {
        if (character == U'-') {
            isRange = true;
        } else if (character == U'\\') {
            const auto escaped = NextCharacter();
            if (!escaped) {
                return EStep::kCutShort;
            }
            choice->Add(*escaped);
        } else if (std::exchange(isRange, false)) {
            choice->ExtendTo(*character);
        } else {
            choice->Add(*character);
        }
    }
    // An empty class such as `[]` leaves no part, as generating from it would divide by 0. One
    // that is cut short is still added, so that Parse can return it.
    if (!choice->get_IsEmpty()) {
        Series().push_back(std::move(choice));
    }
    return character ? EStep::kDone : EStep::kCutShort;
}

PatternParser::EStep PatternParser::ReadCount() {
    std::vector<std::int64_t> counts{0};
    // At the end of the pattern the empty optional differs from the bracket too, so the body runs
    // and reports the cut.
    for (auto character = NextCharacter(); character != U'}'; character = NextCharacter()) {
        if (!character) {
            return EStep::kCutShort;
        }
        if (IsAsciiDigit(*character)) {
            // The cap keeps a long row of digits from overflowing: the limit times ten plus nine
            // still fits in 64 bits.
            counts.back() = std::min<std::int64_t>(counts.back() * 10 + (*character - U'0'), INT32_MAX);
        } else {
            counts.push_back(0);
        }
    }
    // The literal was flushed before this, so an empty series means that nothing precedes the
    // count in this alternative, as in `{2}` or `(a|{2})`.
    if (Series().empty()) {
        return EStep::kRefused;
    }
    Generator repeated = std::move(Series().back());
    Series().pop_back();
    // Only the first two numbers matter: `{2}` uses 2 for both limits, and `{,3}` reads as 0 and
    // 3.
    const std::int64_t most = counts.size() > 1 ? counts[1] : counts[0];
    return AddLevel(std::make_unique<RepetitionsGenerator>(std::move(repeated), counts[0], most));
}

Generator PatternParser::CloseGroup() {
    auto group = std::make_unique<AlternativeOfGeneratorsGenerator>(std::move(mGroups.back()));
    mGroups.pop_back();
    return group;
}

PatternParser::EStep PatternParser::AddLevel(Generator inPart) {
    Series().push_back(std::move(inPart));
    return ++mLevels <= kMaxLevels ? EStep::kDone : EStep::kRefused;
}

void PatternParser::FlushLiteral() {
    // An empty literal adds no part, which ReadCount relies on to notice a count that follows
    // nothing.
    if (!mLiteral.isEmpty()) {
        Series().push_back(std::make_unique<ConstGenerator>(std::exchange(mLiteral, {})));
    }
}

}  // namespace

std::unique_ptr<I_Generator> ParsePattern(std::u16string_view inPattern) {
    return PatternParser(inPattern).Parse();
}

}  // namespace ork
