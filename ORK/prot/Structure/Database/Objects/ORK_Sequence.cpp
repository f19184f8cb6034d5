/*
 * Hands out the numbers of a sequence and keeps its definition in the schema. mCurrentValue is the
 * number that the next draw returns, not the one drawn last; the last ones are remembered per
 * client. Draws and put_CurrentValue only mark the value as unstored, and Flush writes it later,
 * whereas changes of name, bounds or cycling are written at once if the sequence is stored. The
 * mutex is not recursive: the public methods lock it, and the private helpers that they call under
 * the lock must not.
 */
#include "ORK/prot/Structure/Database/Objects/ORK_Sequence.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

/// A field that was loaded becomes a consumer of its sequences only once its default is compiled.
void CompileDefaultExpressions(const I_DatabaseEx& inDatabase) {
    for (const smart_ptr<I_TableEx>& table : inDatabase.get_TablesEx()) {
        for (const auto& field : table->get_Fields()) {
            // Called for its effect alone, the compiling of the default; the result is not needed.
            field->get_HasDefaultExpression();
        }
    }
}

/// The value after inValue; nothing when the step passes a bound.
std::optional<std::int64_t> StepWithin(const SequenceBounds& inBounds, std::int64_t inValue) {
    // The overflow test has to come first: with a maximum of 9223372036854775807 a sum beyond it
    // would wrap to a negative number, and comparing that with the bounds would say nothing about
    // the real value.
    std::int64_t next = 0;
    if (__builtin_add_overflow(inValue, inBounds.mIncrement, &next) || next < inBounds.mMin ||
        next > inBounds.mMax) {
        return std::nullopt;
    }
    return next;
}

/// Whether the sequence can come to inValue on its way from the start.
bool LiesAhead(const SequenceBounds& inBounds, std::int64_t inValue) {
    using Limits = std::numeric_limits<std::int64_t>;
    // The two extreme 64-bit values are refused even where the bounds include them.
    if (inValue == Limits::min() || inValue == Limits::max()) {
        return false;
    }
    // Only the range is checked, not whether the steps hit the value. With start 10, increment 5
    // and maximum 100, 12 is accepted and 7 is not. A descending sequence runs from the start down
    // to the minimum.
    return inBounds.mIncrement < 0 ? inValue >= inBounds.mMin && inValue <= inBounds.mStart
                                   : inValue >= inBounds.mStart && inValue <= inBounds.mMax;
}

}  // namespace

void CheckSequenceBounds(const String& inName, const SequenceBounds& inBounds) {
    if (inBounds.mIncrement == 0) {
        throw xSequenceError(ERR_SEQUENCE_BAD_INCREMENT_VALUE, inName, "0");
    }
    if (inBounds.mMin > inBounds.mMax) {
        throw xSequenceError(ERR_SEQUENCE_BOUNDARY_ERROR, inName);
    }
    // Both bounds are allowed as the start. This check relies on the one before it, as no start
    // could lie within reversed bounds.
    if (inBounds.mStart < inBounds.mMin || inBounds.mStart > inBounds.mMax) {
        throw xSequenceError(ERR_SEQUENCE_BAD_START_VALUE, inName, ToString(inBounds.mStart));
    }
}

Sequence::Sequence(I_DatabaseEx& ioDatabase, const String& inName, std::int32_t inID,
                   const SequenceOptions& inOptions)
    : RefCounted(QueryAs<I_SchemaStorable>(&ioDatabase), ESchemaItem::kSequence),
      mDatabase(ioDatabase),
      mName(inName),
      mID(inID),
      mOptions(inOptions),
      mCurrentValue(inOptions.mBounds.mStart) {
    put_SkipSchema(inOptions.mIsTemporary);
}

void Sequence::put_Name(const String& inName) {
    const bool isStored = ChangeIsStored();
    if (inName.caseCompare(mName) == 0) {
        return;
    }
    CheckSequenceNameIsUnique(mDatabase, inName);
    // First, because a constraint that names the sequence refuses the change.
    CheckConsumers({});
    if (isStored) {
        get_Schema()->PutStringValue(*this, ESchemaItem::kSequenceName, inName);
    }
    // During this call mName, and so get_Name, still gives the old name; the new one is passed
    // along.
    mDatabase.OnSequenceRenamed(*this, inName);
    mName = inName;
}

void Sequence::Alter(const SequenceBounds& inBounds) {
    // Checked before anything changes, so refused bounds leave the sequence as it was.
    CheckSequenceBounds(mName, inBounds);
    const bool isStored = ChangeIsStored();
    const std::scoped_lock lock(mMutex);
    mOptions.mBounds = inBounds;
    // New bounds restart the sequence, as the old value may lie outside them. The values that
    // clients drew last are kept.
    mCurrentValue = inBounds.mStart;
    if (isStored) {
        StoreBounds();
        StoreCurrentValue();
    }
}

void Sequence::put_IsCycled(bool inCycled) {
    const bool isStored = ChangeIsStored();
    const std::scoped_lock lock(mMutex);
    mOptions.mIsCycled = inCycled;
    if (isStored) {
        get_Schema()->PutIntValue(*this, ESchemaItem::kSequenceCycled, inCycled);
    }
}

std::int64_t Sequence::get_CurrentValue() const {
    const std::scoped_lock lock(mMutex);
    return mCurrentValue;
}

