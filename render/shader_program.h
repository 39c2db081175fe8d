#pragma once
// One shader program built from a vertex and a fragment file, rebuilt when
// either file changes on disk. A failed rebuild keeps the last good program.
#include <cstdint>
#include <filesystem>
#include <string>

namespace lumen {

class ShaderProgram {
 public:
  // Last-write time that stands for "could not be read".
  static constexpr std::int64_t unreadableTime = INT64_MIN;

  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // Remembers both paths and builds; false (with an error line) on failure.
  bool load(const std::filesystem::path& vertexPath, const std::filesystem::path& fragmentPath);
  // Rebuilds when either file's time changed; true only after a successful rebuild.
  bool reloadIfChanged();
  void use() const;
  // Looked up at every call; -1 (harmless to set) when the program lacks it.
  std::int32_t uniform(const char* name) const;

  // The OpenGL program name; 0 while no build has succeeded.
  std::uint32_t name() const { return program_; }
  const std::string& log() const { return log_; }

 private:
  bool build();

  std::uint32_t program_ = 0;
  std::filesystem::path vertexPath_;
  std::filesystem::path fragmentPath_;
  std::int64_t vertexTime_ = unreadableTime;
  std::int64_t fragmentTime_ = unreadableTime;
  std::string log_;
};

}  // namespace lumen
