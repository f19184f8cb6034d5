// Operands that a few statements take in forms of their own: the values of SET PROPERTY, the user of SHOW
// GRANTS, and the times and periods of a schedule.

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Special.h"
#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"
#include "ZSQL/TreeParser/ZSQL_Literals.h"

// The values are siblings; the list ends at the first node that is no value, and holds at least one.
propertyValueList returns [Children<ENode> values] { smart_ptr<ENode> value; }
    :   (options { greedy = true; } : value=propertyValue { values.emplace_back(std::move(value)); })+
    ;

// A name stands for a variable, whose value is read when the statement runs.
propertyValue returns [smart_ptr<ENode> node]
    :   text:CONST_STR  { node = MakeRef<ENode_Str>(Text(text)); }
    |   node=bindParameter
    |   name:IDENT      { node = MakeRef<ENode_Field_Desc>(Text(name)); }
    |   node=signedNumericLiteral
    |   "default"       { node = MakeRef<ENode_Marker>(ENode_Marker::EWord::kDefault); }
    |   node=nullLiteral
    ;

userValue returns [smart_ptr<ENode> node]
    :   "current_user" { node = MakeRef<ENode_Current_User>(); }
    |   user:CONST_STR  { node = MakeRef<ENode_Str>(Text(user)); }
    ;

// The precision that may follow CURRENT_TIMESTAMP changes nothing in a schedule.
timestampValue returns [smart_ptr<ENode> node]
    :   stamp:CONST_TIMESTAMP { node = MakeTypedLiteral(EValueType::kDateTime, stamp->getText()); }
    |   "current_timestamp"
        {
            if (_t && _t != ASTNULL && _t->getType() == UINT) {
                _t = _t->getNextSibling();
            }
            node = MakeRef<ENode_Current_TimeStamp>();
        }
    ;

// The count has 16 bits: a larger one is refused rather than cut.
timeInterval returns [smart_ptr<ENode> node] { ETimeIntervalType unit; }
    :   count:UINT unit=intervalUnit
        {
            node = MakeRef<ENode_TimeInterval>(
                static_cast<std::uint16_t>(ReadUnsigned(count->getText(), UINT16_MAX)), unit);
        }
    ;

intervalUnit returns [ETimeIntervalType unit = ETimeIntervalType::kNone]
    :   name:IDENT { unit = IntervalUnit(name); }
    ;
