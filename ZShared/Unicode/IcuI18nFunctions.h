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

/// The functions, each as X(name).
#define ORK_ICU_I18N_FUNCTIONS(X)      \
    X(ucal_add)                        \
    X(ucal_clear)                      \
    X(ucal_close)                      \
    X(ucal_getMillis)                  \
    X(ucal_getTimeZoneOffsetFromLocal) \
    X(ucal_get)                        \
    X(ucal_open)                       \
    X(ucal_setAttribute)               \
    X(ucal_set)                        \
    X(ucal_setDateTime)                \
    X(ucal_setGregorianChange)         \
    X(ucal_setMillis)                  \
    X(ucol_clone)                      \
    X(ucol_close)                      \
    X(ucol_getAttribute)               \
    X(ucol_getReorderCodes)            \
    X(ucol_getRules)                   \
    X(ucol_getSortKey)                 \
    X(ucol_getTailoredSet)             \
    X(ucol_open)                       \
    X(ucol_setAttribute)               \
    X(ucol_strcoll)                    \
    X(udat_close)                      \
    X(udat_format)                     \
    X(udat_open)                       \
    X(unum_close)                      \
    X(unum_formatDouble)               \
    X(unum_formatInt64)                \
    X(unum_open)                       \
    X(uregex_close)                    \
    X(uregex_find)                     \
    X(uregex_open)                     \
    X(uregex_replaceAll)               \
    X(uregex_setText)                  \
    X(uregex_setTimeLimit)             \
    X(usearch_close)                   \
    X(usearch_first)                   \
    X(usearch_openFromCollator)        \
    X(usearch_setPattern)              \
    X(usearch_setText)

struct IcuI18nFunctions {
#define ORK_ICU_I18N_MEMBER(name) ORK_SYSTEM_FUNCTION(QUILLFERN_ICUI18N_LIBRARY, name);
    ORK_ICU_I18N_FUNCTIONS(ORK_ICU_I18N_MEMBER)
#undef ORK_ICU_I18N_MEMBER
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
