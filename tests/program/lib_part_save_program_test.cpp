// Saving a part from the library part editor through the real program: a door of a copy of the test
// library placed in a wall and selected, File > Open Library Part... opens its editor; the value
// cell of its own length parameter takes a new value, the 2D script window gets a circle appended,
// and File > Save (with the script window in front) writes the part file. The plan's door is drawn
// anew with the circle; closing the editor asks nothing and opening the part again shows the new
// value and the new line; the door tool's defaults hold the new value; the saved file, read back by
// the part reader, has the new parameter value and 2D script and every section it had before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/number_parsing.h"
#include "base/number_texts.h"
#include "database/element_tables.h"
#include "database/par_records.h"
#include "database/record_layouts.h"
#include "library/editor/ed_items.h"
#include "library/editor/lib_edit_rec.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/par_lists.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/windows.h"
#include "program/part_editor_steps.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "settings/lib_default_recs.h"
#include "support/test_library.h"
#include "windows/text_win_doc.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"

namespace lib_part_save_program_test {

namespace {

using e2e::Finding;
using e2e::Then;
using part_editor_steps::CellPoint;
using part_editor_steps::Editor;
using part_editor_steps::EditorRec;
using part_editor_steps::PickSubWin;

constexpr int16_t kDoorTool = 6;
constexpr int16_t kFileMenu = 129, kWindowMenu = 134;
constexpr int16_t kCloseItem = 4, kSaveItem = 6, kOpenLibPartItem = 10;
constexpr int16_t kDoorKind = 1;
constexpr int16_t kOwnLengthRow = 3;  // A, B, the separator, then the door's own "frameW"

std::string gLibrary;

// The value field of a row's list cell (fields: flags, type, name, description, value).
std::string CellValue(int16_t row) {
  LibEditRec* r = EditorRec();
  if (r == nullptr || r->parListH == nullptr) return "<no list>";
  char cell[600] = {};
  int16_t len = sizeof cell - 1;
  tb::LGetCell(cell, &len, tb::Cell{row, 0}, r->parListH);
  std::string text(cell, static_cast<size_t>(std::max<int16_t>(len, 0)));
  size_t at = 0;
  for (int f = 0; f < 4 && at != std::string::npos; ++f) {
    at = text.find('\t', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return "";
  return text.substr(at, text.find('\t', at) - at);
}

// A window brought forward through its Window menu entry (an editor's lies in a submenu of its own).
void ToFront(tb::WindowPtr window, std::function<void()> next) {
  bool chosen = false;
  for (int32_t i = 0; i < CountWinMenuEntries() && !chosen; ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e == nullptr || e->window != window || e->item <= 0) continue;
    chosen = e->menuId == kWindowMenu ? e2e::ScriptMenuChoice(kWindowMenu, e->item)
                                      : e2e::ScriptSubmenuChoice(kWindowMenu, e->parentItem, e->menuId, e->item);
  }
  if (!chosen) Finding("no window item", GetWinKind(window));
  e2e::AfterUpdates(std::move(next));
}

// How many of eight small boxes on the circle of radius 0.3 about a plan point hold ink.
int RingBoxes(Coord c) {
  int n = 0;
  for (int k = 0; k < 8; ++k) {
    const double a = k * 3.14159265358979 / 4 + 3.14159265358979 / 8;
    const Coord p{c.x + 0.3 * std::cos(a), c.y + 0.3 * std::sin(a)};
    n += e2e::InkIn(Coord{p.x - 0.025, p.y - 0.025}, Coord{p.x + 0.025, p.y + 0.025}) > 0 ? 1 : 0;
  }
  return n;
}

// The door's place along the wall from (0, 0) to (5, 0), and the wall's faces across it: the door's
// origin lies on the face it opens to.
double DoorPos() {
  const int32_t door = e2e::FirstLiveElem(kDoorType);
  if (door <= 0) return -1;
  Door d;
  std::memcpy(&d, GetElemRec(kDoorType, door), sizeof d);
  return d.pos;
}

std::vector<double> WallFaces() {
  const int32_t wall = e2e::FirstLiveElem(kWallType);
  if (wall <= 0) return {};
  Wall w;
  std::memcpy(&w, GetElemRec(kWallType, wall), sizeof w);
  return {w.offset, w.offset - w.thick, -w.offset, w.thick - w.offset};
}

// The ring about the door's origin on each face: the boxes inked.
void NoteRing(const std::string& key) {
  const double pos = DoorPos();
  const std::vector<double> faces = WallFaces();
  Finding(key + " faces", static_cast<int64_t>(faces.size()));
  for (size_t i = 0; i < faces.size(); ++i) Finding(key + " ring " + std::to_string(i), RingBoxes(Coord{pos, faces[i]}));
}

// The part file as the part reader reads it: its sections, the value of frameW and the 2D script.
void NotePartFile(const std::string& key) {
  tb::FSSpec spec{};
  if (tb::HostPathToFSSpec(gLibrary + "/Test Door.mpd", &spec) != tb::noErr) return Finding(key + " no file", "");
  int16_t ref = 0;
  if (tb::HOpenDF(spec.vRefNum, spec.parID, spec.name, tb::fsRdPerm, &ref) != tb::noErr) return Finding(key + " no open", "");
  LibPartFileHeader header{};
  tb::Handle dir = nullptr;
  const int16_t err = ReadLibSectDirCopy(ref, &header, &dir);
  tb::FSClose(ref);
  Finding(key + " dir read", err);
  std::string sections;
  const int32_t n = dir != nullptr ? tb::GetHandleSize(dir) / kLibDirEntrySize : 0;
  std::set<std::string> names;
  for (int32_t i = 0; i < n; ++i) {
    LibSectDirEntry e{};
    std::memcpy(&e, *dir + i * kLibDirEntrySize, sizeof e);
    if (e.tag == 0) continue;
    const char t[5] = {static_cast<char>(e.tag >> 24), static_cast<char>(e.tag >> 16), static_cast<char>(e.tag >> 8),
                       static_cast<char>(e.tag), 0};
    names.insert(std::string(t) + "/" + std::to_string(e.subIndex));
  }
  for (const std::string& s : names) sections += s + " ";
  Finding(key + " sections", sections);
  if (dir != nullptr) tb::DisposeHandle(dir);
  tb::Handle symbol = tb::NewHandle(0), params = tb::NewHandle(0), script = nullptr;
  const int16_t read = ReadLibPartSections(kDoorKind, symbol, params, &script, "Test Door.mpd", spec.vRefNum,
                                           spec.parID, nullptr, nullptr);
  Finding(key + " read", read);
  if (read == 0) {
    const int32_t size = tb::GetHandleSize(params);
    for (int32_t pos = 0;; ++pos) {
      const int32_t off = FindParAtPosition(*params + kParListHeaderSize, size - kParListHeaderSize, pos);
      if (off < 0) break;
      const char* rec = *params + kParListHeaderSize + off;
      if (std::strcmp(ParRecordName(rec), "frameW") == 0) e2e::FindingReal(key + " frameW", ParRecordValue(rec));
    }
    if (script != nullptr) {
      const std::string text(*script, static_cast<size_t>(tb::GetHandleSize(script)));
      Finding(key + " has circle", text.find("CIRCLE2 0, 0, 0.3") != std::string::npos ? 1 : 0);
      Finding(key + " has line", text.find("LINE2 0, 0, A, 0") != std::string::npos ? 1 : 0);
    }
  }
  tb::DisposeHandle(symbol);
  tb::DisposeHandle(params);
  if (script != nullptr) tb::DisposeHandle(script);
}

// The door tool's defaults: the value of frameW in its parameter list.
void NoteToolDefault() {
  tb::Handle pars = nullptr;
  if (!GetLibDefault(kDoorKind, &pars, nullptr, nullptr) || pars == nullptr) return Finding("no tool default", "");
  const int32_t size = tb::GetHandleSize(pars);
  for (int32_t pos = 0;; ++pos) {
    const int32_t off = FindParAtPosition(*pars, size, pos);
    if (off < 0) break;
    if (std::strcmp(ParRecordName(*pars + off), "frameW") == 0) e2e::FindingReal("tool frameW", ParRecordValue(*pars + off));
  }
}

std::string ScriptText(tb::WindowPtr w) {
  tb::Handle h = w != nullptr ? GetTextHandle(w) : nullptr;
  return h != nullptr ? std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))) : "<none>";
}

