#pragma once

#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_SegmentStorage.h"

namespace ork {

/// A field that keeps long values as chains of segments. It has a segment size and can be compressed.
class FldChained_Imp : public Field_Imp {
public:
    FldChained_Imp(const String& inName, EValueType inType) : Field_Imp(inName, inType) {}

    smart_ptr<I_PropertyContainer> get_Properties() const override;

protected:
    SegmentStorage& get_Chains() const { return static_cast<SegmentStorage&>(get_Storage()); }

    /// Converts every record, except the values that inStaysPlain picks, and stores the setting.
    void SwitchCompression(bool inCompress, const std::function<bool(StoredBytes)>& inStaysPlain = nullptr);

    void ApplyProperties(const I_PropertyContainer* inProperties) override;
    void StoreOwnValues() override;
    void LoadOwnValues() override;

    /// Checks that the records' chains exist and are their own, and then the segment file itself.
    bool DiagnoseChains(I_OStream* ioReport, EVerboseLevel inLevel);
    /// Ends the report line on a chain that inOwners have too.
    virtual void ReportSharedChain(I_OStream& ioReport, std::span<const RecID> inOwners) const = 0;
};

}  // namespace ork
