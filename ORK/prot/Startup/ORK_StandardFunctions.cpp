#include "ORK/prot/Startup/ORK_StandardFunctions.h"

#include "ORK/prot/Nodes/Functions/Links/ORK_LinkedAggregates.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Logical.h"

namespace ork {

void RegisterStandardFunctions() {
    RegisterOperators(gFunctionMap);
    RegisterTextMeasureFunctions(gFunctionMap);
    RegisterValueMeasureFunctions(gFunctionMap);
    RegisterRandomValueFunctions(gFunctionMap);
    RegisterServiceFunctions(gFunctionMap);
    RegisterNumericFunctions(gFunctionMap);
    RegisterMathFunctions(gFunctionMap);
    RegisterBitwiseFunctions(gFunctionMap);
    RegisterDatePartFunctions(gFunctionMap);
    RegisterDateSourceFunctions(gFunctionMap);
    RegisterDateRoundingFunctions(gFunctionMap);
    RegisterDateArithmeticFunctions(gFunctionMap);
    RegisterSequenceFunctions(gFunctionMap);
    RegisterCharacterFunctions(gFunctionMap);
    RegisterSubstringFunctions(gFunctionMap);
    RegisterPaddingFunctions(gFunctionMap);
    RegisterUnicodeFunctions(gFunctionMap);
    RegisterFormatFunction(gFunctionMap);
    RegisterEncodingFunctions(gFunctionMap);
    RegisterIdentityFunctions(gFunctionMap);
    RegisterRandomTextFunctions(gFunctionMap);
    RegisterListFunctions(gFunctionMap);
    RegisterFieldListFunctions(gFunctionMap);
    RegisterJsonFunctions(gFunctionMap);
    RegisterJsonPathFunctions(gFunctionMap);
    RegisterArrayReadingFunctions(gFunctionMap);
    RegisterArrayBuildingFunctions(gFunctionMap);
    RegisterConditionalFunctions(gFunctionMap);
    RegisterLinkedAggregates(gFunctionMap);
    RegisterPredicateFunctions(gFunctionMap);
}

}  // namespace ork
