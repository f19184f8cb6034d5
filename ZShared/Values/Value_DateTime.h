#pragma once

#include "ZShared/DateTime/DTFormat.h"
#include "ZShared/DateTime/DateTime.h"
#include "ZShared/Values/Value_Imp.h"

namespace ork {

/// DATE, TIME and DATETIME, told apart by their packed types. The number setters take the packed form as it
/// is; Assign converts among the three, with 0 for a missing half.
template <class T>
class Value_Temporal final : public Value_Fixed<T> {
public:
    /// A null format means the default one.
    explicit Value_Temporal(bool inNullable = true, const DTFormat* inFormat = nullptr)
        : Value_Fixed<T>(inNullable), mFormat(inFormat) {}

    EValueType get_Type() const override;
    EValueCategory get_Category() const override;
    smart_ptr<I_Value> Clone(bool inWithData = true) const override;
    bool ResetLike(const I_Value& inModel) override { return this->ResetLikeOf(*this, inModel); }

    void put_LLong(std::int64_t inNumber) override { this->Set(static_cast<T>(inNumber)); }
    void put_ULLong(std::uint64_t inNumber) override { this->Set(static_cast<T>(inNumber)); }
    void put_Double(double inNumber) override;
    void AppendString(String& ioText) const override;
    void put_String(std::u16string_view inText) override;
    std::uint32_t get_MaxChars() const override;
    void Assign(const I_Value& inSource) override;

    /// Never null.
    const DTFormat* get_DTFormat() const override;
    void put_DTFormat(const DTFormat* inFormat) { mFormat = inFormat; }

private:
    WeakRef<DTFormat> mFormat;
};

using Value_date = Value_Temporal<DateEncoded>;
using Value_time = Value_Temporal<TimeEncoded>;
using Value_datetime = Value_Temporal<DateTimeEncoded>;

/// A DATE, TIME or DATETIME value as a date-time, with 0 for a missing half.
DateTimeEncoded GetAsDateTime(const I_Value& inValue);

}  // namespace ork
