// The offscreen image a screenshot draws into: its edges smoothed by multisampling, read back
// resolved, and a plain image where the GL offers fewer samples than asked.

#include <gtest/gtest.h>

#include <set>

#include "app/desktop/canvas_2d.h"
#include "app/desktop/frame_capture.h"
#include "app/desktop/gl_api.h"
#include "app/desktop/gl_window.h"

namespace desktop {
namespace {

constexpr int kSize = 64;

struct EdgeShades {
  int samples = 0;
  std::set<int> shades;  // the red values of the image's pixels
};

// A white triangle with slanted edges on black, drawn into a target of `samples` per pixel.
EdgeShades DrawSlantedTriangle(int samples) {
  GlWindowDef def;
  def.offscreen = true;
  def.width = def.height = kSize;
  GlWindow window(def);
  Canvas2D canvas;
  OffscreenTarget target(kSize, kSize, samples);
  glViewport(0, 0, kSize, kSize);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  canvas.Begin({kSize, kSize});
  canvas.Triangle({4, 6}, {60, 20}, {17, 58}, {1, 1, 1, 1});
  canvas.End();
  const Image image = target.Read();
  EdgeShades out{target.Samples(), {}};
  EXPECT_EQ(image.width, kSize);
  EXPECT_EQ(image.height, kSize);
  for (size_t i = 0; i < image.rgba.size(); i += 4) out.shades.insert(image.rgba[i]);
  return out;
}

TEST(OffscreenTarget, SmoothsSlantedEdgesWithItsSamplesAndDrawsThemHardWithOne) {
  const EdgeShades smooth = DrawSlantedTriangle(kEdgeSamples);
  ASSERT_EQ(smooth.samples, kEdgeSamples) << "this machine's GL draws the game's samples per pixel";
  // Edge pixels are partly covered: shades between black and white, at least one per covered
  // sample count short of full.
  int between = 0;
  for (int s : smooth.shades) between += s > 20 && s < 235 ? 1 : 0;
  EXPECT_GE(between, kEdgeSamples - 1) << "shades between the triangle and the ground";
  EXPECT_TRUE(smooth.shades.count(0) && smooth.shades.count(255)) << "the inside and the ground keep their colours";

  const EdgeShades hard = DrawSlantedTriangle(1);
  EXPECT_EQ(hard.samples, 1);
  EXPECT_EQ(hard.shades, (std::set<int>{0, 255})) << "one sample per pixel: every pixel is in or out";
}

TEST(OffscreenTarget, AsksNoMoreSamplesThanTheGlOffersAndStillDraws) {
  GlWindowDef def;
  def.offscreen = true;
  GlWindow window(def);
  GLint most = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &most);
  OffscreenTarget target(32, 16, 1000);
  EXPECT_EQ(target.Samples(), most);
  glViewport(0, 0, 32, 16);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const Image image = target.Read();
  ASSERT_EQ(image.rgba.size(), 32u * 16 * 4);
  EXPECT_EQ(image.rgba[1], 255);
  EXPECT_EQ(image.rgba[0], 0);
}

}  // namespace
}  // namespace desktop
