/*
 * Follows a chain of links from a record to the one whose field is wanted, and reads, locks or
 * unlocks there. Single records go through Load and Follow, with a lookup that the constructor
 * prepares for each step; sets of records go through FindLinked. After Rebind both routes take the
 * starting RecID from a column of the join row. During the walk RecID 0 means that a step led
 * nowhere.
 */
#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Pointed_Field.h"

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2Ex.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {
namespace {

// Backward takes the steps from last to first with from and to swapped: for a chain A to B to C it
// asks the second link for C to B, then the first for B to A. A null set ends the loop and is the
// result.
smart_ptr<I_RowSet> FollowSteps(const I_RowSet* inRecords, const LinkChain& inChain, bool inForward) {
    smart_ptr<I_RowSet> reached;
    const I_RowSet* current = inRecords;
    for (std::size_t i = 0; i < inChain.size() && current; ++i) {
        const PointedOperation& step = inChain[inForward ? i : inChain.size() - 1 - i];
        reached = inForward
                      ? step.link->FindLinked(*current, *step.from, *step.to, ERecursionDirection::kToParent)
                      : step.link->FindLinked(*current, *step.to, *step.from, ERecursionDirection::kToChild);
        current = reached.get();
    }
    return reached;
}

}  // namespace

smart_ptr<I_RowSet> FindChainedRecords(const I_RowSet* inRecords, const LinkChain& inChain) {
    return FollowSteps(inRecords, inChain, true);
}

smart_ptr<I_RowSet> FindChainedRecordsBackward(const I_RowSet* inTargets, const LinkChain& inChain) {
    return FollowSteps(inTargets, inChain, false);
}

ENode_Pointed_Field::ENode_Pointed_Field(LinkChain inChain, I_FieldEx& inTarget, std::uint32_t inTableIndex)
    : mChain(std::move(inChain)), mFieldNode(CreateENodeField(inTarget)) {
    DescribeAs(*mFieldNode);
    put_TableIndex(inTableIndex);
    for (const PointedOperation& step : mChain) {
        Lookup& lookup = mLookups.emplace_back();
        // A pointer field can be read directly only in the table that holds it; followed the other
        // way it falls to the next case. A link that fits neither keeps an empty lookup, and
        // Follow asks FindLinked.
        if (auto* pointer = QueryAs<I_FieldEx>(step.link); pointer && pointer->get_TablePtr() == step.from) {
            lookup.pointer = CreateENodeField(*pointer);
        } else if ((lookup.sides = QueryAs<I_Link2Ex>(step.link))) {
            // As FindLinked does towards the parent: a link from a table to itself starts on the right.
            lookup.isFromLeft =
                lookup.sides->GetDirection(*step.from, *step.to) == ELinkDirection::kLeftToRight;
        }
    }
}

void ENode_Pointed_Field::Rebind(I_FieldEx* inStartColumn) {
    mStart = inStartColumn ? CreateENodeField(*inStartColumn) : nullptr;
}

const I_Value& ENode_Pointed_Field::Load(RecID inRecID) {
    RecID recID = inRecID;
    if (mStart && recID != 0) {
        recID = static_cast<RecID>(mStart->GetLLong(inRecID));
    } else if (recID == 0) {
        recID = get_IsOnJoinRow() ? get_JoinRecID() : mChain.front().from->get_RecID();
    }
    for (std::size_t step = 0; step < mChain.size() && recID != 0; ++step) {
        recID = Follow(step, recID);
    }
    return recID != 0 ? mFieldNode->GetValue(recID) : GetNullValue();
}

RecID ENode_Pointed_Field::Follow(std::size_t inStep, RecID inRecID) {
    const PointedOperation& step = mChain[inStep];
    const Lookup& lookup = mLookups[inStep];
    if (lookup.pointer) {
        const auto target = static_cast<RecID>(lookup.pointer->GetLLong(inRecID));
        // A pointer to a record that does not exist counts as leading nowhere, so Load gives NULL.
        return step.to->get_RecordExists(target) ? target : 0;
    }
    // The buffer is shared by the steps and AppendLinked adds to it; partners left from an earlier
    // step would count as several here.
    mPartners.clear();
    if (lookup.sides) {
        lookup.sides->AppendLinked(inRecID, lookup.isFromLeft, mPartners);
    } else if (const auto linked =
                   step.link->FindLinked(inRecID, *step.from, *step.to, ERecursionDirection::kToParent)) {
        for (const RecID partner : *linked) {
            mPartners.push_back(partner);
        }
    }
    if (mPartners.size() > 1) {
        throw xFieldError(ERR_METHOD_OUT_OF_RANGE, "->");
    }
    return mPartners.empty() ? 0 : mPartners.front();
}

smart_ptr<I_RowSet> ENode_Pointed_Field::FindTargets(const I_RowSet* inRecords) {
    if (!mStart || !inRecords) {
        return FindChainedRecords(inRecords, mChain);
    }
    // The rows are those of the join, so they are first translated into the RecIDs that the chain
    // starts from.
    BitSet starts;
    for (const RecID row : *inRecords) {
        starts.Append(static_cast<RecID>(mStart->GetLLong(row)));
    }
    return FindChainedRecords(&starts, mChain);
}

std::optional<LockConflict> ENode_Pointed_Field::LockRecords(const I_RowSet* inRecords, ELockKind inKind,
                                                             LockOwner inOwner) {
    // Only the records at the end of the chain are locked, not those passed on the way. Having no
    // targets counts as success.
    const auto targets = FindTargets(inRecords);
    if (CountOf(targets) == 0) {
        return std::nullopt;
    }
    return mChain.back().to->LockRecords(targets.get(), inKind, inOwner, true);
}

bool ENode_Pointed_Field::UnlockRecords(const I_RowSet* inRecords, LockOwner inOwner) {
    const auto targets = FindTargets(inRecords);
    return CountOf(targets) == 0 || mChain.back().to->UnlockRecords(targets.get(), inOwner, true);
}

}  // namespace ork
