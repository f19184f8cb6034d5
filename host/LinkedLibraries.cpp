// The system libraries that the shell of a release build has linked in. ICU's collation library is among
// them, since its common library is: a second copy of that, which loading the shared collation library would
// bring in, must not serve the same process.

#include "ZShared/Platform/DynamicLibrary.h"
#include "ZShared/Unicode/IcuI18nFunctions.h"

namespace ork {
namespace {

#define ORK_LINKED_ICU_I18N(name) \
    LinkedSymbol{QUILLFERN_ICUI18N_LIBRARY, ORK_SYSTEM_FUNCTION_NAME(name), reinterpret_cast<void*>(&::name)},

const LinkedSymbol kLinkedSymbols[] = {ORK_ICU_I18N_FUNCTIONS(ORK_LINKED_ICU_I18N)};

#undef ORK_LINKED_ICU_I18N

}  // namespace

std::span<const LinkedSymbol> GetLinkedSymbols() {
    return kLinkedSymbols;
}

}  // namespace ork
