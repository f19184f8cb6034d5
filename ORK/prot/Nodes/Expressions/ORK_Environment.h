#pragma once

#include <span>
#include <vector>

#include "ORK/publ/Table/ORK_TableOrAlias.h"
#include "ZShared/Containers/Array.h"
#include "ZShared/Strings/String.h"

namespace ork {

class BitSet;
class ENode_OuterReference;
class ENode_ParameterDef;
class I_Collator;
class I_DatabaseEx;
class I_Goods;
class I_Location;
class I_Trigger;
class I_Value;

/// The columns of enclosing queries that a sub-query names, shared by all the environments inside it.
struct OuterScope final : RefCounted<> {
    /// The tables of the query around the sub-query, and the scope that this query in turn lies in.
    std::vector<TableOrAlias> mTables;
    smart_ptr<OuterScope> mpOuter;

    /// Filled as names resolve: the sub-query is correlated when there is any. Its node takes their sources
    /// as arguments, and has each capture its value before the sub-query runs for a record.
    std::vector<smart_ptr<ENode_OuterReference>> mReferences;

    bool mIsVolatile = false;  ///< Whether the sub-query draws random numbers, sequence values or the like.
    bool mIsRunning = false;
};

/// The schema objects that a statement uses, one list shared by every copy of its environment. The list is
/// made when it is first needed, by the first object recorded or by the first copy, which must share it:
/// most statements record none and are never copied, and so take no block of the heap for it.
class SharedGoods {
public:
    SharedGoods() = default;
    SharedGoods(const SharedGoods& inOther) : mList(inOther.Shared()) {}
    SharedGoods& operator=(const SharedGoods& inOther) {
        mList = inOther.Shared();
        return *this;
    }
    ~SharedGoods() = default;

    /// Records the object once.
    void Add(I_Goods& inGoods);
    /// In the order they were first recorded.
    std::span<I_Goods* const> get_Items() const;

private:
    const smart_ptr<ArrayOfPtrs<I_Goods>>& Shared() const;

    mutable smart_ptr<ArrayOfPtrs<I_Goods>> mList;
};

/// The scope in which the names of an expression are resolved. The plain pointers are kept alive by whoever
/// builds it. A copy has its own list of tables and shares the rest, so what a part of a statement uses is
/// recorded for the whole.
struct Environment {
    explicit Environment(I_DatabaseEx* inDatabase = nullptr) : mpDatabase(inDatabase) {}
    Environment(const Environment&) = default;
    Environment& operator=(const Environment&) = default;
    virtual ~Environment() = default;

    /// Whether two identifiers are the same under the database's rule.
    bool IsSameName(std::u16string_view inLeft, std::u16string_view inRight) const;

    /// The database's collator, or null.
    const I_Collator* get_Collator() const;

    /// Records that the statement depends on a schema object.
    void AddGoods(I_Goods& inGoods);

    /// Turns this copy of a query's environment into that of a sub-query: its tables become the outer scope.
    void EnterSubquery();

    I_DatabaseEx* mpDatabase;

    /// In the order of the FROM clause. Field nodes know their table by its position here, from 1.
    std::vector<TableOrAlias> mTables;
    smart_ptr<OuterScope> mOuterScope;  ///< Null outside sub-queries.

    smart_ptr<ArrayOfSmartPtrs<I_Value>> mBinds;
    smart_ptr<BitSet> mUsedBinds;         ///< The positions that were read, while warnings are on.
    smart_ptr<I_Location> mBaseLocation;  ///< For binds that name a file.

    std::vector<smart_ptr<ENode_ParameterDef>> mVariables;  ///< Declared in this block.
    const Environment* mpParent = nullptr;                  ///< The enclosing block.
    I_Trigger* mpTrigger = nullptr;                         ///< Whose body is being prepared.

    SharedGoods mGoods;
};

}  // namespace ork
