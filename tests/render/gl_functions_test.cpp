/*
 * Runs loadGlFunctions with a lookup passed in, once with two entry points missing and once with
 * all of them. The lookup records every name it is asked for. That shows how many names the table
 * holds, in what order, what is logged for each gap and which entries of gl stay null.
 */
#include "render/gl_functions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lumen {
namespace {

// Never called; the lookup returns its address for every name it claims to have.
void standIn() {}

TEST(GlFunctions, MissingEntryPointsAreReportedOneByOneInTableOrder) {
  std::vector<std::string> asked;
  GlLookup lookup = [&asked](const char* name) -> SDL_FunctionPointer {
    asked.emplace_back(name);
    bool missing = std::strcmp(name, "glUniform1ui") == 0 || std::strcmp(name, "glGenerateMipmap") == 0;
    return missing ? nullptr : &standIn;
  };
  testing::internal::CaptureStderr();
  bool complete = loadGlFunctions(lookup);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(complete);
  EXPECT_EQ(log,
            "[error] this OpenGL driver has no glGenerateMipmap\n"
            "[error] this OpenGL driver has no glUniform1ui\n");
  // All 29 names are asked even though glGenerateMipmap fails early, so one missing entry does not
  // stop the loading.
  ASSERT_EQ(asked.size(), 29u);
  EXPECT_EQ(asked.front(), "glActiveTexture");
  EXPECT_EQ(asked.back(), "glUseProgram");
  EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end()));  // the table is alphabetical
  EXPECT_EQ(gl.uniform1ui, nullptr);
  EXPECT_NE(gl.uniform1i, nullptr);
}

TEST(GlFunctions, CompleteDriverLoadsSilently) {
  testing::internal::CaptureStderr();
  bool complete = loadGlFunctions([](const char*) -> SDL_FunctionPointer { return &standIn; });
  EXPECT_TRUE(complete);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace lumen
