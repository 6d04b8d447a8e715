// A started engine with a recording host, and helpers that compile a script text from memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/host_env.h"

struct ParamSpec {
  std::string name;
  int16_t type;  // 12 a text parameter
};

// Parameter records: length, type, zeroes, then the name from byte 16.
std::vector<char> MakeParams(const std::vector<ParamSpec>& params);

class CompileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Compiles text with the given switches; the result of the compile. The code stays in code_.
  int16_t Compile(const std::string& text, bool warnings = false, const std::vector<ParamSpec>& params = {},
                  bool debug = false);
  // The executable code from offset 76 up to the label table.
  std::vector<uint8_t> Exec() const;
  // Runs a script text from memory with env_ as the run's host (filled by the caller) and letters_ as
  // its letter variables; the run's result.
  int16_t RunText(const std::string& text);
  // The text of a script message by its number.
  static std::string MessageText(int16_t id);
  std::vector<uint8_t> code_;
  double letters_[52] = {};
  QZLHostEnv env_{};
};

// Bytes of a little-endian short and long, for expected code.
void AddShort(std::vector<uint8_t>& v, int16_t x);
void AddLong(std::vector<uint8_t>& v, int32_t x);
