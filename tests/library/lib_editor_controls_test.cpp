// The part editor's dialog with the window machinery: the item table of the five layouts against
// the editor dialogs, the labels of doors and windows, the new-parameter button refused while the
// open name cell holds another row's name, the lamp's intensity clamped to its slider, nominal-size
// texts through a unit change, the paste limit of a cell, the size limits, the symbol-layer bits and
// pop-up, the symbol window's words, A and B from a symbol's extent, the named-parameter copy and
// the globals of a run from the editor.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/file_layer.h"
#include "base/number_texts.h"
#include "base/string_lists.h"
#include "database/par_records.h"
#include "library/editor/ed_cell_edit.h"
#include "library/editor/ed_dialog.h"
#include "library/editor/ed_items.h"
#include "library/editor/ed_runs.h"
#include "library/editor/ed_sym_views.h"
#include "library/editor/edit_par_list.h"
#include "library/editor/lib_edit_rec.h"
#include "library/editor/lib_part_open.h"
#include "library/lib_lookup.h"
#include "database/plan_db.h"
#include "settings/default_settings.h"
#include "settings/lib_default_recs.h"
#include "settings/lib_settings_records.h"
#include "platform/backend/headless.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/textedit.h"
#include "support/test_library.h"
#include "windows/activate_seams.h"
#include "windows/text_win_doc.h"
#include "windows/window_close.h"
#include "windows/windows_fixture.h"

