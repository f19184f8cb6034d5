#pragma once

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_TypeDef.h"
#include "ORK/publ/Field/ORK_FieldTypes.h"

namespace ork {
class I_PropertyContainer;
}

namespace ork::zsql {

/// The definition of a column. Its keys, indexes, checks and references are constraint nodes of the
/// statement.
class Node_FieldDef final : public Cloneable<Node_FieldDef, Node> {
public:
    String mName;
    Child<ENode_TypeDef> mType;
    Child<ENode> mDefault;  ///< Null without DEFAULT.
    String mMethodText;     ///< Empty unless the column is calculated.
    FieldFlags mFlags = kFieldNullable;

    /// Resolves the type and the default, and checks the definition. It comes before the rest.
    void Resolve(Environment& ioEnvironment);

    /// The type of the field: a serial column is an integer.
    EValueType get_FieldType() const;
    FieldFlags GetFieldFlags() const;
    smart_ptr<I_PropertyContainer> MakeFieldProperties() const;
    /// Gives the field the default; for a serial column that is the next value of a new sequence.
    void ApplyDefault(I_FieldEx& ioField) const;

    /// Adds the column, with its default, to the table.
    smart_ptr<I_FieldEx> CreateField(I_TableEx& ioTable) const;

private:
    void AddTypeProperties(I_PropertyContainer& ioProperties) const;
};

/// Checks and resolves what follows DEFAULT: a constant, or the text of an expression.
void ResolveDefault(smart_ptr<ENode>& ioDefault, Environment& ioEnvironment);
/// Makes that the field's default.
void SetFieldDefault(I_FieldEx& ioField, ENode& ioDefault);

}  // namespace ork::zsql
