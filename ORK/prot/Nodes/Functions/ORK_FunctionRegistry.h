#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"

namespace ork {

/// Makes a node of one function, without arguments.
using FunctionCreator = std::function<smart_ptr<ENode_Func>()>;

/// Functions by the lower-case name that SQL calls them by, in alphabetical order.
///
/// The standard functions are made known when the map is first read or added to, not at start-up, so that a
/// process that calls no function does not pay for them. Safe to read from any thread.
class FunctionMap {
public:
    /// Makes each of the names, which are lower-case literals, stand for `MakeRef<Function>(inArguments...)`.
    template <class Function, class... Arguments>
    void Register(std::initializer_list<std::string_view> inNames, Arguments... inArguments) {
        for (const std::string_view name : inNames) {
            RegisterFunction(name, [=] { return smart_ptr<ENode_Func>(MakeRef<Function>(inArguments...)); });
        }
    }

    /// inFill registers the standard functions into the map it is given, before this one is first used.
    void FillAtFirstUse(void (*inFill)(FunctionMap&));

    /// False, with nothing changed, when the name is taken. The name has static storage.
    bool RegisterFunction(std::string_view inName, FunctionCreator inCreator);

    /// A node that bears the name; null when there is no such function.
    smart_ptr<ENode_Func> CreateFunctionByName(std::string_view inLowerCaseName) const;

    /// Forgets the functions, and the filling that FillAtFirstUse asked for.
    void Clear();

    auto begin() const { return Filled().begin(); }
    auto end() const { return Filled().end(); }

private:
    using Creators = std::map<std::string_view, FunctionCreator>;

    const Creators& Filled() const { return mIsFilled.load(std::memory_order_acquire) ? mCreators : Fill(); }
    const Creators& Fill() const;

    mutable Creators mCreators;
    mutable std::atomic<bool> mIsFilled = true;
    mutable std::mutex mFilling;
    void (*mFill)(FunctionMap&) = nullptr;
};

/// The built-in functions. Start-up fills it, and it is only read while the kernel runs.
extern FunctionMap gFunctionMap;

/// A call of the function of that name, in any case. Throws ERR_METHOD_BAD_NAME when there is none, and when
/// it takes more or fewer arguments.
smart_ptr<ENode_Func> CreateFunctionNode(std::string_view inName, Children<ENode> inArgs);

// Each family adds its functions to a map.

void RegisterOperators(FunctionMap& ioMap);
void RegisterTextMeasureFunctions(FunctionMap& ioMap);
void RegisterValueMeasureFunctions(FunctionMap& ioMap);
void RegisterRandomValueFunctions(FunctionMap& ioMap);
void RegisterServiceFunctions(FunctionMap& ioMap);
void RegisterNumericFunctions(FunctionMap& ioMap);
void RegisterMathFunctions(FunctionMap& ioMap);
void RegisterBitwiseFunctions(FunctionMap& ioMap);
void RegisterDatePartFunctions(FunctionMap& ioMap);
void RegisterDateSourceFunctions(FunctionMap& ioMap);
void RegisterDateRoundingFunctions(FunctionMap& ioMap);
void RegisterDateArithmeticFunctions(FunctionMap& ioMap);
void RegisterSequenceFunctions(FunctionMap& ioMap);
void RegisterCharacterFunctions(FunctionMap& ioMap);
void RegisterSubstringFunctions(FunctionMap& ioMap);
void RegisterPaddingFunctions(FunctionMap& ioMap);
void RegisterUnicodeFunctions(FunctionMap& ioMap);
void RegisterFormatFunction(FunctionMap& ioMap);
void RegisterEncodingFunctions(FunctionMap& ioMap);
void RegisterIdentityFunctions(FunctionMap& ioMap);
void RegisterRandomTextFunctions(FunctionMap& ioMap);
void RegisterListFunctions(FunctionMap& ioMap);
void RegisterFieldListFunctions(FunctionMap& ioMap);
void RegisterJsonFunctions(FunctionMap& ioMap);
void RegisterJsonPathFunctions(FunctionMap& ioMap);
void RegisterArrayReadingFunctions(FunctionMap& ioMap);
void RegisterArrayBuildingFunctions(FunctionMap& ioMap);
void RegisterConditionalFunctions(FunctionMap& ioMap);

}  // namespace ork
