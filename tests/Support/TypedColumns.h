#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ork::test {

class JsonGenerator;

/// How the rows of a column read as text: FOR JSON and FOR XML each have a rule for each.
enum class ColumnForm { kBoolean, kNumber, kString, kBytes, kDocument, kArray, kVariant };

/// A column type and literals of it at its edges; a text or document column has none, its values are drawn.
struct TypedColumn {
    const char* definition;
    ColumnForm form;
    std::vector<std::u16string> literals;
};

/// A column of every type: integers of each width at their edges, reals, MONEY, texts, dates and times,
/// binary values and BLOBs (empty ones among them), JSON, arrays of several item types and VARIANT.
const std::vector<TypedColumn>& ColumnsOfEveryType();

/// A literal of the column: NULL one time in six, a drawn text of every plane for a text column, the one that
/// inDocument makes for a JSON column, else one of the column's own.
std::u16string DrawLiteral(JsonGenerator& ioDraw, const TypedColumn& inColumn,
                           const std::function<std::u16string()>& inDocument);

/// A literal of the dialect, where a reverse solidus escapes the next one and a quote.
std::u16string Quoted(std::u16string_view inText);
/// A literal of the integer, the least one included.
std::u16string IntegerLiteral(std::int64_t inNumber);

}  // namespace ork::test
