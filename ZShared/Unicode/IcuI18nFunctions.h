#pragma once

#include <unicode/ucal.h>
#include <unicode/ucol.h>
#include <unicode/udat.h>
#include <unicode/unum.h>
#include <unicode/uregex.h>
#include <unicode/usearch.h>

#include <memory>

#include "ZShared/Platform/DynamicLibrary.h"

// The calls into ICU's second library: collation, collated search, regular expressions, formats and
// calendars. A process may never call it, so it is loaded at the first call rather than with the process.
// ICU's headers give each C function a name that carries the library's version, and these members take the
// same names, so the library that the build was configured with is the one loaded. Only sources that call ICU
// include this header.

namespace ork {

struct IcuI18nFunctions {
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucal_add);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucal_clear);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucal_close);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucal_getMillis);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucal_getTimeZoneOffsetFromLocal);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucal_get);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucal_open);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucal_setAttribute);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucal_setDateTime);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucal_setMillis);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucol_clone);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucol_close);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucol_getAttribute);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucol_getReorderCodes);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucol_getRules);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucol_getSortKey);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucol_getTailoredSet);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucol_open);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucol_setAttribute);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, ucol_strcoll);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, udat_close);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, udat_format);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, udat_open);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, unum_close);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, unum_formatDouble);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, unum_formatInt64);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, unum_open);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, uregex_close);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, uregex_find);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, uregex_open);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, uregex_replaceAll);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, uregex_setText);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, uregex_setTimeLimit);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, usearch_close);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, usearch_first);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, usearch_openFromCollator);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, usearch_setPattern);
    ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, usearch_setText);
};

/// Loads the library at the first call. Throws xExternalError, ERR_EXTERNAL, when it cannot be loaded.
inline const IcuI18nFunctions& IcuI18n() {
    return SystemFunctions<IcuI18nFunctions>();
}

/// Gives a handle back to ICU through the member Close of IcuI18nFunctions.
template <auto Close>
struct IcuI18nCloser {
    template <class Handle>
    void operator()(Handle* inHandle) const {
        (IcuI18n().*Close)(inHandle);
    }
};

/// Owns a handle that the member Close of IcuI18nFunctions gives back.
template <class Handle, auto Close>
using IcuI18nHandle = std::unique_ptr<Handle, IcuI18nCloser<Close>>;

}  // namespace ork
