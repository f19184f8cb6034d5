/*
 * Keeps a bounded vector of plans in the order they were added, so that a lookup scans it from the
 * front and a full pool gives up its first element.
 */
#include "ZSQL/Engine/Driver/ZSQL_SqlPlanPool.h"

#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

smart_ptr<SqlPlan> SqlPlanPool::FindPlan(const String& inSqlText) const {
    const std::size_t hash = std::hash<String>{}(inSqlText);
    // The hashes are compared first, so the full texts are compared only where those agree.
    const auto found = std::ranges::find_if(
        mEntries, [&](const Entry& inEntry) { return inEntry.hash == hash && inEntry.text == inSqlText; });
    return found == mEntries.end() ? nullptr : found->plan;
}

void SqlPlanPool::AddPlan(const String& inSqlText, smart_ptr<SqlPlan> inPlan) {
    if (mEntries.size() >= mMaxSize) {
        mEntries.erase(mEntries.begin());
    }
    mEntries.push_back({std::hash<String>{}(inSqlText), inSqlText, std::move(inPlan)});
}

void SqlPlanPool::put_MaxSize(std::uint32_t inSize) {
    if (inSize == 0) {
        throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
    }
    mEntries.resize(std::min<std::size_t>(mEntries.size(), inSize));
    mMaxSize = inSize;
}

}  // namespace ork::zsql
