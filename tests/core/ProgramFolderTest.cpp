// The running program's folder, where a build with a relative data folder finds the
// reading mode's data: an absolute path holding the program itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "msgcore/platform/FileSystem.h"

namespace {

TEST(ProgramFolder, HoldsTheRunningProgram) {
  namespace fs = std::filesystem;
  const fs::path folder = msg::NativePath(msg::ProgramFolder());
  EXPECT_TRUE(folder.is_absolute()) << folder;
  EXPECT_TRUE(fs::exists(folder / "msgcore_tests") || fs::exists(folder / "msgcore_tests.exe"))
      << folder;
}

}  // namespace
