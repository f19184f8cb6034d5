/*
 * Reads date and time parts leniently from text and writes them back under a format. The two
 * readers cut the text to a fixed length, use the format's separators to decide whether it holds a
 * date or a time, and then leave the numbers to ScanParts, which accepts any character between
 * them. The writers share AppendParts and cut its result to a fixed length. Dates take their
 * member order from GetDatePartOrder on both sides, so the reader expects the numbers in the order
 * in which the writer puts them.
 */
#include "ZShared/DateTime/DateTimeParts.h"

#include <cstdlib>

#include "ZShared/DateTime/DateTimeScanner.h"
#include "ZShared/Strings/NumberText.h"

namespace ork {

namespace {

// Text past this length is dropped before separators are looked for, so a separator beyond it has
// no effect.
constexpr std::size_t kMaxReadLength = 27;
constexpr int kDateTextLength = 10;
constexpr int kTimeTextLength = 12;
// 10 for the date, 1 for the blank and 12 for the time.
constexpr int kDateTimeTextLength = 23;

constexpr std::array kTimePartOrder = {&TimeParts::hours, &TimeParts::minutes, &TimeParts::seconds,
                                       &TimeParts::milliseconds};

bool Holds(std::u16string_view inText, char16_t inChar) {
    return inText.find(inChar) != std::u16string_view::npos;
}

// Values above kYMD count as unknown; without this check GetDatePartOrder would treat them as year
// first.
bool IsKnownOrder(const DTFormat& inFormat) {
    return inFormat.dateFormat <= EDateFormat::kYMD;
}

/// Reads numbers into the members, with any one character between two of them, as far as the text goes.
template <class Parts, std::size_t kCount>
Parts ScanParts(DateTimeScanner inScanner, const std::array<std::int32_t Parts::*, kCount>& inOrder) {
    Parts parts;
    for (const auto part : inOrder) {
        inScanner.SkipBlanks();
        const bool isNegative = inScanner.Take(u'-');
        const DateTimeScanner::Digits digits = inScanner.TakeDigits();
        // A missing number ends the scan, and the parts not reached stay 0: 10::30 gives 10 hours
        // and no minutes or seconds.
        if (digits.count == 0) {
            break;
        }
        parts.*part = isNegative ? -digits.number : digits.number;
        inScanner.Skip();
    }
    return parts;
}

// inYear is the address of the member of inParts that is padded to four digits; the others are
// padded to two. Times pass null, so 5 milliseconds become 05, which ScanParts reads back as 5
// because it takes a count and not a fraction.
template <class Parts, std::size_t kCount>
void AppendParts(const Parts& inParts, const std::array<std::int32_t Parts::*, kCount>& inOrder,
                 const std::int32_t* inYear, char16_t inSeparator, String& ioText) {
    for (const auto part : inOrder) {
        if (part != inOrder.front()) {
            ioText.append(inSeparator);
        }
        // Widened to 64 bits so that std::abs has a result for the smallest 32-bit number too.
        const std::int64_t number = inParts.*part;
        if (number < 0) {
            ioText.append(u'-');
        }
        AppendPadded(std::abs(number), &(inParts.*part) == inYear ? 4 : 2, ioText);
    }
}

void AppendDateParts(const DateParts& inDate, const DTFormat& inFormat, String& ioText) {
    AppendParts(inDate, GetDatePartOrder(inFormat.dateFormat), &inDate.year, inFormat.dateSeparator, ioText);
}

void AppendTimeParts(const TimeParts& inTime, const DTFormat& inFormat, String& ioText) {
    AppendParts(inTime, kTimePartOrder, nullptr, inFormat.timeSeparator, ioText);
}

}  // namespace

std::optional<DateParts> ParseDateText(std::u16string_view inText, const DTFormat& inFormat) {
    const std::u16string_view text = inText.substr(0, kMaxReadLength);
    if (!Holds(text, inFormat.dateSeparator)) {
        // The separator must stand at index 2: 10:20:30 passes as a time, while 9:20:30 gives
        // nothing.
        const bool isTime = text.size() > 2 && text[2] == inFormat.timeSeparator;
        return isTime ? std::optional(DateParts{}) : std::nullopt;
    }
    if (!IsKnownOrder(inFormat)) {
        return DateParts{};
    }
    DateTimeScanner scanner(text);
    // A leading sign belongs to the year in every order, so it is taken before ScanParts could
    // give it to the first part: day first, -05.01.2024 is 5 January of the year -2024.
    const bool isNegative = scanner.Take(u'-');
    DateParts date = ScanParts(scanner, GetDatePartOrder(inFormat.dateFormat));
    // A date of zeros is left alone, since widening its year could turn "no date" into a year with
    // a century.
    if (date != DateParts{}) {
        date.year = WidenYear(isNegative ? -date.year : date.year, inFormat);
    }
    return date;
}

std::optional<TimeParts> ParseTimeText(std::u16string_view inText, const DTFormat& inFormat) {
    const std::u16string_view text = inText.substr(0, kMaxReadLength);
    // Tested first, because a text with both halves must be read from behind its date.
    if (Holds(text, u' ')) {
        return ScanParts(DateTimeScanner(text.substr(text.find(u' '))), kTimePartOrder);
    }
    if (Holds(text, inFormat.timeSeparator)) {
        return ScanParts(DateTimeScanner(text), kTimePartOrder);
    }
    return Holds(text, inFormat.dateSeparator) ? std::optional(TimeParts{}) : std::nullopt;
}

String FormatDateText(const DateParts& inDate, const DTFormat& inFormat) {
    String text;
    if (IsKnownOrder(inFormat)) {
        AppendDateParts(inDate, inFormat, text);
    }
    text.truncate(kDateTextLength);
    return text;
}

String FormatTimeText(const TimeParts& inTime, const DTFormat& inFormat) {
    String text;
    AppendTimeParts(inTime, inFormat, text);
    text.truncate(kTimeTextLength);
    return text;
}

String FormatDateTimeText(const DateParts& inDate, const TimeParts& inTime, const DTFormat& inFormat) {
    String text;
    // An unknown order leaves the text empty, time included, although FormatTimeText never looks
    // at the order.
    if (IsKnownOrder(inFormat)) {
        AppendDateParts(inDate, inFormat, text);
        AppendTimeParts(inTime, inFormat, text.append(u' '));
    }
    text.truncate(kDateTimeTextLength);
    return text;
}

}  // namespace ork
