#pragma once

#include <string_view>

#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_Localizable;

/// Walks the word boundaries of a text: those of "two words" are 0, 3, 4 and 9.
class I_BreakIterator : public Interface<I_BreakIterator, 251> {
public:
    static constexpr int kDone = -1;

    /// The text is borrowed until the next call.
    virtual void put_Text(std::u16string_view inText) = 0;

    virtual int First() = 0;
    /// kDone after the last boundary.
    virtual int Next() = 0;
};

/// Breaks by the localizable's locale; null means the default locale.
smart_ptr<I_BreakIterator> CreateBreakIterator(const I_Localizable* inLocalizable);

}  // namespace ork
