#pragma once

namespace ork {

class FunctionMap;

/// Registers every built-in SQL function.
void RegisterStandardFunctions(FunctionMap& ioMap);

}  // namespace ork
