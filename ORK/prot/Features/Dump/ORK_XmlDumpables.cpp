/*
 * Writes a database or a table as an XML document: a description of the structure, then records,
 * link pairs and key-value pairs. The two document functions check the kind of dump, write the
 * outer tags and ask an I_Dumpable for the parts that the kind includes; the database in turn
 * makes a Dumpable_XML_Table for the tables it collects. CheckDumpable belongs before them, since
 * the writing relies on what it refuses. Records go through DumpRecords, which formats texts
 * straight into the writer's reserved room and, for long tables, on a second thread. The writer is
 * shared by these steps and holds the indentation level, so a step that raises it has to lower it
 * again.
 */
#include "ORK/prot/Features/Dump/ORK_XmlDumpables.h"

#include <cstring>
#include <string>
#include <vector>

#include "ORK/prot/Features/Dump/ORK_XmlWriter.h"
#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Database/ORK_SchemaObjectLists.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldApproximate.h"
#include "ORK/publ/Field/ORK_I_FldArray.h"
#include "ORK/publ/Field/ORK_I_FldBlob.h"
#include "ORK/publ/Field/ORK_I_FldObjectPtr.h"
#include "ORK/publ/Field/ORK_I_FldString.h"
#include "ORK/publ/Field/ORK_I_FldVariant.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"
#include "ORK/publ/KeyValue/ORK_KeyStructure.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_I_Sequence.h"
#include "ORK/publ/Schema/ORK_I_StoredProcedure.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ORK/publ/Table/ORK_RecordBatchReader.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ORK/publ/Type/ORK_TypeRules.h"
#include "ZShared/Codecs/BinaryText.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/Property.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/I_RowSet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Strings/NumberText.h"
#include "ZShared/Threads/AheadJob.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/I_Type_Enumerated.h"
#include "ZShared/Values/I_Value.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ork {
namespace {

// Indexed by the number of an EColAttribute, so the order here has to follow that enumeration. The
// array's size comes from kColAttributeCount, so an entry missing at the end would be a null
// pointer and no compile error.
constexpr const char* kCollationElements[kColAttributeCount] = {
    "FrenchCollation", "AlternateHandling",      "CaseFirst",        "CaseLevel", "NormalizationMode",
    "Strength",        "HiraganaQuaternaryMode", "NumericCollation",
};

Dumper_XML* AsXml(I_Dumper& inDumper) {
    return dynamic_cast<Dumper_XML*>(&inDumper);
}

String TypeName(EValueType inType) {
    return String(Type2String(inType));
}

/// The locale settings: all of them for the database, only its own for a table or a field.
void WriteLocaleInfo(Dumper_XML& ioWriter, const I_Localizable& inObject, bool inAll) {
    // With inAll the object's own flags do not matter and the four parts are written. Without it a
    // part appears where the object sets it itself: a field with its own collation strength and
    // nothing else gets a LocaleInfo holding CollationAttributes with the one Strength element. An
    // object without settings of its own gets no LocaleInfo, which tells it from one that repeats
    // its container's settings.
    const bool hasLocale = inAll || inObject.get_HasOwnLocale();
    const bool hasCollation = inAll || inObject.get_HasOwnCollationAttributes();
    const bool hasIO = inAll || inObject.get_HasOwnIOEncoding();
    const bool hasStorage = inAll || inObject.get_HasOwnStorageEncoding();
    if (!hasLocale && !hasCollation && !hasIO && !hasStorage) {
        return;
    }
    // The settings stand beside their container's tags, not below them.
    ioWriter.WriteStartTag("LocaleInfo");
    if (hasLocale) {
        ioWriter.WriteTextElement("LocaleName", String(inObject.get_LocaleName()));
    }
    if (hasCollation) {
        ioWriter.WriteElement("CollationAttributes", {}, [&] {
            for (int attribute = 0; attribute < kColAttributeCount; ++attribute) {
                const auto which = static_cast<EColAttribute>(attribute);
                // The filter works on single attributes too, so what is listed for a table or a
                // field is its own and not inherited.
                if (inAll || inObject.get_HasOwnCollationAttribute(which)) {
                    ioWriter.WriteUnsignedElement(
                        kCollationElements[attribute],
                        static_cast<std::uint32_t>(inObject.get_CollationAttribute(which)));
                }
            }
        });
    }
    if (hasIO) {
        ioWriter.WriteTextElement("IOEncoding", inObject.get_IOEncoding());
    }
    if (hasStorage) {
        ioWriter.WriteTextElement("StorageEncoding", inObject.get_StorageEncoding());
    }
    ioWriter.WriteEndTag("LocaleInfo");
}

/// A value's text, plain where it needs no escape and otherwise in a CDATA section, so that whatever it
/// holds comes back as it was.
/// Whether the text is printable ASCII without markup, eight units at a step where the processor can.
bool IsPlainText(std::u16string_view inText) {
    // Counts the units already found plain. The vector loop takes whole groups of eight and the
    // test after it takes the rest: a text of 11 units goes as 8 and then 3. An empty text passes
    // both and counts as plain. Both tests have to accept the same units, or the answer would
    // depend on the length and the processor.
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; at + 8 <= inText.size(); at += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inText.data() + at));
        // A saturating unsigned subtraction gives zero for units up to the constant, which
        // replaces the unsigned 16-bit comparison that SSE2 lacks. For u'A', 0x41 - 0x1F is 0x22,
        // so it is no control character, and 0x41 - 0x7E stops at 0, so it is below delete. For
        // 0xE9 the second difference is 0x6B, so the unit is not plain. A signed comparison would
        // take units from 0x8000 on for negative numbers.
        const __m128i isControl = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x1F)), zero);
        const __m128i isBelowDelete = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x7E)), zero);
        const __m128i isMarkup = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'&')),
                                                           _mm_cmpeq_epi16(units, _mm_set1_epi16(u'<'))),
                                              _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'>')),
                                                           _mm_cmpeq_epi16(units, _mm_set1_epi16(u'"'))));
        // Plain means below delete and neither control nor markup; _mm_andnot_si128 inverts its
        // first argument.
        const __m128i isPlain = _mm_andnot_si128(_mm_or_si128(isControl, isMarkup), isBelowDelete);
        // A unit gives two bits of the mask, so 0xFFFF stands for eight plain units, and a single
        // unit that fails clears two bits.
        if (_mm_movemask_epi8(isPlain) != 0xFFFF) {
            return false;
        }
    }
#endif
    return std::all_of(inText.begin() + static_cast<std::ptrdiff_t>(at), inText.end(), [](char16_t inUnit) {
        return inUnit >= u' ' && inUnit < 0x7F && inUnit != u'&' && inUnit != u'<' && inUnit != u'>' &&
               inUnit != u'"';
    });
}

void WriteValueText(Dumper_XML& ioWriter, std::u16string_view inText) {
    // Tabs, line breaks and units beyond ASCII count as not plain, so a text with one of them goes
    // into a CDATA section just as one with markup does.
    if (IsPlainText(inText)) {
        ioWriter.Write(inText);
    } else {
        ioWriter.WriteCData(inText);
    }
}

void WriteValueElement(Dumper_XML& ioWriter, std::string_view inName, std::u16string_view inText) {
    // The tags are written by hand with nothing between them and the value, because white space
    // inside the element would become part of the value. inName goes out as it is, so it has to be
    // a valid XML name already.
    ioWriter.WriteIndent();
    ioWriter.WriteAscii("<");
    ioWriter.WriteAscii(inName);
    ioWriter.WriteAscii(">");
    WriteValueText(ioWriter, inText);
    ioWriter.WriteAscii("</");
    ioWriter.WriteAscii(inName);
    ioWriter.WriteAscii(">");
    ioWriter.WriteNewLine();
}

/// Bytes as hexadecimal digits, a piece at a time.
void WriteHex(Dumper_XML& ioWriter, std::span<const std::uint8_t> inBytes) {
    // The piece bounds the digits that are held at one time: 16384 bytes become 32768 digits.
    // 40000 bytes go out as 16384, 16384 and 7232. The pieces join without a seam, because the two
    // digits of a byte stay in one piece. An empty span writes nothing.
    constexpr std::size_t kPiece = 16 * 1024;
    for (std::size_t at = 0; at < inBytes.size(); at += kPiece) {
        const std::size_t count = std::min(kPiece, inBytes.size() - at);
        ioWriter.Write(DataToHexString(inBytes.data() + at, count));
    }
}

