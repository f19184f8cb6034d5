/*
 * Packs parser events into one flat buffer of char16_t units and unpacks them into calls on a
 * sink. The Add methods append through Extend, which may move the buffer, so a place that must
 * outlast a call is kept as an offset. AddText alone goes back to change units already written.
 * Replay leaves the units as they are but changes the caller's OpenElements, so the batches of a
 * document must be replayed in the order of recording with the same OpenElements.
 */
#include "ORK/prot/Features/Dump/ORK_XmlEventBatch.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ork {
namespace {

/// A run's length in two units, low half first.
constexpr std::size_t kLengthUnits = 2;
constexpr std::size_t kLongestRun = std::numeric_limits<std::uint32_t>::max();

}  // namespace

void XmlEventBatch::Clear() {
    mSize = 0;
    mLastRun = kNoRun;
    error = nullptr;
    isLast = false;
}

// Extend calls this before it moves mSize, so exactly the units recorded so far are copied.
// Doubling keeps the copying small over many appends.
void XmlEventBatch::Grow(std::size_t inCount) {
    const std::size_t capacity = std::max({mCapacity * 2, mSize + inCount, std::size_t{4096}});
    auto units = std::make_unique_for_overwrite<char16_t[]>(capacity);
    std::copy_n(mUnits.get(), mSize, units.get());
    mUnits = std::move(units);
    mCapacity = capacity;
}

void XmlEventBatch::AddStart(const char16_t* inName, const char16_t* const* inAttributes) {
    mLastRun = kNoRun;
    // The room first, and then the texts copied into it: the kind, the name, each attribute's name and value,
    // each with its null, and the empty name that ends them.
    const auto lengthOf = std::char_traits<char16_t>::length;
    // The 3 are the kind, the name's null and the closing empty name. An element f with the
    // attribute n="Id" takes 1 + 3 + (1 + 2 + 2) = 9 units.
    std::size_t length = lengthOf(inName) + 3;
    for (const char16_t* const* pair = inAttributes; pair && pair[0]; pair += 2) {
        length += lengthOf(pair[0]) + lengthOf(pair[1]) + 2;
    }
    char16_t* at = Extend(length);
    *at++ = kStart;
    at = CopyString(at, inName);
    for (const char16_t* const* pair = inAttributes; pair && pair[0]; pair += 2) {
        at = CopyString(CopyString(at, pair[0]), pair[1]);
    }
    *at = 0;
}

void XmlEventBatch::AddEnd() {
    mLastRun = kNoRun;
    *Extend(1) = kEnd;
}

void XmlEventBatch::AddText(const char16_t* inText, std::size_t inLength) {
    if (inLength == 0) {
        return;
    }
    std::size_t length = inLength;
    if (mLastRun != kNoRun) {
        const std::size_t before = mUnits[mLastRun] | std::size_t{mUnits[mLastRun + 1]} << 16;
        if (before + inLength <= kLongestRun) {
            length += before;
        } else {
            mLastRun = kNoRun;
        }
    }
    if (mLastRun == kNoRun) {
        *Extend(1) = kText;
        mLastRun = mSize;
        Extend(kLengthUnits);
    }
    // A length of 70000 is stored as 4464 and 1, since 1 * 65536 + 4464 = 70000.
    mUnits[mLastRun] = static_cast<char16_t>(length);
    mUnits[mLastRun + 1] = static_cast<char16_t>(length >> 16);
    std::memcpy(Extend(inLength), inText, inLength * sizeof(char16_t));
}

void XmlEventBatch::AddCDataStart() {
    mLastRun = kNoRun;
    *Extend(1) = kCDataStart;
}

void XmlEventBatch::AddCDataEnd() {
    mLastRun = kNoRun;
    *Extend(1) = kCDataEnd;
}

void XmlEventBatch::Replay(I_Sink& ioSink, OpenElements& ioOpen) {
    const char16_t* at = mUnits.get();
    const char16_t* const end = at + mSize;
    const auto takeString = [&at] {
        const char16_t* text = at;
        at += std::char_traits<char16_t>::length(at) + 1;
        return text;
    };
    while (at != end) {
        switch (*at++) {
            case kStart: {
                // The name and the attribute pointers point into the batch's own buffer, so they
                // hold only until the batch is cleared or added to.
                const std::u16string_view name = takeString();
                mAttributes.clear();
                while (*at != 0) {
                    mAttributes.push_back(takeString());
                    mAttributes.push_back(takeString());
                }
                ++at;
                mAttributes.push_back(nullptr);
                // Slots above depth stay in names, so a later element at that depth reuses its
                // string's memory.
                if (ioOpen.depth == ioOpen.names.size()) {
                    ioOpen.names.emplace_back();
                }
                ioOpen.names[ioOpen.depth++].assign(name);
                ioSink.StartElement(name, mAttributes.data());
                break;
            }
            // The slot keeps its text after depth drops, so the view stays valid during the call.
            case kEnd: ioSink.EndElement(ioOpen.names[--ioOpen.depth]); break;
            case kText: {
                const std::size_t length = at[0] | std::size_t{at[1]} << 16;
                at += kLengthUnits;
                ioSink.Characters({at, length});
                at += length;
                break;
            }
            case kCDataStart: ioSink.CDataStart(); break;
            case kCDataEnd: ioSink.CDataEnd(); break;
            default: std::terminate();
        }
    }
}

}  // namespace ork
