#pragma once

#include <string_view>
#include <vector>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_BreakIterator;
class I_PropertyContainer;
class Value_string;

/// Words that point into the text which they were found in.
using WordArray = std::vector<std::u16string_view>;

/// Finds the words under which an index by words files a text.
class WordSplitter {
public:
    /// inPattern gives the locale and the collation, and outlives the splitter. inOptions are a style's.
    WordSplitter(const Value_string& inPattern, const I_PropertyContainer& inOptions);

    /// The pieces between word boundaries that begin with a letter or a digit.
    WordArray FindWords(std::u16string_view inText);
    /// Those of them that are not ignored, in collation order and with repeats; when all are ignored, the
    /// empty word.
    WordArray FindIndexedWords(std::u16string_view inText);

private:
    const Value_string& mPattern;
    smart_ptr<I_BreakIterator> mBoundaries;
    /// Words of at most this many units are ignored.
    std::size_t mIgnoreLength;
    /// Sorted by their units.
    std::vector<std::u16string> mIgnoredWords;
};

}  // namespace ork
