#include <iostream>
#include <set>

#include "tests/Durability/Contents.h"
#include "tests/Durability/DamageGenerator.h"
#include "tests/Durability/WorkloadTest.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/GeneratedRun.h"
#include "tests/Support/Seeds.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

/// Damages the shop's files after its whole workload in one seeded way at a time, and holds what a user must
/// be able to trust: the open refuses, never taking an encrypted file for a plain one, or succeeds, DIAGNOSE
/// succeeds and sees none on the sound files, a mend that leaves a clean diagnosis leaves a database that
/// opens again, and where the damage lies in the index volume alone (which holds nothing that the records do
/// not say), the records read as the model has them and REINDEX or REPAIR leaves searches that find what a
/// scan finds and a diagnosis that finds nothing. Damage to the records themselves may go unseen where no
/// checksum covers them; what it gives is counted, by kind, and written at the end.
class GeneratedDamageTest : public WorkloadTest {
protected:
    static bool IsJournal(const std::string& inName) { return inName.ends_with(".journal"); }

    /// The files as a power cut amid the visit's flushes leaves them, with a journal that the next open
    /// rolls back, and what they then hold.
    std::pair<Files, std::string> Interrupt(const Rehearsal& inVisit) {
        const std::size_t writeCount = CountCalls(inVisit, {EDiskCall::kWrite});
        for (std::size_t call = writeCount / 2; call > 0; call /= 2) {
            RestoreFiles(inVisit);
            RunUntilCut(inVisit.texts, call);
            const Files files = ReadFiles();
            if (std::ranges::any_of(files, [](const auto& inFile) {
                    return IsJournal(inFile.first) && !inFile.second.empty();
                })) {
                Open();
                const std::string contents = DescribeContents(*mSql);
                CloseAnyhow();
                return {files, contents};
            }
        }
        ADD_FAILURE() << "no cut leaves a journal";
        return {};
    }

    /// The open refuses a damaged file as it found it: the user's next try, or a tool that salvages what it
    /// can, needs it untouched. After a crash, the recovery has been written back into the volumes before the
    /// schema is read, and the journal stays as it was only where the open wrote nothing before it refused:
    /// one that had to rebuild an index of the schema commits that, and the recovery with it, and in mode 4
    /// the open makes the index volume anew, which a crash leaves worthless, and fills it as it reads.
    void ExpectRefusalLeavesTheFiles(const Files& inDamaged, const std::string& inError) {
        const Files after = ReadFiles();
        for (const auto& [name, bytes] : inDamaged) {
            if (!mIsAfterCrash) {
                EXPECT_TRUE(after.contains(name) && after.at(name) == bytes)
                    << name << " was changed by an open that failed with: " << inError;
            } else if (!IsJournal(name)) {
                EXPECT_TRUE(after.contains(name))
                    << name << " was removed by an open that failed with: " << inError;
            }
        }
        for (const auto& [name, bytes] : after) {
            EXPECT_TRUE(inDamaged.contains(name))
                << name << " was made by an open that failed with: " << inError;
        }
    }

    /// The index volume of a layout that keeps the indexes in a file of their own.
    static bool IsIndexVolume(const std::string& inName) { return inName.ends_with(".ind"); }

    void Count(const std::string& inOutcome, const Damage& inDamage, std::uint32_t inSeed,
               const std::string& inError = {}) {
        const std::string outcome = (mIsAfterCrash ? "after a crash, " : "") + inOutcome;
        if (++mTally[outcome] <= kExamplesShown) {
            mExamples += "  " + outcome + ": seed " + std::to_string(inSeed) + ", " + inDamage.Describe() +
                         (inError.empty() ? "" : " (" + inError + ")") + "\n";
        }
    }

    /// The error of inAction, or an empty text where it succeeds; an internal error is counted as one.
    /// Keeps the error's code in mLastCode.
    template <class Action>
    std::string Attempt(Action inAction) {
        mLastCode = std::nullopt;
        try {
            inAction();
            return {};
        } catch (const xInternalError& error) {
            mLastCode = error.get_ErrorCode();
            return std::string("internal error: ") + error.what();
        } catch (const xException& error) {
            mLastCode = error.get_ErrorCode();
            return error.what()[0] ? error.what() : "error";
        }
    }

    /// A message that the user reads says what went wrong in words: it names no place in the sources, and
    /// one that it quotes brings no second full stop.
    static void ExpectPlainMessage(const std::string& inError) {
        EXPECT_EQ(inError.find(".cpp:"), std::string::npos) << inError;
        EXPECT_EQ(inError.find(".."), std::string::npos) << inError;
    }

