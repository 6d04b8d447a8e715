// Paths as the user reads them: the host's "/" separators whatever form the path is kept in.
#include <gtest/gtest.h>

#include <string>

#include "platform/emulation/paths.h"

namespace path_display_test {

namespace {

TEST(PathDisplay, StoredPathsShowWithTheHostsSlashes) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"\\home\\ann\\Plans\\Flat.mvp", "/home/ann/Plans/Flat.mvp"},  // the emulation's own form
      {"C:\\home\\ann", "/home/ann"},                                // a drive in front is dropped
      {"\\", "/"},                                                   // the root
      {"C:", "/"},
      {"/home/ann/Parts", "/home/ann/Parts"},                        // a host path stays as it is
      {"...\\Library\\My Parts", ".../Library/My Parts"},            // a shortened path
      {"Doors", "Doors"},                                            // a bare name
      {"", ""},                                                      // no path
  };
  for (const auto& c : cases) EXPECT_EQ(emu::PathForDisplay(c.stored), c.shown) << c.stored;
  // The case of the names is kept: the host's names are case-sensitive.
  EXPECT_EQ(emu::PathForDisplay("\\Home\\ANN\\MyParts"), "/Home/ANN/MyParts");
}

}  // namespace

}  // namespace path_display_test
