#include "ORK/prot/Structure/Database/Schema/ORK_ItemDictionary.h"

#include <iterator>

namespace ork {
namespace {

using enum ESchemaItem;
using Type = EValueType;

// Databases store these rows: add new ones at the end, and change none.
constexpr ItemDescription gItemDescriptions[] = {
    {kDatabase, -1, u"Database"},
    {kTable, -2, u"Table"},
    {kBaseObject, -3, u"BaseObject"},
    {kField, -4, u"Field"},
    {kLink, -5, u"Link"},
    {kLinkBranch, -6, u"LinkBranch"},
    {kType, -7, u"Type"},
    {kUser, -8, u"User"},
    {kGroup, -9, u"Group"},
    {kProcedure, -10, u"Procedure"},
    {kEnumItem, -11, u"EnumItem"},
    {kIndex, -12, u"Index"},
    {kConstraint, -13, u"Constraint"},
    {kRole, -14, u"Role"},
    {kTrigger, -15, u"Trigger"},
    {kView, -16, u"View"},
    {kIndexStyle, -17, u"IndexStyle"},
    {kProperty, -18, u"Property"},
    {kCompoundIndex, -19, u"CompoundIndex"},
    {kSequence, -20, u"Sequence"},
    {kKeyValue, -21, u"KeyValue"},

    {kDatabaseTimeOut, -100, u"TimeOut", Type::kULong, kDatabase},
    {kDatabaseTimer, -101, u"Timer", Type::kLLong, kDatabase},
    {kDatabaseDateFormat, -102, u"DateFormat", Type::kString, kDatabase},
    {kDatabaseDateSep, -103, u"DateSep", Type::kString, kDatabase},
    {kDatabaseTimeSep, -104, u"TimeSep", Type::kString, kDatabase},
    {kDatabaseDateCentury1, -105, u"DateCentury1", Type::kLong, kDatabase},
    {kDatabaseDateCentury2, -106, u"DateCentury2", Type::kLong, kDatabase},
    {kDatabaseDateBound, -107, u"DateBound", Type::kLong, kDatabase},
    {kDatabaseDscExtension, -108, u"DscExtension", Type::kVarChar, kDatabase},
    {kDatabaseDatExtension, -109, u"DatExtension", Type::kVarChar, kDatabase},
    {kDatabaseBlbExtension, -110, u"BlbExtension", Type::kVarChar, kDatabase},
    {kDatabaseIndExtension, -111, u"IndExtension", Type::kVarChar, kDatabase},
    {kDatabaseMacCreator, -112, u"MacCreator", Type::kVarChar, kDatabase},
    {kDatabaseMacDscType, -113, u"MacDscType", Type::kVarChar, kDatabase},
    {kDatabaseMacDatType, -114, u"MacDatType", Type::kVarChar, kDatabase},
    {kDatabaseMacBlbType, -115, u"MacBlbType", Type::kVarChar, kDatabase},
    {kDatabaseMacIndType, -116, u"MacIndType", Type::kVarChar, kDatabase},
    {kDatabaseIsEncrypted, -117, u"IsEncrypted", Type::kBoolean, kDatabase},
    {kDatabaseEncryptedExample, -118, u"EncryptedExample", Type::kVarChar, kDatabase},
    {kDatabaseIsStructureEncrypted, -119, u"IsStructureEncrypted", Type::kBoolean, kDatabase},
    {kDatabaseEncStructExample, -120, u"EncStructExample", Type::kVarChar, kDatabase},
    {kLocaleName, -121, u"LocaleName", Type::kString, kDatabase},
    {kStorageEncoding, -122, u"StorageEncoding", Type::kString, kDatabase},
    {kIOEncoding, -123, u"IOEncoding", Type::kString, kDatabase},
    {kDatabaseIdentsCaseSensitive, -124, u"IdentsCaseSensitive", Type::kBoolean, kDatabase},
    {kFrenchCollation, -130, u"FRENCH_COLLATION", Type::kLong, kDatabase},
    {kAlternateHandling, -131, u"ALTERNATE_HANDLING", Type::kLong, kDatabase},
    {kCaseFirst, -132, u"CASE_FIRST", Type::kLong, kDatabase},
    {kCaseLevel, -133, u"CASE_LEVEL", Type::kLong, kDatabase},
    {kNormalizationMode, -134, u"NORMALIZATION_MODE", Type::kLong, kDatabase},
    {kStrength, -135, u"STRENGTH", Type::kLong, kDatabase},
    {kHiragana, -136, u"HIRAGANA", Type::kLong, kDatabase},
    {kNumericCollation, -137, u"NUMERIC_COLLATION", Type::kLong, kDatabase},
    {kDatabaseID, -138, u"DbID", Type::kString, kDatabase},
    {kDatabaseSchemaChangesCounter, -139, u"DbSchemaChangesCounter", Type::kLLong, kDatabase},
    {kDatabaseKeyDelimiter, -140, u"DbKeyDelimiter", Type::kLLong, kDatabase},

    {kTableName, -200, u"Name", Type::kVarChar, kTable},
    {kTableID, -201, u"TableID", Type::kLong, kTable},
    {kTableStructure, -202, u"TableStructure", Type::kLong, kTable},
    {kTableIsEncrypted, -203, u"IsEncrypted", Type::kBoolean, kTable},
    {kTableEncryptedExample, -204, u"EncryptedExample", Type::kVarChar, kTable},
    {kTableLastAutoID, -205, u"LastAutoID", Type::kULong, kTable},
    {kTableKind, -206, u"TableKind", Type::kULong, kTable},

    {kBaseObjectParent, -251, u"Parent", Type::kVarChar, kBaseObject},
    {kBaseObjectInheritanceType, -252, u"InheritanceType", Type::kShort, kBaseObject},
    {kBaseObjectAbstract, -253, u"Abstract", Type::kBoolean, kBaseObject},

    {kFieldName, -301, u"Name", Type::kVarChar, kField},
    {kFieldType, -302, u"Type", Type::kByte, kField},
    {kFieldID, -303, u"FieldID", Type::kLong, kField},
    {kFieldPosition, -304, u"Field_Index", Type::kLong, kField},
    {kFieldIndexStyleID, -305, u"IndexStyleID", Type::kULong, kField},
    {kFieldNullable, -306, u"Nullable", Type::kBoolean, kField},
    {kFieldIndexed, -307, u"Indexed", Type::kBoolean, kField},
    {kFieldUnique, -308, u"Unique", Type::kBoolean, kField},
    {kFieldCaseInsensitive, -309, u"CaseInsensetive", Type::kBoolean, kField},
    {kFieldByWords, -310, u"ByWords", Type::kBoolean, kField},
    {kFieldCompressed, -311, u"Compressed", Type::kBoolean, kField},
    {kFieldAutoInc, -312, u"AutoInc", Type::kBoolean, kField},
    {kFieldIsMethod, -313, u"IsMethod", Type::kBoolean, kField},
    {kFieldMaxLength, -314, u"MaxLength", Type::kULong, kField},
    {kFieldSegment, -315, u"Segment", Type::kULong, kField},
    {kFieldEncoding, -316, u"Encoding", Type::kVarChar, kField},
    {kFieldMethodText, -317, u"MethodText", Type::kText, kField},
    {kFieldCompression, -318, u"Compression", Type::kUShort, kField},
    {kFieldQuality, -319, u"Quality", Type::kUShort, kField},
    {kFieldMinValue, -320, u"MinValue", Type::kVarChar, kField},
    {kFieldMaxValue, -321, u"MaxValue", Type::kVarChar, kField},
    {kFieldDefaultValue, -322, u"DefaultValue", Type::kVarChar, kField},
    {kFieldConstrain, -323, u"Constrain", Type::kVarChar, kField},
    {kFieldIsEncrypted, -324, u"IsEncrypted", Type::kBoolean, kField},
    {kFieldEncryptedExample, -325, u"EncryptedExample", Type::kVarChar, kField},
    {kFieldPrecision, -326, u"Precision", Type::kULong, kField},
    {kFieldScale, -327, u"Scale", Type::kULong, kField},
    {kFieldTypeID, -328, u"TypeID", Type::kLong, kField},
    {kFieldIndexName, -329, u"IndexName", Type::kVarChar, kField},
    {kFieldDefaultExpr, -330, u"DefaultExpr", Type::kText, kField},
    {kFieldIndexHashed, -331, u"IndexHashed", Type::kBoolean, kField},
    {kFieldItemType, -332, u"ItemType", Type::kULong, kField},
    {kFieldItemCount, -333, u"ItemCount", Type::kULong, kField},

    {kLinkName, -400, u"Name", Type::kVarChar, kLink},
    {kLinkID, -401, u"LinkID", Type::kLong, kLink},
    {kLinkType, -402, u"LinkType", Type::kLong, kLink},
    {kLinkLeftField, -403, u"LeftField", Type::kLong, kLink},
    {kLinkRightField, -404, u"RightField", Type::kLong, kLink},
    {kLinkLeftTable, -405, u"LeftTable", Type::kLong, kLink},
    {kLinkRightTable, -406, u"RightTable", Type::kLong, kLink},
    {kLinkLeftType, -407, u"LeftType", Type::kLong, kLink},
    {kLinkRightType, -408, u"RightType", Type::kLong, kLink},
    {kLinkStorageType, -409, u"StorageType", Type::kLong, kLink},
    {kLinkOwner, -410, u"LinkOwner", Type::kLong, kLink},
    {kLinkDeletionControl, -411, u"DeletionControl", Type::kLong, kLink},
    {kLinkUpdateControl, -412, u"UpdateControl", Type::kLong, kLink},
    {kLinkStorageKind, -413, u"Link_StorageKind", Type::kLong, kLink},

    {kLinkBranchName, -500, u"Name", Type::kVarChar, kLinkBranch},
    {kLinkBranchID, -501, u"ID", Type::kLong, kLinkBranch},
    {kLinkBranchRelType, -502, u"RelType", Type::kLong, kLinkBranch},
    {kLinkBranchDeletionControl, -503, u"DeletionControl", Type::kLong, kLinkBranch},
    {kLinkBranchUpdateControl, -504, u"UpdateControl", Type::kLong, kLinkBranch},

    {kTypeID, -600, u"ID", Type::kLong, kType},
    {kTypeName, -601, u"Name", Type::kVarChar, kType},
    {kTypeCategory, -602, u"Category", Type::kUShort, kType},
    {kTypeInstantiable, -603, u"Instantiable", Type::kBoolean, kType},
    {kTypeFinal, -604, u"Final", Type::kBoolean, kType},
    {kTypeDefaultValue, -605, u"DefaultValue", Type::kVarChar, kType},
    {kTypeBaseTypeID, -606, u"BaseType_ID", Type::kLong, kType},
    {kTypeEnumMaxIdentCount, -607, u"TypeEnumMaxIdentCount", Type::kLong, kType},
    {kTypeEnumIdents, -608, u"TypeEnumIdents", Type::kVarChar, kType},

    {kUserName, -700, u"Name", Type::kVarChar, kUser},
    {kUserID, -701, u"UserID", Type::kLong, kUser},
    {kUserPassword, -702, u"Password", Type::kVarChar, kUser},

    {kGroupName, -800, u"Name", Type::kVarChar, kGroup},
    {kGroupID, -801, u"GroupID", Type::kLong, kGroup},

    {kProcedureName, -900, u"Name", Type::kVarChar, kProcedure},
    {kProcedureID, -901, u"ProcID", Type::kLong, kProcedure},
    {kProcedureText, -902, u"ProcText", Type::kText, kProcedure},
    {kProcedureLanguage, -903, u"ProcLanguage", Type::kVarChar, kProcedure},
    {kProcedureIsUDF, -904, u"ProcUDF", Type::kBoolean, kProcedure},
    {kProcedureUDFResultLength, -905, u"ProcUDFResultLength", Type::kULong, kProcedure},

    {kEnumItemValue, -1000, u"EnumItemValue", Type::kVarChar, kEnumItem},
    {kEnumItemIndex, -1001, u"EnumItemIndex", Type::kVarChar, kEnumItem},

    {kIndexID, -1100, u"Index_ID", Type::kULong, kIndex},
    {kIndexName, -1101, u"Name", Type::kVarChar, kIndex},
    {kIndexCatalogPageCount, -1102, u"CatalogPageCount", Type::kULong, kIndex},
    {kIndexBaseValue, -1103, u"BaseValue", Type::kVarChar, kIndex},

    {kConstraintName, -1200, u"Name", Type::kVarChar, kConstraint},
    {kConstraintKind, -1201, u"Kind", Type::kLong, kConstraint},
    {kConstraintLevel, -1202, u"Level", Type::kLong, kConstraint},
    {kConstraintExpression, -1203, u"ConstrExpression", Type::kVarChar, kConstraint},
    {kConstraintFieldID, -1204, u"ConstrFieldID", Type::kLong, kConstraint},

    {kIndexStyleID, -1301, u"ID", Type::kULong, kIndexStyle},
    {kIndexStyleName, -1302, u"Name", Type::kVarChar, kIndexStyle},
    {kIndexStyleIgnoreLength, -1303, u"IgnoreLength", Type::kULong, kIndexStyle},
    {kIndexStyleIgnoreWords, -1304, u"IgnoreWords", Type::kText, kIndexStyle},

    {kViewID, -1601, u"ID", Type::kULong, kView},
    {kViewName, -1602, u"Name", Type::kVarChar, kView},
    {kViewText, -1603, u"ViewText", Type::kText, kView},

    {kTriggerID, -1501, u"ID", Type::kULong, kTrigger},
    {kTriggerIsEnable, -1502, u"IsEnable", Type::kBoolean, kTrigger},
    {kTriggerIsForEachRow, -1503, u"IsForEachRow", Type::kBoolean, kTrigger},
    {kTriggerName, -1504, u"Name", Type::kVarChar, kTrigger},
    {kTriggerTime, -1505, u"TriggeredTime", Type::kULong, kTrigger},
    {kTriggerEvents, -1506, u"TriggeredEvents", Type::kULong, kTrigger},
    {kTriggerObjectType, -1507, u"TriggeringObjectType", Type::kULong, kTrigger},
    {kTriggerObject, -1508, u"TriggeringObject", Type::kULong, kTrigger},
    {kTriggerText, -1509, u"TriggerText", Type::kText, kTrigger},

    {kPropertyName, -1801, u"Name", Type::kVarChar, kProperty},
    {kPropertyType, -1802, u"Type", Type::kByte, kProperty},
    {kPropertyValue, -1803, u"Value", Type::kVarChar, kProperty},

    {kCompoundIndexID, -1901, u"CompoundIndexID", Type::kULong, kCompoundIndex},
    {kCompoundIndexName, -1902, u"CompoundIndexName", Type::kVarChar, kCompoundIndex},
    {kCompoundIndexUnique, -1903, u"CompoundIndexUnique", Type::kBoolean, kCompoundIndex},
    {kCompoundIndexItems, -1904, u"CompoundIndexItems", Type::kVarChar, kCompoundIndex},

    {kSequenceID, -2001, u"SequenceID", Type::kULong, kSequence},
    {kSequenceName, -2002, u"SequenceName", Type::kVarChar, kSequence},
    {kSequenceValue, -2003, u"SequenceValue", Type::kLLong, kSequence},
    {kSequenceMinValue, -2004, u"SequenceMinValue", Type::kLLong, kSequence},
    {kSequenceMaxValue, -2005, u"SequenceMaxValue", Type::kLLong, kSequence},
    {kSequenceStartValue, -2006, u"SequenceStartValue", Type::kLLong, kSequence},
    {kSequenceIncrementValue, -2007, u"SequenceIncrementValue", Type::kLLong, kSequence},
    {kSequenceCycled, -2008, u"SequenceCycled", Type::kBoolean, kSequence},
    {kSequenceAutoDropped, -2009, u"SequenceAutoDropped", Type::kBoolean, kSequence},

    {kKeyValueID, -2101, u"KeyValueID", Type::kULong, kKeyValue},
    {kKeyValueName, -2102, u"KeyValueName", Type::kVarChar, kKeyValue},
    {kKeyValueKind, -2103, u"KeyValueKind", Type::kULong, kKeyValue},
    {kKeyValueKeyStructure, -2104, u"KeyValueKeyStructure", Type::kVarChar, kKeyValue},
    {kKeyValueCompressed, -2105, u"KeyValueCompressed", Type::kBoolean, kKeyValue},
};

constexpr bool IsIndexedByItem() {
    for (std::size_t position = 0; position < std::size(gItemDescriptions); ++position) {
        if (static_cast<std::size_t>(gItemDescriptions[position].mItem) != position) {
            return false;
        }
    }
    return true;
}
static_assert(IsIndexedByItem());

}  // namespace

std::span<const ItemDescription> GetItemDescriptions() {
    return gItemDescriptions;
}

}  // namespace ork
