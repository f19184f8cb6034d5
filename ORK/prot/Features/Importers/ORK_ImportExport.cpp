/*
 * Gives tables and cursors their export and import calls, and tables their dumps, which go on to
 * the table's database. Exports and imports come down to free functions that have an exporter or
 * importer made for a kind number, run it in a task on the calling thread and return a count of
 * records. The members' imports pass through ImportInto first, which sets the record bound and
 * directs the thread's messages to the result. A kind that nothing serves ends in an exception,
 * not in a count of 0.
 */
#include "ORK/prot/Features/Importers/ORK_ImportTasks.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Dump/ORK_DelimitedText.h"
#include "ORK/publ/Dump/ORK_Dumper.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Sql/ORK_I_Cursor.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/I_RowSet.h"

namespace ork {
namespace {

// Reached both when no factory is registered for the kind and when its factory returns null; for
// kind 1 the error carries "1".
[[noreturn]] void ThrowUnservedKind(std::uint32_t inKind) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED_EXPORT_FORMAT, String().addULLong(inKind));
}

/// Sends the warnings and outputs of the calling thread's work to a result for its lifetime, and then
/// gives the lists that were there before back.
class StImportMessages : noncopyable {
public:
    explicit StImportMessages(const ImportResult& inResult)
        : mWarnings(gWarnings), mTunes(gTunes), mOutputs(gOutputs) {
        // The initialisers have to save the thread's lists before this call replaces them. Tunes
        // get no list while the object lives.
        InitQueryOptions(inResult.get_Warnings(), nullptr, inResult.get_Outputs());
    }
    // Runs on an exception too, so a failed import does not leave the thread writing into the
    // result's lists.
    ~StImportMessages() { InitQueryOptions(mWarnings, mTunes, mOutputs); }

private:
    const ImportResult::Messages mWarnings;
    const ImportResult::Messages mTunes;
    const ImportResult::Messages mOutputs;
};

/// The road of the table's and the cursor's imports, which hand their messages to the result.
smart_ptr<ImportResult> ImportInto(I_TableEx& ioTable, std::uint16_t inResultKind, std::uint32_t inKind,
                                   const I_Location& inSource, I_PropertyContainer& ioOptions,
                                   std::int32_t inMaxRecords) {
    const auto result = MakeRef<ImportResult>(inResultKind);
    // Checked before the options are touched, so a missing source leaves the caller's container as
    // it was.
    if (!inSource.get_Exists()) {
        throw xOSFileError(ERR_OS_FILE_NOT_FOUND, inSource.get_Path());
    }
    // A second import with the same options takes its own bound, not the first one's.
    if (const smart_ptr<I_Property> bound = ioOptions.get_Property(Prop_MaxRecordsToImport::kName)) {
        // The container is the caller's own and keeps the bound after the import. A call with 10
        // adds the property; a following call with 0 finds it here and sets it to 0, which means
        // no bound.
        bound->put_Long(inMaxRecords);
    } else {
        ioOptions.Add(MakeRef<Prop_MaxRecordsToImport>(inMaxRecords));
    }
    const StImportMessages messages(*result);
    result->put_AsULong(Import(inKind, ioTable, inSource, &ioOptions));
    return result;
}

// Throws for a cursor without a table as well as for one whose table is of another class, since
// the cast gives null for both. The reference holds no count of its own, so something else must
// keep the table alive while it is used.
I_TableEx& RowsOf(const zsql::I_Cursor& inCursor) {
    auto* table = dynamic_cast<I_TableEx*>(inCursor.get_Table().get());
    if (!table) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Export");
    }
    return *table;
}

// A table without a database, or with one of another class, is reported under the table's name.
I_DatabaseEx& DatabaseOf(const I_TableEx& inTable) {
    auto* database = dynamic_cast<I_DatabaseEx*>(inTable.get_Database().get());
    if (!database) {
        throw xDBError(ERR_DB_NOT_FOUND, inTable.get_Name());
    }
    return *database;
}

}  // namespace

