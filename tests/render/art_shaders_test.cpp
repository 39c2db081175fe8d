// The replacement-picture and sprite shaders, driven by hand: small map and
// picture textures on their units, one triangle into the window, and the
// result compared with what the map and the sprite's placement say.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "render/gl_functions.h"
#include "render/renderer.h"
#include "tests/render/display_fixture.h"

namespace lumen {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

class ArtShadersTest : public test::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_TRUE(renderer_.setUp(installedShaders(), 640, 480, 1.0));
    gl.genVertexArrays(1, &vertexArray_);
  }
  void TearDown() override {
    for (GLuint texture : textures_) glDeleteTextures(1, &texture);
    gl.deleteVertexArrays(1, &vertexArray_);
  }

  // Four unsigned 16-bit channels per frame pixel, top row first.
  void bindMap(std::int32_t width, std::int32_t height, const std::vector<std::uint16_t>& map) {
    bindTexture(2, GL_RGBA16UI, width, height, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, map.data());
  }
  // RGBA pictures are read nearest here, so every texel can be told apart.
  void bindPicture(GLenum unit, std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& rgba) {
    bindTexture(unit, GL_RGBA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  }

  test::WindowPicture drawInto(const ShaderProgram& program, std::int32_t width, std::int32_t height) {
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    gl.bindVertexArray(vertexArray_);
    program.use();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    gl.bindVertexArray(0);
    test::WindowPicture picture{width, height, {}};
    renderer_.readWindowPixels(width, height, picture.rgb);
    return picture;
  }

  Renderer renderer_;

 private:
  void bindTexture(GLenum unit, GLint format, std::int32_t width, std::int32_t height, GLenum layout, GLenum type,
                   const void* data) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    textures_.push_back(texture);
    gl.activeTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, layout, type, data);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.activeTexture(GL_TEXTURE0);
  }

  GLuint vertexArray_ = 0;
  std::vector<GLuint> textures_;
};

// A picture whose texel (x, y) has red 20x + 10, green 20y + 10.
std::vector<std::uint8_t> gradientPicture(std::int32_t width, std::int32_t height, std::uint8_t blue) {
  std::vector<std::uint8_t> rgba;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(20 * x + 10), static_cast<std::uint8_t>(20 * y + 10), blue,
                               255});
    }
  }
  return rgba;
}

bool near(const Rgb& a, const Rgb& b) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::abs(int{a[i]} - int{b[i]}) > 1) return false;
  }
  return true;
}

// Every pixel within 1 of the colour `expected` gives for it (y from the top).
void expectPicture(const test::WindowPicture& picture, const std::function<Rgb(std::int32_t, std::int32_t)>& expected) {
  for (std::int32_t y = 0; y < picture.height; ++y) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      ASSERT_PRED2(near, picture.at(x, y), expected(x, y)) << "at " << x << "," << y;
    }
  }
}

