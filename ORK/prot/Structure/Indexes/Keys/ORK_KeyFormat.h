#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ORK/prot/Structure/Indexes/Keys/ORK_Ordinals.h"
#include "ZShared/Objects/ByteOrder.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

/// A key as it lies in a page, with its length prefix if it has one.
using KeyBytes = std::vector<std::byte>;

/// How well a key stands for the value that it was made from, from best to worst.
enum class EKeyFit {
    kWhole,  ///< The key is the value.
    kCut,    ///< Other values have the same key.
    kNone,   ///< The value is none of the indexed type; there is no key.
};

/// The ways in which a format may make its keys. An index keeps the way with which it was created, so that
/// its file goes on finding what it holds after a format has learned another.
enum class EKeyForm : std::uint32_t {
    kFirst = 0,          ///< The way of every file written before a format had a second one.
    kCollationKeys = 1,  ///< A hash of a text's collation sort key, which its collated equals share.
};

/// Turns the values of one index into keys, and measures, compares and reads back those keys. This base
/// leaves all that to the values' own index form, with a short cut for numbers.
class KeyFormat : noncopyable {
public:
    /// A page holds one key of this size and still has room for a useful number of RecIDs.
    static constexpr std::size_t kMaxKeySize = 4000;

    explicit KeyFormat(const I_Value& inPattern);
    virtual ~KeyFormat() = default;

    /// Called whenever the index file has been created or opened.
    virtual void Bind(bool inSwap) { mSwap = inSwap; }
    /// The way in which a new index makes its keys.
    virtual EKeyForm get_NewForm() const { return EKeyForm::kFirst; }
    /// Called with the way that the index file holds; false for one that the format does not know.
    virtual bool UseForm(EKeyForm /*inForm*/) { return true; }

    /// A value of the key type without a limit on its length.
    const I_Value& get_Pattern() const { return *mPattern; }
    smart_ptr<I_Value> MakeValue() const { return mPattern->Clone(false); }

    bool get_IsFixed() const { return mFixedSize != 0; }
    std::size_t get_MaxSize() const { return get_IsFixed() ? mFixedSize : kMaxKeySize; }
    std::size_t SizeAt(const std::byte* inKey) const { return get_IsFixed() ? mFixedSize : Measure(inKey); }
    std::span<const std::byte> KeyAt(const std::byte* inKey) const { return {inKey, SizeAt(inKey)}; }

    /// inValue, which is not NULL, may be of any type.
    virtual EKeyFit Write(const I_Value& inValue, KeyBytes& outKey);
    /// outValue may be of any type.
    virtual void Read(const std::byte* inKey, I_Value& outValue) const;
    /// Whether the key may stand for a value that it does not hold whole.
    virtual bool MayBeCut(const std::byte* inKey) const;
    /// False when MayBeCut is false for every value that the indexed field can hold.
    bool get_CanCut() const { return mCanCut; }

    /// Negative, 0 or positive. Unless the format has sort keys, it may run on several threads at once.
    virtual int Compare(const std::byte* inLeft, const std::byte* inRight) const;
    /// For a value whose equals may lie under keys other than its own, as those of a long text do where its
    /// forms differ in length before the place where keys are cut: a comparison, as KeySearch takes one,
    /// under which all those keys are equal to what is sought. Empty where the value's own key holds all of
    /// its equals.
    virtual std::function<int(const std::byte*)> CompareWithEquals(const I_Value& /*inValue*/) { return {}; }

    /// Texts are ordered faster by sort keys: bytes that order under memcmp as the keys do.
    virtual bool get_HasSortKeys() const { return false; }
    /// Whether Compare may order some keys otherwise than their sort keys do.
    virtual bool get_MayDisagreeWithSortKeys() const { return get_HasSortKeys(); }
    virtual void AppendSortKey(const std::byte* /*inKey*/, std::vector<std::uint8_t>& /*ioSortKey*/) const {}
    /// For ordering many text keys: a number that weighs the first few characters from inFrom on, or 0 where
    /// it cannot; 1 past the text's end (see I_Collator::GetLeadingWeights). Keys whose characters before
    /// inFrom weigh the same and whose numbers differ, neither 0, order as their numbers do; otherwise
    /// Compare decides.
    virtual std::uint64_t GetLeadingWeights(const std::byte* /*inKey*/, std::size_t /*inFrom*/) const {
        return 0;
    }

    /// Keys of several parts that are all integers order as the tuples of their parts' ordinals, a NULL
    /// part first: the number of parts of such keys, or 0.
    virtual std::uint32_t get_IntegerPartCount() const { return 0; }
    /// The ordinal of a part, counted from 0, of the value that Write took last; none for a NULL part.
    virtual std::optional<std::uint64_t> WrittenOrdinal(std::uint32_t /*inPart*/) const {
        return std::nullopt;
    }
    /// The ordinals of a value's parts without a key written, where each part has the type of the key's
    /// part, with a bit of outNullParts for each NULL part (0 for it in outOrdinals); false otherwise.
    virtual bool GetOrdinals(const I_Value& /*inValue*/, std::span<std::uint64_t> /*outOrdinals*/,
                             std::uint32_t& /*outNullParts*/) const {
        return false;
    }
    /// The key of the parts that GetOrdinals gave.
    virtual void WriteOrdinals(std::span<const std::uint64_t> /*inOrdinals*/, std::uint32_t /*inNullParts*/,
                               KeyBytes& /*outKey*/) const {}

