// tiltmania-tool unzip: unpacks an archive of the game's files with the
// game's own reader and name rule.
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/files.h"
#include "online/zip.h"
#include "tools/tool_registry.h"

namespace lumen {
namespace {

int runUnzip(std::span<const std::string> args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: tiltmania-tool unzip ARCHIVE OUTDIR\n");
    return 2;
  }
  const std::filesystem::path outDir = pathFromText(args[1]);
  std::string reason;
  const auto archive = readFile(pathFromText(args[0]), &reason);
  if (!archive) {
    std::fprintf(stderr, "cannot read %s: %s\n", args[0].c_str(), reason.c_str());
    return 1;
  }
  const auto entries = readZip(*archive);
  if (entries.empty()) {
    std::fprintf(stderr, "nothing in %s that this reader can unpack\n", args[0].c_str());
    return 1;
  }
  for (const auto& entry : entries) {
    if (const std::string_view problem = entryNameProblem(entry.name); !problem.empty()) {
      std::printf("skipped %s: %.*s\n", printableEntryName(entry.name).c_str(), static_cast<int>(problem.size()),
                  problem.data());
      continue;
    }
    const auto path = outDir / pathFromText(entry.name);
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (!writeFileAtomically(path, entry.bytes, &reason)) {
      std::fprintf(stderr, "cannot write %s: %s\n", pathText(path).c_str(), reason.c_str());
      return 1;
    }
    std::printf("wrote %s (%zu bytes)\n", pathText(path).c_str(), entry.bytes.size());
  }
  return 0;
}

const ToolCommand registration{"unzip", "unzip ARCHIVE OUTDIR  unpacks a zip archive of the game's files", &runUnzip};

}  // namespace
}  // namespace lumen
