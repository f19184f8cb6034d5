// Rows of every column type, of one table and of joins of two and three tables in any order, written by
// SELECT ... FOR XML in each of its forms, drawn from a seed, against a model of what the dialect's guide
// says each text must be. Each text is also read with expat, which must find it well formed and read every
// value back. Each table's XML dump, loaded into a new table, must give back its fields and every value.
// Where the guide leaves a case open the model says what a user would expect, in a line beside it.

#define XML_UNICODE
#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Dump/ORK_Dumper.h"
#include "ORK/publ/Dump/ORK_TableText.h"
#include "ORK/publ/Field/ORK_FieldContent.h"
#include "ORK/publ/Sql/ORK_I_Cursor.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Select/GeneratedXmlGenerator.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

constexpr int kQueriesPerSeed = 40;

/// An element as it reads: names as they were before the "_xHHHH_" escapes, attribute values and the text of
/// a value's element as they mean. The text of an element that holds others is its layout, and not compared.
struct XmlNode {
    explicit XmlNode(std::u16string inName) : name(std::move(inName)) {}

    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    std::u16string text;
    bool isValue = false;
    std::vector<XmlNode> children;
};

bool IsPairAt(std::u16string_view inText, std::size_t inAt) {
    return inText[inAt] >= 0xD800 && inText[inAt] <= 0xDBFF && inAt + 1 < inText.size() &&
           inText[inAt + 1] >= 0xDC00 && inText[inAt + 1] <= 0xDFFF;
}

/// Whether XML 1.0 has no way to write the unit at inAt (a pair's second half is written with the first).
bool IsUncarried(std::u16string_view inText, std::size_t inAt) {
    const char16_t unit = inText[inAt];
    if (unit < u' ') {
        return unit != u'\t' && unit != u'\n' && unit != u'\r';
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        return inAt == 0 || !IsPairAt(inText, inAt - 1);
    }
    return unit >= 0xFFFE || (unit >= 0xD800 && unit <= 0xDBFF && !IsPairAt(inText, inAt));
}

bool Carries(std::u16string_view inText) {
    for (std::size_t at = 0; at < inText.size(); ++at) {
        if (IsUncarried(inText, at)) {
            return false;
        }
    }
    return true;
}

std::u16string Reference(unsigned inUnit) {
    return u"&#" + Utf16Of(std::to_string(inUnit)) + u";";
}

/// The markup characters as entities and the control characters as references; with inUncarried, every
/// other unit that XML cannot carry as a reference too, which only a CDATA section can hold.
std::u16string Escaped(std::u16string_view inText, bool inUncarried) {
    std::u16string escaped;
    for (std::size_t at = 0; at < inText.size(); ++at) {
        const char16_t unit = inText[at];
        switch (unit) {
            case u'&': escaped += u"&amp;"; continue;
            case u'<': escaped += u"&lt;"; continue;
            case u'>': escaped += u"&gt;"; continue;
            case u'"': escaped += u"&quot;"; continue;
            default: break;
        }
        const bool isControl = unit < u' ' || (unit >= 0x7F && unit <= 0x9F);
        escaped +=
            isControl || (inUncarried && IsUncarried(inText, at)) ? Reference(unit) : std::u16string(1, unit);
    }
    return escaped;
}

/// Each unit that XML cannot carry as U+FFFD.
std::u16string Carriable(std::u16string_view inText) {
    std::u16string carriable(inText);
    for (std::size_t at = 0; at < carriable.size(); ++at) {
        if (IsUncarried(inText, at)) {
            carriable[at] = u'\uFFFD';
        }
    }
    return carriable;
}

