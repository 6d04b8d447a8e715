// The settings of placed library parts through the real program, with the test library as the
// user's library folder. A table placed with the object tool and selected with the arrow tool:
// Options > the settings of the selection opens the object dialog on its part, with the part's own
// parameters in the list; Cancel changes nothing, a new size A and a parameter typed into the list
// change the object in one undo step that Undo takes back byte for byte. A window placed in a wall:
// the window dialog answered with a head height moves the sill so that the head lands there.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "attributes/attr_menus.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/record_layouts.h"
#include "database/undo_log.h"
#include "geom/elem_record_fields.h"
#include "library/lib_par_list.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/win32/file_dialogs.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/windows.h"
#include "program/placed_door_steps.h"
#include "program/program_rig.h"
#include "settings/default_settings.h"
#include "settings/lib_default_recs.h"
#include "support/test_library.h"
#include "shell/main_loop.h"
#include "tools/loop_tools.h"

namespace lib_settings_program_test {

namespace {

namespace ef = elemfields;
using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::FindingReal;
using e2e::Then;

constexpr int16_t kObjectTool = 7;
constexpr int16_t kWallTool = 3;
constexpr int16_t kWindowTool = 5;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kObjectDlg = 1200;
constexpr int16_t kOpenFileDlg = 172;
constexpr int16_t kWindowDlg = 1202;
constexpr int16_t kInsetDlg = 1255;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kSelectAllItem = 9;
constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kSettingsItem = 22;
constexpr int16_t kObjectDefaultsItem = 14;
constexpr double kFoot = 0.3048;

// The live records of a type as hex, in table order, without the time stamp of their last store.
template <class T>
std::string LiveBytes(ElemTypeCode type) {
  std::string hex;
  char b[4];
  for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
    const auto* r = reinterpret_cast<const unsigned char*>(GetElemRec(type, i));
    if (static_cast<int8_t>(r[0]) <= 0) continue;
    for (size_t k = 0; k < sizeof(T); ++k) {
      const bool stamp = k >= offsetof(ElemHead, modTime) && k < offsetof(ElemHead, modTime) + 4;
      std::snprintf(b, sizeof b, "%02x", stamp ? 0 : r[k]), hex += b;
    }
    hex += "/";
  }
  return hex;
}

std::string Steps() {
  std::string names;
  UndoEntry e{};
  for (int32_t i = 0; GetUndoEntry(i, &e); ++i) {
    if (e.code == kStepBegCode) names += std::to_string(e.cmdId) + " ";
  }
  return names;
}

// The value of the object's parameter at a position of its block (which has no A and B).
double ElemParValue(int32_t addPar, int32_t position) {
  tb::Handle h = nullptr;
  CopyMemoToHandle(addPar, &h);
  double v = -1.0;
  const int32_t at = FindParRecord(h, position);
  if (at >= 0) v = ParRecordValue(*h + at);
  if (h != nullptr) DisposeHdl(h);
  return v;
}

void NoteObject(const std::string& key) {
  const int32_t ind = e2e::FirstLiveElem(kSymbType);
  Finding(key + " objects", e2e::CountLiveElems(kSymbType));
  if (ind <= 0) return;
  Symb s;
  std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
  FindingReal(key + " sizeX", s.sizeX);
  FindingReal(key + " sizeY", s.sizeY);
  FindingReal(key + " own size", ElemParValue(s.addPar, 0));
  Finding(key + " part", s.libInd);
  LoadedLibPartInfo info{};
  if (GetLoadedLibPart(s.libInd, &info)) Finding(key + " title", std::string(info.title));
  Finding(key + " bytes", LiveBytes<Symb>(kSymbType));
  Finding(key + " steps", Steps());
}

bool OpenSettings() { return e2e::ScriptMenuChoice(kOptionsMenu, kSettingsItem); }

// A table at (2, 2), selected with the arrow tool by a click on the lower left corner of its drawn
// box (a box hotspot; the box is that of what the part's 2D script drew).
void PlaceAndSelectTable(void (*next)()) {
  static void (*gNext)() = nullptr;
  gNext = next;
  if (!ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] {
    tb::Point at{};
    if (!e2e::PlanPoint(Coord{2.0, 2.0}, &at)) return e2e::QuitByMenu();
    e2e::MoveTo(at);
    e2e::Pause(2);
    if (!ClickPlan(Coord{2.0, 2.0})) return e2e::QuitByMenu();
    Then([] {
      if (!ClickTool(kArrowTool)) return e2e::QuitByMenu();
      Then([] {
        const int32_t ind = e2e::FirstLiveElem(kSymbType);
        Symb placed{};
        if (ind > 0) std::memcpy(&placed, GetElemRec(kSymbType, ind), sizeof placed);
        if (ind == 0 || !ClickPlan(Coord{placed.box3D.xMin, placed.box3D.yMin})) return e2e::QuitByMenu();
        Then([] {
          NoteObject("before");
          gNext();
        });
      });
    });
  });
}

