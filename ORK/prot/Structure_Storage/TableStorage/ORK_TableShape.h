#pragma once

#include <atomic>
#include <cstdint>

namespace ork {

/// Counts the changes to what adding a record reads from the make-up of a table: its record buffer's
/// fields and their flags, a field's storage, the constraints and whether each is enabled, the links, and
/// which field indexes follow the changes of the records. A table settles that part of its road once and
/// settles it again after the stamp has moved, so every writer of those members calls NoteChange.
///
/// One stamp serves all tables: such changes are rare beside the records added, and a field's storage
/// need not know which table it belongs to. A stamp of 0 is never current.
class TableShape {
public:
    static std::uint64_t get_Stamp() { return sStamp.load(std::memory_order_relaxed); }
    static void NoteChange() { sStamp.fetch_add(1, std::memory_order_relaxed); }

private:
    static std::atomic<std::uint64_t> sStamp;
};

}  // namespace ork