/// A store's description: its name, compression, the key's structure for a database's store, and its custom
/// properties.
void WriteStoreDescription(Dumper_XML& ioWriter, I_KeyValueEx& inStore, bool inIsDatabaseStore) {
    // Compressed travels as 1 or 0. The structure stays an empty text for a store that is not of
    // the kind kWithKey, and a database's store has the KeyStructure attribute even then. The
    // stores of tables and links are described without that attribute.
    const String compressed = String().addULLong(inStore.get_Compressed() ? 1 : 0);
    String structure;
    if (inStore.get_Kind() == EKeyValueKind::kWithKey) {
        structure = KeyStructureToString(inStore.get_KeyStructure(), true);
    }
    // Handed over as the body of the element, so the custom properties end up between its tags.
    const auto properties = [&] { WriteCustomProperties(ioWriter, inStore); };
    if (inIsDatabaseStore) {
        ioWriter.WriteElement(
            "KeyValue",
            {{"Name", inStore.get_Name()}, {"Compressed", compressed}, {"KeyStructure", structure}},
            properties);
    } else {
        ioWriter.WriteElement("KeyValue", {{"Name", inStore.get_Name()}, {"Compressed", compressed}},
                              properties);
    }
}

/// A store's pairs, in the order of its keys: the key in the store's own text, the value's bytes in
/// hexadecimal.
void WriteStorePairs(Dumper_XML& ioWriter, I_KeyValueEx& ioStore) {
    // First answers whether there is a pair at all, so an empty store writes nothing. No element
    // surrounds the pairs of a store; instead n repeats the store's name on the pair, which is how
    // a pair is matched to its store.
    const smart_ptr<I_KeyValueIterator> pair = ioStore.CreateIterator();
    for (bool has = pair->First(); has; has = pair->Next()) {
        ioWriter.WriteElement("kv", {{"n", ioStore.get_Name()}}, [&] {
            WriteValueElement(ioWriter, "Key", ioStore.KeyToString(*pair->GetKey()));
            const I_Value::Bytes value = pair->GetValue()->get_Data();
            // Written through WriteHex and not as one text, so a large value is not turned into
            // digits whole. A value without bytes leaves an empty Value element.
            ioWriter.WriteIndent();
            ioWriter.WriteAscii("<Value>");
            WriteHex(ioWriter, value);
            ioWriter.WriteAscii("</Value>");
            ioWriter.WriteNewLine();
        });
    }
}

template <class Stores>
std::uint32_t CountStores(const Stores& inStores) {
    return static_cast<std::uint32_t>(inStores.size());
}

}  // namespace

// An object without I_SchemaStorable is passed over silently, so callers need not ask first. A
// property becomes one CustomProperty element whose single attribute has the property's name and
// value.
void WriteCustomProperties(Dumper_XML& ioWriter, I_Unknown& inObject) {
    auto* storable = QueryAs<I_SchemaStorable>(&inObject);
    if (!storable) {
        return;
    }
    for (const smart_ptr<I_Property>& property : storable->get_StoredProperties().get_Properties()) {
        // The name becomes an attribute's name, for which XML allows fewer characters than for
        // text, hence the encoding; the value is ordinary attribute text.
        const String name = EncodeXmlName(property->get_Name());
        const String text = property->get_String();
        const std::string asciiName = name.toUtf8();
        ioWriter.WriteStartTag("CustomProperty", {{asciiName, text}});
        ioWriter.WriteEndTag("CustomProperty");
    }
}

// The documents

namespace {

/// What the dump holds, refused before anything is written when it is no kind of EDumpData.
EDumpData CheckedData(const Dumper_XML& inWriter) {
    const EDumpData data = inWriter.get_Data();
    // The three kinds are compared one by one because an enumeration variable can hold a number
    // that names no enumerator; the error carries that number.
    if (data != EDumpData::kStructure && data != EDumpData::kStructureAndRecords &&
        data != EDumpData::kRecords) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_DUMP_FORMAT,
                            String().addULLong(static_cast<std::uint32_t>(data)));
    }
    return data;
}

/// An element whose start and end tags stand at the start of their lines, what it holds a level deeper.
void OpenBlock(Dumper_XML& ioWriter, std::string_view inStartTag) {
    // The tag is passed with its brackets and written without indentation. The level raised here
    // is what the indentation of the content goes by, so a CloseBlock has to follow.
    ioWriter.WriteAscii(inStartTag);
    ioWriter.WriteNewLine();
    ioWriter.LevelInc();
}

void CloseBlock(Dumper_XML& ioWriter, std::string_view inEndTag) {
    // Writes no line end after the tag, so the two end tags of a database document follow each
    // other on one line.
    ioWriter.LevelDec();
    ioWriter.WriteAscii(inEndTag);
}

}  // namespace

// Writes the two outer elements whatever the kind. A dump of records alone has no DatabaseDesc and
// no DatabaseStructureData; a dump of the structure alone has both but no DatabaseUserData; the
// third kind has the three of them. DatabaseStructureData goes with the structure although it
// holds records, which are those of the system tables.
void WriteXmlDatabaseDocument(Dumper_XML& ioWriter, I_Dumpable& ioDatabase) {
    const EDumpData data = CheckedData(ioWriter);
    ioWriter.get_Sink()->WriteFileSignature();
    // XML 1.1, unlike 1.0, lets the control characters below the space, NUL aside, stand as
    // character references.
    ioWriter.WriteAscii("<?xml version=\"1.1\"?>");
    ioWriter.WriteNewLine();
    OpenBlock(ioWriter, "<Database>");
    if (data != EDumpData::kRecords) {
        ioDatabase.DumpStructure(ioWriter);
    }
    ioWriter.WriteNewLine();
    OpenBlock(ioWriter, "<DatabaseData>");
    if (data != EDumpData::kRecords) {
        ioDatabase.DumpStructureData(ioWriter);
    }
    if (data != EDumpData::kStructure) {
        ioDatabase.DumpData(ioWriter);
    }
    CloseBlock(ioWriter, "</DatabaseData>");
    CloseBlock(ioWriter, "</Database>");
}

// The root is BaseObject and, unlike the database's document, this one has no XML declaration. A
// table has no separate structure data, so the kind chooses between the description, the records
// and both.
void WriteXmlTableDocument(Dumper_XML& ioWriter, I_Dumpable& ioTable) {
    const EDumpData data = CheckedData(ioWriter);
    ioWriter.get_Sink()->WriteFileSignature();
    OpenBlock(ioWriter, "<BaseObject>");
    if (data != EDumpData::kRecords) {
        ioTable.DumpStructure(ioWriter);
    }
    if (data != EDumpData::kStructure) {
        ioTable.DumpData(ioWriter);
    }
    CloseBlock(ioWriter, "</BaseObject>");
}

// The database

Dumpable_XML_Database::Dumpable_XML_Database(I_DatabaseEx& inDatabase) : mDatabase(inDatabase) {}

// Has to run before the writing starts: DumpLinks writes one key field and one pointer field of a
// link on values and does not look for more, so a link on two fields would lose the second without
// an error. Throws at the first thing that it refuses.
void Dumpable_XML_Database::CheckDumpable() const {
    // An object pointer is a link as well, which its field's description carries.
    for (I_Link* link : CollectLinksForDump(mDatabase)) {
        const ELinkKind kind = link->get_Kind();
        if (kind == ELinkKind::kObjectPtr) {
            continue;
        }
        // A link on a predicate is described by its kind, name and rules alone, which no load makes again:
        // its predicate does not travel. What it holds besides would be lost, so it is refused below.
        if (link->get_KeyValueCount() > 0 && kind != ELinkKind::kBinary) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "XML dump of the key-value stores of links");
        }
        const auto* values = QueryAs<I_LinkOnValues>(link);
        // The kind is tested first, so links of other kinds pass although the cast gives null for
        // them.
        if (kind == ELinkKind::kOnValues && (!values || values->get_FieldCount() != 1)) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                                String("XML dump of the link ") + link->get_Name());
        }
    }
    // The tables are checked here as well, so a field that cannot be dumped is found before the
    // first table is written.
    for (I_TableEx* table : CollectTablesForDump(mDatabase)) {
        Dumpable_XML_Table::CheckDumpable(*table);
    }
}

