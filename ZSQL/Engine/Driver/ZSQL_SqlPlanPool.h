#pragma once

#include <vector>

#include "ORK/publ/Sql/ORK_I_SqlDatabase.h"

namespace ork::zsql {

class SqlPlan;

/// The plans of the texts that a database has lately run with bind values. When it is full, the plan that
/// was added first makes room, however often it was used.
class SqlPlanPool {
public:
    /// The plan of exactly that text, or null.
    smart_ptr<SqlPlan> FindPlan(const String& inSqlText) const;
    void AddPlan(const String& inSqlText, smart_ptr<SqlPlan> inPlan);
    void Clear() { mEntries.clear(); }

    /// Shrinking keeps the oldest plans. 0 is ERR_INVALID_PARAMETER_VALUE.
    std::uint32_t get_MaxSize() const { return mMaxSize; }
    void put_MaxSize(std::uint32_t inSize);

private:
    struct Entry {
        std::size_t hash;
        String text;
        smart_ptr<SqlPlan> plan;
    };

    std::vector<Entry> mEntries;  ///< The oldest first.
    std::uint32_t mMaxSize = gQueryPoolSize;
};

}  // namespace ork::zsql
