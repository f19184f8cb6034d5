/*
 * Builds two constant tables of error codes and names and searches them. Lookup by code is a
 * binary search over the order checked at compile time, trying the kernel rows first when no table
 * is given. Lookup by name scans one table.
 */
#include "ZShared/Errors/ErrorTable.h"

#include <algorithm>

namespace ork {
namespace {

#define ORK_ERROR(name, code) {name, #name},

constexpr ErrorCodeInfo kKernelErrors[] = {
#include "ZShared/Errors/KernelErrors.def"
};

constexpr ErrorCodeInfo kSqlErrors[] = {
#include "ZShared/Errors/SqlErrors.def"
};

#undef ORK_ERROR

// An entry out of order in a .def file stops the build here; lower_bound could otherwise miss
// rows.
static_assert(std::ranges::is_sorted(kKernelErrors, {}, &ErrorCodeInfo::code));
static_assert(std::ranges::is_sorted(kSqlErrors, {}, &ErrorCodeInfo::code));

char ToAsciiUpper(char inCharacter) {
    return inCharacter >= 'a' && inCharacter <= 'z' ? static_cast<char>(inCharacter - 'a' + 'A')
                                                    : inCharacter;
}

}  // namespace

ErrorTable GetKernelErrorTable() {
    return kKernelErrors;
}

ErrorTable GetSqlErrorTable() {
    return kSqlErrors;
}

const ErrorCodeInfo* FindErrorByCode(ErrorTable inTable, ErrorCode inCode) {
    const auto row = std::ranges::lower_bound(inTable, inCode, {}, &ErrorCodeInfo::code);
    return row != inTable.end() && row->code == inCode ? &*row : nullptr;
}

const ErrorCodeInfo* FindErrorByCode(ErrorCode inCode) {
    const ErrorCodeInfo* row = FindErrorByCode(kKernelErrors, inCode);
    return row ? row : FindErrorByCode(kSqlErrors, inCode);
}

const ErrorCodeInfo* FindErrorByName(ErrorTable inTable, std::string_view inName) {
    for (const ErrorCodeInfo& row : inTable) {
        // Only inName is folded to upper case, so a row whose name holds a lower-case letter would
        // never match.
        if (std::ranges::equal(inName, std::string_view(row.name), {}, ToAsciiUpper)) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace ork
