// The properties script lines that the criteria writer makes, run through the QZL compiler and
// interpreter: descriptors and component names come back as written whatever quotes, parentheses or
// line breaks they hold, and long descriptors split into several commands.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/memory_blocks.h"
#include "compile_fixture.h"
#include "script/interpreter.h"
#include "support/recording_host.h"
#include "windows/crit_script.h"
#include "windows/crit_text.h"

namespace crit_script_run_test {

namespace {

std::vector<std::string> gDescs;
std::vector<std::string> gNames;
std::vector<std::string> gUnits;
std::vector<double> gQty;
std::vector<int16_t> gFlags;

class CritScriptRun : public CompileTest {
 protected:
  int16_t Run(const std::string& text) {
    gDescs.clear();
    gNames.clear();
    gUnits.clear();
    gQty.clear();
    gFlags.clear();
    MakeRecordingEnv(&env_, kScriptProps);
    env_.callbacks.PutDescriptor = [](const char* t, int16_t) -> int16_t {
      gDescs.emplace_back(t);
      return 0;
    };
    env_.callbacks.PutComponent = [](const char* name, const char* unit, double q, int16_t flag, int16_t,
                                     int16_t) -> int16_t {
      gNames.emplace_back(name);
      gUnits.emplace_back(unit);
      gQty.push_back(q);
      gFlags.push_back(flag);
      return 0;
    };
    SetRunEnv(0, &env_);
    ResetRecorder();
    tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
    std::memcpy(*h, text.data(), text.size());
    const int16_t r = QZLRun(nullptr, h, nullptr, 1, letters_, nullptr, 0, nullptr, 1, 1, false);
    DisposeHdl(h);
    return r;
  }
};

ListComponent Comp(const std::string& name, int16_t code, const char* qty, const std::string& unit) {
  ListComponent c{};
  std::snprintf(c.name, sizeof c.name, "%s", name.c_str());
  c.propCode = code;
  std::snprintf(c.quantity, sizeof c.quantity, "%s", qty);
  std::snprintf(c.unit, sizeof c.unit, "%s", unit.c_str());
  return c;
}

TEST_F(CritScriptRun, NamesWithQuotesComeBackAsWritten) {
  const std::string names[] = {"Plain", "Say \"hi\"", "it's \"x\"", "a\"b'c`d"};
  std::vector<ListComponent> comps;
  for (const std::string& n : names) comps.push_back(Comp(n, 5, "2.5", "m" + n.substr(0, 3)));
  std::string lines;
  ComponentLines(comps.data(), static_cast<int16_t>(comps.size()), &lines);
  // A double quote in the name puts it between single quotes.
  EXPECT_NE(lines.find("'Say \"hi\"'"), std::string::npos) << lines;
  ASSERT_EQ(Run(lines), 0) << lines;
  ASSERT_EQ(gNames.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(gNames[i], names[i]);
    EXPECT_EQ(gUnits[i], "m" + names[i].substr(0, 3));
    EXPECT_DOUBLE_EQ(gQty[i], 2.5);
    EXPECT_EQ(gFlags[i], 4);  // PropCode 5 is script number 4
  }
}

TEST_F(CritScriptRun, DescriptorsSplitAndKeepTheirText) {
  struct Case {
    std::string text;
    size_t commands;
  };
  const Case cases[] = {
      {"Outer wall (brick), \"old\" and 'new'", 1},
      {"two\rlines", 1},
      {std::string(200, 'a') + "\r" + std::string(200, 'b'), 2},
      {std::string(600, 'x'), 3},
      {"all \" ' ` quotes", 1},
  };
  for (const Case& c : cases) {
    std::string lines;
    DescriptorLines(c.text, &lines);
    size_t commands = 0;
    for (size_t at = lines.find("DESCRIPTOR"); at != std::string::npos; at = lines.find("DESCRIPTOR", at + 1)) ++commands;
    EXPECT_EQ(commands, c.commands) << lines;
    ASSERT_EQ(Run(lines), 0) << lines;
    std::string back;
    for (const std::string& d : gDescs) back += d;
    EXPECT_EQ(back, c.text) << lines;
  }
  std::string none;
  DescriptorLines(" \r\t", &none);
  EXPECT_TRUE(none.empty());
}

}  // namespace

}  // namespace crit_script_run_test