/// A name as XML takes it. Open in the guide: which units may stand; the model keeps ASCII letters, and
/// after the first unit digits, "-" and ".", and "_" unless an "x" follows it, where it would read as the
/// start of an escape.
std::u16string XmlName(std::u16string_view inName) {
    std::u16string name;
    for (std::size_t at = 0; at < inName.size(); ++at) {
        const char16_t unit = inName[at];
        const bool isLetter = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
        const bool isOther = (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'.';
        const bool isEscapeLike = unit == u'_' && at + 1 < inName.size() && inName[at + 1] == u'x';
        if (isLetter || (at > 0 && isOther) || (unit == u'_' && !isEscapeLike)) {
            name += unit;
            continue;
        }
        static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
        name += u"_x";
        for (int shift = 12; shift >= 0; shift -= 4) {
            name += kDigits[(unit >> shift) & 0xF];
        }
        name += u"_";
    }
    return name;
}

std::u16string DecodedName(std::u16string_view inName) {
    std::u16string name;
    for (std::size_t at = 0; at < inName.size(); ++at) {
        const auto isHex = [](char16_t inUnit) {
            return (inUnit >= u'0' && inUnit <= u'9') || (inUnit >= u'A' && inUnit <= u'F');
        };
        if (inName.size() - at >= 7 && inName[at] == u'_' && inName[at + 1] == u'x' &&
            inName[at + 6] == u'_' && std::all_of(inName.begin() + at + 2, inName.begin() + at + 6, isHex)) {
            name += static_cast<char16_t>(std::stoul(Utf8Of(inName.substr(at + 2, 4)), nullptr, 16));
            at += 6;
        } else {
            name += inName[at];
        }
    }
    return name;
}

std::u16string Hex(std::span<const std::uint8_t> inBytes) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string hex;
    for (const std::uint8_t byte : inBytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

const I_Value* Held(const I_Value& inValue) {
    const auto* variant = QueryAs<I_ValueVariant>(const_cast<I_Value*>(&inValue));
    return variant ? variant->get_VariantValue() : nullptr;
}

/// The text that the guide says FOR XML writes, and what it must read as, built side by side.
class XmlModel {
public:
    XmlModel(bool inElements, bool inCData) : mElements(inElements), mCData(inCData) {}

    std::u16string mText;
    XmlNode mRoot{u"root"};

    /// The start of a record's element; its fields follow.
    XmlNode& Open(XmlNode& ioParent, const std::u16string& inName) {
        Indent();
        mText += u"<" + XmlName(inName);
        if (mElements) {
            mText += u">";
            NewLine();
            ++mLevel;
        }
        ioParent.children.emplace_back(inName);
        return ioParent.children.back();
    }
    /// Ends the start tag of an element of attributes; inEmpty closes it there.
    void EndStartTag(bool inEmpty) {
        if (mElements) {
            return;
        }
        mText += inEmpty ? u" />" : u">";
        NewLine();
        if (!inEmpty) {
            ++mLevel;
        }
    }
    void Close(const std::u16string& inName) {
        --mLevel;
        Indent();
        mText += u"</" + XmlName(inName) + u">";
        NewLine();
    }

    /// A field of a column of that type (null for LONG and an expression), as an attribute or a child element
    /// of ioNode.
    void Field(XmlNode& ioNode, const std::u16string& inName, const I_Value& inValue,
               const TypedColumn* inType) {
        const std::u16string name = XmlName(inName);
        const bool isElement = mElements;
        Prefix(name, isElement);
        std::u16string meaning;
        bool isEmpty = false;
        XmlNode node{inName};
        node.isValue = true;
        const bool isBlob = inType && std::string_view(inType->definition) == "BLOB";
        if (inValue.get_IsNull()) {
            mText += isElement ? u">NULL" : u"NULL";
            meaning = u"NULL";
        } else if (isBlob) {
            meaning = Hex(inValue.get_Data());
            isEmpty = meaning.empty();
            mText += (isElement && !isEmpty ? u">" : u"") + meaning;
        } else if (inType && inType->form == ColumnForm::kArray) {
            const auto* array = QueryAs<I_ValueArray>(const_cast<I_Value*>(&inValue));
            const std::uint32_t count = array ? array->get_DimSize() : 0;
            isEmpty = count == 0;
            if (!isEmpty && isElement) {
                mText += u">";
                ++mLevel;
                NewLine();
                node.isValue = false;
                for (std::uint32_t at = 1; at <= count; ++at) {
                    // Open in the guide: the items are named by their positions, each as a name XML takes.
                    const std::u16string item = Utf16Of(std::to_string(at));
                    Prefix(XmlName(item), true);
                    XmlNode itemNode{item};
                    itemNode.isValue = true;
                    const bool itemEmpty = Value(array->get_ValueAt(at), true, itemNode.text);
                    Suffix(XmlName(item), true, itemEmpty);
                    node.children.push_back(std::move(itemNode));
                }
                --mLevel;
            } else if (!isEmpty) {
                // Open in the guide: the array's own bytes, as the object model keeps them.
                meaning = Hex(inValue.get_Data());
                mText += meaning;
            }
        } else {
            isEmpty = Value(&inValue, isElement, meaning);
        }
        Suffix(name, isElement, isEmpty);
        if (isElement) {
            node.text = meaning;
            ioNode.children.push_back(std::move(node));
        } else {
            ioNode.attributes.emplace_back(inName, meaning);
        }
    }

    bool HasElements() const { return mElements; }
    void Indent() { mText.append(static_cast<std::size_t>(mLevel), u'\t'); }
    void NewLine() { mText += u"\r\n"; }

private:
    void Prefix(const std::u16string& inName, bool inIsElement) {
        if (inIsElement) {
            Indent();
            mText += u"<" + inName;
        } else {
            mText += u" " + inName + u"=\"";
        }
    }
    void Suffix(const std::u16string& inName, bool inIsElement, bool inEmpty) {
        if (inIsElement) {
            mText += inEmpty ? u" />" : u"</" + inName + u">";
            NewLine();
        } else {
            mText += u"\"";
        }
    }

    /// Answers whether nothing was written.
    bool Value(const I_Value* inValue, bool inIsElement, std::u16string& outMeaning) {
        const std::u16string open = inIsElement ? u">" : u"";
        if (!inValue || inValue->get_IsNull()) {
            mText += open + u"NULL";
            outMeaning = u"NULL";
            return false;
        }
        switch (inValue->get_Type()) {
            case EValueType::kFixedBinary:
            case EValueType::kVarBinary:
            case EValueType::kPicture:
            case EValueType::kSound:
            case EValueType::kMovie:
                outMeaning = Hex(inValue->get_Data());
                if (outMeaning.empty()) {
                    return true;
                }
                mText += open + outMeaning;
                return false;
            // A BLOB held by a VARIANT is empty, an array held by one NULL.
            case EValueType::kBLOB: return true;
            case EValueType::kVariant: return Value(Held(*inValue), inIsElement, outMeaning);
            case EValueType::kArray:
                mText += open + u"NULL";
                outMeaning = u"NULL";
                return false;
            default: break;
        }
        const std::u16string text(inValue->get_String().view());
        if (text.empty()) {
            return true;
        }
        mText += open;
        if (Carries(text)) {
            mText += Escaped(text, false);
            outMeaning = text;
        } else if (mCData && mElements && inIsElement) {
            // Open in the guide: in the section every unit that XML cannot carry is a reference too, as the
            // control characters are, so that the section is well formed and gives the text back whole.
            mText += u"<![CDATA[" + Escaped(text, true) + u"]]>";
            outMeaning = text;
        } else {
            outMeaning = Carriable(text);
            mText += Escaped(outMeaning, false);
        }
        return false;
    }

    const bool mElements;
    const bool mCData;
    int mLevel = 0;
};

/// The elements of a text that has no root, under a root of our own; nothing when expat finds it not well
/// formed, and its message in outError.
std::optional<XmlNode> ReadXml(const std::u16string& inText, std::string& outError) {
    struct Reading {
        XmlNode root{u"document"};
        std::vector<XmlNode*> open;
        bool inSection = false;
        std::u16string section;
    } reading;
    reading.open.push_back(&reading.root);
    const std::u16string document = u"<root>" + inText + u"</root>";
    XML_Parser parser = XML_ParserCreate(reinterpret_cast<const XML_Char*>(u"UTF-16LE"));
    XML_SetUserData(parser, &reading);
    XML_SetElementHandler(
        parser,
        [](void* inData, const XML_Char* inName, const XML_Char** inAttributes) {
            auto& state = *static_cast<Reading*>(inData);
            XmlNode node{DecodedName(reinterpret_cast<const char16_t*>(inName))};
            for (const XML_Char** at = inAttributes; *at; at += 2) {
                node.attributes.emplace_back(DecodedName(reinterpret_cast<const char16_t*>(at[0])),
                                             reinterpret_cast<const char16_t*>(at[1]));
            }
            state.open.back()->children.push_back(std::move(node));
            state.open.push_back(&state.open.back()->children.back());
        },
        [](void* inData, const XML_Char*) { static_cast<Reading*>(inData)->open.pop_back(); });
    XML_SetCharacterDataHandler(parser, [](void* inData, const XML_Char* inText, int inLength) {
        auto& state = *static_cast<Reading*>(inData);
        const std::u16string_view text(reinterpret_cast<const char16_t*>(inText),
                                       static_cast<std::size_t>(inLength));
        (state.inSection ? state.section : state.open.back()->text) += text;
    });
    XML_SetCdataSectionHandler(
        parser,
        [](void* inData) {
            auto& state = *static_cast<Reading*>(inData);
            state.inSection = true;
            state.section.clear();
        },
        [](void* inData) {
            // The section holds the text with its markup escaped.
            auto& state = *static_cast<Reading*>(inData);
            state.inSection = false;
            String text(state.section);
            state.open.back()->text += text.removeXmlEncoding().view();
        });
    const bool parsed = XML_Parse(parser, reinterpret_cast<const char*>(document.data()),
                                  static_cast<int>(document.size() * sizeof(char16_t)), 1) == XML_STATUS_OK;
    if (!parsed) {
        outError = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                   std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
                   std::to_string(XML_GetCurrentColumnNumber(parser));
    }
    XML_ParserFree(parser);
    if (!parsed) {
        return std::nullopt;
    }
    return std::move(reading.root.children.front());
}

/// Where the element read differs from the one meant, or nothing.
std::string Difference(const XmlNode& inMeant, const XmlNode& inRead, const std::string& inPath) {
    const std::string path = inPath + "/" + Utf8Of(inMeant.name);
    if (inMeant.name != inRead.name) {
        return path + ": the element is named '" + Utf8Of(inRead.name) + "'";
    }
    if (inMeant.attributes != inRead.attributes) {
        std::string read;
        for (const auto& [name, value] : inRead.attributes) {
            read += " " + Utf8Of(name) + "='" + Utf8Of(value) + "'";
        }
        return path + ": the attributes read" + read;
    }
    if (inMeant.isValue && inMeant.text != inRead.text) {
        return path + ": the value reads '" + Utf8Of(inRead.text) + "', meant '" + Utf8Of(inMeant.text) + "'";
    }
    if (inMeant.children.size() != inRead.children.size()) {
        return path + ": " + std::to_string(inRead.children.size()) + " elements inside, meant " +
               std::to_string(inMeant.children.size());
    }
    for (std::size_t at = 0; at < inMeant.children.size(); ++at) {
        std::string difference = Difference(inMeant.children[at], inRead.children[at], path);
        if (!difference.empty()) {
            return difference;
        }
    }
    return {};
}

/// A part of a text on one line, with its line ends, tabs and units past ASCII escaped.
std::string OnOneLine(std::u16string_view inText) {
    std::string line;
    for (const char16_t unit : inText) {
        if (unit == u'\r' || unit == u'\n' || unit == u'\t') {
            line += unit == u'\r' ? "\\r" : unit == u'\n' ? "\\n" : "\\t";
        } else if (unit < u' ' || unit > 0x7E) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned{unit});
            line += escape;
        } else {
            line += static_cast<char>(unit);
        }
    }
    return line;
}

