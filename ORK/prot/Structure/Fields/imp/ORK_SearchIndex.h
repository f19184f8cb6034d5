/*
 * Runs a caller's search on the field's index and, when it throws an xException, calls Reindex and
 * searches again, three searches at most.
 */
#pragma once

#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

template <class Search>
auto Field_Imp::SearchIndex(Search&& inSearch) {
    constexpr int kMaxAttempts = 3;
    Count(Field_Statistics::kFindIndexed);
    for (int attempt = 1;; ++attempt) {
        I_Index& index = *mStorage->get_Index(true);
        try {
            return inSearch(index);
        } catch (const xException&) {
            Reindex();
            // Reindex has already run by now, so even the third failure is followed by one before
            // the exception goes on.
            if (attempt == kMaxAttempts || !mStorage->get_Index(false)) {
                throw;
            }
        }
    }
}

}  // namespace ork