std::uint32_t Export(std::uint32_t inKind, I_TableEx& ioTable, const I_Location& inTarget,
                     const I_PropertyContainer* inOptions) {
    const smart_ptr<I_Exporter> exporter = CreateExporter(inKind, ioTable, inTarget, inOptions);
    if (!exporter) {
        ThrowUnservedKind(inKind);
    }
    const auto task = MakeRef<Task_Exporter>(exporter, ioTable, u"Export");
    task->Execute();
    // Reached only when the whole run succeeded: an exception from Execute leaves the exporter
    // uncommitted.
    exporter->Commit();
    // The count is taken from the table's records after the run, not from a tally of the lines
    // written.
    return CountOf(task->get_AffectedRecords());
}

std::uint32_t Import(std::uint32_t inKind, I_TableEx& ioTable, const I_Location& inSource,
                     const I_PropertyContainer* inOptions) {
    const smart_ptr<I_Importer> importer = CreateImporter(inKind, inSource, &ioTable, inOptions);
    if (!importer) {
        ThrowUnservedKind(inKind);
    }
    const auto task = MakeRef<Task_Importer>(importer, ioTable, u"Import");
    task->Execute();
    return CountOf(task->get_AffectedRecords());
}

std::uint32_t ImportAnalyse(std::uint32_t inKind, const I_Location& inSource,
                            const I_PropertyContainer* inOptions) {
    // No table is given, and no task is made: the importer only examines the source, so no records
    // are added and no database is flushed.
    const smart_ptr<I_Importer> importer = CreateImporter(inKind, inSource, nullptr, inOptions);
    if (!importer) {
        ThrowUnservedKind(inKind);
    }
    importer->Analyse();
    return importer->get_ColumnCount();
}

std::uint32_t zsql::I_Cursor::Export(std::uint32_t inKind, const I_Location& inTarget,
                                     const I_PropertyContainer* inOptions) {
    // The qualification is needed, as a plain Export inside the member would find the member
    // itself.
    return ork::Export(inKind, RowsOf(*this), inTarget, inOptions);
}

smart_ptr<ImportResult> zsql::I_Cursor::Import(std::uint16_t inResultKind, std::uint32_t inKind,
                                               const I_Location& inSource, I_PropertyContainer& ioOptions,
                                               std::int32_t inMaxRecords) {
    return ImportInto(RowsOf(*this), inResultKind, inKind, inSource, ioOptions, inMaxRecords);
}

std::uint32_t zsql::I_Cursor::Import(std::uint32_t inKind, const I_Location& inSource,
                                     I_PropertyContainer& ioOptions, std::int32_t inMaxRecords) {
    // Result kind 0 selects the overload that returns a full result; only its count is passed on,
    // not the messages collected with it.
    return Import(0, inKind, inSource, ioOptions, inMaxRecords)->get_AsULong();
}

std::uint32_t I_TableEx::Export(std::uint32_t inKind, const I_Location& inTarget,
                                const I_PropertyContainer* inOptions) {
    return ork::Export(inKind, *this, inTarget, inOptions);
}

smart_ptr<ImportResult> I_TableEx::Import(std::uint16_t inResultKind, std::uint32_t inKind,
                                          const I_Location& inSource, I_PropertyContainer& ioOptions,
                                          std::int32_t inMaxRecords) {
    return ImportInto(*this, inResultKind, inKind, inSource, ioOptions, inMaxRecords);
}

std::uint32_t I_TableEx::Import(std::uint32_t inKind, const I_Location& inSource,
                                I_PropertyContainer& ioOptions, std::int32_t inMaxRecords) {
    return Import(0, inKind, inSource, ioOptions, inMaxRecords)->get_AsULong();
}

void I_TableEx::Dump(I_Location& inTarget, EDumpFormat inFormat, EDumpData inData, bool inIndent,
                     OS_Type inStyle, const String& inEncoding) {
    DatabaseOf(*this).DumpTable(*this, inTarget, inFormat, inData, inIndent, inStyle, inEncoding);
}

void I_TableEx::LoadDump(I_Location& inDump, EDumpFormat inFormat, const String& inEncoding) {
    DatabaseOf(*this).LoadTableDump(*this, inDump, inFormat, inEncoding);
}

}  // namespace ork
