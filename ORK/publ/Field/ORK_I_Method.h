#pragma once

#include "ZShared/Objects/Types.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_ENode;
class I_FieldEx;
class I_Property;
class I_TableEx;
class I_Value;

/// The expression that gives a calculated field its values. It is compiled against the field's table
/// when first needed.
class I_Method : public Interface<I_Method, 1351> {
public:
    virtual const String& get_Text() const = 0;
    /// Compiles the text and stores it in the schema.
    virtual void put_Text(const String& inText) = 0;

    /// Text that does not compile is logged, and leaves the method without an expression.
    virtual void Compile() = 0;
    virtual void Uncompile() = 0;
    /// Compiles when there is no expression; tells whether there is one now.
    virtual bool Prepare() = 0;
    /// Null while not compiled.
    virtual I_ENode* get_Expression() const = 0;

    /// Computes the value of a stored record; NULL when the text does not compile.
    virtual void CalculateValue(RecID inRecID, I_Value& outValue) = 0;
    /// While set, the expression reads the old values of the fields.
    virtual void put_UseOldValues(bool inUseOld) = 0;

    /// Whether a field that the expression reads is marked as changed.
    virtual bool get_IsValueChanged() const = 0;
    virtual bool DependsOn(const I_FieldEx& inField) const = 0;

    /// Names the field that owns the method, which then depends on all that the expression uses.
    virtual void SetField(I_FieldEx* inField) = 0;
};

/// The table outlives the method.
smart_ptr<I_Method> CreateMethodSql(I_TableEx& inTable, const String& inText);
/// inProperty is a "METHOD_TEXT" property; null when it holds no SQL.
smart_ptr<I_Method> CreateMethod(I_TableEx& inTable, const I_Property& inProperty);

}  // namespace ork
