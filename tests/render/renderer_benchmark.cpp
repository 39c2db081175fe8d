// Drawing a full-mode table frame (320 x 609) into a 1920 x 1080 window, with
// the plain, smoothed and CRT final passes. glFinish makes each iteration
// include the work of the (software) graphics driver.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "render/gl_functions.h"
#include "render/renderer.h"
#include "tests/render/gl_window.h"
#include "tests/support/test_support.h"

namespace lumen {
namespace {

enum class Look { crisp, smooth, crt };

void drawTableFrame(benchmark::State& state, Look look) {
  test::GlWindow window(1920, 1080);
  if (!window.error().empty()) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  {
    Renderer renderer;
    if (!renderer.setUp(test::binaryDir() / "shaders", 640, 480, 1.0)) {
      state.SkipWithError("shaders did not build");
      return;
    }
    renderer.setPixelAspect(tablePixelAspect(ScreenMode::full));
    renderer.setSmoothing(look == Look::smooth);
    renderer.setCrtEnabled(look == Look::crt);
    Palette palette{};
    auto colours = test::randomBytes(palette.size(), 1);
    std::copy(colours.begin(), colours.end(), palette.begin());
    PaletteFrame frame(320, 609);
    auto pixels = test::randomBytes(frame.pixels().size(), 2);
    std::copy(pixels.begin(), pixels.end(), frame.pixels().begin());
    double seconds = 0.0;
    for (auto _ : state) {
      renderer.setPalette(palette);
      renderer.drawFrame(frame, 1920, 1080, seconds);
      glFinish();
      seconds += 1.0 / 60.0;
    }
  }
}

BENCHMARK_CAPTURE(drawTableFrame, crisp, Look::crisp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(drawTableFrame, smooth, Look::smooth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(drawTableFrame, crt, Look::crt)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumen
