/*
 * Checks that the renderer's name alone settles how many samples a window gets, over a table of
 * names and expected counts.
 */
#include "app/desktop/gl_window.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

TEST(WindowSamples, SoftwareRenderersDrawPlainAndGraphicsChipsSmooth) {
  struct Case {
    const char* renderer;
    int samples;
  };
  // The Radeon name contains LLVM too, so that word cannot mark a software renderer.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 1},
      {"softpipe", 1},
      {"Google SwiftShader", 1},
      {"Software Rasterizer (swrast)", 1},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", kEdgeSamples},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", kEdgeSamples},
      {"", kEdgeSamples},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowSamplesFor(c.renderer), c.samples) << c.renderer;
}

}  // namespace
}  // namespace desktop
