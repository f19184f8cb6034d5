#include "ORK/prot/Structure/Fields/Search/ORK_UseFormula.h"
#include "ORK/publ/Field/ORK_ColumnOperations.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

/// inSign is -1 for the least value and 1 for the greatest.
smart_ptr<I_Value> FindExtreme(I_FieldEx& inField, const I_RowSet* inRecords, int inSign) {
    smart_ptr<I_Value> best;
    UseFormula(inField, inRecords, [&](RecID, const I_Value& inValue) {
        if (inValue.get_IsNull()) {
            return true;
        }
        if (!best) {
            best = inValue.Clone();
        } else if (inValue.Compare(*best) * inSign > 0) {
            best->Assign(inValue);
            // A BOOLEAN can improve only once.
            return best->get_Type() != EValueType::kBoolean;
        }
        return true;
    });
    inField.get_Statistics()->Increment(Field_Statistics::kFindNotIndexed);
    return best;
}

/// Integers wrap around, and their average is an integer.
smart_ptr<I_Value> Total(I_FieldEx& inField, const I_RowSet* inRecords, bool inAverage) {
    const EValueCategory category = inField.get_Value()->get_Category();
    if (!IsNumeric(category)) {
        return nullptr;
    }
    std::uint64_t integerSum = 0;
    double realSum = 0;
    std::uint32_t count = 0;
    UseFormula(inField, inRecords, [&](RecID, const I_Value& inValue) {
        if (IsReal(category)) {
            realSum += inValue.get_Double();
        } else {
            integerSum += inValue.get_ULLong();
        }
        count += !inValue.get_IsNull();
        return true;
    });
    if (count == 0) {
        return nullptr;
    }

    const std::uint32_t divisor = inAverage ? count : 1;
    if (IsReal(category)) {
        return CreateValueDouble(realSum / divisor);
    }
    if (category == EValueCategory::kSigned) {
        return CreateValueLLong(static_cast<std::int64_t>(integerSum) / divisor);
    }
    smart_ptr<I_Value> total = CreateValue(EValueType::kULLong);
    total->put_ULLong(integerSum / divisor);
    return total;
}

/// A key that is missing from an index without uniqueness does not stand in the way of its replacement.
void RemoveKey(const I_FieldEx& inField, I_Index& ioIndex, const I_Value& inKey, RecID inRecID) {
    try {
        ioIndex.DeleteRecord(inKey, inRecID);
    } catch (const xException& error) {
        if (error.get_ErrorCode() != ERR_INDEX_CORRUPTED) {
            throw;
        }
        if (ioIndex.get_IsUnique()) {
            LogWarning("ERR_INDEX_CORRUPTED caught. Check the field data to be really unique.",
                       "." + inField.get_Name() + ". RecID: " + ToString(inRecID) +
                           ". Msg: " + error.get_ErrorString());
            throw;
        }
    }
}

void AssignToIndexedRecords(I_FieldEx& ioField, I_Index& ioIndex, const I_Value& inValue,
                            const I_RowSet& inRecords) {
    const smart_ptr<I_Value> newValue = ioField.get_Value()->Clone(false);
    const smart_ptr<I_Value> oldValue = newValue->Clone(false);
    newValue->Assign(inValue);
    for (const RecID recID : inRecords) {
        ioField.ReadValue(recID, *oldValue);
        RemoveKey(ioField, ioIndex, *oldValue, recID);
        try {
            ioField.WriteValue(recID, *newValue);
            ioIndex.AddRecord(*newValue, recID);
        } catch (const std::exception&) {
            ioField.WriteValue(recID, *oldValue);
            ioIndex.AddRecord(*oldValue, recID);
            throw;
        }
    }
}

}  // namespace

smart_ptr<const I_RowSet> InStorageOrder(const I_FieldEx& inField, const I_RowSet* inRecords) {
    if (!inRecords) {
        return inField.get_BaseField()->get_TablePtr()->SelectAllRecords();
    }
    if (inRecords->AsBitSet()) {
        return inRecords->Clone();
    }
    const auto sorted = MakeRef<ArraySet>(*inRecords);
    sorted->SortUnique();
    sorted->Remove(0);
    return sorted;
}

void AssignToRecords(I_FieldEx& ioField, const I_Value& inValue, I_RowSet* inRecords) {
    if (!inRecords || ioField.get_IsMethod()) {
        return;
    }
    if (I_Index* index = ioField.get_FldStorage()->get_Index(true)) {
        AssignToIndexedRecords(ioField, *index, inValue, *inRecords);
        return;
    }
    for (const RecID recID : *inRecords) {
        ioField.WriteValue(recID, inValue);
    }
}

smart_ptr<I_Value> ColumnMinimum(I_FieldEx& inField, I_RowSet* inRecords) {
    return FindExtreme(inField, inRecords, -1);
}

smart_ptr<I_Value> ColumnMaximum(I_FieldEx& inField, I_RowSet* inRecords) {
    return FindExtreme(inField, inRecords, 1);
}

smart_ptr<I_Value> ColumnSum(I_FieldEx& inField, I_RowSet* inRecords) {
    return Total(inField, inRecords, false);
}

smart_ptr<I_Value> ColumnAverage(I_FieldEx& inField, I_RowSet* inRecords) {
    return Total(inField, inRecords, true);
}

}  // namespace ork
