/*
 * RunContext holds one object per type for the length of a run, and these tests check when those
 * objects are made and ended and how runs nest. The first test records destructor order in a
 * global list; the second opens a run inside another and checks that settings are inherited
 * inwards while changes do not leak outwards.
 */
#include "engine/core/run_context.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {

// Global because the destructors write to it after the run's scope has closed; the test clears it
// before use.
std::vector<std::string> gEnded;  // what the values below saw at their end

struct First {
  ~First() { gEnded.emplace_back("first"); }
};
struct Second {
  Second() { RunContext::Current().Get<First>(); }  // made inside: older, so it ends later
  ~Second() {
    gEnded.emplace_back("second");
    // A value that asks for another of its run at its end still finds one.
    RunContext::Current().Get<First>();
  }
};

TEST(RunContext, ValuesAreMadeOnFirstUseAndEndNewestFirstWithTheirRun) {
  gEnded.clear();
  {
    RunContext run;
    EXPECT_EQ(run.Find<Second>(), nullptr);
    Second& second = run.Get<Second>();
    EXPECT_EQ(&run.Get<Second>(), &second);
    // The test never asked for First itself; the constructor of Second made it.
    EXPECT_NE(run.Find<First>(), nullptr);
  }
  EXPECT_EQ(gEnded, (std::vector<std::string>{"second", "first"}));
}

TEST(RunContext, ANewRunStartsWithTheSettingsOfTheOneAroundItAndKeepsItsChangesToItself) {
  RunContext outer;
  const std::filesystem::path outerDir = std::filesystem::temp_directory_path() / "ropebowl-ctx-outer";
  Paths::SetDataDir(outerDir);
  Clock::Fix(DateTime::FromParts(2026, 5, 1, 8));
  Runtime outerRuntime;
  {
    RunContext inner;
    EXPECT_EQ(&RunContext::Current(), &inner);
    EXPECT_EQ(Paths::DataDir(), outerDir);
    EXPECT_EQ(Clock::Now(), DateTime::FromParts(2026, 5, 1, 8));
    EXPECT_EQ(Runtime::Current(), nullptr) << "a run's stand-ins post to its own runtime, not the one around it";
    // Changes the inner run only: the outer clock is still fixed after the scope closes.
    Clock::UseRealTime();
    Runtime innerRuntime;
    EXPECT_EQ(Runtime::Current(), &innerRuntime);
  }
  EXPECT_EQ(&RunContext::Current(), &outer);
  EXPECT_TRUE(Clock::IsFixed());
  EXPECT_EQ(Runtime::Current(), &outerRuntime);
  std::filesystem::remove_all(outerDir);
}

}  // namespace
}  // namespace engine
