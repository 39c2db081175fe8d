#include "engine/x86_reader.h"

#include <gtest/gtest.h>

namespace lumen {
namespace {
}  // namespace
}  // namespace lumen
