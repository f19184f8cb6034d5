#pragma once

#include <string>

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat.h"

namespace ork {

/// Keys of several parts. Each text or binary part is cut to its share of the longest key.
class KeyFormat_Compound final : public KeyFormat {
public:
    explicit KeyFormat_Compound(const I_Value& inPattern);

    EKeyFit Write(const I_Value& inValue, KeyBytes& outKey) override;
    bool MayBeCut(const std::byte* inKey) const override;
    /// For the first text part whose other forms may have keys of their own, with whole parts before it.
    std::function<int(const std::byte*)> CompareWithEquals(const I_Value& inValue) override;
    /// When every part is an integer or a text, which covers most keys over several columns.
    bool get_HasSortKeys() const override { return mHasSortKeys; }
    /// Each part in turn: a NULL mark, then 8 bytes of an integer's ordinal or a text's collation key,
    /// which ends in the one zero byte that it holds.
    void AppendSortKey(const std::byte* inKey, std::vector<std::uint8_t>& ioSortKey) const override;
    std::uint32_t get_IntegerPartCount() const override { return mIntegerPartCount; }
    std::optional<std::uint64_t> WrittenOrdinal(std::uint32_t inPart) const override;
    bool GetOrdinals(const I_Value& inValue, std::span<std::uint64_t> outOrdinals,
                     std::uint32_t& outNullParts) const override;
    void WriteOrdinals(std::span<const std::uint64_t> inOrdinals, std::uint32_t inNullParts,
                       KeyBytes& outKey) const override;

    /// Compares only the first inPartCount parts of the value that was written last with a key.
    int ComparePrefix(const std::byte* inKey, std::uint32_t inPartCount) const;

private:
    /// The most units of a text, or bytes of a binary value, that a key holds; 0 for other parts.
    std::uint32_t MaxLengthOf(const I_Value& inPart) const;
    EKeyFit AssignPart(I_Value& outPart, const I_Value* inSource) const;

    const smart_ptr<I_ValueCompound> mWritten;
    const std::uint32_t mMaxPartSize;
    const bool mHasSortKeys;
    const std::uint32_t mIntegerPartCount;
    /// For keys of integer parts, each part's type and whether it is signed.
    std::vector<EValueType> mPartTypes;
    std::vector<bool> mIsSignedPart;
    /// A text decomposed, kept for its room.
    std::u16string mDecomposed;
};

}  // namespace ork