// The order of the parts follows what they refer to by name: fields name types and index styles,
// links name tables and fields, and triggers name tables and views, so these are described first.
// An object pointer is the exception, as its target may be a table that comes later. A dumper that
// is not a Dumper_XML gets nothing and no error.
void Dumpable_XML_Database::DumpStructure(I_Dumper& ioDumper) {
    Dumper_XML* writer = AsXml(ioDumper);
    if (!writer) {
        return;
    }
    writer->WriteElement("DatabaseDesc", {{"Name", mDatabase.get_Name()}}, [&] {
        DumpSettings(*writer);
        WriteCustomProperties(*writer, mDatabase);
        DumpSequences(*writer);
        writer->WriteUnsignedElement("KeyValueCount", CountStores(mDatabase.get_KeyValues()));
        for (const smart_ptr<I_KeyValueEx>& store : mDatabase.get_KeyValues()) {
            if (!store->get_IsTemporary()) {
                WriteStoreDescription(*writer, *store, true);
            }
        }
        DumpTypes(*writer);
        DumpIndexStyles(*writer);
        // Collected once, so the count and the descriptions after it come from the same list.
        const std::vector<I_TableEx*> tables = CollectTablesForDump(mDatabase);
        writer->WriteSignedElement("BaseObjectCount", static_cast<std::int64_t>(tables.size()));
        for (I_TableEx* table : tables) {
            Dumpable_XML_Table(*table).DumpStructure(*writer);
        }
        DumpLinks(*writer);
        DumpViews(*writer);
        DumpStoredProcedures(*writer);
        DumpTriggers(*writer);
    });
}

void Dumpable_XML_Database::DumpSettings(Dumper_XML& ioWriter) const {
    // The mode and the date format are written as the numbers of their enumerators, so renumbering
    // one changes the meaning of dumps already written.
    ioWriter.WriteSignedElement("DatabaseMode", static_cast<std::int64_t>(mDatabase.get_Mode()));
    ioWriter.WriteSignedElement("DatabaseSegment", mDatabase.get_SegmentSize());
    ioWriter.WriteSignedElement("SchemaVersion", mDatabase.get_SchemaVersion());
    ioWriter.WriteBoolElement("IdentsCaseSensitive", mDatabase.get_IdentsCaseSensitive());
    ioWriter.WriteSignedElement("DateFormat", static_cast<std::int64_t>(mDatabase.get_DateFormat()));
    // A character of 0 gives an empty text, and another one a text of one unit, so u'-' becomes a
    // dash alone. A text made of the 0 itself would hold a NUL, which XML cannot carry.
    const auto oneCharacter = [](char16_t inChar) {
        return inChar == 0 ? std::u16string() : std::u16string(1, inChar);
    };
    ioWriter.WriteTextElement("DateSeparator", oneCharacter(mDatabase.get_DateSeparator()));
    ioWriter.WriteTextElement("TimeSeparator", oneCharacter(mDatabase.get_TimeSeparator()));
    ioWriter.WriteTextElement("KeyDelimiter", oneCharacter(mDatabase.get_KeyDelimiter()));
    if (const auto* locale = QueryAs<I_Localizable>(&mDatabase)) {
        WriteLocaleInfo(ioWriter, *locale, true);
    }
}

void Dumpable_XML_Database::DumpSequences(Dumper_XML& ioWriter) const {
    const std::uint32_t count = mDatabase.get_SequenceCount();
    ioWriter.WriteUnsignedElement("SequenceCount", count);
    // Positions count from 1 up to and including the count. A position that gives no sequence is
    // passed over, as is a temporary sequence.
    for (std::uint32_t position = 1; position <= count; ++position) {
        const smart_ptr<I_Sequence> sequence = mDatabase.get_Sequence(position);
        if (!sequence || sequence->get_IsTemporary()) {
            continue;
        }
        ioWriter.WriteElement("Sequence", {{"Name", sequence->get_Name()}}, [&] {
            // The current value is written beside the start value, so the dump keeps how far the
            // sequence has gone.
            ioWriter.WriteSignedElement("CurrentValue", sequence->get_CurrentValue());
            ioWriter.WriteSignedElement("IncrementValue", sequence->get_IncrementValue());
            ioWriter.WriteSignedElement("MinValue", sequence->get_MinValue());
            ioWriter.WriteSignedElement("MaxValue", sequence->get_MaxValue());
            ioWriter.WriteSignedElement("StartValue", sequence->get_StartValue());
            ioWriter.WriteBoolElement("IsCycled", sequence->get_IsCycled());
            ioWriter.WriteBoolElement("IsAutoDropped", sequence->get_IsAutoDropped());
            WriteCustomProperties(ioWriter, *sequence);
        });
    }
}

void Dumpable_XML_Database::DumpTypes(Dumper_XML& ioWriter) const {
    ioWriter.WriteUnsignedElement("TypeCount", mDatabase.get_TypeCount() - mDatabase.get_BuiltInTypeCount());
    ioWriter.WriteElement("Types", {}, [&] {
        // Types of an internal category are left out. Inheritance is written as names on both
        // sides: BaseTypeName on the derived type, and DerivedTypeName, from position 1 on, on the
        // base.
        for (const smart_ptr<I_Type>& type : mDatabase.get_Types()) {
            if (IsInternalTypeCategory(type->get_Category())) {
                continue;
            }
            const String category = String().addULLong(static_cast<std::uint32_t>(type->get_Category()));
            ioWriter.WriteElement("Type", {{"Name", type->get_Name()}, {"Category", category}}, [&] {
                // A type with an empty default gets no DefaultValue element. Defaults and idents
                // go through WriteValueElement because they may hold characters that need a CDATA
                // section.
                if (!type->get_DefaultValue().isEmpty()) {
                    WriteValueElement(ioWriter, "DefaultValue", type->get_DefaultValue());
                }
                ioWriter.WriteBoolElement("IsFinal", type->get_IsFinal());
                ioWriter.WriteBoolElement("IsInstantiable", type->get_IsInstantiable());
                if (const smart_ptr<I_Type> base = type->get_BaseType()) {
                    ioWriter.WriteTextElement("BaseTypeName", base->get_Name());
                }
                for (std::uint16_t position = 1; position <= type->get_DerivedTypeCount(); ++position) {
                    ioWriter.WriteTextElement("DerivedTypeName", type->get_DerivedType(position)->get_Name());
                }
                if (const auto* idents = QueryAs<I_Type_Enumerated>(type.get())) {
                    ioWriter.WriteUnsignedElement("MaxIdentCount", idents->get_MaxIdentCount());
                    for (const String& ident : idents->get_IdentsList()) {
                        WriteValueElement(ioWriter, "IdentString", ident);
                    }
                    // The list is a copy and is sorted here, so the order of the LocaleIdentString
                    // elements does not depend on the order in which get_Locales gives them.
                    std::vector<String> locales = idents->get_Locales();
                    std::ranges::sort(locales);
                    for (const String& locale : locales) {
                        String list;
                        for (const String& ident : idents->get_LocaleIdents(locale)) {
                            // A comma follows the last ident as well: red and green give
                            // "red,green,", and a locale without idents gives an empty text.
                            list.append(ident).append(u',');
                        }
                        ioWriter.WriteStartTag("LocaleIdentString", {{"Name", locale}, {"Idents", list}});
                        ioWriter.WriteEndTag("LocaleIdentString");
                    }
                }
                WriteCustomProperties(ioWriter, *type);
            });
        }
    });
}

// A style's settings are found through its property container, and the property's own name becomes
// the element's name, so a style can gain a setting of these three types without a change here.
// Properties of other types are skipped.
void Dumpable_XML_Database::DumpIndexStyles(Dumper_XML& ioWriter) const {
    const std::vector<I_IndexStyle*> styles = CollectIndexStylesForDump(mDatabase);
    ioWriter.WriteUnsignedElement("IndexStyleCount", styles.size());
    for (I_IndexStyle* style : styles) {
        ioWriter.WriteElement("IndexStyle", {{"Name", style->get_Name()}}, [&] {
            const auto* properties = QueryAs<I_PropertyContainer>(style);
            if (!properties) {
                // Returns from the element's body and not from the loop, so the next style still
                // follows; this one gets neither settings nor custom properties.
                return;
            }
            for (const smart_ptr<I_Property>& property : properties->get_Properties()) {
                const std::string name = property->get_Name().toUtf8();
                switch (property->get_Type()) {
                    case EPropertyType::kBoolean:
                        ioWriter.WriteBoolElement(name, property->get_Boolean());
                        break;
                    case EPropertyType::kLong: ioWriter.WriteSignedElement(name, property->get_Long()); break;
                    case EPropertyType::kString:
                        WriteValueElement(ioWriter, name, property->get_String());
                        break;
                    default: break;
                }
            }
            WriteCustomProperties(ioWriter, *style);
        });
    }
}

