#pragma once

namespace ork {

class I_FieldEx;
class I_Link;

// The checks change nothing, and throw one of the ERR_LINK_CONVERT errors with the names of the links.

/// The source is one-to-one or one-to-many; the target is another, empty link over the same two tables.
void CheckLinkConversion(I_Link& inSource, I_Link& inTarget);
/// The two new links are empty, and each leads from one of the source's tables to the same middle table.
void CheckLinkSplit(I_Link& inSource, I_Link& inFirst, I_Link& inSecond);
/// The two sources lead from the tables of the empty, many-to-many target to the same middle table.
void CheckLinkConcatenation(I_Link& inFirst, I_Link& inSecond, I_Link& inTarget);

// The routines that move pairs leave their sources alone, and turn each pair the way that the receiving link
// has its tables. What they did before a failure stays done.

/// Fills a link of any kind from another over the same tables. A link on values gets the keys and pointers
/// of a source of its own kind; from any other source its keys become the RecIDs.
void FillLinkFromLink(I_Link& inSource, I_Link& ioTarget);
/// Links each pair of the source in the target.
void CopyLinkPairs(I_Link& inSource, I_Link& ioTarget);
/// Gives each pair a new record in the table where the two links meet, linked to both its ends.
void SplitLinkRecords(I_Link& inSource, I_Link& ioFirst, I_Link& ioSecond);
/// Links, once each, the records that the two links join through a record of the table where they meet.
void ConcatenateLinkRecords(I_Link& inFirst, I_Link& inSecond, I_Link& ioTarget);

/// Points each record at the record whose inKey equals its ioForeign, and leaves ioForeign indexed.
void FillObjectPtrFromKeys(I_FieldEx& ioPointer, I_FieldEx& inKey, I_FieldEx& ioForeign);

}  // namespace ork
