// A DXF drawing opened with File > Open through the real program and its DXF add-on: the Open
// dialog with the DXF kind, then the folder dialog that asks where the drawing's blocks go. The new
// plan window is titled by the file; it holds the drawing's lines, arc, circle and text on layers of
// the drawing's names (the layer that is off hidden, which the program notes), the dashed line type,
// the block inserted twice as two objects of the part written into part_1 of the chosen folder, each
// with its insert's attribute value, and the named view among the quick views. The plan saved and
// opened again keeps all of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "M/store/script_attr_defs.h"
#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "base/layer_checks.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/par_records.h"
#include "database/record_layouts.h"
#include "database/sym2d_layout.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/folder_browser.h"
#include "program/program_rig.h"
#include "windows/view_lists.h"
#include "windows/window_list.h"

namespace drawing_import_program_test {

namespace {

using e2e::Finding;

constexpr int16_t kFileMenu = 129, kOpenItem = 2;
constexpr int16_t kDxfKind = 60;
constexpr int16_t kOpenDialog = 172;
constexpr int16_t kImportOptionsDlg = 425;
constexpr int16_t kTextAlert = 697;

// The drawing: two layers (HIDDEN off), a dashed line type, two lines (the upper one dashed), an arc,
// a circle on the hidden layer, a text, the block DOOR-1 (two lines and the attribute door-no) inserted
// twice, the second turned by 90 degrees, and the named view ENTRY.
std::string DrawingText() {
  std::vector<std::string> g = {
      "0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "0", "ENDSEC",
      "0", "SECTION", "2", "TABLES",
      "0", "TABLE", "2", "LTYPE", "70", "1",
      "0", "LTYPE", "2", "DASHED", "70", "0", "3", "Dashed", "72", "65", "73", "2", "40", "0.75", "49", "0.5", "49", "-0.25",
      "0", "ENDTAB",
      "0", "TABLE", "2", "LAYER", "70", "2",
      "0", "LAYER", "2", "WALLS", "70", "0", "62", "7", "6", "CONTINUOUS",
      "0", "LAYER", "2", "HIDDEN", "70", "0", "62", "-1", "6", "CONTINUOUS",
      "0", "ENDTAB",
      "0", "TABLE", "2", "VIEW", "70", "1",
      "0", "VIEW", "2", "ENTRY", "70", "0", "40", "2.0", "10", "3.0", "20", "2.0", "41", "4.0",
      "0", "ENDTAB",
      "0", "ENDSEC",
      "0", "SECTION", "2", "BLOCKS",
      "0", "BLOCK", "8", "0", "2", "DOOR-1", "70", "2", "10", "0.0", "20", "0.0", "30", "0.0", "3", "DOOR-1",
      "0", "LINE", "8", "0", "10", "0.0", "20", "0.0", "30", "0.0", "11", "1.0", "21", "0.0", "31", "0.0",
      "0", "LINE", "8", "0", "10", "1.0", "20", "0.0", "30", "0.0", "11", "1.0", "21", "0.2", "31", "0.0",
      "0", "ATTDEF", "8", "0", "10", "0.1", "20", "0.2", "30", "0.0", "40", "0.2", "1", "D0", "3", "Door number", "2", "door-no", "70", "0",
      "0", "ENDBLK", "8", "0",
      "0", "ENDSEC",
      "0", "SECTION", "2", "ENTITIES",
      "0", "LINE", "8", "WALLS", "10", "1.0", "20", "1.0", "30", "0.0", "11", "6.0", "21", "1.0", "31", "0.0",
      "0", "LINE", "8", "WALLS", "6", "DASHED", "10", "1.0", "20", "4.0", "30", "0.0", "11", "6.0", "21", "4.0", "31", "0.0",
      "0", "ARC", "8", "WALLS", "10", "8.0", "20", "1.0", "30", "0.0", "40", "1.0", "50", "0.0", "51", "90.0",
      "0", "CIRCLE", "8", "HIDDEN", "10", "8.0", "20", "4.0", "30", "0.0", "40", "0.5",
      "0", "TEXT", "8", "WALLS", "10", "1.0", "20", "5.0", "30", "0.0", "40", "0.3", "1", "HELLO",
      "0", "INSERT", "8", "WALLS", "66", "1", "2", "DOOR-1", "10", "2.0", "20", "2.0", "30", "0.0",
      "0", "ATTRIB", "8", "WALLS", "10", "2.1", "20", "2.2", "30", "0.0", "40", "0.2", "1", "D1", "2", "door-no", "70", "0",
      "0", "SEQEND", "8", "WALLS",
      "0", "INSERT", "8", "WALLS", "66", "1", "2", "DOOR-1", "10", "5.0", "20", "2.0", "30", "0.0", "50", "90.0",
      "0", "ATTRIB", "8", "WALLS", "10", "5.0", "20", "2.1", "30", "0.0", "40", "0.2", "1", "D2", "2", "door-no", "70", "0",
      "0", "SEQEND", "8", "WALLS",
      "0", "ENDSEC",
      "0", "EOF"};
  std::string text;
  for (size_t i = 0; i < g.size(); ++i) text += (i % 2 == 0 ? std::string(3 - std::min<size_t>(g[i].size(), 3), ' ') : "") + g[i] + "\r\n";
  return text;
}

std::string TypeRow(int16_t kind) {
  char name[32] = "";
  GetFileKindInfo(kind, name, nullptr, nullptr, nullptr, nullptr);
  char filter[512] = "";
  if (!AddFilterEntry(&kind, 1, name, filter, sizeof filter)) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

int16_t LayerIndex(const char* name) {
  int16_t index = 0;
  return FindAttrByName(kAttrLayer, name, &index) == 0 ? index : 0;
}

// What the plan holds, as findings under the prefix.
void NotePlan(const std::string& p) {
  tb::Str255 title{};
  tb::GetWTitle(FindWin(20), title);
  Finding(p + "title", std::string(reinterpret_cast<const char*>(title + 1), title[0]));
  Finding(p + "lines", e2e::CountLiveElems(kLineType));
  Finding(p + "arcs", e2e::CountLiveElems(kArcType));
  Finding(p + "circles", e2e::CountLiveElems(kCircType));
  Finding(p + "texts", e2e::CountLiveElems(kWordType));
  Finding(p + "objects", e2e::CountLiveElems(kSymbType));
  const int16_t walls = LayerIndex("WALLS"), hidden = LayerIndex("HIDDEN");
  Finding(p + "walls layer", walls);
  Finding(p + "hidden layer hidden", hidden > 0 ? (GetLayerFlags(hidden) & kLayerHidden) : -1);
  Finding(p + "walls layer hidden", walls > 0 ? (GetLayerFlags(walls) & kLayerHidden) : -1);
  int16_t dashed = 0;
  if (FindAttrByName(kAttrLineType, "DASHED", &dashed) == 0) {
    double d[4] = {};
    const char* rec = GetAttrRec(kAttrLineType, dashed);
    const int32_t n = rec != nullptr ? m3d::LineTypeToDashes(rec, d, 4) : 0;
    char t[96];
    std::snprintf(t, sizeof t, "%d %.3f %.3f", static_cast<int>(n), d[0], d[1]);
    Finding(p + "dashes", t);
  }
  const int32_t nLines = GetElemCount(kLineType, nullptr, false);
  for (int32_t i = 1; i <= nLines; ++i) {
    Line l;
    std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
    if (l.head.state <= 0) continue;
    char t[160];
    std::snprintf(t, sizeof t, "%.3f %.3f %.3f %.3f layer %s type %s", l.beg.x + 0.0, l.beg.y + 0.0, l.end.x + 0.0,
                  l.end.y + 0.0, l.head.layer == walls ? "WALLS" : "other", l.lineType == dashed ? "DASHED" : "other");
    Finding(p + "line", t);
  }
  const int32_t nCirc = GetElemCount(kCircType, nullptr, false);
  for (int32_t i = 1; i <= nCirc; ++i) {
    const ElemHead* h = GetElemRec(kCircType, i);
    if (h->state > 0) Finding(p + "circle on hidden", h->layer == hidden ? 1 : 0);
  }
  const int32_t nSymb = GetElemCount(kSymbType, nullptr, false);
  for (int32_t i = 1; i <= nSymb; ++i) {
    Symb s;
    std::memcpy(&s, GetElemRec(kSymbType, i), sizeof s);
    if (s.head.state <= 0) continue;
    LoadedLibPartInfo info{};
    GetLoadedLibPart(s.libInd, &info);
    tb::Handle pars = nullptr;
    CopyMemoToHandle(s.addPar, &pars);
    char value[256] = "";
    if (pars != nullptr) GetParValue(pars, -1, "door_no", value, nullptr);
    if (pars != nullptr) tb::DisposeHandle(pars);
    char t[512];
    std::snprintf(t, sizeof t, "%s at %.3f %.3f angle %.3f size %.3f %.3f door_no %s", info.title, s.pos.x + 0.0,
                  s.pos.y + 0.0, s.angle + 0.0, s.sizeX + 0.0, s.sizeY + 0.0, value);
    Finding(p + "object", t);
  }
  Finding(p + "views", CurViewCount());
  char name[64] = "";
  Box box{};
  if (GetViewEntry(2, &box, name, sizeof name)) {
    char t[160];
    std::snprintf(t, sizeof t, "%s %.3f %.3f %.3f %.3f", name, box.xMin, box.yMin, box.xMax, box.yMax);
    Finding(p + "view", t);
  }
  // What the screen shows: the lines, and the line of each placed block.
  Finding(p + "ink on the lower line", e2e::InkIn({2.0, 0.9}, {5.0, 1.1}));
  Finding(p + "ink on the first door", e2e::InkIn({2.2, 1.95}, {2.8, 2.05}));
  Finding(p + "ink on the turned door", e2e::InkIn({4.95, 2.2}, {5.05, 2.8}));
  Finding(p + "ink between", e2e::InkIn({3.2, 1.2}, {4.5, 1.8}));
  // The attribute's value, drawn only by the part's 2D script.
  Finding(p + "ink on the first value", e2e::InkIn({2.1, 2.25}, {2.9, 2.9}));
  // The value's text is as high as the attribute said (0.2), in the part script's style: its two
  // letters take about 0.4 along, ink above the part's lines and nothing right of that.
  Finding(p + "ink of the first value", e2e::InkIn({2.1, 2.25}, {2.6, 2.5}));
  Finding(p + "ink right of the first value", e2e::InkIn({2.7, 2.25}, {2.95, 2.6}));
  Finding(p + "ink on the hidden circle", e2e::InkIn({7.4, 3.9}, {7.6, 4.1}));
}

// The part the block became: where its file lies, its symbol and its script.
void NotePart() {
  const int32_t part = FindLibPartByName("DOOR-1", 3, false);
  Finding("part found", part > 0 ? 1 : 0);
  if (part <= 0) return;
  LoadedLibPartInfo info{};
  GetLoadedLibPart(part, &info);
  Finding("part file", info.fileName);
  tb::Handle script = nullptr, sym = nullptr;
  if (ReadLibPartSect(part, kSect2DSC, &script) == 0 && script != nullptr) {
    Finding("part script", std::string(*script, static_cast<size_t>(tb::GetHandleSize(script))));
    tb::DisposeHandle(script);
  }
  if (ReadLibPartSect(part, kSect2DDR, &sym) == 0 && sym != nullptr && tb::GetHandleSize(sym) >= 88) {
    Sym2DHeader head;
    std::memcpy(&head, *sym, sizeof head);
    Finding("part symbol lines", head.counts[1]);
    tb::DisposeHandle(sym);
  }
}

void OpenDrawing(std::function<void()> next) {
  // The reading's options confirmed as they come.
  tb::AnswerModal(kImportOptionsDlg, {tb::ClickItem(1)});
  tb::AnswerModal(kOpenDialog, {tb::PickComboRow(w32::kCtlTypeList, TypeRow(kDxfKind)),
                                tb::TypeIntoItem(w32::kCtlNameField, "drawing.dxf"), tb::ClickItem(1)});
  // The folder for the blocks: a new library folder in the HOME.
  std::string home = emu::HostPathToWin(e2e::HomeFile(""));
  if (!home.empty() && home.back() == '\\') home.pop_back();
  tb::AnswerModal(kLibFolderPanel, {tb::TypeIntoItem(w32::kBrowseAddress, home), tb::TypeIntoItem(kFolderNameField, "Imported"),
                                    tb::ClickItem(1)});
  // The note that elements lie on hidden layers.
  e2e::WhenModalInFront(kTextAlert, [] {
    Finding("hidden note", 1);
    e2e::ClickModalItem(1);
  });
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  e2e::AfterModal(kOpenDialog, 0, [next] { e2e::AfterDialogs([next] { e2e::AfterUpdates(next); }); });
}

void Scenario() {
  OpenDrawing([] {
    NotePlan("opened ");
    NotePart();
    e2e::DumpScreen();
    e2e::SavePlanAs("imported", [] { e2e::QuitByMenu(); });
  });
}

// The saved plan opened by a new start of the program.
void ReopenScenario() {
  e2e::AfterDialogs([] {
    e2e::AfterUpdates([] {
      NotePlan("again ");
      e2e::QuitByMenu();
    });
  });
}

// The folder dialog cancelled: the blocks are placed as their entities, each insert one group.
// With gDrawBlocks the reading's options say so (item 10) and no folder is asked for.
bool gDrawBlocks = false;

void CancelledFolderScenario() {
  if (gDrawBlocks) {
    tb::AnswerModal(kImportOptionsDlg, {tb::ClickItem(10), tb::ClickItem(1)});
  } else {
    tb::AnswerModal(kImportOptionsDlg, {tb::ClickItem(1)});
    tb::AnswerModal(kLibFolderPanel, {tb::ClickItem(2)});
  }
  tb::AnswerModal(kOpenDialog, {tb::PickComboRow(w32::kCtlTypeList, TypeRow(kDxfKind)),
                                tb::TypeIntoItem(w32::kCtlNameField, "drawing.dxf"), tb::ClickItem(1)});
  e2e::WhenModalInFront(kTextAlert, [] { e2e::ClickModalItem(1); });
  if (!e2e::ScriptMenuChoice(kFileMenu, kOpenItem)) Finding("no open item", "");
  e2e::AfterModal(kOpenDialog, 0, [] {
    e2e::AfterDialogs([] {
      e2e::AfterUpdates([] {
        Finding("objects", e2e::CountLiveElems(kSymbType));
        Finding("lines", e2e::CountLiveElems(kLineType));
        Finding("part found", FindLibPartByName("DOOR-1", 3, false) > 0 ? 1 : 0);
        std::vector<int32_t> groups;
        const int32_t n = GetElemCount(kLineType, nullptr, false);
        for (int32_t i = 1; i <= n; ++i) {
          Line l;
          std::memcpy(&l, GetElemRec(kLineType, i), sizeof l);
          if (l.head.state > 0 && l.head.group != 0 && std::find(groups.begin(), groups.end(), l.head.group) == groups.end())
            groups.push_back(l.head.group);
          if (l.head.state > 0) Finding("line group", l.head.group == l.head.topGroup ? (l.head.group != 0 ? 1 : 0) : -1);
        }
        Finding("groups", static_cast<int64_t>(groups.size()));
        Finding("ink on the first door", e2e::InkIn({2.2, 1.95}, {2.8, 2.05}));
        e2e::QuitByMenu();
      });
    });
  });
}

bool Shown(const e2e::RunResult& r, const std::string& part) {
  for (const std::string& m : r.All("modal")) {
    if (m.find(part) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

class DrawingImportProgram : public e2e::ProgramTest {};

TEST_F(DrawingImportProgram, ADxfOpensAsANewPlanWithItsBlocksAsPartsAndKeepsItWhenSaved) {
  const std::string home = e2e::NewHome("drawing_import");
  {
    std::ofstream out(home + "/drawing.dxf", std::ios::binary);
    out << DrawingText();
  }
  e2e::RunOptions options;
  options.home = home;
  const e2e::RunResult first = Run(Scenario, options);
  EXPECT_TRUE(first.exited && first.exitStatus == 0) << first.Describe();
  ASSERT_TRUE(std::filesystem::is_regular_file(home + "/imported.mvp")) << first.Describe();
  e2e::RunOptions again;
  again.home = home;
  again.arguments = {home + "/imported.mvp"};
  const e2e::RunResult second = Run(ReopenScenario, again);
  EXPECT_TRUE(second.exited && second.exitStatus == 0) << second.Describe();
  for (const std::string p : {"opened ", "again "}) {
    const e2e::RunResult& r = p == "opened " ? first : second;
    SCOPED_TRACE(p);
    EXPECT_EQ(r.Int(p + "lines"), 2) << r.Describe();
    EXPECT_EQ(r.Int(p + "arcs"), 1) << r.Describe();
    EXPECT_EQ(r.Int(p + "circles"), 1) << r.Describe();
    EXPECT_EQ(r.Int(p + "texts"), 1) << r.Describe();
    EXPECT_EQ(r.Int(p + "objects"), 2) << r.Describe();
    EXPECT_GT(r.Int(p + "walls layer"), 1) << r.Describe();
    EXPECT_EQ(r.Int(p + "hidden layer hidden"), 1) << r.Describe();
    EXPECT_EQ(r.Int(p + "walls layer hidden"), 0) << r.Describe();
    EXPECT_EQ(r.Int(p + "circle on hidden"), 1) << r.Describe();
    EXPECT_EQ(r.Get(p + "dashes"), "2 0.500 0.250") << r.Describe();
    const std::vector<std::string> lines = r.All(p + "line");
    EXPECT_EQ(lines, (std::vector<std::string>{"1.000 1.000 6.000 1.000 layer WALLS type other",
                                               "1.000 4.000 6.000 4.000 layer WALLS type DASHED"}))
        << r.Describe();
    // The block is one metre wide: A of the part and of both objects; the turned insert's angle.
    EXPECT_EQ(r.All(p + "object"), (std::vector<std::string>{"DOOR-1 at 2.000 2.000 angle 0.000 size 1.000 1.000 door_no D1",
                                                             "DOOR-1 at 5.000 2.000 angle 1.571 size 1.000 1.000 door_no D2"}))
        << r.Describe();
    EXPECT_EQ(r.Int(p + "views"), 3) << r.Describe();
    EXPECT_EQ(r.Get(p + "view"), "ENTRY 1.000 1.000 5.000 3.000") << r.Describe();
    EXPECT_GT(r.Int(p + "ink on the lower line"), 0) << r.Describe();
    EXPECT_GT(r.Int(p + "ink on the first door"), 0) << r.Describe();
    EXPECT_GT(r.Int(p + "ink on the turned door"), 0) << r.Describe();
    EXPECT_EQ(r.Int(p + "ink between"), 0) << r.Describe();
    EXPECT_GT(r.Int(p + "ink of the first value"), 0) << r.Describe();
    EXPECT_EQ(r.Int(p + "ink right of the first value"), 0) << "the script's text style sets the size" << r.Describe();
    EXPECT_EQ(r.Int(p + "ink on the hidden circle"), 0) << r.Describe();
  }
  const e2e::RunResult& r = first;
  EXPECT_EQ(r.Get("opened title").rfind("drawing", 0), 0u) << r.Describe();
  EXPECT_EQ(r.Int("hidden note"), 1) << r.Describe();
  EXPECT_TRUE(Shown(r, "hidden layers")) << r.Describe();
  // The part: written into part_1 of the chosen folder, its script showing door_no.
  ASSERT_EQ(r.Int("part found"), 1) << r.Describe();
  const std::filesystem::path file = std::filesystem::path(home) / "Imported.LIB" / "part_1" / r.Get("part file");
  EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file << "\n" << r.Describe();
  const std::string script = r.Get("part script");
  EXPECT_NE(script.find("as = A/1.000000\r\nbs = B/0.200000\r\nMUL2 as,bs\r\n\r\n"), std::string::npos) << script;
  EXPECT_NE(script.find("TEXT2 0.100000, 0.200000, door_no\r\n"), std::string::npos) << script;
  EXPECT_NE(script.find("FRAGMENT2 1,1\r\n"), std::string::npos) << script;
  EXPECT_EQ(r.Int("part symbol lines"), 2) << r.Describe();
}

TEST_F(DrawingImportProgram, WithTheFolderChoiceCancelledEachInsertIsAGroupOfItsEntities) {
  // The folder choice cancelled, then the reading's option that draws the blocks: the same plan, and
  // with the option no folder is asked for.
  for (const bool drawBlocks : {false, true}) {
    SCOPED_TRACE(drawBlocks ? "blocks drawn by the option" : "folder choice cancelled");
    const std::string home = e2e::NewHome(drawBlocks ? "drawing_import_draw" : "drawing_import_cancel");
    {
      std::ofstream out(home + "/drawing.dxf", std::ios::binary);
      out << DrawingText();
    }
    e2e::RunOptions options;
    options.home = home;
    gDrawBlocks = drawBlocks;
    const e2e::RunResult r = Run(CancelledFolderScenario, options);
    gDrawBlocks = false;
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    EXPECT_TRUE(Shown(r, "D 425 item 1")) << r.Describe();
    EXPECT_EQ(Shown(r, " " + std::to_string(kLibFolderPanel) + " item"), !drawBlocks) << "the folder panel\n" << r.Describe();
    EXPECT_EQ(r.Int("objects"), 0) << r.Describe();
    EXPECT_EQ(r.Int("part found"), 0) << r.Describe();
    // The two lines of the drawing and the two of each insert.
    EXPECT_EQ(r.Int("lines"), 6) << r.Describe();
    EXPECT_EQ(r.Int("groups"), 2) << r.Describe();
    const std::vector<std::string> lineGroups = r.All("line group");
    EXPECT_EQ(std::count(lineGroups.begin(), lineGroups.end(), "1"), 4) << r.Describe();
    EXPECT_EQ(std::count(lineGroups.begin(), lineGroups.end(), "0"), 2) << r.Describe();
    EXPECT_GT(r.Int("ink on the first door"), 0) << r.Describe();
  }
}

}  // namespace drawing_import_program_test
