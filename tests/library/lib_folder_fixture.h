// Library folders on disk for the library tests: a temporary root with folders and part files of
// given Finder types and modification times, and folder lists naming them. Base is the fixture it
// extends (the loaded library and the missing-item list are emptied around each test).
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/folder_lists.h"
#include "base/standin_calls.h"
#include "library/loaded_lib.h"
#include "library/missing_parts.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

template <typename Base = ::testing::Test>
class LibFolderFixtureOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    char templ[] = "/tmp/mxlibXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ResetLoadedLib();
    ClearMissingItems();
    DisposeLibFolderList();
    ClearStandInCalls();
  }
  void TearDown() override {
    ResetLoadedLib();
    ClearMissingItems();
    DisposeLibFolderList();
    emu::RemoveHostTree(root_);
    Base::TearDown();
  }

  // Makes the folder (a path below the root, made level by level) and gives its folder id.
  int32_t Folder(const std::string& rel) {
    std::string path = root_;
    size_t start = 0;
    while (start <= rel.size()) {
      const size_t slash = rel.find('/', start);
      const size_t end = slash == std::string::npos ? rel.size() : slash;
      path += "/" + rel.substr(start, end - start);
      mkdir(path.c_str(), 0700);
      start = end + 1;
    }
    int32_t dir = 0;
    EXPECT_EQ(tb::HostPathToDirID(path, &vol_, &dir), tb::noErr) << path;
    return dir;
  }
  // A file of the Finder type in the folder, modified at the given clock second.
  void PartFile(const std::string& folder, const std::string& name, const char (&type)[5], long modTime) {
    const int32_t dir = Folder(folder);
    const std::string p = std::string(1, static_cast<char>(name.size())) + name;
    const auto* pn = reinterpret_cast<const unsigned char*>(p.c_str());
    tb::HDelete(vol_, dir, pn);
    ASSERT_EQ(tb::HCreate(vol_, dir, pn, tb::FourCC("MVDX"), tb::FourCC(type)), tb::noErr) << name;
    const std::string host = root_ + "/" + folder + "/" + name;
    std::ofstream(host, std::ios::binary | std::ios::app) << "part";
    utimbuf times{modTime, modTime};
    ASSERT_EQ(utime(host.c_str(), &times), 0);
  }
  // A new folder list of the folders (paths below the root); the caller owns it.
  tb::Handle ListOf(std::initializer_list<std::string> folders) {
    tb::Handle list = NewDirList();
    for (const std::string& f : folders) {
      const int32_t dir = Folder(f);
      const size_t cut = f.rfind('/');
      const std::string leaf = cut == std::string::npos ? f : f.substr(cut + 1);
      EXPECT_GE(AddDirListItem(list, 0, dir, vol_, leaf.c_str()), 0);
    }
    return list;
  }
  // The title and kind of loaded part index, as "title/kind", "title/kind/missing" when missing.
  static std::string Part(int32_t index) {
    LoadedLibPartInfo p{};
    if (!GetLoadedLibPart(index, &p)) return "";
    return std::string(p.title) + "/" + std::to_string(p.kind) + ((p.flags & kLibPartMissing) != 0 ? "/missing" : "");
  }

  std::string root_;
  int16_t vol_ = 0;
};
