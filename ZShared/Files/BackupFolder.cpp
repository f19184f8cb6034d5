/*
 * Fills a backup under a random temporary name and renames it once its files are synced. The
 * constructor makes the folder, callers copy into get_Location(), and Commit syncs, picks a free
 * time-stamped name and renames. The destructor removes the folder unless the rename was done.
 */
#include "ZShared/Files/BackupFolder.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Platform/Clock.h"
#include "ZShared/Platform/FileSystem.h"

namespace ork {
namespace {

/// No backup has this form, so neither a restore nor a list of backups takes it for one.
String MakeUnfinishedName() {
    std::random_device random;
    const std::uint64_t tag = (std::uint64_t{random()} << 32) | random();
    char name[40];
    std::snprintf(name, sizeof name, "~unfinished-%016llx", static_cast<unsigned long long>(tag));
    return String(name);
}

}  // namespace

BackupFolder::BackupFolder(smart_ptr<I_Location> inParent)
    : mParent(std::move(inParent)), mFolder(mParent->get_Child(MakeUnfinishedName())) {
    GetFileSystem().CreateFolder(mFolder->get_Path().toUtf8());
}

BackupFolder::~BackupFolder() {
    if (!mIsCommitted) {
        RemoveAll();
    }
}

void BackupFolder::RemoveAll() noexcept {
    // Runs while the error that stopped the backup passes, and that error is the one to report.
    try {
        I_FileSystem& disk = GetFileSystem();
        const std::string folder = mFolder->get_Path().toUtf8();
        for (const std::string& name : disk.ListFolder(folder)) {
            disk.Remove(folder + "/" + name);
        }
        disk.RemoveFolder(folder);
    } catch (const xException&) {
    }
}

// Zero-padded fields make names sort as text in order of time.
String BackupFolder::MakeName(int inYear, int inMonth, int inDay, int inHour, int inMinute, int inSecond) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d", inYear, inMonth, inDay, inHour, inMinute,
                  inSecond);
    return String(name);
}

smart_ptr<I_Location> BackupFolder::Commit() {
    I_FileSystem& disk = GetFileSystem();
    const std::string folder = mFolder->get_Path().toUtf8();
    // The contents are synced before the rename; in the other order a crash could leave a
    // time-stamped folder with incomplete files.
    for (const std::string& name : disk.ListFolder(folder)) {
        disk.Open(folder + "/" + name, EOpenMode::kRead)->Sync();
    }
    disk.SyncFolder(folder);

    smart_ptr<I_Location> named;
    for (;;) {
        const LocalTime now = GetLocalTime();
        named = mParent->get_Child(MakeName(now.year, now.month, now.day, now.hour, now.minute, now.second));
        if (disk.GetEntryKind(named->get_Path().toUtf8()) == EEntryKind::kMissing) {
            break;
        }
        // At 250 ms past the second this sleeps 751 ms, ending 1 ms into the next second, which
        // gives another name.
        std::this_thread::sleep_for(std::chrono::milliseconds(1001 - now.millisecond));
    }
    disk.Rename(folder, named->get_Path().toUtf8());
    // Set only after Rename returns, so that a failed rename still cleans up, and before the last
    // sync, whose failure must not start a removal.
    mIsCommitted = true;
    disk.SyncFolder(mParent->get_Path().toUtf8());
    return named;
}

}  // namespace ork
