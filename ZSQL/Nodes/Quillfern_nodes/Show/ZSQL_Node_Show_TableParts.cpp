#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_TableParts.h"

#include <unordered_map>

#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldApproximate.h"
#include "ORK/publ/Field/ORK_I_FldArray.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Field/ORK_I_FldString.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_TableNames.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_ShowNames.h"
#include "ZSQL/Nodes/Quillfern_nodes/Views/ZSQL_ViewMaterialization.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/Value_Array.h"
#include "ZShared/Values/Value_Variant.h"

namespace ork::zsql {
namespace {

bool IsTableLevel(const I_Constraint& inConstraint) {
    return inConstraint.get_Level() == EConstraintLevel::kTable;
}

const I_Constrainable* ConstraintsOf(I_TableEx& inTable) {
    return QueryAs<I_Constrainable>(&inTable);
}

}  // namespace

// Node_Show_OfTable

void Node_Show_OfTable::PrintLabel(std::vector<String>& ioLines, const char* inLabel) const {
    ioLines.emplace_back(inLabel);
    if (!mTableName.isEmpty()) {
        ioLines.push_back("  " + mTableName);
    }
}

smart_ptr<I_TableEx> Node_Show_OfTable::FindTable(SqlEnvironment& ioEnvironment) const {
    const StWarningsMuter muted;
    const smart_ptr<I_DatabaseEx> database = ResolveDatabase(ioEnvironment, mDatabaseName);
    return ResolveTable(ioEnvironment, *database, mTableName);
}

// SHOW CHECKS

void Node_Show_Checks::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) {
    const smart_ptr<I_TableEx> table = FindTable(ioEnvironment);
    I_Value& name = ioResult.AddVarChar("fld_name");
    I_Value& enabled = ioResult.AddColumn("fld_enabled", EValueType::kBoolean);
    I_Value& tableLevel = ioResult.AddColumn("fld_table_level", EValueType::kBoolean);
    I_Value& temporary = ioResult.AddColumn("fld_tmp", EValueType::kBoolean);
    I_Value& text = ioResult.AddVarChar("fld_text");
    const I_Constrainable* constraints = ConstraintsOf(*table);
    for (std::uint16_t position = 1; constraints && position <= constraints->get_ConstraintCount();
         ++position) {
        const smart_ptr<I_Constraint> check = constraints->get_Constraint(position);
        if (!check || check->get_Kind() != EConstraintKind::kCheck) {
            continue;
        }
        ioResult.BeginRow();
        name.put_String(check->get_Name());
        enabled.put_Boolean(check->get_IsEnabled());
        tableLevel.put_Boolean(IsTableLevel(*check));
        temporary.put_Boolean(check->get_IsTemporary());
        text.put_String(check->get_ExpressionText());
        ioResult.AddRow();
    }
}

// SHOW CONSTRAINTS

void Node_Show_Constraints::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult,
                                             Node_Explain*) {
    constexpr std::u16string_view kKindTexts[] = {u"Primary Key", u"Unique", u"Check", u"Foreign Key",
                                                  u"Index"};
    const smart_ptr<I_TableEx> table = FindTable(ioEnvironment);
    I_Value& name = ioResult.AddVarChar("fld_name");
    I_Value& kind = ioResult.AddVarChar("fld_kind");
    I_Value& fieldNames = ioResult.AddVarChar("fld_field_names");
    I_Value& enabled = ioResult.AddColumn("fld_enabled", EValueType::kBoolean);
    I_Value& tableLevel = ioResult.AddColumn("fld_table_level", EValueType::kBoolean);
    I_Value& temporary = ioResult.AddColumn("fld_tmp", EValueType::kBoolean);
    I_Value& indexName = ioResult.AddVarChar("fld_index_name");
    const I_Constrainable* constraints = ConstraintsOf(*table);
    for (std::uint16_t position = 1; constraints && position <= constraints->get_ConstraintCount();
         ++position) {
        const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(position);
        if (!constraint) {
            continue;
        }
        ioResult.BeginRow();
        name.put_String(constraint->get_Name());
        if (const auto code = static_cast<std::size_t>(constraint->get_Kind());
            code < std::size(kKindTexts)) {
            kind.put_String(kKindTexts[code]);
        }
        String names;
        for (std::uint16_t field = 1; field <= constraint->get_FieldCount(); ++field) {
            if (const I_FieldEx* item = constraint->get_Field(field)) {
                names += field == 1 ? u"" : u", ";
                names += item->get_Name();
            }
        }
        fieldNames.put_String(names);
        enabled.put_Boolean(constraint->get_IsEnabled());
        tableLevel.put_Boolean(IsTableLevel(*constraint));
        temporary.put_Boolean(constraint->get_IsTemporary());
        if (const I_Index* index = constraint->get_Index()) {
            indexName.put_String(index->get_Name());
        }
        ioResult.AddRow();
    }
}

