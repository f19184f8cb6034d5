#pragma once

#include <cstdint>
#include <vector>

#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

/// A named query. The kernel keeps its text and its triggers; the SQL layer parses and runs it, and leaves
/// with the view what it has parsed.
class I_View : public Interface<I_View, 2254> {
public:
    virtual std::int32_t get_ID() const = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& inName) = 0;
    /// The defining statement, always beginning with "CREATE VIEW" or "CREATE OR REPLACE VIEW".
    virtual const String& get_SqlText() const = 0;
    virtual void put_SqlText(const String& inText) = 0;
    virtual Statistics& get_Statistics() = 0;

    /// The parsed statement. Each fetch counts as a use of the view. Putting null also drops the query
    /// node, and invalidates whatever depends on the view.
    virtual smart_ptr<I_Unknown> get_CachedTree() = 0;
    virtual void put_CachedTree(smart_ptr<I_Unknown> inTree) = 0;
    virtual smart_ptr<I_Unknown> get_QueryNode() const = 0;
    virtual void put_QueryNode(smart_ptr<I_Unknown> inNode) = 0;
    /// Empty when the definition names no columns.
    virtual const std::vector<String>& get_ColumnNames() const = 0;
    virtual void put_ColumnNames(std::vector<String> inNames) = 0;
    /// A table that is dropped from its database when it is replaced or the view goes.
    virtual smart_ptr<I_TableEx> get_AttachedTable() const = 0;
    virtual void put_AttachedTable(smart_ptr<I_TableEx> inTable) = 0;

    /// A trigger counts once for each of its events.
    virtual std::uint32_t get_InsteadOfTriggerCount() const = 0;
    virtual I_Trigger* get_InsteadOfTrigger(TriggerEvents inEvent) const = 0;
    /// Throws when the trigger cannot be added.
    virtual void CheckInsteadOfTrigger(const I_Trigger& inTrigger) const = 0;
    virtual void AddInsteadOfTrigger(I_Trigger& ioTrigger) = 0;
    virtual void RemoveInsteadOfTrigger(I_Trigger& ioTrigger) = 0;
};

}  // namespace ork
