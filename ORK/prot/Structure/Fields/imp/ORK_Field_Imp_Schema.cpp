/*
 * Writes a field's definition to the schema, reads it back, and passes on single changes made in
 * between. SchemaChange decides once, when it is made, whether a change is to be written, merely
 * counted or ignored. Loading takes one of two ways: a field that already has its table is
 * compared with the schema and must agree, while one without a table is built from the stored
 * items. Defaults are stored as text, with an escape that keeps "no default", NULL and the empty
 * text apart.
 */
#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/StandardProperties.h"

namespace ork {
namespace {

/// A flag that the schema keeps as an item.
struct StoredFlag {
    FieldFlags flag;
    ESchemaItem item;
    /// What a field defined in code is told when it disagrees; null when it may.
    const char* attribute;
};

// Storing, loading and checking all walk this table, so a new row takes part in all three. The
// index may differ from the code, and LoadStaticField takes it over from the schema instead.
constexpr StoredFlag kStoredFlags[] = {
    {kFieldNullable, ESchemaItem::kFieldNullable, "Nullable"},
    {kFieldIndexed, ESchemaItem::kFieldIndexed, nullptr},
    {kFieldUnique, ESchemaItem::kFieldUnique, "Unique"},
    {kFieldIdentity, ESchemaItem::kFieldAutoInc, "Identity"},
    {kFieldIndexHashed, ESchemaItem::kFieldIndexHashed, "IndexHashed"},
};

// An empty item means "no default". So the empty text, and any text that begins with the escape, is stored
// behind kEscapedDefault, and NULL has a spelling of its own.
constexpr char16_t kDefaultEscape = u'\x01';
// The text "a" is stored as it is, the empty text as the escape and "=", and a text that starts
// with the escape gets both put in front of it.
constexpr std::u16string_view kEscapedDefault = u"\x01=";
// Cannot be mistaken for a text: a default with exactly these characters starts with the escape
// and is therefore stored behind kEscapedDefault.
constexpr std::u16string_view kNullDefault = u"\x01NULL";

}  // namespace

// SchemaChange

Field_Imp::SchemaChange::SchemaChange(const Field_Imp& inField) : mField(inField) {
    // With no open schema, or while the schema itself is being updated, the change stays without a
    // schema and the Put methods write nothing.
    I_Schema* schema = inField.get_Schema();
    if (!schema || !schema->get_IsOpen() || inField.get_InSchemaUpdate()) {
        return;
    }
    mSchema = schema;
    mIsPersistent = inField.get_ItemID() != 0 && !inField.get_IsTemporary();
    // Thrown here, before the caller has changed anything, so a setter should make its
    // SchemaChange first. Temporary fields can still be changed, as nothing of theirs is written.
    if (mIsPersistent && schema->get_IsReadOnly()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
}

bool Field_Imp::SchemaChange::ShouldWrite() const {
    // Temporary fields are not written, but their changes count. Each item put counts once, so a
    // method that puts two items raises the counter by two.
    if (mSchema && mField.get_IsTemporary()) {
        mSchema->IncrementChangesCounter();
    }
    return mIsPersistent;
}

void Field_Imp::SchemaChange::PutNumber(ESchemaItem inItem, std::int64_t inNumber) const {
    if (ShouldWrite()) {
        mSchema->PutIntValue(mField, inItem, inNumber);
    }
}

void Field_Imp::SchemaChange::PutText(ESchemaItem inItem, const String& inText) const {
    if (ShouldWrite()) {
        mSchema->PutStringValue(mField, inItem, inText);
    }
}

void Field_Imp::SchemaChange::Delete(ESchemaItem inItem) const {
    if (ShouldWrite()) {
        mSchema->DeleteValue(mField, inItem);
    }
}

// Storing

bool Field_Imp::get_IsTemporary() const {
    // A field not yet in a table counts as temporary. Hidden is asked only once there is a
    // storage.
    return !mTable || mTable->get_IsTemporary() || (mStorage && get_IsHidden());
}

void Field_Imp::Store(bool inBatch, bool inFlush) {
    if (!get_IsTemporary()) {
        I_SchemaStorable_Impl::Store(inBatch, inFlush);
    } else if (get_Schema()) {
        // Like ShouldWrite, makes the change to a temporary field known without writing it.
        get_Schema()->IncrementChangesCounter();
    }
}

void Field_Imp::StoreNumber(ESchemaItem inItem, std::int64_t inNumber) {
    get_Schema()->PutIntValue(*this, inItem, inNumber);
}

void Field_Imp::StoreOwnValues() {
    // Needs a schema, which is used without a test.
    I_Schema& schema = *get_Schema();
    schema.PutStringValue(*this, ESchemaItem::kFieldName, mName);
    StoreNumber(ESchemaItem::kFieldType, static_cast<std::int64_t>(mType));
    StoreNumber(ESchemaItem::kFieldID, mID);
    StoreNumber(ESchemaItem::kFieldPosition, mColumnIndex);
    StoreNumber(ESchemaItem::kFieldIsMethod, get_IsMethod());
    schema.PutStringValue(*this, ESchemaItem::kFieldIndexName, mIndexName);
    // The text is written for methods alone, and MakeProperties reads it back under the same
    // condition.
    if (get_IsMethod()) {
        schema.PutStringValue(*this, ESchemaItem::kFieldMethodText, get_MethodText());
    }
    for (const StoredFlag& stored : kStoredFlags) {
        StoreNumber(stored.item, HasFlags(stored.flag));
    }
    // Both default items are written even when empty, since an empty item is how "no default" is
    // stored.
    schema.PutStringValue(*this, ESchemaItem::kFieldDefaultValue, MakeStoredDefault());
    schema.PutStringValue(*this, ESchemaItem::kFieldDefaultExpr, mDefaultExpression);
    StoreEncryptionState();
}

String Field_Imp::MakeStoredDefault() const {
    if (!mDefaultValue) {
        return {};
    }
    if (mDefaultValue->get_IsNull()) {
        return kNullDefault;
    }
    const String text = DefaultToText(*mDefaultValue);
    // The test for emptiness must come first, as an empty text has no first character to look at.
    return text.isEmpty() || text[0] == kDefaultEscape ? String(kEscapedDefault) + text : text;
}

// Loading

std::int64_t Field_Imp::GetStoredNumber(ESchemaItem inItem, std::int64_t inDefault) const {
    // The default applies to a missing item only; a stored 0 is returned as 0.
    const std::optional<String> text = get_Schema()->FindValue(*this, inItem);
    return text ? text->parseLLong() : inDefault;
}

void Field_Imp::LoadOwnValues() {
    const auto storedType = static_cast<EValueType>(GetStoredNumber(ESchemaItem::kFieldType));
    mID = static_cast<std::uint16_t>(GetStoredNumber(ESchemaItem::kFieldID));
    mColumnIndex = static_cast<std::uint16_t>(GetStoredNumber(ESchemaItem::kFieldPosition));
    mIndexName = get_Schema()->GetStringValue(*this, ESchemaItem::kFieldIndexName);

    // A table already set means that the field was defined in code. Otherwise its schema owner is
    // the table, and type, flags and method text come from the stored items.
    if (mTable) {
        LoadStaticField(storedType);
    } else {
        I_TableEx& table = *QueryAs<I_TableEx>(get_SchemaOwner());
        FieldFlags flags = kFieldNoFlags;
        const smart_ptr<I_PropertyContainer> properties = ork::MakeProperties();
        MakeProperties(flags, *properties);
        table.CopyEncryptionToField(*this);
        Init(table, storedType, flags, properties.get());
        put_IsStatic(false);
    }
    LoadEncryptionState();
    // Comes after both branches, because a stored default is turned into a value of the field,
    // whose type must be settled by then.
    LoadDefaults();
}

void Field_Imp::LoadStaticField(EValueType inStoredType) {
    // The stored values were written with the stored type, so a field declared with another one
    // cannot read them.
    if (inStoredType != mType) {
        throw xFieldError(ERR_FIELD_WRONG_TYPE, mName, get_TypeString());
    }
    // An index that only the schema knows is taken over. One that only the code declares is left
    // as it is.
    if (GetStoredNumber(ESchemaItem::kFieldIndexed) != 0) {
        mStorage->SetFlags(kFieldIndexed);
    }
    CheckAgainstSchema();
}

void Field_Imp::MakeProperties(FieldFlags& ioFlags, I_PropertyContainer& ioProperties) {
    if (GetStoredNumber(ESchemaItem::kFieldIsMethod) != 0) {
        const String text = get_Schema()->GetStringValue(*this, ESchemaItem::kFieldMethodText);
        ioProperties.Add(MakeRef<Prop_MethodSql>(text));
    }
    for (const StoredFlag& stored : kStoredFlags) {
        if (GetStoredNumber(stored.item) != 0) {
            ioFlags |= stored.flag;
        }
    }
}

void Field_Imp::CheckAttribute(bool inAgrees, const char* inAttribute) const {
    if (!inAgrees) {
        throw xFieldError(ERR_FIELD_WRONG_ATTRIBUTE, mName, inAttribute);
    }
}

void Field_Imp::CheckAgainstSchema() {
    // Throws at the first attribute that differs. IsMethod is compared first, because the stored
    // text has a meaning only if both sides are methods.
    CheckAttribute((GetStoredNumber(ESchemaItem::kFieldIsMethod) != 0) == get_IsMethod(), "IsMethod");
    if (get_IsMethod()) {
        const String text = get_Schema()->GetStringValue(*this, ESchemaItem::kFieldMethodText);
        CheckAttribute(text == get_MethodText(), "MethodText");
    }
    for (const StoredFlag& stored : kStoredFlags) {
        // Rows without an attribute name may differ and are passed over.
        if (stored.attribute) {
            CheckAttribute((GetStoredNumber(stored.item) != 0) == HasFlags(stored.flag), stored.attribute);
        }
    }
}

void Field_Imp::DefaultFromText(const String& inText, I_Value& outDefault) const {
    outDefault.put_String(inText);
}

void Field_Imp::LoadDefaults() {
    // Only the text is loaded. It is compiled by get_HasDefaultExpression when the default is
    // first needed.
    mDefaultExpression = get_Schema()->GetStringValue(*this, ESchemaItem::kFieldDefaultExpr);
    mDefaultNode = nullptr;

    const String text = get_Schema()->GetStringValue(*this, ESchemaItem::kFieldDefaultValue);
    if (text.isEmpty()) {
        return;
    }
    mDefaultValue = MakeNullableValue();
    // The escaped form is tested first and loses its prefix, so a bare prefix gives the empty text
    // back. For kNullDefault nothing is assigned, and the value stays as MakeNullableValue made
    // it.
    if (text.view().starts_with(kEscapedDefault)) {
        DefaultFromText(text.view().substr(kEscapedDefault.size()), *mDefaultValue);
    } else if (text != kNullDefault) {
        DefaultFromText(text, *mDefaultValue);
    }
}

}  // namespace ork
