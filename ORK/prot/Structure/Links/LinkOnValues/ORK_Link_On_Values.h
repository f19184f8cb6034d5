#pragma once

#include "ORK/prot/Structure/Links/LinkOnValues/ORK_LinkFields.h"
#include "ORK/prot/Structure/Links/ORK_Link_On_Pointers.h"

namespace ork {

/// The link of a foreign key, over one pair of fields or several: a right record is linked to the left
/// record whose key fields hold what its pointer fields do. A NULL on either side links nothing.
class Link_On_Values final : public RefCounted<Link_On_Pointers, I_LinkOnValues> {
public:
    /// The lists are of the same length, and not empty.
    Link_On_Values(const LinkIdentity& inIdentity, std::span<I_FieldEx* const> inKeys,
                   std::span<I_FieldEx* const> inPointers, LinkRules inRules);

    ELinkKind get_Kind() const override { return ELinkKind::kOnValues; }
    bool get_IsSystem() const override;
    ELinkType get_RightType() const override;

    std::uint16_t get_FieldCount() const override;
    I_FieldEx* get_KeyField(std::uint16_t inPosition) const override;
    I_FieldEx* get_PtrField(std::uint16_t inPosition) const override;
    void ReplaceField(const I_FieldEx& inOld, I_FieldEx& inNew) override;

    bool IsLinked(RecordPair inPair) override;
    /// A left RecID of 0 stands for the key in the left table's record buffer.
    void LinkRecords(RecordPair inPair) override;
    smart_ptr<I_IndexIterator> CreateSideIterator(bool inLeft) override;

    bool IsUpdateAllowedFor(const I_Table& inTable, RecID inRecID) override;
    void UpdateLinkedRecords(RecID inRecID, const I_Table& inTable) override;

private:
    /// A rule is rehearsed while the table asks its links, so that none of them has written when one refuses.
    enum class EPass { kRehearse, kWrite };

    LinkFields& FieldsOf(ELinkSide inSide) { return inSide == ELinkSide::kLeft ? mKeys : mPointers; }

    void AppendPartners(ELinkSide inSide, RecID inRecID, std::vector<RecID>& ioPartners) override;
    smart_ptr<I_RowSet> FindAllPartners(ELinkSide inSide) override;

    bool IsReferenced(RecID inLeft) override;
    void ClearPointers(std::span<const RecID> inRecords) override;
    void ReleasePointers(std::span<const RecID> inRecords) override;
    void CheckCanRelease(RecID inLeft) override;

    bool IsKeyChangeAllowed(RecID inLeft);
    /// The partners of a left record, but for itself when its update gives it another pointer.
    std::vector<RecID> ListRemainingPartners(RecID inLeft);
    bool IsPendingPointerValid(RecID inRight);
    /// What ON UPDATE writes into the pointers to a key that becomes inNewKey.
    LinkValues MakeUpdatedPointer(const LinkValues& inNewKey);
    LinkValues MakeDefaultPointer();
    LinkValues MakeReleasedPointer();

    void CheckNullsAreAllowed(const LinkValues& inValues) const;
    void WritePointers(std::span<const RecID> inRecords, const LinkValues& inValues,
                       EPass inPass = EPass::kWrite);
    /// Applies ON UPDATE when inWriter is about to write its pointers, which may be keys of this link.
    void FollowPointerChange(const Link_On_Values& inWriter, std::span<const RecID> inRecords,
                             const LinkValues& inValues, EPass inPass);

    void StoreOwnValues() override;
    void LoadOwnValues() override;

    LinkFields mKeys;
    LinkFields mPointers;
    /// Ends a change that comes back to this link through a ring of foreign keys.
    bool mIsWritingPointers = false;
};

}  // namespace ork
