#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ORK/publ/Expressions/ORK_ExprType.h"
#include "ORK/publ/Table/ORK_TableTypes.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_FieldEx;
class I_Goods;
class I_RowSet;
class I_TableEx;
class I_Value;
class String;

/// An expression, as the schema objects that keep one see it.
///
/// Call one getter, then get_IsNull(): when that is true the result means nothing. inRecID names a stored
/// record of the expression's table; 0 stands for the values in the record buffer. A tree keeps the state
/// of its last evaluation, so one thread uses it at a time.
class I_ENode : public Interface<I_ENode, 552> {
public:
    virtual EExprType get_Type() const = 0;

    /// Whether the value is the same for every record of one execution.
    virtual bool get_IsConstant() const = 0;
    virtual bool get_HasAggregate() const = 0;
    virtual bool get_HasWindowFunc() const = 0;

    virtual bool UsesField(const I_FieldEx& inField) const = 0;
    /// Adds the fields that the expression reads, each once.
    virtual void CollectFields(std::vector<I_FieldEx*>& ioFields) const = 0;

    virtual std::int64_t GetLLong(RecID inRecID) = 0;
    virtual double GetDouble(RecID inRecID) = 0;
    /// The text is valid until the tree is next evaluated. Empty text is not NULL.
    virtual std::u16string_view GetString(RecID inRecID) = 0;
    /// The value in the expression's own type. The object is the tree's, and is reused.
    virtual const I_Value& GetValue(RecID inRecID) = 0;
    /// The value as a condition: not NULL, and not zero in its own type.
    virtual bool IsTrue(RecID inRecID) = 0;

    /// Whether the last evaluation gave NULL.
    virtual bool get_IsNull() const = 0;

    /// While set, fields give their old value: the one before the change in progress, else the stored one.
    virtual void put_DirectRead(bool inDirect) = 0;

    /// Makes RecID 0 stand for a row of a join, a RecID for each table, until an empty row is given.
    virtual void put_RecIDs(std::span<const RecID> inRow) = 0;

    /// A new execution begins: nothing that was worked out from constants, variables or data holds any more.
    virtual void Reset() = 0;

    /// Lock and unlock the records of other tables that the expression reaches from inRecords. A conflict
    /// leaves none of them locked.
    virtual std::optional<LockConflict> LockRecords(const I_RowSet* inRecords, ELockKind inKind,
                                                    LockOwner inOwner) = 0;
    virtual bool UnlockRecords(const I_RowSet* inRecords, LockOwner inOwner) = 0;
};

/// Evaluates inSource into ioDest, converting to its type. With inFit a text or binary value grows to hold
/// the result.
void AssignValueByCategory(I_Value& ioDest, I_ENode& inSource, RecID inRecID, bool inFit = false);

/// Compiles the text of an expression or condition whose names are the fields of inTable, which must outlive
/// the result. outGoods, when given, receives the schema objects that it depends on. Throws when the text
/// does not compile.
smart_ptr<I_ENode> CompileTableExpression(I_TableEx& inTable, const String& inText,
                                          std::vector<I_Goods*>* outGoods = nullptr);

}  // namespace ork
