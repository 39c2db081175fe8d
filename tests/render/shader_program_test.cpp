/*
 * Exercises how the Renderer builds its shader programs from files. Each test works on a copy of
 * the installed shaders in a temporary folder, where it breaks, removes or re-saves files. It then
 * checks the exact stderr log lines, which programs exist and the drawn colour. The base programs
 * are built in setUp, while the CRT, replacement-picture and sprite programs are built on first
 * use through lazyProgram or a draw. reloadShaders rebuilds only programs whose files' write times
 * moved, and a failed build keeps the last good program.
 */
#include "render/shader_program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "render/renderer.h"
#include "tests/render/display_fixture.h"

namespace lumen {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// A copy of the installed shaders that a test may break and mend.
class ShaderFilesTest : public test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    std::filesystem::copy(installedShaders(), folder_.path(), std::filesystem::copy_options::recursive);
  }

  std::filesystem::path file(const char* name) const { return folder_ / name; }

  // Rewrites a shader and moves its time on, as saving it in an editor would.
  void save(const char* name, const std::string& text) {
    auto path = file(name);
    std::filesystem::file_time_type before{};
    if (std::filesystem::exists(path)) before = std::filesystem::last_write_time(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    // Each save sets the time 2 + n seconds past the previous time, where n counts earlier saves,
    // so the write time always moves forward by whole seconds; a missing file starts from a
    // default time point.
    std::filesystem::last_write_time(path, before + std::chrono::seconds(2 + saves_++));
  }

  void touch(const char* name) {
    auto path = file(name);
    // Moves only the write time and leaves the text unchanged, so any reload comes from the time
    // alone.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
  }

  test::TempDir folder_;
  int saves_ = 0;
};

// The 0.0 × texelFetch term reads uScene without changing the colour, so the output is always pure
// green.
const char* const greenPost =
    "#version 410 core\n"
    "uniform sampler2D uScene;\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0) + 0.0 * texelFetch(uScene, ivec2(0), 0); }\n";

std::array<std::uint8_t, 3> middleOf(const test::WindowPicture& picture) {
  return picture.at(picture.width / 2, picture.height / 2);
}

using Rgb = std::array<std::uint8_t, 3>;

PaletteFrame whiteFrame() {
  PaletteFrame frame(32, 24);
  frame.fillRect(0, 0, 32, 24, 1);
  return frame;
}

// Index 1 is white and index 0 black; in whiteFrame every pixel is index 1.
Palette whitePalette() {
  Palette palette{};
  std::fill(palette.begin() + 3, palette.begin() + 6, 255);
  return palette;
}

TEST_F(ShaderFilesTest, AllSixShadersBuildWithTheirUniforms) {
  Renderer renderer;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(renderer.setUp(installedShaders(), 640, 480, 1.0));
  renderer.setCrtEnabled(true);
  renderer.setPicturesEnabled(true);
  // Enabling both looks first lets lazyProgram build each on-demand program; the captured stderr
  // must stay empty, so all of them build cleanly.
  const ShaderProgram* crt = renderer.lazyProgram(Renderer::LazyPass::crt);
  const ShaderProgram* pictures = renderer.lazyProgram(Renderer::LazyPass::pictures);
  const ShaderProgram* sprites = renderer.lazyProgram(Renderer::LazyPass::sprites);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(crt, nullptr);
  ASSERT_NE(pictures, nullptr);
  ASSERT_NE(sprites, nullptr);
  EXPECT_TRUE(renderer.crtEnabled());
  EXPECT_TRUE(renderer.picturesEnabled());
  // Each program reads every uniform that it is fed (a misspelt name would be
  // silently ignored when set).
  for (const char* name : {"uScene", "uSceneSize"}) EXPECT_NE(crt->uniform(name), -1) << name;
  for (const char* name : {"uMap", "uPicture", "uPictureLit", "uFadeColor", "uHasLit", "uId", "uSourceSize", "uFade",
                           "uRowStep"}) {
    EXPECT_NE(pictures->uniform(name), -1) << name;
  }
  for (const char* name : {"uMap", "uSprite", "uFrameSize", "uTint", "uPivotFrame", "uPivotSprite", "uScale", "uAngle",
                           "uClip", "uHiddenBy", "uOpacity"}) {
    EXPECT_NE(sprites->uniform(name), -1) << name;
  }
  EXPECT_EQ(crt->uniform("uNothing"), -1);
}