// SHOW INDEXES

void Node_Show_Indexes::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) {
    const smart_ptr<I_TableEx> table = FindTable(ioEnvironment);
    I_Value& name = ioResult.AddVarChar("fld_name");
    I_Value& fieldName = ioResult.AddVarChar("fld_field_name");
    I_Value& unique = ioResult.AddColumn("fld_unique", EValueType::kBoolean);
    I_Value& indexType = ioResult.AddVarChar("fld_index_type");
    I_Value& valid = ioResult.AddColumn("fld_valid", EValueType::kBoolean);
    I_Value& distinctCount = ioResult.AddColumn("fld_distinct_values_count", EValueType::kULong);
    I_Value& byWords = ioResult.AddColumn("fld_index_by_words", EValueType::kBoolean);
    I_Value& forceIndexed = ioResult.AddColumn("fld_force_indexed", EValueType::kBoolean);
    I_Value& constraintNames = ioResult.AddVarChar("fld_constraint_name");
    I_Value& size = ioResult.AddColumn("fld_size", EValueType::kULLong);

    // One pass over the constraints files their names by the index they rely on.
    const I_Constrainable* constraints = ConstraintsOf(*table);
    std::unordered_map<const I_Index*, String> namesByIndex;
    for (std::uint16_t position = 1; constraints && position <= constraints->get_ConstraintCount();
         ++position) {
        const smart_ptr<I_Constraint> constraint = constraints->get_Constraint(position);
        if (const I_Index* index = constraint ? constraint->get_Index() : nullptr) {
            String& names = namesByIndex[index];
            names += names.isEmpty() ? u"" : u", ";
            names += constraint->get_Name();
        }
    }
    const auto addRow = [&](I_Index& ioIndex, const String& inFieldNames, bool inByWords, bool inForced) {
        ioResult.BeginRow();
        name.put_String(ioIndex.get_Name());
        fieldName.put_String(inFieldNames);
        unique.put_Boolean(ioIndex.get_IsUnique());
        indexType.put_String(ioIndex.get_IsHashed() ? u"Hash" : u"Normal");
        valid.put_Boolean(ioIndex.get_IsValid());
        distinctCount.put_ULong(ioIndex.get_ValueCount());
        byWords.put_Boolean(inByWords);
        forceIndexed.put_Boolean(inForced);
        if (constraints) {
            const auto found = namesByIndex.find(&ioIndex);
            constraintNames.put_String(found == namesByIndex.end() ? String() : found->second);
        }
        size.put_ULLong(ioIndex.get_Size());
        ioResult.AddRow();
    };
    for (std::uint16_t position = 1; position <= table->get_FieldCount(); ++position) {
        I_FieldEx* field = table->get_FieldPtr(position);
        if (!field || !field->get_Indexed()) {
            continue;
        }
        I_Index* index = field->get_FldStorage()->get_Index(/*inBuild=*/true);
        if (!index) {
            continue;
        }
        const auto* text = QueryAs<I_FldString>(field);
        bool forced = false;
        if (auto* storable = QueryAs<I_SchemaStorable>(field)) {
            const smart_ptr<I_Property> property =
                storable->get_StoredProperties().get_Property("FORCE_INDEXED");
            forced = property && property->get_Boolean();
        }
        addRow(*index, field->get_Name(), text && text->get_IndexByWords(), forced);
    }
    for (std::uint16_t position = 1; position <= table->get_CompoundIndexCount(); ++position) {
        if (I_Index* index = table->get_CompoundIndex(position)) {
            addRow(*index, MakeQuotedNameList(*index), false, false);
        }
    }
}

