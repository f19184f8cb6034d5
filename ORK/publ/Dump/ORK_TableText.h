#pragma once

#include <string_view>
#include <vector>

#include "ORK/publ/Dump/ORK_Dumper.h"
#include "ORK/publ/Table/ORK_TableOrAlias.h"

namespace ork {

class I_FieldEx;
class I_TableEx;
class I_Value;
class Table_Indirect;

/// The records of a result table as one JSON text, kept in memory: what SELECT ... FOR JSON answers.
///
/// Construct it over the result and the query's FROM list, call one build and take get_Text. The builds walk
/// the table with its own current record and leave it on the last. Lines end in CR LF and are indented by
/// tabs. The separated, auto and raw forms append to the text; the data-only and schema-only forms replace
/// it.
class Dumper_JSON_Table_To_String : public Dumper_JSON_Writer {
public:
    /// inTables may be empty; only its first item is looked at, for the name.
    Dumper_JSON_Table_To_String(std::vector<TableOrAlias> inTables, smart_ptr<I_TableEx> inTable);
    ~Dumper_JSON_Table_To_String() override;

    /// {"name", "fields": [names], "records": [[values], ...]}, as FOR JSON writes it.
    void BuildSeparatedSchemaJSON() { Build(true); }
    /// The separated form, but nothing over a join.
    void BuildAutoJSON();
    /// {"name", "record1": {"field": value, ...}, ...}.
    void BuildRawJSON() { Build(false); }
    /// {"records": [...]} alone.
    void BuildDataOnlyJSON();
    /// {"fields": [...]} alone, after a "recordCount" (a string) when inWithCount.
    void BuildSchemaOnlyJSON(bool inWithCount);

    const String& GetBuffer() const { return get_Text(); }

private:
    void Build(bool inWithSchema);
    /// The first FROM item's alias or name when the result shows that table's records, else "Result_Table".
    String GetTableAlias() const;
    /// Each answers whether it wrote anything.
    bool WriteTableSchema(bool inWithCount);
    bool WriteTableDataRows();
    bool WriteTableData();
    void WriteRecordAsArray();
    void WriteRecordAsStructure();
    void WriteFieldValue(I_FieldEx& inField);

    std::vector<TableOrAlias> mTables;
    smart_ptr<I_TableEx> mTable;
    Table_Indirect* mIndirect;  ///< mTable, when it is an indirect table.
    std::vector<std::uint8_t> mBytes;
};

/// The records or the fields of a result table as XML text, kept in memory: what SELECT ... FOR XML answers.
///
/// The raw and auto forms have no root element, the others the table's name as their root. Fields are
/// written as attributes, or with the elements option as child elements. NULL is the text NULL. Table and
/// field names that may not stand as XML names have each such unit written "_xHHHH_". Every build appends.
class Dumper_XML_Table_To_String : public Dumper_XML_Writer {
public:
    /// Without a FROM list, with both options on: the auto form is then the raw one.
    explicit Dumper_XML_Table_To_String(smart_ptr<I_TableEx> inTable);
    /// inCData wraps, in the element form, texts holding what XML cannot carry in a CDATA section.
    Dumper_XML_Table_To_String(std::vector<TableOrAlias> inTables, smart_ptr<I_TableEx> inTable,
                               bool inElements, bool inCData);
    ~Dumper_XML_Table_To_String() override;

    /// One ROW element for each record.
    void BuildRawXML();
    /// One element for each record named by the first FROM item; over a join, the records of each joined
    /// table nested inside those of the table before (GetJoinedTableOfFields).
    void BuildAutoXML();
    /// <table><ROW>...</ROW>...</table>, fields as elements.
    void BuildDataXML();
    /// <table><field name='...'/>...</table>.
    void BuildStructureXML();
    /// <table><structure>...</structure><data>...</data></table>.
    void BuildStructureAndDataXML();

    const String& GetBuffer() const { return get_Text(); }

    /// Over a join, the joined table, counted from 1, in whose element the auto form writes each field: the
    /// field's own, or for a field of none, such as an expression, the innermost, which has an element for
    /// each row, so that none of its values is lost. Empty when the result is no join.
    std::vector<std::uint32_t> GetJoinedTableOfFields() const;

private:
    enum class EMode { kElement, kAttribute };

    void BuildRows(const String& inName);
    void BuildOverJoin();
    void BuildDataRows();
    void BuildStructureRows();
    /// <inName> and </inName> on lines of their own, with what inBuildRows writes between them.
    void BuildElement(std::u16string_view inName, void (Dumper_XML_Table_To_String::*inBuildRows)());
    String GetRootName() const;
    String GetTableAlias() const;

    /// A line of its own with <inName>, or with </inName>, at the current level.
    void WriteStartTagLine(std::u16string_view inName);
    void WriteEndTagLine(std::u16string_view inName);
    void WriteFieldValue(I_FieldEx& inField, EMode inMode);
    void WritePrefix(const String& inName, EMode inMode);
    void WriteSuffix(const String& inName, EMode inMode, bool inIsEmpty);
    /// Answers whether nothing was written.
    bool WriteValue(const I_Value* inValue, EMode inMode);
    void WriteText(std::u16string_view inText, EMode inMode);
    void WriteHex(std::span<const std::uint8_t> inBytes);

    std::vector<TableOrAlias> mTables;
    bool mHasTables;
    smart_ptr<I_TableEx> mTable;
    Table_Indirect* mIndirect;
    bool mElements;
    bool mCData;
    std::vector<String> mFieldNames;  ///< As XML names, by field.
    std::vector<std::uint8_t> mBytes;
};

}  // namespace ork
