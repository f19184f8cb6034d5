/*
 * Converts encoded dates and times to text and strictly back. Parsing goes through DateTimeReader,
 * which first decides whether the text begins with a time or a date, then consumes it part by part
 * from one scanner, and checks the ranges last, when nothing is left over. ParseDate tries a
 * shortcut for the common ten-character form before it. The writers fill a caller's buffer and
 * return the end of what they wrote, and the Append functions wrap them with a local buffer.
 * Writer and reader depend on each other: padding, sign and fraction are written in the form that
 * the reader takes back unchanged.
 */
#include "ZShared/DateTime/DateTimeText.h"

#include <cstdlib>
#include <optional>

#include "ZShared/DateTime/DateTimeScanner.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/NumberText.h"
#include "ZShared/Strings/String.h"

namespace ork {

namespace {

constexpr int kYearDigits = 4;
constexpr int kFractionDigits = 3;

// kWrongShape is text that cannot be split into the expected parts; kWrongNumbers is text that
// can, but names a day or time out of range. ReadOrThrow picks its error code by this.
enum class EOutcome { kRead, kWrongShape, kWrongNumbers };

/// Reads one text into a date and a time.
class DateTimeReader {
public:
    /// inPreferTime decides for a text that could be either, such as 10.11.12 where both separators are dots.
    DateTimeReader(std::u16string_view inText, const DTFormat& inFormat, bool inPreferTime)
        : mScanner(Trimmed(inText)), mFormat(inFormat), mPreferTime(inPreferTime) {}

    // Consumes mScanner and fills mDate and mTime, so it is called once per reader, and GetResult
    // is meaningful after kRead.
    EOutcome Read();
    DateTimeEncoded GetResult() const { return EncodeDateTime(mDate, mTime); }

private:
    bool IsTimeSeparator(char16_t inChar) const { return inChar == mFormat.timeSeparator || inChar == u':'; }
    bool BeginsWithTime() const;
    bool ReadDate();
    bool ReadTimeAfterDate();
    bool ReadTime();
    bool TakeDateSeparator();
    bool TakeTimePart(std::int32_t& outPart);
    bool TakeFraction();