void Dumpable_XML_Database::DumpLinks(Dumper_XML& ioWriter) const {
    // Object pointers are filtered out before the count is written, so LinkCount is the number of
    // LinkDesc elements that follow.
    std::vector<I_Link*> links;
    for (I_Link* link : CollectLinksForDump(mDatabase)) {
        if (link->get_Kind() != ELinkKind::kObjectPtr) {
            links.push_back(link);
        }
    }
    ioWriter.WriteSignedElement("LinkCount", static_cast<std::int64_t>(links.size()));
    // Describes one end of a link on values by the names of its table and its field; inSide is the
    // name of the element around them.
    const auto tableAndField = [&](std::string_view inSide, const I_FieldEx& inField) {
        ioWriter.WriteElement(inSide, {}, [&] {
            ioWriter.WriteTextElement("Table", inField.get_TablePtr()->get_Name());
            ioWriter.WriteTextElement("Field", inField.get_Name());
        });
    };
    for (I_Link* link : links) {
        ioWriter.WriteElement("LinkDesc", {{"Name", link->get_Name()}}, [&] {
            ioWriter.WriteSignedElement("Kind", static_cast<std::int64_t>(link->get_Kind()));
            ioWriter.WriteTextElement("Name", link->get_Name());
            ioWriter.WriteSignedElement("OnDelete", static_cast<std::int64_t>(link->get_OnDeletion()));
            ioWriter.WriteSignedElement("OnUpdate", static_cast<std::int64_t>(link->get_OnUpdate()));
            const auto* pairs = QueryAs<I_Link2>(link);
            if (pairs && link->get_Kind() == ELinkKind::kBinary) {
                ioWriter.WriteBoolElement("StorageKind", link->get_IsSystem());
                const auto side = [&](std::string_view inSide, std::uint16_t inBranch, ELinkType inType) {
                    ioWriter.WriteElement(inSide, {}, [&] {
                        ioWriter.WriteTextElement("Table", link->GetTable(inBranch)->get_Name());
                        ioWriter.WriteSignedElement("Type", static_cast<std::int64_t>(inType));
                    });
                };
                // The branches of a link are numbered from 1, the left table being 1 and the right
                // one 2. Whether the link is ordered is told by the interface that it offers and
                // not by a flag.
                side("Left", 1, pairs->get_LeftType());
                side("Right", 2, pairs->get_RightType());
                ioWriter.WriteBoolElement("Ordered", QueryAs<I_Link2_WithOrder>(link) != nullptr);
            } else if (const auto* values = QueryAs<I_LinkOnValues>(link)) {
                // Position 1 is enough, because CheckDumpable refuses a link of the kind kOnValues
                // whose field count is not 1.
                tableAndField("Key", *values->get_KeyField(1));
                tableAndField("Ptr", *values->get_PtrField(1));
            }
            ioWriter.WriteUnsignedElement("KeyValueCount", link->get_KeyValueCount());
            for (std::uint32_t position = 1; position <= link->get_KeyValueCount(); ++position) {
                const auto store = QueryAs<I_KeyValueEx>(link->get_KeyValue(position));
                if (store && !store->get_IsTemporary()) {
                    WriteStoreDescription(ioWriter, *store, false);
                }
            }
            WriteCustomProperties(ioWriter, *link);
        });
    }
}

// Called with true from DumpStructureData and with false from DumpData, so the pairs of a binary
// link go into one of the two sections, according to get_IsSystem. Links of other kinds write
// nothing here.
void Dumpable_XML_Database::DumpLinkPairs(Dumper_XML& ioWriter, bool inSystem) const {
    for (I_Link* link : CollectLinksForDump(mDatabase)) {
        auto* pairs = QueryAs<I_Link2>(link);
        if (!pairs || link->get_Kind() != ELinkKind::kBinary || link->get_IsSystem() != inSystem) {
            continue;
        }
        // The left records that have partners, and each one's partners in the order that the link keeps.
        const smart_ptr<I_RowSet> lefts = pairs->FindAllLinkedFromRight();
        // A link without linked records gets no BinaryLinkData element.
        if (!lefts || lefts->get_Count() == 0) {
            continue;
        }
        ioWriter.WriteElement("BinaryLinkData", {{"Name", link->get_Name()}}, [&] {
            for (const RecID left : *lefts) {
                const smart_ptr<I_RowSet> rights = pairs->FindLinkedFromLeft(left);
                if (!rights) {
                    continue;
                }
                for (const RecID right : *rights) {
                    // One element per pair: a left record 3 with the partners 7 and 9 gives two,
                    // both with l of 3, and r of 7 and 9. The numbers are digits alone, so the
                    // attributes need no escaping.
                    ioWriter.WriteIndent();
                    ioWriter.WriteAscii("<pair l=\"");
                    ioWriter.WriteUnsigned(left);
                    ioWriter.WriteAscii("\" r=\"");
                    ioWriter.WriteUnsigned(right);
                    ioWriter.WriteAscii("\"/>");
                    ioWriter.WriteNewLine();
                }
            }
            for (std::uint32_t position = 1; position <= link->get_KeyValueCount(); ++position) {
                const auto store = QueryAs<I_KeyValueEx>(link->get_KeyValue(position));
                if (store && !store->get_IsTemporary()) {
                    WriteStorePairs(ioWriter, *store);
                }
            }
        });
    }
}

void Dumpable_XML_Database::DumpViews(Dumper_XML& ioWriter) const {
    ioWriter.WriteSignedElement("ViewCount", mDatabase.get_ViewCount());
    for (I_View* view : CollectViewsForDump(mDatabase)) {
        // The name and the SQL text travel as attributes, and the custom properties stand between
        // the tags.
        ioWriter.WriteStartTag("View", {{"ViewName", view->get_Name()}, {"ViewText", view->get_SqlText()}});
        WriteCustomProperties(ioWriter, *view);
        ioWriter.WriteEndTag("View");
    }
}

void Dumpable_XML_Database::DumpStoredProcedures(Dumper_XML& ioWriter) const {
    // XML tells names apart by case, so changing a single letter's case here makes it another
    // element for whatever reads the dump.
    ioWriter.WriteSignedElement("SToredProcedureCount", mDatabase.get_StoredProcedureCount());
    for (I_StoredProcedure* procedure : CollectProceduresForDump(mDatabase)) {
        const String isUDF = String().addULLong(procedure->get_IsUDF() ? 1 : 0);
        const String length = String().addULLong(procedure->get_UDFResultLength());
        ioWriter.WriteStartTag("StoredProcedure", {{"StoredProcedureName", procedure->get_Name()},
                                                   {"StoredProcedureText", procedure->get_SqlText()},
                                                   {"UDF", isUDF},
                                                   {"UDF_ResultLength", length}});
        WriteCustomProperties(ioWriter, *procedure);
        ioWriter.WriteEndTag("StoredProcedure");
    }
}

void Dumpable_XML_Database::DumpTriggers(Dumper_XML& ioWriter) const {
    ioWriter.WriteSignedElement("TriggerCount", mDatabase.get_TriggerCount());
    for (I_Trigger* trigger : CollectTriggersForDump(mDatabase)) {
        const ETriggerObject kind = trigger->get_ObjectType();
        // Stays empty for a trigger on neither a table nor a view, and where the table or view is
        // not there. A table and a view are told apart by the ObjectType attribute, not by the
        // name.
        String objectName;
        if (kind == ETriggerObject::kTable && trigger->get_Table()) {
            objectName = trigger->get_Table()->get_Name();
        } else if (kind == ETriggerObject::kView && trigger->get_View()) {
            objectName = trigger->get_View()->get_Name();
        }
        // The attributes are given as texts, so numbers and flags are turned into text first; a
        // flag becomes 1 or 0.
        const auto number = [](std::uint64_t inNumber) { return String().addULLong(inNumber); };
        const String objectType = number(static_cast<std::uint32_t>(kind));
        const String forEachRow = number(trigger->get_ForEachRow() ? 1 : 0);
        const String isEnabled = number(trigger->get_IsEnabled() ? 1 : 0);
        const String actionTime = number(static_cast<std::uint32_t>(trigger->get_ActionTime()));
        const String events = number(trigger->get_Events());
        ioWriter.WriteStartTag("Trigger",
                               {{"TriggerName", trigger->get_Name()},
                                {"TriggerText", trigger->get_SqlText()},
                                {"ObjectType", objectType},
                                {"ObjectName", objectName},
                                {"ForEachRow", forEachRow},
                                {"IsEnabled", isEnabled},
                                {"ActionTime", actionTime},
                                {"Events", events}},
                               /*inThreeLines=*/true);
        WriteCustomProperties(ioWriter, *trigger);
        ioWriter.WriteEndTag("Trigger");
    }
}

