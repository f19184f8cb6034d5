/*
 * Declares the store with a single text key, which supplies the key handling and the index for the
 * shared base class.
 */
#pragma once

#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_OnIndex_imp.h"

namespace ork {

/// The default store, whose key is one text. It knows no masks.
class KeyValue_OnIndex final : public KeyValue_OnIndex_imp {
public:
    explicit KeyValue_OnIndex(KeyValueIdentity inIdentity);

    smart_ptr<I_Value> MakeKey() const override;
    void ParseKey(std::u16string_view inText, I_Value& outKey) const override;
    // Returns true for any text, even one that CheckKey refuses.
    bool TryParseKey(std::u16string_view inText, I_Value& outKey) const override;
    String KeyToString(const I_Value& inKey) const override;

    // The mask methods throw whatever they are given, so their parameters have no names.
    std::vector<KeyValuePair> GetByMask(const I_Value&, std::uint32_t, std::uint32_t) override;
    std::vector<KeyValuePair> GetByMask(const String&, std::uint32_t, std::uint32_t) override;
    std::uint64_t DeleteByMask(const I_Value&) override;
    std::uint64_t DeleteByMask(const String&) override;

private:
    smart_ptr<I_Index> MakeIndex(smart_ptr<I_File> inFile, std::int32_t inID) const override;
    // Reports a bad key by throwing, not by a result.
    void CheckKey(const I_Value& inKey) const override;
    bool StringToKey(std::u16string_view inText, I_Value& outKey) const override;
};

}  // namespace ork
