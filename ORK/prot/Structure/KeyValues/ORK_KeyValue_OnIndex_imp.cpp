/*
 * Reads, writes and deletes the pairs of a store. The index maps a key to a record ID, and
 * KeyValueFiles holds the value under that ID, so each change has to keep the two in step. Writes
 * pass through BeginWrite, which makes the checks and leaves the value in mWrittenValue for
 * AddPair or Replace to store. Text keys are parsed into one shared key object and then take the
 * same path as the others.
 */
#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_OnIndex_imp.h"

#include <ranges>

#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_OnIndex_Iterator.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Unicode/RegExp_ICU.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {

// mIdentity must stay declared before the two variants, because MakeVariant reads the database
// from it while they are being initialised.
KeyValue_OnIndex_imp::KeyValue_OnIndex_imp(KeyValueIdentity inIdentity, KeyStructure inStructure)
    : RefCounted(nullptr, ESchemaItem::kKeyValue),
      mIdentity(std::move(inIdentity)),
      mKeyStructure(std::move(inStructure)),
      mReadValue(MakeVariant()),
      mWrittenValue(MakeVariant()) {
    put_SkipSchema(get_IsTemporary());
}

KeyValue_OnIndex_imp::~KeyValue_OnIndex_imp() = default;

smart_ptr<I_Value> KeyValue_OnIndex_imp::MakeVariant() const {
    return CreateValue(EValueType::kVariant, {.format = get_DatabaseEx().get_DateTimeSettings()});
}

// Keys

void KeyValue_OnIndex_imp::ThrowBadKey(const String& inKeyText, const String& inReason) const {
    throw xKeyValueError(ERR_KEYVALUE_BAD_KEY, get_Name(), inKeyText, inReason);
}

I_Value& KeyValue_OnIndex_imp::get_ParsedKey() {
    // Made on first use, since MakeKey belongs to the subclass and cannot be called from this
    // class's constructor.
    if (!mParsedKey) {
        mParsedKey = MakeKey();
    }
    return *mParsedKey;
}

/// A text with another number of parts gives a NULL key.
const I_Value& KeyValue_OnIndex_imp::KeyToWrite(const String& inText) {
    // The result is the shared parsed key, so the next text key overwrites it. BeginWrite refuses
    // a NULL key, while Delete finds nothing under it.
    I_Value& key = get_ParsedKey();
    if (!StringToKey(inText, key)) {
        key.put_IsNull(true);
    }
    return key;
}

// Reading

RecID KeyValue_OnIndex_imp::GetRecID(const I_Value& inKey) {
    // Fetched even for a NULL key, so that a closed store throws instead of answering 0, which
    // means not found.
    I_Index& index = get_Files().get_Index();
    return inKey.get_IsNull() ? 0 : index.FindFirstRecID(inKey);
}

const I_Value* KeyValue_OnIndex_imp::GetVariantByRecID(RecID inRecID) {
    if (inRecID == 0) {
        return nullptr;
    }
    // Fills the one read variant, so the pointer returned here or by Get is good only until the
    // next read.
    get_Files().Read(inRecID, *mReadValue);
    return mReadValue.get();
}

const I_Value* KeyValue_OnIndex_imp::Get(const I_Value& inKey) {
    const I_Value* variant = GetVariantByRecID(GetRecID(inKey));
    return variant ? &Unwrap(*variant) : nullptr;
}

const I_Value* KeyValue_OnIndex_imp::Get(const String& inKey) {
    I_Value& key = get_ParsedKey();
    // A text that does not parse counts as a key that is not there, where a write would throw.
    return TryParseKey(inKey, key) ? Get(key) : nullptr;
}

smart_ptr<I_KeyValueIterator> KeyValue_OnIndex_imp::CreateIterator() {
    return MakeRef<KeyValue_OnIndex_Iterator>(*this);
}

// Writing

/// Makes every check, and leaves the value in mWrittenValue.
KeyValueFiles& KeyValue_OnIndex_imp::BeginWrite(const I_Value& inKey, const I_Value& inValue) {
    KeyValueFiles& files = get_FilesToChange();
    if (inKey.get_IsNull()) {
        ThrowBadKey({}, "Key must not be NULL.");
    }
    CheckKey(inKey);
    mWrittenValue->Assign(inValue);
    return files;
}