TEST_F(ArtShadersTest, ReplacementPictureFollowsTheMapLightAndFade) {
  const ShaderProgram* program = renderer_.lazyProgram(Renderer::LazyPass::pictures);
  ASSERT_NE(program, nullptr);
  // A 4 x 2 frame drawn 4 target pixels per frame pixel. Every frame pixel
  // shows 2 x 2 source pixels of picture 12, except (3, 1), which belongs to
  // another picture; the bottom row is fully lit.
  constexpr std::uint16_t id = 12;
  std::vector<std::uint16_t> map;
  for (std::uint16_t y = 0; y < 2; ++y) {
    for (std::uint16_t x = 0; x < 4; ++x) {
      std::uint16_t which = (x == 3 && y == 1) ? 13 : id;
      std::uint16_t light = y == 1 ? 63 : 0;
      map.insert(map.end(), {static_cast<std::uint16_t>(x * 16), static_cast<std::uint16_t>(y * 16),
                             static_cast<std::uint16_t>(which | light << 10), 0});
    }
  }
  bindMap(4, 2, map);
  bindPicture(3, 8, 4, gradientPicture(8, 4, 0));
  bindPicture(4, 8, 4, gradientPicture(8, 4, 200));

  struct Case {
    std::uint32_t hasLit;
    float fade;
    float rowStep;
  };
  for (const Case& c : {Case{0, 1.0f, 0.0f}, Case{1, 1.0f, 0.0f}, Case{1, 0.0f, 0.0f}, Case{0, 0.5f, 0.0f},
                        Case{0, 1.0f, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << "lit " << c.hasLit << " fade " << c.fade << " row step " << c.rowStep);
    program->use();
    gl.uniform1i(program->uniform("uMap"), 2);
    gl.uniform1i(program->uniform("uPicture"), 3);
    gl.uniform1i(program->uniform("uPictureLit"), 4);
    gl.uniform3f(program->uniform("uFadeColor"), 0.0f, 0.0f, 1.0f);
    gl.uniform1ui(program->uniform("uHasLit"), c.hasLit);
    gl.uniform1ui(program->uniform("uId"), id);
    gl.uniform2f(program->uniform("uSourceSize"), 8.0f, 4.0f);
    gl.uniform1f(program->uniform("uFade"), c.fade);
    gl.uniform1f(program->uniform("uRowStep"), c.rowStep);
    expectPicture(drawInto(*program, 16, 8), [&c](std::int32_t x, std::int32_t y) {
      if (x >= 12 && y >= 4) return Rgb{0, 0, 0};  // another picture's pixel
      // Two target pixels per source pixel; with a row step of 1 a frame
      // row shows a single source row over its 4 target rows.
      std::int32_t sourceX = x / 2;
      std::int32_t sourceY = c.rowStep == 1.0f ? (y / 4) * 2 : y / 2;
      bool lit = c.hasLit == 1 && y >= 4;
      Rgb colour{static_cast<std::uint8_t>(20 * sourceX + 10), static_cast<std::uint8_t>(20 * sourceY + 10),
                 static_cast<std::uint8_t>(lit ? 200 : 0)};
      Rgb faded{};
      for (std::size_t i = 0; i < 3; ++i) {
        double fadeTo = i == 2 ? 255.0 : 0.0;
        faded[i] = static_cast<std::uint8_t>(std::lround(fadeTo + (colour[i] - fadeTo) * c.fade));
      }
      return faded;
    });
  }
}

TEST_F(ArtShadersTest, SpriteIsPlacedRotatedClippedAndHidden) {
  const ShaderProgram* program = renderer_.lazyProgram(Renderer::LazyPass::sprites);
  ASSERT_NE(program, nullptr);
  // A 16 x 16 frame drawn 1:1; frame pixel (9, 9) hides the ball (bit 0).
  std::vector<std::uint16_t> map(16 * 16 * 4, 0);
  map[(9 * 16 + 9) * 4 + 3] = 1;
  bindMap(16, 16, map);
  bindPicture(3, 4, 4, gradientPicture(4, 4, 50));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  struct Case {
    float angle;
    float clipFirst, clipLast;
    std::uint32_t hiddenBy;
    float tint, opacity;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 15.0f, 0, 1.0f, 1.0f},
      {1.5707964f, 0.0f, 15.0f, 0, 1.0f, 1.0f},
      {0.0f, 7.0f, 8.0f, 1, 1.0f, 1.0f},
      {0.0f, 0.0f, 15.0f, 0, 0.5f, 1.0f},
      {0.0f, 0.0f, 15.0f, 0, 1.0f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " clip " << c.clipFirst << "-" << c.clipLast
                                    << " hidden by " << c.hiddenBy << " tint " << c.tint << " opacity " << c.opacity);
    program->use();
    gl.uniform1i(program->uniform("uMap"), 2);
    gl.uniform1i(program->uniform("uSprite"), 3);
    gl.uniform2f(program->uniform("uFrameSize"), 16.0f, 16.0f);
    gl.uniform1f(program->uniform("uTint"), c.tint);
    gl.uniform2f(program->uniform("uPivotFrame"), 8.0f, 8.0f);
    gl.uniform2f(program->uniform("uPivotSprite"), 0.5f, 0.5f);
    gl.uniform2f(program->uniform("uScale"), 0.25f, 0.25f);  // 4 frame pixels across the sprite
    gl.uniform1f(program->uniform("uAngle"), c.angle);
    gl.uniform2f(program->uniform("uClip"), c.clipFirst, c.clipLast);
    gl.uniform1ui(program->uniform("uHiddenBy"), c.hiddenBy);
    gl.uniform1f(program->uniform("uOpacity"), c.opacity);
    expectPicture(drawInto(*program, 16, 16), [&c](std::int32_t x, std::int32_t y) {
      // Sprite texel under the frame pixel: (p - pivot) turned by -angle.
      double dx = x + 0.5 - 8.0;
      double dy = y + 0.5 - 8.0;
      double turnedX = std::cos(-c.angle) * dx - std::sin(-c.angle) * dy;
      double turnedY = std::sin(-c.angle) * dx + std::cos(-c.angle) * dy;
      auto sx = static_cast<std::int32_t>(std::floor(turnedX + 2.0));
      auto sy = static_cast<std::int32_t>(std::floor(turnedY + 2.0));
      bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
      bool clipped = y < c.clipFirst || y > c.clipLast;
      bool hidden = c.hiddenBy == 1 && x == 9 && y == 9;
      if (!inside || clipped || hidden) return Rgb{0, 0, 0};
      double scale = c.tint * c.opacity;
      return Rgb{static_cast<std::uint8_t>(std::lround((20 * sx + 10) * scale)),
                 static_cast<std::uint8_t>(std::lround((20 * sy + 10) * scale)),
                 static_cast<std::uint8_t>(std::lround(50 * scale))};
    });
  }
  glDisable(GL_BLEND);
}

}  // namespace
}  // namespace lumen