void OpenSelectedPart(std::function<void()> next) {
  e2e::CommandKey('a');
  Then([next] {
    if (!e2e::ScriptMenuChoice(kFileMenu, kOpenLibPartItem)) Finding("no open library part item", "");
    e2e::AfterDialogs([next] { e2e::AfterUpdates(next); });
  });
}

void Reopened() {
  Finding("reopened editors", Editor() != nullptr ? 1 : 0);
  Finding("reopened value", CellValue(kOwnLengthRow));
  Finding("reopened circle",
          ScriptText(FindWinOfOwner(45, Editor())).find("CIRCLE2 0, 0, 0.3") != std::string::npos ? 1 : 0);
  NoteToolDefault();
  e2e::NoteModals();
  e2e::QuitByMenu();
}

void CloseAndReopen() {
  Finding("close begins", 1);
  if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) Finding("no close item", "");
  e2e::AfterDialogs([] {
    e2e::NoteModals();
    Finding("close ends", 1);
    Finding("closed editors", Editor() != nullptr ? 1 : 0);
    OpenSelectedPart(Reopened);
  });
}

void Saved() {
  e2e::NoteModals();
  Finding("save ends", 1);
  Finding("changed after save", IsWinChanged(Editor()) ? 1 : 0);
  NotePartFile("after");
  ToFront(FindWin(20), [] {
    NoteRing("after");
    ToFront(Editor(), CloseAndReopen);
  });
}

