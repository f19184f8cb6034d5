#pragma once

#include <string_view>
#include <vector>

namespace ork::zsql {

/// Cuts UTF-8 text into the statements that it holds whole, each through its ';'. They point into the text.
/// What follows the last may be the beginning of another. A statement with a syntax error ends at the first
/// ';' after the error.
std::vector<std::string_view> SplitSqlScript(std::string_view inScript);

}  // namespace ork::zsql