void Dumpable_XML_Database::DumpStructureData(I_Dumper& ioDumper) {
    Dumper_XML* writer = AsXml(ioDumper);
    if (!writer) {
        return;
    }
    writer->WriteElement("DatabaseStructureData", {}, [&] {
        for (I_TableEx* table : CollectSystemTablesForDump(mDatabase)) {
            Dumpable_XML_Table(*table).DumpData(*writer);
        }
        // After the tables, because the pairs refer to records by their numbers.
        DumpLinkPairs(*writer, true);
    });
}

// Covers what DumpStructureData leaves out: the user tables, the binary links that are not system
// links, and the database's own stores. Temporary stores are skipped here as in the description,
// so no pairs appear for a store that is not described.
void Dumpable_XML_Database::DumpData(I_Dumper& ioDumper) {
    Dumper_XML* writer = AsXml(ioDumper);
    if (!writer) {
        return;
    }
    writer->WriteElement("DatabaseUserData", {}, [&] {
        for (I_TableEx* table : CollectUserTablesForDump(mDatabase)) {
            Dumpable_XML_Table(*table).DumpData(*writer);
        }
        DumpLinkPairs(*writer, false);
        for (const smart_ptr<I_KeyValueEx>& store : mDatabase.get_KeyValues()) {
            if (!store->get_IsTemporary()) {
                WriteStorePairs(*writer, *store);
            }
        }
    });
}

// The table

Dumpable_XML_Table::Dumpable_XML_Table(I_TableEx& inTable) : mTable(inTable) {}

// Takes the table as an argument, so the database can check a table without making a dumpable for
// it. Throws at the first field that cannot be carried and otherwise returns quietly. DumpField
// later takes the name of an enumeration's type from the same Prop_EnumType property that is
// tested here.
void Dumpable_XML_Table::CheckDumpable(I_TableEx& inTable) {
    for (const smart_ptr<I_FieldEx>& field : inTable.get_Fields()) {
        const EValueType type = field->get_Type();
        if (type == EValueType::kObjectsPtr) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "XML dump of object pointers");
        }
        if ((type == EValueType::kEnum8 || type == EValueType::kEnum16 || type == EValueType::kEnum) &&
            !GetObjectProperty<I_Type>(field->get_Properties().get(), Prop_EnumType::kName)) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "XML dump of an enumeration without its type");
        }
    }
}

void Dumpable_XML_Table::DumpStructure(I_Dumper& ioDumper) {
    Dumper_XML* writer = AsXml(ioDumper);
    if (!writer) {
        return;
    }
    const ETableKind kind = mTable.get_Storage()->get_TableKind();
    // A table of another kind than these two gets an empty TableKind, so the attribute is there in
    // every case.
    const std::u16string_view kindText = kind == ETableKind::kPermanent ? u"Permanent"
                                         : kind == ETableKind::kSystem  ? u"System"
                                                                        : u"";
    writer->WriteElement("BaseObjectDesc", {{"Name", mTable.get_Name()}, {"TableKind", kindText}}, [&] {
        writer->WriteSignedElement("FieldCount", mTable.get_FieldCount());
        if (const auto* locale = QueryAs<I_Localizable>(&mTable)) {
            WriteLocaleInfo(*writer, *locale, false);
        }
        WriteCustomProperties(*writer, mTable);
        for (const smart_ptr<I_FieldEx>& field : mTable.get_Fields()) {
            DumpField(*writer, *field);
        }
        // After the fields, because compound indexes and the primary key list their fields by
        // name.
        DumpConstraints(*writer);
        writer->WriteUnsignedElement("KeyValueCount", CountStores(mTable.get_KeyValues()));
        for (const smart_ptr<I_KeyValueEx>& store : mTable.get_KeyValues()) {
            if (!store->get_IsTemporary()) {
                WriteStoreDescription(*writer, *store, false);
            }
        }
    });
}

// Elements that depend on the field's type or settings are left out where they do not apply, so
// their absence has a meaning: a field without an Identity element is no identity field. The flags
// that apply to fields in general, such as Indexed and Nullable, are written whether they are true
// or false.
void Dumpable_XML_Table::DumpField(Dumper_XML& ioWriter, I_FieldEx& inField) const {
    const EValueType type = inField.get_Type();
    ioWriter.WriteElement("FieldDesc", {{"Name", inField.get_Name()}}, [&] {
        ioWriter.WriteTextElement("Type", TypeName(type));
        if (type == EValueType::kEnum8 || type == EValueType::kEnum16) {
            if (const auto enumType =
                    GetObjectProperty<I_Type>(inField.get_Properties().get(), Prop_EnumType::kName)) {
                ioWriter.WriteTextElement("TypeName", enumType->get_Name());
            }
        }
        ioWriter.WriteBoolElement("Indexed", inField.get_Indexed());
        // An index without a name gets no IndexName element, which tells it from a named one.
        if (inField.get_Indexed() && !inField.get_IndexName().isEmpty()) {
            ioWriter.WriteTextElement("IndexName", inField.get_IndexName());
        }
        // The foreign key makes this index again, and a constraint made of the flag would be one the
        // source does not have.
        if (IsIndexedForForeignKeyAlone(inField)) {
            ioWriter.WriteBoolElement("IndexedForForeignKey", true);
        }
        // Indexed and Unique tell of one constraint, under no name: a field may have an index constraint
        // beside its unique one, each named as it was made.
        for (const FieldKeyConstraint& constraint : GetFieldKeyConstraints(inField)) {
            ioWriter.WriteElement(
                "KeyConstraint",
                {{"Name", constraint.name},
                 {"Kind", constraint.kind == EConstraintKind::kUnique ? u"Unique" : u"Index"},
                 {"Level", constraint.level != EConstraintLevel::kColumn ? u"Table" : u"Field"}},
                [&] {
                    // The properties belong to the constraint itself, which is looked up by name
                    // in the field's table. The result is dereferenced without a test, so the
                    // names from GetFieldKeyConstraints have to be ones that the table knows.
                    WriteCustomProperties(
                        ioWriter,
                        *inField.get_TablePtr()->get_Constrainable().get_Constraint(constraint.name));
                });
        }
        // An identity field's values are unique without an index, so only its constraint tells of its
        // UNIQUE, which a foreign key to it needs.
        ioWriter.WriteBoolElement(
            "Unique", inField.get_Unique() ||
                          (inField.get_Identity() && FindFieldConstraint(inField, EConstraintKind::kUnique)));
        ioWriter.WriteBoolElement("Nullable", inField.get_Nullable());
        if (const auto* text = QueryAs<I_FldString>(&inField)) {
            ioWriter.WriteBoolElement("IndexByWords", text->get_IndexByWords());
        }
        ioWriter.WriteBoolElement("IndexHashed", inField.get_IndexHashed());
        // The three interfaces are tried in turn, so a field gets at most one Compressed element,
        // and a field with none of them gets none.
        if (const auto* blob = QueryAs<I_FldBlob>(&inField)) {
            ioWriter.WriteBoolElement("Compressed", blob->get_Compressed());
        } else if (const auto* variant = QueryAs<I_FldVariant>(&inField)) {
            ioWriter.WriteBoolElement("Compressed", variant->get_Compressed());
        } else if (const auto* array = QueryAs<I_FldArray>(&inField)) {
            ioWriter.WriteBoolElement("Compressed", array->get_Compressed());
        }
        if (inField.get_Identity()) {
            ioWriter.WriteSignedElement("Identity", 1);
        }
        if (const auto* pointer = QueryAs<I_FldObjectPtr>(&inField)) {
            const smart_ptr<I_Table> target = pointer->get_Target();
            // A pointer without a target still gets its Target element, with an empty text.
            ioWriter.WriteTextElement("Target", target ? target->get_Name() : String());
            ioWriter.WriteSignedElement("DeletionControl",
                                        static_cast<std::int64_t>(pointer->get_OnDeletion()));
            if (const auto* link = QueryAs<I_Link>(&inField)) {
                ioWriter.WriteTextElement("LinkName", link->get_Name());
            }
        }
        if (type == EValueType::kString || type == EValueType::kVarChar || type == EValueType::kFixedBinary ||
            type == EValueType::kVarBinary) {
            ioWriter.WriteUnsignedElement("MaxLength", inField.get_MaxLength());
        }
        if (const auto* blob = QueryAs<I_FldBlob>(&inField)) {
            ioWriter.WriteSignedElement("SegmentSize", blob->get_SegmentSize());
        }
        // An identity field may answer true to get_IsMethod as well; the Identity element
        // describes it already, so its text is not written.
        if (inField.get_IsMethod() && !inField.get_Identity()) {
            WriteValueElement(ioWriter, "Method", inField.get_MethodText());
        }
        if (const smart_ptr<I_IndexStyle> style = inField.get_IndexStyle();
            style && !style->get_IsTemporary()) {
            ioWriter.WriteTextElement("IndexStyleName", style->get_Name());
        }
        if (const auto* approximate = QueryAs<I_FldApproximate>(&inField)) {
            ioWriter.WriteSignedElement("Precision", approximate->get_Precision());
            ioWriter.WriteSignedElement("Scale", approximate->get_Scale());
        }
        if (const auto* array = QueryAs<I_FldArray>(&inField)) {
            ioWriter.WriteTextElement("ArrayItemsType", TypeName(array->get_ItemType()));
            ioWriter.WriteSignedElement("ArrayItemsCount", array->get_ItemCount());
        }
        // There are four outcomes: no value object writes no element, a null value writes the word
        // NULL, a text equal to that word writes the same with the Text attribute set to 1, and
        // another text goes through WriteValueElement. The null test comes first, so the text of a
        // null value does not matter.
        if (const smart_ptr<I_Value> value = inField.get_DefaultValue()) {
            // A text default of the four letters is told from the NULL default by its attribute.
            const String text = value->get_String();
            if (value->get_IsNull()) {
                ioWriter.WriteTextElement("DefaultValue", u"NULL");
            } else if (text == u"NULL") {
                ioWriter.WriteIndent();
                ioWriter.WriteAscii("<DefaultValue Text=\"1\">NULL</DefaultValue>");
                ioWriter.WriteNewLine();
            } else {
                WriteValueElement(ioWriter, "DefaultValue", text);
            }
        }
        if (!inField.get_DefaultExpression().isEmpty()) {
            WriteValueElement(ioWriter, "DefaultExpression", inField.get_DefaultExpression());
        }
        if (const auto* locale = QueryAs<I_Localizable>(&inField)) {
            WriteLocaleInfo(ioWriter, *locale, false);
        }
        WriteCustomProperties(ioWriter, inField);
    });
}

