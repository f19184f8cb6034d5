/*
 * Turns numbers, dates and times into text for a locale through ICU. One table ties each format
 * kind to its keyword and its ICU style; Init looks up the kind there and opens either one number
 * format or a calendar with three date formats. The Format methods then run whichever handle suits
 * their argument and throw when Init opened the other family. Dates and times pass through the
 * shared calendar, which turns their parts into the instant that ICU formats.
 */
#include <algorithm>

#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/ForeignPlugin.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Unicode/I_ValueFormater.h"
#include "ZShared/Unicode/IcuI18nFunctions.h"
#include "ZShared/Unicode/IcuSupport.h"

namespace ork {

namespace {

// The calendar needs a full date even for a bare time. A pattern with date fields therefore prints
// 1 January 1970 when it formats a time.
constexpr DateParts kDayOfTimes = {1970, 1, 1};
constexpr int kUsualTextLength = 64;

/// A kind has a number style, a date style, or neither when it is refused.
struct FormatKind {
    EFormat kind;
    std::u16string_view keyword;
    std::optional<UNumberFormatStyle> numberStyle;
    std::optional<UDateFormatStyle> dateStyle;
};

// Init searches this table by kind and String2Format by keyword, so a new kind needs a row here to
// be known to either. Init tests the number style first, so a row should fill one style at most.
constexpr FormatKind kFormatKinds[] = {
    {EFormat::kNumberFormat, u"kNumberFormat", UNUM_DECIMAL, {}},
    {EFormat::kCurrencyFormat, u"kCurrencyFormat", UNUM_CURRENCY, {}},
    {EFormat::kPercentageFormat, u"kPercentageFormat", UNUM_PERCENT, {}},
    {EFormat::kScientificFormat, u"kScientificFormat", UNUM_SCIENTIFIC, {}},
    {EFormat::kDateFormat, u"kDateFormat", {}, {}},
    {EFormat::kRuleBasedFormat_SpellOut, u"kRuleBasedFormat_SpellOut", UNUM_SPELLOUT, {}},
    {EFormat::kRuleBasedFormat_Ordinal, u"kRuleBasedFormat_Ordinal", UNUM_ORDINAL, {}},
    {EFormat::kRuleBasedFormat_Duration, u"kRuleBasedFormat_Duration", UNUM_DURATION, {}},
    {EFormat::kRuleBasedFormat_Pattern, u"kRuleBasedFormat_Pattern", UNUM_PATTERN_RULEBASED, {}},
    {EFormat::kDateFormatFull, u"kDateFormatFull", {}, UDAT_FULL},
    {EFormat::kDateFormatLong, u"kDateFormatLong", {}, UDAT_LONG},
    {EFormat::kDateFormatMedium, u"kDateFormatMedium", {}, UDAT_MEDIUM},
    {EFormat::kDateFormatShort, u"kDateFormatShort", {}, UDAT_SHORT},
    {EFormat::kDateFormat_Pattern, u"kDateFormat_Pattern", {}, UDAT_PATTERN},
};

// ICU warnings are not failures and pass: a locale without data of its own falls back to another
// one silently. When a locale is given, its name comes before the ICU error name in the message.
void CheckStatus(UErrorCode inStatus, const String* inLocale = nullptr) {
    if (U_FAILURE(inStatus)) {
        const String error = u_errorName(inStatus);
        throw xQuillfernError(ERR_QUILLFERN_FORMAT_ERROR, inLocale ? *inLocale + u" Error: " + error : error);
    }
}

// An empty handle means that Init opened the other family, or nothing. After Init with
// kCurrencyFormat, for example, FormatDate ends here.
template <class Handle>
auto* Required(const Handle& inFormat) {
    if (!inFormat) {
        throw xQuillfernError(ERR_QUILLFERN_FORMAT_ERROR, "Incompatible format type");
    }
    return inFormat.get();
}

/// inFormatFunction is unum_formatDouble or a function like it.
template <class Function, class Format, class Value>
String RunFormat(Function inFormatFunction, const Format* inFormat, Value inValue) {
    String text;
    CheckStatus(
        AppendFromIcu(text, kUsualTextLength, [&](char16_t* outUnits, int inCapacity, UErrorCode* outStatus) {
            // The null is the field position, which is not wanted. The number and the date
            // functions of ICU take their arguments in this same order, so one template serves
            // them all.
            return inFormatFunction(inFormat, inValue, outUnits, inCapacity, nullptr, outStatus);
        }));
    return text;
}

class ValueFormater final : public RefCounted<I_ValueFormater, ForeignPlugin_imp> {
public:
    void Init(const String* inPattern, EFormat inKind, const String* inLocale) override;