using Row = std::vector<smart_ptr<I_Value>>;

class GeneratedXmlTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    GeneratedXmlTest() : mGenerator(GetParam()) {}

    void Run() {
        for (const std::u16string& statement : XmlGenerator::TypeStatements()) {
            Execute(String(statement));
        }
        mTables = mGenerator.Tables();
        for (const XmlTable& table : mTables) {
            if (std::getenv("QUILLFERN_XML_TRACE")) {
                std::fprintf(stderr, "%s\n%s\n", Utf8Of(table.CreateStatement()).c_str(),
                             Utf8Of(table.InsertStatement()).c_str());
            }
            Execute(String(table.CreateStatement()));
            if (!table.rows.empty()) {
                SCOPED_TRACE(Utf8Of(table.InsertStatement()));
                ASSERT_NO_THROW(Execute(String(table.InsertStatement())));
            }
        }
        for (int count = 0; count < kQueriesPerSeed && !HasFailure(); ++count) {
            Check(mGenerator.Query(mTables));
        }
        for (std::size_t at = 0; at < mTables.size() && !HasFailure(); ++at) {
            CheckDataForm(mTables[at]);
            CheckTableDump(mTables[at], at);
        }
    }

    /// A value as a cell compares: NULL, the bytes of a binary value or BLOB, else its text.
    static std::u16string CellOf(const I_Value& inValue) {
        if (inValue.get_IsNull()) {
            return u"NULL";
        }
        if (inValue.get_Category() == EValueCategory::kBinary) {
            return u"x" + Hex(inValue.get_Data());
        }
        return u"'" + std::u16string(inValue.get_String().view());
    }

    /// The XML dump of a table, loaded into a table that has no fields yet, gives it the same fields and
    /// records, each value as it was.
    void CheckTableDump(const XmlTable& inTable, std::size_t inPosition) {
        SCOPED_TRACE("seed " + std::to_string(GetParam()) + ": the XML dump of " + Utf8Of(inTable.name));
        auto& draw = mGenerator.Draw();
        const bool indent = draw.OneIn(2);
        const OS_Type style = draw.OneIn(2) ? OS_Type::kUnix : OS_Type::kWindows;
        const String encoding = draw.Pick(std::vector<String>{u"", u"UTF-8", u"UTF-16LE"});
        const String file = String(u"dump") + String().addULLong(inPosition) + u".xml";
        const auto source = mDatabase->get_Table(String(inTable.name));
        ASSERT_TRUE(source);
        mDatabase->DumpTable(*source, *mFolder.LocationOf(file.toUtf8()), EDumpFormat::kXml,
                             EDumpData::kStructureAndRecords, indent, style, encoding);
        const std::u16string copy = u"copy " + Utf16Of(std::to_string(inPosition));
        const auto target = mDatabase->CreateTable(String(copy));
        ASSERT_NO_THROW(mDatabase->LoadTableDump(*target, *mFolder.LocationOf(file.toUtf8()),
                                                 EDumpFormat::kXml, encoding));
        std::vector<std::u16string> names;
        std::vector<std::u16string> copiedNames;
        const std::vector<Row> rows = Rows(u"SELECT * FROM \"" + inTable.name + u"\"", &names);
        const std::vector<Row> copied = Rows(u"SELECT * FROM \"" + copy + u"\"", &copiedNames);
        ASSERT_EQ(copiedNames, names);
        ASSERT_EQ(copied.size(), rows.size());
        for (std::size_t row = 0; row < rows.size(); ++row) {
            for (std::size_t column = 0; column < names.size(); ++column) {
                EXPECT_EQ(OnOneLine(CellOf(*copied[row][column])), OnOneLine(CellOf(*rows[row][column])))
                    << "record " << row + 1 << ", " << Utf8Of(names[column]) << " ("
                    << (inTable.columns[column].type ? inTable.columns[column].type->definition : "LONG")
                    << ")";
            }
        }
    }

    /// The rows of a query, each value as the cursor reads it, and the names of its columns.
    std::vector<Row> Rows(const std::u16string& inQuery, std::vector<std::u16string>* outNames = nullptr,
                          const smart_ptr<zsql::BindValues>& inBinds = nullptr) {
        const auto cursor = mSql->SqlSelect(String(inQuery), {}, inBinds);
        std::vector<Row> rows;
        if (outNames) {
            for (std::uint16_t index = 1; index <= cursor->get_FieldCount(); ++index) {
                outNames->emplace_back(cursor->get_Field(index)->get_Name().view());
            }
        }
        while (cursor->NextRecord()) {
            auto& row = rows.emplace_back();
            for (std::uint16_t index = 1; index <= cursor->get_FieldCount(); ++index) {
                row.push_back(ReadFieldContent(*cursor->get_Field(index))->Clone());
            }
        }
        return rows;
    }

    /// The result column: its name, the FROM item that it comes from and its type.
    struct Shown {
        std::u16string name;
        std::size_t from;
        const TypedColumn* type;
    };

    void Check(const XmlQuery& inQuery) {
        const std::u16string sql = inQuery.XmlSql(mTables);
        if (std::getenv("QUILLFERN_XML_TRACE")) {
            std::fprintf(stderr, "%s\n", Utf8Of(sql).c_str());
        }
        SCOPED_TRACE("seed " + std::to_string(GetParam()) + ": " + Utf8Of(sql));
        std::vector<std::u16string> names;
        std::vector<Row> rows;
        std::vector<smart_ptr<I_Value>> bound;
        for (const std::u16string& text : inQuery.binds) {
            bound.push_back(CreateValueString(text));
        }
        const auto binds = MakeRef<zsql::BindValues>(bound);
        ASSERT_NO_THROW(rows = Rows(inQuery.RowsSql(mTables), &names, binds))
            << Utf8Of(inQuery.RowsSql(mTables));
        std::vector<Shown> shown;
        // The key of each FROM item, which tells its records apart.
        std::vector<std::size_t> keys;
        if (inQuery.star) {
            for (std::size_t from = 0; from < inQuery.tables.size(); ++from) {
                keys.push_back(shown.size());
                for (const XmlColumn& column : mTables[inQuery.tables[from]].columns) {
                    shown.push_back({column.name, from, column.type});
                }
            }
        } else {
            for (std::size_t from = 0; from < inQuery.tables.size(); ++from) {
                keys.push_back(names.size() - inQuery.tables.size() + from);
            }
            for (std::size_t at = 0; at < inQuery.items.size(); ++at) {
                const XmlItem& item = inQuery.items[at];
                const XmlColumn& column = mTables[inQuery.tables[item.from]].columns[item.column];
                if (!item.expression.empty()) {
                    // Named as the dialect names it, which is not the matter here. Over a join it stands with
                    // the innermost table.
                    shown.push_back(
                        {item.alias.empty() ? names.at(at) : item.alias, inQuery.tables.size() - 1, nullptr});
                    continue;
                }
                shown.push_back({item.alias.empty() ? column.name : item.alias, item.from, column.type});
            }
        }
        ASSERT_GE(names.size(), shown.size());
        for (std::size_t at = 0; at < shown.size(); ++at) {
            ASSERT_EQ(Utf8Of(names[at]), Utf8Of(shown[at].name)) << "the name of column " << at;
        }
        const bool isJoin = inQuery.isAuto && inQuery.tables.size() > 1;
        bool isRefused = false;
        for (std::size_t i = 0; i < shown.size() && !inQuery.elements; ++i) {
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                isRefused = isRefused ||
                            (shown[i].name == shown[j].name && (!isJoin || shown[i].from == shown[j].from));
            }
        }
        std::optional<std::u16string> text;
        try {
            const auto cursor = mSql->SqlSelect(String(sql), {}, binds);
            ASSERT_EQ(cursor->get_RecordCount(), 1u);
            ASSERT_EQ(cursor->get_FieldCount(), 1u);
            ASSERT_EQ(cursor->get_Field(1)->get_Name(), String(u"XML_Result"));
            cursor->FirstRecord();
            const smart_ptr<I_Field> field = cursor->get_Field(1);
            if (!field->get_IsNull()) {
                text = std::u16string(field->GetValue()->get_String().view());
            }
        } catch (const xException& inError) {
            ASSERT_TRUE(isRefused && inError.get_ErrorCode() == ERR_XML_ATTRIBUTE_NAME_NOT_UNIQUE)
                << "refused: " << inError.what();
            return;
        }
        ASSERT_FALSE(isRefused) << "two attributes of one name are taken";
        XmlModel model(inQuery.elements, inQuery.cdata);
        if (isJoin) {
            WriteJoin(model, inQuery, shown, rows, keys);
        } else {
            const std::u16string name = inQuery.isAuto ? inQuery.NameOf(0, mTables) : u"ROW";
            for (const Row& row : rows) {
                WriteRecord(model, model.mRoot, name, shown, row);
            }
        }
        // Over no rows the result is NULL.
        if (rows.empty()) {
            EXPECT_FALSE(text) << "over no rows: " << Utf8Of(*text);
            return;
        }
        ASSERT_TRUE(text) << "NULL over " << rows.size() << " rows";
        Compare(*text, model);
    }

    /// A record's element and its fields.
    void WriteRecord(XmlModel& ioModel, XmlNode& ioParent, const std::u16string& inName,
                     const std::vector<Shown>& inShown, const Row& inRow) {
        XmlNode& node = ioModel.Open(ioParent, inName);
        for (std::size_t at = 0; at < inShown.size(); ++at) {
            ioModel.Field(node, inShown[at].name, *inRow[at], inShown[at].type);
        }
        ioModel.EndStartTag(true);
        if (ioModel.HasElements()) {
            ioModel.Close(inName);
        }
    }

    /// The guide: an element for each record of the first table holds those of the second table's records
    /// in the rows that follow one another with it, and so on; an element closes with the one that holds it.
    /// Open in the guide: a table with no column in the select list still has its elements, empty.
    void WriteJoin(XmlModel& ioModel, const XmlQuery& inQuery, const std::vector<Shown>& inShown,
                   const std::vector<Row>& inRows, const std::vector<std::size_t>& inKeys) {
        const std::size_t tables = inQuery.tables.size();
        // A record of a joined table is told by its key; none, in an outer join, by NULL.
        const auto key = [&](std::size_t inRow, std::size_t inFrom) {
            const I_Value& value = *inRows[inRow][inKeys[inFrom]];
            return value.get_IsNull() ? std::u16string() : std::u16string(value.get_String().view());
        };
        const auto sameUpTo = [&](std::size_t inLeft, std::size_t inRight, std::size_t inFrom) {
            for (std::size_t from = 0; from <= inFrom; ++from) {
                if (key(inLeft, from) != key(inRight, from)) {
                    return false;
                }
            }
            return true;
        };
        std::vector<XmlNode*> open(tables);
        for (std::size_t row = 0; row < inRows.size(); ++row) {
            for (std::size_t from = 0; from < tables; ++from) {
                if (row > 0 && sameUpTo(row - 1, row, from)) {
                    continue;
                }
                XmlNode& parent = from == 0 ? ioModel.mRoot : *open[from - 1];
                const std::u16string name = inQuery.NameOf(from, mTables);
                XmlNode& node = ioModel.Open(parent, name);
                for (std::size_t at = 0; at < inShown.size(); ++at) {
                    if (inShown[at].from == from) {
                        ioModel.Field(node, inShown[at].name, *inRows[row][at], inShown[at].type);
                    }
                }
                ioModel.EndStartTag(from + 1 == tables);
                open[from] = &node;
            }
            for (std::size_t from = tables; from-- > 0;) {
                const bool closes = row + 1 == inRows.size() || !sameUpTo(row, row + 1, from);
                const bool isInnermostAttributes = !inQuery.elements && from + 1 == tables;
                if (closes && !isInnermostAttributes) {
                    ioModel.Close(inQuery.NameOf(from, mTables));
                }
            }
        }
    }

    void Compare(const std::u16string& inText, const XmlModel& inModel) {
        std::string error;
        const auto read = ReadXml(inText, error);
        EXPECT_TRUE(read) << "not well formed: " << error << "\n" << Utf8Of(inText);
        if (inText != inModel.mText) {
            const auto at = static_cast<std::size_t>(
                std::mismatch(inText.begin(), inText.end(), inModel.mText.begin(), inModel.mText.end())
                    .first -
                inText.begin());
            const std::size_t from = at > 60 ? at - 60 : 0;
            ADD_FAILURE() << "the text differs from the model at unit " << at
                          << ":\n  written: " << OnOneLine(std::u16string_view(inText).substr(from, 140))
                          << "\n  model:   "
                          << OnOneLine(std::u16string_view(inModel.mText).substr(from, 140));
        }
        if (read) {
            const std::string difference = Difference(inModel.mRoot, *read, "");
            EXPECT_TRUE(difference.empty()) << "reads back otherwise: " << difference;
        }
    }

    /// The forms of the object model over a table, with the table's name as the root: the data, a ROW
    /// element for each record with its fields as elements, texts that XML cannot carry in CDATA sections;
    /// the structure, a field element for each field; and both.
    void CheckDataForm(const XmlTable& inTable) {
        SCOPED_TRACE("seed " + std::to_string(GetParam()) + ": the data form of " + Utf8Of(inTable.name));
        const std::vector<Row> rows = Rows(u"SELECT * FROM \"" + inTable.name + u"\"");
        const auto table = QueryAs<I_TableEx>(mDatabase->get_Table(String(inTable.name)));
        ASSERT_TRUE(table);
        std::vector<Shown> shown;
        for (const XmlColumn& column : inTable.columns) {
            shown.push_back({column.name, 0, column.type});
        }
        const auto writeRows = [&](XmlModel& ioModel, XmlNode& ioParent) {
            for (const Row& row : rows) {
                WriteRecord(ioModel, ioParent, u"ROW", shown, row);
            }
        };
        // The structure lists the fields by name, between apostrophes.
        const auto writeFields = [&](XmlModel& ioModel, XmlNode& ioParent) {
            for (const XmlColumn& column : inTable.columns) {
                ioModel.Indent();
                std::u16string name = Escaped(column.name, false);
                for (std::size_t at = name.find(u'\''); at != name.npos; at = name.find(u'\'', at)) {
                    name.replace(at, 1, u"&apos;");
                }
                ioModel.mText += u"<field name='" + name + u"'/>";
                ioModel.NewLine();
                ioParent.children.emplace_back(u"field").attributes.emplace_back(u"name", column.name);
            }
        };
        const auto within = [](XmlModel& ioModel, XmlNode& ioParent, const std::u16string& inName,
                               auto inBody) {
            XmlNode& node = ioModel.Open(ioParent, inName);
            inBody(ioModel, node);
            ioModel.Close(inName);
        };
        {
            const auto writer = MakeRef<Dumper_XML_Table_To_String>(table);
            writer->BuildDataXML();
            XmlModel model(true, true);
            within(model, model.mRoot, inTable.name, writeRows);
            Compare(std::u16string(writer->GetBuffer().view()), model);
        }
        {
            const auto writer = MakeRef<Dumper_XML_Table_To_String>(table);
            writer->BuildStructureXML();
            XmlModel model(true, true);
            within(model, model.mRoot, inTable.name, writeFields);
            Compare(std::u16string(writer->GetBuffer().view()), model);
        }
        {
            const auto writer = MakeRef<Dumper_XML_Table_To_String>(table);
            writer->BuildStructureAndDataXML();
            XmlModel model(true, true);
            within(model, model.mRoot, inTable.name, [&](XmlModel& ioModel, XmlNode& ioRoot) {
                within(ioModel, ioRoot, u"structure", writeFields);
                within(ioModel, ioRoot, u"data", writeRows);
            });
            Compare(std::u16string(writer->GetBuffer().view()), model);
        }
    }

    XmlGenerator mGenerator;
    std::vector<XmlTable> mTables;
};

std::vector<std::uint32_t> SeedsToRun() {
    return Seeds("QUILLFERN_XML_SEEDS", 1, 8);
}

TEST_P(GeneratedXmlTest, Seeds) {
    Run();
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedXmlTest, testing::ValuesIn(SeedsToRun()));

}  // namespace
}  // namespace ork::test
