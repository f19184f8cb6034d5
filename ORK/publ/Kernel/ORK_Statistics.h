#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace ork {

enum class Statistic_Kind : std::uint32_t {
    kNone = 0,
    kDatabase = 1,
    kTable = 2,
    kLink = 3,
    kField = 4,
    kIndex = 5,
    kTrigger = 6,
    kStoredProcedure = 7,
    kView = 8,
    kServer = 9,
    kKernel = 10,
};

/// A fixed number of counters of what an object has done. Any thread may change any counter.
/// Indexes are the enumerators of the derived classes and are not checked.
class Statistics {
public:
    /// What a counter is called in listings, and the level of detail at which they show it.
    struct Statistics_Dict {
        unsigned level;
        const char* name;
    };

    explicit Statistics(unsigned inCount = 0) { Allot(inCount); }

    /// A copy is a snapshot.
    Statistics(const Statistics& inOther);
    Statistics& operator=(const Statistics& inOther);

    Statistic_Kind GetKind() const { return mKind; }
    unsigned GetKeyCount() const { return mCount; }

    /// One entry for each counter; empty for counters of no kind.
    std::span<const Statistics_Dict> GetDictionary() const;

    void Increment(unsigned inIndex) { Add(inIndex, 1); }
    void Decrement(unsigned inIndex) { Add(inIndex, -1); }

    /// A loop over many records should count for itself and add once.
    void Add(unsigned inIndex, std::int64_t inAmount) {
        mCounters[inIndex].fetch_add(inAmount, std::memory_order_relaxed);
    }

    std::int64_t Get(unsigned inIndex) const { return mCounters[inIndex].load(std::memory_order_relaxed); }

    void Set(unsigned inIndex, std::int64_t inValue) {
        mCounters[inIndex].store(inValue, std::memory_order_relaxed);
    }

    /// The counters of this kind, all 0.
    Statistics CloneInit() const { return Statistics(mKind); }
    /// Whether nothing has been counted yet.
    bool get_IsEmpty() const;

    /// What has changed since a snapshot of this object was taken.
    Statistics GetDifference(const Statistics& inEarlier) const;

protected:
    explicit Statistics(Statistic_Kind inKind);

private:
    using Counter = std::atomic<std::int64_t>;
    /// Every kind but the database's fits here, so that the many objects of a schema, each with counters of
    /// its own, take no block of the heap for them.
    static constexpr unsigned kInlineCount = 15;

    /// Makes room for that many counters, all 0.
    void Allot(unsigned inCount);

    Counter* mCounters = mInline;
    unsigned mCount = 0;
    Statistic_Kind mKind = Statistic_Kind::kNone;
    std::unique_ptr<Counter[]> mSpilled;
    Counter mInline[kInlineCount] = {};
};

class Db_Statistics : public Statistics {
public:
    enum ECounter : unsigned {
        kCommit,
        kCreateIndexStyle,
        kCreateKeyValue,
        kCreateLink,
        kCreateStoredProcedure,
        kCreateTable,
        kCreateTableSystem,
        kCreateTableTmp,
        kCreateTrigger,
        kCreateView,
        kCreateType,
        kDropIndexStyle,
        kDropKeyValue,
        kDropLink,
        kDropStoredProcedure,
        kDropTable,
        kDropTableSystem,
        kDropTableTmp,
        kDropTrigger,
        kDropView,
        kDropType,
        kExecute,
        kFlush,
        kPoolUsage,
        kRollback,
        kSelect,
        kExplicitlyStartedTransactionCount,
        kImplicitlyStartedTransactionCount,
    };

    Db_Statistics() : Statistics(Statistic_Kind::kDatabase) {}
};

class Table_Statistics : public Statistics {
public:
    enum ECounter : unsigned {
        kAddRecord,
        kCreateConstraint,
        kCreateField,
        kDeleteRecord,
        kDropConstraint,
        kDropField,
        kFlush,
        kLockRecord,
        kLockSet,
        kSort,
        kUnlockRecord,
        kUnlockSet,
        kUpdateRecord,
        kCreateKeyValue,
        kDropKeyValue,
    };

    Table_Statistics() : Statistics(Statistic_Kind::kTable) {}
};

class Link_Statistics : public Statistics {
public:
    enum ECounter : unsigned {
        kCountLinked,
        kFindAllLinked,
        kFindExclusivelyLinked,
        kFindLinked,
        kFlush,
        kLinkRecords,
        kUnlinkRecords,
        kCreateKeyValue,
        kDropKeyValue,
    };

    Link_Statistics() : Statistics(Statistic_Kind::kLink) {}
};

class Field_Statistics : public Statistics {
public:
    enum ECounter : unsigned {
        kFindIndexed,
        kFindNotIndexed,
        kFindNulls,
        kReadValue,
        kWriteValue,
    };

    Field_Statistics() : Statistics(Statistic_Kind::kField) {}
};

class Index_Statistics : public Statistics {
public:
    enum ECounter : unsigned {
        kAddPair,
        kDeletePair,
        kFindRange,
        kFindValue,
        kValueExists,
        kLoadPage,
        kLoadPageSame,
    };

    Index_Statistics() : Statistics(Statistic_Kind::kIndex) {}
};

class Trigger_Statistics : public Statistics {
public:
    enum ECounter : unsigned { kExecute };

    Trigger_Statistics() : Statistics(Statistic_Kind::kTrigger) {}
};

class SP_Statistics : public Statistics {
public:
    enum ECounter : unsigned { kExecute };

    SP_Statistics() : Statistics(Statistic_Kind::kStoredProcedure) {}
};

class View_Statistics : public Statistics {
public:
    enum ECounter : unsigned { kExecute };

    View_Statistics() : Statistics(Statistic_Kind::kView) {}
};

class Server_Statistics : public Statistics {
public:
    enum ECounter : unsigned { kConnect, kDisconnect };

    Server_Statistics() : Statistics(Statistic_Kind::kServer) {}
};

class Kernel_Statistics : public Statistics {
public:
    enum ECounter : unsigned {
        kCacheDirtyPages,
        kCacheFlush,
        kCacheFoundPages,
        kCacheLockedPages,
        kCacheNewPages,
        kCacheReadPages,
        kCacheRequestRead,
        kCacheRequestWrite,
        kCacheWritePages,
        kWarnings,
        kCacheVersionPages,
        kSegmentMapTreeNodes,
        kCacheTreeNodes,
    };

    Kernel_Statistics() : Statistics(Statistic_Kind::kKernel) {}
};

/// The page caches, segment maps and logs of the whole process.
extern Kernel_Statistics gKernelStatistics;

/// For a server to count its connections in.
extern Server_Statistics gServerStatistics;

}  // namespace ork
