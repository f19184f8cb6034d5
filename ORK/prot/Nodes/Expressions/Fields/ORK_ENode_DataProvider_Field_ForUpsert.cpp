#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_DataProvider_Field_ForUpsert.h"

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

void ENode_DataProvider_Field_ForUpsert::ThrowUnbound() const {
    throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, mFieldName);
}

void ENode_DataProvider_Field_ForUpsert::BindField(I_TableEx& inTable) {
    I_FieldEx* field = inTable.FindField(mFieldName);
    if (!field) {
        ThrowUnbound();
    }
    if (IsBlobType(field->get_Type()) || field->get_Type() == EValueType::kJSONB) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "BLOB-like field for upsert");
    }
    mpField = field;
    DescribeAs(*field->get_Value());
}

void ENode_DataProvider_Field_ForUpsert::BindValue() {
    if (!mpField) {
        ThrowUnbound();
    }
    mValue = mpField->get_Value()->Clone();
}

const I_Value& ENode_DataProvider_Field_ForUpsert::Load(RecID) {
    if (!mValue) {
        ThrowUnbound();
    }
    return *mValue;
}

}  // namespace ork
