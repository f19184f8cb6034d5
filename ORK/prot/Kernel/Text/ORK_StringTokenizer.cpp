#include "ORK/prot/Kernel/Text/ORK_StringTokenizer.h"

namespace ork {

bool StringTokenizer::Split(std::u16string_view inText, std::vector<std::u16string_view>& outPieces) const {
    outPieces.clear();
    while (true) {
        const std::size_t end = mSeparator.empty() ? inText.npos : inText.find(mSeparator);
        outPieces.push_back(inText.substr(0, end));
        if (end == inText.npos || outPieces.size() == mLimit) {
            return outPieces.size() >= mLimit;
        }
        inText.remove_prefix(end + mSeparator.size());
    }
}

}  // namespace ork
