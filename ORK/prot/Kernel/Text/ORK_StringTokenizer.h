#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace ork {

/// Splits texts at every occurrence of a separator.
class StringTokenizer {
public:
    static constexpr std::size_t kNoLimit = 0;

    /// The separator outlives the tokenizer. An empty one leaves a text whole.
    explicit StringTokenizer(std::u16string_view inSeparator, std::size_t inLimit = kNoLimit)
        : mSeparator(inSeparator), mLimit(inLimit) {}

    /// Replaces outPieces by the first pieces of the text, empty ones included, up to the limit.
    /// False when the text has fewer pieces than the limit.
    bool Split(std::u16string_view inText, std::vector<std::u16string_view>& outPieces) const;

private:
    std::u16string_view mSeparator;
    std::size_t mLimit;
};

}  // namespace ork