void Sequence::put_CurrentValue(std::int64_t inValue) {
    const std::scoped_lock lock(mMutex);
    if (!LiesAhead(mOptions.mBounds, inValue)) {
        throw xSequenceError(ERR_SEQUENCE_BAD_VALUE, mName, ToString(inValue));
    }
    // The next draw returns exactly this value. It is not written here but waits for Flush, like
    // the value after a draw.
    mCurrentValue = inValue;
    mCurrentValueIsStored = false;
}

std::int64_t Sequence::NextValue() {
    const std::scoped_lock lock(mMutex);
    const std::optional<std::int64_t> next = StepWithin(mOptions.mBounds, mCurrentValue);
    if (!next && !mOptions.mIsCycled) {
        throw xSequenceError(ERR_SEQUENCE_LIMIT_REACHED, mName);
    }
    // Recorded only after the limit check, so a refused draw changes neither the caller's last
    // value nor the sequence.
    CallersLastValue() = mCurrentValue;
    mCurrentValueIsStored = false;
    // Returns the current value and moves on to the next, or back to the start when cycling. With
    // bounds 1 to 3, start 1 and increment 1, a cycled sequence gives 1, 2, 3, 1.
    return std::exchange(mCurrentValue, next.value_or(mOptions.mBounds.mStart));
}

std::int64_t Sequence::get_LastValue() {
    const std::scoped_lock lock(mMutex);
    // The answer for a caller that has drawn nothing: the negated increment, such as -5 for 5.
    // Negating as unsigned avoids the signed overflow that the smallest 64-bit increment would
    // cause.
    const auto stepBeforeZero = static_cast<std::int64_t>(-static_cast<std::uint64_t>(get_IncrementValue()));
    return CallersLastValue().value_or(stepBeforeZero);
}

// The caller must hold mMutex, because this changes mLastClient and may add an entry to the map. A
// client seen for the first time gets an empty entry.
std::optional<std::int64_t>& Sequence::CallersLastValue() {
    if (const std::uint32_t client = GetClientContext()->mUserID; client != 0) {
        mLastClient = client;
    }
    return mLastValues[mLastClient];
}

void Sequence::OnClientDestroy(std::uint32_t inClientID) {
    const std::scoped_lock lock(mMutex);
    mLastValues.erase(inClientID);
}

void Sequence::OnConsumerReleased(I_Consumer& ioConsumer) {
    if (!get_IsAutoDropped()) {
        return;
    }
    // Must precede the count: fields whose defaults are not compiled yet would be missing from it,
    // and a sequence still in use could be dropped.
    CompileDefaultExpressions(mDatabase);
    // The consumer being released is still counted, so 1 means that no other is left. The drop
    // comes last because the database owns the sequence and may release it there.
    if (get_ConsumerCount() == 1) {
        ioConsumer.RemoveGoods(*this);
        mDatabase.DropSequence(this);
    }
}

void Sequence::Flush() {
    const std::scoped_lock lock(mMutex);
    if (!mCurrentValueIsStored) {
        StoreCurrentValue();
    }
}

// The caller must hold mMutex. Setting the flag keeps the next Flush from writing the same value
// again.
void Sequence::StoreCurrentValue() {
    get_Schema()->PutIntValue(*this, ESchemaItem::kSequenceValue, mCurrentValue, /*inCountChange=*/false);
    mCurrentValueIsStored = true;
}

// Uses the getters of the bounds, which take no lock, so it can run while the caller holds mMutex.
void Sequence::StoreBounds() {
    I_Schema& schema = *get_Schema();
    schema.PutIntValue(*this, ESchemaItem::kSequenceMinValue, get_MinValue());
    schema.PutIntValue(*this, ESchemaItem::kSequenceMaxValue, get_MaxValue());
    schema.PutIntValue(*this, ESchemaItem::kSequenceIncrementValue, get_IncrementValue());
    schema.PutIntValue(*this, ESchemaItem::kSequenceStartValue, get_StartValue());
}

void Sequence::StoreOwnValues() {
    const std::scoped_lock lock(mMutex);
    I_Schema& schema = *get_Schema();
    schema.PutIntValue(*this, ESchemaItem::kSequenceID, mID);
    schema.PutStringValue(*this, ESchemaItem::kSequenceName, mName);
    StoreCurrentValue();
    StoreBounds();
    schema.PutIntValue(*this, ESchemaItem::kSequenceCycled, mOptions.mIsCycled);
    schema.PutIntValue(*this, ESchemaItem::kSequenceAutoDropped, mOptions.mIsAutoDropped);
}

void Sequence::LoadOwnValues() {
    const I_Schema& schema = *get_Schema();
    mID = schema.GetIntValue(*this, ESchemaItem::kSequenceID);
    // The 64-bit getter is used for the value and the bounds. The name is not read here; the
    // constructor has already set it.
    mCurrentValue = schema.GetLLongValue(*this, ESchemaItem::kSequenceValue);
    mOptions.mBounds = {.mMin = schema.GetLLongValue(*this, ESchemaItem::kSequenceMinValue),
                        .mMax = schema.GetLLongValue(*this, ESchemaItem::kSequenceMaxValue),
                        .mIncrement = schema.GetLLongValue(*this, ESchemaItem::kSequenceIncrementValue),
                        .mStart = schema.GetLLongValue(*this, ESchemaItem::kSequenceStartValue)};
    mOptions.mIsCycled = schema.GetIntValue(*this, ESchemaItem::kSequenceCycled) != 0;
    mOptions.mIsAutoDropped = schema.GetIntValue(*this, ESchemaItem::kSequenceAutoDropped) != 0;
}

}  // namespace ork
