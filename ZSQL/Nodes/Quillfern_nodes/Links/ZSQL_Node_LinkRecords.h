#pragma once

#include "ORK/publ/Link/ORK_LinkTypes.h"
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_Node_Link_ListOfRecords.h"

namespace ork {
class I_Link;
}

namespace ork::zsql {

/// LINK RECORDS and UNLINK RECORDS. Both lists are read before any pair is touched; a failure part-way
/// leaves the earlier pairs as they have become.
class Node_LinkRecords final : public Cloneable<Node_LinkRecords, SqlNode> {
public:
    enum class EAction { kLink, kUnlink };

    /// Only the second side of UNLINK may lack its list, or its table too: it then stands for all partners.
    struct Side {
        Child<Node_Link_ListOfRecords> records;
        String tableName;
    };

    explicit Node_LinkRecords(EAction inAction) : mAction(inAction) {}

    Side mFirst;
    Side mSecond;
    String mLinkName;         ///< Empty without USING.
    bool mIsEach = false;     ///< Every combination, instead of position by position.
    bool mIsLenient = false;  ///< IF NOT EXISTS or IF EXISTS.

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    bool get_IsReusable() const override;

private:
    using Records = std::vector<RecID>;

    I_Link& ResolveNamedLink(const SqlEnvironment& inEnvironment, const I_TableEx& inSecond) const;
    I_Link& FindLinkBetweenTables(const I_TableEx& inSecond) const;

    // These answer how many pairs they changed.

    std::uint32_t UnlinkAllPartners(const Records& inRecords) const;
    std::uint32_t ChangePairs(const Records& inLeft, const Records& inRight) const;
    std::uint32_t ChangeEachPair(const Records& inLeft, const Records& inRight) const;
    std::uint32_t LinkEachPair(const Records& inLeft, const Records& inRight) const;
    std::uint32_t ChangePair(RecordPair inPair) const;

    EAction mAction;
    I_TableEx* mFirstTable = nullptr;
    I_Link* mLink = nullptr;  ///< Null for all the links of the first table.
};

}  // namespace ork::zsql
