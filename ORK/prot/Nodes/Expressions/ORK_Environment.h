#pragma once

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

    smart_ptr<ArrayOfPtrs<I_Goods>> mGoods = MakeRef<ArrayOfPtrs<I_Goods>>();
};

}  // namespace ork
