// The run of an exchange add-on of its own kind below the program: which of the add-on's four
// entries are called in which order when a step fails, what the options word decides, that the
// project data is handed to AddOnReadOptions, and the table's slots refusing calls outside a run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "addons/exch_addon_run.h"
#include "library/drawing_import.h"
#include "library/out2d_collector.h"
#include "platform/toolbox/memory.h"
#include "support/undo_fixture.h"

namespace exch_addon_run_test {
namespace {

// What the stand-in add-on answers and what it was called with.
struct Script {
  int16_t open = 0, options = 0, read = 0, close = 0;
  int32_t optionsWord = 1;
  bool missingRead = false;
};
Script gScript;
std::vector<std::string> gCalls;
std::string gData;

int16_t Open(const char*, int16_t) { return gCalls.push_back("open"), gScript.open; }
int16_t ReadOptions(const ExchAddOnCall*, int32_t* options, const void* data) {
  gCalls.push_back("options");
  if (data != nullptr) gData.assign(static_cast<const char*>(data), 3);
  *options = gScript.optionsWord;
  return gScript.options;
}
int16_t Read() { return gCalls.push_back("read"), gScript.read; }
int16_t Close(int16_t result) { return gCalls.push_back("close " + std::to_string(result)), gScript.close; }

int16_t GetExported(void* exported) {
  auto* f = static_cast<ExchAddOnFuncs*>(exported);
  f->AddOnOpen = Open;
  f->AddOnReadOptions = ReadOptions;
  f->AddOnRead = gScript.missingRead ? nullptr : Read;
  f->AddOnClose = Close;
  return 0;
}
int16_t SetImported(const void*) { return gCalls.push_back("table"), 0; }

std::string Joined() {
  std::string all;
  for (const std::string& c : gCalls) all += c + "|";
  return all;
}

class ExchAddOnRun : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    gCalls.clear();
    gData.clear();
    gScript = Script{};
  }
  // The run as the drawing import brackets it (an output context and the import's state).
  static int16_t RunInImport(ExchAddOnCall* call) {
    if (PushOut2DContext(false, true, 0, "drawing", 3) != 0) return 1;
    int16_t r = BeginDrawingImport();
    if (r == 0) r = RunExchAddOn(call);
    EndDrawingImport();
    PopOut2DContext();
    return r;
  }
  static ExchAddOnCall Call() {
    ExchAddOnCall call;
    std::memset(&call, 0, sizeof call);
    call.getExported = GetExported;
    call.setImported = SetImported;
    return call;
  }
};

TEST_F(ExchAddOnRun, EachFailingStepEndsTheRunAndAnOpenedRunIsClosed) {
  struct Case {
    const char* what;
    Script script;
    int16_t result;
    const char* calls;
  };
  // A run that reads needs the new plan, which only File > Open's drawing import opens: below the
  // program OpenImportPlan refuses (-1111) and the add-on is closed with that.
  const Case cases[] = {
      {"the file refused when opened", {-5070, 0, 0, 0, 1, false}, -5070, "table|open|close -5070|"},
      {"the options failing", {0, -39, 0, 0, 1, false}, -39, "table|open|options|close -39|"},
      {"options 0: nothing to read", {0, 0, 0, 0, 0, false}, 0, "table|open|options|close 0|"},
      {"a close failing after a good run", {0, 0, 0, -36, 0, false}, -36, "table|open|options|close 0|"},
      {"no plan to read into", {0, 0, 0, 0, 1, false}, -1111, "table|open|options|close -1111|"},
      {"an add-on without AddOnRead", {0, 0, 0, 0, 1, true}, -1111, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCalls.clear();
    gScript = c.script;
    ExchAddOnCall call = Call();
    EXPECT_EQ(RunInImport(&call), c.result);
    EXPECT_EQ(Joined(), c.calls);
  }
}

TEST_F(ExchAddOnRun, TheProjectDataIsHandedToTheOptionsAndARunOutsideTheImportIsRefused) {
  tb::Handle data = tb::NewHandle(3);
  ASSERT_NE(data, nullptr);
  std::memcpy(*data, "abc", 3);
  ExchAddOnCall call = Call();
  call.data = data;
  gScript.optionsWord = 0;
  EXPECT_EQ(RunInImport(&call), 0);
  EXPECT_EQ(gData, "abc");
  EXPECT_EQ(call.data, data);
  // Without the drawing import the add-on is not called at all.
  gCalls.clear();
  EXPECT_EQ(RunExchAddOn(&call), -1111);
  EXPECT_EQ(Joined(), "");
  ExchAddOnCall empty;
  std::memset(&empty, 0, sizeof empty);
  EXPECT_EQ(RunExchAddOn(&empty), -1111);
  EXPECT_EQ(RunExchAddOn(nullptr), -1111);
  tb::DisposeHandle(data);
}

TEST_F(ExchAddOnRun, TheTablesSlotsRefuseCallsOutsideARun) {
  ExchAddOnTable t;
  FillExchAddOnTable(&t);
  const double move[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, p[3] = {0, 0, 0};
  EXPECT_EQ(t.PutExchAddOnData("x", 1), -1111);
  EXPECT_EQ(t.BeginExchElem(nullptr), -1111);
  EXPECT_EQ(t.ExchAddPoint(1, move, p), -1111);
  EXPECT_EQ(t.ExchLine(1, 1, 1, 0, 0, 1, 1), -1111);
  EXPECT_EQ(t.ExchBeginBlock(), -1111);
  EXPECT_EQ(t.ExchPlaceBlock(1, 1, "A", 0, nullptr, 0, move), -1111);
  EXPECT_EQ(t.ExchLayerByName("WALLS", 0), 1);
}

}  // namespace
}  // namespace exch_addon_run_test
