#pragma once
// Game analytics: started once by the bootstrap.

namespace sdk {

class GAManager {
 public:
  /// Logs "GA INIT Start!!!", starts the game-analytics service, logs "GA INIT End!!!". A failing
  /// start is swallowed without a message.
  static void Init();
};

}  // namespace sdk
