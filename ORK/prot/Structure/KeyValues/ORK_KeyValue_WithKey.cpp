/*
 * Gives a store its compound keys: builds them, converts them to and from text, checks them before
 * a write, and finds or deletes pairs by a mask. Text goes through Split, and its callers differ
 * only in how they treat a wrong number of pieces or a bad piece. CheckKey guards writes and
 * CheckKeyMask guards searches, each making sure of the part count before the overridable checks
 * run. The mask methods for text end in those that take a value.
 */
#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_WithKey.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_IndexFactory.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

// The category is tested before the cast, so a value of another kind gives null and callers can
// choose their own error.
const I_ValueCompound* AsCompound(const I_Value& inValue) {
    const bool isCompound = inValue.get_Category() == EValueCategory::kCompound;
    return isCompound ? static_cast<const I_ValueCompound*>(&inValue) : nullptr;
}

}  // namespace

KeyValue_WithKey::KeyValue_WithKey(KeyValueIdentity inIdentity, KeyStructure inStructure)
    : KeyValue_OnIndex_imp(std::move(inIdentity), std::move(inStructure)) {}

smart_ptr<I_Value> KeyValue_WithKey::MakeKey() const {
    // MakeIndex calls this too, so a store without a key structure gets no index and cannot be
    // created or opened.
    if (get_PartCount() == 0) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Empty key structure");
    }
    return MakeKeyTemplate(get_KeyStructure());
}

smart_ptr<I_Index> KeyValue_WithKey::MakeIndex(smart_ptr<I_File> inFile, std::int32_t inID) const {
    // The index must be unique, because AddPair learns of a duplicate key only from the index's
    // refusal.
    return DoCreateCompoundIndex(/*inIsUnique=*/true, *MakeKey(), {}, std::move(inFile), inID,
                                 "KeyValue_CompoundUniqueIndex");
}

// Keys as text

KeyPieces KeyValue_WithKey::Split(std::u16string_view inText, I_Value& outKey) const {
    if (!AsCompound(outKey)) {
        ThrowBadKey({}, "Key must be a compound value.");
    }
    return SplitKeyString(inText, static_cast<I_ValueCompound&>(outKey), get_DatabaseEx().get_KeyDelimiter());
}

void KeyValue_WithKey::CheckPiecesAreValid(std::u16string_view inText, KeyPieces inPieces) const {
    if (!inPieces.areValid) {
        ThrowBadKey(inText, "Key must be corresponded to KeyStructure.");
    }
}

void KeyValue_WithKey::ParseKey(std::u16string_view inText, I_Value& outKey) const {
    const KeyPieces pieces = Split(inText, outKey);
    // The count is tested before the pieces, so three pieces for a key of two parts are reported
    // as a wrong number and not as a bad piece.
    if (pieces.count != get_PartCount()) {
        ThrowBadKey(inText, "Key must contain " + ToString(get_PartCount()) + " parts but contains " +
                                ToString(pieces.count) + ".");
    }
    CheckPiecesAreValid(inText, pieces);
}

bool KeyValue_WithKey::TryParseKey(std::u16string_view inText, I_Value& outKey) const {
    const KeyPieces pieces = Split(inText, outKey);
    // Both failures give plain false, and outKey is of use only after true.
    return pieces.count == get_PartCount() && pieces.areValid;
}

bool KeyValue_WithKey::StringToKey(std::u16string_view inText, I_Value& outKey) const {
    const KeyPieces pieces = Split(inText, outKey);
    if (pieces.count != get_PartCount()) {
        // Only the count is reported by the result; a right number of pieces with a bad one among
        // them throws.
        return false;
    }
    CheckPiecesAreValid(inText, pieces);
    return true;
}

String KeyValue_WithKey::KeyToString(const I_Value& inKey) const {
    const I_ValueCompound* key = AsCompound(inKey);
    // A value that is no compound gives an empty text, which lets CheckKeyMask name any value in
    // its error.
    return key ? JoinStrings(*key, get_DatabaseEx().get_KeyDelimiter()) : String();
}

// Checking keys

void KeyValue_WithKey::CheckKey(const I_Value& inKey) const {
    const I_ValueCompound* key = AsCompound(inKey);
    if (!key) {
        ThrowBadKey({}, "Key must be a compound value.");
    }
    if (!HasKeyStructure(*key)) {
        ThrowBadKey(KeyToString(*key), "Key must be corresponded to KeyStructure.");
    }
    // Comes after the structure check, since an override may rely on the number and types of the
    // parts.
    CheckKeyTarget(*key);
    CheckPartLengths(*key);
}

bool KeyValue_WithKey::HasKeyStructure(const I_ValueCompound& inKey) const {
    // Tested first, so the positions used below all exist.
    if (inKey.get_SubValueCount() != get_PartCount()) {
        return false;
    }
    std::uint32_t position = 0;
    for (const EValueType type : get_KeyStructure()) {
        // A part declared kVarChar holds a kString value; any other must have exactly its declared
        // type. Positions count from 1, hence the increment before use.
        const EValueType valueType = type == EValueType::kVarChar ? EValueType::kString : type;
        if (inKey.get_SubValue(++position)->get_Type() != valueType) {
            return false;
        }
    }
    return true;
}

