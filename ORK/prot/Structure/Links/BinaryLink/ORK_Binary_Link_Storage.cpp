/*
 * Manages the files behind the link's two partner stores and the link's own settings in the
 * schema. MakeStores builds both stores, each over a file chosen by side and by column or index;
 * Create and Open then act on those files, while Close and ThrowOut also drop the stores, which
 * marks the link as closed. LoadOwnValues ends by opening the link. ConvertOldStorage needs an
 * open link, because it copies old pairs into the current columns. Diagnose checks the indexes
 * first and then compares the two stores with each other.
 */
#include "ORK/prot/Structure/Links/BinaryLink/ORK_Binary_Link_Imp.h"

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/prot/Structure/Links/BinaryLink/ORK_MirrorCheck.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Storage/ORK_I_DatabaseStorage.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork {

using enum ELinkSide;

namespace {

/// How the files of one side are numbered and named.
struct SideFiles {
    // The four numbers differ, so a side's index and column can exist together. ConvertOldStorage
    // relies on that: for the left side it reads file 0 while it fills file 2.
    std::uint16_t indexNumber;
    std::uint16_t columnNumber;
    const char* indexPrefix;
};

constexpr SideFiles FilesOf(ELinkSide inSide) {
    return inSide == kLeft ? SideFiles{0, 2, "binary_link_left_"} : SideFiles{1, 3, "binary_link_right_"};
}

}  // namespace

// The files

/// The indexes hold data that nothing could rebuild, so they too go to a volume that is journalled.
smart_ptr<I_File> Binary_Link_Imp::MakeFile(std::uint16_t inNumber) const {
    if (mStorageType == EStorageType::kRAM) {
        return CreateMemoryFile();
    }
    // A system link goes to the main volume even when it is temporary; this role counts only for
    // the others.
    const EVolumeRole ordinaryRole = get_IsTemporary() ? EVolumeRole::kTemporary : EVolumeRole::kData;
    const smart_ptr<I_Volume> volume =
        get_DatabaseEx().get_Storage()->get_Volume(get_IsSystem() ? EVolumeRole::kMain : ordinaryRole);
    if (!volume) {
        throw xInsufficientError(ERR_INSUFFICIENT_RESOURCES);
    }
    return volume->MakeFile(MakeFileIdentity(static_cast<std::uint32_t>(get_ID()),
                                             static_cast<std::uint16_t>(ESchemaItem::kLink), inNumber));
}

smart_ptr<I_Index> Binary_Link_Imp::MakeIndex(ELinkSide inSide, EIndexKind inKind) const {
    const SideFiles files = FilesOf(inSide);
    // The id serves the index and its name only. The file is found by the link's id and the side's
    // number, so an index made with another id still reaches the same file.
    const std::int32_t id = get_DatabaseEx().get_NextIndexID(get_IsTemporary());
    return CreateIndex(inKind, nullptr, Value_ulong(), MakeFile(files.indexNumber), id,
                       files.indexPrefix + ToString(id));
}

void Binary_Link_Imp::MakeStores() {
    const auto makeStore = [this](ELinkSide inSide) -> std::unique_ptr<PartnerStore> {
        // In a many-to-one link the left records have one partner each, so the left side gets a
        // column in file 2 and the right side an index in file 1.
        if (HasColumn(inSide)) {
            return std::make_unique<PartnerColumn>(MakeFile(FilesOf(inSide).columnNumber));
        }
        return std::make_unique<PartnerIndex>(MakeIndex(inSide, GetIndexKind(inSide)));
    };
    // The old stores go before new ones are made over the same files. If making either one throws,
    // both stay null, which get_HasStores counts on when it looks at the first alone.
    mStores = {};
    mStores = {makeStore(kLeft), makeStore(kRight)};
}

void Binary_Link_Imp::ForEachFile(void (I_Storage::*inOperation)()) const {
    // StoreOf throws while the link is closed, so the operation is skipped then.
    if (get_HasStores()) {
        (StoreOf(kLeft).get_Storage().*inOperation)();
        (StoreOf(kRight).get_Storage().*inOperation)();
    }
}

std::uint64_t Binary_Link_Imp::get_Size() const {
    std::uint64_t size =
        get_HasStores() ? StoreOf(kLeft).get_Storage().get_Size() + StoreOf(kRight).get_Storage().get_Size()
                        : 0;
    for (const smart_ptr<I_KeyValueEx>& store : mKeyValues.get_Stores()) {
        size += store->get_Size();
    }
    return size;
}

void Binary_Link_Imp::Create() {
    MakeStores();
    ForEachFile(&I_Storage::Create);
}

void Binary_Link_Imp::Open() {
    if (get_HasStores()) {
        return;
    }
    MakeStores();
    for (const std::unique_ptr<PartnerStore>& store : mStores) {
        if (I_Storage& file = store->get_Storage(); file.get_Exists()) {
            file.Open();
        } else {
            // A column that older files do not have yet starts out empty here, ready for
            // ConvertOldStorage to fill.
            file.Create();
        }
    }
}

void Binary_Link_Imp::Close() {
    // Runs on leaving the method, after the files are closed, and also when closing one of them
    // throws.
    const StOnExit forget([this] { mStores = {}; });
    for (const smart_ptr<I_KeyValueEx>& store : mKeyValues.get_Stores()) {
        store->Close();
    }
    ForEachFile(&I_Storage::Close);
}

void Binary_Link_Imp::Flush() {
    ForEachFile(&I_Storage::Flush);
    for (const smart_ptr<I_KeyValueEx>& store : mKeyValues.get_Stores()) {
        store->Flush();
    }
    Count(Link_Statistics::kFlush);
}

void Binary_Link_Imp::ThrowOut() {
    const StOnExit forget([this] { mStores = {}; });
    ForEachFile(&I_Storage::ThrowOut);
}

/// Older files keep a unique index where there is now a column.
void Binary_Link_Imp::ConvertOldStorage() {
    for (const ELinkSide side : {kLeft, kRight}) {
        if (!HasColumn(side)) {
            continue;
        }
        PartnerIndex old(MakeIndex(side, EIndexKind::kUnique));
        if (old.get_Storage().get_Exists()) {
            old.get_Storage().Open();
            old.ForEachPair([&](RecID inRecID, RecID inPartner) { StoreOf(side).Add(inRecID, inPartner); });
            // The old index goes only after all its pairs are copied; the next call then finds no
            // file and does nothing.
            old.get_Storage().ThrowOut();
        }
    }
}

bool Binary_Link_Imp::Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) {
    DiagnoseReporter section(ioReport, inLevel, EDiagnoseSection::kTable, "BinaryLink: " + get_Name());
    // A link whose settings damage made unloadable was never opened: that is what the check finds.
    if (!get_HasStores()) {
        if (ioReport) {
            *ioReport << "Files of link " << get_Name() << " cannot be read: the link could not be loaded.\n";
        }
        return section.put_Result(false);
    }
    bool areIndexesSound = true;
    for (const ELinkSide side : {kLeft, kRight}) {
        // Without a report the first bad index settles the result; with one, both are examined so
        // that the report is complete.
        if (!HasColumn(side) && (areIndexesSound || ioReport)) {
            areIndexesSound &=
                static_cast<PartnerIndex&>(StoreOf(side)).get_Storage().Diagnose(ioReport, inLevel);
        }
    }
    // The pairs of a damaged index cannot be read.
    if (!areIndexesSound) {
        return section.put_Result(false);
    }

    bool isSound = true;
    // When just one side has a column, that column is checked against the index first. In a
    // one-to-many link that is the right side.
    const ELinkSide first = HasColumn(kRight) && !HasColumn(kLeft) ? kRight : kLeft;
    for (const ELinkSide side : {first, Opposite(first)}) {
        if (isSound || ioReport) {
            // Both directions are needed, because a pass walks the pairs of the second store and
            // can miss a pair that only the first one holds.
            isSound &= CheckStoreMirrors(StoreOf(side), StoreOf(Opposite(side)), *TableOf(Opposite(side)),
                                         ioReport, inLevel);
        }
    }
    return section.put_Result(isSound);
}

// The schema

void Binary_Link_Imp::StoreOwnValues() {
    Link_Imp::StoreOwnValues();
    StoreTableID(ESchemaItem::kLinkLeftTable, mLeftTable);
    StoreTableID(ESchemaItem::kLinkRightTable, mRightTable);
    StoreNumber(ESchemaItem::kLinkLeftType, mLeftType);
    StoreNumber(ESchemaItem::kLinkRightType, mRightType);
    StoreNumber(ESchemaItem::kLinkStorageType, mStorageType);
    StoreTableID(ESchemaItem::kLinkOwner, mOwner);
    // Stored as a yes or no, not as the value of the enumeration.
    StoreNumber(ESchemaItem::kLinkStorageKind, get_IsSystem());
}

void Binary_Link_Imp::LoadOwnValues() {
    Link_Imp::LoadOwnValues();
    // The types and the storage settings are const and set on construction, so of these members
    // only the owner is read back.
    mOwner = GetStoredTable(ESchemaItem::kLinkOwner);
    if (get_IsStatic()) {
        CheckStoredProperties();
    }
    Open();
}

}  // namespace ork
