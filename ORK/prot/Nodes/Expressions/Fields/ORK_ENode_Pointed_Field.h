#pragma once

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/publ/Table/ORK_TableTypes.h"

namespace ork {

class I_Link;
class I_Link2Ex;
class I_RowSet;

/// One "->" of a path: a link, and the way it is followed. A link from a table to itself leads to the parent.
struct PointedOperation {
    I_Link* link;
    I_TableEx* from;
    I_TableEx* to;
};

/// Never empty; each step starts where the one before it ended.
using LinkChain = std::vector<PointedOperation>;

/// The records at the end of the chain that inRecords lead to; null for none.
smart_ptr<I_RowSet> FindChainedRecords(const I_RowSet* inRecords, const LinkChain& inChain);

/// The records at the start of the chain that lead to inTargets; null for none.
smart_ptr<I_RowSet> FindChainedRecordsBackward(const I_RowSet* inTargets, const LinkChain& inChain);

/// `pointer->name`: a field of the record that a chain of links leads to. NULL when a step leads nowhere, and
/// an error when it leads to several records.
class ENode_Pointed_Field final : public ENode_OnRecord {
public:
    ENode_Pointed_Field(LinkChain inChain, I_FieldEx& inTarget, std::uint32_t inTableIndex);

    const LinkChain& get_Operations() const { return mChain; }

    /// From now on the node is asked for rows of a join, in which inStartColumn gives the RecID that the
    /// chain starts from. Null undoes this.
    void Rebind(I_FieldEx* inStartColumn);

    /// The field at the end of the chain.
    I_FieldEx* get_Field() const override { return mFieldNode->get_Field(); }

    EExprKind get_Kind() const override { return EExprKind::kFunction; }
    EConstKind get_ConstKind() const override { return EConstKind::kPointedField; }
    const I_Collator* get_Collator() const override { return mFieldNode->get_Collator(); }

    /// Lock and unlock the records that inRecords lead to.
    std::optional<LockConflict> LockRecords(const I_RowSet* inRecords, ELockKind inKind,
                                            LockOwner inOwner) override;
    bool UnlockRecords(const I_RowSet* inRecords, LockOwner inOwner) override;

private:
    const I_Value& Load(RecID inRecID) override;
    RecID Follow(std::size_t inStep, RecID inRecID);
    smart_ptr<I_RowSet> FindTargets(const I_RowSet* inRecords);

    LinkChain mChain;
    smart_ptr<ENode_Field> mFieldNode;
    smart_ptr<ENode_Field> mStart;  ///< Null unless rebound.

    /// How each step finds the record that it leads to, without a record set: an object pointer followed to
    /// its target reads the pointer field; another link of two sides asks for its partners from one side.
    struct Lookup {
        smart_ptr<ENode_Field> pointer;
        I_Link2Ex* sides = nullptr;
        bool isFromLeft = false;
    };
    std::vector<Lookup> mLookups;
    std::vector<RecID> mPartners;  ///< Reused by the steps that ask for partners.
};

/// The bare name of a link, as the functions over linked records take it. It evaluates to NULL.
class ENode_Link final : public ENode {
public:
    explicit ENode_Link(I_Link& inLink) : ENode(EExprType::kPointer), mLink(inLink) {}

    I_Link& get_Link() const { return mLink; }

private:
    I_Link& mLink;
};

}  // namespace ork