    // Whole numbers have their own ICU call because a double is exact only up to 2^53:
    // 9007199254740993 would come out as 9007199254740992.
    String FormatInt64(std::int64_t inNumber) override {
        return RunFormat(IcuI18n().unum_formatInt64, Required(mFormats.number), inNumber);
    }
    String FormatDouble(double inNumber) override {
        return RunFormat(IcuI18n().unum_formatDouble, Required(mFormats.number), inNumber);
    }
    String FormatDate(DateEncoded inDate) override {
        return FormatInstant(mFormats.date, DecodeDate(inDate), {});
    }
    String FormatTime(TimeEncoded inTime) override {
        return FormatInstant(mFormats.time, kDayOfTimes, DecodeTime(inTime));
    }
    String FormatDateTime(DateTimeEncoded inDateTime) override {
        return FormatInstant(mFormats.dateTime, DecodeDate(DateOf(inDateTime)),
                             DecodeTime(TimeOf(inDateTime)));
    }

private:
    using DateFormat = IcuI18nHandle<UDateFormat, &IcuI18nFunctions::udat_close>;

    // After a successful Init either the number format alone is set, or the calendar and all three
    // date formats are.
    struct Formats {
        IcuI18nHandle<UNumberFormat, &IcuI18nFunctions::unum_close> number;
        // Each date or time formatted overwrites this calendar, so such calls on one object must
        // not overlap between threads.
        IcuI18nHandle<UCalendar, &IcuI18nFunctions::ucal_close> calendar;
        DateFormat date;
        DateFormat time;
        DateFormat dateTime;
    };

    struct Request {
        // A view into the caller's pattern, valid only while Init runs.
        std::u16string_view pattern;
        std::string locale;
        /// The locale as the caller gave it, if at all.
        const String* givenLocale;
    };

    void OpenNumberFormat(UNumberFormatStyle inStyle, const Request& inRequest);
    void OpenDateFormats(UDateFormatStyle inStyle, const Request& inRequest);
    String FormatInstant(const DateFormat& inFormat, const DateParts& inDate, const TimeParts& inTime);

    Formats mFormats;
};

void ValueFormater::Init(const String* inPattern, EFormat inKind, const String* inLocale) {
    // The old formats go first, so after a refused kind the Format methods throw instead of
    // answering in the earlier format.
    mFormats = {};
    const auto kind = std::ranges::find(kFormatKinds, inKind, &FormatKind::kind);
    if (kind == std::end(kFormatKinds) || (!kind->numberStyle && !kind->dateStyle)) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "This format");
    }
    // A null pattern and an empty one mean the same, but a null locale takes the system's name
    // while an empty one is passed on as it is.
    const Request request = {
        .pattern = inPattern && !inPattern->isEmpty() ? inPattern->view() : std::u16string_view(),
        .locale = inLocale ? inLocale->toUtf8() : GetLocalizableSys_Exclusive()->get_LocaleName(),
        .givenLocale = inLocale,
    };
    if (kind->numberStyle) {
        OpenNumberFormat(*kind->numberStyle, request);
    } else {
        OpenDateFormats(*kind->dateStyle, request);
    }
}

