#pragma once

#include "ORK/prot/Structure/Links/ORK_Link_On_Pointers.h"
#include "ZShared/Values/Value_Numeric.h"

namespace ork {

/// The link that an OBJECTPTR field forms: from its target table, on the left, to the field's own table.
/// The field and the link answer each other's interfaces. The field owns the link.
class ObjectPtrLink final : public Link_On_Pointers {
public:
    /// The field knows its table. The link stays unknown to all others until it is registered or loaded.
    explicit ObjectPtrLink(I_FieldEx& inField);

    void* QueryInterface(InterfaceId inId) override;

    /// Checks and takes the link's name, target and rule from the field's creation properties.
    void ApplyProperties(const I_PropertyContainer* inProperties);
    /// Gives the link an ID and, if it has none, a name; lists it with its tables and database, and stores
    /// it.
    void Register();
    /// Called when the field goes away: a host may hold the link for longer.
    void ForgetField();
    void put_Target(I_TableEx* inTarget);

    ELinkKind get_Kind() const override { return ELinkKind::kObjectPtr; }
    bool get_IsSystem() const override;
    ELinkType get_RightType() const override;
    /// SET DEFAULT is taken as SET NULL.
    void put_OnDeletion(EOnDeletion inRule) override;
    void Close() override;
    void ThrowOut() override;

    bool IsLinked(RecordPair inPair) override;
    void LinkRecords(RecordPair inPair) override;
    using Link_On_Pointers::UnlinkRecords;
    void UnlinkRecords(RecordPair inPair) override;
    smart_ptr<I_IndexIterator> CreateSideIterator(bool inLeft) override;

    bool IsUpdateAllowedFor(const I_Table& inTable, RecID inRecID) override;
    void UpdateLinkedRecords(RecID, const I_Table&) override {}

    using Link_Imp::Diagnose;
    bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) override;

private:
    /// Throws when the field is gone.
    I_FieldEx& Field() const;
    void CheckHasTarget() const;
    void CheckNewName(const String& inName) const;
    void CheckNewTarget(const I_TableEx* inTarget) const;

    /// 0 for a record that points at nothing, or does not exist.
    RecID ReadPointer(RecID inRecID);
    const I_Value& PointerTo(RecID inTarget);
    /// Calls inVisit with each record that points at something, and its pointer.
    template <class Visit>
    void ForEachPointer(Visit inVisit);
    /// The records whose pointer names no record of inTarget.
    std::vector<RecID> FindDanglingPointers(const I_TableEx& inTarget);

    void AppendPartners(ELinkSide inSide, RecID inRecID, std::vector<RecID>& ioPartners) override;
    smart_ptr<I_RowSet> FindAllPartners(ELinkSide inSide) override;
    bool IsReferenced(RecID inLeft) override;
    void ClearPointers(std::span<const RecID> inRecords) override;

    void EnterLists();
    void StoreOwnValues() override;
    void LoadOwnValues() override;

    I_FieldEx* mField;
    Value_ulong mPointer{EValueType::kObjectPtr, /*inNullable=*/true};
    bool mIsListed = false;
};

}  // namespace ork