// Writes the check constraints, then the compound indexes, then the primary key. The first loop
// passes over constraints of other kinds: DumpField writes the unique and index constraints of
// single fields as KeyConstraint, and the primary key follows below.
void Dumpable_XML_Table::DumpConstraints(Dumper_XML& ioWriter) const {
    I_Constrainable& constraints = mTable.get_Constrainable();
    for (std::uint16_t position = 1; position <= constraints.get_ConstraintCount(); ++position) {
        const smart_ptr<I_Constraint> constraint = constraints.get_Constraint(position);
        if (!constraint || constraint->get_Kind() != EConstraintKind::kCheck ||
            constraint->get_IsTemporary()) {
            continue;
        }
        const std::u16string_view level =
            constraint->get_Level() != EConstraintLevel::kColumn ? u"Table" : u"Field";
        ioWriter.WriteElement(
            "CheckConstraint",
            {{"Name", constraint->get_Name()}, {"Level", level}, {"Text", constraint->get_ExpressionText()}},
            [&] { WriteCustomProperties(ioWriter, *constraint); });
    }
    // Generic over the key, because indexes and constraints offer the same two methods. A key on
    // the fields a and b gives "a,b,", with a comma after the last name too.
    const auto fieldList = [](const auto& inKey) {
        String names;
        for (std::uint16_t position = 1; position <= inKey.get_FieldCount(); ++position) {
            names.append(inKey.get_Field(position)->get_Name()).append(u',');
        }
        return names;
    };
    for (std::uint16_t position = 1; position <= mTable.get_CompoundIndexCount(); ++position) {
        const I_Index* index = mTable.get_CompoundIndex(position);
        ioWriter.WriteStartTag("CompoundIndex", {{"Name", index->get_Name()},
                                                 {"Unique", index->get_IsUnique() ? u"True" : u"False"},
                                                 {"Fields", fieldList(*index)}});
        ioWriter.WriteEndTag("CompoundIndex");
    }
    // A table without a primary key gives a null pointer, and then nothing is written.
    if (const I_Constraint* key = mTable.get_PrimaryKey(); key && !key->get_IsTemporary()) {
        // The key is a pointer to const, while WriteCustomProperties takes a reference that is not
        // const, so the body fetches the constraint again by its name.
        ioWriter.WriteElement(
            "PrimaryKey",
            {{"Name", key->get_Name()},
             {"Fields", fieldList(*key)},
             {"Level", key->get_Level() != EConstraintLevel::kColumn ? u"Table" : u"Field"}},
            [&] { WriteCustomProperties(ioWriter, *constraints.get_Constraint(key->get_Name())); });
    }
}

void Dumpable_XML_Table::DumpData(I_Dumper& ioDumper) {
    Dumper_XML* writer = AsXml(ioDumper);
    if (!writer) {
        return;
    }
    writer->WriteElement("BaseObjectData", {{"Name", mTable.get_Name()}}, [&] {
        writer->WriteUnsignedElement("RecordCount", mTable.get_RecordCount());
        // The records come before the pairs of the table's stores, and both stand inside the
        // element that names the table.
        DumpRecords(*writer);
        for (const smart_ptr<I_KeyValueEx>& store : mTable.get_KeyValues()) {
            if (!store->get_IsTemporary()) {
                WriteStorePairs(*writer, *store);
            }
        }
    });
}

namespace {

/// Reads the BLOB of the current record into ioData. Answers false, with a warning, where its data are
/// damaged, and the dump writes it as NULL; a failing disk fails the dump.
bool ReadBlob(I_TableEx& inTable, I_FieldEx& inField, I_FldBlob& inBlob, std::vector<std::uint8_t>& ioData) {
    try {
        // Sized for the announced length first, then set to the number of bytes that ReadData
        // answers. The buffer is the caller's and keeps its capacity, so the next BLOB needs no
        // allocation unless it is longer than those before it.
        ioData.resize(inBlob.get_DataSize());
        ioData.resize(inBlob.ReadData(ioData));
        return true;
    } catch (const xOSFileError&) {
        // Handlers are tried in order, so this one stands ahead of the general one, which would
        // otherwise treat a failing disk as damaged data.
        throw;
    } catch (const xException& error) {
        // Gives a text such as "T.Photo of RecID 5 is blanked: " with the error's own text behind
        // it. The number is that of the table's current record, so the record has to be loaded
        // when this runs.
        String text(inTable.get_Name());
        text += u'.';
        text += inField.get_Name();
        text += " of RecID ";
        text += std::to_string(inTable.get_RecID()).c_str();
        text += " is blanked: ";
        text += error.what();
        LogWarning("Unreadable value", text);
        return false;
    }
}

}  // namespace

namespace {

/// A text that every record puts in the same place, kept with room behind it so that it is copied eight
/// units at a step.
class RecordPiece {
public:
    // mSize is declared before mUnits, so it is initialised first and takes the length before the
    // text is moved away. The resize appends kStep zero units, which PutTo may read but which do
    // not count as text.
    explicit RecordPiece(std::u16string inText) : mSize(inText.size()), mUnits(std::move(inText)) {
        mUnits.resize(mSize + kStep);
    }

    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }

