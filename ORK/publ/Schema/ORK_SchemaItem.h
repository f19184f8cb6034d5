#pragma once

#include <cstdint>

namespace ork {

/// What an item of a database's schema is: a kind of object, or one stored setting of such an object.
/// The value is the item's position in the dictionary that every database keeps in "sysItemDescription",
/// so new enumerators go at the end.
enum class ESchemaItem : std::int32_t {
    // Kinds of object.
    kDatabase = 0,
    kTable = 1,
    kBaseObject = 2,
    kField = 3,
    kLink = 4,
    kLinkBranch = 5,
    kType = 6,
    kUser = 7,
    kGroup = 8,
    kProcedure = 9,
    kEnumItem = 10,
    kIndex = 11,
    kConstraint = 12,
    kRole = 13,
    kTrigger = 14,
    kView = 15,
    kIndexStyle = 16,
    kProperty = 17,
    kCompoundIndex = 18,
    kSequence = 19,
    kKeyValue = 20,

    // Settings of a database. Tables and fields use the locale and collation items too.
    kDatabaseTimeOut = 21,
    kDatabaseTimer = 22,
    kDatabaseDateFormat = 23,
    kDatabaseDateSep = 24,
    kDatabaseTimeSep = 25,
    kDatabaseDateCentury1 = 26,
    kDatabaseDateCentury2 = 27,
    kDatabaseDateBound = 28,
    kDatabaseDscExtension = 29,
    kDatabaseDatExtension = 30,
    kDatabaseBlbExtension = 31,
    kDatabaseIndExtension = 32,
    kDatabaseMacCreator = 33,
    kDatabaseMacDscType = 34,
    kDatabaseMacDatType = 35,
    kDatabaseMacBlbType = 36,
    kDatabaseMacIndType = 37,
    kDatabaseIsEncrypted = 38,
    kDatabaseEncryptedExample = 39,
    kDatabaseIsStructureEncrypted = 40,
    kDatabaseEncStructExample = 41,
    kLocaleName = 42,
    kStorageEncoding = 43,
    kIOEncoding = 44,
    kDatabaseIdentsCaseSensitive = 45,
    kFrenchCollation = 46,
    kAlternateHandling = 47,
    kCaseFirst = 48,
    kCaseLevel = 49,
    kNormalizationMode = 50,
    kStrength = 51,
    kHiragana = 52,
    kNumericCollation = 53,
    kDatabaseID = 54,
    kDatabaseSchemaChangesCounter = 55,
    kDatabaseKeyDelimiter = 56,

    // Settings of a table.
    kTableName = 57,
    kTableID = 58,
    kTableStructure = 59,
    kTableIsEncrypted = 60,
    kTableEncryptedExample = 61,
    kTableLastAutoID = 62,
    kTableKind = 63,

    // Settings of a base object.
    kBaseObjectParent = 64,
    kBaseObjectInheritanceType = 65,
    kBaseObjectAbstract = 66,

    // Settings of a field.
    kFieldName = 67,
    kFieldType = 68,
    kFieldID = 69,
    kFieldPosition = 70,
    kFieldIndexStyleID = 71,
    kFieldNullable = 72,
    kFieldIndexed = 73,
    kFieldUnique = 74,
    kFieldCaseInsensitive = 75,
    kFieldByWords = 76,
    kFieldCompressed = 77,
    kFieldAutoInc = 78,
    kFieldIsMethod = 79,
    kFieldMaxLength = 80,
    kFieldSegment = 81,
    kFieldEncoding = 82,
    kFieldMethodText = 83,
    kFieldCompression = 84,
    kFieldQuality = 85,
    kFieldMinValue = 86,
    kFieldMaxValue = 87,
    kFieldDefaultValue = 88,
    kFieldConstrain = 89,
    kFieldIsEncrypted = 90,
    kFieldEncryptedExample = 91,
    kFieldPrecision = 92,
    kFieldScale = 93,
    kFieldTypeID = 94,
    kFieldIndexName = 95,
    kFieldDefaultExpr = 96,
    kFieldIndexHashed = 97,
    kFieldItemType = 98,
    kFieldItemCount = 99,

    // Settings of a link.
    kLinkName = 100,
    kLinkID = 101,
    kLinkType = 102,
    kLinkLeftField = 103,
    kLinkRightField = 104,
    kLinkLeftTable = 105,
    kLinkRightTable = 106,
    kLinkLeftType = 107,
    kLinkRightType = 108,
    kLinkStorageType = 109,
    kLinkOwner = 110,
    kLinkDeletionControl = 111,
    kLinkUpdateControl = 112,
    kLinkStorageKind = 113,

    // Settings of a link branch.
    kLinkBranchName = 114,
    kLinkBranchID = 115,
    kLinkBranchRelType = 116,
    kLinkBranchDeletionControl = 117,
    kLinkBranchUpdateControl = 118,

    // Settings of a type.
    kTypeID = 119,
    kTypeName = 120,
    kTypeCategory = 121,
    kTypeInstantiable = 122,
    kTypeFinal = 123,
    kTypeDefaultValue = 124,
    kTypeBaseTypeID = 125,
    kTypeEnumMaxIdentCount = 126,
    kTypeEnumIdents = 127,

    // Settings of a user.
    kUserName = 128,
    kUserID = 129,
    kUserPassword = 130,

    // Settings of a group.
    kGroupName = 131,
    kGroupID = 132,

    // Settings of a procedure.
    kProcedureName = 133,
    kProcedureID = 134,
    kProcedureText = 135,
    kProcedureLanguage = 136,
    kProcedureIsUDF = 137,
    kProcedureUDFResultLength = 138,

    // Settings of an enum item.
    kEnumItemValue = 139,
    kEnumItemIndex = 140,

    // Settings of an index.
    kIndexID = 141,
    kIndexName = 142,
    kIndexCatalogPageCount = 143,
    kIndexBaseValue = 144,

    // Settings of a constraint.
    kConstraintName = 145,
    kConstraintKind = 146,
    kConstraintLevel = 147,
    kConstraintExpression = 148,
    kConstraintFieldID = 149,

    // Settings of an index style.
    kIndexStyleID = 150,
    kIndexStyleName = 151,
    kIndexStyleIgnoreLength = 152,
    kIndexStyleIgnoreWords = 153,

    // Settings of a view.
    kViewID = 154,
    kViewName = 155,
    kViewText = 156,

    // Settings of a trigger.
    kTriggerID = 157,
    kTriggerIsEnable = 158,
    kTriggerIsForEachRow = 159,
    kTriggerName = 160,
    kTriggerTime = 161,
    kTriggerEvents = 162,
    kTriggerObjectType = 163,
    kTriggerObject = 164,
    kTriggerText = 165,

    // Settings of a property.
    kPropertyName = 166,
    kPropertyType = 167,
    kPropertyValue = 168,

    // Settings of a compound index.
    kCompoundIndexID = 169,
    kCompoundIndexName = 170,
    kCompoundIndexUnique = 171,
    kCompoundIndexItems = 172,

    // Settings of a sequence.
    kSequenceID = 173,
    kSequenceName = 174,
    kSequenceValue = 175,
    kSequenceMinValue = 176,
    kSequenceMaxValue = 177,
    kSequenceStartValue = 178,
    kSequenceIncrementValue = 179,
    kSequenceCycled = 180,
    kSequenceAutoDropped = 181,

    // Settings of a key-value store.
    kKeyValueID = 182,
    kKeyValueName = 183,
    kKeyValueKind = 184,
    kKeyValueKeyStructure = 185,
    kKeyValueCompressed = 186,
};

}  // namespace ork