void EditAndSave() {
  if (EditorRec() == nullptr) {
    Finding("no editor", "");
    return e2e::QuitByMenu();
  }
  Finding("value before", CellValue(kOwnLengthRow));
  tb::Point at{};
  if (!CellPoint(kOwnLengthRow, kEdValueCol, &at)) return e2e::QuitByMenu();
  e2e::ClickAt(at);
  Then([] {
    e2e::TypeText("0.4");
    Then([] {
      tb::Point a{};
      CellPoint(0, kEdValueCol, &a);
      e2e::ClickAt(a);
      Then([] {
        double typed = 0;
        GetWorkingUnits().lengthUnit >= 5 ? StrToLength("0.4", &typed) : StrToNum("0.4", &typed, false, false);
        e2e::FindingReal("typed", typed);
        char length[64] = "";
        LengthToStr(false, length, typed);
        Finding("expected value", length);
        Finding("edited value", CellValue(kOwnLengthRow));
        PickSubWin("2D Script");
        Then([] {
          tb::WindowPtr script = FindWinOfOwner(45, Editor());
          if (script == nullptr) return e2e::QuitByMenu();
          const tb::Rect port = script->portRect;
          e2e::ClickAt(e2e::GlobalOf(script, tb::Point{static_cast<int16_t>(port.bottom - 40), 200}));
          e2e::TypeText("\rCIRCLE2 0, 0, 0.3");
          Then([] {
            Finding("script front", GetWinKind(GetFrontDocWin(true)));
            e2e::NoteModals();
            Finding("save begins", 1);
            if (!e2e::ScriptMenuChoice(kFileMenu, kSaveItem)) Finding("no save item", "");
            e2e::AfterDialogs(Saved);
          });
        });
      });
    });
  });
}

