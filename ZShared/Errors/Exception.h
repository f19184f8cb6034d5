#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ZShared/Errors/ErrorCodes.h"

namespace ork {

class String;

/// One text argument of an exception. An absent argument differs from an empty one.
/// Narrow texts are UTF-8; a null pointer gives an absent argument.
class ErrorArgument {
public:
    ErrorArgument() = default;
    ErrorArgument(std::nullptr_t) {}
    ErrorArgument(const char* inText);
    ErrorArgument(const char16_t* inText);
    ErrorArgument(std::string_view inText);
    ErrorArgument(std::u16string_view inText);
    ErrorArgument(const std::string& inText);
    ErrorArgument(const std::u16string& inText);
    ErrorArgument(const String& inText);

    /// Null when the argument is absent.
    const char16_t* c_str() const { return mText ? mText->c_str() : nullptr; }

private:
    std::optional<std::u16string> mText;
};

inline constexpr std::size_t kMaxErrorArguments = 4;

/// Turns a code and its arguments into a localized message, or answers null when it has none.
/// The result lives until the calling thread's next call. The kernel sets it at start-up.
using ErrorFormatter = const char16_t* (*)(ErrorCode inCode,
                                           const char16_t* const inArguments[kMaxErrorArguments]);
extern ErrorFormatter gpFormatErrorMessage;

/// The base of every error that the engine reports: a code and up to four texts for its message.
///
///     throw xTableError(ERR_TABLE_NOT_FOUND, tableName);
class xException : public std::exception {
public:
    explicit xException(ErrorCode inCode, const ErrorArgument& inFirst = {},
                        const ErrorArgument& inSecond = {}, const ErrorArgument& inThird = {},
                        const ErrorArgument& inFourth = {});
    xException(const xException&) noexcept = default;
    xException& operator=(const xException&) noexcept = default;
    ~xException() override;

    ErrorCode get_ErrorCode() const { return mCode; }

    /// The argument at a position counted from 1, or null when it is absent.
    const char16_t* get_Argument(std::size_t inPosition) const;

    /// The message in the caller's language. Without one, the code's name and the arguments.
    String get_ErrorString() const;

    /// get_ErrorString() in UTF-8, fixed at the first call.
    const char* what() const noexcept override;

    /// A copy of the same class.
    virtual std::unique_ptr<xException> Clone() const;

    /// Throws a copy of the same class.
    [[noreturn]] virtual void Rethrow() const;

private:
    struct Texts;

    ErrorCode mCode;
    std::shared_ptr<Texts> mTexts;
};

/// Declares an exception class that adds nothing to its base but its type.
#define ORK_EXCEPTION_CLASS(Name, Base)                                                              \
    class Name : public Base {                                                                       \
    public:                                                                                          \
        using Base::Base;                                                                            \
        std::unique_ptr<xException> Clone() const override { return std::make_unique<Name>(*this); } \
        [[noreturn]] void Rethrow() const override { throw *this; }                                  \
    }

ORK_EXCEPTION_CLASS(xCompressorError, xException);
ORK_EXCEPTION_CLASS(xConnectionError, xException);
ORK_EXCEPTION_CLASS(xConstraintError, xException);
ORK_EXCEPTION_CLASS(xDBError, xException);
ORK_EXCEPTION_CLASS(xEncryptionError, xException);
ORK_EXCEPTION_CLASS(xExternalError, xException);
ORK_EXCEPTION_CLASS(xFeatureError, xException);
ORK_EXCEPTION_CLASS(xFieldError, xException);
ORK_EXCEPTION_CLASS(xIndexError, xException);
ORK_EXCEPTION_CLASS(xIndexStyleError, xException);
ORK_EXCEPTION_CLASS(xInsufficientError, xException);
ORK_EXCEPTION_CLASS(xInternalError, xException);
ORK_EXCEPTION_CLASS(xInterruptError, xException);
ORK_EXCEPTION_CLASS(xKeyValueError, xException);
ORK_EXCEPTION_CLASS(xLinkError, xException);
ORK_EXCEPTION_CLASS(xMethodError, xException);
ORK_EXCEPTION_CLASS(xOSFileError, xException);
ORK_EXCEPTION_CLASS(xPictureError, xException);
ORK_EXCEPTION_CLASS(xQuillfernError, xException);
ORK_EXCEPTION_CLASS(xReportError, xException);
ORK_EXCEPTION_CLASS(xSequenceError, xException);
ORK_EXCEPTION_CLASS(xStoredProcedureError, xException);
ORK_EXCEPTION_CLASS(xStreamError, xException);
ORK_EXCEPTION_CLASS(xTableError, xException);
ORK_EXCEPTION_CLASS(xTriggerError, xException);
ORK_EXCEPTION_CLASS(xTypeError, xException);
ORK_EXCEPTION_CLASS(xUDFError, xException);
ORK_EXCEPTION_CLASS(xValueError, xException);
ORK_EXCEPTION_CLASS(xViewError, xException);
ORK_EXCEPTION_CLASS(xWarning, xException);
ORK_EXCEPTION_CLASS(xXMLParserError, xException);

namespace zsql {

ORK_EXCEPTION_CLASS(xZSQLException, xException);

ORK_EXCEPTION_CLASS(xBackupError, xZSQLException);
ORK_EXCEPTION_CLASS(xCardinalitySQLError, xZSQLException);
ORK_EXCEPTION_CLASS(xCursorError, xZSQLException);
ORK_EXCEPTION_CLASS(xDataSQLError, xZSQLException);
ORK_EXCEPTION_CLASS(xDynamicSQLError, xZSQLException);
ORK_EXCEPTION_CLASS(xScheduleError, xZSQLException);
ORK_EXCEPTION_CLASS(xSqliteError, xZSQLException);
ORK_EXCEPTION_CLASS(xSyntaxOrAccessSQLError, xZSQLException);
ORK_EXCEPTION_CLASS(xUserError, xZSQLException);
ORK_EXCEPTION_CLASS(xZSQL_Semantic, xZSQLException);

}  // namespace zsql

/// A place in the source code; by default, the place where the object is made.
struct SourcePlace {
    SourcePlace(const char* inFile = __builtin_FILE(), const char* inFunction = __builtin_FUNCTION(),
                int inLine = __builtin_LINE())
        : file(inFile), function(inFunction), line(inLine) {}

    const char* file;
    const char* function;
    int line;
};

/// Throws xInternalError. Its one argument is the detail, if any, and the place of the call.
[[noreturn]] void ThrowInternalError(ErrorCode inCode, const ErrorArgument& inDetail = {},
                                     SourcePlace inPlace = {});

}  // namespace ork
