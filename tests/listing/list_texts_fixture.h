// A temporary folder for the listing tests' files, and string lists of the test's own in a resource
// file opened in front of the national texts (closed again at the end).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "support/test_output.h"

namespace list_texts_fixture {

inline std::string PStr(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
inline const unsigned char* P(const std::string& p) { return reinterpret_cast<const unsigned char*>(p.data()); }

class ListFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = TestOutputPath("listing-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                             "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ASSERT_EQ(tb::HostPathToDirID(folder_, &vol_, &dir_), tb::noErr);
  }
  void TearDown() override {
    if (resFile_ > 0) tb::CloseResFile(resFile_);
    resFile_ = 0;
    std::filesystem::remove_all(folder_);
  }
  // A string list of the test's own, found before the national one of the same id.
  void AddStrList(int16_t id, const std::vector<std::string>& items) {
    if (resFile_ <= 0) {
      const std::string name = PStr("texts.rsrc");
      tb::HCreateResFile(vol_, dir_, P(name));
      resFile_ = tb::HOpenResFile(vol_, dir_, P(name), tb::fsRdWrPerm);
      ASSERT_GT(resFile_, 0);
    }
    std::string data;
    data += static_cast<char>(items.size() >> 8);
    data += static_cast<char>(items.size() & 0xFF);
    for (const std::string& s : items) data += PStr(s);
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(data.size()));
    std::memcpy(*h, data.data(), data.size());
    tb::UseResFile(resFile_);
    tb::AddResource(h, tb::FourCC("STR#"), id, nullptr);
  }
  // Creates a file of the folder and opens it (permission: tb::fsWrPerm or tb::fsRdPerm).
  int16_t OpenFile(const std::string& name, int8_t permission) {
    const std::string p = PStr(name);
    tb::HCreate(vol_, dir_, P(p), tb::FourCC("TEST"), tb::FourCC("TEXT"));
    int16_t ref = 0;
    if (tb::HOpenDF(vol_, dir_, P(p), permission, &ref) != tb::noErr) return 0;
    return ref;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string folder_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int16_t resFile_ = 0;
};

}  // namespace list_texts_fixture
