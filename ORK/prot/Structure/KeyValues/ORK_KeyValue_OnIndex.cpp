/*
 * Implements the store whose key is a single text: how a key is made, parsed, checked and printed,
 * and which index holds it. MakeKey is the one source of key values, for the index too. Parsing
 * accepts any text, and CheckKey alone enforces the type and length. Requests by mask throw,
 * because a single text has no parts to leave open.
 */
#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_OnIndex.h"

#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_IndexFactory.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/Value_string.h"

namespace ork {
namespace {

[[noreturn]] void RefuseMask(const String& inVerb) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, inVerb + " set of keyValues");
}

}  // namespace

KeyValue_OnIndex::KeyValue_OnIndex(KeyValueIdentity inIdentity)
    : KeyValue_OnIndex_imp(std::move(inIdentity), {EValueType::kVarChar}) {}

/// A key has no tie to the database's locale: a new collation or encoding would void the stored ones.
smart_ptr<I_Value> KeyValue_OnIndex::MakeKey() const {
    auto key = MakeRef<Value_string>();
    key->put_CompareType(ECompareType::kBinary);
    return key;
}

smart_ptr<I_Index> KeyValue_OnIndex::MakeIndex(smart_ptr<I_File> inFile, std::int32_t inID) const {
    // The index gets its sample key from MakeKey, so it works with the same value type and binary
    // comparison as the keys looked up in it.
    return CreateIndex(EIndexKind::kStringUnique, nullptr, *MakeKey(), std::move(inFile), inID,
                       "KeyValue_UniqueIndex");
}

void KeyValue_OnIndex::CheckKey(const I_Value& inKey) const {
    // The type is tested first, so that the lengths below are those of a text.
    if (inKey.get_Type() != EValueType::kString) {
        ThrowBadKey(KeyToString(inKey), "Key must be a varchar value.");
    }
    if (inKey.get_Length() == 0) {
        ThrowBadKey({}, "Key must not be empty.");
    }
    if (inKey.get_Length() > kMaxKeyLength) {
        ThrowBadKey(KeyToString(inKey),
                    "Key length must be less than " + ToString(kMaxKeyLength) + " chars.");
    }
}

void KeyValue_OnIndex::ParseKey(std::u16string_view inText, I_Value& outKey) const {
    outKey.put_String(inText);
}

bool KeyValue_OnIndex::TryParseKey(std::u16string_view inText, I_Value& outKey) const {
    ParseKey(inText, outKey);
    // Any text can be put into a string value, so parsing cannot fail here; an empty or overlong
    // text is caught by CheckKey.
    return true;
}

bool KeyValue_OnIndex::StringToKey(std::u16string_view inText, I_Value& outKey) const {
    return TryParseKey(inText, outKey);
}

String KeyValue_OnIndex::KeyToString(const I_Value& inKey) const {
    return inKey.get_String();
}

std::vector<KeyValuePair> KeyValue_OnIndex::GetByMask(const I_Value&, std::uint32_t, std::uint32_t) {
    // RefuseMask never returns, so no result is needed.
    RefuseMask("Get");
}

std::vector<KeyValuePair> KeyValue_OnIndex::GetByMask(const String&, std::uint32_t, std::uint32_t) {
    RefuseMask("Get");
}

std::uint64_t KeyValue_OnIndex::DeleteByMask(const I_Value&) {
    RefuseMask("Delete");
}

std::uint64_t KeyValue_OnIndex::DeleteByMask(const String&) {
    RefuseMask("Delete");
}

}  // namespace ork
