#pragma once

#include <cstdint>

#include "ORK/publ/Dump/ORK_Dumper.h"

namespace ork {

class Dumper_XML;
class I_DatabaseEx;
class I_FieldEx;
class I_TableEx;

/// Writes a whole database into an XML dump: its description (settings, locale, custom properties,
/// sequences, index styles, tables, views, procedures, triggers), the records of its system tables as the
/// structure's data, and the records of its user tables. Temporary objects are left out. The database
/// outlives the object.
///
/// Kinds of object that this dump does not carry yet make the dump fail with ERR_FEATURE_NOT_SUPPORTED,
/// naming them, before anything reaches the target, rather than be lost without a word.
/// From how many records on a table's records are written on one of the kernel's workers, a run at a time,
/// while the calling thread reads the next run. Tests make it small to have threads take part in small dumps.
extern std::uint64_t gXmlFormatAheadFrom;

class Dumpable_XML_Database final : public RefCounted<I_Dumpable> {
public:
    explicit Dumpable_XML_Database(I_DatabaseEx& inDatabase);

    void DumpStructure(I_Dumper& ioDumper) override;
    void DumpStructureData(I_Dumper& ioDumper) override;
    void DumpData(I_Dumper& ioDumper) override;

    /// Refuses what the dump cannot carry.
    void CheckDumpable() const;

private:
    void DumpSettings(Dumper_XML& ioWriter) const;
    void DumpSequences(Dumper_XML& ioWriter) const;
    void DumpTypes(Dumper_XML& ioWriter) const;
    void DumpIndexStyles(Dumper_XML& ioWriter) const;
    void DumpLinks(Dumper_XML& ioWriter) const;
    void DumpLinkPairs(Dumper_XML& ioWriter, bool inSystem) const;
    void DumpViews(Dumper_XML& ioWriter) const;
    void DumpStoredProcedures(Dumper_XML& ioWriter) const;
    void DumpTriggers(Dumper_XML& ioWriter) const;

    I_DatabaseEx& mDatabase;
};

/// Writes one table: its description (fields, checks, compound indexes, primary key) and its records.
/// The table outlives the object.
class Dumpable_XML_Table final : public RefCounted<I_Dumpable> {
public:
    explicit Dumpable_XML_Table(I_TableEx& inTable);

    void DumpStructure(I_Dumper& ioDumper) override;
    void DumpStructureData(I_Dumper&) override {}
    void DumpData(I_Dumper& ioDumper) override;

    static void CheckDumpable(I_TableEx& inTable);

private:
    void DumpField(Dumper_XML& ioWriter, I_FieldEx& inField) const;
    void DumpConstraints(Dumper_XML& ioWriter) const;
    void DumpRecords(Dumper_XML& ioWriter) const;

    I_TableEx& mTable;
};

/// Writes the document of a database or of a table around the dumpable's parts, in the order that the
/// dumper's EDumpData asks for: the byte-order mark, the declaration and the envelope.
void WriteXmlDatabaseDocument(Dumper_XML& ioWriter, I_Dumpable& ioDatabase);
void WriteXmlTableDocument(Dumper_XML& ioWriter, I_Dumpable& ioTable);

/// Custom properties, as "CustomProperty" elements whose one attribute is named after the property.
void WriteCustomProperties(Dumper_XML& ioWriter, I_Unknown& inObject);

}  // namespace ork
