#pragma once

#include <vector>

#include "ZShared/Strings/String.h"

namespace ork::zsql {

/// Hands out the column names that a view or a WITH query declares, one for each column of its result.
class ViewColumnNames {
public:
    ViewColumnNames() = default;
    ViewColumnNames(String inViewName, std::vector<String> inNames)
        : mViewName(std::move(inViewName)), mNames(std::move(inNames)) {}

    bool get_IsDefined() const { return !mNames.empty(); }

    /// Throws ERR_VIEW_COLUMNS_TOO_MUCH when all have been handed out.
    const String& GetNextName();

    /// Throws ERR_VIEW_COLUMNS_TOO_FEW when some are left.
    void CheckAllUsed() const;

private:
    String mViewName;
    std::vector<String> mNames;
    std::size_t mNextIndex = 0;
};

}  // namespace ork::zsql
