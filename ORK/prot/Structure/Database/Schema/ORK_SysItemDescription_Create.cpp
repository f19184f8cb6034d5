// A new database's item descriptions: written row by row by the first new database of a key, and copied
// from the files that it wrote by the next.

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "ORK/prot/Structure/Database/Schema/ORK_SysItemDescription.h"
#include "ORK/prot/Structure/Database/Schema/ORK_TableFiles.h"
#include "ORK/prot/Structure/Tables/ORK_Table.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ORK/publ/Table/ORK_I_TableStorage.h"

namespace ork {
namespace {

/// The files of the item descriptions as a new database wrote them, for the next new database of the same
/// key. The rows are the same in every database, and are not looked at again once written.
struct KeptRows {
    TableFiles::Key key;
    TableFiles written;
    std::vector<RecID> rows;
    /// The caller's last RecIDs of the table and of the database that the rows left.
    RecID lastOfTable = 0;
    RecID lastOfDatabase = 0;
};

/// A few keys at most, however many segment sizes the databases of the process choose.
constexpr std::size_t kMostKeptRows = 4;

/// Made at its first use, so that loading the kernel runs nothing for it.
struct KeptRowsList {
    std::mutex lock;
    std::vector<std::shared_ptr<const KeptRows>> kept;
};

KeptRowsList& TheKeptRows() {
    static KeptRowsList list;
    return list;
}

std::shared_ptr<const KeptRows> FindKeptRows(const TableFiles::Key& inKey) {
    KeptRowsList& list = TheKeptRows();
    const std::scoped_lock lock(list.lock);
    const auto found = std::ranges::find(list.kept, inKey, [](const auto& inKept) { return inKept->key; });
    return found == list.kept.end() ? nullptr : *found;
}

void KeepRows(KeptRows inKept) {
    KeptRowsList& list = TheKeptRows();
    const std::scoped_lock lock(list.lock);
    std::erase_if(list.kept, [&](const auto& inOther) { return inOther->key == inKept.key; });
    if (list.kept.size() == kMostKeptRows) {
        list.kept.erase(list.kept.begin());
    }
    list.kept.push_back(std::make_shared<const KeptRows>(std::move(inKept)));
}

}  // namespace

std::size_t SysItemDescription::ForgetKeptRows() {
    KeptRowsList& list = TheKeptRows();
    const std::scoped_lock lock(list.lock);
    return std::exchange(list.kept, {}).size();
}

void SysItemDescription::Create() {
    CreateStorage();
    std::ranges::fill(mRows, 0);
    const std::optional<TableFiles::Key> key = TableFiles::KeyOf(mTable);
    if (!key) {
        AddMissingRows();
        return;
    }
    TableFiles created = TableFiles::ReadSegments(mTable);
    const std::shared_ptr<const KeptRows> kept = FindKeptRows(*key);
    if (kept && kept->written.CanFollow(created)) {
        // Closed, the storage leaves its files to objects of their own, which write them whole.
        mTable.get_Storage()->Close();
        kept->written.WriteInto(mTable, created);
        OpenStorage();
        mRows = kept->rows;
        // As the adds of the rows would leave them.
        dynamic_cast<Table&>(mTable).put_LastRecID(kept->lastOfTable);
        mDatabase.put_LastRecID(kept->lastOfDatabase);
        return;
    }
    AddMissingRows();
    if (kept) {
        return;
    }
    const RecID lastOfTable = mTable.get_LastRecID();
    const RecID lastOfDatabase = mDatabase.get_LastRecID();
    mTable.get_Storage()->Close();
    TableFiles written = TableFiles::ReadWhole(mTable);
    OpenStorage();
    if (written.CanFollow(created)) {
        KeepRows(KeptRows{*key, std::move(written), mRows, lastOfTable, lastOfDatabase});
    }
}

}  // namespace ork
