#include <thread>

#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

/// Two databases, each on a thread of its own, whose pages take turns in a cache that holds few of them: a
/// read's pins, the pages that it finds pinned already and the evictions of the other thread meet.
class SharedCacheTest : public KernelTest {
protected:
    static constexpr int kRowCount = 3000;

    SharedCacheTest() : KernelTest(1024 * 1024) {}

    smart_ptr<zsql::I_SqlDatabase> MakeDatabase(const char* inName) {
        auto sql = zsql::CreateSqlDatabase(EStorageType::kDisk);
        sql->get_Database()->put_Location(mFolder.LocationOf(inName).get());
        sql->get_Database()->Create();
        sql->SqlExecute("CREATE TABLE t (id INT INDEXED, body VARCHAR(400));");
        for (int first = 1; first <= kRowCount; first += 500) {
            std::string text = "INSERT INTO t VALUES ";
            for (int id = first; id < first + 500; ++id) {
                text += (id == first ? "(" : ", (") + std::to_string(id) + ", RPAD('b', 300, '" +
                        std::to_string(id) + "'))";
            }
            sql->SqlExecute(String(text));
        }
        sql->get_Database()->Flush();
        return sql;
    }
};

TEST_F(SharedCacheTest, DatabasesOnTwoThreadsReadAndChangeTheirOwnRecords) {
    const auto reader = MakeDatabase("reader.zdb");
    const auto writer = MakeDatabase("writer.zdb");
    const Rows first = FetchRows(*reader->SqlSelect("SELECT id, body FROM t WHERE id % 3 = 0"));
    ASSERT_EQ(first.size(), kRowCount / 3);

    std::thread changes([&] {
        for (int round = 0; round < 12; ++round) {
            writer->SqlExecute(String("UPDATE t SET body = RPAD('c', 350, '" + std::to_string(round) +
                                      "') WHERE id % 4 = " + std::to_string(round % 4)));
            writer->get_Database()->Flush();
        }
    });
    for (int round = 0; round < 12; ++round) {
        // Each record is read again when the cursor comes back to it, its pages still pinned.
        const auto cursor = reader->SqlSelect("SELECT id, body FROM t WHERE id % 3 = 0");
        EXPECT_EQ(FetchRows(*cursor), first);
        ASSERT_TRUE(cursor->FirstRecord());
        EXPECT_EQ(ReadFieldContent(*cursor->get_Field(1))->get_String().toUtf8(), "3");
    }
    changes.join();
    const Rows changed = FetchRows(*writer->SqlSelect("SELECT COUNT(*) FROM t WHERE body LIKE 'c%'"));
    EXPECT_EQ(changed, Rows{{std::to_string(kRowCount)}});
    reader->get_Database()->Close();
    writer->get_Database()->Close();
}

}  // namespace
}  // namespace ork::test