void KeyValue_WithKey::CheckPartLengths(const I_ValueCompound& inKey) const {
    for (std::uint32_t position = 1; position <= get_PartCount(); ++position) {
        const I_Value& part = *inKey.get_SubValue(position);
        // The length rules are for texts and binary values; an integer part passes whatever its
        // value.
        if (IsInteger(part.get_Category())) {
            continue;
        }
        if (part.get_Length() == 0) {
            ThrowBadKey(KeyToString(inKey), "Key must not be empty.");
        }
        if (part.get_Length() > kMaxKeyLength) {
            ThrowBadKey(KeyToString(inKey),
                        "Any key part length must be less than " + ToString(kMaxKeyLength) + " chars.");
        }
    }
}

// Masks

bool KeyValue_WithKey::IsValidMask(const I_ValueCompound& inMask) const {
    // The index is ordered by the first part first, so a mask that leaves it open has no leading
    // part to search by.
    const I_Value& first = *inMask.get_SubValue(1);
    return !first.get_IsNull() && first.get_Length() != 0;
}

void KeyValue_WithKey::CheckKeyMask(const I_Value& inMask) const {
    const I_ValueCompound* mask = AsCompound(inMask);
    // The order matters: IsValidMask may read sub-values only once the value is known to be a
    // compound with the right number of parts.
    if (!mask || mask->get_SubValueCount() != get_PartCount() || !IsValidMask(*mask)) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Key mask: \"" + KeyToString(inMask) + "\"");
    }
}

KeyPieces KeyValue_WithKey::ParseMask(const String& inText, I_Value& outMask) const {
    // Must precede the look at the last character, as an empty view has none.
    if (inText.isEmpty()) {
        ThrowBadKey(inText, "Key pattern must not be empty.");
    }
    if (inText.view().back() == get_DatabaseEx().get_KeyDelimiter()) {
        ThrowBadKey(inText, "Key pattern must not be ended with key delimiter.");
    }
    return Split(inText, outMask);
}

std::vector<KeyValuePair> KeyValue_WithKey::GetByMask(const I_Value& inMask, std::uint32_t inLimit,
                                                      std::uint32_t inOffset) {
    KeyValueFiles& files = get_Files();
    CheckKeyMask(inMask);
    std::vector<smart_ptr<I_Value>> keys;
    // The search collects every match, and the limit and offset are applied afterwards. An entry
    // in keys belongs to the record at the same place in records.
    const smart_ptr<ArraySet> records = files.get_Index().FindRecords(inMask, nullptr, &keys);

    std::vector<KeyValuePair> pairs;
    // With five matches, an offset of 2 and a limit of 2, index takes 2 and 3, so the third and
    // fourth pairs are returned. Without matches the loop never touches records.
    for (std::uint32_t index = inOffset; index < keys.size() && pairs.size() < inLimit; ++index) {
        // Each pair gets a variant of its own, so the results outlast later reads, unlike what Get
        // returns.
        pairs.push_back({std::move(keys[index]), MakeVariant()});
        // The keys count from 0 but the record set from 1.
        files.Read(records->get_ItemAt(index + 1), *pairs.back().value);
    }
    return pairs;
}

// A mask of more pieces than the key has parts is no leading part of any key: the pieces beyond the last
// part must not be dropped, which would make it match keys that it does not name.

std::vector<KeyValuePair> KeyValue_WithKey::GetByMask(const String& inMask, std::uint32_t inLimit,
                                                      std::uint32_t inOffset) {
    // A fresh key, so the parts that a shorter mask leaves out hold nothing from an earlier text.
    const smart_ptr<I_Value> mask = MakeKey();
    const KeyPieces pieces = ParseMask(inMask, *mask);
    // A mask that cannot match gives an empty result here, while DeleteByMask throws for it.
    if (!pieces.areValid || pieces.count > get_PartCount()) {
        return {};
    }
    return GetByMask(*mask, inLimit, inOffset);
}

std::uint64_t KeyValue_WithKey::DeleteByMask(const I_Value& inMask) {
    KeyValueFiles& files = get_FilesToChange();
    CheckKeyMask(inMask);
    // This takes the matching keys out of the index as well, so only their values are left to
    // remove. Null means that nothing matched.
    const smart_ptr<ArraySet> records = files.get_Index().ExtractRecords(inMask);
    if (!records) {
        return 0;
    }
    for (const RecID recID : *records) {
        files.Remove(recID);
    }
    return records->get_Count();
}

std::uint64_t KeyValue_WithKey::DeleteByMask(const String& inMask) {
    const smart_ptr<I_Value> mask = MakeKey();
    const KeyPieces pieces = ParseMask(inMask, *mask);
    // Fewer pieces than parts are fine and name a whole range of keys; only a surplus is refused.
    if (pieces.count > get_PartCount()) {
        ThrowBadKey(inMask, "Key pattern must contain at most " + ToString(get_PartCount()) +
                                " parts but contains " + ToString(pieces.count) + ".");
    }
    CheckPiecesAreValid(inMask, pieces);
    return DeleteByMask(*mask);
}

}  // namespace ork