void ValueFormater::OpenNumberFormat(UNumberFormatStyle inStyle, const Request& inRequest) {
    // A pattern changes only the plain decimal kind: "0.00" with kNumberFormat opens
    // UNUM_PATTERN_DECIMAL. The rule-based pattern kind keeps its own style and reads the pattern
    // too; for the other styles ICU ignores it.
    const bool followsPattern = inStyle == UNUM_DECIMAL && !inRequest.pattern.empty();
    UErrorCode status = U_ZERO_ERROR;
    mFormats.number.reset(IcuI18n().unum_open(followsPattern ? UNUM_PATTERN_DECIMAL : inStyle,
                                              inRequest.pattern.data(), IcuLength(inRequest.pattern),
                                              inRequest.locale.c_str(), nullptr, &status));
    CheckStatus(status, inRequest.givenLocale);
}

void ValueFormater::OpenDateFormats(UDateFormatStyle inStyle, const Request& inRequest) {
    const IcuI18nFunctions& icu = IcuI18n();
    UErrorCode status = U_ZERO_ERROR;
    // The null zone is the default one, which the date formats below get as well. With two
    // different zones the hours set in the calendar would print shifted. The Gregorian type is
    // fixed because the date parts are Gregorian, whatever calendar the locale prefers.
    mFormats.calendar.reset(icu.ucal_open(nullptr, 0, inRequest.locale.c_str(), UCAL_GREGORIAN, &status));
    CheckStatus(status);

    const auto open = [&](UDateFormatStyle inTimeStyle, UDateFormatStyle inDateStyle) {
        // ICU takes the time style before the date style.
        DateFormat format(icu.udat_open(inTimeStyle, inDateStyle, inRequest.locale.c_str(), nullptr, 0,
                                        inRequest.pattern.data(), IcuLength(inRequest.pattern), &status));
        CheckStatus(status, inRequest.givenLocale);
        return format;
    };
    // UDAT_SHORT gives a date format with no time and a time format with no date. ICU follows a
    // pattern only when the time style is UDAT_PATTERN, so a pattern is asked for on both sides
    // and all three formats share it.
    const UDateFormatStyle absent = inStyle == UDAT_PATTERN ? UDAT_PATTERN : UDAT_NONE;
    mFormats.date = open(absent, inStyle);
    mFormats.time = open(inStyle, absent);
    mFormats.dateTime = open(inStyle, inStyle);
}

String ValueFormater::FormatInstant(const DateFormat& inFormat, const DateParts& inDate,
                                    const TimeParts& inTime) {
    // This check must come before the calendar is used: the calendar is opened ahead of the date
    // formats, so a format that exists proves that the calendar does too.
    const UDateFormat* format = Required(inFormat);
    UCalendar* calendar = mFormats.calendar.get();
    // A new calendar holds the milliseconds of the moment when it was opened.
    const IcuI18nFunctions& icu = IcuI18n();
    // ucal_setDateTime leaves the milliseconds alone, so without this a pattern with fractions of
    // a second would print leftovers.
    icu.ucal_clear(calendar);
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts months from 0, so March goes in as 2.
    icu.ucal_setDateTime(calendar, inDate.year, inDate.month - 1, inDate.day, inTime.hours, inTime.minutes,
                         inTime.seconds, &status);
    const UDate instant = icu.ucal_getMillis(calendar, &status);
    CheckStatus(status);
    return RunFormat(icu.udat_format, format, instant);
}

}  // namespace

// A known keyword is no promise that Init accepts the kind: kDateFormat is found here, but has no
// style and is refused there.
std::optional<EFormat> String2Format(std::u16string_view inKeyword) {
    for (const FormatKind& kind : kFormatKinds) {
        if (StringCompare(kind.keyword, inKeyword, false) == 0) {
            return kind.kind;
        }
    }
    return std::nullopt;
}

smart_ptr<I_ValueFormater> CreateValueFormater(const String* inPattern, EFormat inKind,
                                               const String* inLocale) {
    // The pointer owns the object before Init runs, so a throw from Init releases it.
    smart_ptr<I_ValueFormater> formater = MakeRef<ValueFormater>();
    formater->Init(inPattern, inKind, inLocale);
    return formater;
}

}  // namespace ork
