// The remote configuration server file (`--remote`): any file is a server or a
// `std::runtime_error` naming the file.

#include "fuzz/fuzz_target.h"
#include "platform/remote_config/remote_config.h"

ROPEBOWL_FUZZ_TARGET(remote_config) {
  const std::filesystem::path file = fuzz::WriteInput(data, size, "remote_config_server.json");
  try {
    const platform::RemoteServer server = platform::ReadRemoteServerFile(file);
    FUZZ_EXPECT(server.latencySeconds >= 0, "a latency of 0 seconds or more");
  } catch (const std::runtime_error& e) {
    FUZZ_EXPECT(std::string_view(e.what()).find(file.string()) != std::string_view::npos, "the error names the file");
  }
}
