// ALTER TYPE.

#include "ZSQL/Nodes/Quillfern_nodes/Types/ZSQL_Node_Alter_Type.h"

// Of a qualified name, the last part counts.
alterTypeStatement returns [smart_ptr<I_SqlNode> node] { smart_ptr<Node_Alter_Type_Action> action; }
    :   #(IMG_ALTER_TYPE (name:IDENT)+ action=alterTypeAction) { node = MakeRef<Node_Alter_Type>(Text(name), action); }
    ;

alterTypeAction returns [smart_ptr<Node_Alter_Type_Action> action]
    :   #("rename" (name:IDENT)+)  { action = MakeRef<Node_Alter_Type_Rename>(Text(name)); }
    |   #("drop" locale:CONST_STR) { action = MakeRef<Node_Alter_Type_Drop_Locale>(Text(locale)); }
    |   #("add" (action=addedEnumValue | action=addedEnumValues))
    |   #(  "change"
            (   action=changedEnumValue[String()]
            |   #(COLON language:CONST_STR action=changedEnumValue[Text(language)])
            )
        )
    ;

changedEnumValue[const String& locale] returns [smart_ptr<Node_Alter_Type_Action> action]
    :   oldText:CONST_STR newText:CONST_STR
        { action = MakeRef<Node_Alter_Type_Change>(locale, Text(oldText), Text(newText)); }
    ;

addedEnumValue returns [smart_ptr<Node_Alter_Type_AddValues> action]
    :   "value" value:CONST_STR { action = MakeRef<Node_Alter_Type_AddValues>(std::vector{Text(value)}); }
        (locale:CONST_STR text:CONST_STR { action->AddLocale(Text(locale), {Text(text)}); })*
    ;

addedEnumValues returns [smart_ptr<Node_Alter_Type_AddValues> action] { std::vector<String> texts; }
    :   "values" texts=enumTexts { action = MakeRef<Node_Alter_Type_AddValues>(texts); }
        (#(ENUM_LOCALE_DEF locale:CONST_STR texts=enumTexts) { action->AddLocale(Text(locale), texts); })*
    ;

enumTexts returns [std::vector<String> texts]
    :   (options { greedy = true; } : text:CONST_STR { texts.push_back(Text(text)); })*
    ;
