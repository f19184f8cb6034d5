/*
 * Links or unlinks records named by one or two lists. Preprocessing finds the tables and the link;
 * execution checks the access right, reads the lists and brings them into the link's own left and
 * right order. The helpers below that point take left before right, and every change to a pair of
 * two lists passes through ChangePair. Without a second list, all partners of the first list's
 * records are unlinked instead. The number of changed pairs ends up in mAffectedRecords.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_Node_LinkRecords.h"

#include <algorithm>

#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2Ex.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_LinkLookup.h"
#include "ZSQL/Nodes/Quillfern_nodes/ZSQL_AccessCheck.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

/// In a link from a table to itself the records are taken as those of the left side.
std::uint32_t UnlinkAllOfList(I_Link& ioLink, const I_Table& inTable, std::span<const RecID> inRecords) {
    I_Link2Ex& sides = *QueryAs<I_Link2Ex>(&ioLink);
    // GetTable(1) is the left side, so a link from a table to itself always counts as left here.
    const bool isLeft = ioLink.GetTable(1) == &inTable;
    std::uint32_t count = 0;
    std::vector<RecID> partners;
    for (const RecID record : inRecords) {
        // The partners are gathered in full before the first is unlinked, so the link is not
        // changed while it is being read. A RecID without a record adds none and is passed over
        // without an error.
        partners.clear();
        if (inTable.get_RecordExists(record)) {
            sides.AppendLinked(record, isLeft, partners);
        }
        for (const RecID partner : partners) {
            ioLink.UnlinkRecords(isLeft ? RecordPair{record, partner} : RecordPair{partner, record});
            ++count;
        }
    }
    return count;
}

/// The records of a list once each, in the order of their RecIDs.
std::vector<RecID> AsSet(std::vector<RecID> inRecords) {
    std::ranges::sort(inRecords);
    // std::ranges::unique only drops neighbours that are equal, hence the sort: 2, 1, 2 becomes 1,
    // 2, 2 and then 1, 2.
    const auto repeated = std::ranges::unique(inRecords);
    inRecords.erase(repeated.begin(), repeated.end());
    return inRecords;
}

void CheckHasRecords(std::span<const RecID> inRecords) {
    if (inRecords.empty()) {
        throw xCardinalitySQLError(ERR_TOO_FEW_VALUES);
    }
}

}  // namespace

void Node_LinkRecords::PreprocessSql(SqlEnvironment& ioEnvironment) {
    RequireWritableDatabase(ioEnvironment);
    mFirst.records->PreprocessSql(ioEnvironment);
    if (mSecond.records) {
        mSecond.records->PreprocessSql(ioEnvironment);
    }
    mFirstTable = &RequireTable(ioEnvironment, mFirst.tableName);
    // With a second table, mLink is always set from here on. Without one it stays null, which
    // means all links of the first table, so a second list or a link name would have nothing to
    // refer to and is refused.
    if (!mSecond.tableName.isEmpty()) {
        const I_TableEx& second = RequireTable(ioEnvironment, mSecond.tableName);
        mLink =
            mLinkName.isEmpty() ? &FindLinkBetweenTables(second) : &ResolveNamedLink(ioEnvironment, second);
    } else if (mSecond.records || !mLinkName.isEmpty()) {
        throw xSyntaxOrAccessSQLError(ERR_SYNTAX_ERROR_OR_ACCESS_RULE_VIOLATION);
    }
}

I_Link& Node_LinkRecords::ResolveNamedLink(const SqlEnvironment& inEnvironment,
                                           const I_TableEx& inSecond) const {
    I_Link& link = RequireLink(inEnvironment, mLinkName);
    if (!link.IsLinkBetween(*mFirstTable, inSecond)) {
        // The error names the table that does not belong: the second if the link touches the first
        // table on either side, otherwise the first.
        const bool hasFirst = link.GetTable(1) == mFirstTable || link.GetTable(2) == mFirstTable;
        throw xLinkError(ERR_LINK_WRONG_TABLE, mLinkName, hasFirst ? mSecond.tableName : mFirst.tableName);
    }
    return link;
}

I_Link& Node_LinkRecords::FindLinkBetweenTables(const I_TableEx& inSecond) const {
    I_Link* link = FindOnlyLinkBetween(*mFirstTable, inSecond);
    if (!link) {
        throw xLinkError(ERR_LINK_TABLES_NOT_LINKED, mFirst.tableName + " " + mSecond.tableName);
    }
    return *link;
}

bool Node_LinkRecords::get_IsReusable() const {
    // The first list is always present, while the second may be missing and then does not matter.
    return mFirst.records->get_IsReusable() && (!mSecond.records || mSecond.records->get_IsReusable());
}

void Node_LinkRecords::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    if (mAction == EAction::kLink) {
        CheckAccess(ioEnvironment, EAccessRight::kInsert, "LINK RECORDS");
    } else {
        CheckAccess(ioEnvironment, EAccessRight::kDelete, "UNLINK RECORDS");
    }
    Records first = mFirst.records->ReadRecIDs(ioEnvironment, ioExplain);
    if (!mSecond.records) {
        ioEnvironment.mAffectedRecords = UnlinkAllPartners(first);
        return;
    }
    Records second = mSecond.records->ReadRecIDs(ioEnvironment, ioExplain);
    CheckHasRecords(first);
    CheckHasRecords(second);
    // The statement may name the tables in either order, but a RecordPair is left, then right. If
    // the link runs from A to B and the statement lists B first, the lists are swapped. For a
    // table linked to itself the first list is the left one.
    if (mLink->GetTable(1) != mFirstTable) {
        first.swap(second);
    }
    ioEnvironment.mAffectedRecords = mIsEach ? ChangeEachPair(first, second) : ChangePairs(first, second);
}

std::uint32_t Node_LinkRecords::UnlinkAllPartners(const Records& inRecords) const {
    // With a known link an empty list is an error; over all links of the table it simply gives a
    // count of 0.
    if (mLink) {
        CheckHasRecords(inRecords);
        return UnlinkAllOfList(*mLink, *mFirstTable, inRecords);
    }
    std::uint32_t count = 0;
    for (const smart_ptr<I_Link>& link : mFirstTable->get_Links()) {
        count += UnlinkAllOfList(*link, *mFirstTable, inRecords);
    }
    return count;
}

std::uint32_t Node_LinkRecords::ChangePairs(const Records& inLeft, const Records& inRight) const {
    // Unequal lengths are refused before the first pair is changed.
    if (inLeft.size() != inRight.size()) {
        throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
    }
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < inLeft.size(); ++i) {
        count += ChangePair({inLeft[i], inRight[i]});
    }
    return count;
}

std::uint32_t Node_LinkRecords::ChangeEachPair(const Records& inLeft, const Records& inRight) const {
    if (mAction == EAction::kLink) {
        // Lists 2, 1, 2 and 5, 5 shrink to 1, 2 and 5, which makes two pairs to link. Unlinking
        // the same lists below goes through all six combinations.
        return LinkEachPair(AsSet(inLeft), AsSet(inRight));
    }
    // Unlinking goes by position, so a pair named twice is unlinked twice.
    std::uint32_t count = 0;
    for (const RecID left : inLeft) {
        for (const RecID right : inRight) {
            count += ChangePair({left, right});
        }
    }
    return count;
}

/// Every combination once: a record named twice in a list is linked once with each partner.
std::uint32_t Node_LinkRecords::LinkEachPair(const Records& inLeft, const Records& inRight) const {
    std::uint32_t count = 0;
    for (const RecID left : inLeft) {
        // A left RecID that has no record, such as the 0 that NULL gives, drops out with all its
        // pairs instead of failing the statement.
        if (!mLink->GetTable(1)->get_RecordExists(left)) {
            continue;
        }
        for (const RecID right : inRight) {
            count += ChangePair({left, right});
        }
    }
    return count;
}

std::uint32_t Node_LinkRecords::ChangePair(RecordPair inPair) const {
    const bool links = mAction == EAction::kLink;
    // A lenient statement skips a pair that is already in the wanted state: linked for LINK, not
    // linked for UNLINK. Skipped pairs are not counted.
    if (mIsLenient && mLink->IsLinked(inPair) == links) {
        return 0;
    }
    links ? mLink->LinkRecords(inPair) : mLink->UnlinkRecords(inPair);
    return 1;
}

}  // namespace ork::zsql
