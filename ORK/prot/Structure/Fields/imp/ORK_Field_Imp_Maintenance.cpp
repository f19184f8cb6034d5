/*
 * Rebuilds a field's indexes, moves its data into new files, and checks and repairs those files. A
 * conversion fills a temporary working field for the same column, whose files are deleted if the
 * work fails; ConvertToType takes them over only after everything has succeeded. Diagnosis covers
 * index and files separately and turns unreadable files into a reported failure, so that it can go
 * on with other objects. CheckFilesCanBeRepaired makes the same open check but throws instead.
 */
#include <string_view>

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"
#include "ORK/prot/Structure_Storage/VarCharFile/ORK_VarCharFile.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Field/ORK_ColumnOperations.h"
#include "ORK/publ/Field/ORK_FieldFactory.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Storage/ORK_I_DatabaseStorage.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/Streams/TextStreams.h"

namespace ork {
namespace {

/// Runs inWork, and removes the working field's files when it fails.
template <class Work>
void WorkOn(Field_Imp& ioWorking, Work&& inWork) {
    // Create stands inside the try, so files left by a creation that failed halfway are removed as
    // well. The exception goes on to the caller.
    try {
        ioWorking.get_Storage().Create();
        inWork();
    } catch (const std::exception&) {
        ioWorking.get_Storage().DeleteFiles();
        throw;
    }
}

/// Throws when two records hold the same value.
void CheckValuesAreUnique(FldStorage& ioStorage) {
    // The working field was made without this flag. It has to be set before the temporary index is
    // built, as building that index is the check itself: it throws on a duplicate. The index is
    // then of no further use and is dropped.
    ioStorage.SetFlags(kFieldUnique);
    ioStorage.MakeTemporaryIndex();
    ioStorage.DropTemporaryIndex();
}

}  // namespace

// Indexes

void Field_Imp::Reindex() {
    // With the database closed this warns and does nothing, while RebuildIndexes does nothing
    // silently.
    if (get_IsDatabaseOpen()) {
        mStorage->Reindex();
    } else {
        LogWarning("Can not reindex field - database is not open", mName);
    }
}

void Field_Imp::RebuildIndexes() {
    if (get_IsDatabaseOpen()) {
        mStorage->RebuildIndex();
        // Compound indexes hold this field's values too and would not match them after a change to
        // the column.
        mTable->ReindexCompoundIndexesOf(*this);
    }
}

// New files for the same column

smart_ptr<Field_Imp> Field_Imp::MakeWorkingField(FieldFlags inFlags, I_PropertyContainer& inProperties) {
    const auto working = DynamicCast<Field_Imp>(CreateFieldByType(mName, mType));
    // The working field has neither index nor uniqueness while it is filled; ConvertToType checks
    // for duplicates in one go after the copy.
    working->InitTemporary(*mTable, mType, inFlags & ~(kFieldIndexed | kFieldUnique), &inProperties);
    working->CopySettingsFrom(*this);
    // The new files must be written with the same encryption as the old ones, since they serve the
    // same column.
    working->put_Encryptors(get_Encryptor(), get_Decryptor());
    return working;
}

void Field_Imp::ConvertToType(I_PropertyContainer& inProperties) {
    // A field without files has no stored values to convert.
    if (!mStorage->get_HasFiles()) {
        return;
    }
    // Comes before the working field exists, so a failure here leaves no files to clean up.
    CheckEncryptionKeyOfOwner();
    const smart_ptr<Field_Imp> working = MakeWorkingField(get_Flags(), inProperties);
    WorkOn(*working, [&] {
        CopyFieldValues(*working, *this);
        if (get_Unique()) {
            CheckValuesAreUnique(*working->mStorage);
        }
    });
    // Reached only if the copy and the check for duplicates did not throw. Until then the field
    // keeps its old files.
    mStorage->TakeFilesFrom(*working->mStorage);
}

void Field_Imp::ConvertOldDataFile(const std::function<void(LogicalFile_Imp&, FldStorage&)>& inCopy) {
    // A method is calculated and has no data file.
    if (get_IsMethod()) {
        return;
    }
    const smart_ptr<Field_Imp> working = MakeWorkingField(get_Flags() & ~kFieldNullable, *get_Properties());
    WorkOn(*working, [&] {
        // ConvertDataFile hands over the old file, and the lambda adds the working storage, so
        // inCopy sees both sides of the conversion.
        mStorage->ConvertDataFile(*working->mStorage,
                                  [&](LogicalFile_Imp& inOld) { inCopy(inOld, *working->mStorage); });
    });
}

// Repair and diagnosis

void Field_Imp::FlushEx(bool inForce) {
    const std::int64_t writes = mStatistics.Get(Field_Statistics::kWriteValue);
    // Nothing is done without a write since the last repair: if 12 writes were noted then and the
    // counter still says 12, the call ends here. Fields without files or with read-only storage
    // are left alone too.
    if (writes == mWritesAtLastRepair || !mStorage->get_HasFiles() || mStorage->get_IsReadOnly()) {
        return;
    }
    if (inForce || mTable->get_DatabasePtr()->get_Storage()->Diagnose(nullptr, EVerboseLevel::kVeryHigh)) {
        // Noted before the repair, so a repair that throws is not tried again until the field has
        // been written to.
        mWritesAtLastRepair = writes;
        RepairFiles();
    }
}

LiveRecords Field_Imp::get_LiveRecords() const {
    // The set is made once, at this call, and the function shares ownership of it. It can
    // therefore outlive this method, but does not follow records added or deleted later.
    return {get_BaseTable().get_PhysicalRecordCount(),
            [records = CopyAsBitSet(nullptr)](RecID inRecID) { return records->Include(inRecID); }};
}

bool Field_Imp::Diagnose(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) {
    const StExplainItem step(ioExplain, get_DiagnoseKind(), mName, u"Diagnose");
    // DIAGNOSE titles every field: its title is made in one block, not in a copy for each part.
    constexpr std::u16string_view kHead = u"Field: ";
    constexpr std::u16string_view kTypeHead = u" , type ";
    const String type = get_TypeString();
    String title;
    title.reserve(static_cast<int>(kHead.size() + kTypeHead.size()) + mName.length() + type.length());
    title.append(kHead).append(mName).append(kTypeHead).append(type);
    DiagnoseReporter section(ioReport, inLevel, EDiagnoseSection::kField, std::move(title));
    // Both results are computed before they are combined, so a damaged index does not keep the
    // files from being checked and reported.
    const bool isIndexSound = DiagnoseIndex(ioReport, inLevel, step.get());
    const bool areFilesSound = get_IsMethod() || DiagnoseReadableFiles(ioReport, inLevel, step.get());
    return section.put_Result(isIndexSound && areFilesSound);
}

bool Field_Imp::DiagnoseReadableFiles(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) {
    // Files that a lost or damaged volume left unreadable throw when they are read: that is what the check
    // found, and the diagnosis goes on with the other objects.
    try {
        CheckFilesAreOpen();
        return DiagnoseFiles(ioReport, inLevel, ioExplain);
    } catch (const xException& error) {
        // The report is optional; without one the failure shows in the result alone.
        if (ioReport) {
            *ioReport << "Files of field " << mName << " cannot be read: " << error.get_ErrorString() << '\n';
        }
        return false;
    }
}

void Field_Imp::CheckFilesAreOpen() const {
    // Every read of a stored field goes through its files, so a field whose files could not be made or found
    // when its table was opened cannot be read at all.
    mStorage->get_DataFile();
    if (!mStorage->get_Exists()) {
        throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mTable->get_Name() + "." + mName);
    }
}

