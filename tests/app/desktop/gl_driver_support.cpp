// Sanitizer builds only: the system's GL driver keeps a few allocations in its own globals until the
// process ends, and SDL unloads it before the leak check runs, which then reports them as leaks of
// an unknown module. Loaded here once for good, the driver stays mapped and its memory reachable.

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <initializer_list>

namespace {

const bool kDriversKept = [] {
  for (const char* driver : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "swrast_dri.so"}) {
    dlopen(driver, RTLD_NOW | RTLD_NODELETE);
  }
  // The driver folder is not on the loader's path: Mesa opens drivers by full path.
  for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so"}) {
    dlopen(driver, RTLD_NOW | RTLD_NODELETE);
  }
  return true;
}();

}  // namespace
#endif