    void Check(const Damage& inDamage, std::uint32_t inSeed, const std::string& inModel,
               const Files& inDamaged) {
        const bool isIndexOnly = IsIndexVolume(inDamage.file);
        SCOPED_TRACE("seed " + std::to_string(inSeed) + ": " + inDamage.Describe());
        if (const std::string error = Attempt([&] { Open(); }); !error.empty()) {
            // The volumes' headers are checked before anything is built, the index volume's among them, so a
            // damage of the index volume alone may refuse the open as well.
            Count(error.starts_with("internal") ? "open: internal error" : "open: refused", inDamage, inSeed);
            // A damaged file is refused as damaged: an internal error tells the user that the engine broke.
            EXPECT_FALSE(error.starts_with("internal")) << error;
            ExpectPlainMessage(error);
            // The keys are the right ones, so an encrypted file is not said to be plain.
            EXPECT_NE(mLastCode, std::optional<ErrorCode>(ERR_ENCRYPTION_NOT_ENCRYPTED)) << error;
            // Nor is it refused with the error of a link that forbids, a value that is not unique or a
            // feature that is missing, which say nothing of the damage: only as damaged, as missing where
            // the damage removed the file, or as of a format that the engine does not know where it raised
            // the header's version, which no open can tell from a newer engine's file.
            EXPECT_TRUE(mLastCode == ERR_OS_FILE_NOT_QUILLFERN_DATABASE ||
                        mLastCode == ERR_OS_FILE_NOT_FOUND ||
                        (mLastCode == ERR_DB_VERSION && inDamage.file == kFileName))
                << error;
            CloseAnyhow();
            ExpectRefusalLeavesTheFiles(inDamaged, error);
            return;
        }
        std::string contents;
        const std::string readError = Attempt([&] { contents = DescribeContents(*mSql); });
        ExpectPlainMessage(readError);
        // The read quotes every name, so that one that damage left as no identifier is read all the same.
        EXPECT_NE(mLastCode, std::optional<ErrorCode>(ERR_SQL_PARSER_ERROR)) << readError;
        // The database and its volumes are open: a read that fails says why, and does not say that one of
        // them is not, nor that some file is; a field whose files are missing is named.
        if (mLastCode == std::optional<ErrorCode>(ERR_OS_FILE_NOT_OPEN)) {
            EXPECT_EQ(readError.find(mFolder.PathOf()), std::string::npos) << readError;
            EXPECT_NE(readError.find('"'), std::string::npos) << readError;
        }
        std::string findings;
        // DIAGNOSE changes nothing and succeeds whatever it finds.
        EXPECT_EQ(Attempt([&] { FetchRows(*mSql->SqlSelect("DIAGNOSE DATABASE")); }), "");
        EXPECT_EQ(Attempt([&] { findings = DiagnosisFindings(*mSql->get_Database()); }), "");
        if (isIndexOnly) {
            EXPECT_EQ(readError, "");
            EXPECT_EQ(contents, inModel);
        }
        if (!readError.empty()) {
            Count(findings.empty() ? "read fails, diagnosis sees nothing" : "read fails, diagnosed", inDamage,
                  inSeed, readError);
        } else if (contents != inModel) {
            Count(findings.empty() ? "reads otherwise, diagnosis sees nothing" : "reads otherwise, diagnosed",
                  inDamage, inSeed);
        } else {
            Count(findings.empty() ? "reads the same, sound" : "reads the same, diagnosed", inDamage, inSeed);
        }
        // REPAIR mends the record counts, the fields' files and the links, and leaves the indexes to REINDEX.
        // A third of the seeds also give the free space back after the mend, which commits.
        const std::string mend =
            std::string(inSeed % 2 == 0 ? "REINDEX DATABASE" : "REPAIR DATABASE; REINDEX DATABASE") +
            (inSeed % 3 == 0 ? "; COMPACT" : "");
        bool isMended = false;
        if (const std::string error = Attempt([&] { mSql->SqlExecute(String(mend)); }); !error.empty()) {
            Count(mend + " fails with " + (mLastCode ? ErrorName(*mLastCode) : "no code"), inDamage, inSeed,
                  error);
            EXPECT_FALSE(isIndexOnly) << mend << ": " << error;
            // A mend that meets damage that it does not mend says so; an internal error tells the user that
            // the engine broke.
            EXPECT_FALSE(error.starts_with("internal")) << mend << ": " << error;
            ExpectPlainMessage(error);
            // REPAIR refuses before it has changed anything; REINDEX may fail after some indexes are rebuilt.
            if (mLastCode == std::optional<ErrorCode>(ERR_DB_ERROR)) {
                ExpectRefusedMendChangesNothing(mend, findings, readError.empty() ? &contents : nullptr);
            }
        } else {
            std::string after;
            EXPECT_EQ(Attempt([&] { after = DiagnosisFindings(*mSql->get_Database()); }), "");
            if (isIndexOnly) {
                EXPECT_EQ(after, "") << mend;
                ExpectSound(*mSql);
            }
            // A mend loses nothing that read as it was. One that leaves a clean diagnosis and records that
            // fail to be read is counted apart: what no diagnosis sees, no mend knows of.
            std::string mended;
            const std::string mendedError = Attempt([&] { mended = DescribeContents(*mSql); });
            if (contents == inModel) {
                EXPECT_EQ(mendedError, "") << mend;
                EXPECT_EQ(mended, inModel) << mend;
            }
            isMended = after.empty() && mendedError.empty();
            Count(mend + (!after.empty()        ? " leaves findings"
                          : mendedError.empty() ? " leaves it sound"
                                                : " leaves a clean diagnosis, and a read fails"),
                  inDamage, inSeed, after.empty() ? mendedError : after);
        }
        CloseAnyhow();
        if (const std::string error = Attempt([&] { Open(); }); !error.empty()) {
            Count("reopen after the mend fails", inDamage, inSeed);
            EXPECT_FALSE(isIndexOnly || isMended) << error;
        } else if (isMended) {
            // What the mend left is what the files hold.
            EXPECT_EQ(Attempt([&] { DescribeContents(*mSql); }), "") << mend;
            EXPECT_EQ(DiagnosisFindings(*mSql->get_Database()), "") << mend;
        }
        CloseAnyhow();
    }

