/*
 * Runs the statements that fill links from other links, or a pointer field from a pair of key
 * columns. Preprocessing turns names into objects and settles which role each one plays; execution
 * relies on those roles and does the copying. The objects are held as plain pointers between the
 * two steps, so preprocessing has to come first.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_Node_LinkConversion.h"

#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_LinkConversion.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_LinkLookup.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

I_FieldEx& ResolveColumn(SqlEnvironment& ioEnvironment, const Child<ENode_Field_Desc>& inName) {
    return *ResolveFieldReference(ioEnvironment, {&inName, 1}).front()->get_Field();
}

void CheckIsColumnOf(const I_FieldEx& inField, const I_Table* inTable, const I_Link& inLink) {
    if (inField.get_TablePtr() != inTable) {
        throw xLinkError(ERR_LINK_WRONG_TABLE, inField.get_TablePtr()->get_Name(), inLink.get_Name());
    }
}

}  // namespace

Node_CopyLinks::Node_CopyLinks(std::vector<String> inSources, std::vector<String> inTargets)
    : mNames(std::move(inSources)) {
    // Until the insert below, mNames holds only the sources, so its size tells the form. Sources
    // A, B with target C give kConcatenate and the list A, B, C; source A with targets B, C gives
    // kSplit and the same list.
    if (mNames.size() > 1 && inTargets.size() > 1) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "COPY LINKS from two links to two links");
    }
    if (mNames.size() > 1) {
        mForm = EForm::kConcatenate;
    } else if (inTargets.size() > 1) {
        mForm = EForm::kSplit;
    }
    mNames.insert(mNames.end(), inTargets.begin(), inTargets.end());
}

void Node_CopyLinks::PreprocessSql(SqlEnvironment& ioEnvironment) {
    for (const String& name : mNames) {
        mLinks.push_back(&RequireLink(ioEnvironment, name));
    }
}

/// The checks ask whether the targets are empty, so they cannot be made any earlier.
void Node_CopyLinks::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    // The form decides what a position means: mLinks[1] is the target of a conversion, the second
    // source of a concatenation and the first target of a split.
    switch (mForm) {
        case EForm::kConvert:
            CheckLinkConversion(*mLinks[0], *mLinks[1]);
            FillLinkFromLink(*mLinks[0], *mLinks[1]);
            break;
        case EForm::kConcatenate:
            CheckLinkConcatenation(*mLinks[0], *mLinks[1], *mLinks[2]);
            ConcatenateLinkRecords(*mLinks[0], *mLinks[1], *mLinks[2]);
            break;
        case EForm::kSplit:
            CheckLinkSplit(*mLinks[0], *mLinks[1], *mLinks[2]);
            SplitLinkRecords(*mLinks[0], *mLinks[1], *mLinks[2]);
            break;
    }
}

void Node_Convert_RDBLink::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mKey = &ResolveColumn(ioEnvironment, mFirstName);
    mForeign = &ResolveColumn(ioEnvironment, mSecondName);
    I_FieldEx& target = ResolveColumn(ioEnvironment, mTargetName);
    mPointer = QueryAs<I_FldObjectPtr>(&target);
    if (!mPointer) {
        throw xFieldError(ERR_FIELD_WRONG_TYPE, target.get_Name(), Type2String(target.get_Type()));
    }

    // Between two tables the equality may be written either way round.
    if (mForeign->get_TablePtr() != target.get_TablePtr()) {
        // For orders.cust = customers.id INTO orders.ptr, mKey starts as orders.cust and mForeign
        // as customers.id. The latter is not in the pointer's table, so they trade places. Within
        // a single table nothing is swapped, and the key must be written first.
        std::swap(mKey, mForeign);
    }
    // The pointer field is itself a link, whose table 1 holds the records pointed at.
    const I_Link& link = *QueryAs<I_Link>(&target);
    CheckIsColumnOf(*mForeign, target.get_TablePtr(), link);
    CheckIsColumnOf(*mKey, link.GetTable(1), link);
}

void Node_Convert_RDBLink::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    RequireWritableDatabase(ioEnvironment);
    mPointer->BuildFromKeyFields(*mKey, *mForeign);
    ioEnvironment.NoteSchemaChange();
}

}  // namespace ork::zsql
