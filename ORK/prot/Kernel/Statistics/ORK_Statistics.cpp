#include "ORK/publ/Kernel/ORK_Statistics.h"

#include <iterator>

namespace ork {
namespace {

using Entry = Statistics::Statistics_Dict;

constexpr Entry kDatabaseCounters[] = {
    {0, "COMMIT"},
    {1, "CREATE INDEX STYLE"},
    {1, "CREATE KEYVALUE"},
    {1, "CREATE LINK"},
    {1, "CREATE STORED PROCEDURE"},
    {1, "CREATE TABLE"},
    {1, "CREATE TABLE SYSTEM"},
    {1, "CREATE TABLE TMP"},
    {1, "CREATE TRIGGER"},
    {1, "CREATE VIEW"},
    {1, "CREATE TYPE"},
    {1, "DROP INDEX STYLE"},
    {1, "DROP KEYVALUE"},
    {1, "DROP LINK"},
    {1, "DROP STORED PROCEDURE"},
    {1, "DROP TABLE"},
    {1, "DROP TABLE SYSTEM"},
    {1, "DROP TABLE TMP"},
    {1, "DROP TRIGGER"},
    {1, "DROP VIEW"},
    {1, "DROP TYPE"},
    {1, "EXECUTE"},
    {1, "FLUSH"},
    {0, "POOL_USAGE"},
    {0, "ROLLBACK"},
    {1, "SELECT"},
    {0, "EXPLICITLY STARTED TRANSACTION COUNT"},
    {0, "IMPLICITLY STARTED TRANSACTION COUNT"},
};
static_assert(std::size(kDatabaseCounters) == Db_Statistics::kImplicitlyStartedTransactionCount + 1);

constexpr Entry kTableCounters[] = {
    {0, "ADD RECORD"},    {1, "CREATE CONSTRAINT"}, {1, "CREATE FIELD"},
    {0, "DELETE RECORD"}, {1, "DROP CONSTRAINT"},   {1, "DROP FIELD"},
    {1, "FLUSH"},         {1, "LOCK RECORD"},       {1, "LOCK SET"},
    {1, "SORT"},          {1, "UNLOCK RECORD"},     {1, "UNLOCK SET"},
    {0, "UPDATE RECORD"}, {1, "CREATE KEYVALUE"},   {1, "DROP KEYVALUE"},
};
static_assert(std::size(kTableCounters) == Table_Statistics::kDropKeyValue + 1);

constexpr Entry kLinkCounters[] = {
    {1, "COUNT LINKED"},   {1, "FIND ALL LINKED"}, {1, "FIND EXCLUSIVELY LINKED"},
    {1, "FIND LINKED"},    {1, "FLUSH"},           {0, "LINK RECORDS"},
    {0, "UNLINK RECORDS"}, {1, "CREATE KEYVALUE"}, {1, "DROP KEYVALUE"},
};
static_assert(std::size(kLinkCounters) == Link_Statistics::kDropKeyValue + 1);

constexpr Entry kFieldCounters[] = {
    {1, "FIND INDEXED"}, {1, "FIND NOT INDEXED"}, {1, "FIND NULLS"}, {0, "READ VALUE"}, {0, "WRITE VALUE"},
};
static_assert(std::size(kFieldCounters) == Field_Statistics::kWriteValue + 1);

constexpr Entry kIndexCounters[] = {
    {0, "ADD PAIR"},     {0, "DELETE PAIR"}, {1, "FIND RANGE"},     {1, "FIND VALUE"},
    {1, "VALUE EXISTS"}, {1, "LOAD PAGE"},   {1, "LOAD PAGE SAME"},
};
static_assert(std::size(kIndexCounters) == Index_Statistics::kLoadPageSame + 1);

constexpr Entry kExecutionCounters[] = {
    {0, "EXECUTE"},
};

constexpr Entry kServerCounters[] = {
    {0, "CONNECT"},
    {0, "DISCONNECT"},
};
static_assert(std::size(kServerCounters) == Server_Statistics::kDisconnect + 1);

constexpr Entry kKernelCounters[] = {
    {0, "CACHE DIRTY PAGES"},
    {0, "CACHE FLUSH"},
    {0, "CACHE FOUND PAGES"},
    {0, "CACHE LOCKED PAGES"},
    {0, "CACHE NEW PAGES"},
    {0, "CACHE READ PAGES"},
    {0, "CACHE REQUEST READ"},
    {0, "CACHE REQUEST WRITE"},
    {0, "CACHE WRITE PAGES"},
    {0, "WARNINGS"},
    {0, "CACHE VERSION PAGES"},
    {0, "SEGMENTMAP RBTree NODES"},
    {0, "CACHE RBTree NODES (ALL PAGES)"},
};
static_assert(std::size(kKernelCounters) == Kernel_Statistics::kCacheTreeNodes + 1);

std::span<const Entry> GetDictionaryOf(Statistic_Kind inKind) {
    switch (inKind) {
        case Statistic_Kind::kDatabase: return kDatabaseCounters;
        case Statistic_Kind::kTable: return kTableCounters;
        case Statistic_Kind::kLink: return kLinkCounters;
        case Statistic_Kind::kField: return kFieldCounters;
        case Statistic_Kind::kIndex: return kIndexCounters;
        case Statistic_Kind::kTrigger: return kExecutionCounters;
        case Statistic_Kind::kStoredProcedure: return kExecutionCounters;
        case Statistic_Kind::kView: return kExecutionCounters;
        case Statistic_Kind::kServer: return kServerCounters;
        case Statistic_Kind::kKernel: return kKernelCounters;
        case Statistic_Kind::kNone: break;
    }
    return {};
}

}  // namespace

Kernel_Statistics gKernelStatistics;
Server_Statistics gServerStatistics;

Statistics::Statistics(Statistic_Kind inKind) : mKind(inKind) {
    Allot(static_cast<unsigned>(GetDictionaryOf(inKind).size()));
}

Statistics::Statistics(const Statistics& inOther) : mKind(inOther.mKind) {
    Allot(inOther.GetKeyCount());
    for (unsigned i = 0; i < GetKeyCount(); ++i) {
        Set(i, inOther.Get(i));
    }
}

Statistics& Statistics::operator=(const Statistics& inOther) {
    if (this != &inOther) {
        Allot(inOther.GetKeyCount());
        for (unsigned i = 0; i < GetKeyCount(); ++i) {
            Set(i, inOther.Get(i));
        }
        mKind = inOther.mKind;
    }
    return *this;
}

void Statistics::Allot(unsigned inCount) {
    if (inCount <= kInlineCount) {
        mSpilled.reset();
        mCounters = mInline;
        for (Counter& counter : std::span(mInline, inCount)) {
            counter.store(0, std::memory_order_relaxed);
        }
    } else {
        mSpilled = std::make_unique<Counter[]>(inCount);
        mCounters = mSpilled.get();
    }
    mCount = inCount;
}

std::span<const Entry> Statistics::GetDictionary() const {
    return GetDictionaryOf(mKind);
}

bool Statistics::get_IsEmpty() const {
    // Counters are seldom anything but 0 where this is asked, so a loop without a test in it is the quicker.
    std::int64_t any = 0;
    for (const Counter& counter : std::span(mCounters, mCount)) {
        any |= counter.load(std::memory_order_relaxed);
    }
    return any == 0;
}

Statistics Statistics::GetDifference(const Statistics& inEarlier) const {
    Statistics difference(*this);
    for (unsigned i = 0; i < GetKeyCount(); ++i) {
        difference.mCounters[i].fetch_sub(inEarlier.Get(i), std::memory_order_relaxed);
    }
    return difference;
}

}  // namespace ork
