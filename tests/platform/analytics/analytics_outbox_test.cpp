// The outbox: parameters keep their kinds and order on the way to `events.jsonl`, batches go at 30
// events or 30 s of wall time, a delivery cut short by a dead process is finished exactly once by
// the next open, and the queue keeps at most 10,000 events.

#include "platform/analytics/analytics_outbox.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/store/store_test_support.h"

namespace platform {
namespace {

const engine::DateTime kStart = engine::DateTime::FromParts(2026, 12, 23, 14, 5, 0, 2'500'000);

class OutboxTest : public testing::Test {
 protected:
  void SetUp() override { engine::Clock::Fix(kStart); }
  void TearDown() override { engine::Clock::UseRealTime(); }

  std::vector<DeliveredEvent> Delivered() { return ReadDeliveredEvents(dir_ / AnalyticsOutbox::kEventsFileName); }
  std::string EventsText() { return store_test::ReadFile(dir_ / AnalyticsOutbox::kEventsFileName); }
  static EventParams Seq(int i) { return {{"seq", i}}; }

  store_test::TempDir dir_;
};

TEST(EventParams, KeepFirstOrderReplaceInPlaceAndTextLiteralsStayText) {
  EventParams p;
  p.Set("b", 1).Set("a", "x").Set("b", 2.5f);
  ASSERT_EQ(p.Size(), 2u);
  EXPECT_EQ(p.Items()[0].name, "b");
  EXPECT_TRUE(p.Items()[0].value.IsFloat());
  EXPECT_EQ(p.Items()[1].name, "a");
  // A string literal must not turn into a bool through the pointer conversion.
  EXPECT_TRUE(EventValue("replay").IsText());
  EXPECT_EQ(EventValue("replay").AsText(), "replay");
}

TEST_F(OutboxTest, LineHoldsServiceNameTypedParamsInOrderAndLocalTime) {
  AnalyticsOutbox outbox(dir_.path());
  EventParams params;
  params.Set("n", 7).Set("f", 0.1f).Set("minus", -1.0f).Set("b", false).Set("t", "a \"quoted\" text");
  outbox.Add(kEventAnalyticsService, "Bootstrap", params, kStart, false);
  ASSERT_EQ(outbox.DeliverDue(), 1u);

  const std::string text = EventsText();
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.back(), '\n');
  const auto j = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"service", "name", "params", "at"}));
  EXPECT_EQ(j["service"], "event-analytics");
  EXPECT_EQ(j["name"], "Bootstrap");
  EXPECT_EQ(j["at"], "2026-12-23T14:05:00.250");
  const auto& ps = j["params"];
  ASSERT_EQ(ps.size(), 5u);
  struct Case {
    const char* name;
    const char* type;
    nlohmann::ordered_json value;
  };
  const Case cases[] = {{"n", "int", 7},
                        {"f", "float", 0.1},
                        {"minus", "float", -1.0},
                        {"b", "bool", false},
                        {"t", "text", "a \"quoted\" text"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(ps[i]["name"], cases[i].name);
    EXPECT_EQ(ps[i]["type"], cases[i].type);
    EXPECT_EQ(ps[i]["value"], cases[i].value);
  }
  // Floats are written in their shortest form, and an int stays an int.
  EXPECT_NE(text.find("\"value\":0.1}"), std::string::npos) << text;
  EXPECT_NE(text.find("\"value\":7}"), std::string::npos) << text;
  EXPECT_EQ(Delivered().at(0).params, params);
}

