// ICU's functions for SQLite, from SQLite's own sources. Its LIKE is also what the library's faster LIKE
// leaves the texts to that it does not take itself.

#include "ext/icu/icu.c"

void QuillfernIcuLike(sqlite3_context* inContext, int inCount, sqlite3_value** inValues) {
    icuLikeFunc(inContext, inCount, inValues);
}
