/*
 * Cuts a text into words at the boundaries of a locale's break iterator and prepares them for
 * filing. The constructor reads which words to ignore and splits that list with the same FindWords
 * that later splits the texts, so both are cut alike. FindIndexedWords then filters and sorts what
 * FindWords returns. The iterator is shared by all calls and is set to a new text by each.
 */
#include "ORK/prot/Structure/Indexes/Kinds/ORK_WordSplitter.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Unicode/I_BreakIterator.h"
#include "ZShared/Values/Value_string.h"

namespace ork {
namespace {

// Reads a whole code point, so a letter stored as a surrogate pair is recognised too. The piece
// must not be empty.
bool BeginsAlphanumeric(std::u16string_view inPiece) {
    UChar32 first = 0;
    U16_GET(inPiece.data(), 0, 0, static_cast<int>(inPiece.size()), first);
    return u_isalnum(first) != 0;
}

}  // namespace

WordSplitter::WordSplitter(const Value_string& inPattern, const I_PropertyContainer& inOptions)
    : mPattern(inPattern),
      mBoundaries(CreateBreakIterator(inPattern.get_Localizable())),
      mIgnoreLength(static_cast<std::size_t>(std::max(GetLongProperty(&inOptions, u"IgnoreLength"), 0))) {
    const String ignored = GetStringProperty(&inOptions, u"IgnoreWords");
    for (const std::u16string_view word : FindWords(ignored)) {
        mIgnoredWords.emplace_back(word);
    }
    // The binary search in FindIndexedWords needs this order. It compares units, not collation, so
    // an ignored "the" does not cover "The".
    std::ranges::sort(mIgnoredWords);
}

WordArray WordSplitter::FindWords(std::u16string_view inText) {
    WordArray words;
    mBoundaries->put_Text(inText);
    int start = mBoundaries->First();
    // "Hi, Bob" has the boundaries 0, 2, 3, 4 and 7; of its four pieces, "Hi" and "Bob" are kept.
    // An empty text gives no words.
    for (int end = mBoundaries->Next(); end != I_BreakIterator::kDone; end = mBoundaries->Next()) {
        const std::u16string_view piece = inText.substr(start, end - start);
        if (BeginsAlphanumeric(piece)) {
            words.push_back(piece);
        }
        start = end;
    }
    return words;
}

WordArray WordSplitter::FindIndexedWords(std::u16string_view inText) {
    WordArray words = FindWords(inText);
    // A text without words stays distinct from one whose words are all ignored: the first returns
    // an empty list, the second a single empty word.
    if (words.empty()) {
        return words;
    }
    std::erase_if(words, [this](std::u16string_view inWord) {
        // With a length of 2, "to" is dropped and "the" stays, unless it is listed.
        return inWord.size() <= mIgnoreLength ||
               std::binary_search(mIgnoredWords.begin(), mIgnoredWords.end(), inWord, std::less<>());
    });
    if (words.empty()) {
        words.emplace_back();
    }
    std::ranges::stable_sort(words, [this](std::u16string_view inLeft, std::u16string_view inRight) {
        return mPattern.CompareTexts(inLeft, inRight) < 0;
    });
    return words;
}

}  // namespace ork
