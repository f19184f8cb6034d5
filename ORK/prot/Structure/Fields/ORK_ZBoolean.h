#pragma once

#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"

namespace ork {

/// BOOLEAN: a bit for each record. The bits answer every search, so the field always counts as indexed.
class ZBoolean final : public Field_Imp {
public:
    ZBoolean(const String& inName, EValueType inType) : Field_Imp(inName, inType) {}

    FieldFlags get_RequiredFlags() const override { return kFieldIndexed; }
    /// The older format had a byte for each record.
    void ConvertOldFiles() override;

private:
    smart_ptr<FldStorage> MakeStorage(FieldFlags inFlags) override;
    std::uint32_t ReadStored(RecID inRecID, I_Value& outValue) override;
    std::uint32_t WriteStored(RecID inRecID, const I_Value& inValue) override;
    bool FilterColumn(Predicate_Field_ValuesAndRanges& inFilter, BitSet& ioRecords,
                      std::uint32_t inLimit) override;

    FileOfBits& get_Bits() const { return static_cast<FldStorage_Bool&>(get_Storage()).get_Bits(); }
};

}  // namespace ork
