/*
 * Moves the pairs of one link into another, splits a link into two that meet in a middle table,
 * joins two such links into one, and turns foreign key values into RecID pointers. The check
 * functions throw on a refusal and write nothing; the fill functions rely on what they
 * established, so a check comes first. Pairs are mostly read through ForEachLinkedRecord, one
 * record and its partners at a time. A target on values over the same tables is filled by whole
 * columns or pointer values instead.
 */
#include "ORK/publ/Link/ORK_LinkConversion.h"

#include <array>

#include "ORK/prot/Structure/Links/LinkOnValues/ORK_LinkFields.h"
#include "ORK/publ/Field/ORK_ColumnOperations.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2Ex.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/Value_Numeric.h"

namespace ork {
namespace {

/// Refuses a conversion in the name of its links.
class Refusal {
public:
    // The subject is kept by reference, so a Refusal must not outlive that link. The other names
    // are copied at once.
    Refusal(const I_Link& inSubject, const I_Link& inOther)
        : mSubject(inSubject), mOthers(inOther.get_Name()) {}
    Refusal(const I_Link& inSubject, const I_Link& inFirst, const I_Link& inSecond)
        : mSubject(inSubject), mOthers(inFirst.get_Name() + ", " + inSecond.get_Name()) {}

    // The first condition that holds throws, and the arguments of later calls are then not
    // evaluated. The order of the calls therefore decides which error is reported, and lets a
    // later condition build on an earlier one.
    void When(bool inIsRefused, ErrorCode inCode) const {
        if (inIsRefused) {
            throw xLinkError(inCode, mSubject.get_Name(), mOthers);
        }
    }

private:
    const I_Link& mSubject;
    const String mOthers;
};

I_Link2Ex& Sides(I_Link& inLink) {
    // The result is dereferenced untested, so the link must offer I_Link2Ex.
    return *QueryAs<I_Link2Ex>(&inLink);
}

bool IsLeftOne(I_Link& inLink) {
    // A left type of kOne means that a right record has at most one left partner.
    return Sides(inLink).get_LeftType() == ELinkType::kOne;
}

bool HoldsPairs(I_Link& inLink) {
    return inLink.get_Count() != 0;
}

bool AreDistinct(const I_Link& inA, const I_Link& inB, const I_Link& inC) {
    return &inA != &inB && &inA != &inC && &inB != &inC;
}

/// Whether the two tables, which may be missing, are those of the link in either order.
bool HasEnds(const I_Link& inLink, const I_Table* inOne, const I_Table* inOther) {
    return inOne && inOther && inLink.IsLinkBetween(*inOne, *inOther);
}

/// Calls inVisit with each record of a side that has partners, and with those.
template <class Visit>
void ForEachLinkedRecord(I_Link& inLink, bool inFromLeft, Visit inVisit) {
    // Branch 1 is the left table and 2 the right one. An object pointer without a left table has
    // nothing to visit from that side.
    const I_Table* table = inLink.GetTable(inFromLeft ? 1 : 2);
    if (!table) {
        return;
    }
    I_Link2Ex& sides = Sides(inLink);
    const smart_ptr<I_RowSet> records = table->SelectAllRecords();
    std::vector<RecID> partners;
    for (const RecID recID : *records) {
        // One vector serves all the records, so the span given to inVisit is valid only during
        // that call.
        partners.clear();
        sides.AppendLinked(recID, inFromLeft, partners);
        if (!partners.empty()) {
            inVisit(recID, std::span<const RecID>(partners));
        }
    }
}

void LinkOriented(I_Link& ioLink, bool inIsOneLeft, RecID inOne, RecID inOther) {
    // Puts the pair in the order of the link: with inIsOneLeft false, records 7 and 3 are linked
    // as left 3 and right 7.
    ioLink.LinkRecords(inIsOneLeft ? RecordPair{inOne, inOther} : RecordPair{inOther, inOne});
}

/// One of two links that meet in a middle table.
struct Half {
    // The end is the table shared with the whole link, and the middle the one shared with the
    // other half. isEndLeft tells which side of this link the end is on.
    I_Link& link;
    bool isEndLeft;