// SHOW COLUMNS

namespace {

/// The columns, in their order.
struct ColumnColumns {
    explicit ColumnColumns(ShowResult& ioResult)
        : name(ioResult.AddVarChar("fld_name")),
          type(ioResult.AddColumn("fld_type", EValueType::kString)),
          id(ioResult.AddColumn("fld_id", EValueType::kULong)),
          nullable(ioResult.AddColumn("fld_nullable", EValueType::kBoolean)),
          indexed(ioResult.AddColumn("fld_indexed", EValueType::kBoolean)),
          byWords(ioResult.AddColumn("fld_index_by_words", EValueType::kBoolean)),
          isMethod(ioResult.AddColumn("fld_is_method", EValueType::kBoolean)),
          unique(ioResult.AddColumn("fld_unique", EValueType::kBoolean)),
          hashed(ioResult.AddColumn("fld_indexhashed", EValueType::kBoolean)),
          identity(ioResult.AddColumn("fld_identity", EValueType::kBoolean)),
          methodText(ioResult.AddVarChar("fld_method_text")),
          maxLength(ioResult.AddColumn("fld_max_length", EValueType::kULong)),
          segmentSize(ioResult.AddColumn("fld_segment_size", EValueType::kULong)),
          defaultValue(ioResult.AddVarChar("fld_default_value", kFieldNullable)),
          numericType(ioResult.AddColumn("fld_numeric_type", EValueType::kULong)),
          encryption(ioResult),
          methodValid(ioResult.AddColumn("fld_method_valid", EValueType::kBoolean, kFieldNullable)),
          compressed(ioResult.AddColumn("fld_compressed", EValueType::kBoolean)),
          scale(ioResult.AddColumn("fld_scale", EValueType::kUShort, kFieldNullable)),
          precision(ioResult.AddColumn("fld_precision", EValueType::kUShort, kFieldNullable)),
          defaultExpression(ioResult.AddVarChar("fld_default_expression", kFieldNullable)),
          arrayType(ioResult.AddColumn("fld_array_type", EValueType::kString, kFieldNullable)),
          arrayNumericType(ioResult.AddColumn("fld_array_numeric_type", EValueType::kULong, kFieldNullable)),
          arrayItemCount(ioResult.AddColumn("fld_array_item_count", EValueType::kULong, kFieldNullable)) {}

    void Write(I_FieldEx& ioField) const;

    I_Value& name;
    I_Value& type;
    I_Value& id;
    I_Value& nullable;
    I_Value& indexed;
    I_Value& byWords;
    I_Value& isMethod;
    I_Value& unique;
    I_Value& hashed;
    I_Value& identity;
    I_Value& methodText;
    I_Value& maxLength;
    I_Value& segmentSize;
    I_Value& defaultValue;
    I_Value& numericType;
    EncryptionAndPropertyColumns encryption;
    I_Value& methodValid;
    I_Value& compressed;
    I_Value& scale;
    I_Value& precision;
    I_Value& defaultExpression;
    I_Value& arrayType;
    I_Value& arrayNumericType;
    I_Value& arrayItemCount;
};

String DefaultText(const I_Value& inValue) {
    switch (inValue.get_Type()) {
        case EValueType::kVariant: return Variant2String(inValue);
        case EValueType::kArray: return Array2String(inValue);
        default: return inValue.get_String();
    }
}

bool CompilesMethod(I_Method& ioMethod) {
    try {
        return ioMethod.Prepare();
    } catch (const xException&) {
        // A method that does not compile is reported, not raised.
        return false;
    }
}

void ColumnColumns::Write(I_FieldEx& ioField) const {
    const EValueType fieldType = ioField.get_Type();
    name.put_String(ioField.get_Name());
    const bool isEnum = fieldType == EValueType::kEnum8 || fieldType == EValueType::kEnum16;
    type.put_String(isEnum ? ioField.get_TypeString("en_US") : String(Type2String(fieldType)));
    id.put_ULong(ioField.get_ID());
    nullable.put_Boolean(ioField.get_Nullable());
    indexed.put_Boolean(ioField.get_Indexed());
    const auto* text = QueryAs<I_FldString>(&ioField);
    byWords.put_Boolean(text && text->get_IndexByWords());
    isMethod.put_Boolean(ioField.get_IsMethod());
    unique.put_Boolean(ioField.get_Unique());
    hashed.put_Boolean(ioField.get_IndexHashed());
    identity.put_Boolean(ioField.get_Identity());
    methodText.put_String(ioField.get_MethodText());
    const auto* blob = QueryAs<I_FldBlob>(&ioField);
    maxLength.put_ULong(blob ? 0 : ioField.get_MaxLength());
    segmentSize.put_ULong(blob ? blob->get_SegmentSize() : 0);
    if (const smart_ptr<I_Value> value = ioField.get_DefaultValue()) {
        defaultValue.put_String(DefaultText(*value));
        defaultValue.put_IsNull(false);
    }
    numericType.put_ULong(static_cast<std::uint32_t>(fieldType));
    encryption.Write(ioField);
    if (I_Method* method = ioField.get_IsMethod() ? ioField.get_Method() : nullptr) {
        methodValid.put_Long(CompilesMethod(*method) ? 1 : 0);
    }
    compressed.put_Boolean(blob && blob->get_Compressed());
    if (const auto* approximate = QueryAs<I_FldApproximate>(&ioField)) {
        scale.put_UShort(approximate->get_Scale());
        precision.put_UShort(approximate->get_Precision());
    }
    if (const String& expression = ioField.get_DefaultExpression(); !expression.isEmpty()) {
        defaultExpression.put_String(expression);
    }
    if (const auto* array = fieldType == EValueType::kArray ? QueryAs<I_FldArray>(&ioField) : nullptr) {
        arrayType.put_Utf8(Type2String(array->get_ItemType()));
        arrayNumericType.put_ULong(static_cast<std::uint32_t>(array->get_ItemType()));
        arrayItemCount.put_ULong(array->get_ItemCount());
    }
}

}  // namespace

void Node_Show_Columns::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) {
    smart_ptr<I_TableEx> source;
    {
        const StWarningsMuter muted;
        const smart_ptr<I_DatabaseEx> database = ResolveDatabase(ioEnvironment, mDatabaseName);
        const TableOrView found = ResolveTableOrView(ioEnvironment, *database, mTableName);
        if (found.table) {
            source = found.table;
        } else if (found.view) {
            // The view's query is compiled against its own database, and its table is made without rows.
            SqlEnvironment scope = MakeQueryScope(ioEnvironment);
            scope.mpDatabase = database.get();
            source = MaterializeViewIntoTmpTable(scope, *found.view, /*inStructureOnly=*/true, nullptr);
        } else {
            throw xTableError(ERR_TABLE_NOT_FOUND, mTableName);
        }
    }
    const ColumnColumns columns(ioResult);
    for (const smart_ptr<I_FieldEx>& field : source->get_Fields()) {
        if (!field || field->get_Type() == EValueType::kRecID || field->get_Type() == EValueType::kOID) {
            continue;
        }
        ioResult.BeginRow();
        columns.Write(*field);
        ioResult.AddRow();
    }
}

}  // namespace ork::zsql
