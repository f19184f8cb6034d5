#pragma once

#include <memory>

#include "ORK/publ/Sql/ORK_I_Cursor.h"
#include "ZShared/Strings/String.h"

namespace ork {
class ENode_ParameterDef;
}

namespace ork::zsql {

class I_SqlNode;
struct SqlEnvironment;

/// A cursor that a block declares by name. The declaration owns it.
struct CursorDef {
    static constexpr CursorOptions kOptions = {ECursorLocation::kClientSide, ELockType::kReadOnly,
                                               ECursorDirection::kRandom};

    String mName;
    /// The query, prepared where it is declared; or else the variable that holds its text.
    smart_ptr<I_SqlNode> mQuery;
    smart_ptr<ENode_ParameterDef> mQueryVariable;
    SqlEnvironment* mDeclaringEnvironment = nullptr;
    smart_ptr<I_Cursor> mOpenCursor;  ///< Null while closed.
    std::uint32_t mOpenCount = 0;     ///< Tells one opening from the next.
    /// Of a dynamic cursor while it is open: where its statement was prepared, which lives as long as the
    /// rows that its columns may still compute.
    std::unique_ptr<SqlEnvironment> mDynamicEnvironment;
};

/// The innermost declaration of that name. Throws ERR_DB_IDENTIFIER_NOT_FOUND when there is none.
CursorDef& FindCursorDef(const SqlEnvironment& inEnvironment, const String& inName);

}  // namespace ork::zsql
