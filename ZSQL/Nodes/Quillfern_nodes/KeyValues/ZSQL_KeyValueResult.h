#pragma once

#include <cstdint>
#include <memory>

#include "ZShared/Strings/String.h"

namespace ork {
class I_DatabaseEx;
class I_Value;
}  // namespace ork

namespace ork::zsql {

struct SqlEnvironment;

/// Collects the rows of a GET: the key as text in "fld_key", and the value as a VARIANT in "fld_value".
class KeyValueResult {
public:
    /// The rows stay in memory unless a million or more are expected. Then they go to a temporary table on
    /// disk, which is dropped with the cursor.
    static std::unique_ptr<KeyValueResult> Make(I_DatabaseEx& ioDatabase, std::uint64_t inExpectedCount);

    virtual ~KeyValueResult() = default;

    virtual void AddRow(std::u16string_view inKey, const I_Value& inValue) = 0;
    /// Makes the rows the statement's cursor.
    virtual void Publish(SqlEnvironment& ioEnvironment) = 0;
};

}  // namespace ork::zsql