    DateTimeScanner mScanner;
    // A reference, so the format must outlive the reader.
    const DTFormat& mFormat;
    bool mPreferTime;
    DateParts mDate;
    TimeParts mTime;
};

EOutcome DateTimeReader::Read() {
    // Empty text succeeds with both halves 0.
    if (mScanner.get_IsAtEnd()) {
        return EOutcome::kRead;
    }
    const bool isRead = BeginsWithTime() ? ReadTime() : ReadDate() && ReadTimeAfterDate();
    // The steps before stop at the first character they cannot use without failing, so this test
    // is what refuses trailing text.
    if (!isRead || !mScanner.get_IsAtEnd()) {
        return EOutcome::kWrongShape;
    }
    // A date of zeros is let through as "no date", which is also what a lone time leaves in mDate;
    // the calendar has no such day.
    const bool isDateValid = mDate == DateParts{} || CheckDateValueLimits(mDate);
    return isDateValid && CheckTimeValueLimits(mTime) ? EOutcome::kRead : EOutcome::kWrongNumbers;
}

// Looks ahead on a copy of the scanner, so nothing is consumed. At most two digits may precede the
// separator, which keeps a four-digit year from passing as hours. Where the date separator is the
// same character, mPreferTime decides.
bool DateTimeReader::BeginsWithTime() const {
    DateTimeScanner ahead = mScanner;
    if (ahead.TakeDigits(2).count == 0 || !IsTimeSeparator(ahead.Peek())) {
        return false;
    }
    return ahead.Peek() != mFormat.dateSeparator || mPreferTime;
}

// The format's own separator is not required, and the two in one date may differ: 2024-01/05 is
// read.
bool DateTimeReader::TakeDateSeparator() {
    return mScanner.Take(mFormat.dateSeparator) || mScanner.Take(u'-') || mScanner.Take(u'/') ||
           mScanner.Take(u'.');
}

bool DateTimeReader::ReadDate() {
    bool isNegative = mScanner.Take(u'-');
    // Counted on a copy. Four or more digits put the year first whatever the format says, so
    // 2024-01-05 reads the same under a day-first format.
    const bool beginsWithYear = DateTimeScanner(mScanner).TakeDigits().count >= kYearDigits;
    const DatePartOrder order = GetDatePartOrder(beginsWithYear ? EDateFormat::kYMD : mFormat.dateFormat);

    bool isYearShort = false;
    for (const auto part : order) {
        if (part != order.front() && !TakeDateSeparator()) {
            return false;
        }
        const bool isYear = part == &DateParts::year;
        // The sign may also stand right before the year, as in 05.01.-2024. Once a sign was taken,
        // a second one is left in place, finds no digits and fails the read.
        isNegative = isNegative || (isYear && mScanner.Take(u'-'));
        const DateTimeScanner::Digits digits = mScanner.TakeDigits();
        if (digits.count == 0) {
            return false;
        }
        mDate.*part = digits.number;
        // Shortness goes by the digits written and not by the value: 99 may be widened, while
        // 0099, as WriteDate pads it, stays the year 99.
        isYearShort = isYearShort || (isYear && digits.count <= 2);
    }

    // A negative year is never widened, so -05 stays the year -5, and a date of zeros keeps its
    // meaning of "no date".
    if (isNegative) {
        mDate.year = -mDate.year;
    } else if (isYearShort && mDate != DateParts{}) {
        mDate.year = WidenYear(mDate.year, mFormat);
    }
    return true;
}

bool DateTimeReader::ReadTimeAfterDate() {
    // Without a blank or a T nothing is consumed, and Read refuses whatever is left. With one, a
    // time must follow: 2024-01-05T is refused.
    if (!mScanner.Take(u' ') && !mScanner.Take(u'T')) {
        return true;
    }
    mScanner.SkipBlanks();
    return ReadTime();
}

bool DateTimeReader::ReadTime() {
    const DateTimeScanner::Digits hours = mScanner.TakeDigits();
    mTime.hours = hours.number;
    if (hours.count == 0 || !TakeTimePart(mTime.minutes)) {
        return false;
    }
    if (mScanner.get_IsAtEnd()) {
        return true;
    }
    if (!TakeTimePart(mTime.seconds)) {
        return false;
    }
    // After a dot the digits are a fraction; after the time separator they count milliseconds.
    return mScanner.get_IsAtEnd() ||
           (mScanner.Take(u'.') ? TakeFraction() : TakeTimePart(mTime.milliseconds));
}

bool DateTimeReader::TakeTimePart(std::int32_t& outPart) {
    if (!IsTimeSeparator(mScanner.Peek())) {
        return false;
    }
    mScanner.Skip();
    const DateTimeScanner::Digits digits = mScanner.TakeDigits();
    outPart = digits.number;
    return digits.count != 0;
}

// Scales a short fraction up to milliseconds, so 5 becomes 500 and 05 becomes 50. Digits after the
// third are consumed but dropped without rounding: 1239 gives 123.
bool DateTimeReader::TakeFraction() {
    const DateTimeScanner::Digits digits = mScanner.TakeDigits(kFractionDigits);
    mScanner.TakeDigits();
    mTime.milliseconds = digits.number;
    for (int count = digits.count; count < kFractionDigits; ++count) {
        mTime.milliseconds *= 10;
    }
    return digits.count != 0;
}

// The caller names both error codes, so the same failure is reported as one of a date, a time or a
// date and time.
DateTimeEncoded ReadOrThrow(std::u16string_view inText, const DTFormat& inFormat, ErrorCode inWrongShape,
                            ErrorCode inWrongNumbers, bool inPreferTime = false) {
    DateTimeReader reader(inText, inFormat, inPreferTime);
    const EOutcome outcome = reader.Read();
    if (outcome != EOutcome::kRead) {
        throw xValueError(outcome == EOutcome::kWrongShape ? inWrongShape : inWrongNumbers, inText);
    }
    return reader.GetResult();
}

/// A date written as four digits of the year, two of the month and two of the day, with one of the
/// separators that the reader takes between them and nothing around them, as data mostly hold dates: the
/// date that the reader gives it, or nullopt for any other text and for a day that the calendar lacks.
std::optional<DateEncoded> ReadPlainDate(std::u16string_view inText, const DTFormat& inFormat) {
    constexpr std::size_t kLength = 10;
    if (inText.size() != kLength) {
        return std::nullopt;
    }
    // A digit is no separator even if the format names one, because the reader's TakeDigits would
    // take it as part of the number.
    const auto isSeparator = [&](char16_t inUnit) {
        return !IsAsciiDigit(inUnit) &&
               (inUnit == inFormat.dateSeparator || inUnit == u'-' || inUnit == u'/' || inUnit == u'.');
    };
    const auto number = [&](std::size_t inFirst, std::size_t inCount, std::int32_t& outNumber) {
        outNumber = 0;
        for (std::size_t at = inFirst; at < inFirst + inCount; ++at) {
            if (!IsAsciiDigit(inText[at])) {
                return false;
            }
            outNumber = outNumber * 10 + (inText[at] - u'0');
        }
        return true;
    };
    DateParts date;
    // Four digits at the start are the year whatever the format's order; a time separator after two of
    // them would make the text a time.
    if (!isSeparator(inText[4]) || !isSeparator(inText[7]) || inText[2] == inFormat.timeSeparator ||
        !number(0, 4, date.year) || !number(5, 2, date.month) || !number(8, 2, date.day) ||
        !CheckDateValueLimits(date)) {
        return std::nullopt;
    }
    return EncodeDate(date);
}

}  // namespace

// Pads the year to four digits so that the reader neither widens it nor mistakes its place: the
// year 99 is written 0099. The encoded 0 comes out as zeros, which read back as 0.
char16_t* WriteDate(DateEncoded inDate, const DTFormat& inFormat, char16_t* outUnits) {
    const DateParts date = DecodeDate(inDate);
    const DatePartOrder order = GetDatePartOrder(inFormat.dateFormat);
    char16_t* end = outUnits;
    // The sign of the year leads the text in every order, where the lenient reader looks for it.
    if (date.year < 0) {
        *end++ = u'-';
    }
    for (const auto part : order) {
        if (part != order.front()) {
            *end++ = inFormat.dateSeparator;
        }
        const auto number = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(date.*part)));
        end = WritePadded(number, part == &DateParts::year ? kYearDigits : 2, end);
    }
    return end;
}