    I_Table* get_End() const { return link.GetTable(isEndLeft ? 1 : 2); }
    I_Table* get_Middle() const { return link.GetTable(isEndLeft ? 2 : 1); }
};

/// The halves that lead from the left and from the right table of the whole to a common middle table.
std::array<Half, 2> MatchHalves(const I_Link& inWhole, I_Link& inFirst, I_Link& inSecond) {
    // Tries the four ways to orient the two links and takes the first that fits. For a first link
    // from A to M and a second from M to B, true/true fails because the middles are M and B;
    // true/false fits with ends A and B and middle M.
    for (const bool isFirstEndLeft : {true, false}) {
        for (const bool isSecondEndLeft : {true, false}) {
            const Half first = {inFirst, isFirstEndLeft};
            const Half second = {inSecond, isSecondEndLeft};
            if (first.get_End() && second.get_End() && first.get_Middle() &&
                first.get_Middle() == second.get_Middle() &&
                inWhole.IsLinkBetween(*first.get_End(), *second.get_End())) {
                // The half at the left table of the whole goes first, whichever order the links
                // were passed in. For a recursive whole both ends are that table, and the given
                // order stays.
                return first.get_End() == inWhole.GetTable(1) ? std::array{first, second}
                                                              : std::array{second, first};
            }
        }
    }
    throw xLinkError(ERR_LINK_CONVERT_DIFFERENT_TABLES, inWhole.get_Name(),
                     inFirst.get_Name() + ", " + inSecond.get_Name());
}

/// Writes the RecID of each left record of the source into the field of its partners.
void FillPointersWithRecIDs(I_Link& inSource, I_FieldEx& ioPointer) {
    Value_ulong pointer;
    // One assignment serves all the partners of a left record. The source must have a left type of
    // kOne: a right record with two left partners would keep just the RecID written last.
    ForEachLinkedRecord(inSource, true, [&](RecID inLeft, std::span<const RecID> inPartners) {
        pointer.Set(inLeft);
        ioPointer.get_TablePtr()->AssignFieldValue(ioPointer, inPartners, pointer);
    });
}

void ReplaceColumn(I_FieldEx& ioDestination, I_FieldEx& inSource) {
    // Asked before the index is dropped, so a refusal leaves the field as it was. The index is
    // reopened only after the copy, and the compound indexes follow last because they have to take
    // up the new values.
    ioDestination.get_TablePtr()->CheckCanChangeRecords();
    ioDestination.get_FldStorage()->DropIndex();
    CopyFieldValues(ioDestination, inSource);
    ioDestination.OpenIndex();
    ioDestination.get_TablePtr()->ReindexCompoundIndexesOf(ioDestination);
}

void FillLinkOnValues(I_Link& inSource, I_Link& ioTarget) {
    const I_LinkOnValues* source = QueryAs<I_LinkOnValues>(&inSource);
    const I_LinkOnValues& target = *QueryAs<I_LinkOnValues>(&ioTarget);
    I_FieldEx& key = *target.get_KeyField(1);
    I_FieldEx& pointer = *target.get_PtrField(1);
    const Refusal refuse(inSource, ioTarget);
    // A calculated key cannot be filled. The record number is exempt because nothing below writes
    // to a key of that kind.
    refuse.When(key.get_IsMethod() && !IsRecordNumber(key), ERR_LINK_CONVERT_TARGET_KEY_METHOD);
    // A pointer field that also serves the source is refused as well: writing it would change the
    // source's pairs while they are being read.
    refuse.When(pointer.get_IsMethod() || (source && source->get_PtrField(1) == &pointer),
                ERR_LINK_CONVERT_TARGET_PTR_METHOD);

    // Between two links on values the columns are copied as they are, and the pairs follow from
    // equal values. When both use the same key field, the pointer column is all that has to move.
    if (source && !IsRecordNumber(key)) {
        if (source->get_KeyField(1) != &key) {
            ReplaceColumn(key, *source->get_KeyField(1));
        }
        ReplaceColumn(pointer, *source->get_PtrField(1));
        return;
    }
    // With no values to carry over, the RecID becomes the key. Left record 4 gets key 4, and its
    // partners then get 4 in their pointers, so the two match.
    if (!IsRecordNumber(key)) {
        ReplaceColumn(key, *key.get_TablePtr()->get_FieldPtr("RecID"));
    }
    FillPointersWithRecIDs(inSource, pointer);
}

}  // namespace

// Checks

void CheckLinkConversion(I_Link& inSource, I_Link& inTarget) {
    const Refusal refuse(inSource, inTarget);
    refuse.When(&inSource == &inTarget, ERR_LINK_CONVERT);
    // The source must give a right record at most one left record, which is as much as one pointer
    // value can express.
    refuse.When(!IsLeftOne(inSource), ERR_LINK_CONVERT_SOURCE_LINK_TYPE);
    // The tables must match side by side. A target with the same tables in swapped order is
    // refused here, although CopyLinkPairs could turn the pairs round.
    refuse.When(inSource.GetTable(1) != inTarget.GetTable(1) || inSource.GetTable(2) != inTarget.GetTable(2),
                ERR_LINK_CONVERT_DIFFERENT_TABLES);
    refuse.When(HoldsPairs(inTarget), ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY);
}

void CheckLinkSplit(I_Link& inSource, I_Link& inFirst, I_Link& inSecond) {
    const Refusal refuse(inSource, inFirst, inSecond);
    refuse.When(!AreDistinct(inSource, inFirst, inSecond), ERR_LINK_CONVERT);
    // The second link may have the middle table on either side.
    const I_Table* secondEnd = Sides(inSecond).GetOppositeTable(*inFirst.GetTable(2));
    // The right table of the first link is taken as the middle one. A null here means that the
    // second link does not touch it.
    refuse.When(!secondEnd, ERR_LINK_CONVERT_TARGET_LINKS_NOT_CORRESPONDED);
    refuse.When(!HasEnds(inSource, inFirst.GetTable(1), secondEnd), ERR_LINK_CONVERT_DIFFERENT_TABLES);
    refuse.When(HoldsPairs(inFirst) || HoldsPairs(inSecond), ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY);
}

void CheckLinkConcatenation(I_Link& inFirst, I_Link& inSecond, I_Link& inTarget) {
    const Refusal refuse(inTarget, inFirst, inSecond);
    // Two left records can reach the same right record through different middle records, and one
    // left record can reach several right ones, so the target must allow many on both sides.
    refuse.When(IsLeftOne(inTarget) || Sides(inTarget).get_RightType() == ELinkType::kOne,
                ERR_LINK_CONVERT_TARGET_MUSTBE_MM);
    refuse.When(!AreDistinct(inTarget, inFirst, inSecond), ERR_LINK_CONVERT);
    refuse.When(!IsLeftOne(inFirst) || !IsLeftOne(inSecond), ERR_LINK_CONVERT_SOURCE_LINK_TYPE);
    // The middle table must be on the right of both links. With left types of kOne, a middle
    // record then stands for at most one pair.
    refuse.When(inFirst.GetTable(2) != inSecond.GetTable(2), ERR_LINK_CONVERT_SOURCE_LINKS_NOT_CORRESPONDED);
    refuse.When(!HasEnds(inTarget, inFirst.GetTable(1), inSecond.GetTable(1)),
                ERR_LINK_CONVERT_DIFFERENT_TABLES);
    refuse.When(HoldsPairs(inTarget), ERR_LINK_CONVERT_TARGET_LINK_NOT_EMPTY);
}

// Moving pairs

void FillLinkFromLink(I_Link& inSource, I_Link& ioTarget) {
    // Filling by column keeps each value in its own row, so it needs the same tables on the same
    // sides. Anything else goes pair by pair, where a swapped order is allowed for.
    if (ioTarget.get_Kind() == ELinkKind::kOnValues && ioTarget.GetTable(1) == inSource.GetTable(1) &&
        ioTarget.GetTable(2) == inSource.GetTable(2)) {
        FillLinkOnValues(inSource, ioTarget);
    } else {
        CopyLinkPairs(inSource, ioTarget);
    }
}

void CopyLinkPairs(I_Link& inSource, I_Link& ioTarget) {
    const I_Table* left = inSource.GetTable(1);
    // A missing left table is refused first, which keeps the dereference after it from running on
    // null.
    Refusal(inSource, ioTarget)
        .When(!left || !ioTarget.IsLinkBetween(*left, *inSource.GetTable(2)),
              ERR_LINK_CONVERT_DIFFERENT_TABLES);
    const bool isSameWay = ioTarget.GetTable(1) == left;
    ForEachLinkedRecord(inSource, true, [&](RecID inLeft, std::span<const RecID> inPartners) {
        for (const RecID right : inPartners) {
            LinkOriented(ioTarget, isSameWay, inLeft, right);
        }
    });
}

void SplitLinkRecords(I_Link& inSource, I_Link& ioFirst, I_Link& ioSecond) {
    const std::array<Half, 2> halves = MatchHalves(inSource, ioFirst, ioSecond);
    const Half& fromLeft = halves[0];
    const Half& fromRight = halves[1];
    I_Table& middle = *fromLeft.get_Middle();
    ForEachLinkedRecord(inSource, true, [&](RecID inLeft, std::span<const RecID> inPartners) {
        for (const RecID right : inPartners) {
            // Each pair gets a middle record of its own, started from a blank: left 1 linked to 5
            // and 6 makes two middle records, one leading to 5 and one to 6.
            middle.SetBlank();
            const RecID between = middle.AddRecord();
            LinkOriented(fromLeft.link, fromLeft.isEndLeft, inLeft, between);
            LinkOriented(fromRight.link, fromRight.isEndLeft, right, between);
        }
    });
}

void ConcatenateLinkRecords(I_Link& inFirst, I_Link& inSecond, I_Link& ioTarget) {
    const std::array<Half, 2> halves = MatchHalves(ioTarget, inFirst, inSecond);
    const Half& fromLeft = halves[0];
    const Half& fromRight = halves[1];
    I_Link2Ex& toRight = Sides(fromRight.link);
    std::vector<RecID> ends;
    // The ends are gathered over all the middle records of a left record and may repeat. If left 1
    // reaches 5 through middle records 8 and 9, the list is 5, 5, and the IsLinked test lets the
    // pair be linked once. MatchHalves put the half at the target's left table first, so the pairs
    // need no turning.
    ForEachLinkedRecord(fromLeft.link, fromLeft.isEndLeft,
                        [&](RecID inLeft, std::span<const RecID> inMiddle) {
                            ends.clear();
                            for (const RecID between : inMiddle) {
                                toRight.AppendLinked(between, !fromRight.isEndLeft, ends);
                            }
                            for (const RecID right : ends) {
                                if (!ioTarget.IsLinked({inLeft, right})) {
                                    ioTarget.LinkRecords({inLeft, right});
                                }
                            }
                        });
}

void FillObjectPtrFromKeys(I_FieldEx& ioPointer, I_FieldEx& inKey, I_FieldEx& ioForeign) {
    // Each key is looked up among the foreign values below. The index that is switched on here
    // stays on afterwards.
    ioForeign.put_Indexed(true);
    std::vector<RecID> records;
    const auto pointRecordsWith = [&](const I_Value& inForeign, RecID inTarget) {
        records.clear();
        ioForeign.AppendRecordsOfValue(inForeign, records);
        if (!records.empty()) {
            Value_ulong pointer;
            pointer.Set(inTarget);
            ioPointer.get_TablePtr()->AssignFieldValue(ioPointer, records, pointer);
        }
    };

    const smart_ptr<I_Value> key = inKey.get_Value()->Clone(false);
    const smart_ptr<I_RowSet> targets = inKey.get_TablePtr()->SelectAllRecords();
    // Foreign records that hold the key of a target get its RecID: with key 20 in target 3, they
    // point to 3. If two targets share a key, the later one wins. Zero is handled after the loop,
    // so it overrides a target whose own key is 0. Records whose value matches no key are not
    // written.
    for (const RecID target : *targets) {
        inKey.ReadValue(target, *key);
        pointRecordsWith(*key, target);
    }
    // A foreign key of 0 means "none", as it does in a pointer.
    pointRecordsWith(Value_ulong(/*inNullable=*/false), 0);
    // Carried over last, when the pointers already hold their final values.
    if (ioForeign.get_Unique()) {
        ioPointer.put_Unique(true);
    }
}

}  // namespace ork
