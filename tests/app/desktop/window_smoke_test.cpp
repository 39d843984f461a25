// The game in a real window on a virtual display, played with a real mouse: xdotool drags the
// level's top handle, the session is recorded, and the recording replayed headless ends the same
// way with the handle moved.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/desktop/gl_window.h"
#include "app/runner/game_run.h"
#include "app/runner/input_script.h"
#include "engine/camera/camera.h"
#include "engine/core/runtime.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kClock = "2026-03-01T12:00:00";
constexpr const char* kHandle = "Rig/Handle Top/Handle";

std::string Shell(const std::string& command, int* code = nullptr) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
  const int status = pclose(pipe.release());
  if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool Alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

// Looks at the handle when a run ends.
class HandleProbe final : public app::FrameHost {
 public:
  bool BeginFrame(engine::Runtime&, int64_t, double&) override { return true; }
  void Finish(engine::Runtime& rt) override {
    engine::Node* handle = rt.GetScene().Find(kHandle);
    found = handle != nullptr;
    if (!handle) return;
    position = handle->Position();
    const engine::Vec3 screen = engine::Camera::Main(rt.GetScene())->WorldToScreenPoint(position);
    // The game's 1080 x 1920 screen fills a 540 x 960 window; window y runs down.
    window = {screen.x / rt.ScreenSize().x * 540, 960 - screen.y / rt.ScreenSize().y * 960};
  }
  engine::Vec3 position;
  engine::Vec2 window;
  bool found = false;
};

struct Replay {
  nlohmann::json summary;
  engine::Vec3 handle;
  engine::Vec2 window;  // the handle in window pixels
};

struct WindowSmokeTest : ::testing::Test {
  fs::path root = fs::temp_directory_path() / ("ropebowl-window-" + std::to_string(getpid()));
  pid_t xvfb = 0, game = 0;

