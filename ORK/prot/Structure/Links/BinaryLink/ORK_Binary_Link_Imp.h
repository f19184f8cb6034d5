#pragma once

#include <array>
#include <memory>

#include "ORK/prot/Structure/Links/BinaryLink/ORK_PartnerStore.h"
#include "ORK/prot/Structure/Links/ORK_Link2Ex_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_KeyValueList.h"
#include "ORK/publ/Index/ORK_IndexFactory.h"

namespace ork {

struct BinaryLinkDefinition {
    I_TableEx* leftTable;
    I_TableEx* rightTable;
    ELinkType leftType;
    ELinkType rightType;
    EOnDeletion onDeletion;
    EStorageType storageType;
    ELinkStorageKind storageKind;
};

/// A link that stores its pairs, of any cardinality. Each side has a store of its records' partners: a
/// column when a record may have only one, else an index. The two stores mirror each other.
///
/// CASCADE and RESTRICT bind only the records of the owner table; any other deleted record is just unlinked.
class Binary_Link_Imp : public Link2Ex_Imp {
public:
    Binary_Link_Imp(const LinkIdentity& inIdentity, const BinaryLinkDefinition& inDefinition);

    // Settings and pairs: ORK_Binary_Link_Imp.cpp
    ELinkKind get_Kind() const final { return ELinkKind::kBinary; }
    bool get_IsSystem() const final { return mStorageKind == ELinkStorageKind::kSystem; }
    ELinkType get_LeftType() const final { return mLeftType; }
    ELinkType get_RightType() const final { return mRightType; }
    I_Table* get_Owner() const final { return mOwner; }
    void put_Owner(I_Table* inTable) final;
    void put_OnDeletion(EOnDeletion inRule) final;

    std::uint32_t get_Count() final;
    bool IsLinked(RecordPair inPair) final;
    smart_ptr<I_RowSet> FindExclusivelyLinked(RecID inRecID, const I_Table& inA, const I_Table& inB,
                                              ERecursionDirection inDirection) final;
    smart_ptr<I_IndexIterator> CreateSideIterator(bool inLeft) final;

    void LinkRecords(RecordPair inPair) final;
    void LinkRecordToSet(RecID inLeft, const I_RowSet& inRight) final;
    void LinkSetToRecord(const I_RowSet& inLeft, RecID inRight) final;
    void UnlinkRecords(RecordPair inPair) final;
    void UnlinkRecords(RecID inRecID, const I_Table& inTable) final;
    void ConvertFromLinkPair(I_Link& inFirst, I_Link& inSecond) final;

    // The rules: ORK_Binary_Link_Rules.cpp
    bool IsDeletionAllowedFor(const I_Table& inTable, RecID inRecID) final;
    void DeleteLinkedRecords(RecID inRecID, const I_Table& inTable) final;
    void DetachRecord(RecID inRecID, const I_Table& inTable) final;
    void DeleteAllLinkedRecords(const I_Table& inTable) final;
    bool IsUpdateAllowedFor(const I_Table&, RecID) final { return true; }
    void UpdateLinkedRecords(RecID, const I_Table&) final {}

    // The files and the schema: ORK_Binary_Link_Storage.cpp
    std::uint64_t get_Size() const final;
    void Create() final;
    void Open() final;
    void Close() final;
    void Flush() final;
    void ThrowOut() final;
    void ConvertOldStorage() final;
    using Link_Imp::Diagnose;
    bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) final;

    // The key-value stores, whose values go with their pairs: ORK_Binary_Link_KeyValues.cpp
    std::uint32_t get_KeyValueCount() const final;
    smart_ptr<I_KeyValue> get_KeyValue(const String& inName) const final;
    smart_ptr<I_KeyValue> get_KeyValue(std::uint32_t inPosition) const final;
    smart_ptr<I_KeyValue> GetKeyValueByID(std::int32_t inID) const final;
    smart_ptr<I_KeyValue> CreateKeyValue(const String& inName, const KeyValueOptions& inOptions) final;
    void DropKeyValue(I_KeyValue* ioStore) final;
    void DropKeyValues() final;

protected:
    /// Whether a record of the side may have only one partner.
    bool HasColumn(ELinkSide inSide) const {
        return (inSide == ELinkSide::kLeft ? mRightType : mLeftType) == ELinkType::kOne;
    }
    /// Throws while the link is closed.
    PartnerStore& StoreOf(ELinkSide inSide) const;
    virtual EIndexKind GetIndexKind(ELinkSide /*inSide*/) const { return EIndexKind::kNotUnique; }

    /// Throws ERR_LINK_POWER_VIOLATION when the record has all the partners that it may have.
    void CheckCanTakePartner(ELinkSide inSide, RecID inRecID) const;
    /// Every pair that goes singly goes through here.
    void RemovePair(RecordPair inPair);

private:
    bool get_IsManyToMany() const { return !HasColumn(ELinkSide::kLeft) && !HasColumn(ELinkSide::kRight); }
    bool get_HasStores() const { return mStores.front() != nullptr; }
    void CheckDeletionRule(EOnDeletion inRule) const;
    void CheckHasTable(const I_Table& inTable) const;
    /// The left side for a link from a table to itself. Throws ERR_LINK_WRONG_TABLE.
    ELinkSide SideOf(const I_Table& inTable) const;

    void AppendPartners(ELinkSide inSide, RecID inRecID, std::vector<RecID>& ioPartners) final;
    std::uint32_t CountPartners(ELinkSide inSide, RecID inRecID) final;
    smart_ptr<I_RowSet> FindAllPartners(ELinkSide inSide) final;

    void AddPair(RecordPair inPair);
    void RemovePairsOf(ELinkSide inSide, RecID inRecID);
    void RemoveAllPairs();

    /// Whether CASCADE and RESTRICT bind a deleted record of the table, taken as a record of that side.
    bool IsOwnerSide(ELinkSide inSide, const I_Table& inTable) const;
    void CheckCanApplyRule(const I_Table& inTable) const;

    void MakeStores();
    smart_ptr<I_File> MakeFile(std::uint16_t inNumber) const;
    smart_ptr<I_Index> MakeIndex(ELinkSide inSide, EIndexKind inKind) const;
    void ForEachFile(void (I_Storage::*inOperation)()) const;
    void StoreOwnValues() final;
    void LoadOwnValues() final;

    void StoreKeyValue(I_KeyValue& ioStore);
    void StoreChildren() final;
    void LoadChildren() final;
    smart_ptr<I_SchemaStorable> CreateChildObject(ESchemaItem inKind, RecID inItemID) final;

    const ELinkType mLeftType;
    const ELinkType mRightType;
    const EStorageType mStorageType;
    const ELinkStorageKind mStorageKind;
    /// One of the two tables, or null.
    I_Table* mOwner;
    /// The left and the right one; both null while the link is closed.
    std::array<std::unique_ptr<PartnerStore>, 2> mStores;
    KeyValueList mKeyValues{EKeyValueKind::kForLink};
};

}  // namespace ork
