#pragma once

#include <cstdint>
#include <string>

#include "ZShared/Strings/String.h"

namespace ork {

class I_PropertyContainer;

/// The options of delimited text, as both the exporter and the importer read them from the caller's
/// container; an option that is not there keeps its default.
struct DelimitedOptions {
    String fieldDelimiter = u",";  ///< Also when the option is empty.
    /// Empty when the option is absent, which each side reads in its own way; "\n" when it is empty.
    String recordDelimiter;
    bool hasRecordDelimiter = false;
    std::string encoding;  ///< Empty: UTF-8 without a signature.
    bool hasHeader = false;
    std::int32_t maxRecords = 0;  ///< 0 or less: no bound.

    static DelimitedOptions Read(const I_PropertyContainer* inOptions);
};

}  // namespace ork
