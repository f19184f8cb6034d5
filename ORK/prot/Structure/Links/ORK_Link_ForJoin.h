#pragma once

#include <array>

#include "ORK/prot/Structure/Links/ORK_Link2Ex_Imp.h"

namespace ork {

class I_Index;
class I_Value;

/// A link that only finds the partners of a record, by a condition. It stores, counts and enforces nothing.
/// Its tables do not list it, so it may hold them.
class Link_ForJoin : public Link2Ex_Imp {
public:
    ELinkKind get_Kind() const final { return ELinkKind::kOnPredicate; }
    ELinkType get_LeftType() const final { return ELinkType::kMany; }
    ELinkType get_RightType() const final { return ELinkType::kMany; }
    I_Table* get_Owner() const final { return nullptr; }
    void put_Owner(I_Table*) final {}

    std::uint32_t get_Count() final { return 0; }
    bool IsLinked(RecordPair) final { return false; }
    smart_ptr<I_IndexIterator> CreateSideIterator(bool) override { return nullptr; }

    void LinkRecords(RecordPair) final {}
    void UnlinkRecords(RecordPair) final {}
    void UnlinkRecords(RecID, const I_Table&) final {}
    void ConvertFromLink(I_Link&) final {}

    bool IsDeletionAllowedFor(const I_Table&, RecID) final { return false; }
    void DeleteLinkedRecords(RecID, const I_Table&) final {}
    void DetachRecord(RecID, const I_Table&) final {}
    void DeleteAllLinkedRecords(const I_Table&) final {}
    bool IsUpdateAllowedFor(const I_Table&, RecID) final { return false; }
    void UpdateLinkedRecords(RecID, const I_Table&) final {}

protected:
    Link_ForJoin(const LinkIdentity& inIdentity, I_TableEx& inLeft, I_TableEx& inRight);

private:
    std::uint32_t CountPartners(ELinkSide, RecID) final { return 0; }
    smart_ptr<I_RowSet> FindAllPartners(ELinkSide) final { return nullptr; }

    const std::array<smart_ptr<I_TableEx>, 2> mHeldTables;
};

/// Links the pairs for which a predicate is true, by trying every record of the other table.
class Link_On_Predicate final : public Link_ForJoin {
public:
    /// The predicate reads the left table as table 1 of a join, and the right one as table 2.
    Link_On_Predicate(const LinkIdentity& inIdentity, I_TableEx& inLeft, I_TableEx& inRight,
                      I_ENode& inPredicate);

private:
    void AppendPartners(ELinkSide inSide, RecID inRecID, std::vector<RecID>& ioPartners) override;

    const smart_ptr<I_ENode> mPredicate;
};

/// Links the records that hold equal values, none of them NULL, in two lists of fields. While it is open
/// each table has a temporary compound index over its list; a closed link finds nothing.
class Link_On_Values_2 final : public Link_ForJoin {
public:
    /// The lists are of the same length, and not empty.
    Link_On_Values_2(const LinkIdentity& inIdentity, std::span<I_FieldEx* const> inLeft,
                     std::span<I_FieldEx* const> inRight);
    ~Link_On_Values_2() override;

    void Create() override;
    void Open() override { Create(); }
    void Close() override;
    smart_ptr<I_IndexIterator> CreateSideIterator(bool inLeft) override;

private:
    struct Side {
        std::vector<I_FieldEx*> fields;
        smart_ptr<I_Index> index = nullptr;
        /// Compound values of the index's type: what a record of this side holds, and what is sought here.
        smart_ptr<I_Value> stored = nullptr;
        smart_ptr<I_Value> sought = nullptr;
    };

    Side& SideOf(ELinkSide inSide) { return mSides[static_cast<std::size_t>(inSide)]; }
    void AppendPartners(ELinkSide inSide, RecID inRecID, std::vector<RecID>& ioPartners) override;

    std::array<Side, 2> mSides;
};

}  // namespace ork
