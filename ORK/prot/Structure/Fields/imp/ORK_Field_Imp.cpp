/*
 * Carries a table's field from set-up to release: it makes the value and the storage, joins the
 * table's record, and passes schema and encryption changes on. Init and InitTemporary set mTable
 * before SetUp, because making the value and the method reads the table through it. ReleaseStorage
 * and the destructor detach the storage and clear mTable, so several methods test it first. The
 * old and scratch values are cloned from mValue on demand and dropped when it is replaced.
 */
#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"

#include "ORK/prot/Structure/Fields/ORK_Methods.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_I_ENode.h"
#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Storage/ORK_I_File_Embedded.h"
#include "ORK/publ/Table/ORK_I_Record.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_TableNames.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {

Field_Imp::Field_Imp(const String& inName, EValueType inType)
    : RefCounted(nullptr, ESchemaItem::kField), mType(inType), mName(inName) {}

Field_Imp::~Field_Imp() {
    // Whoever owned the table is gone or done with the field, so the storage must not go looking for it.
    mTable = nullptr;
    // The storage was given a reference to this field and may have other holders, so it is
    // detached and not merely let go. It is null if set-up failed before MakeStorage.
    if (mStorage) {
        mStorage->Detach();
    }
}

// Setting up

void Field_Imp::Init(I_TableEx& inTable, EValueType, FieldFlags inFlags, I_PropertyContainer* inProperties) {
    mTable = &inTable;
    SetUp(inFlags, inProperties);
    // The table learns of the field only when nothing can be refused any more.
    BindToTable(inTable);
    if (I_Method* method = get_Method(); method && get_IsDatabaseOpen() && !get_InSchemaUpdate()) {
        method->Prepare();
    }
}

// Leaves out BindToTable, so a temporary field is not added to the record, draws no ID from the
// table and gets no schema owner here.
void Field_Imp::InitTemporary(I_TableEx& inTable, EValueType, FieldFlags inFlags,
                              I_PropertyContainer* inProperties) {
    mTable = &inTable;
    mID = kTemporaryFieldID;
    SetUp(inFlags, inProperties);
}

void Field_Imp::SetUp(FieldFlags inFlags, const I_PropertyContainer* inProperties) {
    OnTableBound(inProperties);
    // The value is made first, so that a failure there leaves no storage behind. The properties
    // come last because MakeMethod puts its method into mStorage.
    smart_ptr<I_Value> value = MakeValue(inProperties);
    mStorage = MakeStorage(ComputeFlags(inFlags, inProperties));
    AdoptValue(std::move(value));
    ApplyProperties(inProperties);
}

void Field_Imp::BindToTable(I_TableEx& inTable) {
    I_Record& record = *inTable.get_Record();
    record.AddField(*this);
    // Zero means that the field has no ID yet; one that brings an ID keeps its column index too.
    // The count is taken after AddField so that it includes this field: when it reads 3, the index
    // is 3.
    if (mID == 0) {
        mID = inTable.GetNextFieldID();
        mColumnIndex = record.get_FieldCount();
    }
    I_SchemaStorable* owner = QueryAs<I_SchemaStorable>(&inTable);
    put_SchemaOwner(owner);
    put_IsStatic(owner && owner->get_IsStatic());
}

FieldFlags Field_Imp::ComputeFlags(FieldFlags inFlags, const I_PropertyContainer* inProperties) const {
    const bool hasMethod = FindProperty(inProperties, Prop_MethodSql::kName) ||
                           FindProperty(inProperties, Prop_MethodTree::kName);
    // A method flag from the caller does not count; it is derived below from the properties or the
    // identity flag. Forbidden flags go first, so that a forbidden kFieldUnique brings no
    // kFieldIndexed, and again at the end, where they win over derived and required ones.
    FieldFlags flags = inFlags & ~(kFieldMethod | get_ForbiddenFlags());
    if (flags & kFieldUnique) {
        flags |= kFieldIndexed;
    }
    if (hasMethod || (flags & kFieldIdentity) != 0) {
        flags |= kFieldMethod;
    }
    return (flags | get_RequiredFlags()) & ~get_ForbiddenFlags();
}

ValueOptions Field_Imp::get_ValueOptions() const {
    const I_DatabaseEx* database = mTable->get_DatabasePtr();
    return {.format = database ? database->get_DateTimeSettings() : nullptr};
}

smart_ptr<I_Value> Field_Imp::MakeValue(const I_PropertyContainer*) {
    return CreateValue(mType, get_ValueOptions());
}

