#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ORK/prot/Structure/SchemaObjects/ORK_Consumer_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_Goods_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Schema/ORK_I_Trigger.h"
#include "ZShared/Objects/ForeignPlugin.h"

namespace ork {
class I_FieldEx;
}

namespace ork::zsql {

class I_SqlDatabaseEx;
class Node_Trigger_Def;

/// A trigger written in SQL. The schema keeps its CREATE TRIGGER statement, from which it compiles its body
/// and its WHEN condition when it first fires, and again after the text or what the body uses changes.
///
/// The database owns the trigger; the table, view or database it is on keeps a plain pointer to it, and
/// it keeps plain pointers to them. Each firing runs a prepared copy of the body of its own, so that a
/// body that fires its trigger again does not disturb the outer run; idle copies are kept for the next
/// firings until the schema changes.
class Trigger final
    : public RefCounted<I_SchemaStorable_Impl, I_Trigger, Consumer_Imp, Goods_Imp, ForeignPlugin_imp> {
public:
    Trigger(I_DatabaseEx& ioDatabase, std::int32_t inID, const String& inName);
    ~Trigger() override;

    std::int32_t get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& inName) override;
    const String& get_SqlText() const override { return mSqlText; }
    void put_SqlText(const String& inText) override;
    Statistics& get_Statistics() override { return mStatistics; }

    bool get_IsEnabled() const override { return mIsEnabled && mIsActive; }
    void put_IsEnabled(bool inEnabled) override;
    void put_IsActive(bool inActive) override { mIsActive = inActive; }

    bool get_ForEachRow() const override { return mForEachRow; }
    void put_ForEachRow(bool inForEachRow) override;
    ETriggerTime get_ActionTime() const override { return mTime; }
    void put_ActionTime(ETriggerTime inTime) override;
    void put_ActionTimeInMemory(ETriggerTime inTime) override { mTime = inTime; }
    TriggerEvents get_Events() const override { return mEvents; }
    void put_Events(TriggerEvents inEvents) override;

    ETriggerObject get_ObjectType() const override;
    I_DatabaseEx* get_Database() const override { return &mDatabase; }
    void put_Database(I_DatabaseEx* inDatabase) override;
    I_TableEx* get_Table() const override { return mTable; }
    void put_Table(I_TableEx* inTable) override;
    I_View* get_View() const override { return mView; }
    void put_View(I_View* inView) override;

    void Invalidate() override;
    void Prepare() override;
    void Fire(RecID inRecID, bool inPrepare) override;
    std::span<const std::int32_t> get_UpdateFields() override;

    void AddReferencedField(std::int32_t inFieldID, ETriggerRecord inRecord) override;
    std::span<const std::int32_t> get_ReferencedFields(ETriggerRecord inRecord) const override;

    // As a goods of the table or view that it is on, and a consumer of what its body uses.
    EDependencyKind get_DependencyKind() const override { return EDependencyKind::kTrigger; }
    String get_Description() const override { return "trigger '" + mName + "'"; }
    String get_ConsumerName() const override { return mName; }
    void OnConsumerRenamed(I_Consumer& ioConsumer) override;

    /// Points the ON clause of the text at the new name of the table or view.
    void RewriteObjectName(const String& inNewName);

private:
    /// A prepared body with the environment that it runs in. One is in use by one firing at a time.
    struct Copy;

    /// What the text gave, shared by the firings that run copies of it.
    struct Source;

    void StoreOwnValues() override;
    void LoadOwnValues() override;

    /// Whether a change must be written to the schema; throws ERR_DB_READ_ONLY when it cannot be.
    bool ChangeIsStored() const { return mID > 0 && CheckWriteThrough(); }
    void StoreText();
    /// Sets one of the stored numbers, writing it to the schema when the trigger is stored there.
    template <typename T>
    void ChangeStoredNumber(T& ioMember, T inValue, ESchemaItem inItem);

