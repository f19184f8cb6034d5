/*
 * Resolves the markers that stand for caller-supplied data: bind values by position, and byte
 * ranges of a file. Resolve checks the marker and fixes its type or opens its file; the getters
 * fetch the data later, so it may have changed since.
 */
#include "ZSQL/Nodes/Query_nodes/ZSQL_ENode_Const_Bind.h"

#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/I_File.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {
namespace {

bool CanBeBound(EValueCategory inCategory) {
    return IsNumeric(inCategory) || IsTemporal(inCategory) || inCategory == EValueCategory::kString ||
           inCategory == EValueCategory::kBinary || inCategory == EValueCategory::kArray;
}

[[noreturn]] void RefuseReadingAs(const char* inKind) {
    throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                        String("Getting data from bind-file as ") + inKind + " value");
}

}  // namespace

smart_ptr<ENode> ENode_Const_Bind::Resolve(Environment& ioEnvironment) {
    // Tested apart from the upper limit, as position 0 has an error of its own.
    if (mPosition == 0) {
        throw xDynamicSQLError(ERR_IMPROPER_BINDING_PARAM_POSITION, "0");
    }
    if (!ioEnvironment.mBinds || mPosition > ioEnvironment.mBinds->get_Count()) {
        throw xDynamicSQLError(ERR_TOO_FEW_BINDING_PARAM);
    }
    if (ioEnvironment.mUsedBinds) {
        ioEnvironment.mUsedBinds->Append(mPosition);
    }
    const smart_ptr<I_Value>& value = ioEnvironment.mBinds->get_ItemAt(mPosition);
    if (!value || !CanBeBound(value->get_Category())) {
        throw xDynamicSQLError(ERR_IMPROPER_BINDING_PARAM, ToString(mPosition));
    }

    // In any other environment mSource stays null, and Load falls back to the value given to
    // put_Value below.
    if (const auto* statement = dynamic_cast<const SqlEnvironment*>(&ioEnvironment)) {
        mSource = statement->mBindSource;
    }
    put_Value(value);
    // Comes before the length test, so that binary values get their maximum length as well.
    if (value->get_Category() == EValueCategory::kBinary) {
        mType = EExprType::kString;
    }
    if (mType == EExprType::kString && value->get_MaxChars() != 0) {
        // A later execution may fill the value up to its limit.
        mMaxTextLength = value->get_MaxChars();
    }
    if (mType == EExprType::kMoney) {
        mType = EExprType::kDouble;
    }
    return nullptr;
}

// Looks the item up in the source at each call, so values put there for a new execution are seen
// without resolving again.
const I_Value& ENode_Const_Bind::Load(RecID inRecID) {
    return mSource ? ValueOrNull(mSource->values->get_ItemAt(mPosition).get()) : ENode_Const::Load(inRecID);
}

EExprKind ENode_Const_Bind::get_Kind() const {
    return mType == EExprType::kArray ? EExprKind::kArray : ENode_Const::get_Kind();
}

smart_ptr<ENode> ENode_Const_FileBind::Resolve(Environment& ioEnvironment) {
    if (mLength == 0 || !ioEnvironment.mBaseLocation) {
        throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
    }
    mFile = CreateFileA(ioEnvironment.mBaseLocation);
    mFile->put_IsReadOnly(true);
    mFile->Open();
    const std::uint64_t fileLength = mFile->get_Length();
    // Subtracts instead of adding, since offset plus length could wrap round for an offset near
    // the 64-bit limit. The first test keeps the subtraction from going below 0. In a file of 100
    // bytes, offset 90 allows a length of 10 but not 11.
    if (mOffset > fileLength || mLength > fileLength - mOffset) {
        throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
    }
    return nullptr;
}

std::int64_t ENode_Const_FileBind::GetLLong(RecID) {
    // No return is needed after this, as the helper is declared noreturn.
    RefuseReadingAs("llong");
}

double ENode_Const_FileBind::GetDouble(RecID) {
    RefuseReadingAs("double");
}

smart_ptr<ENode_Array> ENode_Const_FileBind::GetArray(RecID) {
    RefuseReadingAs("array");
}

std::u16string_view ENode_Const_FileBind::GetString(RecID) {
    // An odd last byte is left out: a length of 7 gives 3 units and reads 6 bytes.
    const int unitCount = static_cast<int>(mLength / sizeof(char16_t));
    String& text = TextBuffer();
    ReadRange(text.getBuffer(unitCount), unitCount * sizeof(char16_t));
    text.releaseBuffer(unitCount);
    return AnswerNotNull(text.view());
}

const I_Value& ENode_Const_FileBind::GetValue(RecID) {
    // A new value for each call. The member keeps it alive for the returned reference, until the
    // next call replaces it.
    mBytes = CreateValue(EValueType::kFixedBinary);
    ReadRange(QueryAs<I_ValueBinary>(mBytes)->Resize(mLength).data(), mLength);
    return *AnswerNotNull(mBytes.get());
}

void ENode_Const_FileBind::ReadRange(void* outBuffer, std::uint32_t inCount) const {
    // The file may have shrunk since it was checked.
    if (mFile->Read(outBuffer, mOffset, inCount) != inCount) {
        throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
    }
}

}  // namespace ork::zsql