// The old and scratch values are clones of the former value, so they are dropped here. The value's
// type is read from the new object, not taken from mType.
void Field_Imp::AdoptValue(smart_ptr<I_Value> inValue) {
    mValue = std::move(inValue);
    mValue->put_IsNullable(get_Nullable());
    mValueType = mValue->get_Type();
    mOldValue = nullptr;
    mScratchValue = nullptr;
}

I_Value& Field_Imp::get_OldValueObject() const {
    if (!mOldValue) {
        mOldValue = mValue->Clone(false);
    }
    return *mOldValue;
}

// The field's own value may not be nullable, so the clone is made so before it is set to NULL.
smart_ptr<I_Value> Field_Imp::MakeNullableValue() const {
    smart_ptr<I_Value> value = mValue->Clone(false);
    value->put_IsNullable(true);
    value->put_IsNull(true);
    return value;
}

// One value is shared by all callers. It is NULL when first made; afterwards it holds what the
// last user left.
I_Value& Field_Imp::get_ScratchValue() {
    if (!mScratchValue) {
        mScratchValue = MakeNullableValue();
    }
    return *mScratchValue;
}

void Field_Imp::AdjustValues(const std::function<void(I_Value&)>& inAdjust) {
    // Old and scratch values that do not exist yet can be skipped, since they will be cloned from
    // the adjusted mValue.
    for (I_Value* value : {mValue.get(), mOldValue.get(), mScratchValue.get(), mDefaultValue.get()}) {
        if (value) {
            inAdjust(*value);
        }
    }
    mSearchValue = nullptr;
}

smart_ptr<FldStorage> Field_Imp::MakeStorage(FieldFlags inFlags) {
    return MakeRef<FldStorage>(*this, inFlags);
}

void Field_Imp::ApplyProperties(const I_PropertyContainer* inProperties) {
    if (const smart_ptr<I_Property> name = FindProperty(inProperties, Prop_IndexName::kName)) {
        mIndexName = name->get_String();
    }
    if (get_IsMethod()) {
        MakeMethod(inProperties);
    }
}

void Field_Imp::MakeMethod(const I_PropertyContainer* inProperties) {
    const String text = GetStringProperty(inProperties, Prop_MethodSql::kName);
    smart_ptr<I_Method> method;
    // The type and the identity flag outrank the properties: text and tree matter only for
    // Method_SQL.
    if (mType == EValueType::kOID) {
        method = MakeRef<Method_RecordNumber>(*mTable, Method_RecordNumber::EForm::kOID);
    } else if (mType == EValueType::kRecID || get_Identity()) {
        method = MakeRef<Method_RecordNumber>(*mTable, Method_RecordNumber::EForm::kRecID);
    } else {
        method = MakeRef<Method_SQL>(*mTable, text,
                                     GetObjectProperty<I_ENode>(inProperties, Prop_MethodTree::kName));
    }
    method->SetField(this);
    mStorage->put_Method(std::move(method));
}

void Field_Imp::InitStorage(bool) {
    mStorage->InitFiles();
    mWritesAtLastRepair = -1;
}

// The storage is detached but kept, so the destructor detaches it once more and Detach has to bear
// that. Afterwards get_CurrentRecID answers 0 and get_QualifiedName gives the bare name.
void Field_Imp::ReleaseStorage() {
    if (mStorage) {
        mStorage->Detach();
    }
    mDefaultNode = nullptr;
    RemoveFromAllGoods();
    put_SchemaOwner(nullptr);
    put_Schema(nullptr);
    mTable = nullptr;
}

// Identity

void Field_Imp::ChangeID(std::uint16_t inID) {
    // Constructed before the first alteration, so that a refusal there leaves the field as it was.
    const SchemaChange change(*this);
    if (I_Index* index = mStorage->get_Index(false)) {
        index->ThrowOutSortMap();
    }
    mID = inID;
    // Follows the assignment, so that the storage finds the new ID when it asks the field.
    mStorage->IdentifyFiles();
    change.PutNumber(ESchemaItem::kFieldID, inID);
}

void Field_Imp::put_Name(const String& inName) {
    const SchemaChange change(*this);
    if (!IsIdentifierName(inName)) {
        throw xFieldError(ERR_FIELD_BAD_NAME, inName);
    }
    if (mTable) {
        const I_DatabaseEx* database = mTable->get_DatabasePtr();
        // The database's rule for case applies: where case does not count, renaming "Name" to
        // "NAME" ends here and the old spelling stays.
        if (StringCompare(inName, mName, database && database->get_IdentsCaseSensitive()) == 0) {
            return;
        }
        // Both checks come before the schema and the record are touched, so that a refusal leaves
        // the old name everywhere.
        CheckFieldNameIsUnique(*mTable, inName);
        mTable->NotUsedInCompoundIndex(*this);
        change.PutText(ESchemaItem::kFieldName, inName);
        mTable->get_Record()->RenameField(*this, inName);
    }
    mName = inName;
}