TEST_F(ShaderFilesTest, CompileAndLinkFailuresLogTheDriversWords) {
  struct Case {
    const char* text;
    const char* prefix;
  };
  // The first text fails to compile and the second fails to link without a main, so the log's
  // prefix tells which stage failed.
  const Case cases[] = {
      {"#version 410 core\nvoid main() { nonsense }\n", "fragment shader "},
      // Compiles, but a program needs a main function.
      {"#version 410 core\nout vec4 c;\nvoid paint() { c = vec4(1.0); }\n", "link "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    save("post.frag", c.text);
    ShaderProgram program;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(program.load(file("fullscreen.vert"), file("post.frag")));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(program.name(), 0u);
    EXPECT_FALSE(program.log().empty());
    // The log line is the prefix, the fragment file's path and the driver's own text as kept in
    // log(); name() is 0 after the failure.
    EXPECT_EQ(log, "[error] " + std::string(c.prefix) + file("post.frag").string() + ": " + program.log() + "\n");
  }
}

TEST_F(ShaderFilesTest, ABrokenPostShaderFailsSetUpWithItsLogLine) {
  save("post.frag", "#version 410 core\nvoid main() { this is not glsl; }\n");
  Renderer renderer;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(renderer.setUp(folder_.path(), 640, 480, 1.0));
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, StartsWith("[error] fragment shader " + file("post.frag").string() + ": "));
  // A broken fragment file must not be blamed on the vertex stage.
  EXPECT_THAT(log, testing::Not(HasSubstr("[error] vertex")));
}

TEST_F(ShaderFilesTest, ABrokenOrMissingVertexShaderIsNamed) {
  std::filesystem::remove(file("fullscreen.vert"));
  Renderer renderer;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(renderer.setUp(folder_.path(), 640, 480, 1.0));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              StartsWith("[error] vertex shader " + file("fullscreen.vert").string() + ": "));
}

TEST_F(ShaderFilesTest, ABrokenOrMissingCrtShaderSwitchesTheLookOff) {
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "broken");
    if (missing) {
      std::filesystem::remove(file("crt-lottes.frag"));
    } else {
      save("crt-lottes.frag", "#version 410 core\nvoid main() { broken }\n");
    }
    Renderer renderer;
    // setUp succeeds because the CRT program is only built when a frame is first drawn with the
    // look on.
    ASSERT_TRUE(renderer.setUp(folder_.path(), 640, 480, 1.0));
    renderer.setPalette(whitePalette());
    renderer.setCrtEnabled(true);
    testing::internal::CaptureStderr();
    auto picture = drawAndRead(renderer, whiteFrame(), 320, 240);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, StartsWith("[error] fragment shader " + file("crt-lottes.frag").string() + ": "));
    EXPECT_THAT(log, HasSubstr("\n[error] the CRT shader failed to load; showing the picture without it\n"));
    EXPECT_FALSE(renderer.crtEnabled());
    // After the failure the look is off, and the plain post pass still drew the white frame in the
    // same call.
    EXPECT_EQ(middleOf(picture), (Rgb{255, 255, 255}));  // the plain post pass drew

    // Switched on again, it is not retried and the post pass goes on drawing.
    renderer.setCrtEnabled(true);
    testing::internal::CaptureStderr();
    picture = drawAndRead(renderer, whiteFrame(), 320, 240);
    // No log: the failed CRT shader is not tried again, and the look stays off.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(middleOf(picture), (Rgb{255, 255, 255}));
  }
}

TEST_F(ShaderFilesTest, FailingReplacementAndSpriteShadersGiveTheirMessagesOnce) {
  std::filesystem::remove(file("hd.frag"));
  save("sprite.frag", "#version 410 core\nout vec4 c; void main() { c = undefinedThing; }\n");
  Renderer renderer;
  ASSERT_TRUE(renderer.setUp(folder_.path(), 640, 480, 1.0));
  renderer.setPicturesEnabled(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(renderer.lazyProgram(Renderer::LazyPass::pictures), nullptr);
  EXPECT_EQ(renderer.lazyProgram(Renderer::LazyPass::sprites), nullptr);
  EXPECT_EQ(renderer.lazyProgram(Renderer::LazyPass::pictures), nullptr);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("[error] the replacement-picture shader failed to load; showing the original pictures\n"));
  EXPECT_THAT(log, HasSubstr("[error] the flipper shader failed to load; the drawn positions are used instead\n"));
  // The first and last matches sit at the same place, so the replacement-picture failure was
  // logged once although its program was asked for twice.
  EXPECT_EQ(log.find("replacement-picture shader failed"), log.rfind("replacement-picture shader failed"));
  EXPECT_FALSE(renderer.picturesEnabled());
}

