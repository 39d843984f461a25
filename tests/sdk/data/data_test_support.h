#pragma once
// A fresh data folder, store and catalogue per test, and access to the value layer's own operations.

#include <gtest/gtest.h>

#include "engine/core/paths.h"
#include "engine/store/pref_store.h"
#include "engine/store/store_test_support.h"
#include "sdk/data/data_model.h"

namespace data_test {

/// The value layer's operations for the value classes, opened to tests.
struct Data : sdk::DataManipulation {
  using DataManipulation::GetData;
  using DataManipulation::GetName;
  using DataManipulation::Save;
  using DataManipulation::SaveAtIndex;
};

class DataTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = engine::Paths::DataDir();
    engine::Paths::SetDataDir(dir_.path());
    sdk::DataModel::Reset();
  }
  void TearDown() override {
    sdk::DataModel::Reset();
    engine::Paths::SetDataDir(previous_);
  }

  /// What a new process finds: the saved store, an empty cache, no catalogue.
  void Restart() { sdk::DataModel::Reset(); }

  engine::PrefStore& Store() { return engine::PrefStore::Default(); }
  std::filesystem::path File() const { return dir_ / engine::PrefStore::kFileName; }
  /// "kind|typeof|quoted value" as the file holds it after the last save.
  std::optional<std::string> Row(const std::string& key) { return store_test::RawDb(File()).Row(key); }

  store_test::TempDir dir_;

 private:
  std::filesystem::path previous_;
};

}  // namespace data_test