TEST_F(OutboxTest, BatchesGoAtThirtyEventsOrThirtySecondsAndUnbatchedGoAtOnce) {
  AnalyticsOutbox outbox(dir_.path());
  for (int i = 0; i < 29; ++i) outbox.Add(kEventAnalyticsService, "e", Seq(i), kStart, true);
  EXPECT_EQ(outbox.DeliverDue(), 0u);
  outbox.Add(kAttributionService, "ad_Rewarded_Show", {}, kStart, false);
  EXPECT_EQ(outbox.DeliverDue(), 1u) << "an unbatched event does not wait for the batch";
  outbox.Add(kEventAnalyticsService, "e", Seq(29), kStart, true);
  EXPECT_EQ(outbox.DeliverDue(), 30u);
  EXPECT_EQ(outbox.Waiting(), 0u);

  outbox.Add(kEventAnalyticsService, "late", Seq(30), kStart, true);
  engine::Clock::Advance(29.9);
  EXPECT_EQ(outbox.DeliverDue(), 0u);
  engine::Clock::Advance(0.1);
  EXPECT_EQ(outbox.DeliverDue(), 1u) << "the oldest waited 30 s";

  outbox.Add(kEventAnalyticsService, "now", Seq(31), kStart, true);
  EXPECT_EQ(outbox.DeliverAll(), 1u);

  const auto events = Delivered();
  ASSERT_EQ(events.size(), 33u);
  EXPECT_EQ(events[0].service, "attribution");
  for (int i = 0; i < 32; ++i) EXPECT_EQ(events[static_cast<size_t>(i) + 1].params.Find("seq")->AsInt(), i);
}

TEST_F(OutboxTest, EventsOfAnEarlierRunAreDeliveredByTheNext) {
  {
    AnalyticsOutbox outbox(dir_.path());
    for (int i = 0; i < 5; ++i) outbox.Add(kEventAnalyticsService, "e", Seq(i), kStart, true);
  }
  AnalyticsOutbox next(dir_.path());
  EXPECT_EQ(next.Waiting(), 5u);
  EXPECT_EQ(next.DeliverAll(), 5u);
  EXPECT_EQ(Delivered().size(), 5u);
}

