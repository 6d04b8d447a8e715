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

// Folders on a network volume: a share's path, and the network file systems by their kind; local
// kinds and a folder that cannot be looked up are local.
TEST(PathDisplay, NetworkVolumesAreSharesAndNetworkFileSystems) {
  EXPECT_TRUE(emu::IsOnNetworkVolume("\\\\server\\share\\Parts"));
  EXPECT_FALSE(emu::IsOnNetworkVolume("\\tmp"));
  EXPECT_FALSE(emu::IsOnNetworkVolume("\\no such folder here\\at all"));
  EXPECT_FALSE(emu::IsOnNetworkVolume(nullptr));
  const struct {
    long type;
    bool network;
  } kinds[] = {
      {0x6969, true},                  // NFS
      {0x517B, true},                  // SMB
      {static_cast<long>(0xFF534D42), true},  // CIFS
      {static_cast<long>(0xFE534D42), true},  // SMB2
      {0x01021997, true},              // 9P
      {0xEF53, false},                 // ext2/3/4
      {0x01021994, false},             // tmpfs
      {0x9123683E, false},             // btrfs
      {0x58465342, false},             // XFS
      {0x65735546, false},             // FUSE
      {0x794C7630, false},             // overlayfs
  };
  for (const auto& k : kinds) EXPECT_EQ(emu::IsNetworkFsType(k.type), k.network) << std::hex << k.type;
}

}  // namespace

}  // namespace path_display_test
