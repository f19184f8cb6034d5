#pragma once

namespace ork {

class I_DatabaseEx;

/// Calculated fields reach other tables through links, and point at what they found there. Call
/// this once a table, link or field is gone: each of them is compiled again when it is next needed.
void ForgetCompiledExpressions(const I_DatabaseEx& inDatabase);

}  // namespace ork
