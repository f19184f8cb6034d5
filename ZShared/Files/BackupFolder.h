#pragma once

#include "ZShared/Files/Location.h"

namespace ork {

/// The folder of one backup while it is filled. It starts under a name of its own beneath the parent, and
/// takes the name of the local time, such as "20240105_090307" for 5 January 2024 at 9:03:07, only once the
/// files in it are complete: a folder of that form is always a whole backup. A second backup in the same
/// second waits for the next one rather than share the name.
///
/// Until Commit, the files copied into it and the folder itself are removed when the object goes, so that a
/// backup that fails leaves nothing behind.
class BackupFolder : noncopyable {
public:
    /// The parent must exist.
    explicit BackupFolder(smart_ptr<I_Location> inParent);
    ~BackupFolder();

    /// Where the copies go until Commit.
    smart_ptr<I_Location> get_Location() const { return mFolder; }

    /// Syncs every file in the folder and the folder, then gives it its time-stamped name, and answers it.
    smart_ptr<I_Location> Commit();

    /// The name of a backup made at that moment of local time.
    static String MakeName(int inYear, int inMonth, int inDay, int inHour, int inMinute, int inSecond);

private:
    void RemoveAll() noexcept;

    smart_ptr<I_Location> mParent;
    smart_ptr<I_Location> mFolder;
    bool mIsCommitted = false;
};

}  // namespace ork
