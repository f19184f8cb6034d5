/*
 * Gives the default behaviour of values: text cut to a limit, assignment between types, and stored
 * slots that throw for types without one. Assign only picks a getter by the source's category; the
 * setter of the target converts and may refuse.
 */
#include "ZShared/Values/I_Value.h"

#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueSupport.h"

namespace ork {

namespace {

[[noreturn]] void ThrowNoSlot(EValueType inType) {
    ThrowInternalError(ERR_INTERNAL_ERROR, String("No slot for a value of type ") + Type2String(inType));
}

}  // namespace

String I_Value::get_String(int inLimit) const {
    String text;
    AppendString(text);
    text.truncate(inLimit);
    return text;
}

void I_Value::Assign(const I_Value& inSource) {
    if (inSource.get_IsNull()) {
        return put_IsNull(true);
    }
    switch (inSource.get_Category()) {
        // A number from 2^63 up would turn negative on its way through put_LLong.
        case EValueCategory::kUnsigned: return put_ULLong(inSource.get_ULLong());
        case EValueCategory::kFloat:
        case EValueCategory::kMoney: return put_Double(inSource.get_Double());
        case EValueCategory::kString: return put_String(inSource.get_TextView());
        case EValueCategory::kBinary: return put_String(BytesAsText(inSource.get_Data()));
        case EValueCategory::kArray:
        case EValueCategory::kCompound: return put_String(inSource.get_String());
        case EValueCategory::kVariant: {
            // The held value goes through Assign again, so that its own category picks the getter.
            // A variant that holds nothing gives NULL.
            const I_Value& held = Unwrap(inSource);
            return IsAbsent(held) ? put_IsNull(true) : Assign(held);
        }
        default: return put_LLong(inSource.get_LLong());
    }
}

void I_Value::ReadStored(const void*, bool) {
    ThrowNoSlot(get_Type());
}

void I_Value::WriteStored(void*, bool) const {
    ThrowNoSlot(get_Type());
}

}  // namespace ork
