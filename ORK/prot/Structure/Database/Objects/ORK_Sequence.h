#pragma once

#include <map>
#include <mutex>
#include <optional>

#include "ORK/prot/Structure/SchemaObjects/ORK_Goods_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_SchemaStorable_Impl.h"
#include "ORK/publ/Schema/ORK_I_Sequence.h"

namespace ork {

class I_DatabaseEx;

/// A draw changes only memory; the value reaches the schema with the database's next flush, so it is
/// committed together with the records that use it.
class Sequence final : public RefCounted<I_SchemaStorable_Impl, I_Sequence, Goods_Imp> {
public:
    /// ioDatabase owns the sequence.
    Sequence(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID = 0,
             const SequenceOptions& inOptions = {});

    std::int32_t get_ID() const override { return mID; }
    const String& get_Name() const override { return mName; }
    void put_Name(const String& inName) override;
    bool get_IsTemporary() const override { return mOptions.mIsTemporary; }
    bool get_IsAutoDropped() const override { return mOptions.mIsAutoDropped; }

    std::int64_t get_MinValue() const override { return mOptions.mBounds.mMin; }
    std::int64_t get_MaxValue() const override { return mOptions.mBounds.mMax; }
    std::int64_t get_StartValue() const override { return mOptions.mBounds.mStart; }
    std::int64_t get_IncrementValue() const override { return mOptions.mBounds.mIncrement; }
    void Alter(const SequenceBounds& inBounds) override;
    bool get_IsCycled() const override { return mOptions.mIsCycled; }
    void put_IsCycled(bool inCycled) override;

    std::int64_t get_CurrentValue() const override;
    void put_CurrentValue(std::int64_t inValue) override;
    std::int64_t NextValue() override;
    std::int64_t get_LastValue() override;
    void Flush() override;
    void OnClientDestroy(std::uint32_t inClientID) override;

    EDependencyKind get_DependencyKind() const override { return EDependencyKind::kSequence; }
    String get_Description() const override { return "sequence '" + mName + "'"; }
    void OnConsumerReleased(I_Consumer& ioConsumer) override;

private:
    void StoreOwnValues() override;
    void LoadOwnValues() override;

    bool ChangeIsStored() const { return !get_IsTemporary() && CheckWriteThrough(); }
    void StoreBounds();
    void StoreCurrentValue();
    std::optional<std::int64_t>& CallersLastValue();

    I_DatabaseEx& mDatabase;
    String mName;
    std::int32_t mID;
    SequenceOptions mOptions;

    /// Guards the bounds and everything below.
    mutable std::mutex mMutex;
    std::int64_t mCurrentValue;
    bool mCurrentValueIsStored = true;
    std::map<std::uint32_t, std::optional<std::int64_t>> mLastValues;
    /// A caller without a client ID shares the value of the client that came last.
    std::uint32_t mLastClient = 0;
};

}  // namespace ork
