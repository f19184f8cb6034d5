#pragma once

namespace ork {

/// Fills gFunctionMap with every built-in SQL function.
void RegisterStandardFunctions();

}  // namespace ork