void PlaceOpenEdit() {
  NotePartFile("before");
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    e2e::AfterUpdates([] {
      NoteRing("before");
      OpenSelectedPart(EditAndSave);
    });
  });
}

class LibPartSaveProgramTest : public e2e::ProgramTest {};

TEST_F(LibPartSaveProgramTest, SavedEditsReachTheFileThePlanAndTheReopenedEditor) {
  gLibrary = e2e::CopyTestLibrary("mxpartsave");
  ASSERT_FALSE(gLibrary.empty());
  e2e::RunOptions options;
  options.libraryFolders = {gLibrary};
  const e2e::RunResult r = Run(PlaceOpenEdit, options);
  ASSERT_TRUE(r.exited) << r.Describe();
  ASSERT_EQ(r.Int("before read"), 0) << r.Describe();
  // The typed value in the cell, the script window in front when Save is chosen.
  EXPECT_EQ(r.Get("edited value"), r.Get("expected value")) << r.Describe();
  EXPECT_NE(r.Get("edited value"), r.Get("value before")) << r.Describe();
  EXPECT_EQ(r.Int("script front"), 45) << r.Describe();
  // Saved without a question or alert, the editor marked unchanged.
  bool in = false;
  for (const auto& [key, value] : r.findings) {
    if (key == "save begins") in = true;
    if (key == "save ends") in = false;
    if (in && key == "modal") ADD_FAILURE() << "a dialog during the save: " << value << "\n" << r.Describe();
  }
  EXPECT_EQ(r.Int("changed after save"), 0) << r.Describe();
  // The file as the part reader reads it: the new value and line, the old line, every old section.
  ASSERT_EQ(r.Int("after read"), 0) << r.Describe();
  EXPECT_NEAR(r.Real("after frameW"), r.Real("typed"), 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("before frameW"), 0.06, 1e-6) << r.Describe();
  EXPECT_EQ(r.Int("before has circle"), 0) << r.Describe();
  EXPECT_EQ(r.Int("after has circle"), 1) << r.Describe();
  EXPECT_EQ(r.Int("after has line"), 1) << r.Describe();
  EXPECT_EQ(r.Get("after sections"), r.Get("before sections")) << r.Describe();
  // The plan's door drawn anew with the circle: the whole ring inked about the door's origin (on one
  // of the wall's faces), where before only the wall's lines crossed it.
  ASSERT_EQ(r.Int("after faces"), 4) << r.Describe();
  int best = 0;
  for (int i = 1; i < 4; ++i) {
    if (r.Int("after ring " + std::to_string(i)) > r.Int("after ring " + std::to_string(best))) best = i;
  }
  EXPECT_EQ(r.Int("after ring " + std::to_string(best)), 8) << r.Describe();
  EXPECT_LE(r.Int("before ring " + std::to_string(best)), 2) << r.Describe();
  // Closing the saved editor asks nothing; the part opened again shows the saved edits.
  EXPECT_EQ(r.Int("closed editors"), 0) << r.Describe();
  in = false;
  for (const auto& [key, value] : r.findings) {
    if (key == "close begins") in = true;
    if (key == "close ends") in = false;
    if (in && key == "modal") ADD_FAILURE() << "a question at the close: " << value << "\n" << r.Describe();
  }
  EXPECT_EQ(r.Int("reopened editors"), 1) << r.Describe();
  EXPECT_EQ(r.Get("reopened value"), r.Get("expected value")) << r.Describe();
  EXPECT_EQ(r.Int("reopened circle"), 1) << r.Describe();
  // The door tool's defaults took the saved parameters.
  EXPECT_NEAR(r.Real("tool frameW"), r.Real("typed"), 1e-6) << r.Describe();
  std::filesystem::remove_all(gLibrary);
}

}  // namespace

}  // namespace lib_part_save_program_test
