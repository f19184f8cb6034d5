#pragma once

#include <vector>

#include "ORK/prot/Nodes/Expressions/ORK_Node.h"
#include "ORK/publ/Constraint/ORK_ConstraintTypes.h"
#include "ORK/publ/Link/ORK_LinkTypes.h"
#include "ZShared/Strings/String.h"

namespace ork {
class I_FieldEx;
class I_PropertyContainer;
class I_TableEx;
}  // namespace ork

namespace ork::zsql {

struct SqlEnvironment;

/// The table that a constraint is meant for, as far as it exists when the statement is prepared.
struct ConstraintOwner {
    const I_TableEx* table = nullptr;  ///< Null while the statement is yet to create it.
    String newTableName = {};          ///< The name that it will then have.
    bool columnsExist = false;         ///< The constraint's columns are not being defined along with it.
};

/// A constraint as CREATE TABLE, ALTER TABLE or CREATE INDEX writes it.
class Node_Tbl_Constraint : public Node {
public:
    Node_Tbl_Constraint(EConstraintKind inKind, String inName, EConstraintLevel inLevel)
        : mName(std::move(inName)), mKind(inKind), mLevel(inLevel) {}

    String mName;  ///< Empty when the table is to make one up.

    EConstraintKind get_ConstraintKind() const { return mKind; }
    /// Of a prepared foreign key, unless its table is being created.
    virtual const I_TableEx* get_ReferencedTable() const { return nullptr; }
    /// Whether it makes an index over several columns, which needs a name of its own.
    virtual bool get_IsCompound() const { return false; }

    /// Refuses what can be refused before anything has changed.
    virtual void Prepare(const SqlEnvironment& inEnvironment, const ConstraintOwner& inOwner);
    /// Creates the constraint under the given name.
    virtual void AddTo(I_TableEx& ioTable, const String& inName) const = 0;

protected:
    void AddConstraint(I_TableEx& ioTable, const String& inName,
                       const I_PropertyContainer& inProperties) const;

private:
    EConstraintKind mKind;
    EConstraintLevel mLevel;
};

using ConstraintList = Children<Node_Tbl_Constraint>;

enum class EIndexType : std::uint32_t { kUnspecified = 0, kDefault = 1, kHash = 2 };

/// The columns of a key or an index, and how they are to be indexed.
struct IndexedColumns {
    std::vector<String> names;
    EIndexType type = EIndexType::kUnspecified;
};

/// PRIMARY KEY, UNIQUE or INDEX. Only the last two may have several columns.
class Node_Tbl_Constraint_Key final : public Cloneable<Node_Tbl_Constraint_Key, Node_Tbl_Constraint> {
public:
    Node_Tbl_Constraint_Key(EConstraintKind inKind, String inName, IndexedColumns inColumns,
                            EConstraintLevel inLevel)
        : Cloneable(inKind, std::move(inName), inLevel), mColumns(std::move(inColumns)) {}

    bool get_IsCompound() const override { return mColumns.names.size() > 1; }
    void Prepare(const SqlEnvironment& inEnvironment, const ConstraintOwner& inOwner) override;
    void AddTo(I_TableEx& ioTable, const String& inName) const override;

private:
    void CheckPrimaryKey(const ConstraintOwner& inOwner) const;
    void CheckCompoundName(const I_TableEx* inTable) const;
    void CheckField(const I_FieldEx& inField) const;
    void AddCompoundIndex(I_TableEx& ioTable, const String& inName) const;
    smart_ptr<I_PropertyContainer> MakeKeyProperties(I_FieldEx& inField) const;

    IndexedColumns mColumns;
};

/// CHECK. The table compiles the condition from its text, as it does whenever the database is opened.
class Node_Tbl_Constraint_Check final : public Cloneable<Node_Tbl_Constraint_Check, Node_Tbl_Constraint> {
public:
    Node_Tbl_Constraint_Check(String inName, String inConditionText)
        : Cloneable(EConstraintKind::kCheck, std::move(inName), EConstraintLevel::kTable),
          mConditionText(std::move(inConditionText)) {}

    void AddTo(I_TableEx& ioTable, const String& inName) const override;

private:
    String mConditionText;
};

/// What follows REFERENCES.
struct ReferencesSpecification {
    String tableName;
    std::vector<String> columnNames;
    EOnDeletion onDeletion = EOnDeletion::kRestrict;
    EOnUpdate onUpdate = EOnUpdate::kRestrict;
};

/// FOREIGN KEY, on one column. An OBJECTPTR column gets no constraint: the reference sets up its own link.
class Node_Tbl_Constraint_Reference final
    : public Cloneable<Node_Tbl_Constraint_Reference, Node_Tbl_Constraint> {
public:
    Node_Tbl_Constraint_Reference(String inName, std::vector<String> inColumnNames,
                                  ReferencesSpecification inReferences, EConstraintLevel inLevel)
        : Cloneable(EConstraintKind::kForeignKey, std::move(inName), inLevel),
          mColumnNames(std::move(inColumnNames)),
          mReferences(std::move(inReferences)) {}

    const I_TableEx* get_ReferencedTable() const override { return mReferencedTable; }
    void Prepare(const SqlEnvironment& inEnvironment, const ConstraintOwner& inOwner) override;
    void AddTo(I_TableEx& ioTable, const String& inName) const override;

private:
    void CheckReferencedColumnCount(const ConstraintOwner& inOwner) const;

    std::vector<String> mColumnNames;
    ReferencesSpecification mReferences;
    I_TableEx* mReferencedTable = nullptr;
};

/// Throws ERR_FIELD_NOT_FOUND when the table has no such field.
I_FieldEx& GetFieldByName(const I_TableEx& inTable, const String& inName);

}  // namespace ork::zsql