    /// Whether the keys are plain numbers.
    bool get_HasOrdinals() const { return mNumber != ENumber::kNone; }
    /// Where the ordinals of every key lie within 2^32 of each other, as those of the integers, dates and
    /// times of up to four bytes do: the least of them.
    std::optional<std::uint64_t> get_LeastOfNarrowOrdinals() const;
    /// Whether the key of each value of the indexed type is its number itself, which WriteOrdinal writes
    /// from the value's ordinal: true for integers and DOUBLEs, not for hashes, dates, times or money.
    virtual bool get_KeysAreValueNumbers() const;
    std::uint64_t OrdinalAt(const std::byte* inKey) const;
    /// OrdinalAt for a key or two, not for a loop over many: the integers and reals of most keys inline, and
    /// the rest by a call, so that the code of its caller stays short.
    std::uint64_t OrdinalOfOne(const std::byte* inKey) const;
    void WriteOrdinal(std::uint64_t inOrdinal, KeyBytes& outKey) const;
    /// The same into the first get_MaxSize() bytes of outKey.
    void WriteOrdinal(std::uint64_t inOrdinal, std::byte* outKey) const;

    /// Keys that are integers of 4 or 8 bytes in the machine's byte order: they order as the unsigned
    /// numbers that their bytes are once the bits of flip are flipped. A width of 0 for all other keys.
    struct PlainInteger {
        std::uint32_t width = 0;
        std::uint64_t flip = 0;
    };
    PlainInteger get_PlainInteger() const { return mSwap ? PlainInteger{} : mPlainInteger; }
    /// Whether the keys are DOUBLEs in the machine's byte order, whose ordinals OrdinalOfReal gives.
    bool get_IsPlainDouble() const { return !mSwap && mNumber == ENumber::kDouble; }

protected:
    virtual std::size_t Measure(const std::byte* inKey) const;
    /// inValue itself when it has the key type, else its conversion, valid until the next call. Null when
    /// it does not convert exactly.
    const I_Value* AsKeyType(const I_Value& inValue);
    void CopyKey(const I_Value& inValue, KeyBytes& outKey) const;

    const smart_ptr<I_Value> mPattern;
    /// Holds a value for the length of one call.
    const smart_ptr<I_Value> mScratch;
    bool mSwap = false;
    bool mCanCut;

private:
    enum class ENumber { kNone, kUInt8, kInt16, kUInt16, kInt32, kUInt32, kInt64, kUInt64, kFloat, kDouble };

    static ENumber NumberOf(const I_Value& inPattern);
    std::uint64_t OrdinalOfOther(const std::byte* inKey) const;
    /// As in the machine's byte order.
    static PlainInteger PlainIntegerOf(ENumber inNumber);

    /// Calls inAction with a number of the keys' type.
    template <class Action>
    [[gnu::always_inline]] auto WithNumberType(Action inAction) const {
        switch (mNumber) {
            case ENumber::kInt32: return inAction(std::int32_t{});
            case ENumber::kUInt32: return inAction(std::uint32_t{});
            case ENumber::kInt64: return inAction(std::int64_t{});
            case ENumber::kUInt64: return inAction(std::uint64_t{});
            case ENumber::kInt16: return inAction(std::int16_t{});
            case ENumber::kUInt16: return inAction(std::uint16_t{});
            case ENumber::kFloat: return inAction(float{});
            case ENumber::kDouble: return inAction(double{});
            default: return inAction(std::uint8_t{});
        }
    }

    const std::size_t mFixedSize;
    const EValueType mType;
    const ENumber mNumber;
    const PlainInteger mPlainInteger;
};

[[gnu::always_inline]] inline std::uint64_t KeyFormat::OrdinalAt(const std::byte* inKey) const {
    return WithNumberType([&]<class T>(T) -> std::uint64_t {
        const T number = LoadNumber<T>(inKey, mSwap);
        if constexpr (std::is_floating_point_v<T>) {
            return OrdinalOfReal(number);
        } else if constexpr (std::is_signed_v<T>) {
            return OrdinalOfInteger(number);
        } else {
            return number;
        }
    });
}

inline std::uint64_t KeyFormat::OrdinalOfOne(const std::byte* inKey) const {
    switch (mNumber) {
        case ENumber::kInt32: return OrdinalOfInteger(LoadNumber<std::int32_t>(inKey, mSwap));
        case ENumber::kInt64: return OrdinalOfInteger(LoadNumber<std::int64_t>(inKey, mSwap));
        case ENumber::kDouble: return OrdinalOfReal(LoadNumber<double>(inKey, mSwap));
        default: return OrdinalOfOther(inKey);
    }
}

/// A clone, without data, that can hold NULL and a text or bytes of any length.
smart_ptr<I_Value> CloneWithoutLimits(const I_Value& inValue);

}  // namespace ork