void Field_Imp::put_ColumnIndex(std::uint16_t inIndex) {
    const SchemaChange change(*this);
    mColumnIndex = inIndex;
    change.PutNumber(ESchemaItem::kFieldPosition, inIndex);
}

String Field_Imp::get_TypeString(const char*) const {
    switch (mType) {
        case EValueType::kVarChar: return "VarChar";
        case EValueType::kVarBinary: return "VarBinary";
        case EValueType::kText: return "Text";
        case EValueType::kPicture: return "Picture";
        case EValueType::kArray: return "Array";
        case EValueType::kVariant: return "Variant";
        default: return Type2String(mType);
    }
}

smart_ptr<I_Table> Field_Imp::get_Table() const {
    return mTable;
}

I_Record* Field_Imp::get_TableStorage() const {
    return mTable ? mTable->get_Record() : nullptr;
}

RecID Field_Imp::get_CurrentRecID() const {
    const I_Record* record = get_TableStorage();
    return record ? record->get_RecID() : 0;
}

I_TableEx& Field_Imp::get_BaseTable() const {
    const I_FieldEx* base = get_BaseField();
    if (!base || !base->get_TablePtr()) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mName);
    }
    return *base->get_TablePtr();
}

String Field_Imp::get_QualifiedName() const {
    return mTable ? mTable->get_Name() + "." + mName : mName;
}

bool Field_Imp::get_IsDatabaseOpen() const {
    // A missing table or database counts as closed, and Init then leaves the method unprepared.
    const I_DatabaseEx* database = mTable ? mTable->get_DatabasePtr() : nullptr;
    return database && database->get_IsOpen();
}

smart_ptr<I_PropertyContainer> Field_Imp::get_Properties() const {
    smart_ptr<I_PropertyContainer> properties = ork::MakeProperties();
    // The method of an identity field follows from its flag, which the factory refuses beside a method.
    if (IsCalculatedField(this) && !get_Identity() && get_Method()) {
        properties->Add(MakeRef<Prop_MethodSql>(get_MethodText()));
    }
    return properties;
}

// The reference leads to the method's own text or to the shared empty string, so it should not be
// held beyond the method's life.
const String& Field_Imp::get_MethodText() const {
    return get_Method() ? get_Method()->get_Text() : String::sEmpty;
}

void Field_Imp::put_MethodText(const String& inText) {
    if (I_Method* method = get_Method()) {
        method->put_Text(inText);
    }
}

bool Field_Imp::put_MaxLength(std::uint32_t) {
    // No length is changed, yet the object is constructed for the refusal that its constructor may
    // raise.
    const SchemaChange refuseWhenReadOnly(*this);
    return false;
}

// Encryption

void Field_Imp::ApplyEncryptionTo(I_File& ioFile) {
    auto* file = QueryAs<I_File_Embedded>(&ioFile);
    if (!file) {
        return;
    }
    const auto* table = QueryAs<I_Encryptable>(mTable);
    file->SetEncryptor(get_Encryptor().get(), I_Encryptor::EDirection::kEncrypt);
    file->SetEncryptor(get_Decryptor().get(), I_Encryptor::EDirection::kDecrypt);
    // A key that the table requires is demanded for the field's files even when the field itself
    // requires none.
    file->put_EncryptionRequired(get_RequiresEncryptionKey() ||
                                 (table && table->get_RequiresEncryptionKey()));
}

void Field_Imp::ApplyEncryptionChange() {
    if (!mStorage) {
        return;
    }
    // Pending data is written out before the encryptors are exchanged.
    mStorage->Flush();
    for (const smart_ptr<I_File>& file : mStorage->get_EncryptedFiles()) {
        if (auto* embedded = QueryAs<I_File_Embedded>(file)) {
            ApplyEncryptionTo(*file);
            // Takes back the demand that ApplyEncryptionTo may just have set, before
            // ApplyEncryptors goes to work on the file.
            embedded->put_EncryptionRequired(false);
            embedded->ApplyEncryptors();
        }
    }
}

void Field_Imp::PropagateEncryptors() {
    if (!mStorage) {
        return;
    }
    // Unlike ApplyEncryptionChange, this hands over the encryptors and the demand for a key
    // without a flush or a call to ApplyEncryptors.
    for (const smart_ptr<I_File>& file : mStorage->get_EncryptedFiles()) {
        ApplyEncryptionTo(*file);
    }
    if (get_IsEncrypted()) {
        // An index that waited for the key opens now.
        mStorage->get_Index(false);
    }
}

}  // namespace ork
