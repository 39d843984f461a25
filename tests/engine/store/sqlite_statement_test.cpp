/*
 * Runs the SQLite wrappers against a real database file through a raw connection's handle. One
 * prepared insert is bound and run several times, in a transaction that a duplicate key breaks and
 * in one that commits. The rows left in the table and the text of the errors show what each path
 * did.
 */
#include "engine/store/sqlite_statement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/store/store_test_support.h"

namespace engine::sqlite {
namespace {

TEST(SqliteStatement, AFailureKeepsItsOwnCodeAndMessageAndAnUncommittedTransactionRollsBack) {
  store_test::TempDir dir;
  store_test::RawDb raw(dir / "q.sqlite3");
  Exec(raw.get(), "CREATE TABLE t(k TEXT PRIMARY KEY, v)");
  Statement insert(raw.get(), "INSERT INTO t VALUES(?1, ?2)");
  insert.Bind(1, "a").Bind(2, int64_t{1});
  insert.Run();
  try {
    Transaction transaction(raw.get());
    insert.Bind(1, "b").Bind(2, 2.5);
    insert.Run();
    // Key "a" is already committed, so this run breaks the primary key and throws; unwinding
    // destroys the transaction without a Commit, which takes row "b" back too.
    insert.Bind(1, "a").Bind(2, "again");
    insert.Run();
    FAIL() << "expected a constraint failure";
  } catch (const SqliteError& e) {
    // The rollback ran after the failure and before this point; the message is still the failure's.
    EXPECT_EQ(e.PrimaryCode(), SQLITE_CONSTRAINT);
    EXPECT_NE(std::string(e.what()).find("UNIQUE"), std::string::npos) << e.what();
  }
  EXPECT_EQ(raw.Text("SELECT group_concat(k) FROM t"), "a") << "the uncommitted row is rolled back";

  {
    Transaction transaction(raw.get());
    insert.Bind(1, "c").Bind(2, std::string_view("three"));
    insert.Run();
    transaction.Commit();
  }
  Statement select(raw.get(), "SELECT v FROM t WHERE k = 'c'");
  ASSERT_TRUE(select.Step());
  EXPECT_EQ(select.Type(0), SQLITE_TEXT);
  EXPECT_EQ(select.Text(0), "three");
  EXPECT_FALSE(select.Step());

  try {
    Statement bad(raw.get(), "SELECT x FROM nowhere");
    FAIL() << "expected a prepare failure";
  } catch (const SqliteError& e) {
    EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace engine::sqlite
