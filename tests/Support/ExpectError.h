#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ZShared/Errors/Exception.h"

/// Expects the statement to throw an xException with that code:
///
///     EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND, file->Open());
#define EXPECT_ERROR(code, ...) EXPECT_TRUE(::ork::test::ThrowsError(code, [&] { __VA_ARGS__; }))

/// The same, and the message must be inText whole:
///
///     EXPECT_ERROR_SAYING(ERR_DB_ERROR, "Database error: ...", storage->Repair());
#define EXPECT_ERROR_SAYING(code, text, ...) \
    EXPECT_TRUE(::ork::test::ThrowsError(    \
        code, [&] { __VA_ARGS__; }, text))

namespace ork::test {

::testing::AssertionResult ThrowsError(ErrorCode inCode, const std::function<void()>& inAction);
::testing::AssertionResult ThrowsError(ErrorCode inCode, const std::function<void()>& inAction,
                                       const std::string& inText);

/// The code's name, such as "ERR_DB_NOT_FOUND", or its number in hexadecimal for a code that has none.
std::string ErrorName(std::uint32_t inCode);

}  // namespace ork::test
