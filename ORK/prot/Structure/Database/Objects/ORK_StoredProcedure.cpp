/*
 * Keeps a procedure's text and settings and a cached tree that goes with the text. Setters write
 * to the schema first, if CheckWriteThrough says so, and change the member afterwards. The tree,
 * the argument texts and the argument counts live only in memory.
 */
#include "ORK/prot/Structure/Database/Objects/ORK_StoredProcedure.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_NameRules.h"

namespace ork {

// Null until something assigns it, so it must be tested before a call.
void (*pUDF_Prepare)(I_DatabaseEx&, I_StoredProcedure&) = nullptr;

StoredProcedure::StoredProcedure(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID,
                                 const String& inSqlText)
    : RefCounted(QueryAs<I_SchemaStorable>(&ioDatabase), ESchemaItem::kProcedure),
      mDatabase(ioDatabase),
      mName(inName),
      mSqlText(inSqlText),
      mID(inID) {}

void StoredProcedure::put_Name(const String& inName) {
    const bool isStored = CheckWriteThrough();
    if (inName.caseCompare(mName) == 0) {
        return;
    }
    // Checked before the schema, the database's list and mName change, in that order.
    CheckProcedureNameIsUnique(mDatabase, inName);
    if (isStored) {
        get_Schema()->PutStringValue(*this, ESchemaItem::kProcedureName, inName);
    }
    mDatabase.OnStoredProcedureRenamed(*this, inName);
    mName = inName;
}

void StoredProcedure::put_SqlText(const String& inText) {
    if (CheckWriteThrough()) {
        get_Schema()->PutStringValue(*this, ESchemaItem::kProcedureText, inText);
    }
    mSqlText = inText;
    // The tree belongs to the old text; the next get_CachedTree returns null instead of it.
    mCachedTree = nullptr;
}

void StoredProcedure::put_IsUDF(bool inIsFunction) {
    if (CheckWriteThrough()) {
        get_Schema()->PutIntValue(*this, ESchemaItem::kProcedureIsUDF, inIsFunction);
    }
    mIsUDF = inIsFunction;
}

void StoredProcedure::put_UDFResultLength(std::uint32_t inLength) {
    if (CheckWriteThrough()) {
        get_Schema()->PutIntValue(*this, ESchemaItem::kProcedureUDFResultLength, inLength);
    }
    mUDFResultLength = inLength;
}

smart_ptr<I_Unknown> StoredProcedure::get_CachedTree() {
    // Each fetch counts as an execution, even when there is no tree to return.
    mStatistics.Increment(SP_Statistics::kExecute);
    return mCachedTree;
}

void StoredProcedure::put_CachedTree(smart_ptr<I_Unknown> inTree) {
    mCachedTree = std::move(inTree);
    // Losing the tree concerns the procedure's consumers, so they are checked, after the member is
    // already empty. Setting a new tree does not involve them.
    if (!mCachedTree) {
        CheckConsumers({});
    }
}

void StoredProcedure::put_ArgCounts(std::uint16_t inMin, std::uint16_t inMax) {
    mMinArgCount = inMin;
    mMaxArgCount = inMax;
}

void StoredProcedure::StoreOwnValues() {
    I_Schema& schema = *get_Schema();
    schema.PutIntValue(*this, ESchemaItem::kProcedureID, mID);
    schema.PutStringValue(*this, ESchemaItem::kProcedureName, mName);
    schema.PutStringValue(*this, ESchemaItem::kProcedureText, mSqlText);
    schema.PutIntValue(*this, ESchemaItem::kProcedureIsUDF, mIsUDF);
    schema.PutIntValue(*this, ESchemaItem::kProcedureUDFResultLength, mUDFResultLength);
}

void StoredProcedure::LoadOwnValues() {
    const I_Schema& schema = *get_Schema();
    mID = schema.GetIntValue(*this, ESchemaItem::kProcedureID);
    mSqlText = schema.GetStringValue(*this, ESchemaItem::kProcedureText);
    mIsUDF = schema.GetIntValue(*this, ESchemaItem::kProcedureIsUDF) != 0;
    // Read as text and parsed as unsigned, which suits lengths above 2147483647. The name is not
    // loaded, as the constructor received it.
    mUDFResultLength = schema.GetStringValue(*this, ESchemaItem::kProcedureUDFResultLength).parseUInt();
}

}  // namespace ork
