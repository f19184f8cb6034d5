#include "ORK/prot/Startup/ORK_StandardFunctions.h"

#include "ORK/prot/Nodes/Functions/Links/ORK_LinkedAggregates.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Logical.h"

namespace ork {

void RegisterStandardFunctions(FunctionMap& ioMap) {
    RegisterOperators(ioMap);
    RegisterTextMeasureFunctions(ioMap);
    RegisterValueMeasureFunctions(ioMap);
    RegisterRandomValueFunctions(ioMap);
    RegisterServiceFunctions(ioMap);
    RegisterNumericFunctions(ioMap);
    RegisterMathFunctions(ioMap);
    RegisterBitwiseFunctions(ioMap);
    RegisterDatePartFunctions(ioMap);
    RegisterDateSourceFunctions(ioMap);
    RegisterDateRoundingFunctions(ioMap);
    RegisterDateArithmeticFunctions(ioMap);
    RegisterSequenceFunctions(ioMap);
    RegisterCharacterFunctions(ioMap);
    RegisterSubstringFunctions(ioMap);
    RegisterPaddingFunctions(ioMap);
    RegisterUnicodeFunctions(ioMap);
    RegisterFormatFunction(ioMap);
    RegisterEncodingFunctions(ioMap);
    RegisterIdentityFunctions(ioMap);
    RegisterRandomTextFunctions(ioMap);
    RegisterListFunctions(ioMap);
    RegisterFieldListFunctions(ioMap);
    RegisterJsonFunctions(ioMap);
    RegisterJsonPathFunctions(ioMap);
    RegisterArrayReadingFunctions(ioMap);
    RegisterArrayBuildingFunctions(ioMap);
    RegisterConditionalFunctions(ioMap);
    RegisterLinkedAggregates(ioMap);
    RegisterPredicateFunctions(ioMap);
}

}  // namespace ork
