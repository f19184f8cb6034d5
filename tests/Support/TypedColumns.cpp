/*
 * Supplies column types with literals for them, and draws one literal at a time for a row. The
 * column list is built once and shared; DrawLiteral takes one entry of it and lets the caller's
 * generator choose among its literals or make a text, which Quoted turns into a literal. JSON
 * values come from the caller's own function.
 */
#include "tests/Support/TypedColumns.h"

#include "tests/Support/JsonGenerator.h"
#include "tests/Support/UnicodeUnits.h"

namespace ork::test {
namespace {

std::vector<std::u16string> EdgeIntegerLiterals() {
    std::vector<std::u16string> integers;
    for (const std::int64_t number : EdgeIntegers()) {
        integers.push_back(IntegerLiteral(number));
    }
    return integers;
}

std::vector<std::u16string> EdgeRealLiterals() {
    std::vector<std::u16string> reals;
    for (const auto& real : EdgeReals()) {
        reals.push_back(Utf16Of(real));
    }
    return reals;
}

}  // namespace

const std::vector<TypedColumn>& ColumnsOfEveryType() {
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid. An empty list is allowed only for forms that DrawLiteral handles before it picks from
    // the list.
    static const std::vector<TypedColumn> columns = {
        {"BOOLEAN", ColumnForm::kBoolean, {u"TRUE", u"FALSE"}},
        {"SHORT", ColumnForm::kNumber, {u"-32768", u"32767", u"0", u"-1"}},
        {"LONG", ColumnForm::kNumber, {u"-2147483648", u"2147483647", u"7"}},
        {"LLONG", ColumnForm::kNumber, EdgeIntegerLiterals()},
        {"ULLONG", ColumnForm::kNumber, {u"0", u"18446744073709551615", u"9223372036854775808", u"1"}},
        {"FLOAT", ColumnForm::kNumber, {u"1.5", u"-0.25", u"3.4e38", u"1e-30", u"0"}},
        {"DOUBLE", ColumnForm::kNumber, EdgeRealLiterals()},
        {"MONEY", ColumnForm::kNumber, {u"12.34", u"-0.01", u"922337203685477.58", u"0"}},
        {"VARCHAR(12)", ColumnForm::kString, {}},
        {"TEXT", ColumnForm::kString, {}},
        {"DATE", ColumnForm::kString, {u"'2020-02-29'", u"'1900-01-01'", u"'9999-12-31'"}},
        {"TIME", ColumnForm::kString, {u"'00:00:00'", u"'23:59:59'", u"'12:34:56'"}},
        {"DATETIME", ColumnForm::kString, {u"'2020-02-29 23:59:59'", u"'1970-01-01 00:00:00'"}},
        {"VARBINARY(6)", ColumnForm::kBytes, {u"X'00'", u"X'FFFE01'", u"X'000102030405'", u"X''"}},
        {"BLOB", ColumnForm::kBytes, {u"X'0001'", u"X'41424344454647'", u"X'FF'"}},
        {"JSON", ColumnForm::kDocument, {}},
        {"LLONG ARRAY[2]",
         ColumnForm::kArray,
         {u"ARRAY[1, 2]", u"ARRAY[9223372036854775807]", u"ARRAY[NULL, -1]"}},
        {"ULLONG ARRAY[2]", ColumnForm::kArray, {u"ARRAY[18446744073709551615, 1]", u"ARRAY[0]"}},
        {"DOUBLE ARRAY[2]", ColumnForm::kArray, {u"ARRAY[1.5, 1e308]", u"ARRAY[-0.5]"}},
        {"TEXT ARRAY[2]", ColumnForm::kArray, {u"ARRAY['a\"b', 'é😀']", u"ARRAY[NULL, '']"}},
        {"BOOLEAN ARRAY[2]", ColumnForm::kArray, {u"ARRAY[TRUE, FALSE]"}},
        {"VARIANT",
         ColumnForm::kVariant,
         {u"1", u"'a\\\"b'", u"1.5", u"ARRAY[1, 2]", u"TRUE", u"X'0102'", u"18446744073709551615", u"''"}},
    };
    return columns;
}

std::u16string DrawLiteral(JsonGenerator& ioDraw, const TypedColumn& inColumn,
                           const std::function<std::u16string()>& inDocument) {
    // NULL is decided before the form is looked at, so JSON columns get it too and inDocument is
    // then not called.
    if (ioDraw.OneIn(6)) {
        return u"NULL";
    }
    if (inColumn.form == ColumnForm::kDocument) {
        return inDocument();
    }
    // Dates and times are strings as well, but they have literals of their own and go on to Pick.
    if (inColumn.form == ColumnForm::kString && inColumn.literals.empty()) {
        // The cut to 12 UTF-16 units fits VARCHAR(12) and comes before quoting, so doubled
        // characters do not count against the width.
        return Quoted(ioDraw.Text(6).substr(0, 12));
    }
    return ioDraw.Pick(inColumn.literals);
}

std::u16string Quoted(std::u16string_view inText) {
    std::u16string quoted = u"'";
    for (const char16_t unit : inText) {
        // Both special characters are doubled: a'b\c becomes 'a''b\\c'.
        quoted += unit == u'\''   ? std::u16string(u"''")
                  : unit == u'\\' ? std::u16string(u"\\\\")
                                  : std::u16string(1, unit);
    }
    return quoted + u"'";
}

std::u16string IntegerLiteral(std::int64_t inNumber) {
    // The least integer is written as a subtraction, because its digits without the sign,
    // 9223372036854775808, exceed the largest signed 64-bit value.
    return inNumber == INT64_MIN ? u"(-9223372036854775807 - 1)" : Utf16Of(std::to_string(inNumber));
}

}  // namespace ork::test
