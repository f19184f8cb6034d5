#pragma once

#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_OnIndex_imp.h"

namespace ork {

/// A store whose key has several typed parts, and is ordered part by part.
class KeyValue_WithKey : public KeyValue_OnIndex_imp {
public:
    KeyValue_WithKey(KeyValueIdentity inIdentity, KeyStructure inStructure);

    smart_ptr<I_Value> MakeKey() const final;
    void ParseKey(std::u16string_view inText, I_Value& outKey) const final;
    bool TryParseKey(std::u16string_view inText, I_Value& outKey) const final;
    String KeyToString(const I_Value& inKey) const final;

    std::vector<KeyValuePair> GetByMask(const I_Value& inMask, std::uint32_t inLimit,
                                        std::uint32_t inOffset) final;
    std::vector<KeyValuePair> GetByMask(const String& inMask, std::uint32_t inLimit,
                                        std::uint32_t inOffset) final;
    std::uint64_t DeleteByMask(const I_Value& inMask) final;
    std::uint64_t DeleteByMask(const String& inMask) final;

protected:
    /// These two get a compound with the store's number of parts.
    /// The first throws when the key names something that does not exist.
    virtual void CheckKeyTarget(const I_ValueCompound&) const {}
    virtual bool IsValidMask(const I_ValueCompound& inMask) const;

private:
    smart_ptr<I_Index> MakeIndex(smart_ptr<I_File> inFile, std::int32_t inID) const final;
    void CheckKey(const I_Value& inKey) const final;
    bool StringToKey(std::u16string_view inText, I_Value& outKey) const final;

    std::uint32_t get_PartCount() const { return static_cast<std::uint32_t>(get_KeyStructure().size()); }
    KeyPieces Split(std::u16string_view inText, I_Value& outKey) const;
    void CheckPiecesAreValid(std::u16string_view inText, KeyPieces inPieces) const;
    bool HasKeyStructure(const I_ValueCompound& inKey) const;
    void CheckPartLengths(const I_ValueCompound& inKey) const;
    void CheckKeyMask(const I_Value& inMask) const;
    KeyPieces ParseMask(const String& inText, I_Value& outMask) const;
};

}  // namespace ork
