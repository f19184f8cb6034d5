#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace ork {

/// The texts of a run of records, packed into one buffer that is reused from batch to batch.
/// The views that it hands out are valid until it is next changed. Past the end of each text lie at least
/// kSlackUnits more units of the buffer, of any value, so that a short text may be read a word at a time.
class TextBatch {
public:
    static constexpr std::size_t kSlackUnits = 12;

    std::size_t size() const { return mStarts.size() - 1; }

    /// Counted from 0.
    std::u16string_view operator[](std::size_t inIndex) const {
        return {mUnits.data() + mStarts[inIndex], mStarts[inIndex + 1] - mStarts[inIndex]};
    }

    void Clear() { mStarts.resize(1); }

    void Append(std::u16string_view inText) {
        inText.copy(Reserve(inText.size()), inText.size());
        Commit(inText.size());
    }

    /// Room for a next text of at most inMaxUnits, to be filled in place and then committed.
    char16_t* Reserve(std::size_t inMaxUnits) {
        const std::size_t needed = mStarts.back() + inMaxUnits + kSlackUnits;
        if (needed > mUnits.size()) {
            mUnits.resize(2 * needed);
        }
        return mUnits.data() + mStarts.back();
    }

    /// Appends the first inUnits of the reserved room as a text.
    void Commit(std::size_t inUnits) { mStarts.push_back(mStarts.back() + inUnits); }

private:
    /// Always at least kSlackUnits longer than the texts.
    std::vector<char16_t> mUnits = std::vector<char16_t>(kSlackUnits);
    /// Where each text starts, and then where the last one ends.
    std::vector<std::size_t> mStarts{0};
};

}  // namespace ork
