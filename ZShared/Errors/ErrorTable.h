#pragma once

#include <span>
#include <string_view>

#include "ZShared/Errors/ErrorCodes.h"

namespace ork {

struct ErrorCodeInfo {
    ErrorCode code;
    const char* name;
};

/// Rows in ascending order of code. No code and no name is in both tables.
using ErrorTable = std::span<const ErrorCodeInfo>;

ErrorTable GetKernelErrorTable();
ErrorTable GetSqlErrorTable();

/// The row of exactly that code, or null.
const ErrorCodeInfo* FindErrorByCode(ErrorTable inTable, ErrorCode inCode);

/// The row of that code in either table, or null.
const ErrorCodeInfo* FindErrorByCode(ErrorCode inCode);

/// The row of that name in any letter case, or null.
const ErrorCodeInfo* FindErrorByName(ErrorTable inTable, std::string_view inName);

}  // namespace ork
