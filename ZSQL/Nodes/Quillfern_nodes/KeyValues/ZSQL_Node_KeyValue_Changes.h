#pragma once

#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_KeySelection.h"
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_KeyValueTarget.h"
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_Node_Link_ListOfRecords.h"

namespace ork::zsql {

/// KEYVALUE ... INSERT, UPDATE or UPSERT. It writes its pairs in order, and a failure leaves those before it
/// written. It reports no affected records.
class Node_KeyValue_Set final : public Cloneable<Node_KeyValue_Set, SqlNode> {
public:
    enum class EOperation { kInsert, kUpdate, kUpsert };

    Node_KeyValue_Set(KeyValueTarget inTarget, EOperation inOperation)
        : mTarget(std::move(inTarget)), mOperation(inOperation) {}

    void AddPair(smart_ptr<ENode> inKey, smart_ptr<ENode> inValue);
    /// A FOR clause gives the leading parts of every key. Its form tells whether the owner is a table or a
    /// link, whatever the OF clause says.
    void put_Record(RecID inRecID);
    void put_Records(smart_ptr<Node_Link_ListOfRecords> inRecords);

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    bool get_IsReusable() const override { return !mRecords || mRecords->get_IsReusable(); }

private:
    struct Pair {
        Child<ENode> key;
        Child<ENode> value;
    };

    void CheckRights(const SqlEnvironment& inEnvironment) const;
    String MakeKeyPrefix(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) const;
    void Write(I_KeyValue& ioStore, const I_Value& inKey, const I_Value& inValue) const;

    KeyValueTarget mTarget;
    EOperation mOperation;
    std::vector<Pair> mPairs;
    RecID mRecID = 0;
    Child<Node_Link_ListOfRecords> mRecords;
};

/// KEYVALUE ... DELETE. The pairs that it removes are its affected records.
class Node_KeyValue_Delete final : public Cloneable<Node_KeyValue_Delete, SqlNode> {
public:
    Node_KeyValue_Delete(KeyValueTarget inTarget, KeySelection inSelection)
        : mTarget(std::move(inTarget)), mSelection(std::move(inSelection)) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) override;
    bool get_IsReusable() const override { return true; }

private:
    std::uint64_t DeleteListed(I_KeyValueEx& ioStore) const;
    std::uint64_t DeleteMatching(I_KeyValueEx& ioStore) const;

    KeyValueTarget mTarget;
    KeySelection mSelection;
};

}  // namespace ork::zsql
