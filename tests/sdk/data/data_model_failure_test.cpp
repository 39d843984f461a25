// The catalogue on storage that cannot be written: the game plays on with the saved values and
// writes its changes later, never its defaults over what was saved.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/store/pref_store.h"
#include "engine/store/store_test_support.h"
#include "sdk/data/data_model.h"
#include "support/tmpfs_mount.h"

namespace sdk {
namespace {

class DataModelReadOnlyFolder : public testing::Test {
 protected:
  void SetUp() override { previous_ = engine::Paths::DataDir(); }
  void TearDown() override {
    DataModel::Reset();
    engine::Paths::SetDataDir(previous_);
  }
  store_test::TempDir dir_;

 private:
  std::filesystem::path previous_;
};

TEST_F(DataModelReadOnlyFolder, PlaysOnWithTheSavedValuesAndWritesTheChangesOnceWritable) {
  test_support::TmpfsMount disk(dir_ / "data", 4 << 20);
  ROPEBOWL_REQUIRE_MOUNT(disk);
  engine::Paths::SetDataDir(disk.Path());
  DataModel::Reset();
  DataModel::CurrentLevel().Value(7);
  DataModel::IsSoundOpen().Value(false);
  DataModel::Reset();  // the run ends and closes the store
  ASSERT_TRUE(disk.SetReadOnly(true));

  engine::LogCapture log;
  DataModel::Catalogue();  // writes every value: kept in memory
  EXPECT_EQ(DataModel::CurrentLevel().Value(), 7);
  EXPECT_FALSE(DataModel::IsSoundOpen().Value());
  DataModel::GoldCount().Value(DataModel::GoldCount().Value() + 50);
  EXPECT_EQ(DataModel::GoldCount().Value(), 50);
  EXPECT_TRUE(log.Contains((disk.Path() / "prefs.sqlite3").string(), engine::LogLevel::Error));

  ASSERT_TRUE(disk.SetReadOnly(false));
  DataModel::CurrentLevel().Value(8);
  DataModel::Reset();
  store_test::RawDb raw(disk.Path() / "prefs.sqlite3");
  EXPECT_EQ(raw.Row("CurrentLevel"), "int|integer|8");
  EXPECT_EQ(raw.Row("GoldCount"), "int|integer|50");
  EXPECT_EQ(raw.Row("IsSoundOpen"), "int|integer|0") << "a saved value is not overwritten by its default";
}

}  // namespace
}  // namespace sdk