TEST_F(OutboxTest, KeepsAtMostTenThousandDroppingTheOldestWithAWarning) {
  AnalyticsOutbox outbox(dir_.path());
  engine::LogCapture log;
  for (int i = 0; i < 10'003; ++i) outbox.Add(kEventAnalyticsService, "e", Seq(i), kStart, true);
  // Batches are due long before; the cap holds while nothing is delivered.
  EXPECT_EQ(outbox.Waiting(), 10'000u);
  EXPECT_TRUE(log.Contains("dropped the 1 oldest", engine::LogLevel::Warning));
  outbox.DeliverAll();
  const auto events = Delivered();
  ASSERT_EQ(events.size(), 10'000u);
  EXPECT_EQ(events.front().params.Find("seq")->AsInt(), 3);
  EXPECT_EQ(events.back().params.Find("seq")->AsInt(), 10'002);
}

// A process killed after it marked a delivery and before it cleared the mark: the file holds none,
// part or all of the marked lines. The next open must leave each of them there exactly once.
TEST_F(OutboxTest, InterruptedDeliveryIsFinishedExactlyOnce) {
  struct Case {
    const char* name;
    size_t bytesOfBatchWritten;  // npos: all of it
  };
  const Case cases[] = {{"nothing written", 0}, {"half a line written", 40}, {"every line written", std::string::npos}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_test::TempDir dir;
    const auto events = dir / AnalyticsOutbox::kEventsFileName;
    {
      AnalyticsOutbox outbox(dir.path());
      outbox.Add(kSocialService, "before", {}, kStart, false);
      outbox.DeliverAll();
      for (int i = 0; i < 3; ++i) outbox.Add(kEventAnalyticsService, "e", Seq(i), kStart, true);
    }
    const std::string before = store_test::ReadFile(events);
    // What a full delivery of the three would append.
    std::string batch;
    {
      store_test::TempDir scratch;
      AnalyticsOutbox other(scratch.path());
      for (int i = 0; i < 3; ++i) other.Add(kEventAnalyticsService, "e", Seq(i), kStart, true);
      other.DeliverAll();
      batch = store_test::ReadFile(scratch / AnalyticsOutbox::kEventsFileName);
    }
    // The state a killed delivery leaves.
    {
      store_test::RawDb db(dir / AnalyticsOutbox::kFileName);
      db.Exec("UPDATE events SET sending = 1");
      db.Exec("INSERT INTO delivery (id, file_size) VALUES (1, " + std::to_string(before.size()) + ")");
    }
    store_test::WriteFile(events, before + batch.substr(0, std::min(c.bytesOfBatchWritten, batch.size())));

    AnalyticsOutbox reopened(dir.path());
    EXPECT_EQ(reopened.Waiting(), 0u);
    EXPECT_EQ(store_test::ReadFile(events), before + batch);
    EXPECT_EQ(ReadDeliveredEvents(events).size(), 4u);
  }
}

// A delivery that failed half way inside a running process (its append threw, say on a full disk)
// and is retried by the same outbox: the part that reached the file is not kept beside the retry.
TEST_F(OutboxTest, DeliveryRetriedByTheSameRunLeavesEachLineOnce) {
  const auto events = dir_ / AnalyticsOutbox::kEventsFileName;
  AnalyticsOutbox outbox(dir_.path());
  outbox.Add(kSocialService, "before", {}, kStart, false);
  outbox.DeliverAll();
  for (int i = 0; i < 3; ++i) outbox.Add(kEventAnalyticsService, "e", Seq(i), kStart, true);
  const std::string before = store_test::ReadFile(events);
  // The state the failed append left: rows and size marked, part of the first line written.
  {
    store_test::RawDb db(dir_ / AnalyticsOutbox::kFileName);
    db.Exec("UPDATE events SET sending = 1");
    db.Exec("INSERT INTO delivery (id, file_size) VALUES (1, " + std::to_string(before.size()) + ")");
  }
  store_test::WriteFile(events, before + R"({"service":"event-analytics","na)");

  outbox.Add(kEventAnalyticsService, "e", Seq(3), kStart, true);
  EXPECT_EQ(outbox.DeliverAll(), 4u);
  const auto delivered = ReadDeliveredEvents(events);
  ASSERT_EQ(delivered.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(delivered[static_cast<size_t>(i) + 1].params.Find("seq")->AsInt(), i);
  EXPECT_EQ(outbox.Waiting(), 0u);
}

// A named pipe where `events.jsonl` belongs: the delivery fails at once, saying why, instead of
// waiting for a reader for ever, and the events stay in the outbox for a later delivery.
TEST_F(OutboxTest, NamedPipeAsEventsFileFailsTheDeliveryAndKeepsTheEvents) {
  const auto events = dir_ / AnalyticsOutbox::kEventsFileName;
  AnalyticsOutbox outbox(dir_.path());
  std::filesystem::remove(events);  // opening the outbox made it
  ASSERT_EQ(::mkfifo(events.c_str(), 0644), 0);
  outbox.Add(kSocialService, "kept", {}, kStart, false);
  try {
    outbox.DeliverAll();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("events.jsonl: not a regular file"), std::string::npos) << e.what();
  }
  EXPECT_EQ(outbox.Waiting(), 1u);
  std::filesystem::remove(events);
  EXPECT_EQ(outbox.DeliverAll(), 1u);
  ASSERT_EQ(Delivered().size(), 1u);
  EXPECT_EQ(Delivered()[0].name, "kept");
}

TEST(LocalIsoTime, FormatsAndReadsLocalTimes) {
  EXPECT_EQ(FormatLocalIsoTime(kStart), "2026-12-23T14:05:00.250");
  struct Case {
    const char* text;
    std::optional<engine::DateTime> expected;
  };
  const Case cases[] = {
      {"2026-12-23T15:00:00", engine::DateTime::FromParts(2026, 12, 23, 15)},
      {"2026-12-23 15:00", engine::DateTime::FromParts(2026, 12, 23, 15)},
      {"2026-12-23T14:05:00.25", kStart},
      {"2026-02-30T10:00:00", std::nullopt},
      {"2026-12-23T25:00:00", std::nullopt},
      {"2026-12-23", std::nullopt},
      {"2026-12-23T15:00:00Z", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseLocalIsoTime(c.text), c.expected);
  }
}

TEST_F(OutboxTest, ReadingABrokenLineNamesFileAndLine) {
  store_test::WriteFile(dir_ / AnalyticsOutbox::kEventsFileName,
                        "{\"service\":\"social\",\"name\":\"x\",\"params\":[],\"at\":\"t\"}\n{\"service\":");
  try {
    Delivered();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("events.jsonl:2"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace platform
