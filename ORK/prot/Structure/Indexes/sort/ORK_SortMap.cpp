#include "ORK/prot/Structure/Indexes/sort/ORK_SortMap.h"

#include "ORK/prot/Structure/Indexes/Iterators/ORK_Index_Iterator.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Storage/ORK_StorageTypes.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"

namespace ork {
namespace {

/// The rank of RecID r is at place r - 1.
using Ranks = std::vector<std::uint32_t>;

class SM_OnArray final : public SM_Imp {
public:
    explicit SM_OnArray(Ranks inRanks) : mRanks(std::move(inRanks)) {}

    std::uint32_t get_RecordCount() const override { return static_cast<std::uint32_t>(mRanks.size()); }
    std::uint64_t get_Size() const override { return 0; }

    void GetKeys(std::span<const RecID> inRecIDs, std::span<std::uint64_t> outKeys) override {
        std::ranges::transform(inRecIDs, outKeys.begin(), [this](RecID inRecID) {
            return inRecID - 1 < mRanks.size() ? mRanks[inRecID - 1] : 0;
        });
    }

private:
    Ranks mRanks;
};

/// A file without a header that holds one Rank for each RecID, and outlives the opening of the database.
template <class Rank>
class SM_OnFile final : public SM_Imp {
public:
    /// Opens the file or, when ranks are given, creates it with them.
    SM_OnFile(smart_ptr<I_File> inFile, const Ranks* inRanks) : mFile(CreateLogicalFile(std::move(inFile))) {
        if (!inRanks) {
            mFile->Open();
            return;
        }
        mFile->Create();
        mFile->put_Length(inRanks->size() * sizeof(Rank));
        for (std::size_t place = 0; place < inRanks->size(); ++place) {
            mFile->WriteNumber(place * sizeof(Rank), static_cast<Rank>((*inRanks)[place]));
        }
        mFile->Flush();
    }

    std::uint32_t get_RecordCount() const override {
        return static_cast<std::uint32_t>(get_Size() / sizeof(Rank));
    }
    std::uint64_t get_Size() const override { return mFile->get_Length(); }

    void GetKeys(std::span<const RecID> inRecIDs, std::span<std::uint64_t> outKeys) override {
        std::ranges::transform(inRecIDs, outKeys.begin(), [this](RecID inRecID) {
            return inRecID == 0 ? Rank{0}
                                : mFile->ReadNumber<Rank>(std::uint64_t{inRecID - 1} * sizeof(Rank));
        });
    }

private:
    smart_ptr<LogicalFile_Imp> mFile;
};

/// Null for a field whose map is kept in memory.
smart_ptr<I_File> MakeSortMapFile(const I_FieldEx& inField) {
    const I_TableEx* table = inField.get_TablePtr();
    I_TableStorage* storage = table ? table->get_Storage() : nullptr;
    if (!storage || inField.get_BaseField() != &inField || table->get_IsTemporary() ||
        storage->get_StorageType() != EStorageType::kDisk || storage->get_IsReadOnly()) {
        return nullptr;
    }
    return storage->CreateFile(EFileKind::kSortMap, inField.get_ID());
}

/// A rank is as wide as the value where that is narrower than four bytes.
std::unique_ptr<SM_Imp> CreateSortMapOnFile(const I_FieldEx& inField, smart_ptr<I_File> inFile,
                                            const Ranks* inRanks) {
    switch (inField.get_Value()->get_FixedIndexSize()) {
        case sizeof(std::uint8_t):
            return std::make_unique<SM_OnFile<std::uint8_t>>(std::move(inFile), inRanks);
        case sizeof(std::uint16_t):
            return std::make_unique<SM_OnFile<std::uint16_t>>(std::move(inFile), inRanks);
        default: return std::make_unique<SM_OnFile<std::uint32_t>>(std::move(inFile), inRanks);
    }
}

Ranks ReadRanks(Index_Imp& inIndex, std::uint32_t inRecordCount) {
    Ranks ranks(inRecordCount);
    Index_Iterator records(inIndex);
    std::uint32_t rank = 0;
    bool isNewKey = true;
    for (RecID recID = records.FirstRecord(); recID != 0; recID = records.NextRecord(&isNewKey)) {
        if (recID > inRecordCount) {
            inIndex.Fail(ERR_INDEX_CORRUPTED);
        }
        rank += isNewKey ? 1 : 0;
        ranks[recID - 1] = rank;
    }
    return ranks;
}

void BuildSortMap(const I_FieldEx& inField, Index_Imp& ioIndex, std::uint32_t inRecordCount) {
    Ranks ranks = ReadRanks(ioIndex, inRecordCount);
    smart_ptr<I_File> file = MakeSortMapFile(inField);
    if (!file) {
        ioIndex.put_SortMap(std::make_unique<SM_OnArray>(std::move(ranks)));
        return;
    }
    try {
        ioIndex.put_SortMap(CreateSortMapOnFile(inField, std::move(file), &ranks));
    } catch (const xException&) {
        // A file of the right length would be taken for a whole map.
        ioIndex.ThrowOutSortMap();
        throw;
    }
}

}  // namespace

SM_Imp* GetSortMap(I_FieldEx& inField, Index_Imp& ioIndex, bool inBuild) {
    if (!ioIndex.get_SortMap()) {
        if (smart_ptr<I_File> file = MakeSortMapFile(inField); file && file->get_Exists()) {
            ioIndex.put_SortMap(CreateSortMapOnFile(inField, std::move(file), nullptr));
        }
    }
    const std::uint32_t recordCount = inField.get_TablePtr()->get_PhysicalRecordCount();
    if (ioIndex.get_SortMap() && ioIndex.get_SortMap()->get_RecordCount() != recordCount) {
        ioIndex.ThrowOutSortMap();
    }
    if (!ioIndex.get_SortMap() && inBuild && ioIndex.get_KeysAreWholeValues()) {
        BuildSortMap(inField, ioIndex, recordCount);
    }
    return ioIndex.get_SortMap();
}

void ThrowOutStoredSortMap(const I_FieldEx& inField) {
    if (const smart_ptr<I_File> file = MakeSortMapFile(inField); file && file->get_Exists()) {
        file->ThrowOut();
    }
}

}  // namespace ork
