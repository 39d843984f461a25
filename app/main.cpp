#include <cstdio>

int main() {
  std::puts("ropebowl");
  return 0;
}
