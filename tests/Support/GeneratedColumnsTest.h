#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/Support/SqlTest.h"

namespace ork::test {

/// The fixture of a generated test of column types by seed: a table `t` whose records, each keyed by its
/// `id`, the test fills by steps that Generator draws from the seed, and holds against mRecords, its model.
template <class Generator, class Record>
class GeneratedColumnsTest : public SqlTest, public testing::WithParamInterface<std::uint32_t> {
protected:
    GeneratedColumnsTest() : mGenerator(GetParam()) {}

    virtual void MakeTables() = 0;
    /// Inserts, updates and deletes some records, in the table and in the model alike.
    virtual void Fill() = 0;
    /// Holds all that the test asks of the table against the model.
    virtual void CheckAll() = 0;

    /// Checks the filled table, again after a reopen, and once more after it is filled further.
    void CheckAroundReopen() {
        MakeTables();
        Fill();
        CheckAll();
        Reopen();
        CheckAll();
        Fill();
        CheckAll();
    }

    /// Deletes a record that the seed draws, if there is one.
    void Delete() {
        if (mRecords.empty()) {
            return;
        }
        const std::size_t at = mGenerator.Below(mRecords.size());
        Execute(String("DELETE FROM t WHERE id = " + std::to_string(mRecords[at].id)));
        mRecords.erase(mRecords.begin() + static_cast<std::ptrdiff_t>(at));
    }

    Generator mGenerator;
    std::vector<Record> mRecords;
    std::int64_t mNextId = 1;
    /// The column of the unique index on one column, where the seed made one.
    std::optional<std::size_t> mUnique;
};

}  // namespace ork::test
