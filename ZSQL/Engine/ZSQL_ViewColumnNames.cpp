/*
 * One index walks the declared names, and CheckAllUsed belongs after the last GetNextName.
 */
#include "ZSQL/Engine/ZSQL_ViewColumnNames.h"

#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

const String& ViewColumnNames::GetNextName() {
    // With two names, the third call throws.
    if (mNextIndex == mNames.size()) {
        throw xViewError(ERR_VIEW_COLUMNS_TOO_MUCH, mViewName);
    }
    return mNames[mNextIndex++];
}

void ViewColumnNames::CheckAllUsed() const {
    if (mNextIndex < mNames.size()) {
        throw xViewError(ERR_VIEW_COLUMNS_TOO_FEW, mViewName);
    }
}

}  // namespace ork::zsql
