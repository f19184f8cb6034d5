#pragma once

#include "ORK/prot/Structure/Indexes/ORK_Index.h"

namespace ork {

/// Orders records by several values, the first one first, and finds them by the leading ones too.
class Index_Compound final : public Index_Imp {
public:
    explicit Index_Compound(const IndexDefinition& inDefinition);

    smart_ptr<ArraySet> FindRecords(const I_Value& inKey, Predicate_Field* inFilter,
                                    std::vector<smart_ptr<I_Value>>* outKeys) override;

private:
    EntryRange LocatePrefix(const I_Value& inKey, std::uint32_t inPartCount);
};

}  // namespace ork