    /// Puts the text at outUnits, which has room for kStep units more than the text.
    char16_t* PutTo(char16_t* outUnits) const {
        // Copies whole steps, so up to seven units behind the text are overwritten with zeros. For
        // 11 units two steps copy 16, the answer points at unit 11, and the next piece put there
        // covers the surplus. An empty piece copies nothing.
        for (std::size_t at = 0; at < mSize; at += kStep) {
            std::memcpy(outUnits + at, mUnits.data() + at, kStep * sizeof(char16_t));
        }
        return outUnits + mSize;
    }

    // Eight units of two bytes are 16 bytes, the width of one SSE register. The room behind the
    // text and the slack in DumpRecords both go by this number.
    static constexpr std::size_t kStep = 8;

private:
    std::size_t mSize;
    std::u16string mUnits;
};

}  // namespace

namespace {

/// The texts of a run of records, taken from the reader for a thread that writes them while the reader goes
/// on to the next run.
class TextRun {
public:
    /// The reader's run, whose columns are all read as text.
    void Take(RecordBatchReader& ioRecords, std::size_t inColumnCount) {
        // The numbers are copied, since the reader's own give way to those of the next run. A
        // column has kRecordBatchSize flags in mNulls even when the run is shorter, so the flag of
        // column 2 and record 5 stands at 2 * kRecordBatchSize + 5. The vectors keep their
        // capacity from one run to the next.
        mRecIDs.assign(ioRecords.get_RecIDs().begin(), ioRecords.get_RecIDs().end());
        mTexts.resize(inColumnCount);
        mNulls.resize(inColumnCount * kRecordBatchSize);
        for (std::size_t i = 0; i < inColumnCount; ++i) {
            ioRecords.SwapTexts(i, mTexts[i],
                                std::span(mNulls).subspan(i * kRecordBatchSize, kRecordBatchSize));
        }
    }

    std::span<const RecID> get_RecIDs() const { return mRecIDs; }
    bool IsNull(std::size_t inColumn, std::size_t inIndex) const {
        return mNulls[inColumn * kRecordBatchSize + inIndex] != 0;
    }
    std::u16string_view Text(std::size_t inColumn, std::size_t inIndex) const {
        return mTexts[inColumn][inIndex];
    }

private:
    std::vector<RecID> mRecIDs;
    std::vector<std::uint8_t> mNulls;
    std::vector<TextBatch> mTexts;
};

}  // namespace

// A table with at least this many records, 64 full batches, may have its records formatted on a
// second thread; a shorter one is written on the calling thread. DumpRecords reads the variable
// once per call, so a change applies from the next table on.
std::uint64_t gXmlFormatAheadFrom = 64 * kRecordBatchSize;

