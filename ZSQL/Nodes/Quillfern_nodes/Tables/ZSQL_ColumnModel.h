#pragma once

#include <vector>

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZShared/Unicode/I_Collator.h"

namespace ork {
class I_Encryptor;
}

namespace ork::zsql {

/// What makes a stored field like a column of a query's result. It outlives the tables that the column came
/// from. Of a column that shows a stored field it has the default, index, collation and key too.
class ColumnModel {
public:
    explicit ColumnModel(const I_FieldEx& inColumn);

    /// The field has no index yet, which is best built once it has its values.
    I_FieldEx& CreateField(I_TableEx& ioTable) const;
    void CreateIndex(I_FieldEx& ioField) const;

private:
    void ReadSettings(I_FieldEx& inStored);
    void ApplySettings(I_FieldEx& ioField) const;

    String mName;
    EValueType mType;
    FieldFlags mFlags;
    FieldFlags mIndexFlags;
    smart_ptr<I_PropertyContainer> mProperties;
    smart_ptr<I_Value> mDefaultValue;
    String mDefaultExpression;

    // Empty or null where the field has no setting of its own
    String mLocaleName;
    String mIOEncoding;
    std::vector<std::pair<EColAttribute, EColAttributeValue>> mCollation;
    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
};

}  // namespace ork::zsql
