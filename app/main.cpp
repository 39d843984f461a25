// The `ropebowl` command; everything it does lives in app/runner and app/tools.

#include <iostream>
#include <string>
#include <vector>

#include "app/runner/command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return app::RunCommand(args, std::cout, std::cerr);
}
