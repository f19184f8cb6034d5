/*
 * Holds what links have in common: identity, deletion and update rules, and their exchange with
 * the schema. A setter first checks that the change is allowed and valid, then sets the member,
 * and then passes the value on to the schema. Persistent links write their values there, while for
 * others only the schema's change counter goes up. Loading takes the stored values over, and
 * CheckStoredProperties only compares them with the link as it is.
 */
#include "ORK/prot/Structure/Links/ORK_Link_Imp.h"

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Streams/TextStreams.h"

namespace ork {
namespace {

// Being noreturn lets CreateKeyValue end with this call and without a return value.
[[noreturn]] void RefuseKeyValues() {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "KeyValue_ForLink for not-Binary link");
}

}  // namespace

Link_Imp::Link_Imp(const LinkIdentity& inIdentity, LinkRules inRules)
    : RefCounted(QueryAs<I_SchemaStorable>(inIdentity.database), ESchemaItem::kLink),
      mIdentity(inIdentity),
      mRules(inRules) {}

bool Link_Imp::get_IsReadOnly() const {
    return get_DatabaseEx().get_IsReadOnly();
}

// Throws for false as well as true, because the state is read from the database and a link has
// none of its own.
void Link_Imp::put_IsReadOnly(bool) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Read-only access for particular link");
}

void Link_Imp::CheckDatabaseIsWritable() const {
    if (get_IsReadOnly()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
}

smart_ptr<I_Database> Link_Imp::get_Database() const {
    return mIdentity.database;
}

void Link_Imp::put_Name(const String& inName) {
    CheckSettingCanChange();
    if (!IsIdentifierName(inName)) {
        throw xLinkError(ERR_LINK_BAD_NAME, inName);
    }
    I_DatabaseEx& database = get_DatabaseEx();
    // Names are compared by the database's own case rule. Where case does not count, renaming
    // "Link" to "LINK" returns here and keeps the old spelling.
    if (StringCompare(inName, get_Name(), database.get_IdentsCaseSensitive()) == 0) {
        return;
    }
    CheckLinkNameIsUnique(database, inName);
    // The database is told while mIdentity still holds the old name, so during the call both names
    // are at hand. The uniqueness check comes earlier, so a refused name changes nothing.
    database.OnLinkRenamed(*this, inName);
    mIdentity.name = inName;
    StoreSetting(ESchemaItem::kLinkName, inName);
}

void Link_Imp::put_OnDeletion(EOnDeletion inRule) {
    CheckSettingCanChange();
    if (!IsValidLinkRule(inRule)) {
        throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, get_Name());
    }
    // The rule is set only after both checks, so a refused value leaves the old rule in place.
    mRules.onDeletion = inRule;
    StoreNumber(ESchemaItem::kLinkDeletionControl, inRule);
}

void Link_Imp::put_OnUpdate(EOnUpdate inRule) {
    CheckSettingCanChange();
    if (!IsValidLinkRule(inRule)) {
        throw xLinkError(ERR_LINK_WRONG_ON_UPDATE_FLAG, get_Name());
    }
    mRules.onUpdate = inRule;
    StoreNumber(ESchemaItem::kLinkUpdateControl, inRule);
}

smart_ptr<I_KeyValue> Link_Imp::CreateKeyValue(const String&, const KeyValueOptions&) {
    RefuseKeyValues();
}

void Link_Imp::DropKeyValue(I_KeyValue*) {
    RefuseKeyValues();
}

// This level makes no tests of its own: it reports under the link's name and gives true as the
// result.
bool Link_Imp::Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) {
    return DiagnoseReporter(ioReport, inLevel, EDiagnoseSection::kTable, "Link: " + get_Name())
        .put_Result(true);
}

bool Link_Imp::Diagnose(I_Location& inReportFile, EVerboseLevel inLevel) {
    const smart_ptr<I_OStream> report = CreateTextStreamOnFile(CreateOrOpenTextFile(&inReportFile));
    const bool isSound = Diagnose(report.get(), inLevel);
    // The flush comes after the whole diagnosis, so the report is written out before the result is
    // returned.
    report->Flush();
    return isSound;
}

// The schema

