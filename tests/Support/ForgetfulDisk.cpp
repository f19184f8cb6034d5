/*
 * Keeps a record in memory of what would outlast a power cut, and rebuilds the real files from it
 * on Restart. The hooks, called by the base class around each change, note writes and lengths as
 * unsynced until the file is synced. Names are tracked apart from contents: a file that was made,
 * removed or renamed is settled only by a sync of its folder. The real files hold every change at
 * once, so they show the loss only after Restart.
 */
#include "tests/Support/ForgetfulDisk.h"

#include <algorithm>
#include <filesystem>

namespace ork::test {
namespace {

constexpr std::size_t kSectorSize = 512;

/// One spelling for each file, whichever the engine uses.
std::string Normalize(const std::filesystem::path& inPath) {
    return std::filesystem::absolute(inPath).lexically_normal();
}

// Only kReordered and kTorn draw a number; the other two are settled without touching ioRandom.
bool Survives(ELoss inLoss, Random& ioRandom) {
    return inLoss == ELoss::kNothing || (inLoss != ELoss::kEverything && ioRandom.Value() < 0.5);
}

void Overwrite(std::string& ioFile, std::uint64_t inPosition, std::string_view inBytes) {
    // A write beyond the end fills the gap with zeros: 4 bytes at 16 in a 10-byte file make it 20
    // long, with zeros from 10 to 15.
    ioFile.resize(std::max(ioFile.size(), inPosition + inBytes.size()));
    ioFile.replace(inPosition, inBytes.size(), inBytes);
}

void OverwriteSomeSectors(std::string& ioFile, std::uint64_t inPosition, std::string_view inBytes,
                          Random& ioRandom) {
    while (!inBytes.empty()) {
        // The first piece runs only to the next sector boundary: 1000 bytes at 700 split into 324,
        // 512 and 164.
        const std::string_view sector = inBytes.substr(0, kSectorSize - inPosition % kSectorSize);
        if (Survives(ELoss::kTorn, ioRandom)) {
            Overwrite(ioFile, inPosition, sector);
        }
        inPosition += sector.size();
        inBytes.remove_prefix(sector.size());
    }
}

}  // namespace

void ForgetfulDisk::Restart(ELoss inLoss, std::uint32_t inSeed) {
    // Closes the real files before they are removed and written anew below.
    DisconnectFiles();
    Random random(inSeed, 0);
    std::map<std::string, bool> renamed;
    for (const auto& [from, to] : mRenames) {
        const bool survives = Survives(inLoss, random);
        // Both names share one decision, so that a renamed file comes back under the old name or
        // the new one, not under both or neither.
        renamed[from] = survives;
        renamed[to] = survives;
    }
    for (const auto& [path, entry] : mEntries) {
        get_Real().Remove(path);
        const auto decided = renamed.find(path);
        const bool survives = decided != renamed.end() ? decided->second : Survives(inLoss, random);
        // A null side means that no file had that name, so the path stays removed.
        if (const auto& contents = survives ? entry.current : entry.synced) {
            const std::string bytes = GetSurvivingBytes(*contents, inLoss, random);
            get_Real().Open(path, EOpenMode::kCreate)->Write(bytes.data(), 0, bytes.size());
        }
    }
    mEntries.clear();
    mRenames.clear();
    StopFailing();
}

std::string ForgetfulDisk::GetSurvivingBytes(const Contents& inContents, ELoss inLoss, Random& ioRandom) {
    std::string file = inContents.synced;
    for (const Change& change : inContents.unsynced) {
        // A torn write is decided sector by sector; a change of length has no sectors and survives
        // whole or not at all.
        if (change.bytes && inLoss == ELoss::kTorn) {
            OverwriteSomeSectors(file, change.position, *change.bytes, ioRandom);
        } else if (!Survives(inLoss, ioRandom)) {
            continue;
        } else if (change.bytes) {
            Overwrite(file, change.position, *change.bytes);
        } else {
            file.resize(change.position);
        }
    }
    return file;
}

void ForgetfulDisk::OnAboutToChange(const std::string& inPath) {
    const auto [entry, isNew] = mEntries.try_emplace(Normalize(inPath));
    // Only the first sight of a path takes a snapshot; a later one would mix unsynced bytes into
    // the synced state.
    if (!isNew || GetEntryKind(inPath) != EEntryKind::kFile) {
        return;
    }
    auto contents = std::make_shared<Contents>();
    contents->synced.resize(GetFileLength(inPath));
    // Goes to the real file system, since this disk's own Open would wait for the lock that is
    // already held here.
    get_Real().Open(inPath, EOpenMode::kRead)->Read(contents->synced.data(), 0, contents->synced.size());
    entry->second = {contents, contents};
}

void ForgetfulDisk::OnCreated(const std::string& inPath) {
    if (FindContents(inPath)) {
        // Emptying an existing file is an unsynced change like others, so its old bytes can come
        // back.
        OnLengthSet(inPath, 0);
    } else {
        mEntries[Normalize(inPath)].current = std::make_shared<Contents>();
    }
}

void ForgetfulDisk::OnRemoved(const std::string& inPath) {
    // The synced side stays, so the file can return until its folder is synced.
    mEntries[Normalize(inPath)].current.reset();
}

void ForgetfulDisk::OnRenamed(const std::string& inFrom, const std::string& inTo) {
    // A folder's files are not followed: they are made and synced again under its new name.
    const auto from = mEntries.find(Normalize(inFrom));
    if (from == mEntries.end()) {
        return;
    }
    // Inserting into a std::map leaves the iterator from valid. The new name shares the contents,
    // so later writes reach the file whichever name survives.
    mEntries[Normalize(inTo)].current = from->second.current;
    from->second.current.reset();
    mRenames.emplace_back(Normalize(inFrom), Normalize(inTo));
}

void ForgetfulDisk::OnWritten(const std::string& inPath, std::uint64_t inPosition, std::string_view inBytes) {
    if (Contents* contents = FindContents(inPath)) {
        contents->unsynced.push_back({inPosition, std::string(inBytes)});
    }
}

void ForgetfulDisk::OnLengthSet(const std::string& inPath, std::uint64_t inLength) {
    if (Contents* contents = FindContents(inPath)) {
        contents->unsynced.push_back({inLength, std::nullopt});
    }
}

void ForgetfulDisk::OnSynced(const std::string& inPath) {
    if (Contents* contents = FindContents(inPath)) {
        Random unused(0, 0);
        // Applies every change in order. The name is not settled by this: a new file in an
        // unsynced folder can still vanish whole.
        contents->synced = GetSurvivingBytes(*contents, ELoss::kNothing, unused);
        contents->unsynced.clear();
    }
}

void ForgetfulDisk::OnFolderSynced(const std::string& inPath) {
    const auto isInFolder = [&](const std::string& inEntry) {
        // Matches direct children only: for folder /a, the entry /a/b gives /a/b again, but /a/b/c
        // gives /a/c and is passed over.
        return Normalize(inPath / std::filesystem::path(inEntry).filename()) == inEntry;
    };
    for (auto& [path, entry] : mEntries) {
        if (isInFolder(path)) {
            entry.synced = entry.current;
        }
    }
    std::erase_if(mRenames, [&](const auto& inRename) { return isInFolder(inRename.second); });
}

ForgetfulDisk::Contents* ForgetfulDisk::FindContents(const std::string& inPath) {
    const auto entry = mEntries.find(Normalize(inPath));
    return entry == mEntries.end() ? nullptr : entry->second.current.get();
}

}  // namespace ork::test