/// The index itself tells of a duplicate, which spares a search.
void KeyValue_OnIndex_imp::AddPair(KeyValueFiles& ioFiles, const I_Value& inKey) {
    // The key goes in first, then the value, both under the same free ID.
    const RecID recID = ioFiles.FindFreeRecID();
    try {
        ioFiles.get_Index().AddRecord(inKey, recID);
    } catch (const xException& error) {
        if (error.get_ErrorCode() == ERR_INDEX_UNIQUE_VIOLATION) {
            throw xKeyValueError(ERR_KEYVALUE_NOT_UNIQUE_KEY, get_Name(), KeyToString(inKey));
        }
        throw;
    }
    try {
        ioFiles.Add(recID, *mWrittenValue, mIsCompressed);
    } catch (...) {
        // Takes the key out again, or it would lead to a record without a value.
        ioFiles.get_Index().DeleteRecord(inKey, recID);
        throw;
    }
}

void KeyValue_OnIndex_imp::Insert(const I_Value& inKey, const I_Value& inValue) {
    AddPair(BeginWrite(inKey, inValue), inKey);
}

void KeyValue_OnIndex_imp::Update(const I_Value& inKey, const I_Value& inValue) {
    KeyValueFiles& files = BeginWrite(inKey, inValue);
    const RecID recID = GetRecID(inKey);
    if (recID == 0) {
        throw xKeyValueError(ERR_KEYVALUE_KEY_NOT_FOUND, get_Name(), KeyToString(inKey));
    }
    // The key keeps its record ID, so the index needs no change.
    files.Replace(recID, *mWrittenValue, mIsCompressed);
}

void KeyValue_OnIndex_imp::Upsert(const I_Value& inKey, const I_Value& inValue) {
    KeyValueFiles& files = BeginWrite(inKey, inValue);
    if (const RecID recID = GetRecID(inKey)) {
        files.Replace(recID, *mWrittenValue, mIsCompressed);
    } else {
        AddPair(files, inKey);
    }
}

// Deleting

bool KeyValue_OnIndex_imp::Delete(const I_Value& inKey) {
    KeyValueFiles& files = get_FilesToChange();
    const RecID recID = GetRecID(inKey);
    if (recID != 0) {
        // The key goes first, so if removing the value throws, no key is left that leads to it.
        files.get_Index().DeleteRecord(inKey, recID);
        files.Remove(recID);
    }
    return recID != 0;
}

bool KeyValue_OnIndex_imp::Delete(const String& inKey) {
    // A text with the wrong number of parts becomes a NULL key and gives false; a part of the
    // wrong type throws.
    return Delete(KeyToWrite(inKey));
}

std::uint64_t KeyValue_OnIndex_imp::DeleteByRegEx(const String& inExpression) {
    RegExp_ICU expression;
    // An expression that cannot be opened deletes nothing and gives 0, before the store is
    // touched.
    if (!expression.Open(inExpression)) {
        return 0;
    }
    // The index must not change under the walk.
    std::vector<smart_ptr<I_Value>> keys;
    const smart_ptr<I_KeyValueIterator> pairs = CreateIterator();
    for (bool isOnPair = pairs->First(); isOnPair; isOnPair = pairs->Next()) {
        if (const I_Value& key = *pairs->GetKey(); expression.Find(KeyToString(key))) {
            // GetKey refills the same object at each step, so without a clone every entry would
            // end up as the same key.
            keys.push_back(key.Clone());
        }
    }
    for (const smart_ptr<I_Value>& key : keys | std::views::reverse) {
        Delete(*key);
    }
    return keys.size();
}

std::uint64_t KeyValue_OnIndex_imp::DeleteAll() {
    // Throws for a closed or read-only store before anything is lost.
    const std::uint64_t count = get_FilesToChange().get_PairCount();
    if (count != 0) {
        // New files bring a new index, so iterators on the old one lose their position. An empty
        // store keeps its files and skips this.
        ThrowOut();
        Create();
    }
    return count;
}

}  // namespace ork
