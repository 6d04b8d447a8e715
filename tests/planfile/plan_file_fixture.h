// A temporary folder with a resource file that describes the plan-type file kinds, and helpers to
// create, open and read files there, for the plan-file tests. Base is the test fixture it extends.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "database/plan_stream.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

template <typename Base = ::testing::Test>
class PlanFileFixtureOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    ResetPlanStream();
    char templ[] = "/tmp/mxplanfileXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    const std::string res = PName("kinds");
    tb::HCreateResFile(vol_, dir_, P(res));
    kindsRes_ = tb::HOpenResFile(vol_, dir_, P(res), tb::fsRdWrPerm);
    ASSERT_GT(kindsRes_, 0);
    struct Kind {
      int16_t kind;
      const char* type;
      const char* ext;
    };
    const Kind kinds[] = {{7, "PLAN", ".pln"}, {8, "ARCH", ".pla"}, {9, "BACK", ".bpn"}, {11, "MEMB", ".plc"},
                          {13, "MEMA", ".pac"}, {15, "MEMK", ".bpc"}};
    for (const Kind& k : kinds) tb::AddResource(KindRecord(k.type, k.ext), tb::FourCC("FFIR"), k.kind, nullptr);
    // The temporary names: the base name and the name of a file being saved.
    std::string list(2, '\0');
    list[1] = 2;
    for (const char* item : {"@Temp", "@Saving.T"}) list += static_cast<char>(std::strlen(item)) + std::string(item);
    tb::Handle names = tb::NewHandle(static_cast<tb::Size>(list.size()));
    std::memcpy(*names, list.data(), list.size());
    tb::AddResource(names, tb::FourCC("STR#"), 10000, nullptr);
  }
  void TearDown() override {
    ResetPlanStream();
    if (kindsRes_ > 0) tb::CloseResFile(kindsRes_);
    emu::RemoveHostTree(root_);
    Base::TearDown();
  }

  static std::string PName(const std::string& name) { return std::string(1, static_cast<char>(name.size())) + name; }
  static const unsigned char* P(const std::string& pname) { return reinterpret_cast<const unsigned char*>(pname.c_str()); }
  // Creates (or empties) a file and opens it for reading and writing; its reference number.
  int16_t CreateFile(const std::string& name) {
    const std::string p = PName(name);
    tb::HDelete(vol_, dir_, P(p));
    EXPECT_EQ(tb::HCreate(vol_, dir_, P(p), tb::FourCC("MVDX"), tb::FourCC("PLAN")), tb::noErr);
    return OpenFile(name);
  }
  int16_t OpenFile(const std::string& name) {
    const std::string p = PName(name);
    int16_t ref = 0;
    EXPECT_EQ(tb::HOpenDF(vol_, dir_, P(p), tb::fsRdWrPerm, &ref), tb::noErr) << name;
    return ref;
  }
  void CloseFile(int16_t ref) { tb::FSClose(ref); }
  std::string HostRead(const std::string& name) const {
    std::ifstream in(root_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void HostWrite(const std::string& name, const std::string& data) const {
    std::ofstream out(root_ + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  bool HostExists(const std::string& name) const {
    struct stat st;
    return stat((root_ + "/" + name).c_str(), &st) == 0;
  }

  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int16_t kindsRes_ = -1;

 private:
  // A file-kind description: name, second name, creator, type, then the extension at 52.
  static tb::Handle KindRecord(const char* type, const char* ext) {
    tb::Handle h = tb::NewHandleClear(64);
    std::strncpy(*h, "Kind", 31);
    const auto c = static_cast<int32_t>(tb::FourCC("MVDX"));
    const auto t = static_cast<int32_t>(tb::FourCC(*reinterpret_cast<const char(*)[5]>(type)));
    std::memcpy(*h + 44, &c, 4);
    std::memcpy(*h + 48, &t, 4);
    std::strncpy(*h + 52, ext, 11);
    return h;
  }
};

using PlanFileFixture = PlanFileFixtureOn<>;
