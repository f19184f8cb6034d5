#pragma once

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat.h"

namespace ork {

/// Keys that are the 32-bit hash of a value's bytes, and so never tell for sure which value that was.
class KeyFormat_Hash final : public KeyFormat {
public:
    /// inSource is the pattern of the hashed values.
    explicit KeyFormat_Hash(const I_Value& inSource);

    EKeyForm get_NewForm() const override;
    /// A new index of this format hashes the units of texts, as every file written before sort keys did.
    void put_NewFormHashesUnits() { mNewFormHashesUnits = true; }
    bool UseForm(EKeyForm inForm) override;
    EKeyFit Write(const I_Value& inValue, KeyBytes& outKey) override;
    bool MayBeCut(const std::byte* /*inKey*/) const override { return true; }
    bool get_KeysAreValueNumbers() const override { return false; }

private:
    const smart_ptr<I_Value> mConverted;
    bool mHashesSortKeys = false;
    bool mNewFormHashesUnits = false;
    std::vector<std::uint8_t> mSortKey;
};

/// The hash is stored, so it can never change.
std::uint32_t ComputeKeyHash(std::span<const std::byte> inBytes);

}  // namespace ork
