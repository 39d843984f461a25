// The notifications file of the data folder: any file is a schedule or a `std::runtime_error`
// naming the file, and what the writer writes of a schedule it read, the reader reads back (a fire
// time to the second: the file keeps no fraction).

#include "fuzz/fuzz_target.h"
#include "platform/notifications/local_notifications.h"

namespace {

int64_t WholeSeconds(engine::DateTime t) { return t.ticks - t.SubSecondTicks(); }

}  // namespace

ROPEBOWL_FUZZ_TARGET(notifications) {
  const std::filesystem::path file = fuzz::WriteInput(data, size, "notifications.json");
  std::vector<platform::LocalNotification> list;
  try {
    list = platform::ReadNotificationsFile(file);
  } catch (const std::runtime_error& e) {
    FUZZ_EXPECT(std::string_view(e.what()).find(file.string()) != std::string_view::npos, "the error names the file");
    return;
  }
  const std::filesystem::path again = fuzz::ScratchDir() / "again.json";
  std::vector<platform::LocalNotification> back;
  try {
    platform::WriteNotificationsFile(again, list);
    back = platform::ReadNotificationsFile(again);
  } catch (const std::runtime_error& e) {
    fuzz::Broken(std::string("a schedule read is not written and read back: ") + e.what());
  }
  FUZZ_EXPECT(back.size() == list.size(), "as many notifications read back as were written");
  for (size_t i = 0; i < list.size(); ++i) {
    platform::LocalNotification expected = list[i];
    expected.fireAt = engine::DateTime{WholeSeconds(expected.fireAt)};
    FUZZ_EXPECT(back[i] == expected, "notification " + std::to_string(i) + " reads back as it was written");
  }
}
