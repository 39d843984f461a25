// Input scripts (`--script`, the level solutions): any file is a script or a `UsageError` naming
// the file.

#include "app/runner/input_script.h"
#include "app/runner/options.h"
#include "fuzz/fuzz_target.h"

ROPEBOWL_FUZZ_TARGET(input_script) {
  const std::filesystem::path file = fuzz::WriteInput(data, size, "script.json");
  try {
    (void)app::LoadInputScript(file);
  } catch (const app::UsageError& e) {
    FUZZ_EXPECT(std::string_view(e.what()).find(file.string()) != std::string_view::npos, "the error names the file");
  }
}
