#pragma once

#include <cstdint>
#include <span>

#include "ORK/publ/Link/ORK_LinkTypes.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_FieldEx;
class I_Link;
class I_RowSet;
class I_Table;

/// A link seen by its left and right side. A search that finds nothing answers null.
class I_Link2 : public Interface<I_Link2, 1002> {
public:
    virtual ELinkType get_LeftType() const = 0;
    virtual ELinkType get_RightType() const = 0;
    virtual bool get_HasTwoTables() const = 0;
    virtual ELinkDirection GetDirection(const I_Table& inA, const I_Table& inB) const = 0;
    /// Null for a table that is not in the link.
    virtual I_Table* GetOppositeTable(const I_Table& inTable) const = 0;

    virtual void LinkPair(RecID inLeft, RecID inRight) = 0;
    virtual void UnlinkPair(RecID inLeft, RecID inRight) = 0;
    virtual void LinkRecordToSet(RecID inLeft, const I_RowSet& inRight) = 0;
    virtual void LinkSetToRecord(const I_RowSet& inLeft, RecID inRight) = 0;

    virtual std::uint32_t CountLinkedFromLeft(RecID inLeft) = 0;
    virtual std::uint32_t CountLinkedFromRight(RecID inRight) = 0;
    virtual smart_ptr<I_RowSet> FindLinkedFromLeft(RecID inLeft) = 0;
    virtual smart_ptr<I_RowSet> FindLinkedFromRight(RecID inRight) = 0;
    /// The right records that are linked to some left record.
    virtual smart_ptr<I_RowSet> FindAllLinkedFromLeft() = 0;
    virtual smart_ptr<I_RowSet> FindAllLinkedFromRight() = 0;

    // Walks over a link from a table to itself; any other is refused with ERR_LINK_MUST_BE_RECURSIVE.

    virtual smart_ptr<I_RowSet> FindAncestors(RecID inStart, const LinkWalk& inWalk) = 0;
    virtual smart_ptr<I_RowSet> FindAncestors(const I_RowSet& inStart, const LinkWalk& inWalk) = 0;
    virtual smart_ptr<I_RowSet> FindBrothers(RecID inStart, const LinkWalk& inWalk) = 0;
    virtual smart_ptr<I_RowSet> FindBrothers(const I_RowSet& inStart, const LinkWalk& inWalk) = 0;
    virtual smart_ptr<I_RowSet> FindDescendants(RecID inStart, const LinkWalk& inWalk) = 0;
    virtual smart_ptr<I_RowSet> FindDescendants(const I_RowSet& inStart, const LinkWalk& inWalk) = 0;

    // Conversions. The links that are filled must be empty.

    virtual void ConvertFromLink(I_Link& inSource) = 0;
    /// Fills this link from two links that meet in a middle table.
    virtual void ConvertFromLinkPair(I_Link& inFirst, I_Link& inSecond) = 0;
    /// Gives each pair a new record in the middle table of the two links.
    virtual void SplitIntoLinkPair(I_Link& ioFirst, I_Link& ioSecond) = 0;
};

/// A binary link that keeps the records linked to a record in an order that the host sets.
class I_Link2_WithOrder : public Interface<I_Link2_WithOrder, 1009> {
public:
    virtual void SetLinkedRecords(RecID inRecID, std::span<const RecID> inLinked) = 0;
};

/// A link between the records whose key fields (left) and pointer fields (right) hold equal values.
class I_LinkOnValues : public Interface<I_LinkOnValues, 1008> {
public:
    virtual std::uint16_t get_FieldCount() const = 0;
    virtual I_FieldEx* get_KeyField(std::uint16_t inPosition) const = 0;
    virtual I_FieldEx* get_PtrField(std::uint16_t inPosition) const = 0;
    /// Follows the conversion of one of the link's fields; any other field is ignored.
    virtual void ReplaceField(const I_FieldEx& inOld, I_FieldEx& inNew) = 0;
};

}  // namespace ork