TEST_F(ShaderFilesTest, SavedShadersAreRebuiltAndBrokenSavesKeepTheOldLook) {
  Renderer renderer;
  ASSERT_TRUE(renderer.setUp(folder_.path(), 640, 480, 1.0));
  renderer.setPalette(whitePalette());
  EXPECT_EQ(middleOf(drawAndRead(renderer, whiteFrame(), 320, 240)), (Rgb{255, 255, 255}));

  // Nothing changed: nothing happens.
  testing::internal::CaptureStderr();
  // No write time has moved, so nothing is rebuilt or logged.
  renderer.reloadShaders();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  save("post.frag", greenPost);
  testing::internal::CaptureStderr();
  renderer.reloadShaders();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[info ] reloading shader post.frag\n");
  EXPECT_EQ(middleOf(drawAndRead(renderer, whiteFrame(), 320, 240)), (Rgb{0, 255, 0}));

  // A syntax error: one message, the last good program stays, and the file
  // is not tried again until it is saved again.
  save("post.frag", "#version 410 core\nvoid main() { oops }\n");
  testing::internal::CaptureStderr();
  renderer.reloadShaders();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, StartsWith("[info ] reloading shader post.frag\n[error] fragment shader " +
                              file("post.frag").string() + ": "));
  // The bad save leaves the green program from the earlier save in use; the next reload is silent
  // because the file's time has not moved again.
  EXPECT_EQ(middleOf(drawAndRead(renderer, whiteFrame(), 320, 240)), (Rgb{0, 255, 0}));
  testing::internal::CaptureStderr();
  renderer.reloadShaders();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // A missing fragment file never triggers a rebuild.
  std::filesystem::remove(file("post.frag"));
  testing::internal::CaptureStderr();
  renderer.reloadShaders();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Only the vertex file changed: both programs built from it are rebuilt.
  save("post.frag", greenPost);
  // This reload takes up the new green save, so the next reload sees only the vertex file's
  // change.
  renderer.reloadShaders();
  touch("fullscreen.vert");
  testing::internal::CaptureStderr();
  // Touching fullscreen.vert rebuilds both programs built from it, palette.frag first, then
  // post.frag.
  renderer.reloadShaders();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[info ] reloading shader palette.frag\n[info ] reloading shader post.frag\n");
}

TEST_F(ShaderFilesTest, LazyProgramsReloadOnlyOnceTriedAndAMendedCrtShaderReturns) {
  auto bytes = test::readBytes(file("crt-lottes.frag"));
  std::string original(bytes.begin(), bytes.end());
  save("crt-lottes.frag", "#version 410 core\nvoid main() { broken }\n");
  Renderer renderer;
  ASSERT_TRUE(renderer.setUp(folder_.path(), 640, 480, 1.0));
  renderer.setPalette(whitePalette());

  // Never needed yet: its file is not watched.
  touch("crt-lottes.frag");
  testing::internal::CaptureStderr();
  renderer.reloadShaders();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  renderer.setCrtEnabled(true);
  testing::internal::CaptureStderr();
  // The first draw with the look on tries the broken CRT shader and switches the look off; its log
  // is discarded.
  drawAndRead(renderer, whiteFrame(), 320, 240);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(renderer.crtEnabled());

  save("crt-lottes.frag", original);
  testing::internal::CaptureStderr();
  // Once tried, the file is watched, so restoring its text rebuilds the CRT program.
  renderer.reloadShaders();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[info ] reloading shader crt-lottes.frag\n");
  renderer.setCrtEnabled(true);
  PaletteFrame frame = whiteFrame();
  auto crt = drawAndRead(renderer, frame, 320 * 4, 240 * 4);
  renderer.setCrtEnabled(false);
  auto plain = drawAndRead(renderer, frame, 320 * 4, 240 * 4);
  // At four window rows per scene row, the CRT look must change the picture compared with the
  // plain pass.
  EXPECT_NE(crt.rgb, plain.rgb);
}

}  // namespace
}  // namespace lumen
