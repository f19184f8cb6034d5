#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_Node_Show_Tables.h"

#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZSQL/Nodes/Quillfern_nodes/Show/ZSQL_ShowNames.h"
#include "ZSQL/Nodes/Quillfern_nodes/Views/ZSQL_Node_ViewDef.h"
#include "ZShared/Files/I_Storage.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

constexpr std::u16string_view kKindTexts[] = {u"USER", u"TMP", u"SYSTEM", u"INTERNAL_TMP"};
constexpr std::u16string_view kStorageTexts[] = {u"DEFAULT", u"DISK", u"RAM"};

/// The columns, in their order.
struct TableColumns {
    explicit TableColumns(ShowResult& ioResult)
        : type(ioResult.AddColumn("fld_type", EValueType::kString)),
          name(ioResult.AddVarChar("fld_name")),
          id(ioResult.AddColumn("fld_id", EValueType::kLong)),
          locale(ioResult.AddColumn("fld_locale", EValueType::kString)),
          encoding(ioResult.AddColumn("fld_encoding", EValueType::kString)),
          fieldCount(ioResult.AddColumn("fld_field_count", EValueType::kULong)),
          linkCount(ioResult.AddColumn("fld_link_count", EValueType::kULong)),
          recordCount(ioResult.AddColumn("fld_record_count", EValueType::kULong)),
          physicalRecordCount(ioResult.AddColumn("fld_physicalrecord_count", EValueType::kULong)),
          text(ioResult.AddText("fld_text")),
          kind(ioResult.AddColumn("fld_kind", EValueType::kShort)),
          kindText(ioResult.AddColumn("fld_kind_str", EValueType::kString)),
          storageType(ioResult.AddColumn("fld_storage_type", EValueType::kString)),
          encryption(ioResult),
          triggerCount(ioResult.AddColumn("fld_trigger_count", EValueType::kULong)),
          methodCount(ioResult.AddColumn("fld_method_count", EValueType::kULong)),
          uniqueCount(ioResult.AddColumn("fld_unique_count", EValueType::kULong)),
          checkCount(ioResult.AddColumn("fld_check_count", EValueType::kULong)) {}

    I_Value& type;
    I_Value& name;
    I_Value& id;
    I_Value& locale;
    I_Value& encoding;
    I_Value& fieldCount;
    I_Value& linkCount;
    I_Value& recordCount;
    I_Value& physicalRecordCount;
    I_Value& text;
    I_Value& kind;
    I_Value& kindText;
    I_Value& storageType;
    EncryptionAndPropertyColumns encryption;
    I_Value& triggerCount;
    I_Value& methodCount;
    I_Value& uniqueCount;
    I_Value& checkCount;
};

void WriteTable(TableColumns& ioColumns, I_TableEx& ioTable, const String& inName) {
    ioColumns.type.put_String(u"TABLE");
    ioColumns.text.put_IsNull(false);
    ioColumns.name.put_String(inName);
    ioColumns.id.put_Long(ioTable.get_ID());
    if (const auto* localizable = QueryAs<I_Localizable>(&ioTable)) {
        ioColumns.locale.put_Utf8(localizable->get_LocaleName());
        ioColumns.encoding.put_String(localizable->get_StorageEncoding());
    }
    ioColumns.fieldCount.put_ULong(ioTable.get_FieldCount());
    ioColumns.linkCount.put_ULong(ioTable.get_LinkCount());
    ioColumns.recordCount.put_ULong(ioTable.get_RecordCount());
    ioColumns.physicalRecordCount.put_ULong(ioTable.get_PhysicalRecordCount());
    if (const I_TableStorage* storage = ioTable.get_Storage()) {
        const auto kind = static_cast<std::uint32_t>(storage->get_TableKind());
        ioColumns.kind.put_Short(static_cast<std::int16_t>(kind));
        ioColumns.kindText.put_String(TextOf(kKindTexts, kind));
        ioColumns.storageType.put_String(
            TextOf(kStorageTexts, static_cast<std::uint32_t>(storage->get_StorageType())));
    }
    ioColumns.encryption.Write(ioTable);
    ioColumns.triggerCount.put_ULong(ioTable.get_TriggerCount());
    ioColumns.methodCount.put_ULong(ioTable.get_MethodCount());
    std::uint32_t uniqueCount = 0;
    std::uint32_t checkCount = 0;
    if (const auto* constraints = QueryAs<I_Constrainable>(&ioTable)) {
        for (std::uint16_t position = 1; position <= constraints->get_ConstraintCount(); ++position) {
            const EConstraintKind kind = constraints->get_Constraint(position)->get_Kind();
            uniqueCount += kind == EConstraintKind::kUnique;
            checkCount += kind == EConstraintKind::kCheck;
        }
    }
    ioColumns.uniqueCount.put_ULong(uniqueCount);
    ioColumns.checkCount.put_ULong(checkCount);
}

void WriteView(TableColumns& ioColumns, I_View& ioView, const SqlEnvironment& inEnvironment) {
    ioColumns.type.put_String(u"VIEW");
    ioColumns.name.put_String(ioView.get_Name());
    ioColumns.id.put_Long(ioView.get_ID());
    ioColumns.fieldCount.put_ULong(
        static_cast<std::uint32_t>(DeclaredColumnNames(inEnvironment, ioView).size()));
    ioColumns.text.put_String(ioView.get_SqlText());
    ioColumns.encryption.WritePropertyCount(ioView);
    ioColumns.triggerCount.put_ULong(ioView.get_InsteadOfTriggerCount());
}

}  // namespace

void Node_Show_Tables::PrintNode(std::vector<String>& ioLines) const {
    ioLines.emplace_back("Show tables");
    if (!mDatabaseName.isEmpty()) {
        ioLines.push_back("  " + mDatabaseName);
    }
}

void Node_Show_Tables::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) {
    const smart_ptr<I_DatabaseEx> database = ResolveDatabase(ioEnvironment, mDatabaseName);
    TableColumns columns(ioResult);
    const std::uint32_t tableCount = database->get_TableCount();
    for (std::uint32_t position = 1; position <= tableCount; ++position) {
        I_TableEx* table = database->get_TableEx(position);
        if (!table) {
            continue;
        }
        String name = table->get_Name();
        if (name.startsWith(u"#") && !StripClientSuffix(name)) {
            continue;
        }
        ioResult.BeginRow();
        WriteTable(columns, *table, name);
        ioResult.AddRow();
    }
    const std::uint32_t viewCount = database->get_ViewCount();
    for (std::uint32_t position = 1; position <= viewCount; ++position) {
        ioResult.BeginRow();
        WriteView(columns, *database->get_View(position), ioEnvironment);
        ioResult.AddRow();
    }
}

}  // namespace ork::zsql
