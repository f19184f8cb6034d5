#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ZShared/Errors/Exception.h"

namespace ork::test {

/// Runs a change by inRun, which a model says the engine refuses or not, and holds the engine to the model.
/// Answers whether the change ran.
template <class Run>
bool ExpectRefusedOrDone(const std::string& inSql, bool inIsRefused, Run&& inRun) {
    std::string error;
    try {
        inRun();
    } catch (const xException& inError) {
        error = inError.get_ErrorString().toUtf8();
    }
    if (inIsRefused) {
        EXPECT_FALSE(error.empty()) << "stored what does not fit: " << inSql;
    } else {
        EXPECT_TRUE(error.empty()) << inSql << ": " << error;
    }
    return error.empty();
}

/// The steps by which the generated tests of the column types fill a table.
struct FillSteps {
    std::function<void()> insertByLiterals;
    std::function<void()> insertByBinds;
    std::function<void()> insertFromOtherColumn;
    std::function<void()> update;
    std::function<void()> erase;
};

/// inCount steps drawn by ioGenerator, which has Below and OneIn: inserts by literals, by bind values and
/// from a column of another type a quarter of the time each, an update an eighth, and else a delete or
/// another insert by literals.
template <class Generator>
void FillBySteps(Generator& ioGenerator, int inCount, const FillSteps& inSteps) {
    for (int step = 0; step < inCount; ++step) {
        switch (ioGenerator.Below(8)) {
            case 0:
            case 1: inSteps.insertByLiterals(); break;
            case 2:
            case 3: inSteps.insertByBinds(); break;
            case 4:
            case 5: inSteps.insertFromOtherColumn(); break;
            case 6: inSteps.update(); break;
            default:
                if (ioGenerator.OneIn(3)) {
                    inSteps.erase();
                } else {
                    inSteps.insertByLiterals();
                }
        }
    }
}

}  // namespace ork::test