  WindowSmokeTest() {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~WindowSmokeTest() override {
    // Only the processes this test started, by their ids.
    if (Alive(game)) kill(game, SIGTERM);
    if (Alive(xvfb)) kill(xvfb, SIGTERM);
    fs::remove_all(root);
  }

  Replay RunGame(const fs::path& script, int64_t frames) {
    HandleProbe probe;
    app::RunOptions options;
    options.dataDir = root / ("replay-" + std::to_string(++replays_));
    options.script = script;
    options.frames = frames;
    options.clock = app::ParseClock(kClock);
    std::ostringstream out, err;
    EXPECT_EQ(app::RunGame(options, out, err, &probe), 0) << err.str();
    EXPECT_TRUE(probe.found);
    return {out.str().empty() ? nlohmann::json{} : nlohmann::json::parse(out.str()), probe.position, probe.window};
  }
  int replays_ = 0;
};

TEST_F(WindowSmokeTest, ARealMouseDragInTheWindowMovesAHandleAndItsRecordingReplaysHeadless) {
  ASSERT_FALSE(Shell("command -v Xvfb").empty()) << "Xvfb is missing (scripts/setup.sh installs xvfb)";
  ASSERT_FALSE(Shell("command -v xdotool").empty()) << "xdotool is missing (scripts/setup.sh installs it)";
  int display = 90 + static_cast<int>(getpid() % 100);
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(display)) || fs::exists("/tmp/.X" + std::to_string(display) + "-lock"))
    ++display;
  const std::string d = ":" + std::to_string(display);
  xvfb = std::stoi(Shell("Xvfb " + d + " -screen 0 800x1000x24 -nolisten tcp >/dev/null 2>&1 & echo $!"));
  for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(display)); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(Alive(xvfb)) << "Xvfb did not start on " << d;

  // Where the handle starts, on the game's screen (1080 x 1920), once the level has filled.
  const fs::path empty = root / "empty.json";
  std::ofstream(empty) << R"({"events": []})";
  const Replay idle = RunGame(empty, 90);

  const fs::path record = root / "session.json";
  const fs::path data = root / "play-data";
  game = std::stoi(Shell("DISPLAY=" + d + " '" + std::string(ROPEBOWL_BINARY) + "' play --width 540 --height 960 --seconds 9 --clock " +
                         kClock + " --data-dir '" + data.string() + "' --record '" + record.string() + "' >'" +
                         (root / "play.out").string() + "' 2>'" + (root / "play.err").string() + "' & echo $!"));
  const std::string window = Shell("DISPLAY=" + d + " timeout 20 xdotool search --sync --onlyvisible --name 'Rope Bowl'");
  ASSERT_FALSE(window.empty()) << "no game window appeared";
  const std::string wid = window.substr(0, window.find('\n'));

  std::this_thread::sleep_for(3500ms);  // the level's fill ends before handles react
  auto xdo = [&](const std::string& args) { Shell("DISPLAY=" + d + " xdotool " + args); };
  const int wx = static_cast<int>(idle.window.x), wy = static_cast<int>(idle.window.y);
  ASSERT_TRUE(wx > 0 && wx < 540 && wy > 0 && wy < 960) << wx << "," << wy;
  xdo("mousemove --window " + wid + " " + std::to_string(wx) + " " + std::to_string(wy));
  std::this_thread::sleep_for(300ms);
  xdo("mousedown 1");
  for (int i = 1; i <= 10; ++i) {
    std::this_thread::sleep_for(40ms);
    xdo("mousemove --window " + wid + " " + std::to_string(wx - 12 * i) + " " + std::to_string(wy + 6 * i));
  }
  std::this_thread::sleep_for(200ms);
  xdo("mouseup 1");

  // The window plays 9 s of game time; a slow machine (a sanitizer build among other tests) draws
  // fewer frames a second and takes longer in real time, so give it a minute before calling it stuck.
  for (int i = 0; i < 1200 && Alive(game); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_FALSE(Alive(game)) << "the window did not close within a minute of its 9 s of play";
  std::ifstream outFile(root / "play.out"), errFile(root / "play.err");
  std::stringstream out, err;
  out << outFile.rdbuf();
  err << errFile.rdbuf();
  ASSERT_FALSE(out.str().empty()) << err.str();
  const nlohmann::json played = nlohmann::json::parse(out.str());
  // Smoothed edges on a graphics chip; a software renderer (this machine's virtual display) says
  // why it draws them plain.
  if (err.str().find("draws in software") != std::string::npos) {
    EXPECT_EQ(err.str().find(" samples per pixel"), std::string::npos) << err.str();
  } else {
    EXPECT_NE(err.str().find(", " + std::to_string(kEdgeSamples) + " samples per pixel"), std::string::npos)
        << "the window's edges are smoothed: " << err.str();
  }

  // The recording holds the drag as the game saw it.
  ASSERT_TRUE(fs::exists(record)) << err.str();
  const app::InputScript script = app::LoadInputScript(record);
  int downs = 0, moves = 0, ups = 0;
  for (const app::ScriptEvent& e : script.events) {
    downs += e.kind == app::ScriptEvent::Kind::PointerDown;
    moves += e.kind == app::ScriptEvent::Kind::PointerMove;
    ups += e.kind == app::ScriptEvent::Kind::PointerUp;
  }
  EXPECT_EQ(downs, 1);
  EXPECT_GE(moves, 5);
  EXPECT_EQ(ups, 1);
  ASSERT_TRUE(script.HasQuit());

  // Replayed headless, it ends where the window ended, with the handle dragged away.
  const int64_t frames = played["frames"];
  const Replay replay = RunGame(record, frames + 10);
  for (const char* key : {"frames", "current_level", "gold", "panel", "level_text", "coin_text"}) {
    EXPECT_EQ(replay.summary[key], played[key]) << key;
  }
  const Replay still = RunGame(empty, frames);
  EXPECT_GT(engine::Vec3::Distance(replay.handle, still.handle), 0.5)
      << "the drag moved the handle: " << replay.handle.x << "," << replay.handle.y << " against " << still.handle.x << ","
      << still.handle.y;
}

}  // namespace
}  // namespace desktop
