/*
 * Implements the date, time and date-time values once, as a template over their packed types. A
 * traits constant for each type supplies the type codes, the text functions and the conversion,
 * and the methods look up what they need there. Assignment among the three goes through a
 * date-time as the common form.
 */
#include "ZShared/Values/Value_DateTime.h"

#include "ZShared/DateTime/DateTimeText.h"
#include "ZShared/Strings/NumberText.h"

namespace ork {

namespace {

/// What sets the three types apart.
template <class T>
struct TemporalTraits {
    EValueType type;
    EValueCategory category;
    std::uint32_t maxChars;
    void (*append)(T, const DTFormat&, String&);
    T (*parse)(std::u16string_view, const DTFormat&);
    // Takes the half that the type keeps out of a date-time.
    T (*fromDateTime)(DateTimeEncoded);
};

// The general form holds only zeros and null pointers, so another packed type needs a
// specialization of its own.
template <class T>
constexpr TemporalTraits<T> kTraits{};

template <>
constexpr TemporalTraits<DateEncoded> kTraits<DateEncoded> = {
    EValueType::kDate, EValueCategory::kDate, kMaxDateTextLength, AppendDate, ParseDate, DateOf};

template <>
constexpr TemporalTraits<TimeEncoded> kTraits<TimeEncoded> = {
    EValueType::kTime, EValueCategory::kTime, kMaxTimeTextLength, AppendTime, ParseTime, TimeOf};

template <>
constexpr TemporalTraits<DateTimeEncoded> kTraits<DateTimeEncoded> = {
    EValueType::kDateTime,  EValueCategory::kDateTime,
    kMaxDateTimeTextLength, AppendDateTime,
    ParseDateTime,          [](DateTimeEncoded inDateTime) { return inDateTime; }};

}  // namespace

// A date gets the time 0. Other values pass as their number, so the caller must make sure that the
// value is a date or a time.
DateTimeEncoded GetAsDateTime(const I_Value& inValue) {
    const bool isDate = inValue.get_Category() == EValueCategory::kDate;
    return isDate ? EncodeDateTime(inValue.get_Long(), 0) : inValue.get_LLong();
}

template <class T>
EValueType Value_Temporal<T>::get_Type() const {
    return kTraits<T>.type;
}

template <class T>
EValueCategory Value_Temporal<T>::get_Category() const {
    return kTraits<T>.category;
}

template <class T>
smart_ptr<I_Value> Value_Temporal<T>::Clone(bool inWithData) const {
    return this->CloneOf(*this, inWithData);
}

template <class T>
void Value_Temporal<T>::put_Double(double inNumber) {
    put_LLong(TruncateToLLong(inNumber));
}

template <class T>
void Value_Temporal<T>::AppendString(String& ioText) const {
    // A NULL holds 0 inside, which must not be printed as if it were a date.
    if (!this->get_IsNull()) {
        kTraits<T>.append(this->Get(), *get_DTFormat(), ioText);
    }
}

template <class T>
void Value_Temporal<T>::put_String(std::u16string_view inText) {
    // Parsing comes before Set, so text that makes the parser throw leaves the old value in place.
    this->Set(kTraits<T>.parse(inText, *get_DTFormat()));
}

template <class T>
std::uint32_t Value_Temporal<T>::get_MaxChars() const {
    return kTraits<T>.maxChars;
}

template <class T>
void Value_Temporal<T>::Assign(const I_Value& inSource) {
    // A DATETIME assigned to a DATE loses its time, and a DATE assigned to a DATETIME gets the
    // time 0. A NULL source must not come this way, as it would arrive as the number 0 and no
    // longer be NULL.
    if (IsTemporal(inSource.get_Category()) && !inSource.get_IsNull()) {
        this->Set(kTraits<T>.fromDateTime(GetAsDateTime(inSource)));
    } else {
        I_Value::Assign(inSource);
    }
}

template <class T>
const DTFormat* Value_Temporal<T>::get_DTFormat() const {
    const DTFormat* format = mFormat.get();
    // Because of this fallback, AppendString and put_String can dereference the format without a
    // test.
    return format ? format : &DTFormat::Default();
}

// The member templates are defined only in this source file, so each type in use must be
// instantiated here or linking fails.
template class Value_Temporal<DateEncoded>;
template class Value_Temporal<TimeEncoded>;
template class Value_Temporal<DateTimeEncoded>;

}  // namespace ork
