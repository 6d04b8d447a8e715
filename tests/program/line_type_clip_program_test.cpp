// A symbol line type's drawing through the clipboard in the real program: Options > Line Types makes
// a new symbol line (two crossing segments) and copies it; Edit > Paste in the floor plan places its
// two segments as lines; the dialog's Paste takes the clipboard's drawing back into the symbol line,
// which keeps its two segments and gets the pasted symbol's length and gap (2 and 1/2 inches in the
// program's inch unit).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "database/element_tables.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/scrap.h"
#include "program/program_rig.h"

namespace line_type_clip_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131, kLineTypesItem = 10;
constexpr int16_t kLineTypesDlg = 221, kNewLineTypeDlg = 222;
constexpr int16_t kNewItem = 23, kNewSymbolRadio = 5, kPopupItem = 29;
constexpr int16_t kEditMenu = 130, kEditPasteItem = 7;
// The symbol buttons are hidden while the dialog comes up on a dashed or solid line type (the line
// tool's), so the answers place their clicks by the dialog's title item 3 (top left 10, 10): Copy at
// the middle of 244 110 264 230, Paste of 244 240 264 360.
constexpr int16_t kTitleItem = 3;
const tb::ModalStep kClickCopy = tb::ClickItemAt(kTitleItem, 170 - 10, 254 - 10);
const tb::ModalStep kClickPaste = tb::ClickItemAt(kTitleItem, 300 - 10, 254 - 10);

// The highest live line type: its index, line type kind, period, the number of its shapes (values by
// item type over the type's element size) and the item types it holds.
void NoteLastLineType(const std::string& key) {
  int16_t max = 0;
  GetAttrMaxInd(kAttrLineType, &max);
  int16_t live = 0;
  int16_t last = 0;
  for (int16_t i = 1; i <= max; ++i) {
    if (GetAttrRec(kAttrLineType, i) == nullptr) continue;
    ++live;
    last = i;
  }
  Finding(key + " count", live);
  const char* rec = GetAttrRec(kAttrLineType, last);
  if (rec == nullptr) return;
  LineTypeRec head;
  std::memcpy(&head, rec, sizeof head);
  Finding(key + " kind", head.lineType);
  // The period in millimetres on paper: sizes that grow with the plan are stored times the scale.
  e2e::FindingReal(key + " period", head.lineFlags == 1 ? head.linePeriod : head.linePeriod / (head.defineScale * 0.001));
  int shapes = 0;
  std::string types;
  for (int t = 0; t < kLineItemTypes; ++t) {
    if (head.longOffs[t] == 0 || head.longOffs[t] + sizeof(LineItem) > static_cast<uint32_t>(head.head.length)) {
      continue;
    }
    LineItem item;
    std::memcpy(&item, rec + head.longOffs[t], sizeof item);
    const int16_t size = LineItemSize(item.type);
    if (size > 0) shapes += item.numOfParams * 8 / size;
    types += std::to_string(item.type) + " ";
    std::string values;
    for (int16_t v = 0; v < item.numOfParams; ++v) {
      double d = 0.0;
      if (head.longOffs[t] + 8 + 8u * (v + 1) > static_cast<uint32_t>(head.head.length)) break;
      std::memcpy(&d, rec + head.longOffs[t] + 8 + 8 * v, 8);
      char text[32];
      std::snprintf(text, sizeof text, "%.6g ", d);
      values += text;
    }
    Finding(key + " values " + std::to_string(item.type), values);
  }
  Finding(key + " shapes", shapes);
  Finding(key + " types", types);
}

void Settled(std::function<void()> fn) {
  e2e::Pause(30);
  Then([fn] {
    e2e::Pause(30);
    Then(fn);
  });
}

// The dialog's Paste on the new symbol line (the last entry of the pop-up), then OK.
void PasteIntoDialog() {
  NoteLastLineType("before paste");
  tb::AnswerModal(kLineTypesDlg, {tb::PickPopupEntry(kPopupItem, 7), kClickPaste, tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kLineTypesItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kLineTypesDlg, 2, [] {
    NoteLastLineType("pasted");
    e2e::QuitByMenu();
  });
}

// Edit > Paste in the floor plan, placed where it was copied.
void PasteIntoPlan() {
  Finding("plan lines before", e2e::CountLiveElems(kLineType));
  if (!e2e::ScriptMenuChoice(kEditMenu, kEditPasteItem)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan(Coord{0, 0})) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan(Coord{0, 0})) return e2e::QuitByMenu();
      Settled([] {
        Finding("plan lines after", e2e::CountLiveElems(kLineType));
        Settled(PasteIntoDialog);
      });
    });
  });
}

// Options > Line Types: Copy of the new symbol line (the last entry of the pop-up), then OK.
void CopySymbol() {
  NoteLastLineType("new");
  tb::ZeroScrap();
  tb::AnswerModal(kLineTypesDlg, {tb::PickPopupEntry(kPopupItem, 7), kClickCopy, tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kLineTypesItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kLineTypesDlg, 1, [] {
    Finding("copied plan data", tb::GetScrap(nullptr, tb::FourCC("PLAN"), nullptr));
    Settled(PasteIntoPlan);
  });
}

// Options > Line Types: New, a new symbol line (dialog 222), OK; the line types dialog is ended by
// Enter once the new line type's dialog is gone.
void NewSymbol() {
  tb::AnswerModal(kLineTypesDlg, {tb::ClickItem(kNewItem), tb::PressModalKey(3)});
  tb::AnswerModal(kNewLineTypeDlg, {tb::ClickItem(kNewSymbolRadio), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kLineTypesItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kLineTypesDlg, 0, [] { Settled(CopySymbol); });
}

class LineTypeClipProgram : public e2e::ProgramTest {};

TEST_F(LineTypeClipProgram, ASymbolLineIsCopiedIntoThePlanAndPastedBack) {
  const e2e::RunResult r = Run([] { Then(NewSymbol); });
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("new count"), 7) << "a seventh line type, the new symbol line\n" << r.Describe();
  EXPECT_EQ(r.Int("new kind"), 3) << r.Describe();
  EXPECT_EQ(r.Int("new shapes"), 2) << r.Describe();
  EXPECT_GT(r.Int("copied plan data"), 0) << "Copy puts the symbol on the clipboard\n" << r.Describe();
  EXPECT_EQ(r.Int("plan lines after"), r.Int("plan lines before") + 2) << "its two segments pasted\n" << r.Describe();
  EXPECT_NEAR(r.Real("before paste period"), 8.0, 1e-9) << r.Describe();
  EXPECT_EQ(r.Int("pasted count"), 7) << r.Describe();
  EXPECT_EQ(r.Int("pasted kind"), 3) << r.Describe();
  EXPECT_EQ(r.Int("pasted shapes"), 2) << r.Describe();
  EXPECT_EQ(r.Get("pasted types"), "9 ") << r.Describe();
  // The program starts in an inch unit: the pasted symbol is 50.8 mm long with a 12.7 mm gap.
  EXPECT_NEAR(r.Real("pasted period"), 63.5, 1e-6) << r.Describe();
  // The same two segments came back through the plan.
  EXPECT_NE(r.Get("new values 9"), "") << r.Describe();
  EXPECT_EQ(r.Get("pasted values 9"), r.Get("new values 9")) << r.Describe();
}

}  // namespace

}  // namespace line_type_clip_program_test
