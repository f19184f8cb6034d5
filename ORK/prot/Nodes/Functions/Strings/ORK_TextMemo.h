#pragma once

#include <algorithm>

#include "ORK/prot/Nodes/Functions/Strings/ORK_FunctionCall.h"

namespace ork {

/// Keeps something that is costly to build from texts, such as a compiled pattern, for as long as the texts
/// stay the same from record to record. A copy starts empty.
template <class T>
class TextMemo {
public:
    TextMemo() = default;
    TextMemo(const TextMemo&) {}
    TextMemo& operator=(const TextMemo&) = delete;

    /// What inBuild() gave for these texts; it is called unless they are those of the call before.
    template <class Build>
    T& Get(std::initializer_list<NullableText> inTexts, Build inBuild) {
        if (!mBuilt || !std::ranges::equal(inTexts, mTexts)) {
            mBuilt.reset();
            mTexts.assign(inTexts.begin(), inTexts.end());
            mBuilt = inBuild();
        }
        return *mBuilt;
    }

    /// The memo's copy of one of the texts, which what is built may point into.
    std::u16string_view KeptText(std::size_t inIndex) const { return mTexts[inIndex].value(); }

    void Clear() { mBuilt.reset(); }

private:
    std::vector<std::optional<std::u16string>> mTexts;
    std::optional<T> mBuilt;
};

}  // namespace ork
