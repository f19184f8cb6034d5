/*
 * Finds the partners of a record for a join, either by testing a predicate against each record of
 * the other table or by looking up equal field values in a temporary index. The predicate link
 * needs no preparation. The link on values finds partners only between Create or Open, which build
 * an index for each side, and Close, which drops them.
 */
#include "ORK/prot/Structure/Links/ORK_Link_ForJoin.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_I_ENode.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/ValueConversion.h"

namespace ork {

using enum ELinkSide;

Link_ForJoin::Link_ForJoin(const LinkIdentity& inIdentity, I_TableEx& inLeft, I_TableEx& inRight)
    : Link2Ex_Imp(inIdentity, {}, &inLeft, inRight), mHeldTables{&inLeft, &inRight} {}

// Link_On_Predicate

Link_On_Predicate::Link_On_Predicate(const LinkIdentity& inIdentity, I_TableEx& inLeft, I_TableEx& inRight,
                                     I_ENode& inPredicate)
    : Link_ForJoin(inIdentity, inLeft, inRight), mPredicate(&inPredicate) {}

void Link_On_Predicate::AppendPartners(ELinkSide inSide, RecID inRecID, std::vector<RecID>& ioPartners) {
    if (inRecID == 0) {
        return;
    }
    // The side of inRecID stays fixed while candidate refers to the other element. For left record
    // 7 the row becomes {7, 1}, {7, 2} and so on. It is handed over once and then changed in
    // place, so the predicate has to read this array and not a copy.
    std::array<RecID, 2> row = {inRecID, inRecID};
    RecID& candidate = row[static_cast<std::size_t>(Opposite(inSide))];
    mPredicate->put_RecIDs(row);
    // The row is a local array, so the predicate must let go of it on every way out, also when
    // IsTrue throws.
    const StOnExit leaveRow([this] { mPredicate->put_RecIDs({}); });

    const I_TableEx& other = *TableOf(Opposite(inSide));
    const std::uint32_t slotCount = other.get_PhysicalRecordCount();
    for (std::uint32_t slot = 0; slot < slotCount; ++slot) {
        // Record IDs start at 1 and slots at 0. A slot may hold no record, so existence is tested
        // before the predicate reads it.
        candidate = slot + 1;
        if (other.get_RecordExists(candidate) && mPredicate->IsTrue(0)) {
            ioPartners.push_back(candidate);
        }
    }
}

// Link_On_Values_2

Link_On_Values_2::Link_On_Values_2(const LinkIdentity& inIdentity, std::span<I_FieldEx* const> inLeft,
                                   std::span<I_FieldEx* const> inRight)
    : Link_ForJoin(inIdentity, *inLeft.front()->get_TablePtr(), *inRight.front()->get_TablePtr()),
      mSides{Side{{inLeft.begin(), inLeft.end()}}, Side{{inRight.begin(), inRight.end()}}} {}

Link_On_Values_2::~Link_On_Values_2() {
    Close();
}

void Link_On_Values_2::Create() {
    I_DatabaseEx& database = get_DatabaseEx();
    for (const ELinkSide which : {kLeft, kRight}) {
        // A side that has its index is left alone, so Open after Create builds nothing twice.
        if (Side& side = SideOf(which); !side.index) {
            const String name =
                MakeUniqueIndexName(database, -database.get_NextIndexID(/*inTemporary=*/true));
            side.index = TableOf(which)->CreateCompoundIndex(name, side.fields, /*inUnique=*/false,
                                                             /*inTemporary=*/true);
            side.stored = side.index->get_KeyValue().Clone(false);
            side.sought = side.stored->Clone(false);
        }
    }
}

void Link_On_Values_2::Close() {
    for (const ELinkSide which : {kLeft, kRight}) {
        // The try block is inside the loop, so a failure on the left side is logged and the right
        // index is still dropped. It also keeps an xException from leaving the destructor, which
        // calls this method.
        try {
            // The member is cleared before the drop, so the side counts as closed even if the drop
            // fails, and a second Close does not try again.
            if (const smart_ptr<I_Index> index = std::exchange(SideOf(which).index, nullptr)) {
                TableOf(which)->DropCompoundIndex(*index);
            }
        } catch (const xException& error) {
            LogWarning("Close link", error.get_ErrorString());
        }
    }
}

smart_ptr<I_IndexIterator> Link_On_Values_2::CreateSideIterator(bool inLeft) {
    const Side& side = SideOf(inLeft ? kLeft : kRight);
    return side.index ? side.index->CreateIterator() : nullptr;
}

void Link_On_Values_2::AppendPartners(ELinkSide inSide, RecID inRecID, std::vector<RecID>& ioPartners) {
    const Side& from = SideOf(inSide);
    const Side& to = SideOf(Opposite(inSide));
    if (!from.index || !to.index || !TableOf(inSide)->get_RecordExists(inRecID)) {
        return;
    }
    // stored has the value types of this side and sought those of the other, whose index is
    // searched. Both are reused between calls, and every part is overwritten before the search.
    const auto& stored = static_cast<I_ValueCompound&>(*from.stored);
    const auto& sought = static_cast<I_ValueCompound&>(*to.sought);
    for (std::uint32_t position = 1; position <= from.fields.size(); ++position) {
        I_Value& part = *stored.get_SubValue(position);
        from.fields[position - 1]->ReadValue(inRecID, part);
        // NULL equals nothing, so one NULL part means no partners. The same goes for a value that
        // the other side's type can't hold exactly, such as 2.5 for an integer, since no record
        // there can be equal to it.
        if (part.get_IsNull() || TryAssign(*sought.get_SubValue(position), part) != EConversion::kExact) {
            return;
        }
    }
    to.index->AppendRecIDs(sought, ioPartners);
}

}  // namespace ork