namespace lib_editor_controls_test {

namespace {

class LibEditorControls : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    char templ[] = "/tmp/mxedctlXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    ASSERT_EQ(InitFileRefs(), 0);
    ASSERT_EQ(InitLibWorkDir(), 0);
    ASSERT_EQ(WriteTestLibrary(vol_, dir_), 0);
    InstallLibEditor();
    units_ = GetWorkingUnits();
    UnitPrefs metric = units_;
    metric.lengthUnit = 1;
    metric.lengthDecimals = 3;
    SetWorkingUnits(metric);
  }
  void TearDown() override {
    for (tb::WindowPtr w = FindWin(kEditorWinKind); w != nullptr; w = FindWin(kEditorWinKind)) {
      SetWinChanged(w, false);
      if (!CloseOneWin(w, false)) break;
    }
    SetWorkingUnits(units_);
    emu::RemoveHostTree(root_);
    WindowsFixture::TearDown();
  }
  // Opens a part of the test library and makes its editor current.
  tb::WindowPtr Open(const char* name, int16_t fileKind) {
    SetDirRefLoc(fileKind, vol_, dir_);
    OpenLibPartCmd(name, fileKind, true);
    tb::WindowPtr editor = FindWin(kEditorWinKind);
    if (editor != nullptr) SetCurrEditor(editor, false);
    return editor;
  }
  LibEditRec* Rec() { return CurEdRec() != nullptr ? *CurEdRec() : nullptr; }
  // A window point in the middle of a row's column.
  tb::Point CellPoint(int16_t row, int16_t column) {
    const tb::Rect r = ParCellRect(row, column);
    return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
  }
  std::string CellText() {
    tb::TEHandle te = Rec()->editTE;
    if (te == nullptr) return "<none>";
    return std::string(*(*te)->hText, static_cast<size_t>((*te)->teLength));
  }
  void Type(const std::string& keys) {
    for (char c : keys) ParEditKey(static_cast<uint8_t>(c));
  }
  // A click on an item of the current editor, as the event loop hands it over.
  void ClickItem(int16_t id) {
    tb::Rect box{};
    GetEdItemRect(id, &box);
    tb::Point where{static_cast<int16_t>((box.top + box.bottom) / 2), static_cast<int16_t>((box.left + box.right) / 2)};
    tb::SetPort(CurEdWin());
    tb::LocalToGlobal(&where);
    // The mouse is there while the button's tracking looks at it.
    tb::ScriptMouseMove(where);
    tb::EventRecord event{tb::mouseDown, 0, tb::TickCount(), where, 0};
    EdClick(event);
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  UnitPrefs units_{};
};

TEST(EdItemTable, EachLayoutMapsItsIdsBothWays) {
  struct Case {
    int16_t partKind;
    int16_t present;
    int16_t absent;
  };
  const Case cases[] = {{1, 133, 104}, {2, 165, 114}, {3, 104, 133}, {7, 110, 114}, {4, 114, 120},
                        {6, 104, 103}, {8, 106, 102}, {12, 146, 105}};
  for (const Case& c : cases) {
    const int16_t item = EdItemToDItemOf(c.partKind, c.present);
    EXPECT_GT(item, 0) << c.partKind << " lacks " << c.present;
    EXPECT_EQ(DItemToEdItemOf(c.partKind, item), c.present) << c.partKind;
    EXPECT_EQ(EdItemToDItemOf(c.partKind, c.absent), 0) << c.partKind << " has " << c.absent;
    // The list, the columns and the buttons every layout has, at the same items.
    for (int16_t id : {112, 146, 109, 107, 108, 101, 106, 140, 141}) {
      EXPECT_EQ(EdItemToDItemOf(c.partKind, id), EdItemToDItemOf(3, id)) << c.partKind << " " << id;
    }
  }
  EXPECT_EQ(EdItemToDItemOf(5, 112), 0) << "a kind without an editor has no items";
  EXPECT_EQ(DItemToEdItemOf(3, 999), 0);
}

TEST_F(LibEditorControls, TheDialogsHoldEveryItemOfTheirLayoutAndDoorsAndWindowsLabelTheirKind) {
  struct Case {
    const char* name;
    int16_t fileKind;
    const char* kindLabel;  // item 165
  };
  const Case cases[] = {{"Test Door.mpd", 23, "Door"}, {"Test Window.mpw", 24, "Window"}, {"Test Table.mpo", 22, ""},
                        {"Test Lamp.mpl", 25, ""}};
  for (const Case& c : cases) {
    tb::WindowPtr editor = Open(c.name, c.fileKind);
    ASSERT_NE(editor, nullptr) << c.name;
    // The last logical id of the layout is the dialog's last item.
    const int16_t count = tb::CountDITL(editor);
    EXPECT_GT(DItemToEdItem(count), 0) << c.name;
    EXPECT_EQ(DItemToEdItem(static_cast<int16_t>(count + 1)), 0) << c.name;
    char label[256] = "";
    GetEdLabelText(kEdLabelKind, label);
    EXPECT_STREQ(label, c.kindLabel) << c.name;
    char title[256] = "";
    ASSERT_TRUE(GetEdLabelText(kEdTitleFirst, title));
    char expected[256] = "";
    GetIndStr(expected, 800, 1);
    EXPECT_STREQ(title, expected);
    SetWinChanged(editor, false);
    ASSERT_TRUE(CloseOneWin(editor, false));
  }
}

TEST_F(LibEditorControls, TheNewParameterButtonIsRefusedWhileTheNameCellHoldsAnotherRowsName) {
  ASSERT_NE(Open("Test Table.mpo", 22), nullptr);
  ClickItem(kEdNewButton);
  LibEditRec* r = Rec();
  ASSERT_EQ(r->lastRow, 5) << "A, B, the separator, height, finish and the new row";
  const int16_t row = r->lastRow;
  EXPECT_EQ(ParCellRect(row, kEdNameCol).top > 0, true);
  // The new row's name cell opened and "height" typed: the name of row 3.
  ClickParList(CellPoint(row, kEdNameCol), false);
  ASSERT_EQ(Rec()->editColumn, kEdNameCol);
  Type("height");
  EXPECT_FALSE(OpenNameIsFree());
  tb::ResetSysBeepCount();
  ClickItem(kEdNewButton);
  EXPECT_EQ(Rec()->lastRow, row) << "no row was added";
  EXPECT_GT(tb::GetSysBeepCount(), 0);
  // A free name lets the button work again.
  Type("2");
  EXPECT_TRUE(OpenNameIsFree());
  ClickItem(kEdNewButton);
  EXPECT_EQ(Rec()->lastRow, row + 1);
}

TEST_F(LibEditorControls, ALampsIntensityIsClampedToItsSliderAndTheSliderFollows) {
  ASSERT_NE(Open("Test Lamp.mpl", 25), nullptr);
  LibEditRec* r = Rec();
  ASSERT_EQ(r->sepRow, 7);
  ClickParList(CellPoint(6, kEdValueCol), false);
  ASSERT_EQ(Rec()->editColumn, kEdValueCol);
  tb::ResetSysBeepCount();
  Type("250");
  EXPECT_GT(tb::GetSysBeepCount(), 0);
  EXPECT_EQ(CellText(), "100");
  r = Rec();
  EXPECT_EQ(GetLetterPar(r->pars, tb::GetHandleSize(r->pars), 'G', 7), 100.0);
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(CurEdWin(), EdItemToDItem(kEdLampSlider), &type, &h, &box);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(tb::GetControlValue(reinterpret_cast<tb::ControlHandle>(h)), 100);
  // The check box follows C.
  EndParRowEdit();
  ClickParList(CellPoint(2, kEdValueCol), false);
  Type("0");
  tb::GetDialogItem(CurEdWin(), EdItemToDItem(kEdLampBox), &type, &h, &box);
  EXPECT_EQ(tb::GetControlValue(reinterpret_cast<tb::ControlHandle>(h)), 0);
}

TEST_F(LibEditorControls, ALetterInANumberCellBeepsAndKeepsTheText) {
  ASSERT_NE(Open("Test Table.mpo", 22), nullptr);
  ClickParList(CellPoint(3, kEdValueCol), false);
  Type("12");
  tb::ResetSysBeepCount();
  Type("x");
  EXPECT_EQ(CellText(), "12");
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  LibEditRec* r = Rec();
  char value[64] = "";
  GetParValueText(3, value, sizeof value, nullptr);
  double v = 0;
  ASSERT_TRUE(GetParValue(r->pars, tb::GetHandleSize(r->pars), "height", nullptr, &v));
  EXPECT_DOUBLE_EQ(v, 12.0);
}

TEST_F(LibEditorControls, NominalExpressionsStayThroughAUnitChangeAndNumbersFollowIt) {
  ASSERT_NE(Open("Test Door.mpd", 23), nullptr);
  tb::WindowPtr editor = CurEdWin();
  struct Field {
    int16_t id;
    const char* typed;
  };
  const Field fields[] = {{kEdNominal0, "A*2"}, {kEdNominal1, "1.5"}};
  for (const Field& f : fields) {
    int16_t type = 0;
    tb::Handle h = nullptr;
    tb::Rect box{};
    tb::GetDialogItem(editor, EdItemToDItem(f.id), &type, &h, &box);
    ASSERT_NE(h, nullptr);
    tb::setdialogitemtext(h, f.typed);
    StoreNominalField(f.id);
  }
  UnitPrefs cm = GetWorkingUnits();
  cm.lengthUnit = 2;
  SetWorkingUnits(cm);
  ShowNominalField(kEdNominal0);
  ShowNominalField(kEdNominal1);
  LibEditRec* r = Rec();
  EXPECT_STREQ(*r->nominalTexts + 0 * kEdNominalTextSize, "A*2");
  char expected[64] = "";
  LengthToStr(false, expected, 1.5);
  EXPECT_STREQ(*r->nominalTexts + 1 * kEdNominalTextSize, expected) << "1.5 m written in centimetres";
  // The run's slot 31 is the first nominal size evaluated against the parameters (A of the door).
  tb::Handle pars = nullptr;
  int16_t a1 = 0, a2 = 0;
  ASSERT_TRUE(SetEditorRunGlobals(&pars, &a1, &a2, 7.0, true));
  const double a = GetLetterPar(pars, tb::GetHandleSize(pars), 'A', 2);
  EXPECT_DOUBLE_EQ(EditorRunGlobals()[31], 2 * a);
  EXPECT_EQ(EditorRunGlobals()[13], 7.0);
  EXPECT_EQ(EditorRunGlobals()[45], 2.0);
  EXPECT_EQ(EditorRunGlobals()[1], 0.0);
  tb::DisposeHandle(pars);
}

// The slots a run from the editor sees, by the part's kind: the plan scale, the wall and slab
// tools' defaults, the opening tool's sill, inset depth and inset shape for doors (only as its
// inset mode allows), the attribute values of the kind's tool.
TEST_F(LibEditorControls, ARunFromTheEditorSeesTheToolDefaultsOfItsKind) {
  ToolDefaultsRec& tools = ToolDefaults();
  const ToolDefaultsRec savedTools = tools;
  // The door tool's record as the program's start-up makes it.
  const bool hadRecords = GetLibDefault(1, nullptr, nullptr, nullptr);
  if (!hadRecords) InitLibDefaultRecs();
  OpeningSettings savedDoor{};
  ASSERT_TRUE(GetLibDefault(1, nullptr, nullptr, &savedDoor));
  tools.wall.thick = 0.3;
  tools.wall.height = 2.7;
  tools.wall.pen = 5;
  tools.wall.fillPen = 6;
  tools.wall.material[0] = 21;
  tools.wall.material[1] = 22;
  tools.wall.material[2] = 23;
  tools.wall.fill = 4;
  tools.ceil.thick = 0.25;
  tools.obj[0].pen = 7;
  tools.obj[0].material = 8;
  tools.obj[1].pen = 9;
  tools.obj[1].material = 10;
  struct Case {
    const char* file;
    int16_t fileKind;
    int16_t insetMode;
    double slot9, slot10, slot27, slot29;
    int16_t attr1, attr2;
  };
  const Case cases[] = {
      {"Test Table.mpo", 22, 0, 0, 0, 0, 0, 7, 8},
      {"Test Lamp.mpl", 25, 0, 0, 0, 0, 0, 9, 10},
      {"Test Door.mpd", 23, 0, 0.4, 0, 0, 0, 11, 12},     // no inset: no depth
      {"Test Door.mpd", 23, 1, 0.4, 0.15, 0, 0, 11, 12},  // a plain inset: its depth
      {"Test Door.mpd", 23, 2, 0.4, 0.15, 0.03, 0.01, 11, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " inset mode " << c.insetMode);
    OpeningSettings door = savedDoor;
    door.pen = 11;
    door.value7 = 12;
    door.sill = 0.4;
    door.insetMode = c.insetMode;
    door.insetDepth = 0.15;
    door.insetV1 = 0.01;
    door.insetV2 = 0.02;
    door.insetH = 0.03;
    ASSERT_TRUE(SetLibDefault(1, nullptr, nullptr, &door));
    ASSERT_NE(Open(c.file, c.fileKind), nullptr);
    // The scale of the drawing in use (the editor's symbol drawing has its own).
    CurDrawScale().denom = 200;
    tb::Handle pars = nullptr;
    int16_t a1 = 0, a2 = 0;
    ASSERT_TRUE(SetEditorRunGlobals(&pars, &a1, &a2, -1.0, false));
    tb::DisposeHandle(pars);
    const double* g = EditorRunGlobals();
    EXPECT_EQ(g[0], 200.0);
    EXPECT_EQ(g[1], 0.0);
    const double wall[] = {0.3, 2.7, 5, 6, 21, 22, 23};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(g[2 + i], wall[i]) << "slot " << 2 + i;
    EXPECT_EQ(g[9], c.slot9);
    EXPECT_EQ(g[10], c.slot10);
    EXPECT_EQ(g[27], c.slot27);
    EXPECT_EQ(g[29], c.slot29);
    EXPECT_EQ(a1, c.attr1);
    EXPECT_EQ(a2, c.attr2);
    EXPECT_EQ(g[11], c.attr1);
    EXPECT_EQ(g[12], c.attr2);
    EXPECT_EQ(g[13], -1.0);
    EXPECT_DOUBLE_EQ(g[16], 2.95) << "the wall height and the slab thickness";
    EXPECT_EQ(g[26], 4.0);
    EXPECT_EQ(g[45], 3.0);
    tb::WindowPtr editor = FindWin(kEditorWinKind);
    SetWinChanged(editor, false);
    ASSERT_TRUE(CloseOneWin(editor, false));
  }
  ASSERT_TRUE(SetLibDefault(1, nullptr, nullptr, &savedDoor));
  if (!hadRecords) DisposeLibDefaultRecs();
  tools = savedTools;
}

TEST_F(LibEditorControls, APasteBeyondTheCellLimitShowsTheStopAlertAndPastesNothing) {
  ASSERT_NE(Open("Test Table.mpo", 22), nullptr);
  ClickParList(CellPoint(3, kEdDescrCol), false);
  const std::string before = CellText();
  struct Case {
    int32_t length;
    bool refused;
  };
  for (const Case& c : {Case{32001, true}, Case{32000 - static_cast<int32_t>(before.size()) + 1, true}}) {
    const std::string text(static_cast<size_t>(c.length), 'x');
    tb::ZeroScrap();
    tb::PutScrap(c.length, tb::FourCC("TEXT"), text.data());
    tb::ClearModalLog();
    tb::TESetSelect(0, 0, Rec()->editTE);
    EdPaste();
    EXPECT_EQ(CellText(), before) << c.length;
    const auto& log = tb::GetModalLog();
    ASSERT_FALSE(log.empty()) << c.length;
    EXPECT_EQ(log.back().kind, 'S') << c.length;
    char message[256] = "";
    GetIndStr(message, 708, 24);
    EXPECT_NE(log.back().params[0].find(message), std::string::npos) << log.back().params[0];
  }
  // A short one-line text is pasted and committed.
  tb::ZeroScrap();
  tb::PutScrap(3, tb::FourCC("TEXT"), "abc");
  tb::TESetSelect(0, 32767, Rec()->editTE);
  EdPaste();
  EXPECT_EQ(CellText(), "abc");
  EXPECT_STREQ(Rec()->rows[3].descr, "abc");
}

TEST_F(LibEditorControls, TheWindowGrowsFromFourToSixtyFiveWholeRows) {
  tb::WindowPtr editor = Open("Test Table.mpo", 22);
  ASSERT_NE(editor, nullptr);
  tb::Rect limits{};
  GetEdSizeLimits(editor, &limits);
  SetCurrEditor(editor, false);
  const int16_t top = Rec()->listRect.top;
  EXPECT_EQ(limits.top, top + 4 * kEdCellHeight + 1);
  EXPECT_EQ(limits.bottom, top + 65 * kEdCellHeight + 3 + 1);
  const int16_t width = static_cast<int16_t>(editor->portRect.right - editor->portRect.left);
  EXPECT_EQ(limits.left, width);
  EXPECT_EQ(limits.right, width + 1);
  struct Case {
    int16_t height;
    int16_t rows;
  };
  for (const Case& c : {Case{0, 4}, Case{static_cast<int16_t>(top + 10 * kEdCellHeight + 9), 10},
                        Case{static_cast<int16_t>(top + 200 * kEdCellHeight), 65}}) {
    EXPECT_EQ(AdjustEdWinHeight(editor, c.height), top + c.rows * kEdCellHeight + 3) << c.height;
  }
  // A grow to 6 rows: the list keeps whole rows and its view follows.
  tb::SizeWindow(editor, width, AdjustEdWinHeight(editor, static_cast<int16_t>(top + 6 * kEdCellHeight + 3)), tb::kTrue);
  ResizeEdWin(editor);
  SetCurrEditor(editor, false);
  const tb::ListHandle list = Rec()->parListH;
  EXPECT_EQ((*list)->rView.bottom - (*list)->rView.top, 6 * kEdCellHeight);
}

TEST_F(LibEditorControls, TheSymbolLayerPopupSwitchesTheLayerBits) {
  tb::WindowPtr editor = Open("Test Table.mpo", 22);
  ASSERT_NE(editor, nullptr);
  int16_t layer = 0;
  DoEdLayerPopup(2);
  EXPECT_EQ(GetFirstSymLayer(editor, &layer), 0);
  EXPECT_EQ(layer, 0);
  DoEdLayerPopup(5);
  EXPECT_EQ(GetFirstSymLayer(editor, &layer), 2);
  EXPECT_EQ(layer, 2);
  DoEdLayerPopup(5);
  EXPECT_EQ(GetFirstSymLayer(editor, &layer), 0);
  DoEdLayerPopup(1);
  EXPECT_EQ(GetFirstSymLayer(editor, &layer), 0xffff);
  EXPECT_EQ(layer, 1);
  DoEdLayerPopup(20);
  EXPECT_EQ(GetFirstSymLayer(editor, &layer), 0xffff) << "items past 19 do nothing";
  // The symbol window's six words stored from the live ones and given back.
  int16_t live[6] = {3, 1, 4, 1, 5, 9};
  SwapSymViewFlags(editor, 21, false, live);
  int16_t loaded[6] = {};
  SwapSymViewFlags(editor, 21, true, loaded);
  EXPECT_EQ(std::memcmp(loaded, live, sizeof live), 0);
  int16_t untouched[6] = {7, 7, 7, 7, 7, 7};
  SwapSymViewFlags(editor, 24, true, untouched);
  EXPECT_EQ(untouched[0], 7) << "other kinds are left alone";
  // A window without an editor gives zero sizes.
  const EdPartSizes none = GetEdPartSizes(nullptr);
  EXPECT_EQ(none.widthA, 0.0);
  EXPECT_EQ(none.nominal2, 0.0);
  EXPECT_EQ(none.wallValue, 0.0);
  EXPECT_EQ(none.toolValue1, 0.0);
  EXPECT_EQ(none.insetMode, 0);
  OpeningRefInfo ref{};
  ref.width = 5;
  EXPECT_FALSE(GetEdOpeningRef(editor, &ref)) << "the editor window itself draws no wall";
  EXPECT_EQ(ref.width, 0.0);
}

TEST(EdSymbolExtent, AAndBFromTheSymbolsExtent) {
  struct Case {
    Box extent;
    double a, b;
  };
  const Case cases[] = {{{0, 0, 0, 0}, 1.0, 1.0},
                        {{0, 0, 0.9, 0.00005}, 0.9, 0.00005},
                        {{1, 1, 1.00005, 1.00005}, 1.0, 1.0},
                        {{-0.5, -0.2, 0.5, 0.3}, 1.0, 0.5}};
  for (const Case& c : cases) {
    double a = 0, b = 0;
    ABFromExtent(c.extent, &a, &b);
    EXPECT_NEAR(a, c.a, 1e-12);
    EXPECT_NEAR(b, c.b, 1e-12);
  }
}

TEST_F(LibEditorControls, TheNamedParameterCopyLeavesOutNamelessRecords) {
  ASSERT_NE(Open("Test Table.mpo", 22), nullptr);
  AddParRow(2, nullptr, 0.0, "");
  LibEditRec* r = Rec();
  const int16_t row = r->lastRow;
  RenamePar(row, "");
  tb::Handle named = CopyNamedPars(CurEdRec());
  ASSERT_NE(named, nullptr);
  r = Rec();
  EXPECT_EQ(CountPars(nullptr, named, 0), CountPars(nullptr, r->pars, 0) - 1);
  EXPECT_TRUE(HasPar(named, "height"));
  tb::DisposeHandle(named);
}

}  // namespace

}  // namespace lib_editor_controls_test