// Cancel after a size and another part of the list, then size A 2 ft and the first parameter row
// (the part's own size) 3 ft with OK; then Undo and Redo.
void CancelThenSizeAndParameter() {
  tb::AnswerModal(kObjectDlg, {tb::TypeIntoItem(17, "5"), tb::ClickItem(2)});
  if (!OpenSettings()) return e2e::QuitByMenu();
  e2e::AfterModal(kObjectDlg, 0, [] {
    NoteObject("cancel");
    // A click on the list's first row puts its edit field over the value, ready for the keys.
    tb::AnswerModal(kObjectDlg, {tb::TypeIntoItem(17, "2"), tb::ClickItemAt(35, 20, 8), tb::PressModalKey('3'),
                                 tb::ClickItem(1)});
    if (!OpenSettings()) return e2e::QuitByMenu();
    e2e::AfterModal(kObjectDlg, 1, [] {
      e2e::NoteModals();
      NoteObject("after");
      if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
      Then([] {
        NoteObject("undone");
        if (!e2e::ScriptMenuChoice(kEditMenu, 2)) Finding("no redo item", "");
        Then([] {
          NoteObject("redone");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

// The next-part button with the only object part of the library chosen: a beep, and Cancel leaves
// the object as it was.
void NextPartBeyondTheLast() {
  Finding("beeps before", tb::GetSysBeepCount());
  tb::AnswerModal(kObjectDlg, {tb::ClickItem(47), tb::ClickItem(2)});
  if (!OpenSettings()) return e2e::QuitByMenu();
  e2e::AfterModal(kObjectDlg, 0, [] {
    Finding("beeps after", tb::GetSysBeepCount());
    NoteObject("after");
    e2e::QuitByMenu();
  });
}

class LibSettingsProgram : public e2e::ProgramTest {
 protected:
  e2e::RunOptions WithLibrary() {
    e2e::RunOptions options;
    options.libraryFolders = {TestLibraryPath()};
    return options;
  }
};

TEST_F(LibSettingsProgram, TheObjectDialogChangesTheSelectedObjectInOneUndoStep) {
  const e2e::RunResult r = Run([] { PlaceAndSelectTable(CancelThenSizeAndParameter); }, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before objects"), 1) << r.Describe();
  EXPECT_GT(r.Int("before part"), 0);
  // Cancel: the record and the undo log as they were.
  EXPECT_EQ(r.Get("cancel bytes"), r.Get("before bytes")) << r.Describe();
  EXPECT_EQ(r.Get("cancel steps"), r.Get("before steps"));
  // OK: the table is 1 m long, so 2 ft is a factor of 0.6096; its depth is untouched; the parameter
  // typed in the list is the object's; one step more, of the object settings (500 + 7).
  EXPECT_NEAR(r.Real("after sizeX"), 2 * kFoot / 1.0, 1e-6) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("after sizeY"), r.Real("before sizeY"));
  EXPECT_NEAR(r.Real("after own size"), 3 * kFoot, 1e-6) << r.Describe();
  EXPECT_NE(r.Real("before own size"), r.Real("after own size"));
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "507 ") << r.Describe();
  EXPECT_EQ(r.Int("after objects"), 1);
  // Undo gives the record back byte for byte; Redo the change again.
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
  EXPECT_NEAR(r.Real("undone own size"), r.Real("before own size"), 1e-12);
  EXPECT_DOUBLE_EQ(r.Real("redone sizeX"), r.Real("after sizeX")) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("redone own size"), r.Real("after own size"));
}

// ---- Material and line-type rows ----

// The attribute index that entry of the pop-ups of a kind stands for (their menus list the
// attributes in the order the attribute menus give them), 0 when there is none.
int32_t AttrOfEntry(AttrKind kind, int16_t entry) {
  int16_t count = 0;
  tb::Handle inds = nullptr;
  int32_t index = 0;
  if (CollectAttrInds(kind, 1, "", &count, &inds) == 0 && inds != nullptr && entry >= 1 && entry <= count) {
    int16_t v = 0;
    std::memcpy(&v, *inds + (entry - 1) * 2, sizeof v);
    index = v;
  }
  if (inds != nullptr) DisposeHdl(inds);
  return index;
}

// A press on a pop-up of the dialog in front and the release on one of its entries.
bool PickFrontPopup(int16_t item, int16_t entry) {
  tb::WindowPtr front = tb::FrontWindow();
  if (front == nullptr || !tb::IsDialog(front)) return false;
  tb::DialogPtr d = reinterpret_cast<tb::DialogPtr>(front);
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect local{}, global{};
  tb::GetDialogItem(d, item, &type, &h, &local);
  if ((type & 0x7F) != tb::ctrlItem + tb::resCtrl || !tb::GetDialogItemGlobalRect(d, item, &global)) return false;
  auto c = reinterpret_cast<tb::ControlHandle>(h);
  tb::MenuHandle menu = tb::GetControlPopupMenuHandle(c);
  tb::Rect box{}, entryRect{};
  if (menu == nullptr || !tb::GetControlPartRect(c, tb::inPopUpMenu, &box)) return false;
  tb::OffsetRect(&box, static_cast<int16_t>(global.left - local.left), static_cast<int16_t>(global.top - local.top));
  if (!tb::GetPopUpItemRect(menu, static_cast<int16_t>(box.top + 2), static_cast<int16_t>(box.left + 2),
                            tb::GetControlValue(c), entry, &entryRect)) {
    return false;
  }
  auto mid = [](const tb::Rect& r) {
    return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
  };
  tb::ScriptMouseMove(mid(box));
  tb::ScriptMouseDown();
  tb::ScriptMouseMove(mid(entryRect));
  tb::ScriptMouseUp();
  return true;
}

// A click on a row of the parameter list (item list) of the dialog in front (0: the first row), 20
// pixels in.
bool ClickParRow(int16_t list, int16_t row) {
  constexpr int16_t kRowHeight = 19;  // the number-field font's 12 points and 7
  tb::WindowPtr front = tb::FrontWindow();
  tb::Rect r{};
  if (front == nullptr || !tb::IsDialog(front) ||
      !tb::GetDialogItemGlobalRect(reinterpret_cast<tb::DialogPtr>(front), list, &r)) {
    return false;
  }
  e2e::ClickAt(tb::Point{static_cast<int16_t>(r.top + 8 + row * kRowHeight), static_cast<int16_t>(r.left + 20)});
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

// The items of a library-part dialog's parameter list and its attribute pop-ups, how the dialog is
// opened and where the values it stores are read.
struct AttrRowItems {
  int16_t dialog, list, material, lineType;
  bool (*open)();
  double (*value)(int32_t row);  // the stored value of the list's row (0: its first)
};
AttrRowItems gAttrRows{};

// The value of the first live object's parameter shown in a row of the list (its block has no A
// and B, which the list does not show either).
double FirstObjectPar(int32_t row) {
  const int32_t ind = e2e::FirstLiveElem(kSymbType);
  if (ind <= 0) return -1.0;
  Symb s{};
  std::memcpy(&s, GetElemRec(kSymbType, ind), sizeof s);
  return ElemParValue(s.addPar, row);
}

// The value of the window tool's parameter of that name.
double WindowToolPar(const char* name) {
  tb::Handle pars = nullptr;
  if (!GetLibDefault(kLibDefaultWindow, &pars, nullptr, nullptr) || pars == nullptr) return -1.0;
  const int32_t at = FindParInList(pars, name);
  return at >= 0 ? ParRecordValue(*pars + at) : -1.0;
}
double WindowToolRow(int32_t row) { return WindowToolPar(row == 0 ? "sashW" : "glass"); }

// A double click on the window tool's button opens its dialog.
bool OpenWindowTool() {
  tb::Point p{};
  if (!e2e::ToolButtonPoint(kWindowTool, &p)) return false;
  e2e::MoveTo(p);
  e2e::ClickAt(p);
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

// The material row (the list's first) set through its pop-up to the third material, the line-type
// row (the second) to the second line type, OK.
void MaterialAndLineTypeRows() {
  tb::SetModalWaits(true);
  FindingReal("before material", gAttrRows.value(0));
  if (!gAttrRows.open()) return e2e::QuitByMenu();
  e2e::WhenModalInFront(gAttrRows.dialog, [] {
    Finding("material row", ClickParRow(gAttrRows.list, 0) ? 1 : 0);
    Then([] {
      Finding("material picked", PickFrontPopup(gAttrRows.material, 3) ? 1 : 0);
      e2e::Pause(3);
      Then([] {
        Finding("line type row", ClickParRow(gAttrRows.list, 1) ? 1 : 0);
        Then([] {
          Finding("line type picked", PickFrontPopup(gAttrRows.lineType, 2) ? 1 : 0);
          e2e::Pause(3);
          Then([] {
            tb::SetModalWaits(false);
            if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
          });
        });
      });
    });
  });
  e2e::AfterModal(gAttrRows.dialog, 0, [] {
    FindingReal("after material", gAttrRows.value(0));
    FindingReal("after line type", gAttrRows.value(1));
    Finding("material 3", AttrOfEntry(kAttrMaterial, 3));
    Finding("line type 2", AttrOfEntry(kAttrLineType, 2));
    e2e::QuitByMenu();
  });
}

// A part of the copied test library with its two own parameters made a material (the first) and a
// line type (the second), both of index 1: their records' type and value rewritten in the part file.
bool MakeAttrRows(const std::string& library, const std::string& part, const char* length, const char* text) {
  const std::string file = library + "/" + part;
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const struct {
    const char* name;
    int16_t from, to;
  } rows[] = {{length, kParTypeLength, 9}, {text, kParTypeText, 8}};
  for (const auto& row : rows) {
    const size_t at = bytes.find(std::string(row.name) + '\0');
    if (at == std::string::npos || at < 16) return false;
    char* rec = bytes.data() + at - 16;
    int16_t type = 0;
    std::memcpy(&type, rec + 4, sizeof type);
    if (type != row.from) return false;
    const double one = 1.0;
    std::memcpy(rec + 4, &row.to, sizeof row.to);
    std::memcpy(rec + 8, &one, sizeof one);
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  return true;
}

void ExpectAttrRowsPicked(const e2e::RunResult& r) {
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("before material"), 1.0) << "the placed part's material row holds index 1\n" << r.Describe();
  EXPECT_EQ(r.Int("material picked"), 1) << "the material row shows its pop-up\n" << r.Describe();
  EXPECT_EQ(r.Int("line type picked"), 1) << "the line-type row shows its pop-up";
  // The pop-ups' entries stand for attribute indexes, not for themselves.
  ASSERT_GT(r.Int("material 3"), 0) << r.Describe();
  ASSERT_GT(r.Int("line type 2"), 0);
  EXPECT_NE(r.Int("material 3"), 1) << "the test needs a material other than the row's own";
  EXPECT_DOUBLE_EQ(r.Real("after material"), static_cast<double>(r.Int("material 3"))) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("after line type"), static_cast<double>(r.Int("line type 2"))) << r.Describe();
}

// A copy of the test library whose part has its two own parameters made a material and a line type
// (MakeAttrRows), as the run's library folder; the copy is removed when the value goes.
struct AttrRowsLibrary {
  std::string folder;
  bool made = false;
  AttrRowsLibrary(const char* copyName, const std::string& part, const char* length, const char* text)
      : folder(e2e::CopyTestLibrary(copyName)) {
    made = !folder.empty() && MakeAttrRows(folder, part, length, text);
  }
  ~AttrRowsLibrary() {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  e2e::RunOptions Options() const {
    e2e::RunOptions options;
    options.libraryFolders = {folder};
    return options;
  }
};

TEST_F(LibSettingsProgram, AMaterialAndALineTypeArePickedForTheirRowsFromPopups) {
  const AttrRowsLibrary library("mxattrrows", "Test Table.mpo", "height", "finish");
  ASSERT_TRUE(library.made);
  gAttrRows = AttrRowItems{kObjectDlg, 35, 33, 34, OpenSettings, FirstObjectPar};
  const e2e::RunResult r = Run([] { PlaceAndSelectTable(MaterialAndLineTypeRows); }, library.Options());
  ASSERT_EQ(r.Int("before objects"), 1) << r.Describe();
  ExpectAttrRowsPicked(r);
}

// The window tool's own dialog: the tool keeps the values picked for its rows.
TEST_F(LibSettingsProgram, TheWindowToolsMaterialAndLineTypeRowsArePickedFromPopups) {
  const AttrRowsLibrary library("mxattrwin", "Test Window.mpw", "sashW", "glass");
  ASSERT_TRUE(library.made);
  gAttrRows = AttrRowItems{kWindowDlg, 41, 39, 40, OpenWindowTool, WindowToolRow};
  ExpectAttrRowsPicked(Run(MaterialAndLineTypeRows, library.Options()));
}

// Nothing selected: with the object tool the settings command opens the object dialog on the tool's
// defaults; size A typed there becomes the tool's scale factor, and no undo step is made.
void ObjectToolDefaults() {
  if (!ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] {
    Finding("before steps", Steps());
    FindingReal("before tool sizeX", ToolDefaults().obj[0].sizeX);
    tb::AnswerModal(kObjectDlg, {tb::TypeIntoItem(17, "2"), tb::ClickItem(1)});
    if (!OpenSettings()) return e2e::QuitByMenu();
    e2e::AfterModal(kObjectDlg, 0, [] {
      e2e::NoteModals();
      Finding("after steps", Steps());
      FindingReal("after tool sizeX", ToolDefaults().obj[0].sizeX);
      e2e::QuitByMenu();
    });
  });
}

TEST_F(LibSettingsProgram, WithNothingSelectedTheObjectToolsDefaultsAreSet) {
  const e2e::RunResult r = Run(ObjectToolDefaults, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("before tool sizeX"), 1.0) << r.Describe();
  EXPECT_NEAR(r.Real("after tool sizeX"), 2 * kFoot, 1e-6) << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps"));
}

// Options > the default object settings (item 14), with the arrow tool current: the object dialog
// opens on the object tool's defaults; size A typed there and OK, then a table placed with the
// object tool has it. Cancel first changes nothing.
void OptionsObjectDefaultsThenPlace() {
  FindingReal("before tool sizeX", ToolDefaults().obj[0].sizeX);
  Finding("before steps", Steps());
  tb::AnswerModal(kObjectDlg, {tb::TypeIntoItem(17, "5"), tb::ClickItem(2)});
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kObjectDefaultsItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kObjectDlg, 0, [] {
    FindingReal("cancel tool sizeX", ToolDefaults().obj[0].sizeX);
    tb::AnswerModal(kObjectDlg, {tb::TypeIntoItem(17, "2"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kObjectDefaultsItem)) return e2e::QuitByMenu();
    e2e::AfterModal(kObjectDlg, 1, [] {
      e2e::NoteModals();
      FindingReal("after tool sizeX", ToolDefaults().obj[0].sizeX);
      Finding("after steps", Steps());
      if (!ClickTool(kObjectTool)) return e2e::QuitByMenu();
      Then([] {
        tb::Point at{};
        if (!e2e::PlanPoint(Coord{2.0, 2.0}, &at)) return e2e::QuitByMenu();
        e2e::MoveTo(at);
        e2e::Pause(2);
        if (!ClickPlan(Coord{2.0, 2.0})) return e2e::QuitByMenu();
        Then([] {
          NoteObject("placed");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

TEST_F(LibSettingsProgram, OptionsDefaultObjectSettingsSetTheToolThatPlacesTheNextTable) {
  const e2e::RunResult r = Run(OptionsObjectDefaultsThenPlace, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("cancel tool sizeX"), r.Real("before tool sizeX")) << r.Describe();
  EXPECT_NEAR(r.Real("after tool sizeX"), 2 * kFoot, 1e-6) << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps")) << "tool defaults make no undo step";
  ASSERT_EQ(r.Int("placed objects"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("placed sizeX"), 2 * kFoot, 1e-6) << r.Describe();
}

// A table placed, the object tool's size A set to 2 ft in its defaults, then Option-Command-click on
// the table injects the defaults into it in one undo step.
void InjectObjectDefaults() {
  if (!ClickTool(kObjectTool)) return e2e::QuitByMenu();
  Then([] {
    tb::Point at{};
    if (!e2e::PlanPoint(Coord{2.0, 2.0}, &at)) return e2e::QuitByMenu();
    e2e::MoveTo(at);
    e2e::Pause(2);
    if (!ClickPlan(Coord{2.0, 2.0})) return e2e::QuitByMenu();
    Then([] {
      tb::AnswerModal(kObjectDlg, {tb::TypeIntoItem(17, "2"), tb::ClickItem(1)});
      if (!OpenSettings()) return e2e::QuitByMenu();
      e2e::AfterModal(kObjectDlg, 0, [] {
        NoteObject("before");
        tb::Point p{};
        if (!e2e::PlanPoint(Coord{2.0, 2.0}, &p)) return e2e::QuitByMenu();
        tb::ScriptModifiedClick(p, static_cast<tb::EventModifiers>(tb::optionKey | tb::cmdKey));
        e2e::Pause(tb::GetDblTime() + 1);
        Then([] {
          NoteObject("injected");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

TEST_F(LibSettingsProgram, OptionCommandClickInjectsTheObjectToolsDefaults) {
  const e2e::RunResult r = Run(InjectObjectDefaults, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before objects"), 1) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("before sizeX"), 1.0) << r.Describe();
  EXPECT_NEAR(r.Real("injected sizeX"), 2 * kFoot, 1e-6) << r.Describe();
  EXPECT_EQ(r.Get("injected steps"), r.Get("before steps") + "507 ") << r.Describe();
  EXPECT_EQ(r.Int("injected objects"), 1);
}

TEST_F(LibSettingsProgram, SteppingPastTheLastPartBeeps) {
  const e2e::RunResult r = Run([] { PlaceAndSelectTable(NextPartBeyondTheLast); }, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before objects"), 1) << r.Describe();
  EXPECT_EQ(r.Int("beeps after"), r.Int("beeps before") + 1) << r.Describe();
  EXPECT_EQ(r.Get("after bytes"), r.Get("before bytes"));
}

// ---- The preview ----

// The pixels drawn inside the preview box of a dialog in front (its frame left out), once it is up
// with its answer steps played; then fn (which ends the dialog).
void NotePreviewWhenUp(const std::string& key, int16_t dialog, int16_t item, std::function<void()> fn, int tries = 0) {
  Then([=] {
    tb::WindowPtr front = tb::FrontWindow();
    if (front != nullptr && tb::IsDialog(front) && reinterpret_cast<tb::DialogPeek>(front)->resID == dialog &&
        tb::CountModalAnswers() == 0 && tries > 3) {
      int16_t type = 0;
      tb::Handle h = nullptr;
      tb::Rect box{};
      tb::GetDialogItem(reinterpret_cast<tb::DialogPtr>(front), item, &type, &h, &box);
      tb::InsetRect(&box, 3, 3);
      Finding(key + " ink", e2e::InkInWindow(front, box));
      tb::Rect top = box;
      top.bottom = static_cast<int16_t>((box.top + box.bottom) / 2);
      Finding(key + " top ink", e2e::InkInWindow(front, top));
      fn();
      return;
    }
    if (tries > 400) {
      tb::SetModalWaits(false);
      Finding(key + " never up", dialog);
      return;
    }
    e2e::Pause(1);
    NotePreviewWhenUp(key, dialog, item, fn, tries + 1);
  });
}

// Ends the dialog in front by a click on an item.
void ClickFrontDlgItem(int16_t item) {
  tb::WindowPtr front = tb::FrontWindow();
  tb::Rect r{};
  tb::SetModalWaits(false);
  if (front == nullptr || !tb::GetDialogItemGlobalRect(reinterpret_cast<tb::DialogPtr>(front), item, &r)) return;
  e2e::ClickAt(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
}

// The table's dialog: its preview, Cancel. Then the dialog again with the other object part (the
// oval, in another library folder) opened by the pop-up's "Open Object..." entry and the Open
// dialog: its preview, OK, and the object has the oval part.
void PreviewThenOtherPart() {
  tb::SetModalWaits(true);
  if (!OpenSettings()) return e2e::QuitByMenu();
  NotePreviewWhenUp("table", kObjectDlg, 26, [] { ClickFrontDlgItem(2); });
  e2e::AfterModal(kObjectDlg, 0, [] {
    NoteObject("cancel");
    tb::AnswerModal(kObjectDlg, {tb::PickPopupEntry(5, 1)});
    // The Open dialog: the shapes folder typed and opened, then the oval's file.
    const std::string folder = emu::HostPathToWin(TestShapesLibraryPath());
    tb::AnswerModal(kOpenFileDlg, {tb::TypeIntoItem(w32::kCtlNameField, folder), tb::ClickItem(1),
                                   tb::TypeIntoItem(w32::kCtlNameField, "Test Oval.mpo"), tb::ClickItem(1)});
    tb::SetModalWaits(true);
    if (!OpenSettings()) return e2e::QuitByMenu();
    NotePreviewWhenUp("oval", kObjectDlg, 26, [] { ClickFrontDlgItem(1); });
    e2e::AfterModal(kObjectDlg, 1, [] {
      NoteObject("chosen");
      e2e::QuitByMenu();
    });
  });
}

TEST_F(LibSettingsProgram, ThePreviewShowsTheChosenPartsSymbol) {
  e2e::RunOptions options = WithLibrary();
  options.libraryFolders.push_back(TestShapesLibraryPath());
  const e2e::RunResult r = Run([] { PlaceAndSelectTable(PreviewThenOtherPart); }, options);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before objects"), 1) << r.Describe();
  // The table's symbol is drawn in the box; Cancel leaves the object as it was.
  EXPECT_GT(r.Int("table ink"), 0) << r.Describe();
  EXPECT_EQ(r.Get("cancel bytes"), r.Get("before bytes"));
  // The oval chosen in the pop-up: its own symbol in the box, and OK gives the object that part.
  EXPECT_GT(r.Int("oval ink"), 0) << r.Describe();
  EXPECT_NE(r.Int("oval ink"), r.Int("table ink"));
  EXPECT_NE(r.Int("chosen part"), r.Int("before part")) << r.Describe();
  EXPECT_EQ(r.Get("chosen title"), "Test Oval");
  EXPECT_EQ(r.Int("chosen objects"), 1);
}

std::string gCommentLibrary;  // the copy of the test library whose table has a comment

// The table's dialog with "Comment" chosen in the preview pop-up: the box shows the comment; the next
// opening keeps that view; "2D Symbol" brings the symbol back. Each round ends with Cancel.
void PreviewModes() {
  Finding("comment added", AddTestPartSection(gCommentLibrary, "Test Table.mpo", kSectCTXT, "An oak table\nfor four people") ? 1 : 0);
  tb::AnswerModal(kObjectDlg, {tb::PickPopupEntry(44, 6)});
  tb::SetModalWaits(true);
  if (!OpenSettings()) return e2e::QuitByMenu();
  NotePreviewWhenUp("comment", kObjectDlg, 26, [] { ClickFrontDlgItem(2); });
  e2e::AfterModal(kObjectDlg, 0, [] {
    tb::SetModalWaits(true);
    if (!OpenSettings()) return e2e::QuitByMenu();
    NotePreviewWhenUp("kept", kObjectDlg, 26, [] { ClickFrontDlgItem(2); });
    e2e::AfterModal(kObjectDlg, 0, [] {
      tb::AnswerModal(kObjectDlg, {tb::PickPopupEntry(44, 1)});
      tb::SetModalWaits(true);
      if (!OpenSettings()) return e2e::QuitByMenu();
      NotePreviewWhenUp("symbol", kObjectDlg, 26, [] { ClickFrontDlgItem(2); });
      e2e::AfterModal(kObjectDlg, 0, [] {
        NoteObject("after");
        e2e::QuitByMenu();
      });
    });
  });
}

TEST_F(LibSettingsProgram, ThePreviewPopupShowsThePartsComment) {
  gCommentLibrary = e2e::CopyTestLibrary("mxcomment");
  ASSERT_FALSE(gCommentLibrary.empty());
  e2e::RunOptions options;
  options.libraryFolders = {gCommentLibrary};
  const e2e::RunResult r = Run([] { PlaceAndSelectTable(PreviewModes); }, options);
  std::filesystem::remove_all(gCommentLibrary);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("comment added"), 1) << r.Describe();
  EXPECT_GT(r.Int("comment ink"), 0) << r.Describe();
  EXPECT_EQ(r.Int("kept ink"), r.Int("comment ink")) << "the view is kept for the next opening";
  EXPECT_GT(r.Int("symbol ink"), 0);
  EXPECT_NE(r.Int("symbol ink"), r.Int("comment ink"));
  EXPECT_EQ(r.Get("after bytes"), r.Get("before bytes"));
}

// A library folder holding the table and the oval, the oval placed (the object tool's first part):
// its dialog lists the folder's object files in the pop-up ("Open Object...", a line, the folder,
// "Test Oval.mpo", "Test Table.mpo", a line, the folder path); Cancel after choosing the table keeps
// the oval, OK after choosing it gives the object the table in one undo step.
void ChooseByFolder() {
  tb::AnswerModal(kObjectDlg, {tb::PickPopupEntry(5, 5), tb::ClickItem(2)});
  if (!OpenSettings()) return e2e::QuitByMenu();
  e2e::AfterModal(kObjectDlg, 0, [] {
    NoteObject("cancel");
    tb::AnswerModal(kObjectDlg, {tb::PickPopupEntry(5, 5), tb::ClickItem(1)});
    if (!OpenSettings()) return e2e::QuitByMenu();
    e2e::AfterModal(kObjectDlg, 1, [] {
      NoteObject("table");
      // The folder entry itself chooses nothing: OK keeps the table.
      tb::AnswerModal(kObjectDlg, {tb::PickPopupEntry(5, 3), tb::ClickItem(1)});
      if (!OpenSettings()) return e2e::QuitByMenu();
      e2e::AfterModal(kObjectDlg, 1, [] {
        NoteObject("folder");
        e2e::QuitByMenu();
      });
    });
  });
}

TEST_F(LibSettingsProgram, TheObjectDialogChoosesAPartFromItsFolder) {
  const std::string library = e2e::CopyTestLibrary("mxpartmenu");
  ASSERT_FALSE(library.empty());
  std::filesystem::copy_file(TestShapesLibraryPath() + "/Test Oval.mpo", library + "/Test Oval.mpo");
  e2e::RunOptions options;
  options.libraryFolders = {library};
  const e2e::RunResult r = Run([] { PlaceAndSelectTable(ChooseByFolder); }, options);
  std::filesystem::remove_all(library);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("before title"), "Test Oval") << r.Describe();
  EXPECT_EQ(r.Get("cancel bytes"), r.Get("before bytes")) << r.Describe();
  EXPECT_EQ(r.Get("cancel steps"), r.Get("before steps"));
  EXPECT_EQ(r.Get("table title"), "Test Table") << r.Describe();
  EXPECT_EQ(r.Get("table steps"), r.Get("before steps") + "507 ") << r.Describe();
  EXPECT_EQ(r.Get("folder title"), "Test Table");
  EXPECT_EQ(r.Int("folder objects"), 1);
}

// ---- Windows ----

void NoteWindow(const std::string& key) {
  const int32_t ind = e2e::FirstLiveElem(kWindType);
  Finding(key + " windows", e2e::CountLiveElems(kWindType));
  Finding(key + " doors", e2e::CountLiveElems(kDoorType));
  Finding(key + " labels", e2e::CountLiveElems(kLabelType));
  if (ind <= 0) return;
  Wind w;
  std::memcpy(&w, GetElemRec(kWindType, ind), sizeof w);
  FindingReal(key + " sill", w.sillHeight);
  FindingReal(key + " height", w.height);
  FindingReal(key + " width", w.width);
  Finding(key + " label", w.label);
  Finding(key + " part", w.libInd);
  Finding(key + " params", w.addPar);
  Finding(key + " mirror", ef::Read<uint8_t>(&w, ef::kOpeningMirror));
  Finding(key + " side", ef::Read<uint8_t>(&w, ef::kOpeningSide));
  Finding(key + " bytes", LiveBytes<Wind>(kWindType));
  Finding(key + " steps", Steps());
}

// A wall from (0, 0) to (5, 0), a window placed in it at (2.5, 0) opening to the side below, and
// with the window tool still chosen Edit > Select All Windows.
void PlaceAndSelectWindow(void (*next)()) {
  static void (*gNext)() = nullptr;
  gNext = next;
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{0, 0}) || !ClickPlan(Coord{5, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickTool(kWindowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan(Coord{2.5, 0})) return e2e::QuitByMenu();
          Then([] {
            // The tool asks for the side the window opens to.
            if (LoopState().nesting > 1 && !ClickPlan(Coord{2.5, -1})) return e2e::QuitByMenu();
            Then([] {
              if (!e2e::ScriptMenuChoice(kEditMenu, kSelectAllItem)) return e2e::QuitByMenu();
              Then([] {
                NoteWindow("before");
                gNext();
              });
            });
          });
        });
      });
    });
  });
}

void HeadHeightOnly() {
  tb::AnswerModal(kWindowDlg, {tb::TypeIntoItem(19, "7"), tb::ClickItem(1)});
  if (!OpenSettings()) return e2e::QuitByMenu();
  e2e::AfterModal(kWindowDlg, 0, [] {
    e2e::NoteModals();
    NoteWindow("after");
    Then([] {
      // The changed window and its wall are drawn again.
      Finding("after wall ink", e2e::InkIn(Coord{0.5, -0.3}, Coord{1.5, 0.3}));
      Finding("after window ink", e2e::InkIn(Coord{2.2, -0.3}, Coord{2.8, 0.3}));
      if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
      Then([] {
        NoteWindow("undone");
        e2e::QuitByMenu();
      });
    });
  });
}

// Wider than the wall: the caution comes; Cancel there keeps the window as it was.
void TooWideCancelled() {
  tb::AnswerModal(kWindowDlg, {tb::TypeIntoItem(16, "100"), tb::ClickItem(1)});
  tb::AnswerModal(257, {tb::ClickItem(2)});
  if (!OpenSettings()) return e2e::QuitByMenu();
  // The command ends with the caution's answer.
  e2e::AfterModal(kWindowDlg, 0, [] {
    e2e::AfterModal(257, 0, [] {
      e2e::NoteModals();
      NoteWindow("after");
      e2e::QuitByMenu();
    });
  });
}

// "Turn around" with OK: the window's two mirror flags flip; Undo takes it back.
void TurnAround() {
  tb::AnswerModal(kWindowDlg, {tb::ClickItem(49), tb::ClickItem(1)});
  if (!OpenSettings()) return e2e::QuitByMenu();
  e2e::AfterModal(kWindowDlg, 0, [] {
    NoteWindow("after");
    if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
    Then([] {
      NoteWindow("undone");
      e2e::QuitByMenu();
    });
  });
}

TEST_F(LibSettingsProgram, TurnAroundFlipsTheSelectedWindowInOneUndoStep) {
  const e2e::RunResult r = Run([] { PlaceAndSelectWindow(TurnAround); }, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before windows"), 1) << r.Describe();
  EXPECT_EQ(r.Int("after mirror"), r.Int("before mirror") == 0 ? 1 : 0) << r.Describe();
  EXPECT_EQ(r.Int("after side"), r.Int("before side") == 0 ? 1 : 0) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("after width"), r.Real("before width"));
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "505 ") << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
}

// The "no part" button: the window keeps no part and no parameters.
void NoPart() {
  tb::AnswerModal(kWindowDlg, {tb::ClickItem(60), tb::ClickItem(1)});
  if (!OpenSettings()) return e2e::QuitByMenu();
  e2e::AfterModal(kWindowDlg, 0, [] {
    NoteWindow("after");
    e2e::QuitByMenu();
  });
}

TEST_F(LibSettingsProgram, NoPartLeavesTheWindowWithoutPartOrParameters) {
  const e2e::RunResult r = Run([] { PlaceAndSelectWindow(NoPart); }, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before windows"), 1) << r.Describe();
  EXPECT_GT(r.Int("before part"), 0);
  EXPECT_EQ(r.Int("after part"), 0) << r.Describe();
  EXPECT_EQ(r.Int("after params"), 0);
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "505 ") << r.Describe();
}

void NoteReveal(const std::string& key) {
  const int32_t ind = e2e::FirstLiveElem(kWindType);
  if (ind <= 0) return;
  Wind w;
  std::memcpy(&w, GetElemRec(kWindType, ind), sizeof w);
  Finding(key + " reveal", ef::Read<uint8_t>(&w, ef::kOpeningReveal));
  FindingReal(key + " top", w.rsv144[0]);
  FindingReal(key + " bottom", w.rsv144[1]);
  FindingReal(key + " side depth", w.jambStep);
  FindingReal(key + " depth", w.revealDepth);
}

// The selected window's dialog: the shaped inset chosen and its shape dialog answered with a depth,
// side, upper and lower values, OK twice: the window gets the reveal and its three depths; Undo
// takes them back.
void ShapedInsetOfTheSelectedWindow() {
  NoteReveal("before");
  tb::AnswerModal(kInsetDlg, {tb::TypeIntoItem(6, "0.25"), tb::TypeIntoItem(7, "0.3"), tb::TypeIntoItem(8, "0.4"),
                              tb::TypeIntoItem(9, "0.5"), tb::ClickItem(1)});
  tb::SetModalWaits(true);
  placed_door_steps::ClickOuterItemAfter(kInsetDlg, 0, kWindowDlg, 1);
  tb::AnswerModal(kWindowDlg, {tb::PickPopupEntry(52, 3), tb::ClickItem(50)});
  if (!OpenSettings()) return e2e::QuitByMenu();
  e2e::AfterModal(kWindowDlg, 0, [] {
    NoteWindow("after");
    NoteReveal("after");
    if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
    Then([] {
      NoteWindow("undone");
      NoteReveal("undone");
      e2e::QuitByMenu();
    });
  });
}

TEST_F(LibSettingsProgram, AShapedInsetGivesTheSelectedWindowARevealInOneUndoStep) {
  const e2e::RunResult r = Run([] { PlaceAndSelectWindow(ShapedInsetOfTheSelectedWindow); }, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before windows"), 1) << r.Describe();
  ASSERT_FALSE(r.Has("outer dialog never back")) << r.Describe();
  EXPECT_EQ(r.Int("before reveal"), 0) << r.Describe();
  EXPECT_EQ(r.Int("after reveal"), 1) << r.Describe();
  EXPECT_NEAR(r.Real("after depth"), 0.25 * kFoot, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("after side depth"), 0.3 * kFoot, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("after top"), 0.4 * kFoot, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("after bottom"), 0.5 * kFoot, 1e-6) << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "505 ") << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
  EXPECT_EQ(r.Int("undone reveal"), 0) << r.Describe();
}

TEST_F(LibSettingsProgram, AHeadHeightMovesTheSillOfTheSelectedWindow) {
  const e2e::RunResult r = Run([] { PlaceAndSelectWindow(HeadHeightOnly); }, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before windows"), 1) << r.Describe();
  // The head lands at 7 ft for the window's own height, which stays.
  EXPECT_DOUBLE_EQ(r.Real("after height"), r.Real("before height")) << r.Describe();
  EXPECT_NEAR(r.Real("after sill") + r.Real("after height"), 7 * kFoot, 1e-6) << r.Describe();
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "505 ") << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
  EXPECT_GT(r.Int("after wall ink"), 0) << r.Describe();
  EXPECT_GT(r.Int("after window ink"), 0) << r.Describe();
}

TEST_F(LibSettingsProgram, AWindowWiderThanItsWallAsksAndCancelKeepsIt) {
  const e2e::RunResult r = Run([] { PlaceAndSelectWindow(TooWideCancelled); }, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before windows"), 1) << r.Describe();
  EXPECT_EQ(r.Get("after bytes"), r.Get("before bytes")) << r.Describe();
  EXPECT_EQ(r.Int("after label"), r.Int("before label"));
  EXPECT_EQ(r.Int("after labels"), r.Int("before labels")) << "no label is left over";
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps")) << "nothing to undo";
  // The caution was asked once.
  int cautions = 0;
  for (const std::string& m : r.All("modal")) cautions += m.find("257") != std::string::npos ? 1 : 0;
  EXPECT_EQ(cautions, 1) << r.Describe();
}

// A double click on the window tool's button opens its default settings, answered by steps; next
// runs once its nth showing has ended.
void WindowToolDialog(const std::vector<tb::ModalStep>& steps, int nth, void (*next)()) {
  placed_door_steps::ToolDialog(kWindowTool, kWindowDlg, steps, nth, next);
}

// The window tool's dialog: the window part drawn in its preview box (item 15), Cancel; again with
// "No window" (item 60) pressed: the box shows only the text of an empty preview.
void WindowPreviews() {
  tb::SetModalWaits(true);
  WindowToolDialog({}, 0, [] {
    tb::SetModalWaits(true);
    WindowToolDialog({tb::ClickItem(60)}, 1, [] { e2e::QuitByMenu(); });
    NotePreviewWhenUp("none", kWindowDlg, 15, [] { ClickFrontDlgItem(2); });
  });
  NotePreviewWhenUp("window", kWindowDlg, 15, [] { ClickFrontDlgItem(2); });
}

TEST_F(LibSettingsProgram, TheWindowDialogPreviewsTheWindowPart) {
  const e2e::RunResult r = Run(WindowPreviews, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_GT(r.Int("window ink"), 0) << r.Describe();
  EXPECT_GT(r.Int("none ink"), 0) << r.Describe();
  EXPECT_NE(r.Int("window ink"), r.Int("none ink"));
}

// The window tool's dialog with its preview turned ("Turn preview", item 59): the symbol seen from
// the other side; the next opening shows it turned back. Then the preview pop-up (item 58) on
// "Comment": the window part has none, so the box stays empty; "2D Symbol" again at the end.
void WindowPreviewViews() {
  tb::SetModalWaits(true);
  WindowToolDialog({}, 0, [] {
    tb::SetModalWaits(true);
    WindowToolDialog({tb::ClickItem(59)}, 1, [] {
      tb::SetModalWaits(true);
      WindowToolDialog({tb::PickPopupEntry(58, 6)}, 2, [] {
        tb::SetModalWaits(true);
        WindowToolDialog({tb::PickPopupEntry(58, 1)}, 3, [] { e2e::QuitByMenu(); });
        NotePreviewWhenUp("symbol again", kWindowDlg, 15, [] { ClickFrontDlgItem(2); });
      });
      NotePreviewWhenUp("comment", kWindowDlg, 15, [] { ClickFrontDlgItem(2); });
    });
    NotePreviewWhenUp("turned", kWindowDlg, 15, [] { ClickFrontDlgItem(2); });
  });
  NotePreviewWhenUp("plain", kWindowDlg, 15, [] { ClickFrontDlgItem(2); });
}

TEST_F(LibSettingsProgram, TheWindowPreviewTurnsAndChangesItsView) {
  const e2e::RunResult r = Run(WindowPreviewViews, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_GT(r.Int("plain ink"), 0) << r.Describe();
  // Turned by half a turn: the symbol's upper and lower halves change places in the box.
  EXPECT_GT(r.Int("turned ink"), 0) << r.Describe();
  EXPECT_NE(r.Int("turned top ink"), r.Int("plain top ink")) << r.Describe();
  EXPECT_EQ(r.Int("comment ink"), 0) << "a part without a comment leaves the box empty";
  EXPECT_EQ(r.Int("symbol again ink"), r.Int("plain ink")) << "the turn is not kept; the 2D view is back";
}

// Option-Command-click on the window's end (its centre is the wall's).
void OptionCommandClickWindow() {
  tb::Point p{};
  if (!e2e::PlanPoint(Coord{1.9, 0.0}, &p)) return e2e::QuitByMenu();
  e2e::MoveTo(p);
  e2e::Pause(2);
  tb::ScriptModifiedClick(p, static_cast<tb::EventModifiers>(tb::optionKey | tb::cmdKey));
  e2e::Pause(tb::GetDblTime() + 1);
}

// A window placed in a wall; the window tool's defaults made 100 ft wide and 5 ft high, then
// Option-Command-click on the window: the caution, answered Cancel, keeps it. Then the tool's width
// 3 ft and the same click: the window takes the tool's width and height in one undo step.
void InjectWindowDefaults() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{0, 0}) || !ClickPlan(Coord{5, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickTool(kWindowTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan(Coord{2.5, 0})) return e2e::QuitByMenu();
          Then([] {
            if (LoopState().nesting > 1 && !ClickPlan(Coord{2.5, -1})) return e2e::QuitByMenu();
            Then([] {
              NoteWindow("before");
              WindowToolDialog({tb::TypeIntoItem(16, "100"), tb::TypeIntoItem(17, "5"), tb::ClickItem(1)}, 0, [] {
                tb::AnswerModal(257, {tb::ClickItem(2)});
                OptionCommandClickWindow();
                Then([] {
                  NoteWindow("refused");
                  WindowToolDialog({tb::TypeIntoItem(16, "3"), tb::ClickItem(1)}, 1, [] {
                    OptionCommandClickWindow();
                    Then([] {
                      e2e::NoteModals();
                      NoteWindow("injected");
                      e2e::QuitByMenu();
                    });
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

TEST_F(LibSettingsProgram, OptionCommandClickGivesAWindowTheToolsSizesAfterTheMisfitQuestion) {
  const e2e::RunResult r = Run(InjectWindowDefaults, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before windows"), 1) << r.Describe();
  // Too wide for the wall: asked once, Cancel, nothing changed.
  EXPECT_EQ(r.Get("refused bytes"), r.Get("before bytes")) << r.Describe();
  int cautions = 0;
  for (const std::string& m : r.All("modal")) cautions += m.find("257") != std::string::npos ? 1 : 0;
  EXPECT_EQ(cautions, 1) << r.Describe();
  // Then it fits: the tool's width and height, one step of the window settings (500 + 5).
  EXPECT_EQ(r.Int("injected windows"), 1);
  EXPECT_NEAR(r.Real("injected width"), 3 * kFoot, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("injected height"), 5 * kFoot, 1e-6) << r.Describe();
  EXPECT_EQ(r.Int("injected label"), r.Int("before label"));
  EXPECT_EQ(r.Get("injected steps"), r.Get("before steps") + "505 ") << r.Describe();
}

void NoteWindowTool(const std::string& key) {
  OpeningSettings def{};
  GetLibDefault(2, nullptr, nullptr, &def);
  Finding(key + " mode", def.insetMode);
  Finding(key + " shaped", def.insetShaped);
  FindingReal(key + " depth", def.insetDepth);
  FindingReal(key + " upper", def.insetV1);
  FindingReal(key + " lower", def.insetV2);
}

using placed_door_steps::ClickOuterItemAfter;

// The window tool's defaults: the shaped inset chosen and its shape dialog answered with a depth
// and an upper value, OK twice; then "No inset" with OK: no inset, the depth kept for the next one.
void WindowToolInset() {
  if (!ClickTool(kWindowTool)) return e2e::QuitByMenu();
  Then([] {
    NoteWindowTool("before");
    tb::AnswerModal(kInsetDlg, {tb::TypeIntoItem(6, "0.5"), tb::TypeIntoItem(8, "0.25"), tb::ClickItem(1)});
    tb::SetModalWaits(true);
    ClickOuterItemAfter(kInsetDlg, 0, kWindowDlg, 1);
    WindowToolDialog({tb::PickPopupEntry(52, 3), tb::ClickItem(50)}, 0, [] {
      NoteWindowTool("shaped");
      WindowToolDialog({tb::PickPopupEntry(52, 1), tb::ClickItem(1)}, 1, [] {
        e2e::NoteModals();
        NoteWindowTool("none");
        e2e::QuitByMenu();
      });
    });
  });
}

TEST_F(LibSettingsProgram, TheWindowToolsShapedInsetIsSetInItsShapeDialog) {
  const e2e::RunResult r = Run(WindowToolInset, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("shaped mode"), 2) << r.Describe();
  EXPECT_EQ(r.Int("shaped shaped"), 1);
  EXPECT_NEAR(r.Real("shaped depth"), 0.5 * kFoot, 1e-6) << r.Describe();
  EXPECT_NEAR(r.Real("shaped upper"), 0.25 * kFoot, 1e-6) << r.Describe();
  EXPECT_DOUBLE_EQ(r.Real("shaped lower"), r.Real("before lower"));
  // No inset: the mode goes, the depth stays for the next inset.
  EXPECT_EQ(r.Int("none mode"), 0) << r.Describe();
  EXPECT_EQ(r.Int("none shaped"), 0);
  EXPECT_NEAR(r.Real("none depth"), 0.5 * kFoot, 1e-6) << r.Describe();
  int shapes = 0;
  for (const std::string& m : r.All("modal")) shapes += m.find("1255") != std::string::npos ? 1 : 0;
  EXPECT_EQ(shapes, 1) << r.Describe();
}

constexpr int16_t kMarkerDlg = 1211;

void NoteWindowMarker(const std::string& key) {
  OpeningMarkerSettings m{};
  GetLibDefaultMarker(2, &m);
  Finding(key + " present", m.present);
  Finding(key + " pen", m.pen);
  Finding(key + " prefix", std::string(m.prefix, strnlen(m.prefix, sizeof m.prefix)));
  FindingReal(key + " len1", m.len[0]);
  Finding(key + " text pen", ToolDefaults().dimText.textPen);
}

// The window tool's defaults: "Marker..." opens the marker dialog, answered with a marker pen, a
// prefix longer than the field keeps, a first length and a text pen, OK twice; then the marker
// dialog answered again but the window dialog cancelled.
void WindowToolMarker() {
  if (!ClickTool(kWindowTool)) return e2e::QuitByMenu();
  Then([] {
    NoteWindowMarker("before");
    tb::AnswerModal(kMarkerDlg, {tb::TypeIntoItem(10, "5"), tb::TypeIntoItem(5, "ABCD"), tb::TypeIntoItem(20, "0.5"),
                                 tb::TypeIntoItem(8, "7"), tb::ClickItem(1)});
    tb::SetModalWaits(true);
    ClickOuterItemAfter(kMarkerDlg, 0, kWindowDlg, 1);
    WindowToolDialog({tb::ClickItem(45)}, 0, [] {
      NoteWindowMarker("ok");
      tb::AnswerModal(kMarkerDlg, {tb::TypeIntoItem(10, "9"), tb::TypeIntoItem(8, "11"), tb::ClickItem(1)});
      tb::SetModalWaits(true);
      ClickOuterItemAfter(kMarkerDlg, 1, kWindowDlg, 2);
      WindowToolDialog({tb::ClickItem(45)}, 1, [] {
        e2e::NoteModals();
        NoteWindowMarker("cancelled");
        e2e::QuitByMenu();
      });
    });
  });
}

TEST_F(LibSettingsProgram, TheWindowToolsMarkerIsSetInItsMarkerDialogAndCancelKeepsIt) {
  const e2e::RunResult r = Run(WindowToolMarker, WithLibrary());
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("before present"), 0) << r.Describe();
  EXPECT_EQ(r.Int("ok present"), 1) << r.Describe();
  EXPECT_EQ(r.Int("ok pen"), 5);
  EXPECT_EQ(r.Get("ok prefix"), "ABC") << r.Describe();
  EXPECT_NEAR(r.Real("ok len1"), 0.5 * kFoot, 1e-6) << r.Describe();
  EXPECT_EQ(r.Int("ok text pen"), 7);
  // Cancel of the window dialog takes back what its marker dialog changed.
  EXPECT_EQ(r.Int("cancelled pen"), 5) << r.Describe();
  EXPECT_EQ(r.Int("cancelled text pen"), 7);
  int markers = 0;
  for (const std::string& m : r.All("modal")) markers += m.find("1211") != std::string::npos ? 1 : 0;
  EXPECT_EQ(markers, 2) << r.Describe();
}

// ---- Rooms ----

constexpr int16_t kRoomTool = 19;
constexpr int16_t kRoomMethodRef = 1151;
constexpr int16_t kRoomDlg = 1303;

// A stamp parameter of the first live room, by name ("" when absent).
std::string RoomPar(const char* name) {
  const int32_t ind = e2e::FirstLiveElem(kRoomType);
  if (ind <= 0) return "";
  Room r;
  std::memcpy(&r, GetElemRec(kRoomType, ind), sizeof r);
  tb::Handle h = nullptr;
  CopyMemoToHandle(r.addPar, &h);
  std::string text;
  for (int32_t p = 0;; ++p) {
    const int32_t at = FindParRecord(h, p);
    if (at < 0) break;
    if (std::strcmp(ParRecordName(*h + at), name) == 0) {
      text = ParRecordType(*h + at) == kParTypeText ? ParRecordString(*h + at)
                                                    : std::to_string(ParRecordValue(*h + at));
    }
  }
  if (h != nullptr) DisposeHdl(h);
  return text;
}

void NoteRoom(const std::string& key) {
  Finding(key + " rooms", e2e::CountLiveElems(kRoomType));
  Finding(key + " name", RoomPar("ROOM_NAME"));
  Finding(key + " number", RoomPar("ROOM_NUMBER"));
  Finding(key + " bytes", LiveBytes<Room>(kRoomType));
  Finding(key + " steps", Steps());
}

// Four walls round a 4 by 3 rectangle, a room placed inside by a click, and with the room tool still
// chosen Command-A selects it; the room dialog answered with a name and a number.
void RoomNameAndNumber() {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      for (Coord c : {Coord{0, 0}, Coord{4, 0}, Coord{4, 3}, Coord{0, 3}, Coord{0, 0}, Coord{0, 0}}) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      Then([] {
        if (!ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([] {
            ClickPlan(Coord{2, 1.5});
            Then([] {
              e2e::CommandKey('a');
              Then([] {
                NoteRoom("before");
                tb::AnswerModal(kRoomDlg, {tb::TypeIntoItem(39, "Kitchen"), tb::TypeIntoItem(38, "12"), tb::ClickItem(1)});
                if (!OpenSettings()) return e2e::QuitByMenu();
                e2e::AfterModal(kRoomDlg, 0, [] {
                  e2e::NoteModals();
                  NoteRoom("after");
                  if (!e2e::ScriptMenuChoice(kEditMenu, 1)) Finding("no undo item", "");
                  Then([] {
                    NoteRoom("undone");
                    e2e::QuitByMenu();
                  });
                });
              });
            });
          });
        });
      });
    });
  });
}

TEST_F(LibSettingsProgram, TheRoomDialogRenamesTheSelectedRoomInOneUndoStep) {
  const e2e::RunResult r = Run(RoomNameAndNumber);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before rooms"), 1) << r.Describe();
  EXPECT_EQ(r.Get("after name"), "Kitchen") << r.Describe();
  EXPECT_EQ(r.Get("after number"), "12");
  EXPECT_EQ(r.Int("after rooms"), 1);
  EXPECT_EQ(r.Get("after steps"), r.Get("before steps") + "519 ") << r.Describe();
  EXPECT_EQ(r.Get("undone bytes"), r.Get("before bytes")) << r.Describe();
  EXPECT_EQ(r.Get("undone name"), r.Get("before name"));
}

}  // namespace

}  // namespace lib_settings_program_test
