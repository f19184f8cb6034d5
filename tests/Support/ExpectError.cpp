/*
 * Runs an action and turns its outcome into a gtest result that names both the expected and the
 * actual error. Only an xException is judged; an exception of another type passes through to the
 * caller.
 */
#include "tests/Support/ExpectError.h"

#include "ZShared/Errors/ErrorTable.h"
#include "ZShared/Strings/String.h"

namespace ork::test {
namespace {

String GetNameOf(ErrorCode inCode) {
    const ErrorCodeInfo* row = FindErrorByCode(inCode);
    return row ? String(row->name) : String().addHex(inCode);
}

}  // namespace

std::string ErrorName(std::uint32_t inCode) {
    return GetNameOf(static_cast<ErrorCode>(inCode)).toUtf8();
}

::testing::AssertionResult ThrowsError(ErrorCode inCode, const std::function<void()>& inAction) {
    return ThrowsError(inCode, inAction, {});
}

::testing::AssertionResult ThrowsError(ErrorCode inCode, const std::function<void()>& inAction,
                                       const std::string& inText) {
    try {
        inAction();
    } catch (const xException& error) {
        // An empty inText leaves the message unchecked, which is how the overload without a text
        // works.
        if (error.get_ErrorCode() == inCode && (inText.empty() || inText == error.what())) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "expected " << GetNameOf(inCode) << ", got "
                                             << GetNameOf(error.get_ErrorCode()) << ": " << error.what();
    }
    // Reached only when the action returned normally, since both branches above return.
    return ::testing::AssertionFailure() << "expected " << GetNameOf(inCode) << ", but nothing was thrown";
}

}  // namespace ork::test
