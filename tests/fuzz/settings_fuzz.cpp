// The settings asset (`--config`): any file is settings or a `BrixConfigError` naming the file,
// and settings written out read back the same.

#include <fstream>
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_target.h"
#include "sdk/services/config/brix_config.h"

ROPEBOWL_FUZZ_TARGET(settings) {
  const std::filesystem::path file = fuzz::WriteInput(data, size, "SDK Config File.json");
  sdk::BrixConfig config;
  try {
    config = sdk::BrixConfig::Load(file);
  } catch (const sdk::BrixConfigError& e) {
    FUZZ_EXPECT(std::string_view(e.what()).find(file.string()) != std::string_view::npos, "the error names the file");
    return;
  }
  const std::filesystem::path again = fuzz::ScratchDir() / "again.json";
  std::ofstream(again, std::ios::trunc) << config.ToJson().dump(2);
  FUZZ_EXPECT(sdk::BrixConfig::Load(again).ToJson() == config.ToJson(), "settings written out read back the same");
}