    const std::shared_ptr<const Source>& GetSource();
    std::shared_ptr<const Source> ParseText();
    /// Whether the copy was prepared against the present text, schema and rows of a view.
    bool IsCurrent(const Copy& inCopy) const;
    std::unique_ptr<Copy> TakeCopy();
    std::unique_ptr<Copy> MakeCopy(const std::shared_ptr<const Source>& inSource);
    void GiveBack(std::unique_ptr<Copy> inCopy);
    void TakeTable(I_TableEx* inTable);
    /// Whether the prepared body reads the field as NEW or OLD.
    bool IsReferenced(std::int32_t inFieldID) const;

    I_DatabaseEx& mDatabase;
    I_SqlDatabaseEx* mSqlDatabase;
    I_TableEx* mTable = nullptr;
    I_View* mView = nullptr;
    I_FieldEx* mRecIDField = nullptr;
    I_FieldEx* mOIDField = nullptr;
    std::int32_t mID;
    bool mIsEnabled = false;
    bool mIsActive = true;
    bool mForEachRow = false;
    String mName;
    String mSqlText;
    ETriggerTime mTime = ETriggerTime::kUnknown;
    TriggerEvents mEvents = 0;
    Trigger_Statistics mStatistics;

    std::shared_ptr<const Source> mSource;
    std::vector<std::unique_ptr<Copy>> mIdleCopies;
    std::vector<std::int32_t> mNewFields;
    std::vector<std::int32_t> mOldFields;

    /// The IDs of the columns of UPDATE OF, as they were found in the table for that text and schema.
    struct UpdateFields {
        std::shared_ptr<const Source> source;
        std::uint64_t schemaChanges = 0;
        const I_TableEx* table = nullptr;
        std::vector<std::int32_t> ids;
    };
    UpdateFields mUpdateFields;
};

namespace trigger_detail {

/// How deep firings nest on this thread.
[[gnu::tls_model("initial-exec")]] inline thread_local constinit int tFiringDepth = 0;

/// The tables whose records a change on this thread may be amid writing: those of the data statements that
/// run and of the triggers that fire, innermost last. Past the room, the count alone goes on, and every table
/// counts as in change.
inline constexpr std::uint32_t kTablesInChangeRoom = 16;
[[gnu::tls_model("initial-exec")]] inline thread_local constinit const I_TableEx*
    tTablesInChange[kTablesInChangeRoom] = {};
[[gnu::tls_model("initial-exec")]] inline thread_local constinit std::uint32_t tTablesInChangeCount = 0;

}  // namespace trigger_detail

/// Whether a trigger's body is running on this thread.
inline bool IsFiringTrigger() {
    return trigger_detail::tFiringDepth > 0;
}

/// Marks a table as one whose records a change on this thread may be amid writing, for as long as it lives;
/// a null table marks nothing.
class StTableInChange : noncopyable {
public:
    explicit StTableInChange(const I_TableEx* inTable) : mTable(inTable) {
        using namespace trigger_detail;
        if (mTable) {
            if (tTablesInChangeCount < kTablesInChangeRoom) {
                tTablesInChange[tTablesInChangeCount] = mTable;
            }
            ++tTablesInChangeCount;
        }
    }
    ~StTableInChange() {
        if (mTable) {
            --trigger_detail::tTablesInChangeCount;
        }
    }

private:
    const I_TableEx* mTable;
};

/// Whether a data statement or a firing trigger on this thread is changing the table, so that a statement
/// that a trigger's body runs on it would write over the record that the outer change is writing.
inline bool IsTableInChange(const I_TableEx& inTable) {
    using namespace trigger_detail;
    if (tTablesInChangeCount > kTablesInChangeRoom) {
        return true;
    }
    for (std::uint32_t i = 0; i < tTablesInChangeCount; ++i) {
        if (tTablesInChange[i] == &inTable) {
            return true;
        }
    }
    return false;
}

/// The factory that the kernel calls to make a trigger. Throws ERR_FEATURE_NOT_SUPPORTED for a database
/// that does not run SQL.
smart_ptr<I_Trigger> CreateSqlTrigger(I_DatabaseEx& ioDatabase, std::int32_t inID, const String& inName);

}  // namespace ork::zsql