namespace lib_editor_controls_test {
namespace {

struct Sel {
  int32_t start, end;
};
Sel SelOf(tb::WindowPtr w) {
  tb::TEHandle te = GetTextWinTE(w);
  return te != nullptr ? Sel{(*te)->selStart, (*te)->selEnd} : Sel{-1, -1};
}

TEST_F(LibEditorControls, ACheckReportsCleanScriptsAndA3DErrorStopsItBefore2D) {
  tb::WindowPtr editor = Open("Test Table.mpo", 22);
  ASSERT_NE(editor, nullptr);
  tb::WindowPtr s2 = FindWinOfOwner(45, editor), s3 = FindWinOfOwner(46, editor);
  ASSERT_NE(s2, nullptr);
  ASSERT_NE(s3, nullptr);
  // Clean scripts: all (847), one through the script window's check command (848).
  struct Clean {
    int16_t which;
    int16_t alert;
  };
  for (const Clean& c : {Clean{0, 847}, Clean{2, 848}, Clean{3, 848}}) {
    tb::ClearModalLog();
    tb::AnswerModal(c.alert, {tb::ClickItem(1)});
    if (c.which == 0) EXPECT_TRUE(CheckPartScripts(editor, nullptr, true, 0, false, false));
    else CheckLibPartScript(c.which == 2 ? s2 : s3, c.which);
    const auto& log = tb::GetModalLog();
    ASSERT_FALSE(log.empty()) << c.which;
    EXPECT_EQ(log.back().id, c.alert) << c.which;
  }
  // A line that does not parse at the start of both scripts: the 3D run fails, its first line is
  // selected, and the 2D script is not run (its window keeps its caret).
  const char bad[] = "BLOCK 1, )\r";
  for (tb::WindowPtr w : {s3, s2}) {
    SetTextDocSel(0, 0, GetTextDoc(w), false, false, true);
    ASSERT_TRUE(InsertTextWin(bad, static_cast<int32_t>(std::strlen(bad)), w));
  }
  const Sel before2D = SelOf(s2);
  tb::ClearModalLog();
  EXPECT_FALSE(CheckPartScripts(editor, nullptr, true, 0, false, false));
  EXPECT_TRUE(tb::GetModalLog().empty()) << "errors select their text, no alert";
  const Sel after3D = SelOf(s3);
  EXPECT_EQ(after3D.start, 0);
  EXPECT_EQ(after3D.end, static_cast<int32_t>(std::strlen(bad)) - 1);
  const Sel after2D = SelOf(s2);
  EXPECT_EQ(after2D.start, before2D.start);
  EXPECT_EQ(after2D.end, before2D.end);
  // Only the 2D script: its own line selected.
  EXPECT_FALSE(CheckPartScripts(editor, nullptr, true, 2, false, false));
  EXPECT_EQ(SelOf(s2).start, 0);
  EXPECT_EQ(SelOf(s2).end, static_cast<int32_t>(std::strlen(bad)) - 1);
  // Only the properties script, which is clean: the failing 3D and 2D scripts are not run (the
  // one-script note, and neither window's selection moves).
  SetTextDocSel(0, 0, GetTextDoc(s3), false, false, true);
  SetTextDocSel(0, 0, GetTextDoc(s2), false, false, true);
  tb::ClearModalLog();
  tb::AnswerModal(848, {tb::ClickItem(1)});
  EXPECT_TRUE(CheckPartScripts(editor, nullptr, true, 1, false, false));
  ASSERT_FALSE(tb::GetModalLog().empty());
  EXPECT_EQ(tb::GetModalLog().back().id, 848);
  EXPECT_EQ(SelOf(s3).end, 0);
  EXPECT_EQ(SelOf(s2).end, 0);
}

// A 2D script that draws nothing (it ends before its first statement) still opens the 2D view,
// with a beep.
TEST_F(LibEditorControls, AnEmptyTwoDOutputStillOpensTheTwoDViewWithABeep) {
  tb::WindowPtr editor = Open("Test Table.mpo", 22);
  ASSERT_NE(editor, nullptr);
  tb::WindowPtr s2 = FindWinOfOwner(45, editor);
  ASSERT_NE(s2, nullptr);
  SetTextDocSel(0, 0, GetTextDoc(s2), false, false, true);
  const char nothing[] = "END\r";
  ASSERT_TRUE(InsertTextWin(nothing, static_cast<int32_t>(std::strlen(nothing)), s2));
  ASSERT_EQ(FindWinOfOwner(24, editor), nullptr);
  tb::ResetSysBeepCount();
  int16_t result = -9;
  tb::Handle drawn = RunPart2D(editor, -1, true, false, &result);
  if (drawn != nullptr) tb::DisposeHandle(drawn);
  EXPECT_EQ(result, 0);
  EXPECT_NE(FindWinOfOwner(24, editor), nullptr) << "the 2D view opens";
  EXPECT_GT(tb::GetSysBeepCount(), 0);
}

TEST(Ed2DViewBox, TheOldBoxStaysOnlyWhenItHoldsTheExtentAndIsFarLarger) {
  const Box old{-10, -10, 10, 10};
  struct Case {
    bool hadOld;
    Box extent;
    bool keeps;
  };
  const Case cases[] = {
      {true, {0, 0, 1, 1}, true},          // inside, a twentieth of the width
      {true, {0, 0, 3, 3}, false},         // inside but only seven times smaller
      {true, {0, 0, 3, 1}, true},          // too wide for the width rule, the height rule holds
      {true, {5, 5, 11, 6}, false},        // not inside
      {true, {0, 0, 0, 0}, false},         // an empty extent fits no rule
      {false, {0, 0, 1, 1}, false},        // no old view
  };
  for (const Case& c : cases) {
    const Box b = Choose2DViewBox(c.hadOld, old, c.extent);
    const bool kept = b.xMin == old.xMin && b.xMax == old.xMax && b.yMin == old.yMin && b.yMax == old.yMax;
    EXPECT_EQ(kept, c.keeps) << c.extent.xMin << " " << c.extent.xMax << " " << c.extent.yMax;
    if (!c.keeps) {
      EXPECT_LE(b.xMin, c.extent.xMin);
      EXPECT_GE(b.xMax, c.extent.xMax);
      EXPECT_GE(b.yMax, c.extent.yMax);
    }
  }
}

}  // namespace
}  // namespace lib_editor_controls_test
