#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Special.h"

#include "ORK/prot/Nodes/Expressions/ORK_ExprTypes.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_ClientHandler.h"
#include "ZShared/DateTime/DateTime.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/ArraySet.h"

namespace ork {

std::int64_t ENode_Current_TimeStamp::GetLLong(RecID) {
    return AnswerNotNull(ConvertTemporal(GetCurrentDateTime(), EExprType::kDateTime, mType));
}

std::u16string_view ENode_Current_User::GetString(RecID) {
    const I_ClientHandler* handler = GetClientHandler();
    if (!handler) {
        throw xConnectionError(ERR_CONNECTION_OPERATION_NOT_ALLOWED, "CURRENT USER");
    }
    return AnswerNotNull(TextBuffer().setTo(handler->get_UserName()).view());
}

std::int64_t ENode_Storage::GetLLong(RecID inRecID) {
    if (inRecID != 0) {
        mPosition = inRecID;
    }
    mIsNull = mPosition == 0 || mPosition > mNumbers->get_Count();
    return static_cast<std::int32_t>(mNumbers->get_ItemAt(mPosition));
}

}  // namespace ork