// Writes the fraction with all three digits, since the reader scales shorter ones: 5 milliseconds
// are .005, where .5 would read back as 500.
char16_t* WriteTime(TimeEncoded inTime, const DTFormat& inFormat, char16_t* outUnits) {
    const TimeParts time = DecodeTime(inTime);
    char16_t* end = WritePadded(time.hours, 2, outUnits);
    *end++ = inFormat.timeSeparator;
    end = WritePadded(time.minutes, 2, end);
    *end++ = inFormat.timeSeparator;
    end = WritePadded(time.seconds, 2, end);
    if (time.milliseconds != 0) {
        *end++ = u'.';
        end = WritePadded(time.milliseconds, kFractionDigits, end);
    }
    return end;
}

// Needs at most 29 units: 14 for a signed seven-digit year with month, day and separators, 1 for
// the blank, and 14 for a time with five digits of milliseconds.
char16_t* WriteDateTime(DateTimeEncoded inDateTime, const DTFormat& inFormat, char16_t* outUnits) {
    char16_t* end = WriteDate(DateOf(inDateTime), inFormat, outUnits);
    *end++ = u' ';
    return WriteTime(TimeOf(inDateTime), inFormat, end);
}

void AppendDate(DateEncoded inDate, const DTFormat& inFormat, String& ioText) {
    char16_t units[kDateTimeTextRoom];
    // The buffer is filled while the argument is built, so the range is complete before append
    // receives it.
    ioText.append({units, WriteDate(inDate, inFormat, units)});
}

void AppendTime(TimeEncoded inTime, const DTFormat& inFormat, String& ioText) {
    char16_t units[kDateTimeTextRoom];
    ioText.append({units, WriteTime(inTime, inFormat, units)});
}

void AppendDateTime(DateTimeEncoded inDateTime, const DTFormat& inFormat, String& ioText) {
    char16_t units[kDateTimeTextRoom];
    ioText.append({units, WriteDateTime(inDateTime, inFormat, units)});
}

DateEncoded ParseDate(std::u16string_view inText, const DTFormat& inFormat) {
    // No plain date is not yet an error: the reader still takes short years, a time alone or
    // zeros, and for a day like 2023-02-29 it chooses the error to throw.
    if (const std::optional<DateEncoded> plain = ReadPlainDate(inText, inFormat)) {
        return *plain;
    }
    return DateOf(
        ReadOrThrow(inText, inFormat, ERR_DATE_VALUE_NOT_MATCH_FORMAT, ERR_DATE_VALUE_HAVE_WRONG_NUMBERS));
}

TimeEncoded ParseTime(std::u16string_view inText, const DTFormat& inFormat) {
    // Matters where both separators are the same: with dots, 10.11.12 is read as a time, but
    // 10.11.2024 10.20 contains a blank and so begins with its date.
    const bool isOneWord = Trimmed(inText).find(u' ') == std::u16string_view::npos;
    return TimeOf(ReadOrThrow(inText, inFormat, ERR_TIME_VALUE_NOT_MATCH_FORMAT,
                              ERR_TIME_VALUE_HAVE_WRONG_NUMBERS, isOneWord));
}

// Leaves inPreferTime false, so an ambiguous 10.11.12 is a date here, unlike in ParseTime.
DateTimeEncoded ParseDateTime(std::u16string_view inText, const DTFormat& inFormat) {
    return ReadOrThrow(inText, inFormat, ERR_DATETIME_VALUE_NOT_MATCH_FORMAT,
                       ERR_DATETIME_VALUE_HAVE_WRONG_NUMBERS);
}

// Wrong shape and wrong numbers both become nullopt, while empty text still gives the value 0.
std::optional<DateTimeEncoded> TryParseDateTime(std::u16string_view inText, const DTFormat& inFormat) {
    DateTimeReader reader(inText, inFormat, false);
    if (reader.Read() != EOutcome::kRead) {
        return std::nullopt;
    }
    return reader.GetResult();
}

}  // namespace ork