void Link_Imp::Store(bool inBatch, bool inFlush) {
    if (get_IsPersistent()) {
        I_SchemaStorable_Impl::Store(inBatch, inFlush);
    } else if (get_Schema()) {
        // A link that is not persistent writes no values, but the counter still shows that the
        // structure has changed.
        get_Schema()->IncrementChangesCounter();
    }
}

void Link_Imp::StoreOwnValues() {
    StoreNumber(ESchemaItem::kLinkID, get_ID());
    StoreSetting(ESchemaItem::kLinkName, get_Name());
    StoreNumber(ESchemaItem::kLinkType, get_StoredKind());
    StoreNumber(ESchemaItem::kLinkDeletionControl, get_OnDeletion());
    StoreNumber(ESchemaItem::kLinkUpdateControl, get_OnUpdate());
}

void Link_Imp::LoadOwnValues() {
    mIdentity.id = GetStoredNumber(ESchemaItem::kLinkID);
    // The object exists before its values are read, so a stored kind that differs from its own
    // means that the wrong class was made for this entry.
    if (static_cast<ELinkKind>(GetStoredNumber(ESchemaItem::kLinkType)) != get_StoredKind()) {
        throw xLinkError(ERR_LINK_WRONG_TYPE, get_Name(), ToString(static_cast<std::uint32_t>(get_Kind())));
    }
    // A static link keeps the rules it already has. For the others the setters are used, so a
    // stored number that is no valid rule throws and is not taken over.
    if (!get_IsStatic()) {
        put_OnDeletion(static_cast<EOnDeletion>(GetStoredNumber(ESchemaItem::kLinkDeletionControl)));
        put_OnUpdate(static_cast<EOnUpdate>(GetStoredNumber(ESchemaItem::kLinkUpdateControl)));
    }
}

void Link_Imp::CheckStoredProperties() const {
    const auto checkTable = [this](const I_Table* inTable, ESchemaItem inItem) {
        // Tables are compared by address, so it must be the same table object and not just one
        // with an equal name. The first difference throws, and nothing is corrected.
        if (inTable != GetStoredTable(inItem)) {
            throw xLinkError(ERR_LINK_WRONG_TABLE, inTable->get_Name(), get_Name());
        }
    };
    checkTable(GetTable(1), ESchemaItem::kLinkLeftTable);
    checkTable(GetTable(2), ESchemaItem::kLinkRightTable);
    if (static_cast<EOnDeletion>(GetStoredNumber(ESchemaItem::kLinkDeletionControl)) != get_OnDeletion()) {
        throw xLinkError(ERR_LINK_WRONG_ON_DELETE_FLAG, get_Name());
    }
    if (static_cast<EOnUpdate>(GetStoredNumber(ESchemaItem::kLinkUpdateControl)) != get_OnUpdate()) {
        throw xLinkError(ERR_LINK_WRONG_ON_UPDATE_FLAG, get_Name());
    }
}

// Only persistent links need this check, since a change to another link writes no value to the
// schema.
void Link_Imp::CheckSettingCanChange() const {
    if (get_IsPersistent()) {
        CheckWriteThrough();
    }
}

void Link_Imp::StoreSetting(ESchemaItem inItem, const String& inText) {
    I_Schema* schema = get_Schema();
    // Without an open schema, or during a schema update, nothing is written or counted here. The
    // setters have changed the member by then, so the new value still holds in memory.
    if (!schema || !schema->get_IsOpen() || get_InSchemaUpdate()) {
        return;
    }
    if (get_IsPersistent()) {
        schema->PutStringValue(*this, inItem, inText);
    } else {
        schema->IncrementChangesCounter();
    }
}

void Link_Imp::StoreTableID(ESchemaItem inItem, const I_Table* inTable) {
    // 0 stands for no table, and GetStoredTable turns it back into a null pointer.
    StoreNumber(inItem, inTable ? inTable->get_ID() : 0);
}

// The link must belong to a schema, since the pointer is used without a test, unlike in
// StoreSetting.
std::int32_t Link_Imp::GetStoredNumber(ESchemaItem inItem) const {
    return get_Schema()->GetIntValue(*this, inItem);
}

I_TableEx* Link_Imp::GetStoredTable(ESchemaItem inItem) const {
    const std::int32_t id = GetStoredNumber(inItem);
    return id != 0 ? QueryAs<I_TableEx>(get_DatabaseEx().get_TableByID(id)) : nullptr;
}

}  // namespace ork
