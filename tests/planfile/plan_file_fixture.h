// A temporary folder with a resource file that describes the plan-type file kinds, and helpers to
// create, open and read files there, for the plan-file tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/toolbox/types.h"

class PlanFileFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Length-prefixed name.
  static std::string PName(const std::string& name);
  // Creates (or empties) a file and opens it for reading and writing; its reference number.
  int16_t CreateFile(const std::string& name);
  int16_t OpenFile(const std::string& name);
  void CloseFile(int16_t ref);
  std::string HostRead(const std::string& name) const;
  void HostWrite(const std::string& name, const std::string& data) const;
  bool HostExists(const std::string& name) const;

  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int16_t kindsRes_ = -1;
};
