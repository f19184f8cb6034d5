/*
 * Creates, alters and drops links. Preprocessing looks up the tables and links and refuses bad
 * names, and execution then changes the schema through the pointers found there. Each change ends
 * by noting it in the environment, while a statement that finds nothing to do returns without that
 * note.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_Node_LinkDef.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Link/ORK_LinkFactory.h"
#include "ORK/publ/Link/ORK_LinkProperties.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_LinkLookup.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

void CheckNewLinkName(const I_DatabaseEx& inDatabase, const String& inName) {
    // The form of the name is tested before its uniqueness, so a malformed name is always reported
    // as ERR_LINK_BAD_NAME.
    if (!IsIdentifierName(inName)) {
        throw xLinkError(ERR_LINK_BAD_NAME, inName);
    }
    CheckLinkNameIsUnique(inDatabase, inName);
}

}  // namespace

void Node_CreateBinaryLink::PreprocessSql(SqlEnvironment& ioEnvironment) {
    if (mIsSystem && (mIsTemporary || mIsInRam)) {
        throw xLinkError(ERR_LINK_INCONSISTENT_FLAGS, mName, "SYSTEM TEMPORARY");
    }
    // The sides must be in their final order before the tables are looked up, because mLeftTable
    // becomes the owner. Both tables must exist even when IF NOT EXISTS later makes the statement
    // do nothing.
    PutOwnerFirst(ioEnvironment);
    mLeftTable = &RequireTable(ioEnvironment, mFirst.tableName);
    mRightTable = &RequireTable(ioEnvironment, mSecond.tableName);

    const I_DatabaseEx& database = ioEnvironment.get_Database();
    // Without OR REPLACE or IF NOT EXISTS no lookup is made, so a name already in use reaches the
    // uniqueness check. A link that is found skips the check, since its own name would fail it.
    mExisting = mOrReplace || mIfNotExists ? database.FindLink(mName) : nullptr;
    if (!mExisting) {
        CheckNewLinkName(database, mName);
    }
}

/// A link's first table is its owner. Unless one is named, that is the ONE side.
void Node_CreateBinaryLink::PutOwnerFirst(const SqlEnvironment& inEnvironment) {
    if (mOwnerName.isEmpty()) {
        if (mFirst.type != mSecond.type && mFirst.type != ELinkType::kOne) {
            // MANY a, ONE b becomes ONE b, MANY a, which makes b the owner.
            std::swap(mFirst, mSecond);
            mFirst.type = ELinkType::kOne;
            mSecond.type = ELinkType::kMany;
        }
        return;
    }
    if (inEnvironment.IsSameName(mOwnerName, mFirst.tableName)) {
        return;
    }
    if (!inEnvironment.IsSameName(mOwnerName, mSecond.tableName)) {
        throw xTableError(ERR_TABLE_BAD_NAME, mOwnerName);
    }
    // Whole sides are swapped, so each table keeps the type written for it.
    std::swap(mFirst, mSecond);
}

smart_ptr<I_PropertyContainer> Node_CreateBinaryLink::MakeProperties() const {
    return Create_Binary_Link_Properties(
        *mLeftTable, *mRightTable, mFirst.type, mSecond.type, mOnDeletion,
        mIsInRam ? EStorageType::kRAM : EStorageType::kDefault,
        mIsSystem ? ELinkStorageKind::kSystem : ELinkStorageKind::kPermanent);
}

/// Throws what the creation would, by making a link that nobody lists and that gets no files.
void Node_CreateBinaryLink::Rehearse(const SqlEnvironment& inEnvironment) const {
    // A temporary link may be created in a read-only database, so only a lasting one needs this
    // check.
    if (!mIsTemporary) {
        RequireWritableDatabase(inEnvironment);
    }
    const LinkIdentity unlisted = {.database = &inEnvironment.get_Database(),
                                   .name = mName,
                                   .registered = false,
                                   .temporary = mIsTemporary};
    CreateLink(unlisted, mKind, *MakeProperties());
}

void Node_CreateBinaryLink::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    // IF NOT EXISTS is tested first and so wins over OR REPLACE when both are set.
    if (mExisting && mIfNotExists) {
        return;
    }
    I_DatabaseEx& database = ioEnvironment.get_Database();
    if (mExisting) {
        // The rehearsal must come before the drop: if it throws, the old link is still in place.
        Rehearse(ioEnvironment);
        database.DropLink(mExisting);
    }
    database.CreateLink(mName, mKind, MakeProperties().get(), mIsTemporary);
    ioEnvironment.NoteSchemaChange();
}

void Node_AlterLink::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mLink = &RequireLink(ioEnvironment, mName);
    // The new name is checked here, before execution changes any part of the link.
    if (mNewName) {
        CheckNewLinkName(ioEnvironment.get_Database(), *mNewName);
    }
}

void Node_AlterLink::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    if (mNewName) {
        mLink->put_Name(*mNewName);
    }
    if (mOnUpdate) {
        mLink->put_OnUpdate(*mOnUpdate);
    }
    if (mOnDeletion) {
        mLink->put_OnDeletion(*mOnDeletion);
    }
    ioEnvironment.get_Database().Flush();
    ioEnvironment.NoteSchemaChange();
}

void Node_DropLink::PreprocessSql(SqlEnvironment& ioEnvironment) {
    // A missing link leaves mLink null only under IF EXISTS, and execution then does nothing;
    // otherwise RequireLink throws.
    mLink = mIfExists ? ioEnvironment.get_Database().FindLink(mName) : &RequireLink(ioEnvironment, mName);
}

void Node_DropLink::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    if (mLink) {
        ioEnvironment.get_Database().DropLink(mLink);
        ioEnvironment.NoteSchemaChange();
    }
}

}  // namespace ork::zsql