    /// A mend that is refused leaves the database as it found it: the same findings, and where the records
    /// could be read, the same records.
    void ExpectRefusedMendChangesNothing(const std::string& inMend, const std::string& inFindings,
                                         const std::string* inContents) {
        std::string findings;
        EXPECT_EQ(Attempt([&] { findings = DiagnosisFindings(*mSql->get_Database()); }), "");
        EXPECT_EQ(findings, inFindings) << inMend;
        if (inContents) {
            std::string contents;
            EXPECT_EQ(Attempt([&] { contents = DescribeContents(*mSql); }), "") << inMend;
            EXPECT_EQ(contents, *inContents) << inMend;
        }
    }

    /// Cuts the power at some calls of inReindex, every one of the first among them, which empty the index
    /// volume and write its new header, and expects a database that opens and reads as inModel, which
    /// REINDEX then leaves sound.
    void CutAmidTheRebuild(const Files& inDamaged, const Visit& inReindex, const std::string& inModel) {
        constexpr std::size_t kFirstCalls = 16;
        WriteFiles(inDamaged);
        const std::size_t callCount = CountCalls(Rehearsal{inReindex, inDamaged, {}}, kChangingCalls);
        const std::vector<std::size_t> chosen = ChooseTrials(callCount, 8);
        std::set<std::size_t> calls(chosen.begin(), chosen.end());
        for (std::size_t call = 1; call <= std::min(kFirstCalls, callCount); ++call) {
            calls.insert(call);
        }
        for (const std::size_t call : calls) {
            SCOPED_TRACE(testing::Message() << (mIsJournalOff ? "without a journal, " : "") << "cut at call "
                                            << call << " of " << callCount);
            WriteFiles(inDamaged);
            RunUntilCut(inReindex, call);
            if (const std::string error = Attempt([&] { Open(); }); !error.empty()) {
                ADD_FAILURE() << "the open refuses: " << error;
                CloseAnyhow();
                return;
            }
            std::string contents;
            EXPECT_EQ(Attempt([&] { contents = DescribeContents(*mSql); }), "");
            EXPECT_EQ(contents, inModel);
            EXPECT_EQ(Attempt([&] { mSql->SqlExecute("REINDEX DATABASE"); }), "");
            EXPECT_EQ(Attempt([&] { contents = DiagnosisFindings(*mSql->get_Database()); }), "");
            EXPECT_EQ(contents, "");
            ExpectSound(*mSql);
            CloseAnyhow();
            if (HasFailure()) {
                return;
            }
        }
    }

    static constexpr int kExamplesShown = 3;
    std::optional<ErrorCode> mLastCode;
    /// Whether the damaged files are those that a crash left, which the open's recovery meets first.
    bool mIsAfterCrash = false;
    std::map<std::string, int> mTally;
    std::string mExamples;
};

