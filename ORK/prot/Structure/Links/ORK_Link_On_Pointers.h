#pragma once

#include <span>

#include "ORK/prot/Structure/Links/ORK_Link2Ex_Imp.h"

namespace ork {

/// A link that stores nothing itself: each right record has a pointer, in one or several of its fields, to
/// at most one left record. The left table owns the link, so only its records are subject to ON DELETE.
class Link_On_Pointers : public Link2Ex_Imp {
public:
    ELinkType get_LeftType() const final { return ELinkType::kOne; }
    I_Table* get_Owner() const final { return GetTable(1); }
    void put_Owner(I_Table* inTable) final;
    std::uint32_t get_Count() final;

    void UnlinkRecords(RecordPair inPair) override;
    /// Does nothing for the right table.
    void UnlinkRecords(RecID inRecID, const I_Table& inTable) final;

    bool IsDeletionAllowedFor(const I_Table& inTable, RecID inRecID) final;
    void DeleteLinkedRecords(RecID inRecID, const I_Table& inTable) final;
    void DetachRecord(RecID inRecID, const I_Table& inTable) final;
    void DeleteAllLinkedRecords(const I_Table& inTable) final;

protected:
    using Link2Ex_Imp::Link2Ex_Imp;

    /// Whether the left record has partners that keep it from being deleted under RESTRICT.
    virtual bool IsReferenced(RecID inLeft) = 0;
    /// Makes right records point at nothing.
    virtual void ClearPointers(std::span<const RecID> inRecords) = 0;
    /// Applies ON DELETE to the right records that outlive their left record, or all left records when the
    /// left table is emptied: both ways leave the same pointers. Under CASCADE those records are themselves
    /// being deleted, further up the cascade or after it.
    virtual void ReleasePointers(std::span<const RecID> inRecords) { ClearPointers(inRecords); }
    /// Throws what releasing the partners of the left record would.
    virtual void CheckCanRelease(RecID /*inLeft*/) {}
};

}  // namespace ork
