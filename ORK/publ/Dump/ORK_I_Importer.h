#pragma once

#include <cstdint>

#include "ZShared/Objects/Unknown.h"

namespace ork {

class ArraySet;
class I_Location;
class I_PropertyContainer;
class I_TableEx;

/// Reads one source in one format and adds a record to one table for each of its lines; or, made without
/// a table, only looks at the source's first line. Made by the factory of its format kind for a single
/// import, and opens its source at once. Nothing else may use the table meanwhile.
class I_Importer : public Interface<I_Importer, 951> {
public:
    /// Null when the importer only analyses.
    virtual I_TableEx* get_Table() const = 0;

    /// The most records that an import adds; kNoBound when there is none.
    static constexpr std::uint32_t kNoBound = 0xFFFFFFFF;
    virtual std::uint32_t get_MaxRecordsToImport() const = 0;

    /// Counts the columns of the first line, and leaves the importer at the start of the source again.
    virtual void Analyse() = 0;
    virtual std::uint32_t get_ColumnCount() const = 0;

    /// The source's length in bytes.
    virtual std::uint64_t get_InputSize() const = 0;
    virtual bool CanImport() const = 0;

    /// Takes the next line and adds its record, unless it is the header. A value or record that the table
    /// refuses is a warning and the line's number joins the failed lines; an error of reading the source
    /// leaves the call. False at the end of the source.
    virtual bool ImportRecord() = 0;

    /// The RecIDs added, in the order of their lines.
    virtual smart_ptr<ArraySet> get_ImportedRecords() const = 0;
    /// The numbers, from 0 with the header, of the lines of which something was refused, once for each
    /// refusal; null when nothing was.
    virtual smart_ptr<ArraySet> get_FailedLines() const = 0;
};

/// Makes the importer of one format kind, or none when the kind has no importer here. ioTable is null for
/// an analysis; inOptions may be null.
using ImporterFactory = smart_ptr<I_Importer> (*)(I_TableEx* ioTable, const I_Location& inSource,
                                                  const I_PropertyContainer* inOptions);

/// Enters a format kind; the first registration of a kind stays, and a later one answers false.
bool RegisterImporterFactory(std::uint32_t inKind, ImporterFactory inFactory);

/// The importer of the kind, or none when the kind is not registered or its factory makes none.
smart_ptr<I_Importer> CreateImporter(std::uint32_t inKind, const I_Location& inSource, I_TableEx* ioTable,
                                     const I_PropertyContainer* inOptions);

/// The delimited-text importer of kind 0 (see Import).
smart_ptr<I_Importer> CreateImporter_Text(I_TableEx* ioTable, const I_Location& inSource,
                                          const I_PropertyContainer* inOptions);

/// The kinds that the kernel knows: 0 is delimited text; 1 and 2 are entered but make no importer.
/// Start-up calls the first, shutdown the second.
void RegisterImporterFactories();
void UnregisterImporterFactories();

}  // namespace ork