/// Seeds that once found a fault. 8313: an index whose file failed to open, in a volume whose map of segments
/// is damaged, took its table's other fields with it. 317706, in an encrypted file: an open refused for a
/// database's own item that damage took had already made anew the files of a table that it could not find,
/// and written them. 366786, in mode 4: a changed byte of the schema left the link that the load made for a
/// pointer without its stored item, and the open failed as for a link that the host defined. 416273, in mode
/// 1: damage to the header gave it the mode of four files and a newer version, and the open refused for the
/// version left the three files that it had made. 460326, in mode 1: COMPACT after REINDEX met a file longer
/// than its segments and failed with an internal error, and a read of the table whose field that file is
/// said that the main file was not open. 700003, in mode 4: REPAIR's refusal quoted a message and ended in
/// two full stops. 700025, in mode 1: a read of a field whose file the map could not place said that the
/// main file was not open. 714444, in mode 4 after a crash: COMPACT met a map that names a segment that it
/// does not describe, and failed with an internal error. 635893, in mode 1: a read of a field whose data
/// file did not open met its file of NULL marks, which the failure had left unopened, and said that the main
/// file was not open. 682543, in mode 4: a read of a page file that did not open said that some file was
/// not open, naming none. 532275, in mode 1: a swap of the schema's pages left a table with an empty name,
/// which the read named unquoted, and so failed as a syntax error. 836957, in mode 4: a changed byte of the
/// schema gave a table of a plain database the mark of a key of its own beside no example of one, and its
/// reads and DIAGNOSE failed for a key that it never had.
constexpr std::uint32_t kSeedsThatFoundFaults[] = {8313,   317706, 366786, 416273, 460326, 532275,
                                                   635893, 682543, 700003, 700025, 714444, 836957};

TEST_P(GeneratedDamageTest, DamagedFilesOpenOrRefuseAndTheMendsRebuildWhatTheRecordsSay) {
    RestoreFiles(mVisits.back());
    ASSERT_EQ(Run(mVisits.back().texts).error, std::nullopt);
    const Files sound = ReadFiles();
    const std::string model = mVisits.back().contents.back();
    std::vector<Files> older;
    for (const Rehearsal& visit : mVisits) {
        older.push_back(visit.files);
    }
    Open();
    EXPECT_EQ(DiagnosisFindings(*mSql->get_Database()), "") << "on the sound files";
    CloseAnyhow();
    // One seed in four also damages the files that a crash left.
    const auto [interrupted, recovered] = Interrupt(mVisits.back());
    // Seeds that once found a fault run every time, after the drawn ones.
    std::vector<std::uint32_t> seeds = Seeds("QUILLFERN_DAMAGE_SEEDS", 1, 16);
    seeds.insert(seeds.end(), std::begin(kSeedsThatFoundFaults), std::end(kSeedsThatFoundFaults));
    for (const std::uint32_t seed : seeds) {
        const Damage damage = DrawDamage(seed, sound, older.size());
        const Files damaged = damage.Apply(sound, older);
        WriteFiles(damaged);
        Check(damage, seed, model, damaged);
        if (seed % 4 == 0) {
            const Damage afterCrash = DrawDamage(seed, interrupted, older.size());
            const Files damagedAfterCrash = afterCrash.Apply(interrupted, older);
            WriteFiles(damagedAfterCrash);
            SCOPED_TRACE("after a crash");
            mIsAfterCrash = true;
            Check(afterCrash, seed, recovered, damagedAfterCrash);
            mIsAfterCrash = false;
        }
    }
    for (const auto& [outcome, count] : mTally) {
        std::cout << count << "\t" << outcome << "\n";
    }
    std::cout << mExamples;
}

// REINDEX makes a damaged index volume anew and fills it index by index. A power cut amid that, also one
// after the volume is emptied and before its new header is written, leaves a database that opens and reads
// the records as they were, and REINDEX then leaves it sound; so too where the session had switched the
// journal off.
TEST_P(GeneratedDamageTest, ACutAmidTheRebuildOfADamagedIndexVolumeLeavesNoWrongIndex) {
    if (GetParam().mode != DbMode::kDsc_Dat_Blb_Ind) {
        GTEST_SKIP() << "the indexes have no volume of their own";
    }
    RestoreFiles(mVisits.back());
    ASSERT_EQ(Run(mVisits.back().texts).error, std::nullopt);
    const Files sound = ReadFiles();
    const std::string model = mVisits.back().contents.back();
    const std::vector<Files> older = {mVisits.back().files};
    // A seed whose damage lies in the index volume's map of segments.
    const Damage damage = DrawDamage(8313, sound, older.size());
    ASSERT_TRUE(IsIndexVolume(damage.file)) << damage.Describe();
    const Files damaged = damage.Apply(sound, older);
    const Visit reindex = {"REINDEX DATABASE"};
    for (const bool isJournalOff : {false, true}) {
        mIsJournalOff = isJournalOff;
        CutAmidTheRebuild(damaged, reindex, model);
    }
    // The journal lent to the rebuild goes with the commit that ends it.
    WriteFiles(damaged);
    Open();
    mSql->SqlExecute("REINDEX DATABASE");
    EXPECT_FALSE(mSql->get_Database()->get_Journaled());
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf(std::string(kFileName) + ".journal")));
    CloseAnyhow();
}

INSTANTIATE_TEST_SUITE_P(Layouts, GeneratedDamageTest, testing::ValuesIn(kLayouts));

}  // namespace
}  // namespace ork::test
