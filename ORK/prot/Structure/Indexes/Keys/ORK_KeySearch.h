#pragma once

#include <array>
#include <cstring>
#include <functional>

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat.h"

namespace ork {

/// What one search looks for: a whole key, or all the keys that a comparison takes as equal, such as those
/// with a given beginning. It borrows what it is made from.
class KeySearch {
public:
    /// Answers as CompareWith does, and must agree with the order of the keys.
    using Comparison = std::function<int(const std::byte* inKey)>;

    KeySearch(const KeyFormat& inFormat, std::span<const std::byte> inKey)
        : mFormat(inFormat),
          mKey(inKey),
          mIsOrdinal(inFormat.get_HasOrdinals()),
          mOrdinal(mIsOrdinal ? inFormat.OrdinalOfOne(inKey.data()) : 0),
          mInteger(inFormat.get_PlainInteger()),
          mSoughtInteger(mInteger.width != 0 ? LoadInteger(inKey.data()) : 0),
          mIsPlainDouble(inFormat.get_IsPlainDouble()) {}
    KeySearch(const KeyFormat& inFormat, const Comparison* inComparison)
        : mFormat(inFormat), mComparison(inComparison) {}

    std::span<const std::byte> get_Key() const { return mKey; }
    /// Whether the search compares ordinals, and then the one sought.
    bool get_IsOrdinal() const { return mIsOrdinal; }
    std::uint64_t get_Ordinal() const { return mOrdinal; }
    /// Whether the keys are plain integers (see KeyFormat::get_PlainInteger), and then the one sought as
    /// the unsigned number that the search compares.
    bool get_IsPlainInteger() const { return mInteger.width != 0; }
    std::uint64_t get_PlainInteger() const { return mSoughtInteger; }

    /// Negative, 0 or positive as what is sought lies before, at or behind a stored key.
    [[gnu::always_inline]] int CompareWith(const std::byte* inKey) const {
        // Most numeric keys are such integers, which a search compares without asking the format their
        // type at every key.
        if (mInteger.width != 0) {
            const std::uint64_t integer = LoadInteger(inKey);
            return (mSoughtInteger > integer) - (mSoughtInteger < integer);
        }
        if (mIsOrdinal) {
            const std::uint64_t ordinal = mFormat.OrdinalAt(inKey);
            return (mOrdinal > ordinal) - (mOrdinal < ordinal);
        }
        return mComparison ? (*mComparison)(inKey) : mFormat.Compare(mKey.data(), inKey);
    }

    /// CompareWith for a key or two, not for a loop over many: plain integers inline, other keys by a call,
    /// so that the code of its caller stays short.
    int CompareOne(const std::byte* inKey) const {
        if (mInteger.width != 0) {
            const std::uint64_t integer = LoadInteger(inKey);
            return (mSoughtInteger > integer) - (mSoughtInteger < integer);
        }
        if (mIsPlainDouble) {
            return SettledDouble(mOrdinal).CompareWith(inKey);
        }
        return CompareOther(inKey);
    }

    /// Calls inAction with an object whose CompareWith answers as this one's does. For plain integer keys
    /// it is settled for their width, and for plain DOUBLE keys for their ordinals, so that a loop over many
    /// keys tests neither the width nor the kind of search at each of them.
    template <class Action>
    [[gnu::always_inline]] auto WithSettledComparison(Action inAction) const {
        if (mInteger.width == sizeof(std::uint32_t)) {
            return inAction(SettledComparison<std::uint32_t>{mSoughtInteger, mInteger.flip});
        }
        if (mInteger.width == sizeof(std::uint64_t)) {
            return inAction(SettledComparison<std::uint64_t>{mSoughtInteger, mInteger.flip});
        }
        if (mIsPlainDouble) {
            return inAction(SettledDouble(mOrdinal));
        }
        return inAction(*this);
    }

    /// For keys given by their ordinals, as KeyFormat::WriteOrdinal writes them: calls inAction with a
    /// function that makes, from an ordinal, the comparison that WithSettledComparison settles a search for
    /// its key to. False, calling nothing, unless the keys are plain integers or plain DOUBLEs.
    template <class Action>
    static bool WithSettledOrdinals(const KeyFormat& inFormat, Action inAction) {
        const KeyFormat::PlainInteger integer = inFormat.get_PlainInteger();
        const auto settleInteger = [&]<class Integer>(Integer) {
            inAction([&inFormat, flip = integer.flip](std::uint64_t inOrdinal) {
                std::array<std::byte, sizeof(std::uint64_t)> key{};
                inFormat.WriteOrdinal(inOrdinal, key.data());
                return SettledComparison<Integer>{SettledComparison<Integer>::Read(key.data(), flip), flip};
            });
            return true;
        };
        if (integer.width == sizeof(std::uint32_t)) {
            return settleInteger(std::uint32_t{});
        }
        if (integer.width == sizeof(std::uint64_t)) {
            return settleInteger(std::uint64_t{});
        }
        if (inFormat.get_IsPlainDouble()) {
            // The key holds the number of the ordinal, which the comparison takes as a search for it would.
            inAction([](std::uint64_t inOrdinal) { return SettledDouble(inOrdinal); });
            return true;
        }
        return false;
    }

private:
    template <class Integer>
    struct SettledComparison {
        std::uint64_t sought;
        std::uint64_t flip;

        [[gnu::always_inline]] static std::uint64_t Read(const std::byte* inKey, std::uint64_t inFlip) {
            Integer stored = 0;
            std::memcpy(&stored, inKey, sizeof stored);
            return stored ^ inFlip;
        }
        [[gnu::always_inline]] int CompareWith(const std::byte* inKey) const {
            const std::uint64_t integer = Read(inKey, flip);
            return (sought > integer) - (sought < integer);
        }
    };

    /// Orders DOUBLE keys as their ordinals from KeyFormat::OrdinalAt do, without asking the format their
    /// type. It compares the numbers themselves, which takes fewer steps than making each stored key's
    /// ordinal: the two zeros are equal either way, a stored NaN, which orders last, is not at or below any
    /// number, and a sought NaN lies behind every number and at every NaN.
    struct SettledDouble {
        explicit SettledDouble(std::uint64_t inOrdinal)
            : number(RealOfOrdinal(inOrdinal)), isNaN(number != number) {}

        double number;
        bool isNaN;

        [[gnu::always_inline]] int CompareWith(const std::byte* inKey) const {
            double stored = 0;
            std::memcpy(&stored, inKey, sizeof stored);
            if (isNaN) [[unlikely]] {
                return stored == stored ? 1 : 0;
            }
            return static_cast<int>(number > stored) - static_cast<int>(!(number >= stored));
        }
    };

    int CompareOther(const std::byte* inKey) const;

    /// Only for a plain integer key.
    [[gnu::always_inline]] std::uint64_t LoadInteger(const std::byte* inKey) const {
        return mInteger.width == sizeof(std::uint32_t)
                   ? SettledComparison<std::uint32_t>::Read(inKey, mInteger.flip)
                   : SettledComparison<std::uint64_t>::Read(inKey, mInteger.flip);
    }

    const KeyFormat& mFormat;
    std::span<const std::byte> mKey;
    const Comparison* mComparison = nullptr;
    bool mIsOrdinal = false;
    std::uint64_t mOrdinal = 0;
    KeyFormat::PlainInteger mInteger;
    std::uint64_t mSoughtInteger = 0;
    bool mIsPlainDouble = false;
};

}  // namespace ork
