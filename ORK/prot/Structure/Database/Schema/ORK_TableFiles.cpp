#include "ORK/prot/Structure/Database/Schema/ORK_TableFiles.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "ORK/prot/LowLevel/Volume/ORK_VolumeOnFile.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_I_Encryptable.h"
#include "ORK/publ/Storage/ORK_I_DatabaseStorage.h"
#include "ORK/publ/Storage/ORK_I_Volume.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

/// Where a system table keeps its files, as its storage chooses.
constexpr EVolumeRole kRoles[] = {EVolumeRole::kMain, EVolumeRole::kIndex};

/// A longer file is not read whole in one call, and no copy of it is kept.
constexpr std::uint64_t kLongestFile = std::numeric_limits<std::uint32_t>::max();

smart_ptr<I_Volume> VolumeOf(const I_TableEx& inTable, EVolumeRole inRole) {
    const I_DatabaseStorage* storage = inTable.get_DatabasePtr()->get_Storage();
    return storage ? storage->get_Volume(inRole) : nullptr;
}

bool IsEncrypted(I_TableEx& inTable) {
    const auto* table = QueryAs<I_EncryptableEx>(&inTable);
    const auto* database = QueryAs<I_Encryptable>(inTable.get_DatabasePtr());
    return !table || !database || table->get_Encryptor() || table->get_Decryptor() ||
           database->get_IsEncrypted() || database->get_IsStructureEncrypted();
}

}  // namespace

std::optional<TableFiles::Key> TableFiles::KeyOf(I_TableEx& inTable) {
    const I_TableStorage* storage = inTable.get_Storage();
    if (!storage || storage->get_StorageType() == EStorageType::kRAM || IsEncrypted(inTable)) {
        return std::nullopt;
    }
    const smart_ptr<I_Volume> main = VolumeOf(inTable, EVolumeRole::kMain);
    const smart_ptr<I_Volume> index = VolumeOf(inTable, EVolumeRole::kIndex);
    if (!dynamic_cast<VolumeOnFile*>(main.get()) || !dynamic_cast<VolumeOnFile*>(index.get()) ||
        !main->get_IsOpen() || !index->get_IsOpen() || main->get_NeedSwap() || index->get_NeedSwap()) {
        return std::nullopt;
    }
    return Key{static_cast<std::uint32_t>(inTable.get_ID()), main->get_SegmentSize(),
               index->get_SegmentSize(), main == index};
}

TableFiles TableFiles::ReadSegments(I_TableEx& inTable) {
    return Read(inTable, false);
}

TableFiles TableFiles::ReadWhole(I_TableEx& inTable) {
    return Read(inTable, true);
}

TableFiles TableFiles::Read(I_TableEx& inTable, bool inWhole) {
    TableFiles files;
    const auto owner = static_cast<std::uint32_t>(inTable.get_ID());
    const smart_ptr<I_Volume> main = VolumeOf(inTable, EVolumeRole::kMain);
    for (const EVolumeRole role : kRoles) {
        const smart_ptr<I_Volume> volume = VolumeOf(inTable, role);
        const auto* onFile = dynamic_cast<const VolumeOnFile*>(volume.get());
        // Where one volume plays both parts, its files are listed once.
        if (!onFile || (role != EVolumeRole::kMain && volume == main)) {
            continue;
        }
        for (VolumeOnFile::FileSegments& stored : onFile->ListSegmentsOf(owner)) {
            File file{role, stored.identity, std::move(stored.segments)};
            if (inWhole) {
                const smart_ptr<I_File> source = volume->MakeFile(file.identity);
                source->Open();
                file.length = source->get_Length();
                if (file.length <= kLongestFile) {
                    file.bytes.resize(file.length);
                    source->Read(file.bytes.data(), 0, static_cast<std::uint32_t>(file.length));
                }
                source->Close();
            }
            files.mFiles.push_back(std::move(file));
        }
    }
    return files;
}

std::span<const std::uint32_t> TableFiles::AddedSegments(const File& inNow, const File& inCreated) {
    return std::span(inNow.segments).subspan(std::min(inCreated.segments.size(), inNow.segments.size()));
}

bool TableFiles::CanFollow(const TableFiles& inCreated) const {
    const std::size_t count = mFiles.size();
    if (count != inCreated.mFiles.size()) {
        return false;
    }
    // The runs of added segments of each volume, each as its first and last segment.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs[std::size(kRoles)];
    for (std::size_t i = 0; i < count; ++i) {
        const File& now = mFiles[i];
        const File& created = inCreated.mFiles[i];
        if (now.role != created.role || now.identity != created.identity || now.bytes.size() != now.length ||
            now.segments.size() < created.segments.size() ||
            !std::ranges::equal(std::span(now.segments).first(created.segments.size()), created.segments)) {
            return false;
        }
        const std::span<const std::uint32_t> added = AddedSegments(now, created);
        if (!added.empty()) {
            if (std::ranges::adjacent_find(added, std::ranges::greater_equal{}) != added.end()) {
                return false;
            }
            runs[now.role == EVolumeRole::kMain ? 0 : 1].emplace_back(added.front(), added.back());
        }
    }
    return std::ranges::all_of(runs, [](auto& ioRuns) {
        std::ranges::sort(ioRuns);
        return std::ranges::adjacent_find(ioRuns, [](const auto& inLeft, const auto& inRight) {
                   return inLeft.second >= inRight.first;
               }) == ioRuns.end();
    });
}

void TableFiles::WriteInto(I_TableEx& ioTable, const TableFiles& inCreated) const {
    // The files that take no segment first, then those that do, by the first that they took.
    std::vector<std::size_t> order(mFiles.size());
    std::iota(order.begin(), order.end(), 0);
    const auto firstAdded = [&](std::size_t inFile) {
        const std::span<const std::uint32_t> added = AddedSegments(mFiles[inFile], inCreated.mFiles[inFile]);
        return added.empty() ? 0 : added.front();
    };
    std::ranges::stable_sort(order, {}, firstAdded);
    for (const std::size_t position : order) {
        const File& file = mFiles[position];
        const smart_ptr<I_Volume> volume = VolumeOf(ioTable, file.role);
        if (!volume) {
            throw xOSFileError(ERR_OS_FILE_NOT_OPEN, ioTable.get_Name());
        }
        const smart_ptr<I_File> target = volume->MakeFile(file.identity);
        target->Open();
        target->Write(file.bytes.data(), 0, static_cast<std::uint32_t>(file.bytes.size()));
        target->Close();
    }
}

}  // namespace ork
