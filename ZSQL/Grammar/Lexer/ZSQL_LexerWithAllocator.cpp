#include "ZSQL/Grammar/Lexer/ZSQL_LexerWithAllocator.h"

#include <algorithm>
#include <cstring>

#include "ZSQL/Grammar/Lexer/ZSQL_Groups.h"
#include "ZSQL/Grammar/Lexer/ZSQL_ImageTokens.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Lexer.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"

namespace ork::zsql {
namespace {

// A lexer may live as long as the process; one huge text must not keep its memory for ever.
constexpr std::size_t kMostTokensKept = 16 * 1024;

/// The texts whose scans are kept for the next: a statement run again with another name is short, and a
/// long script would cost its copy at every text for a reuse that hardly comes.
constexpr std::size_t kMostBytesOfAKeptScan = 4096;
constexpr std::size_t kMostTokensOfAKeptScan = 256;
/// The most bytes in which a text may differ from the last one for its tokens to be kept: texts that differ
/// more are no statement run again, and copy only the text for the next.
constexpr std::size_t kMostChangedBytes = 32;
/// Nor more than one byte in so many, so that short texts of different statements keep none.
constexpr std::size_t kBytesForEachChangedOne = 4;
/// After a text that the kept tokens did not serve, the texts that keep none before the next try: a run of
/// statements that differ in more than one token would otherwise copy them at every text.
constexpr int kTextsBeforeNextTry = 16;

/// The bytes from the start that both texts have alike.
std::size_t CommonPrefix(std::string_view inOne, std::string_view inOther) {
    const std::size_t most = std::min(inOne.size(), inOther.size());
    std::size_t length = 0;
    for (; length + sizeof(std::uint64_t) <= most; length += sizeof(std::uint64_t)) {
        std::uint64_t one;
        std::uint64_t other;
        std::memcpy(&one, inOne.data() + length, sizeof one);
        std::memcpy(&other, inOther.data() + length, sizeof other);
        if (one != other) {
            break;
        }
    }
    while (length < most && inOne[length] == inOther[length]) {
        ++length;
    }
    return length;
}

/// The bytes at the end that both texts have alike.
std::size_t CommonSuffix(std::string_view inOne, std::string_view inOther) {
    const std::size_t most = std::min(inOne.size(), inOther.size());
    std::size_t length = 0;
    while (length < most && inOne[inOne.size() - 1 - length] == inOther[inOther.size() - 1 - length]) {
        ++length;
    }
    return length;
}

bool OpensGroup(int inType) {
    return inType == Tok::LPAREN || inType == Tok::LBRACKET || inType == Tok::LITERAL_case;
}

/// The piece moved from one text to the other: at the same place, or by inMoved bytes where it begins at
/// inEnd or later, and longer by as much where it holds inEnd.
[[gnu::always_inline]] inline std::string_view Moved(std::string_view inPiece, const char* inFrom,
                                                     const char* inTo, std::size_t inEnd,
                                                     std::ptrdiff_t inMoved) {
    const auto begin = static_cast<std::size_t>(inPiece.data() - inFrom);
    const std::size_t end = begin + inPiece.size();
    return {inTo + begin + (begin >= inEnd ? inMoved : 0),
            inPiece.size() + (begin < inEnd && end >= inEnd ? inMoved : 0)};
}

[[gnu::always_inline]] inline void Move(ZToken& ioToken, const char* inFrom, const char* inTo,
                                        std::size_t inEnd = 0, std::ptrdiff_t inMoved = 0) {
    ioToken.source = Moved(ioToken.source, inFrom, inTo, inEnd, inMoved);
    ioToken.text = Moved(ioToken.text, inFrom, inTo, inEnd, inMoved);
}

/// The token as its text's scan gave it, moved into the kept text: a string literal's text with its escapes
/// again, which are between its quotes.
ZToken Kept(ZToken inToken, const char* inFrom, const char* inTo) {
    if (inToken.type == Tok::STRING_LITERAL) {
        inToken.text = inToken.source.substr(1, inToken.source.size() - 2);
    }
    Move(inToken, inFrom, inTo);
    return inToken;
}

}  // namespace

std::span<const ZToken> ZLexerWithAllocator::GetAllTokens(std::string_view inText) {
    mTexts.Reset();
    mTokens.clear();
    if (mTokens.capacity() > kMostTokensKept) {
        mTokens.shrink_to_fit();
    }

    const std::optional<Change> change = mLastTokens.empty() ? std::nullopt : FindChange(inText);
    if (change) {
        if (mIsFoldedByTypes) {
            TakeLastFolded(inText, *change);
            KeepChange(inText, *change);
        } else {
            TakeLastScan(inText, *change);
            KeepChange(inText, *change);
            const bool hasGroups =
                std::ranges::any_of(mTokens, [](const ZToken& inToken) { return OpensGroup(inToken.type); });
            Fold(inText, hasGroups);
        }
        for (ZToken& token : mTokens) {
            if (token.type == Tok::STRING_LITERAL) {
                token.text = Unescape(token.text);
            }
        }
        return mTokens;
    }
    if (!mLastTokens.empty()) {
        mTextsBeforeTry = kTextsBeforeNextTry;
    }
    const bool hasGroups = Scan(inText);
    KeepScan(inText);
    Fold(inText, hasGroups);
    return mTokens;
}

bool ZLexerWithAllocator::Scan(std::string_view inText) {
    ZLexer lexer(inText);
    bool hasGroups = false;
    do {
        ZToken& token = mTokens.emplace_back(lexer.GetNextToken());
        if (token.type == Tok::STRING_LITERAL) {
            token.text = Unescape(token.text);
        }
        hasGroups |= OpensGroup(token.type);
    } while (mTokens.back().type != Tok::EOF_);
    return hasGroups;
}

void ZLexerWithAllocator::Fold(std::string_view inText, bool inHasGroups) {
    const bool readsTexts = FoldImageTokens(mTokens);
    // Without a token that opens a group, there is nothing to mark.
    if (inHasGroups) {
        MarkGroups(mTokens);
    }
    if (mLastTokens.empty()) {
        mIsFoldedByTypes = false;
        mLastFolded.clear();
        return;
    }
    KeepFolded(inText, !readsTexts);
}

std::optional<ZLexerWithAllocator::Change> ZLexerWithAllocator::FindChange(std::string_view inText) const {
    if (mLastTokens.empty() || inText.size() > kMostBytesOfAKeptScan) {
        return std::nullopt;
    }
    const std::string_view last = mLastText;
    const std::size_t prefix = CommonPrefix(last, inText);
    const std::size_t suffix = CommonSuffix(last.substr(prefix), inText.substr(prefix));
    // The changed bytes run from prefix to lastEnd in the last text, and to lastEnd moved by the change of
    // length in this one.
    const std::size_t lastEnd = last.size() - suffix;
    const std::ptrdiff_t moved =
        static_cast<std::ptrdiff_t>(inText.size()) - static_cast<std::ptrdiff_t>(last.size());
    if (prefix == last.size() && moved == 0) {
        return Change{mLastTokens.size(), last.size(), 0, {}};
    }
    const auto beginOf = [&](const ZToken& inToken) {
        return static_cast<std::size_t>(inToken.source.data() - last.data());
    };

    // The token of the last scan that holds the change: the last to begin before it, or a number that
    // begins at it, since no scan before a number looks at more of its first digit than its class, which a
    // digit in its place keeps.
    const auto holds = [&](std::size_t inIndex, bool inMayBeginThere) {
        const ZToken& token = mLastTokens[inIndex];
        const std::size_t begin = beginOf(token);
        return token.type != Tok::EOF_ && (begin < prefix || (inMayBeginThere && begin == prefix)) &&
               lastEnd <= begin + token.source.size();
    };
    const std::size_t after = static_cast<std::size_t>(
        std::partition_point(mLastTokens.begin(), mLastTokens.end(),
                             [&](const ZToken& inToken) { return beginOf(inToken) < prefix; }) -
        mLastTokens.begin());
    std::size_t changed = 0;
    if (after != 0 && holds(after - 1, false)) {
        changed = after - 1;
    } else if (after != mLastTokens.size() && mLastTokens[after].type == Tok::UINT && holds(after, true)) {
        changed = after;
    } else {
        return std::nullopt;
    }
    const ZToken& old = mLastTokens[changed];
    const std::size_t begin = beginOf(old);
    const ZToken rescanned = ZLexer(inText, begin).GetNextToken();
    if (rescanned.type != old.type || rescanned.source.data() != inText.data() + begin ||
        static_cast<std::ptrdiff_t>(rescanned.source.size()) !=
            static_cast<std::ptrdiff_t>(old.source.size()) + moved) {
        return std::nullopt;
    }
    return Change{changed, begin + old.source.size(), moved, rescanned};
}

void ZLexerWithAllocator::TakeLastScan(std::string_view inText, const Change& inChange) {
    mTokens.assign(mLastTokens.begin(), mLastTokens.end());
    for (ZToken& token : mTokens) {
        Move(token, mLastText.data(), inText.data(), inChange.end, inChange.moved);
    }
    if (inChange.index != mLastTokens.size()) {
        mTokens[inChange.index] = inChange.token;
    }
}

void ZLexerWithAllocator::TakeLastFolded(std::string_view inText, const Change& inChange) {
    const bool isChanged = inChange.index != mLastTokens.size();
    const std::string_view changed = isChanged ? mLastTokens[inChange.index].source : std::string_view();
    const char* const kept = mLastText.data();
    mTokens.assign(mLastFolded.begin(), mLastFolded.end());
    for (std::size_t index = 0; index < mTokens.size(); ++index) {
        ZToken& token = mTokens[index];
        // A token's text is its first word's, so the changed token's text is the new one's.
        const bool hasChange = isChanged && token.text.data() >= changed.data() &&
                               token.text.data() < changed.data() + changed.size();
        Move(token, kept, inText.data(), inChange.end, inChange.moved);
        // The kept tokens follow the text, which KeepChange puts in the same room.
        ZToken& keptToken = mLastFolded[index];
        if (inChange.moved != 0) {
            Move(keptToken, kept, kept, inChange.end, inChange.moved);
        }
        if (hasChange) {
            token.text = inChange.token.text;
            keptToken.text = Moved(token.text, inText.data(), kept, 0, 0);
        }
    }
}

void ZLexerWithAllocator::KeepChange(std::string_view inText, const Change& inChange) {
    if (inChange.index == mLastTokens.size()) {
        return;
    }
    // The text stays in its room, so the kept tokens only move by the change.
    char* const kept = mLastRoom.get();
    KeepText(inText);
    for (std::size_t index = inChange.index + 1; inChange.moved != 0 && index < mLastTokens.size(); ++index) {
        Move(mLastTokens[index], kept, kept, inChange.end, inChange.moved);
    }
    ZToken& changed = mLastTokens[inChange.index];
    changed = inChange.token;
    Move(changed, inText.data(), kept);
}

void ZLexerWithAllocator::KeepText(std::string_view inText) {
    // The room is taken once, so that the tokens kept point into the text wherever the next one lies.
    if (!mLastRoom) {
        mLastRoom = std::make_unique_for_overwrite<char[]>(kMostBytesOfAKeptScan);
    }
    std::memcpy(mLastRoom.get(), inText.data(), inText.size());
    mLastText = {mLastRoom.get(), inText.size()};
}

void ZLexerWithAllocator::KeepScan(std::string_view inText) {
    const bool isShort = inText.size() <= kMostBytesOfAKeptScan && mTokens.size() <= kMostTokensOfAKeptScan;
    const bool isKept = isShort && mTextsBeforeTry == 0 && IsLikeTheLast(inText);
    mTextsBeforeTry = std::max(mTextsBeforeTry - 1, 0);
    mLastTokens.clear();
    mLastFolded.clear();
    if (!isShort) {
        mLastText = {};
        return;
    }
    KeepText(inText);
    if (!isKept) {
        return;
    }
    mLastTokens.resize(mTokens.size());
    std::ranges::transform(mTokens, mLastTokens.begin(), [&](const ZToken& inToken) {
        return Kept(inToken, inText.data(), mLastText.data());
    });
}

bool ZLexerWithAllocator::IsLikeTheLast(std::string_view inText) const {
    const std::string_view last = mLastText;
    const std::size_t longer = std::max(last.size(), inText.size());
    const std::size_t most = std::min(kMostChangedBytes, longer / kBytesForEachChangedOne);
    if (last.empty() || longer - std::min(last.size(), inText.size()) > most) {
        return false;
    }
    const std::size_t prefix = CommonPrefix(last, inText);
    const std::size_t alike = prefix + CommonSuffix(last.substr(prefix), inText.substr(prefix));
    return longer - alike <= most;
}

void ZLexerWithAllocator::KeepFolded(std::string_view inText, bool inIsFoldedByTypes) {
    mIsFoldedByTypes = inIsFoldedByTypes && !mLastTokens.empty();
    if (!mIsFoldedByTypes) {
        mLastFolded.clear();
        return;
    }
    mLastFolded.resize(mTokens.size());
    std::ranges::transform(mTokens, mLastFolded.begin(), [&](const ZToken& inToken) {
        return Kept(inToken, inText.data(), mLastText.data());
    });
}

std::string_view ZLexerWithAllocator::Unescape(std::string_view inContent) {
    if (inContent.find('\'') == inContent.npos && inContent.find('\\') == inContent.npos) {
        return inContent;
    }
    char* const copy = mTexts.Allocate(inContent.size());
    std::size_t length = 0;
    for (std::size_t i = 0; i < inContent.size(); ++i) {
        if (i + 1 < inContent.size() && IsEscapePair(inContent[i], inContent[i + 1])) {
            ++i;
        }
        copy[length++] = inContent[i];
    }
    return {copy, length};
}

}  // namespace ork::zsql
