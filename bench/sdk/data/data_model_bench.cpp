// The cost of persisting values: one value set (a store write and its committed save) beside a bare
// SQLite upsert-and-commit on the same file, once committed with a full flush to the disk and once
// with the store's own connection settings, and the creation of the whole catalogue on a first run
// (empty store) and on a later run (every single value already stored).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/store/pref_store.h"
#include "sdk/data/data_model.h"

namespace {

namespace fs = std::filesystem;

// A fresh data folder for one benchmark; ROPEBOWL_BENCH_DIR picks the disk (default: the temp folder).
class BenchDir {
 public:
  BenchDir() {
    const char* base = std::getenv("ROPEBOWL_BENCH_DIR");
    std::string pattern = ((base ? fs::path(base) : fs::temp_directory_path()) / "ropebowl-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    engine::Paths::SetDataDir(path_);
    sdk::DataModel::Reset();
  }
  ~BenchDir() {
    sdk::DataModel::Reset();
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path File() const { return path_ / engine::PrefStore::kFileName; }
  void RemoveStore() const {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(File().string() + suffix));
  }

 private:
  fs::path path_;
};

void BM_ValueSet(benchmark::State& state) {
  BenchDir dir;
  auto& gold = sdk::DataModel::GoldCount();
  int32_t i = 0;
  for (auto _ : state) gold.Value(++i);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueSet)->Unit(benchmark::kMicrosecond);

// `settings`: the pragmas of the bare connection.
void BM_BareSqliteUpsertCommit(benchmark::State& state, const char* settings) {
  BenchDir dir;
  sdk::DataModel::GoldCount();  // the same file, with the same table and journal
  sdk::DataModel::Reset();      // and the only connection to it, as the store is in the other case
  sqlite3* db = nullptr;
  sqlite3_open(dir.File().c_str(), &db);
  if (sqlite3_exec(db, settings, nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
  sqlite3_stmt *begin = nullptr, *upsert = nullptr, *commit = nullptr;
  sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO prefs(key, kind, value) VALUES('GoldCount', 'int', ?1) "
                     "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                     -1, &upsert, nullptr);
  sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
  int i = 0;
  for (auto _ : state) {
    sqlite3_step(begin);
    sqlite3_reset(begin);
    sqlite3_bind_int(upsert, 1, ++i);
    sqlite3_step(upsert);
    sqlite3_reset(upsert);
    if (sqlite3_step(commit) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(commit);
  }
  sqlite3_finalize(begin);
  sqlite3_finalize(upsert);
  sqlite3_finalize(commit);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_BareSqliteUpsertCommit, full_flush, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BareSqliteUpsertCommit, store_settings, engine::PrefStore::kConnectionSettings)
    ->Unit(benchmark::kMicrosecond);

void BM_CatalogueFirstRun(benchmark::State& state) {
  BenchDir dir;
  for (auto _ : state) {
    state.PauseTiming();
    sdk::DataModel::Reset();
    dir.RemoveStore();
    state.ResumeTiming();
    benchmark::DoNotOptimize(&sdk::DataModel::Catalogue());  // opens the new store and writes every value
  }
}
BENCHMARK(BM_CatalogueFirstRun)->Unit(benchmark::kMillisecond);

void BM_CatalogueLaterRun(benchmark::State& state) {
  BenchDir dir;
  sdk::DataModel::Catalogue();
  for (auto _ : state) {
    state.PauseTiming();
    sdk::DataModel::Reset();
    state.ResumeTiming();
    benchmark::DoNotOptimize(&sdk::DataModel::Catalogue());  // opens the store, reads and writes back
  }
}
BENCHMARK(BM_CatalogueLaterRun)->Unit(benchmark::kMillisecond);

}  // namespace
