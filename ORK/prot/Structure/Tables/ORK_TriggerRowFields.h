#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "ORK/publ/Schema/ORK_I_Trigger.h"

namespace ork {

class I_FieldEx;

/// The fields of a table that its row trigger reads as NEW and OLD, found by their IDs once for each schema
/// and list of IDs rather than for each record that the trigger fires for.
class TriggerRowFields {
public:
    /// inFind finds a field of the table by its ID, or gives null.
    template <class Find>
    void Update(const I_Trigger& inTrigger, std::uint64_t inSchemaChanges, Find&& inFind) {
        const std::span<const std::int32_t> newIDs = inTrigger.get_ReferencedFields(ETriggerRecord::kNew);
        const std::span<const std::int32_t> oldIDs = inTrigger.get_ReferencedFields(ETriggerRecord::kOld);
        if (&inTrigger == mTrigger && inSchemaChanges == mSchemaChanges &&
            std::ranges::equal(newIDs, mNewIDs) && std::ranges::equal(oldIDs, mOldIDs)) {
            return;
        }
        mTrigger = &inTrigger;
        mSchemaChanges = inSchemaChanges;
        mNewIDs.assign(newIDs.begin(), newIDs.end());
        mOldIDs.assign(oldIDs.begin(), oldIDs.end());
        mNewFields.clear();
        mOldFields.clear();
        for (const std::int32_t id : newIDs) {
            if (I_FieldEx* field = inFind(static_cast<std::uint16_t>(id))) {
                mNewFields.push_back(field);
            }
        }
        for (const std::int32_t id : oldIDs) {
            if (I_FieldEx* field = inFind(static_cast<std::uint16_t>(id))) {
                mOldFields.push_back(field);
            }
        }
    }

    std::span<I_FieldEx* const> get_NewFields() const { return mNewFields; }
    std::span<I_FieldEx* const> get_OldFields() const { return mOldFields; }

private:
    const I_Trigger* mTrigger = nullptr;
    std::uint64_t mSchemaChanges = 0;
    std::vector<std::int32_t> mNewIDs;
    std::vector<std::int32_t> mOldIDs;
    std::vector<I_FieldEx*> mNewFields;
    std::vector<I_FieldEx*> mOldFields;
};

}  // namespace ork
