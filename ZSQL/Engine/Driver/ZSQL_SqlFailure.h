#pragma once

#include <exception>
#include <memory>

#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

/// The error of a text that failed, handed back to the host instead of thrown to it: a throw costs more than
/// most failed statements do, and a host that runs many texts that fail pays it for each. A syntax error is
/// never thrown; the error of a statement is thrown where it is found and caught where the plan sets the
/// error variables, and lives as long as the exception that holds it is kept here.
class SqlFailure {
public:
    explicit operator bool() const { return mError != nullptr; }
    /// Only when there is a failure.
    const xException& get_Error() const { return *mError; }

    void Clear() {
        mError = nullptr;
        mCaught = nullptr;
        mUnthrown.reset();
    }
    void KeepUnthrown(std::shared_ptr<const xException> inError) {
        Clear();
        mUnthrown = std::move(inError);
        mError = mUnthrown.get();
    }
    /// Inside the handler that caught inError.
    void KeepCaught(const xException& inError) {
        Clear();
        mCaught = std::current_exception();
        mError = &inError;
    }

private:
    const xException* mError = nullptr;
    std::exception_ptr mCaught;
    std::shared_ptr<const xException> mUnthrown;
};

}  // namespace ork::zsql
