// Runs a script text as an object's parameter script with zeroed letters, as the request tests do:
// the script engine must be started and the run drivers' hooks installed by the caller.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "platform/toolbox/types.h"
#include "scripthost/run_drivers.h"

inline void RunParamsScriptText(const std::string& script) {
  tb::Handle h = NewHdl(static_cast<int32_t>(script.size()));
  ASSERT_NE(h, nullptr);
  std::memcpy(*h, script.data(), script.size());
  double letters[52] = {};
  EXPECT_EQ(
      RunQZLParams(nullptr, h, nullptr, tb::FourCC("GSYM"), letters, nullptr, 0, nullptr, 1, 0, 1, false, nullptr),
      0);
  DisposeHdl(h);
}