void Field_Imp::CheckFilesCanBeRepaired() {
    if (get_IsMethod()) {
        // A method has no files that could need a repair.
        return;
    }
    try {
        // Tries beforehand everything that the repair will read. A failure is thrown again as a
        // database error that names the table and the field, with the first error's text at its
        // end.
        CheckFilesAreOpen();
        ReadWhatRepairFilesNeeds();
    } catch (const xException& error) {
        throw xDBError(ERR_DB_ERROR,
                       "the files of field " + mTable->get_Name() + "." + mName +
                           " cannot be read, which REPAIR does not mend: " + error.get_ErrorString());
    }
}

bool Field_Imp::DiagnoseIndex(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) {
    I_Index* index = mStorage->get_Index(false);
    // A field without an index counts as sound, and adds no step to the explanation.
    if (!index) {
        return true;
    }
    const StExplainItem step(ioExplain, u"Field.Index", mName, u"Diagnose");
    return index->Diagnose(ioReport, inLevel);
}

bool Field_Imp::DiagnoseShort(I_OStream* ioReport, EVerboseLevel inLevel) {
    return Diagnose(ioReport, inLevel, nullptr);
}

bool Field_Imp::DiagnoseLocation(I_Location* inLocation, EVerboseLevel inLevel) {
    return DiagnoseLocationEx(inLocation, inLevel, nullptr);
}

bool Field_Imp::DiagnoseLocationEx(I_Location* inLocation, EVerboseLevel inLevel, Node_Explain* ioExplain) {
    // Without a location the check still runs in full, and just its result is returned.
    if (!inLocation) {
        return Diagnose(nullptr, inLevel, ioExplain);
    }
    const smart_ptr<I_OStream> report = CreateTextStreamOnFile(CreateOrOpenTextFile(inLocation));
    // Kept in a variable so that the report is flushed before the method returns.
    const bool isSound = Diagnose(report.get(), inLevel, ioExplain);
    report->Flush();
    return isSound;
}

}  // namespace ork
