#pragma once

#include <cstdint>

#include "ORK/publ/Kernel/ORK_VerboseLevel.h"

namespace ork {

class I_FieldEx;
class I_Index;
class I_OStream;
class I_TableEx;
class Node_Explain;

/// The checks of one table. Each answers true when its part is sound, and changes nothing.
class TableChecks {
public:
    /// ioReport and ioExplain may be null. Details are written only with inShowDetails, and then as the
    /// level admits them.
    explicit TableChecks(I_TableEx& inTable, I_OStream* ioReport = nullptr,
                         EVerboseLevel inLevel = EVerboseLevel::kNone, bool inShowDetails = false,
                         Node_Explain* ioExplain = nullptr);

    /// The header's counts against each other and against the map of live records.
    /// The name must be one that a table can be given: damage to the schema may leave another.
    bool CheckName() const;
    bool CheckRecordCounts() const;
    bool CheckFields() const;
    /// Every link that the table lists has the table on one of its sides.
    bool CheckLinks() const;
    /// The field indexes and compound indexes against the records.
    bool CheckIndexes() const;

private:
    /// The report when a detail of that level is to be written, else null.
    I_OStream* Details(EVerboseLevel inLevel) const;

    bool CheckIndexCount(const I_FieldEx& inField, I_Index& inIndex) const;
    bool CheckIndexedRecords(I_FieldEx& inField, I_Index& inIndex) const;
    bool CheckCompoundIndex(I_Index& inIndex) const;

    I_TableEx& mTable;
    I_OStream* mReport;
    EVerboseLevel mLevel;
    bool mShowDetails;
    Node_Explain* mExplain;
    std::uint32_t mRecordCount;
};

}  // namespace ork
