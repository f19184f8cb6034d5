#pragma once

#include <cstdint>

#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_Location;
class I_PropertyContainer;
class I_TableEx;

/// Writes the records of one table to one target in one format, the table's current record at a time.
/// Made by the factory of its format kind for a single export; nothing else may move the table's current
/// record meanwhile.
class I_Exporter : public Interface<I_Exporter, 553> {
public:
    /// Called once, before any record: what comes ahead of the records, such as a signature and a header.
    virtual void ExportHeader() = 0;
    /// The table's current record.
    virtual void ExportRecord() = 0;
    /// Writes every record of the table, in RecID order, by reading them itself, and answers true; or
    /// answers false at once, as an exporter that writes them only through ExportRecord does.
    virtual bool ExportAllRecords() { return false; }
    /// Puts what was written in the target's place. An exporter released without it leaves the target as
    /// it was.
    virtual void Commit() = 0;
};

/// Makes the exporter of one format kind, or none when the kind has no exporter here. inOptions may be null.
using ExporterFactory = smart_ptr<I_Exporter> (*)(I_TableEx& ioTable, const I_Location& inTarget,
                                                  const I_PropertyContainer* inOptions);

/// Enters a format kind; the first registration of a kind stays, and a later one answers false.
bool RegisterExporterFactory(std::uint32_t inKind, ExporterFactory inFactory);

/// The exporter of the kind, or none when the kind is not registered or its factory makes none.
smart_ptr<I_Exporter> CreateExporter(std::uint32_t inKind, I_TableEx& ioTable, const I_Location& inTarget,
                                     const I_PropertyContainer* inOptions);

/// The delimited-text exporter of kind 0 (see Export). It checks the encoding, then makes its file beside
/// the target.
smart_ptr<I_Exporter> CreateExporter_Text(I_TableEx& ioTable, const I_Location& inTarget,
                                          const I_PropertyContainer* inOptions);

/// The kinds that the kernel knows: 0 is delimited text; 1 and 2 are entered but make no exporter.
/// Start-up calls the first, shutdown the second.
void RegisterExporterFactories();
void UnregisterExporterFactories();

}  // namespace ork