// Reads the table in runs and writes a Record element per record: the RecID first, then an f
// element per value. There are three ways, from fast to general: a whole record in one
// reservation, a value in one reservation, and piece by piece through the writer. They have to
// give the same text, since lengths and names decide which is taken. A null value has no element
// and an empty one has an element without content, so the two stay apart. Method fields are left
// out.
void Dumpable_XML_Table::DumpRecords(Dumper_XML& ioWriter) const {
    struct Column {
        I_FieldEx* field;
        std::u16string name;
        I_FldBlob* blob;
        /// The indentation and "<f n="name"" of a name that needs no escape, written once for all records;
        /// empty for a name that is escaped as each record is written.
        RecordPiece start;
    };
    // The texts around the values, which are the same for every record.
    const std::u16string_view lineEnd = ioWriter.get_Indent() ? GetLineEnd(ioWriter.get_Style()) : u"";
    const auto indent = [&](std::uint16_t inLevel) {
        return std::u16string(ioWriter.get_Indent() ? inLevel : 0, u'\t');
    };
    // Read once and built into the pieces as tabs, so they are right as long as the records stand
    // at this level.
    const std::uint16_t level = ioWriter.get_Level();
    // The start tag of the RecID is closed here, because a record has a number in any case. The
    // start of a column stops before the closing bracket, since an empty value ends its tag in
    // another way.
    const RecordPiece recordStart(indent(level) + u"<Record>" + std::u16string(lineEnd) + indent(level + 1) +
                                  u"<f n=\"RecID\">");
    const RecordPiece recordEnd(indent(level) + u"</Record>" + std::u16string(lineEnd));
    const RecordPiece valueEnd(u"</f>" + std::u16string(lineEnd));
    const RecordPiece emptyEnd(u" />" + std::u16string(lineEnd));
    // Room behind the last piece put in place, for the units that PutTo overwrites beyond its
    // text.
    constexpr std::size_t kSlack = RecordPiece::kStep;
    std::vector<Column> columns;
    std::vector<RecordBatchReader::Column> reads;
    // columns and reads grow together, so an index means the same field in both of them and in the
    // reader.
    for (const smart_ptr<I_FieldEx>& field : mTable.get_Fields()) {
        if (!field->get_IsMethod()) {
            const EValueType type = field->get_Type();
            const std::u16string_view name = field->get_Name();
            columns.push_back(
                {field.get(), std::u16string(name),
                 IsBlobType(type) ? QueryAs<I_FldBlob>(field.get()) : nullptr,
                 RecordPiece(IsPlainText(name) ? indent(level + 1) + u"<f n=\"" + std::u16string(name) + u"\""
                                               : std::u16string())});
            // What is written as bytes is read through the current value; every other value as its text.
            const bool isBytes = IsBlobType(type) || type == EValueType::kFixedBinary ||
                                 type == EValueType::kVarBinary || type == EValueType::kVariant ||
                                 type == EValueType::kArray;
            reads.push_back({field.get(), isBytes ? EColumnRead::kRecord : EColumnRead::kText});
        }
    }
    std::vector<std::uint8_t> blobBuffer;
    String text;
    // Reserves the surplus that PutTo may overwrite but commits the text's own length, so the
    // surplus does not become output.
    const auto writePiece = [&](const RecordPiece& inPiece) {
        inPiece.PutTo(ioWriter.Reserve(inPiece.size() + kSlack));
        ioWriter.Commit(inPiece.size());
    };
    // An empty start marks a name that needs escaping; the start of a plain name cannot be empty,
    // as it holds the beginning of the tag. The slow way indents by the writer's level, so callers
    // raise it by one for the values.
    const auto writeStart = [&](const Column& inColumn) {
        if (!inColumn.start.empty()) {
            writePiece(inColumn.start);
            return;
        }
        ioWriter.WriteIndent();
        ioWriter.WriteAscii("<f n=\"");
        ioWriter.WriteEscaped(inColumn.name);
        ioWriter.WriteAscii("\"");
    };
    // Answers true for an empty text and has then written nothing: the start tag is still open,
    // and the caller has to end it with emptyEnd instead of valueEnd.
    const auto writeText = [&](std::u16string_view inText) {
        if (inText.empty()) {
            return true;
        }
        ioWriter.WriteAscii(">");
        WriteValueText(ioWriter, inText);
        return false;
    };
    // A value of a run is put in place with the texts around it where its most is known to fit.
    const std::size_t mostAround = std::max(valueEnd.size(), emptyEnd.size()) + 1 + kSlack;
    // Answers false, with nothing reserved or written, for a name that needs escaping or a value
    // whose bound goes beyond kMostReserved; the caller then writes the value in pieces.
    // PutValueText reads past the end of its text, so inText has to come from a batch.
    const auto putValue = [&](const Column& inColumn, std::u16string_view inText) {
        if (inColumn.start.empty() ||
            inColumn.start.size() + ValueTextRoom(inText.size()) + mostAround > Dumper::kMostReserved) {
            return false;
        }
        char16_t* const room =
            ioWriter.Reserve(inColumn.start.size() + ValueTextRoom(inText.size()) + mostAround);
        char16_t* out = inColumn.start.PutTo(room);
        if (inText.empty()) {
            out = emptyEnd.PutTo(out);
        } else {
            *out++ = u'>';
            out += PutValueText(inText, out);
            out = valueEnd.PutTo(out);
        }
        // The reservation was an upper bound; what counts as written is the distance that out has
        // really moved.
        ioWriter.Commit(static_cast<std::size_t>(out - room));
        return true;
    };
    // A record whose values are all texts of the run, under names that need no escape, is put in place at
    // once where its most is known to fit.
    const bool arePlainNames =
        std::ranges::none_of(columns, [](const Column& inColumn) { return inColumn.start.empty(); });
    // Adds up the bound of the whole record first and writes afterwards, so an answer of false
    // leaves nothing behind and writeTextRecord can start the record over. Relies on
    // arePlainNames: it does not look for an empty start, and a column with one would lose its
    // name.
    const auto putRecord = [&](const auto& inRecords, std::size_t inRecord) {
        std::size_t most =
            recordStart.size() + kMaxIntegerTextLength + valueEnd.size() + recordEnd.size() + kSlack;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (!inRecords.IsNull(i, inRecord)) {
                most +=
                    columns[i].start.size() + ValueTextRoom(inRecords.Text(i, inRecord).size()) + mostAround;
            }
        }
        if (most > Dumper::kMostReserved) {
            return false;
        }
        char16_t* const room = ioWriter.Reserve(most);
        char16_t* out = recordStart.PutTo(room);
        out = WritePadded(inRecords.get_RecIDs()[inRecord], 1, out);
        out = valueEnd.PutTo(out);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (inRecords.IsNull(i, inRecord)) {
                continue;
            }
            // The batch's texts may be read past their ends, as PutValueText does.
            const std::u16string_view text = inRecords.Text(i, inRecord);
            out = columns[i].start.PutTo(out);
            if (text.empty()) {
                out = emptyEnd.PutTo(out);
            } else {
                *out++ = u'>';
                out += PutValueText(text, out);
                out = valueEnd.PutTo(out);
            }
        }
        out = recordEnd.PutTo(out);
        ioWriter.Commit(static_cast<std::size_t>(out - room));
        return true;
    };
    // A value that cannot be read is written blank, with a warning that names it, so that a damaged table
    // can be dumped; a failing disk still fails the dump.
    struct TolerantReading {
        // Declared before was, whose initialiser reads the old mark through it. The constructor's
        // body then sets the mark, and the destructor puts the old one back, also when an
        // exception ends the dump. The object is made before the reader and so outlives it.
        I_Table& table;
        bool was = table.get_HasMark();
        explicit TolerantReading(I_Table& ioTable) : table(ioTable) { table.put_HasMark(true); }
        ~TolerantReading() { table.put_HasMark(was); }
    } tolerant(mTable);
    // A record whose values are all texts is written from them alone, without the table: where the file is
    // long enough, from a copy of the run's texts on one of the kernel's threads while the next run is read.
    const auto writeTextRecord = [&](const auto& inRecords, std::size_t inRecord) {
        if (putRecord(inRecords, inRecord)) {
            return;
        }
        {
            char16_t* const room =
                ioWriter.Reserve(recordStart.size() + kMaxIntegerTextLength + valueEnd.size() + kSlack);
            char16_t* out = recordStart.PutTo(room);
            out = WritePadded(inRecords.get_RecIDs()[inRecord], 1, out);
            out = valueEnd.PutTo(out);
            ioWriter.Commit(static_cast<std::size_t>(out - room));
        }
        // Raised for writeStart, whose slow way indents by the level; the pieces hold their own
        // tabs.
        ioWriter.LevelInc();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (inRecords.IsNull(i, inRecord)) {
                continue;
            }
            // The batch's texts may be read past their ends, as PutValueText does.
            const std::u16string_view value = inRecords.Text(i, inRecord);
            if (!putValue(columns[i], value)) {
                writeStart(columns[i]);
                // writeText runs before the piece is written, as its answer picks the ending.
                writePiece(writeText(value) ? emptyEnd : valueEnd);
            }
        }
        ioWriter.LevelDec();
        writePiece(recordEnd);
    };
    RecordBatchReader records(mTable, reads);
    const bool goesAhead = mTable.get_RecordCount() >= gXmlFormatAheadFrom;
    // The two take turns: while the job writes the texts of one, the loop fills the other.
    std::array<TextRun, 2> runs;
    std::size_t nextRun = 0;
    // Declared after the runs and the lambdas that its job uses, so it is destroyed before them.
    AheadJob ahead;
    while (records.ReadNext()) {
        // Decided anew for each run: one loaded column, or one name that needs escaping, sends the
        // run through the general loop below. A table without columns to write counts as texts,
        // and its records hold the RecID alone.
        bool areTexts = arePlainNames;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            areTexts = areTexts && !records.IsLoaded(i);
        }
        if (areTexts && goesAhead) {
            // The run that the job before the last wrote is free again.
            TextRun& run = runs[nextRun];
            nextRun ^= 1;
            run.Take(records, columns.size());
            // Stands after Take, so that reading and copying overlap with the writing, and before
            // Start, so that one job at a time uses the writer and the runs come out in their
            // order.
            ahead.Finish();
            // texts is bound to the element of runs, which outlives this pass of the loop as the
            // job may do.
            ahead.Start([&, &texts = run] {
                for (std::size_t record = 0; record < texts.get_RecIDs().size(); ++record) {
                    writeTextRecord(texts, record);
                }
            });
            continue;
        }
        // This thread writes next, so the job of an earlier run has to be done: the writer is
        // shared, and the records have to keep their order. The call is also made where no job was
        // started.
        ahead.Finish();
        for (std::size_t record = 0; record < records.get_RecIDs().size(); ++record) {
            // Reached for a table below the threshold; the texts are written straight from the
            // reader, without the copy.
            if (areTexts) {
                writeTextRecord(records, record);
                continue;
            }
            // Makes the record current in the table, on which the values read through column.field
            // and the number in ReadBlob's warning depend.
            records.Load(record);
            {
                char16_t* const room =
                    ioWriter.Reserve(recordStart.size() + kMaxIntegerTextLength + valueEnd.size() + kSlack);
                char16_t* out = recordStart.PutTo(room);
                out = WritePadded(records.get_RecIDs()[record], 1, out);
                out = valueEnd.PutTo(out);
                ioWriter.Commit(static_cast<std::size_t>(out - room));
            }
            ioWriter.LevelInc();
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const Column& column = columns[i];
                // A run can mix both sorts: a column read as text comes from the batch, and a
                // loaded one from its field below.
                if (!records.IsLoaded(i)) {
                    if (records.IsNull(i, record)) {
                        continue;
                    }
                    // The batch's texts may be read past their ends, as PutValueText does.
                    const std::u16string_view value = records.Text(i, record);
                    if (!putValue(column, value)) {
                        writeStart(column);
                        writePiece(writeText(value) ? emptyEnd : valueEnd);
                    }
                    continue;
                }
                if (column.field->get_IsNull()) {
                    continue;
                }
                // A BLOB's data are read only here, so its damage is met here, and blanked as the record's.
                if (column.blob && !ReadBlob(mTable, *column.field, *column.blob, blobBuffer)) {
                    continue;
                }
                // The element starts after the null test and the reading of the BLOB, so that a
                // value skipped there leaves no open tag. A blanked BLOB therefore looks like a
                // null in the dump, while a BLOB of no bytes gets an empty element.
                writeStart(column);
                const EValueType type = column.field->get_Type();
                bool isEmpty = false;
                if (column.blob) {
                    isEmpty = blobBuffer.empty();
                    if (!isEmpty) {
                        ioWriter.WriteAscii(">");
                        WriteHex(ioWriter, blobBuffer);
                    }
                } else if (type == EValueType::kFixedBinary || type == EValueType::kVarBinary ||
                           type == EValueType::kVariant || type == EValueType::kArray) {
                    const I_Value* value = column.field->get_Value();
                    // A missing value object counts as no bytes and gives an empty element.
                    const I_Value::Bytes data = value ? value->get_Data() : I_Value::Bytes();
                    isEmpty = data.empty();
                    if (!isEmpty) {
                        ioWriter.WriteAscii(">");
                        WriteHex(ioWriter, {data.data(), data.size()});
                    }
                } else {
                    // Reached for values that are not written as bytes but that the reader still
                    // reports as loaded. They go through writeText and not putValue, which needs a
                    // text that can be read past its end. The String is kept from value to value
                    // and cleared before each.
                    const I_Value* value = column.field->get_Value();
                    text.clear();
                    if (value) {
                        value->AppendString(text);
                    }
                    isEmpty = writeText(text.view());
                }
                // For an empty value the start tag is still open, so the ending closes the element
                // within it.
                ioWriter.WriteAscii(isEmpty ? " />" : "</f>");
                ioWriter.WriteNewLine();
            }
            ioWriter.LevelDec();
            writePiece(recordEnd);
        }
    }
    // Waits for the job of the last run, which uses locals of this function; DumpData also goes on
    // to write the stores' pairs with the same writer.
    ahead.Finish();
}

}  // namespace ork
