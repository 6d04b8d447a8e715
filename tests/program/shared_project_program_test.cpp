// A shared project through the real program, in two runs one after the other, each with its own
// HOME, on one project folder in the test's temporary folder. The first run draws two walls, makes
// the plan a shared project with two members and signs in as its leader, draws a third wall and
// sends it with Sharing > Send Changes; quitting signs out (the window's close reaches the sign-out).
// The second run opens the project, signs in as the other member, receives with Sharing > Receive
// Changes and has all three walls on the screen, draws a wall of his own and sends it.
//
// Two more runs reserve areas: the leader takes the wall in his area at his sign-in, sends (a backup
// is made) and opens the project report from the Sharing menu; the other member takes the wall in
// his own area, sees the leader's area drawn in red and his own in green, cannot move the leader's
// wall nor put a door into it, moves his own, draws one outside his area (the send asks whether he
// keeps it; he frees it), sends and adds a remark to the report; the report and the project log
// hold both members' entries.
//
// A further run makes the project through Sharing's set-up command and its dialog, filled by typing
// and clicking, and members sign in on the sign-in palette by clicks. Some older scenarios still make
// the project and sign in by calling the operations with what the set-up dialog and the palette would
// hand over.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "addons/linked_views.h"
#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "base/folder_lists.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_items.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/folder_dialogs.h"
#include "library/lib_copy.h"
#include "library/loaded_lib.h"
#include "platform/emulation/paths.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/folder_browser.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/window_frames.h"
#include "platform/backend/framebuffer.h"
#include "windows/tip_balloon.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "plandraw/reservation_draw.h"
#include "program/placed_door_steps.h"
#include "program/plan_file_lines.h"
#include "program/program_rig.h"
#include "shared/admin_file.h"
#include "shared/project_backup.h"
#include "shared/project_locate.h"
#include "shared/cohortix_info.h"
#include "shared/cohortix_palette.h"
#include "shared/project_session.h"
#include "shared/project_setup.h"
#include "shared/reserve_conflicts.h"
#include "shared/reservations.h"
#include "planfile/plan_open.h"
#include "planfile/plan_save.h"
#include "shared/member_names.h"
#include "shared/passwords.h"
#include "shared/share_services.h"
#include "support/test_library.h"
#include "support/test_output.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "base/tools_typesets.h"
#include "windows/doc_titles.h"
#include "windows/text_win_doc.h"
#include "windows/nav_palette.h"
#include "windows/palettes.h"
#include "windows/window_list.h"
#include "platform/toolbox/menus.h"
#include "windows/window_updates.h"
#include "windows/window_records.h"
#include "windows/window_menu.h"
#include "windows/zoom_history.h"

namespace shared_project_program_test {

// The walls of a list in the order of their texts (defined with the area tests below).
std::string Sorted(const std::string& walls);

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using placed_door_steps::RunSteps;
using placed_door_steps::Step;

constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kSharingMenu = 139;
constexpr int16_t kSendItem = 2, kReceiveItem = 3;
constexpr int16_t kLeader = 2, kAnn = 2, kBen = 3;
constexpr char kPlanName[] = "Tower.msp";

// The project folder, made by the test before the runs (the runs are forked from it).
std::string gFolder;

std::string Walls() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    if (w.head.state <= 0) continue;
    Node b, e;
    std::memcpy(&b, GetElemRec(kNodeType, w.begNode), sizeof b);
    std::memcpy(&e, GetElemRec(kNodeType, w.endNode), sizeof e);
    char t[96];
    std::snprintf(t, sizeof t, "(%.1f %.1f)-(%.1f %.1f)/%d ", b.pos.x + 0.0, b.pos.y + 0.0, e.pos.x + 0.0,
                  e.pos.y + 0.0, w.head.ownerId);
    text += t;
  }
  return text;
}

// The areas of the scenarios below: Ann's the strip 1 <= y <= 1.75, Ben's -3 <= y <= -1, both clear of
// the walls drawn before the project was made.
Box AreaOf(int16_t member) { return member == kAnn ? Box{-1, 1, 6, 1.75} : Box{-1, -3, 6, -1}; }

// View > Zoom Out by a box a third of the drawing area, as a user does to make room beside a small
// drawing, until the plan window shows every point: rounds of three steps (the menu, the box's first
// corner, its second), each doing nothing once the points are shown. A member without settings of
// his own sees the whole plan, fitted to what is drawn, and a wall beside it needs the room.
void ZoomOutToShow(std::vector<Step>* steps, const std::vector<Coord>& points) {
  constexpr int16_t kViewMenu = 133, kZoomOutItem = 7;
  for (int round = 0; round < 4; ++round) {
    auto box = std::make_shared<std::pair<tb::Point, tb::Point>>();
    auto zooming = std::make_shared<bool>(false);
    steps->push_back([points, box, zooming] {
      *zooming = !e2e::PlanShows(points) && e2e::ZoomOutBox(&box->first, &box->second);
      if (*zooming && !e2e::ScriptMenuChoice(kViewMenu, kZoomOutItem)) {
        Finding("no zoom out item", "");
        *zooming = false;
      }
      e2e::Pause(30);
    });
    steps->push_back([box, zooming] {
      if (!*zooming) return;
      e2e::ClickAt(box->first);
      e2e::Pause(tb::GetDblTime() + 2);
      e2e::MoveTo(box->second);
      e2e::Pause(2);
    });
    steps->push_back([box, zooming] {
      if (!*zooming) return;
      e2e::ClickAt(box->second);
      e2e::Pause(tb::GetDblTime() + 2);
    });
  }
}

// The wall tool's single-wall method and the wall's two clicks, as steps of their own (the view
// zoomed out first when it does not show both ends).
void DrawWall(std::vector<Step>* steps, Coord a, Coord b) {
  ZoomOutToShow(steps, {a, b});
  steps->push_back([] {
    if (!e2e::ClickTool(kWallTool)) e2e::QuitByMenu();
  });
  steps->push_back([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) e2e::QuitByMenu();
  });
  steps->push_back([a, b] {
    if (!ClickPlan(a) || !ClickPlan(b)) e2e::QuitByMenu();
  });
}

Step Menu(int16_t menu, int16_t item) {
  return [menu, item] {
    if (!e2e::ScriptMenuChoice(menu, item)) Finding("no menu item", menu * 100 + item);
    e2e::Pause(30);
  };
}

using Chain = std::shared_ptr<std::vector<std::function<void()>>>;
void RunChain(Chain fns, size_t i, std::function<void()> done);

// The steps one after the other, each once no dialog is up and the windows are drawn: a step after
// a send looks at the plan only when the send dialog has gone and the send is done.
void RunStepsAfterDialogs(const std::shared_ptr<std::vector<Step>>& steps) { RunChain(steps, 0, [] {}); }

// Sharing > Send Changes, the send dialog's Send clicked as it comes (no addressee, no comment).
constexpr int16_t kSendDlg = 1316;
Step SendChanges() {
  return [] {
    tb::AnswerModal(kSendDlg, {tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kSharingMenu, kSendItem)) Finding("no menu item", kSharingMenu * 100 + kSendItem);
    e2e::Pause(30);
  };
}

// The sign-in palette's items, as a user reaches them: a click at the item's middle.
constexpr int16_t kPalette = 1329, kPalNext = 1, kPalModeMember = 8, kPalModeProject = 10, kPalModeLook = 11;
constexpr int16_t kMemberListDlg = 1317;
constexpr int16_t kPalName = 22, kPalPassword = 23, kPalStories = 41, kPalConflicts = 40, kConflictsDlg = 1326,
                  kRowConflictsDlg = 1325;
constexpr int16_t kQuestionAlert = 257, kTextAlert = 697;

bool ClickPaletteItem(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  tb::Rect r{};
  if (w == nullptr || !tb::GetDialogItemGlobalRect(w, item, &r)) {
    Finding("no palette item", item);
    return false;
  }
  e2e::ClickAt(tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)});
  // Apart from the next click, so that two clicks are never taken for a double click.
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

void TypeIntoPalette(int16_t item, const std::string& text) {
  if (ClickPaletteItem(item)) e2e::TypeText(text);
}

// The palette's name field as it is shown: the text of its edit item.
std::string PaletteItemText(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  if (w == nullptr) return "<no palette>";
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(reinterpret_cast<tb::DialogPtr>(w), item, &type, &h, &box);
  if (h == nullptr) return "<no item>";
  tb::Str255 text{};
  tb::GetDialogItemText(h, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The name field opens with the last sign-in's name: the name it showed is noted ("name at
// opening"), the field emptied with the keys a user would press and the new name typed.
void TypeNameIntoPalette(const std::string& text) {
  Finding("name at opening", PaletteItemText(kPalName));
  if (!ClickPaletteItem(kPalName)) return;
  for (int i = 0; i < 32; ++i) e2e::PressKey(8);
  for (int i = 0; i < 32; ++i) e2e::PressKey(127);
  e2e::TypeText(text);
}

constexpr int16_t kSignOutItem = 4;
constexpr int16_t kSignOutQuestion = 701;
constexpr int16_t kSendAndSignOut = 1;

void MakeProjectByDialog(std::vector<Step>* steps);
void MakeProjectOfThePlanByDialog(std::vector<Step>* steps, int backupEvery = 0);
void SignInAsLeaderOnPalette(const std::string& name, bool fullAccess, std::function<void()> done,
                             const Box* area = nullptr, bool partialCopy = false);
void PaletteSignIn(const std::string& name, bool leader, bool fullAccess, const Box* area, bool partialCopy,
                   std::function<void()> done);
std::string ProjectLog();
void OpenProjectByMenu(std::function<void()> atPalette);
void SignInOnPalette(const std::string& name, std::function<void()> beforeNext, std::function<void()> done);

// The leader makes the project through the set-up dialog, signs in on the palette as its leader (her
// reservation takes the free wall), draws a wall and signs out with Sharing > Sign Out's "Send and
// Sign Out": her walls go into the project free, and a new empty plan takes the copy's place.
void SignOutSendRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    SignInAsLeaderOnPalette("Ann", false, [] {
      Finding("mode", ShareMode());
      Finding("member", CurMemberId());
      Finding("leader", IsCurMemberAdmin() ? 1 : 0);
      auto after = std::make_shared<std::vector<Step>>();
      DrawWall(after.get(), {0, 3}, {5, 3});
      after->push_back([] { Finding("drawn", Walls()); });
      after->push_back(Menu(kSharingMenu, kSignOutItem));
      after->push_back([] {
        e2e::WhenModalInFront(kSignOutQuestion, [] {
          e2e::ClickModalItem(kSendAndSignOut);
          e2e::AfterDialogs([] {
            Finding("after sign-out mode", ShareMode());
            Finding("after sign-out walls", Walls());
            e2e::NoteModals();
            e2e::QuitByMenu();
          });
        });
      });
      RunSteps(after);
    });
  });
  RunSteps(steps);
}

// Another member opens the project by the menu, whose slots are all taken: the sign-in on the palette
// is refused with a note.
void FullProjectRun() {
  OpenProjectByMenu([] {
    Finding("project walls", Walls());
    SignInOnPalette("Ben", [] { tb::AnswerModal(kTextAlert, {tb::ClickItem(1)}); }, [] {
      e2e::AfterDialogs([] {
        Finding("mode", ShareMode());
        Finding("member", CurMemberId());
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

// Every slot of the project's administration file taken by other sign-ins, as a project with 100
// members signed in has it.
bool TakeEverySlot() {
  AdminFileHeader header{};
  AdminLists lists{NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0)};
  AdminHold holder;
  bool ok = ReadAdminFileIn(gFolder, kPlanName, &header, lists, kAdmHoldPermission, 1, "test", &holder) == kAdmOk;
  for (int i = 1; ok && i < kSlotCount; ++i) {
    UserSlotRec& slot = reinterpret_cast<UserSlotRec*>(*lists.slots)[i];
    slot.slot = static_cast<int16_t>(i);
    slot.memberId = static_cast<int16_t>(100 + i);
    slot.signInSerial = i;
  }
  ok = ok && WriteAdminFileIn(gFolder, kPlanName, header, lists) && CloseAdmFileIn(gFolder, kPlanName) == 0;
  for (tb::Handle h : {lists.slots, lists.ranges, lists.members, lists.reserves, lists.log}) DisposeHdl(h);
  return ok;
}

// The leader signs in on the palette with her area and the partial-copy option: the plan's wall,
// which she does not hold, leaves her copy; Sharing > Receive Changes brings it back.
void PartialCopyRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    static const Box area = AreaOf(kAnn);
    SignInAsLeaderOnPalette("Ann", false, [] {
      Finding("mode", ShareMode());
      Finding("partial walls", Walls());
      Finding("partial flag", IsProjectDone() ? 1 : 0);
      Finding("partial camera paths", e2e::CountLiveElems(kCamSetType));
      auto after = std::make_shared<std::vector<Step>>();
      after->push_back(Menu(kSharingMenu, kReceiveItem));
      after->push_back([] {
        Finding("received walls", Walls());
        Finding("received flag", IsProjectDone() ? 1 : 0);
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
      RunStepsAfterDialogs(after);
    }, &area, true);
  });
  RunSteps(steps);
}

// ---- A receive chosen with a section window in front ----

constexpr int16_t kSectionMarkerTool = 25, kSectionWinKind = 22, kWinMenuHierCmd = 0x1B;

// The Window menu's entry of the plan's section chosen (in the menu itself or in its submenu).
bool ChooseTheSection() {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e == nullptr || e->kind != kSectionWinKind || e->ref == 0 || e->item <= 0) continue;
    if (e->menuId == kWindowMenuId) return e2e::ScriptMenuChoice(kWindowMenuId, e->item);
    tb::MenuHandle menu = tb::GetMenuHandle(kWindowMenuId);
    for (int16_t item = 1; menu != nullptr && item <= tb::CountMItems(menu); ++item) {
      int16_t cmd = 0, mark = 0;
      tb::GetItemCmd(menu, item, &cmd);
      tb::GetItemMark(menu, item, &mark);
      if (cmd == kWinMenuHierCmd && mark == e->menuId) return e2e::ScriptSubmenuChoice(kWindowMenuId, item, e->menuId, e->item);
    }
  }
  return false;
}

int16_t FrontKind() { return CurWin() != nullptr ? GetWinKind(CurWin()) : 0; }

// The section window's symbols standing for walls (its database is the one in use while it is in
// front), and the floor plan's live walls.
int32_t SectionWallSymbols() {
  int32_t n = 0;
  for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false); ++i) {
    const auto* v = reinterpret_cast<const VirtSy*>(GetElemRec(kVirtSyType, i));
    n += v != nullptr && v->head.state > 0 && v->kind == 5 && v->vsTypeCode == kWallType ? 1 : 0;
  }
  return n;
}

// Ann's receive time in the member list the copy holds (0 before her first receive).
uint32_t AnnsReceiveTime() {
  tb::Handle members = Cohortix().members;
  if (members == nullptr) return 0;
  const int32_t n = tb::GetHandleSize(members) / static_cast<int32_t>(sizeof(MemberRec));
  for (int32_t i = 0; i < n; ++i) {
    MemberRec m;
    std::memcpy(&m, *members + static_cast<size_t>(i) * sizeof(MemberRec), sizeof m);
    if (m.memberId == kAnn) return m.receiveTime;
  }
  return 0;
}

int32_t PlanWalls() {
  int32_t n = 0;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, true); ++i) {
    const ElemHead* h = GetPlanElemRec(kWallType, i, true);
    n += h != nullptr && h->state > 0 ? 1 : 0;
  }
  return n;
}

// Two walls and a section marker across them; the plan becomes a project, Ann signs in, opens the
// section and, with its window in front, chooses Sharing >
// Receive Changes: the receive is done on the floor plan (no alert, her receive time recorded), the
// plan keeps its walls and the section window shows the same two walls.
void SectionReceiveRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {1, 0}, {1, 3});
  DrawWall(steps.get(), {3, 0}, {3, 3});
  steps->push_back([] {
    if (!e2e::ClickTool(kSectionMarkerTool)) e2e::QuitByMenu();
  });
  steps->push_back([] {
    for (Coord c : {Coord{-1, 1.5}, Coord{5, 1.5}, Coord{5, 5}, Coord{5, 5}, Coord{2, 4}}) {
      if (!ClickPlan(c)) return e2e::QuitByMenu();
    }
  });
  steps->push_back([] {
    Finding("markers", e2e::CountLiveElems(kCutPlaneType));
  });
  MakeProjectOfThePlanByDialog(steps.get());
  steps->push_back([] {
    static const Box area = AreaOf(kAnn);
    SignInAsLeaderOnPalette("Ann", false, [] {
      Finding("signed in", ShareMode() == 'C' && CurMemberId() == kAnn ? 0 : -1);
      auto steps = std::make_shared<std::vector<Step>>();
      steps->push_back([] {
        if (!ChooseTheSection()) Finding("no section item", "");
      });
      // A rebuild's report may come forward: the section is chosen again.
      steps->push_back([] {
        if (FrontKind() != kSectionWinKind && !ChooseTheSection()) Finding("no section item", "");
      });
      steps->push_back([] {
        Finding("front before receive", FrontKind());
        Finding("symbols before receive", SectionWallSymbols());
        Finding("plan walls before receive", PlanWalls());
        Finding("received before", AnnsReceiveTime() != 0 ? 1 : 0);
        tb::ClearModalLog();
      });
      steps->push_back(Menu(kSharingMenu, kReceiveItem));
      steps->push_back([] {
        // The section window, read again from its file, is drawn anew once the loop has nothing to do.
        e2e::AfterDialogs([] { e2e::Pause(30); e2e::Then([] { e2e::AfterUpdates([] {
          int alerts = 0;
          for (const tb::ModalRecord& m : tb::GetModalLog()) alerts += m.kind != 'D' ? 1 : 0;
          Finding("alerts of the receive", alerts);
          e2e::NoteModals();
          Finding("mode after receive", ShareMode());
          Finding("plan walls after receive", PlanWalls());
          Finding("received after", AnnsReceiveTime() != 0 ? 1 : 0);
          // The section, opened again from the received plan, may have been rebuilt: its report may
          // come forward, and the section is chosen again.
          if (FrontKind() != kSectionWinKind && !ChooseTheSection()) Finding("no section item", "");
          e2e::AfterUpdates([] {
            Finding("front after receive", FrontKind());
            Finding("symbols after receive", SectionWallSymbols());
            // Quitting signs her out without sending.
            tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
            e2e::QuitByMenu();
          });
        }); }); });
      });
      RunStepsAfterDialogs(steps);
    }, &area);
  });
  RunSteps(steps);
}

constexpr int16_t kPlanWinKind = 20;

int32_t WindowsOfKind(int16_t kind) {
  int32_t n = 0;
  for (int32_t i = 0; i < CountWinList(); ++i) n += GetWinKind(GetWinListWindow(i)) == kind ? 1 : 0;
  return n;
}

bool ClickWindow(tb::WindowPtr window, const char* what) {
  tb::Point p{};
  if (window == nullptr || !e2e::VisibleContentPoint(window, &p)) {
    Finding(std::string("no visible ") + what, "");
    return false;
  }
  e2e::ClickAt(p);
  return true;
}

// The walls the screen shows across the section window: the runs of black pixels, at least three
// wide, along its row just below the plan window (which covers the rest of it).
int32_t SectionWallBands() {
  tb::WindowPtr section = FindWin(kSectionWinKind);
  tb::WindowPtr plan = FindWin(kPlanWinKind);
  if (section == nullptr || plan == nullptr) return -1;
  tb::Rect p{}, g{};
  GetWinGlobalRect(plan, &p);
  GetWinGlobalRect(section, &g);
  const int16_t v = static_cast<int16_t>(p.bottom + 8 - g.top);
  int32_t bands = 0, run = 0;
  for (int16_t h = section->portRect.left; h < section->portRect.right - 16; ++h) {
    if (e2e::WindowPixel(section, tb::Point{v, h}) == 0) {
      ++run;
    } else {
      bands += run >= 3 ? 1 : 0;
      run = 0;
    }
  }
  return bands + (run >= 3 ? 1 : 0);
}

// Two walls and a section marker across them, the plan made a project and Ann signed in; she opens
// the section (a marker she does not hold), goes back to the plan by a click into it, draws a third
// wall across the marker's line in her area and makes the plan window smaller by its grow box (the
// section window behind it still holds the two walls it was built with). Sharing > Receive Changes:
// below the plan window the section window shows the received plan (its stored drawing, or rebuilt
// from the received model), three walls, and stays one window behind the plan.
void StaleSectionReceiveRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {1, 0}, {1, 3});
  DrawWall(steps.get(), {3, 0}, {3, 3});
  steps->push_back([] {
    if (!e2e::ClickTool(kSectionMarkerTool)) e2e::QuitByMenu();
  });
  steps->push_back([] {
    for (Coord c : {Coord{-1, 1.5}, Coord{5, 1.5}, Coord{5, 5}, Coord{5, 5}, Coord{2, 4}}) {
      if (!ClickPlan(c)) return e2e::QuitByMenu();
    }
  });
  steps->push_back([] {
    Finding("markers", e2e::CountLiveElems(kCutPlaneType));
  });
  MakeProjectOfThePlanByDialog(steps.get());
  steps->push_back([] {
    static const Box area = AreaOf(kAnn);
    SignInAsLeaderOnPalette("Ann", false, [] {
      Finding("signed in", ShareMode() == 'C' && CurMemberId() == kAnn ? 0 : -1);
      auto steps = std::make_shared<std::vector<Step>>();
      steps->push_back([] {
        if (!ChooseTheSection()) Finding("no section item", "");
      });
      steps->push_back([] {
        if (FrontKind() != kSectionWinKind && !ChooseTheSection()) Finding("no section item", "");
      });
      steps->push_back([] {
        Finding("symbols when opened", SectionWallSymbols());
        if (!ClickWindow(FindWin(kPlanWinKind), "plan")) e2e::QuitByMenu();
      });
      DrawWall(steps.get(), {2, 1.1}, {2, 1.7});
      steps->push_back([] {
        // Another tool ends the wall tool's input before the grow box is dragged.
        if (!e2e::ClickTool(kSectionMarkerTool)) e2e::QuitByMenu();
      });
      steps->push_back([] {
        Finding("plan walls drawn", PlanWalls());
        tb::WindowPtr plan = FindWin(kPlanWinKind);
        tb::Rect g{}, s{};
        GetWinGlobalRect(plan, &g);
        GetWinGlobalRect(FindWin(kSectionWinKind), &s);
        const tb::Point grow{static_cast<int16_t>(g.bottom - 6), static_cast<int16_t>(g.right - 6)};
        tb::WindowPtr hit = nullptr;
        if (tb::FindWindow(grow, &hit) != tb::inGrow || hit != plan) {
          Finding("no grow box", "");
          return e2e::QuitByMenu();
        }
        tb::ScriptDrag(grow, tb::Point{static_cast<int16_t>(s.bottom - 50), static_cast<int16_t>(s.right - 100)}, 8);
      });
      // The grow drag done and the uncovered part of the section drawn.
      steps->push_back([] { e2e::Pause(30); });
      steps->push_back([] {
        e2e::AfterUpdates([] {
          Finding("front before receive", FrontKind());
          tb::ClearModalLog();
        });
      });
      steps->push_back(Menu(kSharingMenu, kReceiveItem));
      steps->push_back([] {
        e2e::AfterDialogs([] { e2e::Pause(30); e2e::Then([] { e2e::AfterUpdates([] {
          e2e::NoteModals();
          Finding("mode after receive", ShareMode());
          Finding("plan walls after receive", PlanWalls());
          Finding("section windows", WindowsOfKind(kSectionWinKind));
          Finding("bands after receive", SectionWallBands());
          Finding("front after receive", FrontKind());
          tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
          e2e::QuitByMenu();
        }); }); });
      });
      RunStepsAfterDialogs(steps);
    }, &area);
  });
  RunSteps(steps);
}

constexpr int16_t kOpenDlg = 172;
constexpr int16_t kFileListItem = 1120;
constexpr int16_t kOpenProjectItem = 1;

// A wall drawn and the plan made a project of members Ann and Ben through Sharing's set-up, the
// project plan saved in HOME (the project folder); on the palette that follows the user only
// looks, and quits.
void MakeProjectRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    e2e::AfterDialogs([] {
      ClickPaletteItem(kPalModeLook);
      e2e::Then([] { ClickPaletteItem(kPalNext); });
      e2e::Then([] {
        e2e::AfterDialogs([] {
          Finding("made", std::filesystem::exists(gFolder + "/" + kPlanName) &&
                                  std::filesystem::exists(gFolder + "/" + AdminFileName(kPlanName))
                              ? 1
                              : 0);
          e2e::QuitByMenu();
        });
      });
    });
  });
  RunSteps(steps);
}

// Sharing > Open Shared Project with the project plan chosen in the Open dialog: the sign-in palette
// holds the administration file while it is up; looking only views the project, and the file is not
// kept held.
void OpenByMenuRun() {
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kPlanName)});
  if (!e2e::ScriptMenuChoice(kSharingMenu, kOpenProjectItem)) Finding("no menu item", kOpenProjectItem);
  e2e::Then([] {
    e2e::Then([] {
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      e2e::AfterDialogs([] {
        // The sign-in palette: only looking.
        Finding("palette page", CohortixPageDlgId());
        Finding("held while the palette is up", std::filesystem::exists(gFolder + "/" + AdminLockName(kPlanName)) ? 1 : 0);
        ClickPaletteItem(kPalModeLook);
        e2e::Then([] {
          ClickPaletteItem(kPalNext);
          e2e::Then([] {
            e2e::AfterUpdates([] {
              Finding("mode", ShareMode());
              Finding("walls", Walls());
              Finding("ink of the wall", e2e::InkIn({1.0, -0.2}, {4.0, 0.2}));
              Finding("held", std::filesystem::exists(gFolder + "/" + AdminLockName(kPlanName)) ? 1 : 0);
              e2e::NoteModals();
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

// In the project MakeProjectRun made, a member without full access and without a reservation
// record cannot sign in, and the refusal leaves the administration file free; the leader then opens
// the project from the Sharing menu and signs in on the palette with full access, which needs no
// record. The palette always stores a request before it signs in, so no user reaches a sign-in
// without a record: that one is called here with what the palette would hand over.
void NoRecordRun() {
  Finding("opened", OpenSharedProjectIn(gFolder, kPlanName));
  Finding("without a record", SignInSharedProject(kBen, 1, false, false));
  Finding("held after the refusal", std::filesystem::exists(gFolder + "/" + AdminLockName(kPlanName)) ? 1 : 0);
  Finding("mode", ShareMode());
  e2e::Then([] {
    OpenProjectByMenu([] {
      SignInAsLeaderOnPalette("Ann", true, [] {
        Finding("mode with full access", ShareMode());
        Finding("full access", Cohortix().fullAccess);
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

// The leader signs in on the palette with its full-access box ticked: every free element is hers; a
// receive does nothing, and she draws and sends without a merge.
void FullAccessRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    SignInAsLeaderOnPalette("Ann", true, [] {
      Finding("mode", ShareMode());
      Finding("full access", Cohortix().fullAccess);
      auto after = std::make_shared<std::vector<Step>>();
      DrawWall(after.get(), {0, 3}, {5, 3});
      after->push_back([] {
        Finding("log before the receive", ProjectLog());
        Menu(kSharingMenu, kReceiveItem)();
      });
      after->push_back([] {
        Finding("log after the receive", ProjectLog());
        Finding("received", Walls());
      });
      after->push_back(SendChanges());
      after->push_back([] {
        Finding("sent", Walls());
        Finding("log after the send", ProjectLog());
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
      RunStepsAfterDialogs(after);
    });
  });
  RunSteps(steps);
}

// Sharing > Open Shared Project and, on the palette, only looking: atPlan runs once the project plan
// is open.
void LookAtTheProject(std::function<void()> atPlan) {
  OpenProjectByMenu([atPlan] {
    Finding("palette page", CohortixPageDlgId());
    ClickPaletteItem(kPalModeLook);
    e2e::Then([] { ClickPaletteItem(kPalNext); });
    e2e::Then([atPlan] {
      e2e::AfterDialogs([atPlan] {
        Finding("palette after", CohortixPageDlgId());
        atPlan();
      });
    });
  });
}

void ViewProjectRun() {
  LookAtTheProject([] {
    Finding("project walls", Walls());
    e2e::QuitByMenu();
  });
}

constexpr int16_t kNewProjectItem = 6;
constexpr int16_t kBackupDlg = 1334;
constexpr int16_t kSetupDlg = 1312, kProjectDataDlg = 1323, kMemberNameDlg = 1314, kCheckPasswordDlg = 1313;
constexpr int16_t kSaveDialog = 174, kSaveNameItem = 2003;
constexpr char kProjectPassword[] = "tops3cret", kLeaderPassword[] = "lead3r";

// Sharing > New Shared Project on a plan with a wall: the set-up dialog filled as a user fills it
// (the project data, one member, OK), a wrong project password refused before the right one, the
// project plan named in the Save dialog; the project then opens (viewed, without the palette).
void NewProjectByMenuRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {0, 0}, {5, 0});
  // Back to the arrow tool: with the wall tool active the menu choice does not reach the command.
  steps->push_back([] {
    if (!e2e::ClickTool(1)) e2e::QuitByMenu();
  });
  steps->push_back([] {
    // OK before the project data are given: the note, and the project data dialog opens itself.
    tb::AnswerModal(kSetupDlg, {tb::ClickItem(1), tb::ClickItem(7), tb::ClickItem(7), tb::ClickItem(1)});
    tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
    tb::AnswerModal(kProjectDataDlg, {tb::TypeIntoItem(6, "Tower"), tb::TypeIntoItem(7, kProjectPassword),
                                      tb::TypeIntoItem(9, kLeaderPassword), tb::ClickItem(1)});
    // The second name differs only in case: nothing is added.
    tb::AnswerModal(kMemberNameDlg, {tb::TypeIntoItem(4, "Ann"), tb::ClickItem(1)});
    tb::AnswerModal(kMemberNameDlg, {tb::TypeIntoItem(4, "ANN"), tb::ClickItem(1)});
    tb::AnswerModal(kCheckPasswordDlg, {tb::TypeIntoItem(6, "wrong"), tb::ClickItem(1),
                                        tb::TypeIntoItem(6, kProjectPassword), tb::ClickItem(1)});
    tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
    tb::AnswerModal(kSaveDialog, {tb::TypeIntoItem(kSaveNameItem, kPlanName), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kSharingMenu, kNewProjectItem)) Finding("no menu item", kNewProjectItem);
    e2e::Pause(30);
  });
  // The project opens with the sign-in palette: looking only views it.
  steps->push_back([] {
    e2e::AfterDialogs([] {
      Finding("palette page", CohortixPageDlgId());
      ClickPaletteItem(kPalModeLook);
      e2e::Then([] {
        ClickPaletteItem(kPalNext);
      });
      e2e::Then([] {
        e2e::AfterDialogs([] {
          Finding("palette after", CohortixPageDlgId());
          Finding("mode", ShareMode());
          Finding("project name", Cohortix().projectName);
          char file[256] = {}, title[256] = {};
          GetWinFileName(FindWin(20), file, title);
          Finding("title", title);
          Finding("walls", Walls());
          e2e::NoteModals();
          e2e::QuitByMenu();
        });
      });
    });
  });
  RunSteps(steps);
}

// The set-up dialog with the project data given, nobody allowed to join and no member: OK is
// refused with a note, and Cancel leaves the plan as it was.
void NobodyMayJoinRun() {
  tb::AnswerModal(kSetupDlg, {tb::ClickItem(6), tb::ClickItem(21), tb::ClickItem(1), tb::ClickItem(2)});
  tb::AnswerModal(kProjectDataDlg, {tb::TypeIntoItem(6, "Tower"), tb::TypeIntoItem(7, kProjectPassword),
                                    tb::TypeIntoItem(9, kLeaderPassword), tb::ClickItem(1)});
  tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kSharingMenu, kNewProjectItem)) Finding("no menu item", kNewProjectItem);
  e2e::Then([] {
    e2e::AfterDialogs([] {
      Finding("mode", ShareMode());
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

// Whether row 0 of a palette list shows its conflict mark: the mark's middle differs from the row's
// own background beside it (a selected row is drawn inverted, the mark with it).
int64_t RowMarked(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  tb::Rect r{};
  int16_t type = 0;
  tb::Handle h = nullptr;
  if (w == nullptr) return -1;
  tb::GetDialogItem(w, item, &type, &h, &r);
  const auto y = static_cast<int16_t>(r.top + 1 + 8);
  const uint32_t mark = e2e::WindowPixel(w, tb::Point{y, static_cast<int16_t>(r.right - 40)});
  const uint32_t beside = e2e::WindowPixel(w, tb::Point{y, static_cast<int16_t>(r.right - 60)});
  return mark != beside ? 1 : 0;
}

// Runs each function once the program has taken what the one before posted, no dialog is up and
// the windows are drawn, then done.
void RunChain(Chain fns, size_t i, std::function<void()> done) {
  if (i == fns->size()) return done();
  e2e::AfterDialogs([fns, i, done] {
    e2e::AfterUpdates([fns, i, done] {
      (*fns)[i]();
      e2e::Then([fns, i, done] { RunChain(fns, i + 1, done); });
    });
  });
}

// Ann makes the project (members Ann and Ben) and signs in on the palette as a member, after the
// project's own mode refused her name; she draws a wall of her own, and her copy is killed while she
// is signed in, so that her reservation stays active.
// A wall drawn and the plan made a project of members Ann and Ben through Sharing's set-up
// command, its dialog filled by typing and clicking; the sign-in palette comes up next.
void MakeProjectOfThePlanByDialog(std::vector<Step>* steps, int backupEvery);
void MakeProjectByDialog(std::vector<Step>* steps) {
  DrawWall(steps, {0, 0}, {5, 0});
  MakeProjectOfThePlanByDialog(steps);
}

// The set-up alone, of the plan as it is. With backupEvery, the backup dialog (button 5) sets a
// backup at every that many sends.
void MakeProjectOfThePlanByDialog(std::vector<Step>* steps, int backupEvery) {
  steps->push_back([] {
    if (!e2e::ClickTool(1)) e2e::QuitByMenu();
  });
  steps->push_back([backupEvery] {
    if (backupEvery > 0) {
      tb::AnswerModal(kSetupDlg, {tb::ClickItem(6), tb::ClickItem(7), tb::ClickItem(7), tb::ClickItem(5), tb::ClickItem(1)});
    } else {
      tb::AnswerModal(kSetupDlg, {tb::ClickItem(6), tb::ClickItem(7), tb::ClickItem(7), tb::ClickItem(1)});
    }
    tb::AnswerModal(kProjectDataDlg, {tb::TypeIntoItem(6, "Tower"), tb::TypeIntoItem(7, kProjectPassword),
                                      tb::TypeIntoItem(9, kLeaderPassword), tb::ClickItem(1)});
    tb::AnswerModal(kMemberNameDlg, {tb::TypeIntoItem(4, "Ann"), tb::ClickItem(1)});
    tb::AnswerModal(kMemberNameDlg, {tb::TypeIntoItem(4, "Ben"), tb::ClickItem(1)});
    if (backupEvery > 0) {
      tb::AnswerModal(kBackupDlg, {tb::ClickItem(6), tb::TypeIntoItem(8, std::to_string(backupEvery)), tb::ClickItem(1)});
    }
    tb::AnswerModal(kCheckPasswordDlg, {tb::TypeIntoItem(6, kProjectPassword), tb::ClickItem(1)});
    tb::AnswerModal(kSaveDialog, {tb::TypeIntoItem(kSaveNameItem, kPlanName), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kSharingMenu, kNewProjectItem)) Finding("no menu item", kNewProjectItem);
    e2e::Pause(30);
  });
}

void AnnSignsInRun() {
  // The names of the project's files beside its plan, as this program's resources make them: a test
  // reads them from here (the test process itself must not open the resources, or every later run
  // it starts inherits them).
  Finding("admin file", AdminFileName(kPlanName));
  Finding("lock file", AdminLockName(kPlanName));
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      Finding("palette page", CohortixPageDlgId());
      // Under the project's own name the member's name is refused.
      TypeNameIntoPalette("Ann");
      // A control is tracked where the pointer is when its click is taken: the last click of a step.
      ClickPaletteItem(kPalModeProject);
    });
    palette->push_back([] {
      tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] {
      Finding("page after the refusal", CohortixPageDlgId());
      ClickPaletteItem(kPalModeMember);
    });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] {
      Finding("page of the stories", CohortixPageDlgId());
      Finding("Ann's story row marked", RowMarked(kPalStories));
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] {
      Finding("page of the sections", CohortixPageDlgId());
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] {
      Finding("page of the summary", CohortixPageDlgId());
      ClickPaletteItem(kPalNext);
    });
    RunChain(palette, 0, [] {
      Finding("palette after", CohortixPageDlgId());
      Finding("mode", ShareMode());
      Finding("member", CurMemberId());
      const CohortixInfo& info = Cohortix();
      const int32_t at = FindReserve(info.reserves, CurMemberId());
      Finding("reserved", at >= 0 ? 1 : 0);
      ReserveView v;
      if (at >= 0 && ReadReserveView(*info.reserves + at, GetHdlSize(info.reserves) - at, &v)) {
        Finding("reserved stories", static_cast<int64_t>(v.stories.size()));
        Finding("reserved layers", static_cast<int64_t>(v.layers.size()));
      }
      auto after = std::make_shared<std::vector<Step>>();
      // Sharing's member command shows the member list with her selected and her reservation.
      after->push_back(Menu(kSharingMenu, kNewProjectItem));
      after->push_back([] {
        e2e::WhenModalInFront(kMemberListDlg, [] {
          char text[256] = {};
          GetDItemText(5, text);
          Finding("member list label", text);
          GetDItemText(9, text);
          Finding("member information", text);
          GetDItemText(11, text);
          Finding("member list path", text);
          e2e::ClickModalItem(1);
        });
      });
      DrawWall(after.get(), {0, 3}, {5, 3});
      after->push_back([] {
        Finding("walls", Walls());
        e2e::NoteModals();
        kill(getpid(), SIGKILL);
      });
      RunSteps(after);
    });
  });
  RunSteps(steps);
}

// The palette's item rectangle (local), or an empty one.
tb::Rect PaletteItemRect(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  tb::Rect r{};
  int16_t type = 0;
  tb::Handle h = nullptr;
  if (w != nullptr) tb::GetDialogItem(w, item, &type, &h, &r);
  return r;
}

// The dark pixels the palette shows inside a local rectangle.
int64_t PaletteInk(tb::Rect r) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  int64_t ink = 0;
  for (int16_t y = r.top; w != nullptr && y < r.bottom; ++y) {
    for (int16_t x = r.left; x < r.right; ++x) {
      const uint32_t px = e2e::WindowPixel(w, tb::Point{y, x});
      if (((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF) < 3 * 96) ++ink;
    }
  }
  return ink;
}

// The palette made taller by a drag of its grow box on the page of the stories: its buttons and the
// page's bottom items follow the window's bottom and the two lists share the extra rows; the next
// page was laid out for the new height as well. Cancel, clicked where it went, closes the palette.
void PaletteGrowsRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      TypeNameIntoPalette("Ann");
      ClickPaletteItem(kPalModeMember);
    });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] {
      Finding("page of the stories", CohortixPageDlgId());
      tb::WindowPtr w = FindPaletteWin(kPalette);
      tb::Rect g{};
      if (w != nullptr) GetWinGlobalRect(w, &g);
      Finding("height before", g.bottom - g.top);
      const tb::Rect conflicts = PaletteItemRect(kPalConflicts);
      Finding("conflicts top before", conflicts.top);
      Finding("conflicts ink before", PaletteInk(conflicts));
      Finding("stories rows before", (PaletteItemRect(kPalStories).bottom - PaletteItemRect(kPalStories).top) / 16);
      Finding("layers top before", PaletteItemRect(kPalStories + 1).top);
      Finding("layers height before", PaletteItemRect(kPalStories + 1).bottom - PaletteItemRect(kPalStories + 1).top);
      const tb::Point grow{static_cast<int16_t>(g.bottom - 6), static_cast<int16_t>(g.right - 6)};
      tb::WindowPtr hit = nullptr;
      if (w == nullptr || tb::FindWindow(grow, &hit) != tb::inGrow || hit != w) {
        Finding("no grow box", "");
        return;
      }
      tb::ScriptDrag(grow, tb::Point{static_cast<int16_t>(grow.v + 96), grow.h}, 8);
    });
    palette->push_back([] {
      tb::WindowPtr w = FindPaletteWin(kPalette);
      tb::Rect g{};
      if (w != nullptr) GetWinGlobalRect(w, &g);
      Finding("height after", g.bottom - g.top);
      const tb::Rect conflicts = PaletteItemRect(kPalConflicts);
      Finding("conflicts top after", conflicts.top);
      Finding("conflicts ink after", PaletteInk(conflicts));
      // Where the button was, the taller layer list shows its empty rows.
      tb::Rect old = conflicts;
      tb::OffsetRect(&old, 0, -96);
      Finding("ink where the button was", PaletteInk(old));
      Finding("stories rows after", (PaletteItemRect(kPalStories).bottom - PaletteItemRect(kPalStories).top) / 16);
      Finding("layers top after", PaletteItemRect(kPalStories + 1).top);
      Finding("layers height after", PaletteItemRect(kPalStories + 1).bottom - PaletteItemRect(kPalStories + 1).top);
      Finding("next top after", PaletteItemRect(kPalNext).top);
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] {
      Finding("page of the sections", CohortixPageDlgId());
      Finding("section conflicts top", PaletteItemRect(53).top);
      Finding("section conflicts ink", PaletteInk(PaletteItemRect(53)));
      ClickPaletteItem(2);  // cancel, at the window's new bottom
    });
    palette->push_back([] {});
    RunChain(palette, 0, [] {
      Finding("palette after", CohortixPageDlgId());
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
  RunSteps(steps);
}

// Ben opens the project while Ann is signed in: an unknown name asks to join (declined); as Ben his
// page of stories marks the story and layers Ann holds; with nothing selected the marks go; Cancel
// leaves an empty new plan.
void BenSeesAnnsHoldRun() {
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kPlanName)});
  if (!e2e::ScriptMenuChoice(kSharingMenu, kOpenProjectItem)) Finding("no menu item", kOpenProjectItem);
  e2e::Then([] {
    e2e::Then([] {
      // The Open dialog's OK, clicked where it is.
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      Chain palette = std::make_shared<std::vector<std::function<void()>>>();
      palette->push_back([] {
        Finding("palette page", CohortixPageDlgId());
        tb::AnswerModal(kQuestionAlert, {tb::ClickItem(2)});
        TypeNameIntoPalette("Be");
        ClickPaletteItem(kPalNext);
      });
      palette->push_back([] {
        Finding("page after declining", CohortixPageDlgId());
        TypeIntoPalette(kPalName, "n");
        ClickPaletteItem(kPalNext);
      });
      palette->push_back([] {
        Finding("page of the stories", CohortixPageDlgId());
        Finding("story row marked", RowMarked(kPalStories));
        Finding("layer row marked", RowMarked(kPalStories + 1));
        // The conflicts of the selection, in their dialog.
        ClickPaletteItem(kPalConflicts);
        e2e::WhenModalInFront(kConflictsDlg, [] {
          char text[256] = {};
          GetDItemText(5, text);
          Finding("report", text);
          e2e::ClickModalItem(1);
        });
      });
      palette->push_back([] {
        // A click on the mark of the selected, marked story row explains that row alone.
        tb::WindowPtr w = FindPaletteWin(kPalette);
        tb::Rect r{};
        if (w == nullptr || !tb::GetDialogItemGlobalRect(w, kPalStories, &r)) {
          Finding("no palette item", kPalStories);
          return;
        }
        e2e::ClickAt(tb::Point{static_cast<int16_t>(r.top + 1 + 8), static_cast<int16_t>(r.right - 24)});
        e2e::Pause(tb::GetDblTime() + 1);
        e2e::WhenModalInFront(kRowConflictsDlg, [] {
          char text[256] = {};
          GetDItemText(5, text);
          Finding("row report", text);
          e2e::ClickModalItem(1);
        });
      });
      palette->push_back([] { ClickPaletteItem(27); });  // none
      palette->push_back([] {
        Finding("story row marked with nothing chosen", RowMarked(kPalStories));
        Finding("layer row marked with nothing chosen", RowMarked(kPalStories + 1));
        ClickPaletteItem(2);  // cancel
      });
      palette->push_back([] {});
      RunChain(palette, 0, [] {
        Finding("palette after", CohortixPageDlgId());
        Finding("mode", ShareMode());
        Finding("walls", Walls());
        Finding("held", std::filesystem::exists(gFolder + "/" + AdminLockName(kPlanName)) ? 1 : 0);
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

// Sharing > Open Shared Project with the project plan chosen in the Open dialog and its OK clicked
// where it is; atPalette runs once the dialogs have gone (the sign-in palette is up).
void OpenProjectByMenu(std::function<void()> atPalette) {
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kPlanName)});
  if (!e2e::ScriptMenuChoice(kSharingMenu, kOpenProjectItem)) Finding("no menu item", kOpenProjectItem);
  e2e::Then([atPalette] {
    e2e::Then([atPalette] {
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      e2e::AfterDialogs(atPalette);
    });
  });
}

// The palette gone through as the member of the name with what its pages propose (the current story,
// every layer): the name typed, the member mode chosen, Next on every page; beforeNext runs before
// the first Next (it answers the dialogs that Next brings). done runs once the palette has closed.
void SignInOnPalette(const std::string& name, std::function<void()> beforeNext, std::function<void()> done) {
  Chain palette = std::make_shared<std::vector<std::function<void()>>>();
  palette->push_back([name] {
    Finding("palette page", CohortixPageDlgId());
    TypeNameIntoPalette(name);
    ClickPaletteItem(kPalModeMember);
  });
  palette->push_back([beforeNext] {
    beforeNext();
    ClickPaletteItem(kPalNext);
  });
  for (int page = 0; page < 3; ++page) {
    palette->push_back([page] {
      if (page == 0) Finding("page of the stories", CohortixPageDlgId());
      ClickPaletteItem(kPalNext);
    });
  }
  RunChain(palette, 0, std::move(done));
}

constexpr int16_t kPalModeLeader = 9, kPalFullAccess = 19, kPalLeaderPassword = 24;

void DrawMarqueePolygon(std::vector<std::function<void()>>* steps, std::vector<Coord> corners);

// The palette gone through as the member of the name: the name typed, the member's mode chosen (as
// the leader also the leader password typed; with fullAccess its check box ticked, and Next signs in
// at once); else Next on every page with what they propose, the area (when given) drawn as a marquee
// on the stories page and, with partialCopy, the partial-copy box of the last page ticked. done runs
// once the palette has closed.
constexpr int16_t kPalPartialCopy = 58;
void PaletteSignIn(const std::string& name, bool leader, bool fullAccess, const Box* area, bool partialCopy,
                   std::function<void()> done) {
  Chain palette = std::make_shared<std::vector<std::function<void()>>>();
  palette->push_back([name, leader] {
    Finding("palette page", CohortixPageDlgId());
    TypeNameIntoPalette(name);
    ClickPaletteItem(leader ? kPalModeLeader : kPalModeMember);
  });
  if (leader) palette->push_back([] { TypeIntoPalette(kPalLeaderPassword, kLeaderPassword); });
  if (leader && fullAccess) palette->push_back([] { ClickPaletteItem(kPalFullAccess); });
  fullAccess = leader && fullAccess;
  palette->push_back([] { ClickPaletteItem(kPalNext); });
  if (!fullAccess) palette->push_back([] { Finding("page of the stories", CohortixPageDlgId()); });
  if (!fullAccess && area != nullptr) {
    DrawMarqueePolygon(palette.get(), {{area->xMin, area->yMin}, {area->xMax, area->yMin}, {area->xMax, area->yMax},
                                       {area->xMin, area->yMax}});
  }
  for (int page = 0; !fullAccess && page < 3; ++page) {
    if (page == 2 && partialCopy) {
      palette->push_back([] {
        Finding("page of the partial copy", CohortixPageDlgId());
        ClickPaletteItem(kPalPartialCopy);
      });
    }
    palette->push_back([] { ClickPaletteItem(kPalNext); });
  }
  RunChain(palette, 0, std::move(done));
}

void SignInAsLeaderOnPalette(const std::string& name, bool fullAccess, std::function<void()> done, const Box* area,
                             bool partialCopy) {
  PaletteSignIn(name, true, fullAccess, area, partialCopy, std::move(done));
}

std::string ProjectLog();

bool AdminLockExists() { return std::filesystem::exists(gFolder + "/" + AdminLockName(kPlanName)); }

// The signed-in member's state once the palette has closed, then a quit that signs out without
// sending.
void NoteSignInAndQuit() {
  e2e::AfterUpdates([] {
    Finding("palette after", CohortixPageDlgId());
    Finding("mode", ShareMode());
    Finding("member", CurMemberId());
    Finding("walls", Walls());
    Finding("log", ProjectLog());
    e2e::NoteModals();
    tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
    e2e::QuitByMenu();
  });
}

// Ann makes the project through the set-up dialog; while the sign-in palette holds the
// administration file her copy is killed.
void AnnKilledAtThePaletteRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    e2e::AfterDialogs([] {
      Finding("palette page", CohortixPageDlgId());
      Finding("held", AdminLockExists() ? 1 : 0);
      kill(getpid(), SIGKILL);
    });
  });
  RunSteps(steps);
}

// Ben opens the project whose hold a dead copy left: the hold is taken over at once and he signs in.
void BenTakesTheDeadHoldOverRun() {
  OpenProjectByMenu([] { SignInOnPalette("Ben", [] {}, NoteSignInAndQuit); });
}

// Ann, whose copy was killed while she was signed in, starts again and signs in as Ann: the caution
// alert asks whether to break the old sign-in (OK), and her reservation takes her wall again.
void AnnSignsInAgainRun() {
  OpenProjectByMenu([] {
    SignInOnPalette("Ann", [] { tb::AnswerModal(kQuestionAlert, {tb::ClickItem(1)}); }, NoteSignInAndQuit);
  });
}

// Ann makes the project, signs in on the palette and draws a wall. While her send dialog is up the
// administration file's name is taken by a folder that is not empty, so that the replace after the
// project plan's save fails: she is told, the written ".TMP" stays, nobody holds the project and
// the old file is as it was. Once the name is free again her next send goes through.
void ReplaceFailsAtTheSendRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    SignInOnPalette("Ann", [] {}, [] {
      auto after = std::make_shared<std::vector<Step>>();
      DrawWall(after.get(), {0, 3}, {5, 3});
      after->push_back([] {
        Finding("mode", ShareMode());
        Finding("log before", ProjectLog());
        if (!e2e::ScriptMenuChoice(kSharingMenu, kSendItem)) Finding("no menu item", kSharingMenu * 100 + kSendItem);
        e2e::WhenModalInFront(kSendDlg, [] {
          const std::string admin = gFolder + "/" + AdminFileName(kPlanName);
          std::error_code ec;
          std::filesystem::rename(admin, admin + ".away", ec);
          const bool blocked = !ec && std::filesystem::create_directory(admin, ec);
          std::ofstream(admin + "/inside") << "i";
          Finding("blocked", blocked ? 1 : 0);
          // The alert that tells of the failed replace, answered as it comes.
          tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
          e2e::ClickModalItem(1);
        });
      });
      after->push_back([] {
        e2e::AfterDialogs([] {
          const std::string admin = gFolder + "/" + AdminFileName(kPlanName);
          Finding("mode after the failed send", ShareMode());
          Finding("temporary kept", std::filesystem::exists(gFolder + "/" + AdminTempName(kPlanName)) ? 1 : 0);
          Finding("held after the failed send", AdminLockExists() ? 1 : 0);
          Finding("blocker kept", std::filesystem::exists(admin + "/inside") ? 1 : 0);
          e2e::NoteModals();
          // The name given back: the old file reads as it did before the send.
          std::error_code ec;
          std::filesystem::remove_all(admin, ec);
          std::filesystem::rename(admin + ".away", admin, ec);
          Finding("log after the failed send", ProjectLog());
        });
      });
      after->push_back(SendChanges());
      after->push_back([] {
        e2e::AfterDialogs([] {
          Finding("mode after the second send", ShareMode());
          Finding("temporary after the second send",
                  std::filesystem::exists(gFolder + "/" + AdminTempName(kPlanName)) ? 1 : 0);
          Finding("held after the second send", AdminLockExists() ? 1 : 0);
          Finding("log after the second send", ProjectLog());
          Finding("walls", Walls());
          e2e::NoteModals();
          tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
          e2e::QuitByMenu();
        });
      });
      RunStepsAfterDialogs(after);
    });
  });
  RunSteps(steps);
}

// ---- Two copies at the same time ----

// The folder where the two copies leave their markers for each other (beside the project folder).
std::string gMarkers;

void LeaveMarker(const std::string& name) {
  std::FILE* f = std::fopen((gMarkers + "/" + name).c_str(), "w");
  if (f != nullptr) std::fclose(f);
}

// Waits in real time (the copy's work stops meanwhile) until the other copy has left the marker;
// notes "marker never came" when it has not after two minutes.
bool WaitForMarker(const std::string& name) {
  for (int i = 0; i < 2400; ++i) {
    if (std::filesystem::exists(gMarkers + "/" + name)) return true;
    usleep(50000);
  }
  Finding("marker never came", name);
  return false;
}

// Waits in real time until the project log ends with the member's sign-out and nobody holds the
// project; notes "sign-out never came" after two minutes.
bool WaitForSignOut(const std::string& name) {
  const std::regex signedOut(name + ": \\(SIGNOUT\\) [^\n]+\n$");
  for (int i = 0; i < 2400; ++i) {
    if (!AdminLockExists() && std::regex_search(ProjectLog(), signedOut)) return true;
    usleep(50000);
  }
  Finding("sign-out never came", name);
  return false;
}

void DrawMarqueePolygon(std::vector<std::function<void()>>* steps, std::vector<Coord> corners);

// Sharing > Open Shared Project and the sign-in palette gone through by clicks as the member of the
// name: his area drawn as a marquee on the stories page (his story and every layer as proposed),
// Next on every page. Once the palette has closed, "member" is noted and then runs.
void OpenAndSignInOnPalette(const std::string& name, Box area, std::function<void()> then) {
  OpenProjectByMenu([name, area, then] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([name] {
      Finding("palette page", CohortixPageDlgId());
      TypeNameIntoPalette(name);
      ClickPaletteItem(kPalModeMember);
    });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] { Finding("page of the stories", CohortixPageDlgId()); });
    DrawMarqueePolygon(palette.get(), {{area.xMin, area.yMin}, {area.xMax, area.yMin}, {area.xMax, area.yMax}, {area.xMin, area.yMax}});
    for (int page = 0; page < 3; ++page) palette->push_back([] { ClickPaletteItem(kPalNext); });
    RunChain(palette, 0, [then] {
      Finding("palette after", CohortixPageDlgId());
      Finding("member", CurMemberId());
      then();
    });
  });
}

// The ink of Ben's wall in Ann's plan window, measured once the plan window is the current window
// with the wall's place in its drawing area (a run under load once found neither right after the
// receive's updates were drawn); a few passes of the loop at most, then what the last one measured.
constexpr int kInkPasses = 20;
void InkOfReceivedWallThen(int left, std::function<void()> next) {
  const int64_t ink = e2e::InkIn({1.0, -2.2}, {4.0, -1.8});
  if (ink < 0 && left > 0) {
    e2e::Then([left, next] { InkOfReceivedWallThen(left - 1, next); });
    return;
  }
  Finding("ink of his wall", ink);
  next();
}

// Ann's copy. She signs in, draws a wall in her area and sends it while Ben is signed in. Once he has
// received it she chooses Send again and keeps the send dialog up (her send holds the project)
// until Ben has tried to send; then she sends. When Ben's send has gone through she receives it.
void AnnBesideBenRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  steps->push_back([] { LeaveMarker("ann in"); });
  DrawWall(steps.get(), {0, 1.5}, {5, 1.5});
  steps->push_back([] {
    if (!WaitForMarker("ben in")) return e2e::QuitByMenu();
    SendChanges()();
  });
  steps->push_back([] {
    Finding("sent", Walls());
    LeaveMarker("ann sent");
  });
  steps->push_back([] {
    if (!WaitForMarker("ben received")) return e2e::QuitByMenu();
    if (!e2e::ScriptMenuChoice(kSharingMenu, kSendItem)) Finding("no menu item", kSharingMenu * 100 + kSendItem);
    e2e::WhenModalInFront(kSendDlg, [] {
      Finding("held during her send", AdminLockExists() ? 1 : 0);
      LeaveMarker("ann holds");
      WaitForMarker("ben refused");
      e2e::ClickModalItem(1);
    });
  });
  steps->push_back([] {
    Finding("second send mode", ShareMode());
    LeaveMarker("ann sent again");
  });
  // Once Ben has sent, he quits and signs out; her receive waits for his sign-out (which holds the
  // project while it runs).
  steps->push_back([] {
    if (!WaitForMarker("ben sent") || !WaitForSignOut("Ben")) return e2e::QuitByMenu();
    Menu(kSharingMenu, kReceiveItem)();
  });
  steps->push_back([] {
    e2e::AfterUpdates([] {
      Finding("received", Walls());
      InkOfReceivedWallThen(kInkPasses, [] {
        e2e::NoteModals();
        tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
        e2e::QuitByMenu();
      });
    });
  });
  OpenAndSignInOnPalette("Ann", AreaOf(kAnn), [steps] { RunStepsAfterDialogs(steps); });
}

// Ben's copy. He signs in once Ann is signed in, receives her wall, draws one in his area and sends
// while Ann's send holds the project: he is told who holds it, and his next send goes through.
void BenBesideAnnRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  steps->push_back([] { LeaveMarker("ben in"); });
  steps->push_back([] {
    if (!WaitForMarker("ann sent")) return e2e::QuitByMenu();
    Menu(kSharingMenu, kReceiveItem)();
  });
  steps->push_back([] {
    e2e::AfterUpdates([] {
      Finding("received", Walls());
      Finding("ink of her wall", e2e::InkIn({1.0, 1.3}, {4.0, 1.7}));
      LeaveMarker("ben received");
    });
  });
  DrawWall(steps.get(), {0, -2}, {5, -2});
  steps->push_back([] {
    if (!WaitForMarker("ann holds")) return e2e::QuitByMenu();
    e2e::NoteModals();
    // The note that the project is held; should the send not be refused, its dialog is answered.
    tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
    tb::AnswerModal(kSendDlg, {tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kSharingMenu, kSendItem)) Finding("no menu item", kSharingMenu * 100 + kSendItem);
    e2e::Pause(30);
  });
  steps->push_back([] {
    e2e::NoteModals();
    Finding("walls after the refusal", Walls());
    LeaveMarker("ben refused");
  });
  steps->push_back([] {
    if (!WaitForMarker("ann sent again")) return e2e::QuitByMenu();
    SendChanges()();
  });
  steps->push_back([] {
    Finding("sent", Walls());
    Finding("mode after the send", ShareMode());
    LeaveMarker("ben sent");
    e2e::NoteModals();
    tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
    e2e::QuitByMenu();
  });
  // He opens the project once Ann has signed in (her palette held it until then).
  if (!WaitForMarker("ann in")) return e2e::QuitByMenu();
  OpenAndSignInOnPalette("Ben", AreaOf(kBen), [steps] { RunStepsAfterDialogs(steps); });
}

// Every byte of the files in the folder, for a search of texts that must not be in them.
std::string FolderBytes(const std::string& folder) {
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::FILE* f = std::fopen(entry.path().c_str(), "rb");
    if (f == nullptr) continue;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) all.append(buf, n);
    std::fclose(f);
  }
  return all;
}

// Ann draws two walls, makes the plan a project through the set-up dialog and signs in on the palette
// as its leader with her area; she draws a wall inside it and sends it to Ben with a comment.
void LeaderRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {0, 0}, {5, 0});
  DrawWall(steps.get(), {0, 3}, {5, 3});
  MakeProjectOfThePlanByDialog(steps.get());
  steps->push_back([] {
    static const Box area = AreaOf(kAnn);
    SignInAsLeaderOnPalette("Ann", false, [] {
      Finding("mode", ShareMode());
      Finding("member", CurMemberId());
      auto after = std::make_shared<std::vector<Step>>();
      DrawWall(after.get(), {0, 1.5}, {5, 1.5});
      after->push_back([] { Finding("drawn", Walls()); });
      // The send goes to Ben with a comment, after the dialog refused her own name, a name nobody
      // has and a wrong password.
      after->push_back([] {
        tb::AnswerModal(kSendDlg, {tb::TypeIntoItem(4, "ann"), tb::ClickItem(1), tb::PauseModal(20),
                                   tb::TypeIntoItem(4, "Nobody"), tb::ClickItem(1), tb::PauseModal(20),
                                   tb::TypeIntoItem(4, "Ben"), tb::TypeIntoItem(6, "wrong"), tb::ClickItem(1),
                                   tb::PauseModal(20), tb::TypeIntoItem(6, ""), tb::TypeIntoItem(10, "Stair moved"),
                                   tb::ClickItem(1)});
        for (int k = 0; k < 3; ++k) tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kSharingMenu, kSendItem)) Finding("no menu item", kSendItem);
        e2e::Pause(30);
      });
      after->push_back([] {
        const std::string report = gFolder + "/" + ReportFileName(kPlanName);
        std::FILE* f = std::fopen(report.c_str(), "rb");
        std::string text;
        if (f != nullptr) {
          char buf[4096];
          for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
          std::fclose(f);
        }
        // Line ends as the file has them, compared as one form.
        text = std::regex_replace(text, std::regex("\r\n?"), "\n");
        Finding("report", text);
        Finding("sent", Walls());
        Finding("after send mode", ShareMode());
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
      RunStepsAfterDialogs(after);
    }, &area);
  });
  RunSteps(steps);
}

// Ben opens the project by the menu and signs in on the palette with his area; he receives, draws a
// wall of his own inside it and sends it.
void MemberRun() {
  OpenAndSignInOnPalette("Ben", AreaOf(kBen), [] {
    auto steps = std::make_shared<std::vector<Step>>();
    steps->push_back([] { Finding("project walls", Walls()); });
    steps->push_back(Menu(kSharingMenu, kReceiveItem));
    steps->push_back([] {
      Finding("received", Walls());
      Finding("after receive mode", ShareMode());
      e2e::AfterUpdates([] {
        Finding("ink of the sent wall", e2e::InkIn({1.0, 1.3}, {4.0, 1.7}));
        Finding("ink beside it", e2e::InkIn({1.0, 2.0}, {4.0, 2.4}));
      });
    });
    DrawWall(steps.get(), {0, -2}, {5, -2});
    steps->push_back(SendChanges());
    steps->push_back([] {
      Finding("sent", Walls());
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
    RunStepsAfterDialogs(steps);
  });
}

// Ann makes the project by the set-up dialog and signs in on the palette as its leader with her
// area, draws a wall, chooses Sharing > Send Changes, draws a second wall and quits with "Sign Out"
// (nothing more is sent): only the send carries her first wall into the project.
void SendAloneRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    static const Box area = AreaOf(kAnn);
    SignInAsLeaderOnPalette("Ann", false, [] {
      Finding("mode", ShareMode());
      auto after = std::make_shared<std::vector<Step>>();
      DrawWall(after.get(), {0, 1.5}, {2, 1.5});
      after->push_back(SendChanges());
      after->push_back([] { Finding("sent", Walls()); });
      DrawWall(after.get(), {3.5, 1.5}, {5.5, 1.5});
      after->push_back([] {
        Finding("drawn after the send", Walls());
        tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
      RunStepsAfterDialogs(after);
    }, &area);
  });
  RunSteps(steps);
}

// Ben opens the project by the menu, signs in on the palette with his area and receives: the plan he
// sees holds Ann's sent wall, drawn.
void ReceiveTheSendRun() {
  OpenAndSignInOnPalette("Ben", AreaOf(kBen), [] {
    auto steps = std::make_shared<std::vector<Step>>();
    steps->push_back(Menu(kSharingMenu, kReceiveItem));
    steps->push_back([] {
      Finding("received", Walls());
      e2e::AfterUpdates([] {
        Finding("ink of the sent wall", e2e::InkIn({0.3, 1.3}, {1.7, 1.7}));
        Finding("ink of the unsent wall", e2e::InkIn({3.8, 1.3}, {5.2, 1.7}));
        tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
        e2e::QuitByMenu();
      });
    });
    RunStepsAfterDialogs(steps);
  });
}

// ---- Linked views in the project's report ----

constexpr int16_t kSaveAsDialog = 175, kDrawingKind = 32, kFileMenuId = 129, kSaveAsItem = 7;
constexpr int16_t kSaveSpecialItem = 8, kSaveSpecialMenu = 150, kLinkedViewsItem = 2;
constexpr int16_t kLinkDialog = 2100, kLinkList = 5, kLinkRemove = 6, kLinkUpdate = 7;

// The save dialog's kind row of the drawing kind.
std::string DrawingTypeRow() {
  int16_t kind = kDrawingKind;
  char name[32] = "";
  GetFileKindInfo(kind, name, nullptr, nullptr, nullptr, nullptr);
  char filter[512] = "";
  if (!AddFilterEntry(&kind, 1, name, filter, sizeof filter)) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

std::string ReportText() {
  const std::string report = gFolder + "/" + ReportFileName(kPlanName);
  std::string text;
  if (std::FILE* f = std::fopen(report.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return std::regex_replace(text, std::regex("\r\n?"), "\n");
}

// Ann, the leader, signs in and saves the plan as a drawing (a link is added); in the linked views
// dialog she updates every link, selects the row and removes it. She quits with "Sign Out".
void LinkEventsRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {0, 0}, {5, 0});
  MakeProjectOfThePlanByDialog(steps.get());
  steps->push_back([] {
    static const Box area = AreaOf(kAnn);
    SignInAsLeaderOnPalette("Ann", false, [] {
      Finding("signed in", ShareMode() == 'C' && CurMemberId() == kAnn ? 0 : -1);
      auto steps = std::make_shared<std::vector<Step>>();
      steps->push_back([] {
        Finding("mode", ShareMode());
      });
      steps->push_back([] {
        tb::AnswerModal(kSaveAsDialog, {tb::PickComboRow(w32::kCtlTypeList, DrawingTypeRow()),
                                      tb::TypeIntoItem(2003, "linked"), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kFileMenuId, kSaveAsItem)) Finding("no save as item", "");
        e2e::Pause(30);
      });
      steps->push_back([] {
        Finding("links after save", LinkedViewCount());
        char path[300] = "";
        if (LinkedViewCount() > 0) GetLinkAliasPath(0, path);
        Finding("link path", path);
        Finding("report after save", ReportText());
        tb::AnswerModal(kLinkDialog, {tb::ClickItem(kLinkUpdate), tb::PauseModal(20), tb::ClickItemAt(kLinkList, 10, 6),
                                      tb::ClickItem(kLinkRemove), tb::ClickItem(1)});
        if (!e2e::ScriptSubmenuChoice(kFileMenuId, kSaveSpecialItem, kSaveSpecialMenu, kLinkedViewsItem)) {
          Finding("no linked views item", "");
        }
        e2e::Pause(30);
      });
      steps->push_back([] {
        Finding("links after dialog", LinkedViewCount());
        Finding("report", ReportText());
        e2e::NoteModals();
        tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
        e2e::QuitByMenu();
      });
      RunStepsAfterDialogs(steps);
    }, &area);
  });
  RunSteps(steps);
}

// What the administration file holds, read in a child process: the names of the project's files come
// from the program's file kinds, which the reader takes from the resources, and a test process that
// read them would hand the resources it took to the runs it starts later (the program runs are
// forked from it), whatever folder a later test names for them.
struct AdminSnapshot {
  int16_t read = -1;
  bool admExists = false, lockExists = false;
  AdminFileHeader header{};
  int32_t memberBytes = 0;
  MemberRec recs[4]{};
  int used = 0;
  int32_t reserveBytes = 0;
  int16_t reserveOwners[8]{};  // the owners of the first reservations, in their order
  char log[2048]{};           // the project log's start
};

AdminSnapshot ReadAdminInChild(bool readFile) {
  AdminSnapshot snap;
  int fds[2];
  if (pipe(fds) != 0) return snap;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    AdminSnapshot s;
    s.admExists = std::filesystem::exists(gFolder + "/" + AdminFileName(kPlanName));
    s.lockExists = std::filesystem::exists(gFolder + "/" + AdminLockName(kPlanName));
    if (readFile) {
      tb::Handle slots = NewHdl(0), members = NewHdl(0), reserves = NewHdl(0), log = NewHdl(0);
      AdminHold holder;
      s.read = ReadAdminFileIn(gFolder, kPlanName, &s.header, AdminLists{slots, nullptr, members, reserves, log}, 0,
                               0, "test", &holder);
      if (s.read == kAdmOk) {
        for (int i = 1; i < kSlotCount; ++i) s.used += reinterpret_cast<UserSlotRec*>(*slots)[i].slot != 0 ? 1 : 0;
        s.memberBytes = GetHdlSize(members);
        const size_t n = std::min(sizeof s.recs, static_cast<size_t>(std::max<int32_t>(s.memberBytes, 0)));
        std::memcpy(s.recs, *members, n);
        s.reserveBytes = GetHdlSize(reserves);
        int k = 0;
        for (int32_t at = 0; k < 8;) {
          const int32_t size = ReservationRecSize(reserves, at);
          if (size == 0) break;
          ReserveRec r;
          std::memcpy(&r, *reserves + at, sizeof r);
          s.reserveOwners[k++] = r.owner;
          at += size;
        }
        const size_t logged = std::min(sizeof s.log - 1, static_cast<size_t>(std::max<int32_t>(GetHdlSize(log), 0)));
        if (logged > 0) std::memcpy(s.log, *log, logged);
      }
      DisposeHdl(slots);
      DisposeHdl(members);
      DisposeHdl(reserves);
      DisposeHdl(log);
    }
    const ssize_t w = write(fds[1], &s, sizeof s);
    _exit(w == static_cast<ssize_t>(sizeof s) ? 0 : 1);
  }
  close(fds[1]);
  if (pid > 0) {
    size_t got = 0;
    auto* out = reinterpret_cast<char*>(&snap);
    while (got < sizeof snap) {
      const ssize_t n = read(fds[0], out + got, sizeof snap - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != sizeof snap) snap = AdminSnapshot{};
  }
  close(fds[0]);
  return snap;
}

// A run's result through a file: each field as its length, a colon and its bytes.
void PutField(std::string* out, const std::string& field) { *out += std::to_string(field.size()) + ":" + field; }

bool TakeField(const std::string& in, size_t* at, std::string* field) {
  const size_t colon = in.find(':', *at);
  if (colon == std::string::npos || colon == *at || colon - *at > 12) return false;
  const std::string digits = in.substr(*at, colon - *at);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const size_t n = std::stoul(digits);
  if (n > in.size() - colon - 1) return false;
  *field = in.substr(colon + 1, n);
  *at = colon + 1 + n;
  return true;
}

std::string ResultBytes(const e2e::RunResult& r) {
  std::string out;
  for (const std::string& f : {std::to_string(r.exited), std::to_string(r.exitStatus), std::to_string(r.signal),
                               std::to_string(r.timedOut), r.home, r.screenPng, r.errText,
                               std::to_string(r.findings.size())}) {
    PutField(&out, f);
  }
  for (const auto& [key, value] : r.findings) {
    PutField(&out, key);
    PutField(&out, value);
  }
  return out;
}

bool ResultFromBytes(const std::string& in, e2e::RunResult* r) {
  size_t at = 0;
  std::string f[8];
  for (std::string& field : f) {
    if (!TakeField(in, &at, &field)) return false;
  }
  r->exited = f[0] == "1";
  r->exitStatus = std::atoi(f[1].c_str());
  r->signal = std::atoi(f[2].c_str());
  r->timedOut = f[3] == "1";
  r->home = f[4];
  r->screenPng = f[5];
  r->errText = f[6];
  const size_t n = std::strtoul(f[7].c_str(), nullptr, 10);
  for (size_t i = 0; i < n; ++i) {
    std::string key, value;
    if (!TakeField(in, &at, &key) || !TakeField(in, &at, &value)) return false;
    r->findings.emplace_back(key, value);
  }
  return true;
}


}  // namespace

// The fixture has the file's namespace (not an unnamed one) since tests outside the unnamed
// namespaces below derive from it.
class SharedProjectProgram : public e2e::ProgramTest {
 protected:
  // Copies of the program running at the same time, one per scenario, each in a fresh HOME of its
  // own; waits for the end of all. The results in the scenarios' order; the fixture keeps them as it
  // keeps a run's. Each copy is started by a helper process of its own (a fork of this one-threaded
  // test process, which runs the copy as Run does and hands its result back in a file): forking the
  // copies from threads of the test could leave a copy with a lock another thread held. The copies
  // meet only through the project folder and the markers they leave.
  // homes, when given, names each copy's HOME instead (copies that share one read the same
  // preferences, as one user's copies do).
  std::vector<e2e::RunResult> RunTogether(const std::vector<e2e::Scenario>& scenarios, const e2e::RunOptions& options,
                                          const std::vector<std::string>& homes = {}) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    e2e::RunOptions own = options;
    own.home.clear();
    std::vector<e2e::RunResult> results(scenarios.size());
    std::vector<pid_t> helpers;
    std::vector<std::string> files;
    for (size_t i = 0; i < scenarios.size(); ++i) {
      files.push_back(TestOutputPath("together-result-" + std::to_string(i + 1) + "-" + std::to_string(getpid())));
      std::fflush(stdout);
      std::fflush(stderr);
      const pid_t pid = fork();
      if (pid == 0) {
        if (i < homes.size()) own.home = homes[i];
        const std::string bytes = ResultBytes(e2e::RunProgram(name + "-" + std::to_string(i + 1), scenarios[i], own));
        std::FILE* f = std::fopen(files[i].c_str(), "wb");
        const bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f != nullptr) std::fclose(f);
        _exit(ok ? 0 : 1);
      }
      helpers.push_back(pid);
    }
    for (size_t i = 0; i < helpers.size(); ++i) {
      int status = 0;
      if (helpers[i] > 0) waitpid(helpers[i], &status, 0);
      std::string bytes;
      if (std::FILE* f = std::fopen(files[i].c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
      }
      std::remove(files[i].c_str());
      if (!ResultFromBytes(bytes, &results[i])) results[i].errText = "the copy's helper gave no result";
    }
    runs_.insert(runs_.end(), results.begin(), results.end());
    return results;
  }
};

TEST_F(SharedProjectProgram, TheLeadersWallsReachTheOtherMemberThroughTheProjectPlan) {
  gFolder = e2e::NewHome("shared-project");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult a = Run(LeaderRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  ASSERT_EQ(a.Int("mode"), 'C') << a.Describe();
  EXPECT_EQ(a.Int("member"), kAnn) << a.Describe();
  // The leader's own wall is his; the plan's walls stay free.
  EXPECT_EQ(a.Get("drawn"), "(0.0 0.0)-(5.0 0.0)/0 (0.0 3.0)-(5.0 3.0)/0 (0.0 1.5)-(5.0 1.5)/2 ") << a.Describe();
  EXPECT_EQ(a.Get("sent"), a.Get("drawn")) << a.Describe();
  EXPECT_EQ(a.Int("after send mode"), 'C') << a.Describe();
  // The send dialog: her own name, an unknown one and a wrong password were refused, each with its
  // alert; the report names the addressee and holds the comment.
  std::vector<std::string> refusals;
  for (const std::string& m : a.All("modal")) {
    for (const char* text : {"addressed to yourself", "not in the project's member list", "password is not right"}) {
      if (m.find(text) != std::string::npos) refusals.push_back(text);
    }
  }
  EXPECT_EQ(refusals, (std::vector<std::string>{"addressed to yourself", "not in the project's member list",
                                                "password is not right"}))
      << a.Describe();
  EXPECT_TRUE(std::regex_search(a.Get("report"), std::regex("Ann:\n\tSent changes [^\n]+\n\tAddressed to Ben\n"
                                                             "\tSign-in / sends: [0-9]+ / 1\nStair moved\n\n")))
      << a.Get("report");
  EXPECT_TRUE(std::filesystem::exists(gFolder + "/" + kPlanName));
  EXPECT_FALSE(ReadAdminInChild(false).lockExists) << "the hold ended";

  const e2e::RunResult b = Run(MemberRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_EQ(b.Int("palette after"), 0) << b.Describe();
  ASSERT_EQ(b.Int("member"), kBen) << b.Describe();
  // The leader signed out when his run quit: his wall is free in the project plan.
  EXPECT_EQ(b.Get("project walls"), "(0.0 0.0)-(5.0 0.0)/0 (0.0 3.0)-(5.0 3.0)/0 (0.0 1.5)-(5.0 1.5)/0 ") << b.Describe();
  EXPECT_EQ(b.Get("received"), b.Get("project walls")) << b.Describe();
  EXPECT_EQ(b.Int("after receive mode"), 'C') << b.Describe();
  EXPECT_GT(b.Int("ink of the sent wall"), 50) << b.Describe();
  EXPECT_EQ(b.Int("ink beside it"), 0) << b.Describe();
  EXPECT_NE(b.Get("sent").find("(0.0 -2.0)-(5.0 -2.0)/3"), std::string::npos) << b.Describe();

  // Both have signed out: the administration file holds no slot in use, and no hold.
  const AdminSnapshot snap = ReadAdminInChild(true);
  ASSERT_EQ(snap.read, kAdmOk);
  ASSERT_GE(snap.memberBytes, 3 * static_cast<int32_t>(sizeof(MemberRec)));
  EXPECT_EQ(snap.used, 0);
  const MemberRec* recs = snap.recs;
  EXPECT_EQ(recs[1].signedIn + recs[2].signedIn, 0);
  EXPECT_EQ(recs[1].sendCount, 1) << "the leader's one send";
  EXPECT_EQ(recs[1].addressee, kBen) << "her send went to Ben";
  EXPECT_EQ(recs[2].addressee, 0) << "his went to nobody";
  EXPECT_EQ(recs[2].sendCount, 1) << "the member's one send";
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, ASendAloneCarriesTheChangeToTheOtherMember) {
  gFolder = e2e::NewHome("shared-send");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult a = Run(SendAloneRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  ASSERT_EQ(a.Int("mode"), 'C') << a.Describe();
  EXPECT_EQ(a.Get("sent"), "(0.0 0.0)-(5.0 0.0)/0 (0.0 1.5)-(2.0 1.5)/2 ") << a.Describe();
  EXPECT_EQ(a.Get("drawn after the send"), a.Get("sent") + "(3.5 1.5)-(5.5 1.5)/2 ") << a.Describe();
  EXPECT_FALSE(ReadAdminInChild(false).lockExists) << "the hold ended";

  const e2e::RunResult b = Run(ReceiveTheSendRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  ASSERT_EQ(b.Int("member"), kBen) << b.Describe();
  // Her sent wall is in his plan, free since she signed out; the wall she drew after it is not.
  EXPECT_EQ(b.Get("received"), "(0.0 0.0)-(5.0 0.0)/0 (0.0 1.5)-(2.0 1.5)/0 ") << b.Describe();
  EXPECT_GT(b.Int("ink of the sent wall"), 50) << b.Describe();
  EXPECT_EQ(b.Int("ink of the unsent wall"), 0) << b.Describe();

  // Her one send is the menu's: the sign-out sent nothing more.
  const AdminSnapshot snap = ReadAdminInChild(true);
  ASSERT_EQ(snap.read, kAdmOk);
  ASSERT_GE(snap.memberBytes, 3 * static_cast<int32_t>(sizeof(MemberRec)));
  EXPECT_EQ(snap.recs[1].sendCount, 1) << "Ann's one send";
  EXPECT_EQ(snap.recs[2].sendCount, 0) << "Ben sent nothing";
  EXPECT_EQ(snap.used, 0);
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, TheReportTellsOfALinkedViewAddedUpdatedAndRemoved) {
  gFolder = e2e::NewHome("shared-links");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult r = Run(LinkEventsRun, quick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("signed in"), 0) << r.Describe();
  ASSERT_EQ(r.Int("mode"), 'C') << r.Describe();
  ASSERT_EQ(r.Int("links after save"), 1) << r.Describe();
  const std::string path = r.Get("link path");
  ASSERT_NE(path.find("linked"), std::string::npos) << r.Describe();
  EXPECT_EQ(r.Int("links after dialog"), 0) << r.Describe();
  // Each event is its own entry under her name, the added and the removed link with its file.
  const std::string added = "Ann:\n\tLinked view added: [^\n]+\n\t\t" + std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + "\n\n";
  EXPECT_TRUE(std::regex_search(r.Get("report after save"), std::regex(added + "$"))) << r.Get("report after save");
  const std::string removed = std::regex_replace(added, std::regex("added"), "removed");
  EXPECT_TRUE(std::regex_search(r.Get("report"), std::regex(added + "Ann:\n\tLinked views updated [^\n]+\n\n" + removed + "$")))
      << r.Get("report");
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, ASignOutSendFreesTheWallsAndAFullProjectRefusesTheSignIn) {
  gFolder = e2e::NewHome("shared-full");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(SignOutSendRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  ASSERT_EQ(a.Int("mode"), 'C') << a.Describe();
  EXPECT_EQ(a.Int("member"), kAnn) << a.Describe();
  EXPECT_EQ(a.Int("leader"), 1) << "signed in as the leader" << a.Describe();
  EXPECT_EQ(a.Get("drawn"), "(0.0 0.0)-(5.0 0.0)/2 (0.0 3.0)-(5.0 3.0)/2 ") << a.Describe();
  EXPECT_EQ(a.Int("after sign-out mode"), 0) << a.Describe();
  EXPECT_EQ(a.Get("after sign-out walls"), "") << "a new empty plan" << a.Describe();
  const AdminSnapshot signedOut = ReadAdminInChild(true);
  EXPECT_NE(std::string(signedOut.log).find("Ann: (SIGNIN) (LEADER) "), std::string::npos) << signedOut.log;
  {
    // In a child: the administration file's reading opens the program's resources, which the
    // later runs of this test process would inherit.
    const pid_t pid = fork();
    if (pid == 0) _exit(TakeEverySlot() ? 0 : 1);
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }

  const e2e::RunResult b = Run(FullProjectRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_EQ(b.Get("project walls"), "(0.0 0.0)-(5.0 0.0)/0 (0.0 3.0)-(5.0 3.0)/0 ") << b.Describe();
  EXPECT_NE(b.Int("mode"), 'C') << b.Describe();
  EXPECT_EQ(b.Int("member"), 0) << b.Describe();
  bool told = false;
  for (const std::string& m : b.All("modal")) told = told || m.find("All 100 sign-in places") != std::string::npos;
  EXPECT_TRUE(told) << b.Describe();
  const AdminSnapshot refused = ReadAdminInChild(true);
  EXPECT_FALSE(refused.lockExists) << "no hold is left";
  ASSERT_EQ(refused.read, kAdmOk);
  EXPECT_EQ(refused.header.holdReason, 0) << "no mark is left";
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, APartialCopyKeepsOnlyTheMembersElementsAndAReceiveBringsTheOthersBack) {
  gFolder = e2e::NewHome("shared-partial");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult r = Run(PartialCopyRun, quick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("mode"), 'C') << r.Describe();
  EXPECT_EQ(r.Int("page of the partial copy"), 1333) << r.Describe();
  EXPECT_EQ(r.Get("partial walls"), "") << r.Describe();
  EXPECT_EQ(r.Int("partial flag"), 1) << r.Describe();
  EXPECT_GE(r.Int("partial camera paths"), 1) << "the camera path stays valid" << r.Describe();
  EXPECT_EQ(r.Get("received walls"), "(0.0 0.0)-(5.0 0.0)/0 ") << r.Describe();
  EXPECT_EQ(r.Int("received flag"), 0) << r.Describe();
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, AReceiveChosenWithTheSectionWindowInFrontWorksOnThePlanAndKeepsTheSection) {
  gFolder = e2e::NewHome("shared-section");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult r = Run(SectionReceiveRun, quick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("markers"), 1) << r.Describe();
  ASSERT_EQ(r.Int("signed in"), 0) << r.Describe();
  ASSERT_EQ(r.Int("front before receive"), kSectionWinKind) << r.Describe();
  ASSERT_EQ(r.Int("symbols before receive"), 2) << r.Describe();
  // The receive was done: her member record has its receive time, and no alert came.
  ASSERT_EQ(r.Int("received before"), 0) << r.Describe();
  EXPECT_EQ(r.Int("alerts of the receive"), 0) << "the receive merged the plan\n" << r.Describe();
  EXPECT_EQ(r.Int("received after"), 1) << r.Describe();
  EXPECT_EQ(r.Int("mode after receive"), 'C') << r.Describe();
  EXPECT_EQ(r.Int("plan walls after receive"), 2) << r.Describe();
  // The section window, a marker she does not hold, shows the received plan's section: the same two
  // walls, in front.
  EXPECT_FALSE(r.Has("no section item")) << r.Describe();
  EXPECT_EQ(r.Int("front after receive"), kSectionWinKind) << r.Describe();
  EXPECT_EQ(r.Int("symbols after receive"), r.Int("symbols before receive")) << r.Describe();
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, AReceiveShowsAnOpenSectionOfAMarkerSheDoesNotHoldAsTheReceivedPlanHasIt) {
  gFolder = e2e::NewHome("shared-stale");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult r = Run(StaleSectionReceiveRun, quick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("markers"), 1) << r.Describe();
  ASSERT_EQ(r.Int("signed in"), 0) << r.Describe();
  ASSERT_FALSE(r.Has("no section item") || r.Has("no visible plan") || r.Has("no grow box")) << r.Describe();
  ASSERT_EQ(r.Int("symbols when opened"), 2) << r.Describe();
  ASSERT_EQ(r.Int("plan walls drawn"), 3) << r.Describe();
  ASSERT_EQ(r.Int("front before receive"), kPlanWinKind) << r.Describe();
  EXPECT_EQ(r.Int("mode after receive"), 'C') << r.Describe();
  EXPECT_EQ(r.Int("plan walls after receive"), 3) << r.Describe();
  // One window of the section, not in front (the plan is, or the rebuild's report), showing the
  // received plan's three walls below the plan window.
  EXPECT_NE(r.Int("front after receive"), kSectionWinKind) << r.Describe();
  EXPECT_EQ(r.Int("section windows"), 1) << r.Describe();
  EXPECT_EQ(r.Int("bands after receive"), 3) << r.Describe();
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, OpeningTheProjectFromTheSharingMenuAndOnlyLookingViewsIt) {
  gFolder = e2e::NewHome("shared-open");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 90;
  // The runs start in the HOME that holds the project, where the Save and Open dialogs start.
  quick.home = gFolder;
  const e2e::RunResult a = Run(MakeProjectRun, quick);
  ASSERT_EQ(a.Int("made"), 1) << a.Describe();
  const e2e::RunResult b = Run(OpenByMenuRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_FALSE(b.Has("no open dialog")) << b.Describe();
  EXPECT_EQ(b.Int("palette page"), 1330) << b.Describe();
  EXPECT_EQ(b.Int("held while the palette is up"), 1) << b.Describe();
  EXPECT_FALSE(b.Has("no palette item")) << b.Describe();
  EXPECT_EQ(b.Int("mode"), 'V') << b.Describe();
  EXPECT_EQ(b.Get("walls"), "(0.0 0.0)-(5.0 0.0)/0 ") << b.Describe();
  EXPECT_GT(b.Int("ink of the wall"), 50) << b.Describe();
  EXPECT_EQ(b.Int("held"), 0) << b.Describe();
}

TEST_F(SharedProjectProgram, FullAccessSignsInWithoutAReservationAndSendsWithoutAMerge) {
  gFolder = e2e::NewHome("shared-no-record");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 90;
  quick.home = gFolder;
  const e2e::RunResult made = Run(MakeProjectRun, quick);
  ASSERT_EQ(made.Int("made"), 1) << made.Describe();
  const e2e::RunResult refused = Run(NoRecordRun, quick);
  EXPECT_TRUE(refused.exited && refused.exitStatus == 0) << refused.Describe();
  ASSERT_EQ(refused.Int("opened"), kOpenProjectOk) << refused.Describe();
  EXPECT_EQ(refused.Int("without a record"), -1) << refused.Describe();
  EXPECT_EQ(refused.Int("held after the refusal"), 0) << refused.Describe();
  EXPECT_NE(refused.Int("mode"), 'C') << refused.Describe();
  EXPECT_EQ(refused.Int("mode with full access"), 'C') << refused.Describe();
  EXPECT_EQ(refused.Int("full access"), 1) << refused.Describe();
  for (const std::string& m : refused.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m << refused.Describe();
  std::filesystem::remove_all(gFolder);

  gFolder = e2e::NewHome("shared-full-access");
  ASSERT_FALSE(gFolder.empty());
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(FullAccessRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  ASSERT_EQ(a.Int("mode"), 'C') << a.Describe();
  EXPECT_EQ(a.Int("full access"), 1) << a.Describe();
  // Full access takes every free element at the sign-in; a receive reads nothing and logs nothing.
  EXPECT_EQ(a.Get("received"), "(0.0 0.0)-(5.0 0.0)/2 (0.0 3.0)-(5.0 3.0)/2 ") << a.Describe();
  const std::string before = a.Get("log before the receive");
  EXPECT_NE(before.find("Ann: (SIGNIN) (FULL_ACCES) "), std::string::npos) << before;
  EXPECT_EQ(a.Get("log after the receive"), before) << a.Describe();
  EXPECT_EQ(a.Get("sent"), "(0.0 0.0)-(5.0 0.0)/2 (0.0 3.0)-(5.0 3.0)/2 ") << a.Describe();
  EXPECT_NE(a.Get("log after the send").find("Ann: (SEND_CH) ", before.size()), std::string::npos) << a.Describe();
  for (const std::string& m : a.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m << a.Describe();
  // The project plan as the next member opens it: the send's wall, freed by the sign-out on quit.
  const e2e::RunResult b = Run(ViewProjectRun, quick);
  EXPECT_EQ(b.Get("project walls"), "(0.0 0.0)-(5.0 0.0)/0 (0.0 3.0)-(5.0 3.0)/0 ") << b.Describe();
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, TheSetUpDialogMakesThePlanASharedProjectInTheChosenFolder) {
  gFolder = e2e::NewHome("shared-new");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 90;
  quick.home = gFolder;
  const e2e::RunResult r = Run(NewProjectByMenuRun, quick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no menu item")) << r.Describe();
  EXPECT_EQ(r.Int("palette page"), 1330) << r.Describe();
  EXPECT_EQ(r.Int("palette after"), 0) << "the palette closed" << r.Describe();
  EXPECT_EQ(r.Int("mode"), 'V') << r.Describe();
  EXPECT_EQ(r.Get("project name"), kPlanName) << r.Describe();
  EXPECT_EQ(r.Get("title"), "Tower") << "the window shows the project plan's name" << r.Describe();
  EXPECT_EQ(r.Get("walls"), "(0.0 0.0)-(5.0 0.0)/0 ") << r.Describe();
  bool incomplete = false, wrong = false;
  for (const std::string& m : r.All("modal")) {
    incomplete = incomplete || m.find("both passwords need") != std::string::npos;
    wrong = wrong || m.find("password is not right") != std::string::npos;
  }
  EXPECT_TRUE(incomplete) << r.Describe();
  EXPECT_TRUE(wrong) << r.Describe();

  ASSERT_TRUE(std::filesystem::exists(gFolder + "/" + kPlanName));
  const AdminSnapshot snap = ReadAdminInChild(true);
  ASSERT_EQ(snap.read, kAdmOk);
  ASSERT_EQ(snap.memberBytes, 2 * static_cast<int32_t>(sizeof(MemberRec)));
  const AdminFileHeader& header = snap.header;
  const MemberRec* recs = snap.recs;
  EXPECT_STREQ(recs[0].name, "Tower");
  EXPECT_EQ(recs[0].memberId, 1);
  EXPECT_EQ(recs[0].newMembersJoin, 1);
  EXPECT_EQ(recs[0].addressee, 2) << "the highest member id";
  EXPECT_STREQ(recs[1].name, "Ann");
  EXPECT_EQ(recs[1].memberId, 2);
  EXPECT_EQ(recs[1].unused0, 0x4D454D42u);
  EXPECT_TRUE(VerifyPassword(recs[0].password, recs[0].pwSalt, recs[0].pwFormat, kProjectPassword));
  EXPECT_FALSE(VerifyPassword(recs[0].password, recs[0].pwSalt, recs[0].pwFormat, "wrong"));
  EXPECT_TRUE(VerifyPassword(header.paletteText, header.pwSalt, header.pwFormat, kLeaderPassword));
  EXPECT_FALSE(VerifyPassword(header.paletteText, header.pwSalt, header.pwFormat, kProjectPassword));
  // The passwords are kept only as hashes, and no run output holds them.
  const std::string bytes = FolderBytes(gFolder);
  EXPECT_EQ(bytes.find(kProjectPassword), std::string::npos);
  EXPECT_EQ(bytes.find(kLeaderPassword), std::string::npos);
  EXPECT_EQ(r.Describe().find(kProjectPassword), std::string::npos);
}

TEST_F(SharedProjectProgram, ASetUpThatNobodyMayJoinNeedsAMember) {
  gFolder = e2e::NewHome("shared-nobody");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 90;
  quick.home = gFolder;
  const e2e::RunResult r = Run(NobodyMayJoinRun, quick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("mode"), 0) << r.Describe();
  bool told = false, asked = false;
  for (const std::string& m : r.All("modal")) {
    told = told || m.find("needs at least one member") != std::string::npos;
    asked = asked || m.find("D 1313") != std::string::npos;
  }
  EXPECT_TRUE(told) << r.Describe();
  EXPECT_FALSE(asked) << "the refused OK asks no password" << r.Describe();
  EXPECT_FALSE(std::filesystem::exists(gFolder + "/" + kPlanName));
  EXPECT_FALSE(ReadAdminInChild(false).admExists);
}

TEST_F(SharedProjectProgram, ThePaletteGrownTallerGivesItsListsTheRowsAndKeepsItsButtonsAtTheBottom) {
  gFolder = e2e::NewHome("shared-palette-grow");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult r = Run(PaletteGrowsRun, quick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no palette item")) << r.Describe();
  ASSERT_FALSE(r.Has("no grow box")) << r.Describe();
  EXPECT_EQ(r.Int("page of the stories"), 1331) << r.Describe();
  EXPECT_EQ(r.Int("height after") - r.Int("height before"), 96) << r.Describe();
  EXPECT_EQ(r.Int("conflicts top after") - r.Int("conflicts top before"), 96) << r.Describe();
  EXPECT_GT(r.Int("conflicts ink before"), 20) << r.Describe();
  EXPECT_GT(r.Int("conflicts ink after"), 20) << "the button is drawn where it went" << r.Describe();
  EXPECT_EQ(r.Int("ink where the button was"), 0) << r.Describe();
  // The lists share their 3 + 6 rows and the 6 rows of the extra height by their numbers of rows:
  // one story against the new plan's dozen layers leaves the story list at its 3 rows, and the
  // layer list, which stays in place, takes all 6.
  EXPECT_EQ(r.Int("stories rows before"), 3) << r.Describe();
  EXPECT_EQ(r.Int("stories rows after"), 3) << r.Describe();
  EXPECT_EQ(r.Int("layers top after"), r.Int("layers top before")) << r.Describe();
  EXPECT_EQ(r.Int("layers height after") - r.Int("layers height before"), 6 * 16) << r.Describe();
  EXPECT_EQ(r.Int("next top after"), 292 + 96) << r.Describe();
  EXPECT_EQ(r.Int("page of the sections"), 1332) << r.Describe();
  EXPECT_EQ(r.Int("section conflicts top"), 264 + 96) << "the other pages were laid out too" << r.Describe();
  EXPECT_GT(r.Int("section conflicts ink"), 20) << r.Describe();
  EXPECT_EQ(r.Int("palette after"), 0) << "Cancel was clicked where it went" << r.Describe();
}

TEST_F(SharedProjectProgram, ThePaletteSignsAMemberInAndShowsAnotherMembersHold) {
  gFolder = e2e::NewHome("shared-palette");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(AnnSignsInRun, quick);
  EXPECT_EQ(a.signal, SIGKILL) << a.Describe();
  EXPECT_FALSE(a.Has("no palette item")) << a.Describe();
  EXPECT_EQ(a.Int("palette page"), 1330) << a.Describe();
  EXPECT_EQ(a.Int("page after the refusal"), 1330) << a.Describe();
  EXPECT_EQ(a.Int("page of the stories"), 1331) << a.Describe();
  EXPECT_EQ(a.Int("Ann's story row marked"), 0) << "nobody else holds anything" << a.Describe();
  EXPECT_EQ(a.Int("page of the sections"), 1332) << a.Describe();
  EXPECT_EQ(a.Int("page of the summary"), 1333) << a.Describe();
  EXPECT_EQ(a.Int("palette after"), 0) << a.Describe();
  EXPECT_EQ(a.Int("mode"), 'C') << a.Describe();
  EXPECT_EQ(a.Int("member"), 2) << a.Describe();
  ASSERT_EQ(a.Int("reserved"), 1) << a.Describe();
  EXPECT_EQ(a.Int("reserved stories"), 1) << "the current story" << a.Describe();
  EXPECT_GE(a.Int("reserved layers"), 1) << "every layer" << a.Describe();
  EXPECT_EQ(a.Get("member list label"), "Member: Ann") << a.Describe();
  // The project plan's full path after the item's own text, with a blank after each separator so
  // that it breaks into lines.
  const std::string path = a.Get("member list path");
  EXPECT_EQ(path.rfind("Project plan: / ", 0), 0u) << path;
  EXPECT_EQ(path.substr(path.size() - std::strlen(kPlanName) - 2), std::string("/ ") + kPlanName) << path;
  const std::string info = a.Get("member information");
  EXPECT_EQ(info.rfind("Signed in since ", 0), 0u) << info;
  // Her reservation, written out list by list, every layer by its name (the finding holds the first
  // 255 characters of the field).
  EXPECT_NE(info.find("Has not sent yet\rReserved:\r     Stories:\r          0. Story\r     Layers:\r          Base Layer\r"
                      "          Walls\r"),
            std::string::npos)
      << info;
  // Her reservation covers the story and every layer: the sign-in takes the free wall as well.
  EXPECT_EQ(a.Get("walls"), "(0.0 0.0)-(5.0 0.0)/2 (0.0 3.0)-(5.0 3.0)/2 ") << a.Describe();
  bool ownName = false;
  for (const std::string& m : a.All("modal")) ownName = ownName || m.find("under its own name") != std::string::npos;
  EXPECT_TRUE(ownName) << a.Describe();

  const e2e::RunResult b = Run(BenSeesAnnsHoldRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_FALSE(b.Has("no palette item")) << b.Describe();
  EXPECT_EQ(b.Int("palette page"), 1330) << b.Describe();
  EXPECT_EQ(b.Int("page after declining"), 1330) << b.Describe();
  EXPECT_EQ(b.Int("page of the stories"), 1331) << b.Describe();
  EXPECT_EQ(b.Int("story row marked"), 1) << b.Describe();
  EXPECT_EQ(b.Int("layer row marked"), 1) << b.Describe();
  // The report: the story's heading, Ann under it and the layers she holds it on, then the layers.
  const std::string report = b.Get("report");
  EXPECT_EQ(report.rfind("0. Story\r    Ann\r        ", 0), 0u) << report << b.Describe();
  EXPECT_NE(report.find("--------------------\r"), std::string::npos) << report;
  // The story row's own report: its heading and Ann, without the layers' part.
  const std::string rowReport = b.Get("row report");
  EXPECT_EQ(rowReport.rfind("0. Story\r    Ann\r        ", 0), 0u) << rowReport << b.Describe();
  EXPECT_LT(rowReport.size(), report.size()) << rowReport;
  EXPECT_EQ(b.Int("story row marked with nothing chosen"), 0) << b.Describe();
  EXPECT_EQ(b.Int("layer row marked with nothing chosen"), 0) << b.Describe();
  EXPECT_EQ(b.Int("palette after"), 0) << b.Describe();
  EXPECT_EQ(b.Int("mode"), 0) << b.Describe();
  EXPECT_EQ(b.Get("walls"), "") << "Cancel leaves an empty new plan" << b.Describe();
  EXPECT_EQ(b.Int("held"), 0) << b.Describe();
  bool asked = false;
  for (const std::string& m : b.All("modal")) asked = asked || m.find("new member Be?") != std::string::npos;
  EXPECT_TRUE(asked) << b.Describe();
  // Ann is still marked as signed in; Ben joined nobody.
  const AdminSnapshot snap = ReadAdminInChild(true);
  ASSERT_EQ(snap.read, kAdmOk);
  EXPECT_EQ(snap.memberBytes, 3 * static_cast<int32_t>(sizeof(MemberRec)));
  EXPECT_EQ(snap.recs[1].signedIn, 1);
  EXPECT_EQ(snap.recs[2].signedIn, 0);
}


TEST_F(SharedProjectProgram, ADeadCopysHoldIsTakenOverAndAKilledSignInIsClearedAtTheNextSignIn) {
  gFolder = e2e::NewHome("shared-killed");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  // Killed while her palette holds the project: the hold stays behind.
  const e2e::RunResult a = Run(AnnKilledAtThePaletteRun, quick);
  EXPECT_EQ(a.signal, SIGKILL) << a.Describe();
  ASSERT_EQ(a.Int("palette page"), 1330) << a.Describe();
  EXPECT_EQ(a.Int("held"), 1) << a.Describe();
  EXPECT_TRUE(ReadAdminInChild(false).lockExists) << "the dead copy's hold is left";

  // Ben's open takes the dead hold over without asking anybody, and he signs in.
  const e2e::RunResult b = Run(BenTakesTheDeadHoldOverRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_FALSE(b.Has("no palette item") || b.Has("no open dialog")) << b.Describe();
  EXPECT_EQ(b.Int("palette page"), 1330) << b.Describe();
  EXPECT_EQ(b.Int("page of the stories"), 1331) << b.Describe();
  EXPECT_EQ(b.Int("palette after"), 0) << b.Describe();
  EXPECT_EQ(b.Int("mode"), 'C') << b.Describe();
  EXPECT_EQ(b.Int("member"), kBen) << b.Describe();
  EXPECT_EQ(b.Get("walls"), "(0.0 0.0)-(5.0 0.0)/3 ") << "his reservation took the free wall" << b.Describe();
  for (const std::string& m : b.All("modal")) EXPECT_FALSE(e2e::IsAlert(m)) << m << b.Describe();
  EXPECT_FALSE(ReadAdminInChild(false).lockExists) << "no hold is left";

  // In a new project: Ann signs in and her copy is killed while she is signed in (as in the
  // palette's test).
  gFolder = e2e::NewHome("shared-killed-signed-in");
  ASSERT_FALSE(gFolder.empty());
  quick.home = gFolder;
  const e2e::RunResult c = Run(AnnSignsInRun, quick);
  EXPECT_EQ(c.signal, SIGKILL) << c.Describe();
  ASSERT_EQ(c.Int("mode"), 'C') << c.Describe();
  // She starts again and signs in as Ann: the caution alert breaks the old sign-in, the log has the
  // clearing, and her wall is hers again.
  const e2e::RunResult d = Run(AnnSignsInAgainRun, quick);
  EXPECT_TRUE(d.exited && d.exitStatus == 0) << d.Describe();
  EXPECT_EQ(d.Int("palette after"), 0) << d.Describe();
  EXPECT_EQ(d.Int("mode"), 'C') << d.Describe();
  EXPECT_EQ(d.Int("member"), kAnn) << d.Describe();
  bool asked = false;
  for (const std::string& m : d.All("modal")) {
    asked = asked || (e2e::ModalIs(m, 'C', kQuestionAlert) && m.find("still marked as signed in") != std::string::npos);
  }
  EXPECT_TRUE(asked) << d.Describe();
  EXPECT_TRUE(std::regex_search(d.Get("log"), std::regex("Ann: \\(CLEAR\\) [^\n]+\nAnn: \\(SIGNIN\\) [^\n]+\n$")))
      << d.Get("log");
  EXPECT_EQ(d.Get("walls"), "(0.0 0.0)-(5.0 0.0)/2 ") << d.Describe();
  const AdminSnapshot snap = ReadAdminInChild(true);
  ASSERT_EQ(snap.read, kAdmOk);
  EXPECT_EQ(snap.used, 0) << "both signed out at their quits";
}

TEST_F(SharedProjectProgram, TwoCopiesAtOnceReceiveEachOthersChangesAndASendWhileTheOtherSendsIsToldAndRepeated) {
  // The project in the copies' HOME, where the Open dialog shows it; both copies run in it.
  gFolder = e2e::NewHome("shared-together");
  ASSERT_FALSE(gFolder.empty());
  gMarkers = TestOutputPath("shared-markers-XXXXXX");
  ASSERT_NE(mkdtemp(gMarkers.data()), nullptr);
  e2e::RunOptions quick;
  quick.timeoutSeconds = 180;
  quick.home = gFolder;
  const e2e::RunResult made = Run(MakeProjectRun, quick);
  ASSERT_EQ(made.Int("made"), 1) << made.Describe();

  // Each signs in on the palette with his area drawn as a marquee.
  const std::vector<e2e::RunResult> both = RunTogether({AnnBesideBenRun, BenBesideAnnRun}, quick, {gFolder, gFolder});
  const e2e::RunResult& ann = both[0];
  const e2e::RunResult& ben = both[1];
  EXPECT_TRUE(ann.exited && ann.exitStatus == 0) << ann.Describe();
  EXPECT_TRUE(ben.exited && ben.exitStatus == 0) << ben.Describe();
  ASSERT_FALSE(ann.Has("marker never came") || ben.Has("marker never came")) << ann.Describe() << ben.Describe();
  ASSERT_FALSE(ann.Has("no palette item") || ben.Has("no palette item") || ann.Has("marquee not drawn") ||
               ben.Has("marquee not drawn"))
      << ann.Describe() << ben.Describe();
  ASSERT_EQ(ann.Int("palette page"), 1330) << ann.Describe();
  ASSERT_EQ(ben.Int("palette page"), 1330) << ben.Describe();
  ASSERT_EQ(ann.Int("page of the stories"), 1331) << ann.Describe();
  ASSERT_EQ(ben.Int("page of the stories"), 1331) << ben.Describe();
  ASSERT_EQ(ann.Int("palette after"), 0) << ann.Describe();
  ASSERT_EQ(ann.Int("member"), kAnn) << ann.Describe();
  ASSERT_EQ(ben.Int("palette after"), 0) << ben.Describe();
  ASSERT_EQ(ben.Int("member"), kBen) << ben.Describe();
  // Ann's change reaches Ben while she is signed in: her wall, still hers, on his screen.
  EXPECT_EQ(ann.Get("sent"), "(0.0 0.0)-(5.0 0.0)/0 (0.0 1.5)-(5.0 1.5)/2 ") << ann.Describe();
  EXPECT_EQ(ben.Get("received"), ann.Get("sent")) << ben.Describe();
  EXPECT_GT(ben.Int("ink of her wall"), 50) << ben.Describe();
  // His send while hers held the project: told who holds it, nothing sent, his wall kept.
  EXPECT_EQ(ann.Int("held during her send"), 1) << ann.Describe();
  std::vector<std::string> notes;
  for (const std::string& m : ben.All("modal")) {
    if (e2e::IsAlert(m)) notes.push_back(m);
  }
  ASSERT_EQ(notes.size(), 1u) << ben.Describe();
  EXPECT_NE(notes[0].find("Ann"), std::string::npos) << notes[0];
  EXPECT_EQ(ben.Get("walls after the refusal"), ann.Get("sent") + "(0.0 -2.0)-(5.0 -2.0)/3 ") << ben.Describe();
  // Her send went through, then his second one; once he has signed out she receives his wall, free
  // now, and keeps hers.
  EXPECT_EQ(ann.Int("second send mode"), 'C') << ann.Describe();
  EXPECT_EQ(ben.Get("sent"), ben.Get("walls after the refusal")) << ben.Describe();
  EXPECT_EQ(ben.Int("mode after the send"), 'C') << ben.Describe();
  EXPECT_EQ(Sorted(ann.Get("received")), Sorted(ann.Get("sent") + "(0.0 -2.0)-(5.0 -2.0)/0 ")) << ann.Describe();
  EXPECT_GT(ann.Int("ink of his wall"), 50) << ann.Describe();

  // Nothing is lost in the project plan: the three walls, free since both signed out.
  const e2e::RunResult view = Run(ViewProjectRun, quick);
  EXPECT_EQ(Sorted(view.Get("project walls")), Sorted("(0.0 0.0)-(5.0 0.0)/0 (0.0 1.5)-(5.0 1.5)/0 (0.0 -2.0)-(5.0 -2.0)/0 "))
      << view.Describe();
  const AdminSnapshot snap = ReadAdminInChild(true);
  ASSERT_EQ(snap.read, kAdmOk);
  EXPECT_EQ(snap.used, 0);
  std::filesystem::remove_all(gFolder);
  std::filesystem::remove_all(gMarkers);
}

constexpr int16_t kChangePasswordDlg = 1315, kConfirmPasswordDlg = 1328, kDeleteAlert = 1506;
constexpr int16_t kSetupRowsItem = 11, kSetupInfoLabel = 15, kSetupInfo = 16;
constexpr char kBenPassword[] = "b3npass";

// A click on row r of the set-up dialog's member list (rows of 16 pixels).
void ClickSetupRow(int16_t row) {
  tb::DialogPtr d = GetCurrDlgWin();
  tb::Rect r{};
  if (d == nullptr || !tb::GetDialogItemGlobalRect(d, kSetupRowsItem, &r)) {
    Finding("no member list", row);
    return;
  }
  e2e::ClickAt(tb::Point{static_cast<int16_t>(r.top + row * 16 + 8), static_cast<int16_t>(r.left + 30)});
  e2e::Pause(tb::GetDblTime() + 1);
}

std::string SetupItemText(int16_t item) {
  char text[256] = {};
  GetDItemText(item, text);
  return text;
}

// The project opened under its own name (the palette's third mode, with the project password):
// Sharing's member command opens the administration form of the set-up dialog, where the
// administrator looks at Ann (signed in since her copy was killed), deletes her (asked by 1506),
// gives Ben a password (a one-character one and a mistyped confirmation refused first) and sets a
// backup after every 2 sends; OK asks the project password once more.
void AdministratorRun() {
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kPlanName)});
  if (!e2e::ScriptMenuChoice(kSharingMenu, kOpenProjectItem)) Finding("no menu item", kOpenProjectItem);
  e2e::Then([] {
    e2e::Then([] {
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      Chain palette = std::make_shared<std::vector<std::function<void()>>>();
      palette->push_back([] {
        Finding("palette page", CohortixPageDlgId());
        TypeNameIntoPalette("Tower");
        TypeIntoPalette(kPalPassword, kProjectPassword);
        ClickPaletteItem(kPalModeProject);
      });
      palette->push_back([] { ClickPaletteItem(kPalNext); });
      RunChain(palette, 0, [] {
        Finding("palette after", CohortixPageDlgId());
        Finding("mode", ShareMode());
        Finding("member index", Cohortix().curMemberIndex);
        Finding("walls before", Walls());
        tb::SetModalWaits(true);
        if (!e2e::ScriptMenuChoice(kSharingMenu, kNewProjectItem)) Finding("no menu item", kNewProjectItem);
        e2e::WhenModalInFront(kSetupDlg, [] {
          Finding("label before a choice", SetupItemText(kSetupInfoLabel));
          ClickSetupRow(0);
          e2e::Then([] {
            Finding("label of Ann", SetupItemText(kSetupInfoLabel));
            Finding("information of Ann", SetupItemText(kSetupInfo));
            tb::AnswerModal(kDeleteAlert, {tb::ClickItem(1)});
            e2e::ClickModalItem(8);
            e2e::Then([] {
              Finding("label after the deletion", SetupItemText(kSetupInfoLabel));
              ClickSetupRow(0);
              e2e::Then([] {
                Finding("label of Ben", SetupItemText(kSetupInfoLabel));
                tb::AnswerModal(kChangePasswordDlg, {tb::TypeIntoItem(6, "x"), tb::ClickItem(1)});
                tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
                tb::AnswerModal(kChangePasswordDlg, {tb::TypeIntoItem(6, kBenPassword), tb::ClickItem(1)});
                tb::AnswerModal(kConfirmPasswordDlg, {tb::TypeIntoItem(6, "b3npasz"), tb::ClickItem(1)});
                tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
                tb::AnswerModal(kChangePasswordDlg, {tb::TypeIntoItem(6, kBenPassword), tb::ClickItem(1)});
                tb::AnswerModal(kConfirmPasswordDlg, {tb::TypeIntoItem(6, kBenPassword), tb::ClickItem(1)});
                e2e::ClickModalItem(10);
                e2e::AfterModal(kConfirmPasswordDlg, 1, [] {
                  tb::AnswerModal(kBackupDlg, {tb::ClickItem(6), tb::TypeIntoItem(8, "2"), tb::ClickItem(1)});
                  e2e::ClickModalItem(5);
                  e2e::AfterModal(kBackupDlg, 0, [] {
                    tb::AnswerModal(kCheckPasswordDlg, {tb::TypeIntoItem(6, kProjectPassword), tb::ClickItem(1)});
                    e2e::ClickModalItem(1);
                    e2e::AfterDialogs([] {
                      tb::SetModalWaits(false);
                      e2e::AfterUpdates([] {
                        Finding("walls after", Walls());
                        Finding("reserved by Ann", FindReserve(Cohortix().reserves, kAnn) >= 0 ? 1 : 0);
                        Finding("held after", std::filesystem::exists(gFolder + "/" + AdminLockName(kPlanName)) ? 1 : 0);
                        e2e::NoteModals();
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
  });
}

namespace {
std::string Backups();

// Ben, with the password the administrator gave him, signs in on the palette, draws a wall and sends
// it with the comment "first wall", then another one with a plain send: the second send is the one
// the backup setting (every 2 sends) backs up. The report and the backups are noted.
void BenSendsTwiceRun() {
  OpenProjectByMenu([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      TypeNameIntoPalette("Ben");
      ClickPaletteItem(kPalModeMember);
    });
    palette->push_back([] { TypeIntoPalette(kPalPassword, kBenPassword); });
    for (int page = 1; page <= 4; ++page) palette->push_back([] { ClickPaletteItem(kPalNext); });
    RunChain(palette, 0, [] {
      e2e::AfterUpdates([] {
        Finding("mode", ShareMode());
        Finding("member", CurMemberId());
        auto steps = std::make_shared<std::vector<Step>>();
        DrawWall(steps.get(), {0, 1.5}, {5, 1.5});
        steps->push_back([] {
          tb::AnswerModal(kSendDlg, {tb::TypeIntoItem(10, "first wall"), tb::ClickItem(1)});
          if (!e2e::ScriptMenuChoice(kSharingMenu, kSendItem)) Finding("no menu item", kSendItem);
          e2e::Pause(30);
        });
        steps->push_back([] { Finding("backups after one send", Backups()); });
        DrawWall(steps.get(), {0, 2.5}, {5, 2.5});
        steps->push_back(SendChanges());
        steps->push_back([] {
          Finding("backups after two sends", Backups());
          std::string dated;
          std::error_code ec;
          for (const auto& e : std::filesystem::directory_iterator(gFolder + "/" + BackupFolderName(kPlanName), ec)) {
            dated += e.path().filename().string() + " ";
          }
          Finding("backup folders", dated);
          const std::string report = plan_file_lines::ReadWholeFile(gFolder + "/" + ReportFileName(kPlanName));
          Finding("report", std::regex_replace(report, std::regex("\r\n?"), "\n"));
          Finding("sent", Walls());
          e2e::NoteModals();
          tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});  // sign out only
          e2e::QuitByMenu();
        });
        RunStepsAfterDialogs(steps);
      });
    });
  });
}

}  // namespace

TEST_F(SharedProjectProgram, TheAdministratorDeletesASignedInMemberAndGivesAnotherAPassword) {
  gFolder = e2e::NewHome("shared-admin");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult a = Run(AnnSignsInRun, quick);
  ASSERT_EQ(a.signal, SIGKILL) << a.Describe();
  ASSERT_EQ(a.Int("reserved"), 1) << a.Describe();
  ASSERT_EQ(a.Get("walls"), "(0.0 0.0)-(5.0 0.0)/2 (0.0 3.0)-(5.0 3.0)/2 ") << a.Describe();

  const e2e::RunResult b = Run(AdministratorRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_FALSE(b.Has("no palette item")) << b.Describe();
  EXPECT_FALSE(b.Has("missing dialog item")) << b.Describe();
  EXPECT_FALSE(b.Has("modal never shown")) << b.Describe();
  EXPECT_EQ(b.Int("palette after"), 0) << b.Describe();
  EXPECT_EQ(b.Int("member index"), 0) << "under the project's own name" << b.Describe();
  EXPECT_EQ(b.Get("label before a choice"), "") << b.Describe();
  EXPECT_EQ(b.Get("label of Ann"), "Member: Ann") << b.Describe();
  const std::string info = b.Get("information of Ann");
  EXPECT_EQ(info.rfind("Signed in since ", 0), 0u) << info;
  // The sent line, then her reservation list by list.
  const size_t sent = info.find("Has not sent yet\r");
  ASSERT_NE(sent, std::string::npos) << info;
  EXPECT_NE(info.find("Stories:", sent), std::string::npos) << info;
  EXPECT_EQ(b.Get("label after the deletion"), "") << "no row is chosen after a deletion" << b.Describe();
  EXPECT_EQ(b.Get("label of Ben"), "Member: Ben") << b.Describe();
  // The project plan holds the wall her sign-in took (the one she drew later was never sent); her
  // broken sign-in freed it in the rewritten project plan and dropped her reservation.
  EXPECT_EQ(b.Get("walls before"), "(0.0 0.0)-(5.0 0.0)/2 ") << b.Describe();
  EXPECT_EQ(b.Get("walls after"), "(0.0 0.0)-(5.0 0.0)/0 ") << b.Describe();
  EXPECT_EQ(b.Int("reserved by Ann"), 0) << b.Describe();
  EXPECT_EQ(b.Int("held after"), 0) << b.Describe();
  bool deleteAsked = false, tooShort = false, differ = false, projectAsked = false;
  for (const std::string& m : b.All("modal")) {
    deleteAsked = deleteAsked || m.find("C 1506") != std::string::npos;
    tooShort = tooShort || m.find("at least 2 characters") != std::string::npos;
    differ = differ || m.find("typed differently") != std::string::npos;
    projectAsked = projectAsked || m.find("D 1313") != std::string::npos;
  }
  EXPECT_TRUE(deleteAsked) << b.Describe();
  EXPECT_TRUE(tooShort) << b.Describe();
  EXPECT_TRUE(differ) << b.Describe();
  EXPECT_TRUE(projectAsked) << b.Describe();

  const AdminSnapshot snap = ReadAdminInChild(true);
  ASSERT_EQ(snap.read, kAdmOk);
  EXPECT_FALSE(snap.lockExists);
  ASSERT_EQ(snap.memberBytes, 2 * static_cast<int32_t>(sizeof(MemberRec))) << "Tower and Ben are left";
  EXPECT_STREQ(snap.recs[0].name, "Tower");
  EXPECT_EQ(snap.recs[0].addressee, kBen) << "the id counter stays";
  EXPECT_STREQ(snap.recs[1].name, "Ben");
  EXPECT_TRUE(VerifyPassword(snap.recs[1].password, snap.recs[1].pwSalt, snap.recs[1].pwFormat, kBenPassword));
  EXPECT_FALSE(VerifyPassword(snap.recs[1].password, snap.recs[1].pwSalt, snap.recs[1].pwFormat, ""));
  EXPECT_TRUE(VerifyPassword(snap.recs[0].password, snap.recs[0].pwSalt, snap.recs[0].pwFormat, kProjectPassword));
  EXPECT_EQ(snap.used, 0) << "her slot is free";
  EXPECT_EQ(snap.header.backupTrigger, 2);
  EXPECT_EQ(snap.header.backupInterval, 2);
  EXPECT_EQ(snap.header.backupPrune, 0);
  for (int16_t owner : snap.reserveOwners) EXPECT_NE(owner < 0 ? -owner : owner, kAnn) << "her reservation is gone";
  const std::string log = snap.log;
  const size_t broken = log.find("Ann: (BROKEN)"), removed = log.find("Ann: (REMOVED)");
  EXPECT_NE(broken, std::string::npos) << log;
  EXPECT_NE(removed, std::string::npos) << log;
  EXPECT_LT(broken, removed) << log;
  // Ben's new password is kept only as a hash.
  EXPECT_EQ(FolderBytes(gFolder).find(kBenPassword), std::string::npos);
  EXPECT_EQ(b.Describe().find(kBenPassword), std::string::npos);

  // Ben signs in with that password and sends twice: the second send makes one backup, a folder of
  // the project plan, the administration file and the report; the report keeps both sends, the
  // first with its comment.
  const e2e::RunResult c = Run(BenSendsTwiceRun, quick);
  EXPECT_TRUE(c.exited && c.exitStatus == 0) << c.Describe();
  EXPECT_FALSE(c.Has("no palette item") || c.Has("no menu item") || c.Has("no open dialog")) << c.Describe();
  ASSERT_EQ(c.Int("mode"), 'C') << c.Describe();
  ASSERT_EQ(c.Int("member"), kBen) << c.Describe();
  EXPECT_EQ(c.Get("backups after one send"), "") << c.Describe();
  EXPECT_EQ(c.Get("backups after two sends"), "3 ") << c.Describe();
  EXPECT_TRUE(std::regex_search(c.Get("backup folders"), std::regex("[0-9]"))) << "a dated folder" << c.Describe();
  const std::string report = c.Get("report");
  const size_t comment = report.find("first wall");
  EXPECT_NE(comment, std::string::npos) << report;
  EXPECT_EQ(report.find("first wall", comment + 1), std::string::npos) << "the comment once" << report;
  // Two send entries of his, the first with the comment under it.
  EXPECT_TRUE(std::regex_search(report, std::regex("Ben:\n\tSent changes [^\n]+\n\tSign-in / sends: [0-9]+ / 1\nfirst wall\n\n"
                                                   "Ben:\n\tSent changes [^\n]+\n\tSign-in / sends: [0-9]+ / 2\n")))
      << report;

}

constexpr int16_t kPalChangePassword = 25, kPalNone = 27, kPalBack = 3, kNothingReservedDlg = 1327;
constexpr char kAnnPassword[] = "ann3pw", kAnnOtherPassword[] = "ann4pw";

// On the palette Ann, without a password so far, gives herself one (the change dialog without the
// old password, the new one confirmed) and signs in with it, after a finish with nothing chosen was
// asked about (1327) and taken back; quitting signs her out. Her second run
// changes it again: a wrong old password is refused first.
void AnnGivesHerselfAPasswordRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      Finding("palette page", CohortixPageDlgId());
      tb::AnswerModal(kChangePasswordDlg, {tb::TypeIntoItem(6, kAnnPassword), tb::ClickItem(1)});
      tb::AnswerModal(kConfirmPasswordDlg, {tb::TypeIntoItem(6, kAnnPassword), tb::ClickItem(1)});
      TypeNameIntoPalette("Ann");
      ClickPaletteItem(kPalChangePassword);
    });
    palette->push_back([] {
      Finding("page after the change", CohortixPageDlgId());
      ClickPaletteItem(kPalNext);
    });
    // Nothing chosen on the page of the stories: the finish asks 1327, whose Back stays on page 4.
    palette->push_back([] { ClickPaletteItem(kPalNone); });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] {
      tb::AnswerModal(kNothingReservedDlg, {tb::ClickItem(2)});
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] {
      Finding("page after going back", CohortixPageDlgId());
      ClickPaletteItem(kPalBack);
    });
    palette->push_back([] { ClickPaletteItem(kPalBack); });
    // The none box again: the first story and layer rows are chosen.
    palette->push_back([] { ClickPaletteItem(kPalNone); });
    for (int i = 0; i < 3; ++i) palette->push_back([] { ClickPaletteItem(kPalNext); });
    RunChain(palette, 0, [] {
      Finding("palette after", CohortixPageDlgId());
      Finding("mode", ShareMode());
      Finding("member", CurMemberId());
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
  RunSteps(steps);
}

void AnnChangesHerPasswordRun() {
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kPlanName)});
  if (!e2e::ScriptMenuChoice(kSharingMenu, kOpenProjectItem)) Finding("no menu item", kOpenProjectItem);
  e2e::Then([] {
    e2e::Then([] {
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      Chain palette = std::make_shared<std::vector<std::function<void()>>>();
      palette->push_back([] {
        tb::AnswerModal(kChangePasswordDlg, {tb::TypeIntoItem(4, "wrong"), tb::TypeIntoItem(6, kAnnOtherPassword), tb::ClickItem(1)});
        tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
        tb::AnswerModal(kChangePasswordDlg, {tb::TypeIntoItem(4, kAnnPassword), tb::TypeIntoItem(6, kAnnOtherPassword), tb::ClickItem(1)});
        tb::AnswerModal(kConfirmPasswordDlg, {tb::TypeIntoItem(6, kAnnOtherPassword), tb::ClickItem(1)});
        TypeNameIntoPalette("Ann");
        ClickPaletteItem(kPalChangePassword);
      });
      // The palette is cancelled: the change is kept only by a sign-in.
      palette->push_back([] { ClickPaletteItem(2); });
      RunChain(palette, 0, [] {
        Finding("palette after", CohortixPageDlgId());
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

TEST_F(SharedProjectProgram, AMemberChangesHisPasswordOnThePalette) {
  gFolder = e2e::NewHome("shared-password");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(AnnGivesHerselfAPasswordRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  EXPECT_FALSE(a.Has("no palette item")) << a.Describe();
  EXPECT_EQ(a.Int("page after the change"), 1330) << "the change keeps the page" << a.Describe();
  EXPECT_EQ(a.Int("page after going back"), 1333) << a.Describe();
  EXPECT_EQ(a.Int("palette after"), 0) << a.Describe();
  EXPECT_EQ(a.Int("mode"), 'C') << "signed in with the new password" << a.Describe();
  EXPECT_EQ(a.Int("member"), kAnn) << a.Describe();
  bool withoutOld = false, nothingAsked = false;
  for (const std::string& m : a.All("modal")) {
    withoutOld = withoutOld || m.find("D 1315 item 1") != std::string::npos;
    nothingAsked = nothingAsked || m.find("D 1327 item 2") != std::string::npos;
  }
  EXPECT_TRUE(withoutOld) << a.Describe();
  EXPECT_TRUE(nothingAsked) << a.Describe();
  AdminSnapshot snap = ReadAdminInChild(true);
  ASSERT_EQ(snap.read, kAdmOk);
  ASSERT_GE(snap.memberBytes, 3 * static_cast<int32_t>(sizeof(MemberRec)));
  EXPECT_TRUE(VerifyPassword(snap.recs[1].password, snap.recs[1].pwSalt, snap.recs[1].pwFormat, kAnnPassword));
  EXPECT_FALSE(VerifyPassword(snap.recs[1].password, snap.recs[1].pwSalt, snap.recs[1].pwFormat, ""));
  EXPECT_EQ(snap.recs[1].signedIn, 0) << "quitting signed her out";

  const e2e::RunResult b = Run(AnnChangesHerPasswordRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_EQ(b.Int("palette after"), 0) << b.Describe();
  bool wrongOld = false;
  for (const std::string& m : b.All("modal")) wrongOld = wrongOld || m.find("old password is not right") != std::string::npos;
  EXPECT_TRUE(wrongOld) << b.Describe();
  snap = ReadAdminInChild(true);
  ASSERT_EQ(snap.read, kAdmOk);
  EXPECT_TRUE(VerifyPassword(snap.recs[1].password, snap.recs[1].pwSalt, snap.recs[1].pwFormat, kAnnPassword))
      << "a cancelled palette keeps the password the project had";
  for (const char* pw : {kAnnPassword, kAnnOtherPassword}) {
    EXPECT_EQ(FolderBytes(gFolder).find(pw), std::string::npos) << pw;
    EXPECT_EQ(a.Describe().find(pw), std::string::npos) << pw;
    EXPECT_EQ(b.Describe().find(pw), std::string::npos) << pw;
  }
}

constexpr int16_t kArrangeMenuId = 154, kLockItemId = 6, kMembersSubmenu = 153, kMembersItem = 7;
constexpr int16_t kUnlockChosenItem = 2, kChooseMembersDlg = 1324;

// The locks of the live walls, "y:lock " in table order.
std::string WallLocks() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    if (w.head.state <= 0) continue;
    Node b;
    std::memcpy(&b, GetElemRec(kNodeType, w.begNode), sizeof b);
    char t[48];
    std::snprintf(t, sizeof t, "%.1f:%d/%d ", b.pos.y + 0.0, w.head.lock, w.head.ownerId);
    text += t;
  }
  return text;
}

// A member signs in (Ann as the leader, making the project first), draws a wall in his area, locks
// it with Arrange > Lock and sends.
template <int16_t Member>
void LockerRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  constexpr double y = Member == kAnn ? 1.5 : -2.0;
  DrawWall(steps.get(), {0, y}, {5, y});
  steps->push_back([] {
    if (!e2e::ClickTool(1)) e2e::QuitByMenu();
  });
  steps->push_back([] {
    if (!ClickPlan({2.5, y})) e2e::QuitByMenu();
  });
  steps->push_back(Menu(kArrangeMenuId, kLockItemId));
  steps->push_back([] {
    Finding("locked", WallLocks());
    // The send: the selected wall stays reserved; free elements in the area are left free.
    tb::AnswerModal(1504, {tb::ClickItem(1)});
    tb::AnswerModal(1501, {tb::ClickItem(1)});
    tb::AnswerModal(kSendDlg, {tb::ClickItem(1)});
  });
  steps->push_back(Menu(kSharingMenu, kSendItem));
  steps->push_back([] {
    e2e::NoteModals();
    tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
    e2e::QuitByMenu();
  });
  // Ann makes the project by the set-up dialog and signs in as the leader on the palette that
  // follows; Ben opens it from the Sharing menu. Each draws his area as a marquee.
  static const Box area = AreaOf(Member);
  auto signIn = [steps] {
    PaletteSignIn(Member == kAnn ? "Ann" : "Ben", Member == kAnn, false, &area, false, [steps] {
      Finding("signed in", ShareMode() == 'C' && CurMemberId() == Member ? 0 : -1);
      RunStepsAfterDialogs(steps);
    });
  };
  if (Member == kAnn) {
    auto make = std::make_shared<std::vector<Step>>();
    MakeProjectOfThePlanByDialog(make.get());
    make->push_back([signIn] { e2e::AfterDialogs(signIn); });
    RunSteps(make);
  } else {
    OpenProjectByMenu(signIn);
  }
}

// The leader opens the project with both locked walls and unlocks Ben's with Sharing > Members > Unlock Elements
// of Members: OK clicked before a row is chosen does nothing, then Ben's row and OK.
void UnlockBensRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  steps->push_back([] { Finding("received", WallLocks()); });
  steps->push_back([] {
    tb::AnswerModal(kChooseMembersDlg, {tb::ClickItem(1), tb::ClickItemAt(5, 40, 16 + 8), tb::ClickItem(1)});
    tb::AnswerModal(kQuestionAlert, {tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(kSharingMenu, kMembersItem, kMembersSubmenu, kUnlockChosenItem)) {
      Finding("no menu item", kUnlockChosenItem);
    }
    e2e::Pause(30);
  });
  steps->push_back([] {
    e2e::AfterDialogs([] {
      Finding("unlocked", WallLocks());
      e2e::NoteModals();
      tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
      e2e::QuitByMenu();
    });
  });
  // Her area, drawn on the palette, now covers Ben's wall as well: only what she may edit can be
  // unlocked.
  OpenProjectByMenu([steps] {
    static const Box area{-1, -3, 6, 1.75};
    PaletteSignIn("Ann", true, false, &area, false, [steps] {
      Finding("signed in", ShareMode() == 'C' && CurMemberId() == kAnn ? 0 : -1);
      RunStepsAfterDialogs(steps);
    });
  });
}

TEST_F(SharedProjectProgram, TheLeaderUnlocksTheElementsOfAChosenMemberOnly) {
  gFolder = e2e::NewHome("shared-unlock");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 90;
  quick.home = gFolder;
  const e2e::RunResult a = Run(LockerRun<kAnn>, quick);
  ASSERT_EQ(a.Int("signed in"), 0) << a.Describe();
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  EXPECT_EQ(a.Get("locked"), "1.5:2/2 ") << a.Describe();
  const e2e::RunResult b = Run(LockerRun<kBen>, quick);
  ASSERT_EQ(b.Int("signed in"), 0) << b.Describe();
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_NE(b.Get("locked").find("-2.0:3/3 "), std::string::npos) << b.Describe();
  EXPECT_NE(b.Get("locked").find("1.5:2/0 "), std::string::npos) << "Ann's sign-out freed her wall" << b.Describe();
  const e2e::RunResult c = Run(UnlockBensRun, quick);
  EXPECT_TRUE(c.exited && c.exitStatus == 0) << c.Describe();
  ASSERT_EQ(c.Int("signed in"), 0) << c.Describe();
  const std::string received = c.Get("received");
  ASSERT_NE(received.find("-2.0:3/"), std::string::npos) << c.Describe();
  const std::string unlocked = c.Get("unlocked");
  EXPECT_NE(unlocked.find("1.5:2/"), std::string::npos) << "Ann's lock stays" << c.Describe();
  EXPECT_NE(unlocked.find("-2.0:0/"), std::string::npos) << "Ben's lock is gone" << c.Describe();
  bool chosen = false;
  for (const std::string& m : c.All("modal")) chosen = chosen || m.find("D 1324 item 1") != std::string::npos;
  EXPECT_TRUE(chosen) << c.Describe();
  std::filesystem::remove_all(gFolder);
}

namespace {

// ---- Unlocking by member reaches the section windows ----

constexpr int16_t kDraftLineTool = 21, kUnlockMineItem = 1;

// The locks of the live drafting lines of the database in use, "lock/owner " in table order.
std::string LineLocks() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kLineType, nullptr, false); ++i) {
    const auto* l = reinterpret_cast<const Line*>(GetElemRec(kLineType, i));
    if (l == nullptr || l->head.state <= 0) continue;
    text += std::to_string(l->head.lock) + "/" + std::to_string(l->head.ownerId) + " ";
  }
  return text;
}

// A line beside the section's first wall symbol, in the section window's model (set when drawn).
Coord gSectLineBeg{}, gSectLineEnd{};

// Ann, the leader, locks a wall of the plan and a drafting line she draws in the section window
// (Arrange > Lock, each selected with a click), then with the plan in front chooses Sharing >
// Members > Unlock My Elements: the wall and the section's line are both unlocked.
void UnlockReachesTheSectionRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectOfThePlanByDialog(steps.get());
  steps->push_back([] {
    static const Box area = Box{-2, -0.5, 7, 6};
    PaletteSignIn("Ann", true, false, &area, false, [] {
      Finding("signed in", ShareMode() == 'C' && CurMemberId() == kAnn ? 0 : -1);
      auto steps = std::make_shared<std::vector<Step>>();
      // Her area covers the walls she draws; the section marker is hers as she draws it (a marker is
      // reserved by its list, never by an area), so the section is hers to draw in.
      DrawWall(steps.get(), {1, 0}, {1, 3});
      DrawWall(steps.get(), {3, 0}, {3, 3});
      steps->push_back([] {
        if (!e2e::ClickTool(kSectionMarkerTool)) e2e::QuitByMenu();
      });
      steps->push_back([] {
        for (Coord c : {Coord{-1, 1.5}, Coord{5, 1.5}, Coord{5, 5}, Coord{5, 5}, Coord{2, 4}}) {
          if (!ClickPlan(c)) return e2e::QuitByMenu();
        }
      });
      steps->push_back([] {
        if (!e2e::ClickTool(1)) e2e::QuitByMenu();
      });
      steps->push_back([] {
        if (!ClickPlan({1, 1.5})) e2e::QuitByMenu();
      });
      steps->push_back(Menu(kArrangeMenuId, kLockItemId));
      steps->push_back([] {
        Finding("plan locked", WallLocks());
        if (!ChooseTheSection()) Finding("no section item", "");
      });
      // A rebuild's report may come forward: the section is chosen again.
      steps->push_back([] {
        if (FrontKind() != kSectionWinKind && !ChooseTheSection()) Finding("no section item", "");
      });
      steps->push_back([] {
        Finding("front for the line", FrontKind());
        const VirtSy* symbol = nullptr;
        for (int32_t i = 1; i <= GetElemCount(kVirtSyType, nullptr, false) && symbol == nullptr; ++i) {
          const auto* v = reinterpret_cast<const VirtSy*>(GetElemRec(kVirtSyType, i));
          if (v != nullptr && v->head.state > 0 && v->kind == 5 && v->vsTypeCode == kWallType) symbol = v;
        }
        if (symbol == nullptr) {
          Finding("no wall symbol", "");
          return e2e::QuitByMenu();
        }
        const double x = symbol->box3D.xMax + 0.5;
        const double h = symbol->box3D.yMax - symbol->box3D.yMin;
        gSectLineBeg = Coord{x, symbol->box3D.yMin + 0.25 * h};
        gSectLineEnd = Coord{x, symbol->box3D.yMin + 0.75 * h};
        if (!e2e::ClickTool(kDraftLineTool)) e2e::QuitByMenu();
      });
      steps->push_back([] {
        if (!ClickPlan(gSectLineBeg) || !ClickPlan(gSectLineEnd)) e2e::QuitByMenu();
      });
      steps->push_back([] {
        if (!e2e::ClickTool(1)) e2e::QuitByMenu();
      });
      steps->push_back([] {
        if (!ClickPlan(Coord{gSectLineBeg.x, (gSectLineBeg.y + gSectLineEnd.y) / 2})) e2e::QuitByMenu();
      });
      steps->push_back(Menu(kArrangeMenuId, kLockItemId));
      steps->push_back([] {
        Finding("section locked", LineLocks());
        if (!ClickWindow(FindWin(kPlanWinKind), "plan")) e2e::QuitByMenu();
      });
      steps->push_back([] {
        Finding("front for the unlock", FrontKind());
        tb::AnswerModal(kQuestionAlert, {tb::ClickItem(1)});
        if (!e2e::ScriptSubmenuChoice(kSharingMenu, kMembersItem, kMembersSubmenu, kUnlockMineItem)) {
          Finding("no menu item", kUnlockMineItem);
        }
      });
      steps->push_back([] {
        e2e::AfterDialogs([] {
          Finding("plan unlocked", WallLocks());
          if (!ChooseTheSection()) Finding("no section item", "");
          e2e::AfterUpdates([] {
            if (FrontKind() != kSectionWinKind && !ChooseTheSection()) Finding("no section item", "");
            e2e::AfterUpdates([] {
              Finding("front after the unlock", FrontKind());
              Finding("section unlocked", LineLocks());
              e2e::NoteModals();
              tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
              e2e::QuitByMenu();
            });
          });
        });
      });
      RunSteps(steps);
    });
  });
  RunSteps(steps);
}

}  // namespace

TEST_F(SharedProjectProgram, UnlockingHerElementsFromThePlanReachesTheSectionWindowsDrafting) {
  gFolder = e2e::NewHome("shared-unlock-section");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult r = Run(UnlockReachesTheSectionRun, quick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("signed in"), 0) << r.Describe();
  EXPECT_FALSE(r.Has("no section item") || r.Has("no wall symbol") || r.Has("no menu item") || r.Has("no visible plan"))
      << r.Describe();
  ASSERT_EQ(r.Int("front for the line"), kSectionWinKind) << r.Describe();
  ASSERT_EQ(r.Int("front for the unlock"), kPlanWinKind) << r.Describe();
  ASSERT_NE(r.Get("plan locked").find("/2"), std::string::npos) << r.Describe();
  ASSERT_EQ(r.Get("section locked").substr(0, 2), "2/") << "her line locked with her id" << r.Describe();
  EXPECT_EQ(r.Get("plan unlocked").find(":2/"), std::string::npos) << "the plan's wall unlocked" << r.Describe();
  ASSERT_EQ(r.Int("front after the unlock"), kSectionWinKind) << r.Describe();
  EXPECT_EQ(r.Get("section unlocked").substr(0, 2), "0/") << "the section's line unlocked" << r.Describe();
  std::filesystem::remove_all(gFolder);
}

}  // namespace shared_project_program_test

namespace shared_project_program_test {

namespace {

constexpr Box kAnnArea{-1, -1, 6, 1};
constexpr Box kBenArea{-1, 2, 6, 4};
constexpr int16_t kReportItem = 10;
constexpr int16_t kEditMenuId = 130, kMoveItemId = 22, kDoorToolId = 6;
constexpr int16_t kRemarkItem = 11, kRemarkDlg = 1318;
constexpr int16_t kReleaseAlert = 1500, kFreeThem = 2;
constexpr int16_t kReportWinKind = 40;

// The red and the green pixels of the screen within a few pixels of a model point of the plan.
struct Colours {
  int red = 0, green = 0;
};
Colours ColoursNear(Coord model) {
  Colours c;
  tb::WindowPtr plan = FindWin(20);
  tb::Point global{};
  if (plan == nullptr || !e2e::PlanPoint(model, &global)) return c;
  const tb::Point origin = e2e::GlobalOf(plan, tb::Point{0, 0});
  for (int dv = -4; dv <= 4; ++dv) {
    for (int dh = -4; dh <= 4; ++dh) {
      const tb::Point local{static_cast<int16_t>(global.v - origin.v + dv), static_cast<int16_t>(global.h - origin.h + dh)};
      const uint32_t p = e2e::WindowPixel(plan, local);
      const uint32_t r = (p >> 8) & 0xFF, g = (p >> 16) & 0xFF, b = p >> 24;
      if (r > 200 && g < 90 && b < 90) ++c.red;
      if (g > 100 && r < 90 && b < 90) ++c.green;
    }
  }
  return c;
}

// The text of the report window in front ("" without one).
std::string FrontReportText() {
  tb::WindowPtr w = FindWin(kReportWinKind);
  tb::Handle text = w != nullptr ? GetTextHandle(w) : nullptr;
  if (text == nullptr || *text == nullptr) return {};
  return std::string(*text, static_cast<size_t>(GetHdlSize(text)));
}

// The administration file's backup settings as an administrator leaves them: a backup at every
// send, the five newest kept.
bool BackUpEverySend() {
  AdminFileHeader header{};
  AdminLists lists{NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0)};
  AdminHold holder;
  bool ok = ReadAdminFileIn(gFolder, kPlanName, &header, lists, kAdmHoldPermission, 1, "test", &holder) == kAdmOk;
  header.backupTrigger = 2;
  header.backupInterval = 1;
  header.backupPrune = 2;
  header.backupKeep = 5;
  ok = ok && WriteAdminFileIn(gFolder, kPlanName, header, lists) && CloseAdmFileIn(gFolder, kPlanName) == 0;
  for (tb::Handle h : {lists.slots, lists.ranges, lists.members, lists.reserves, lists.log}) DisposeHdl(h);
  return ok;
}

// The project log of the administration file.
std::string ProjectLog() {
  AdminFileHeader header{};
  AdminLists lists{NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0)};
  AdminHold holder;
  std::string log;
  if (ReadAdminFileIn(gFolder, kPlanName, &header, lists, 0, 0, "test", &holder) == kAdmOk) {
    log.assign(*lists.log, static_cast<size_t>(GetHdlSize(lists.log)));
  }
  for (tb::Handle h : {lists.slots, lists.ranges, lists.members, lists.reserves, lists.log}) DisposeHdl(h);
  return log;
}

// The backups in the project's backup folder, each as "name: files".
std::string Backups() {
  std::string text;
  const std::string folder = gFolder + "/" + BackupFolderName(kPlanName);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(entry.path(), ec)) files += f.is_regular_file() ? 1 : 0;
    text += std::to_string(files) + " ";
  }
  return text;
}

// The leader reserves the area of the first wall and signs in: he takes it, the wall outside his
// area stays free. He draws a wall in his area, sends (a backup is due at every send), and opens the
// project report from the Sharing menu. His program then stops without signing out, as when he
// goes on working while the other member signs in.
void ReservingLeaderRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {0, 0}, {5, 0});
  DrawWall(steps.get(), {0, 3}, {5, 3});
  MakeProjectOfThePlanByDialog(steps.get());
  steps->push_back([] {
    static const Box area = kAnnArea;
    PaletteSignIn("Ann", true, false, &area, false, [] {
      Finding("signed in", ShareMode() == 'C' && CurMemberId() == kAnn ? 0 : -1);
      auto steps = std::make_shared<std::vector<Step>>();
      steps->push_back([] {
        Finding("backups set", BackUpEverySend() ? 1 : 0);
        Finding("taken", Walls());
      });
      DrawWall(steps.get(), {0, 0.5}, {5, 0.5});
      steps->push_back(SendChanges());
      steps->push_back([] {
        Finding("sent", Walls());
        Finding("backups", Backups());
      });
      steps->push_back([] {
        if (!e2e::ClickTool(1)) e2e::QuitByMenu();
      });
      steps->push_back(Menu(kSharingMenu, kReportItem));
      steps->push_back([] {
        Finding("report in front", GetWinKind(tb::FrontWindow()));
        Finding("report", FrontReportText());
        Finding("log", ProjectLog());
        e2e::NoteModals();
        // Still signed in: the run ends without the sign-out the quit would make.
        _exit(0);
      });
      RunStepsAfterDialogs(steps);
    });
  });
  RunSteps(steps);
}

// The other member signs in with his own area: he takes the free wall in it, the leader's walls stay
// the leader's. The leader's area is drawn in red, his own in green. Edit > Move of the leader's
// wall is refused, and so is a door placed into it; his own wall moves. He sends and signs out.
void ReservingMemberRun() {
  OpenProjectByMenu([] {
    Finding("project walls", Walls());
    static const Box area = kBenArea;
    PaletteSignIn("Ben", false, false, &area, false, [] {
      Finding("signed in", ShareMode() == 'C' && CurMemberId() == kBen ? 0 : -1);
      auto steps = std::make_shared<std::vector<Step>>();
      steps->push_back([] {
        Finding("taken", Walls());
      });
      // He sees the whole plan, fitted to the walls: the leader's area below them and the walls he
      // clicks need room.
      ZoomOutToShow(steps.get(), {{2.5, -1.5}, {2.5, 2}, {0, 3}, {1, 3}, {0, -2}, {5, -2}});
      steps->push_back([] {
        if (!e2e::ClickTool(kArrowTool)) e2e::QuitByMenu();
      });
      steps->push_back([] {
        e2e::AfterUpdates([] {
          const Colours theirs = ColoursNear({2.5, -1});
          const Colours mine = ColoursNear({2.5, 2});
          Finding("their area red", theirs.red);
          Finding("their area green", theirs.green);
          Finding("my area green", mine.green);
          Finding("my area red", mine.red);
        });
      });
      steps->push_back([] {
        if (!ClickPlan({1, 0})) e2e::QuitByMenu();
      });
      steps->push_back(Menu(kEditMenuId, kMoveItemId));
      steps->push_back([] {
        if (!ClickPlan({0, 0}) || !ClickPlan({1, 0})) e2e::QuitByMenu();
      });
      steps->push_back([] { e2e::PressKey(27); });
      steps->push_back([] { Finding("refused", Walls()); });
      steps->push_back([] {
        if (!ClickPlan({1, 3})) e2e::QuitByMenu();
      });
      steps->push_back(Menu(kEditMenuId, kMoveItemId));
      steps->push_back([] {
        if (!ClickPlan({0, 3}) || !ClickPlan({1, 3})) e2e::QuitByMenu();
      });
      steps->push_back([] { Finding("moved", Walls()); });
      // A door placed into the leader's wall: refused.
      steps->push_back([] {
        if (!e2e::ClickTool(kDoorToolId)) e2e::QuitByMenu();
      });
      steps->push_back([] {
        if (!ClickPlan({2, 0})) e2e::QuitByMenu();
      });
      steps->push_back([] { Finding("doors", e2e::CountLiveElems(kDoorType)); });
      steps->push_back([] {
        if (!e2e::ClickTool(kArrowTool)) e2e::QuitByMenu();
      });
      // A wall drawn outside his area: the send asks whether he keeps it, and he frees it.
      DrawWall(steps.get(), {0, -2}, {5, -2});
      steps->push_back([] {
        if (!e2e::ClickTool(kArrowTool)) e2e::QuitByMenu();
      });
      steps->push_back([] {
        tb::AnswerModal(kReleaseAlert, {tb::ClickItem(kFreeThem)});
        tb::AnswerModal(kSendDlg, {tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kSharingMenu, kSendItem)) Finding("no menu item", kSendItem);
        e2e::Pause(30);
      });
      // What follows the send waits until its question has been answered and the send is over.
      auto tail = std::make_shared<std::vector<Step>>();
      steps->push_back([tail] { e2e::AfterDialogs([tail] { RunSteps(tail); }); });
      tail->push_back([] { Finding("after send", Walls()); });
      // A remark for the report, typed into the remark dialog.
      tail->push_back([] {
        tb::AnswerModal(kRemarkDlg, {tb::TypeIntoItem(5, "Stair to be checked"), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kSharingMenu, kRemarkItem)) Finding("no menu item", kRemarkItem);
        e2e::Pause(30);
      });
      tail->push_back(Menu(kSharingMenu, kReportItem));
      tail->push_back([] {
        Finding("report", FrontReportText());
        Finding("log", ProjectLog());
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
      RunStepsAfterDialogs(steps);
    });
  });
}

}  // namespace

// The walls of Walls() in sorted order (a merge and a move may change the tables' order).
std::string Sorted(const std::string& walls) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t end; (end = walls.find(' ', walls.find('/', at))) != std::string::npos; at = end + 1) {
    parts.push_back(walls.substr(at, end + 1 - at));
  }
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (const std::string& p : parts) out += p;
  return out;
}

TEST_F(SharedProjectProgram, AMemberTakesWhatHisAreaCoversAndCannotMoveWhatAnotherHolds) {
  gFolder = e2e::NewHome("shared-reserve");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult a = Run(ReservingLeaderRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  ASSERT_EQ(a.Int("backups set"), 1) << a.Describe();
  ASSERT_EQ(a.Int("signed in"), 0) << a.Describe();
  // The wall in his area is his, the one outside stays free; the one he drew is his.
  EXPECT_EQ(a.Get("taken"), "(0.0 0.0)-(5.0 0.0)/2 (0.0 3.0)-(5.0 3.0)/0 ") << a.Describe();
  EXPECT_EQ(Sorted(a.Get("sent")), "(0.0 0.0)-(5.0 0.0)/2 (0.0 0.5)-(5.0 0.5)/2 (0.0 3.0)-(5.0 3.0)/0 ") << a.Describe();
  // One backup of the project plan, the administration file and the report.
  EXPECT_EQ(a.Get("backups"), "3 ") << a.Describe();
  EXPECT_EQ(a.Int("report in front"), kReportWinKind) << a.Describe();
  const std::string report = a.Get("report");
  EXPECT_NE(report.find("Ann:\r\tSigned in as leader "), std::string::npos) << report;
  EXPECT_NE(report.find("Ann:\r\tSent changes "), std::string::npos) << report;
  EXPECT_NE(report.find("\tSign-in / sends: 1 / 1\r"), std::string::npos) << report;
  const std::string log = a.Get("log");
  EXPECT_EQ(log.rfind("Ann: (SIGNIN) (LEADER) ", 0), 0u) << log;
  EXPECT_NE(log.find("\nAnn: (SEND_CH) "), std::string::npos) << log;

  const e2e::RunResult b = Run(ReservingMemberRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  // The project plan records the leader as the holder of his walls.
  EXPECT_EQ(b.Get("project walls"), a.Get("sent")) << b.Describe();
  ASSERT_EQ(b.Int("signed in"), 0) << b.Describe();
  EXPECT_EQ(Sorted(b.Get("taken")), "(0.0 0.0)-(5.0 0.0)/2 (0.0 0.5)-(5.0 0.5)/2 (0.0 3.0)-(5.0 3.0)/3 ") << b.Describe();
  EXPECT_GT(b.Int("their area red"), 0) << b.Describe();
  EXPECT_EQ(b.Int("their area green"), 0) << b.Describe();
  EXPECT_GT(b.Int("my area green"), 0) << b.Describe();
  EXPECT_EQ(b.Int("my area red"), 0) << b.Describe();
  EXPECT_EQ(b.Get("refused"), b.Get("taken")) << "the leader's wall stays" << b.Describe();
  EXPECT_EQ(b.Int("doors"), 0) << "no door goes into the leader's wall" << b.Describe();
  // The wall outside his area was freed at the send, after the question.
  EXPECT_EQ(Sorted(b.Get("after send")),
            "(0.0 -2.0)-(5.0 -2.0)/0 (0.0 0.0)-(5.0 0.0)/2 (0.0 0.5)-(5.0 0.5)/2 (1.0 3.0)-(6.0 3.0)/3 ")
      << b.Describe();
  bool asked = false;
  for (const std::string& m : b.All("modal")) asked = asked || m.rfind("C 1500 item 2", 0) == 0;
  EXPECT_TRUE(asked) << b.Describe();
  EXPECT_EQ(Sorted(b.Get("moved")), "(0.0 0.0)-(5.0 0.0)/2 (0.0 0.5)-(5.0 0.5)/2 (1.0 3.0)-(6.0 3.0)/3 ") << b.Describe();
  const std::string bReport = b.Get("report");
  EXPECT_NE(bReport.find("Ann:\r\tSigned in as leader "), std::string::npos) << bReport;
  EXPECT_NE(bReport.find("Ben:\r\tSigned in as member "), std::string::npos) << bReport;
  EXPECT_NE(bReport.find("Ben:\r\tSent changes "), std::string::npos) << bReport;
  EXPECT_TRUE(std::regex_search(bReport, std::regex("Ben: \r\tRemark [^\r]+\rStair to be checked\r\r$"))) << bReport;
  const std::string bLog = b.Get("log");
  EXPECT_NE(bLog.find("\nBen: (SIGNIN) "), std::string::npos) << bLog;
  EXPECT_NE(bLog.find("\nBen: (SEND_CH) "), std::string::npos) << bLog;
  std::filesystem::remove_all(gFolder);
}


namespace {

// ---- The note beside the cursor on another member's element ----

constexpr char kAnnsWallNote[] = "This element belongs to Ann and cannot be edited.";

// The screen's pixels inside a global rectangle: a digest of them, and how many are dark (text).
struct ScreenArea {
  uint64_t digest = 1469598103934665603u;
  int64_t dark = 0;
};
ScreenArea ReadScreenArea(const tb::Rect& r) {
  ScreenArea a;
  const tb::PixMap& m = **tb::GetScreenPixMap();
  for (int32_t v = std::max<int32_t>(r.top, m.bounds.top); v < std::min<int32_t>(r.bottom, m.bounds.bottom); ++v) {
    for (int32_t h = std::max<int32_t>(r.left, m.bounds.left); h < std::min<int32_t>(r.right, m.bounds.right); ++h) {
      const auto* px = reinterpret_cast<const uint8_t*>(m.baseAddr) + (v - m.bounds.top) * (m.rowBytes & tb::kRowBytesMask) +
                       (h - m.bounds.left) * 4;
      for (int k = 1; k < 4; ++k) a.digest = (a.digest ^ px[k]) * 1099511628211u;
      a.dark += px[1] + px[2] + px[3] < 3 * 96 ? 1 : 0;
    }
  }
  return a;
}

// Where the note naming Ann would stand for a press at p, and the screen there before the press.
tb::Rect gNoteRect{};
ScreenArea gBeforePress;
int32_t gTipsBefore = 0;

// While the button is still held on the wall: the note shown, its place and the screen there.
void NoteWhileHeld(void*) {
  Finding("notes while held", TipsShown() - gTipsBefore);
  Finding("note text", LastTipText());
  const tb::Rect shown = LastTipRect();
  Finding("note where its text puts it", std::memcmp(&shown, &gNoteRect, sizeof shown) == 0 ? 1 : 0);
  const ScreenArea held = ReadScreenArea(gNoteRect);
  Finding("note changed the screen", held.digest != gBeforePress.digest ? 1 : 0);
  Finding("dark pixels while held", held.dark);
  Finding("note pixels", static_cast<int64_t>(gNoteRect.right - gNoteRect.left) * (gNoteRect.bottom - gNoteRect.top));
}

// Ben, signed in with his own area, presses on the leader's wall with the arrow and holds the button:
// the note beside the cursor names Ann and says the wall cannot be edited; once he lets go the note is
// gone, the screen is as it was, and nothing is selected.
void PressOnTheLeadersWallRun() {
  OpenProjectByMenu([] {
    static const Box area = kBenArea;
    PaletteSignIn("Ben", false, false, &area, false, [] {
      Finding("signed in", ShareMode() == 'C' && CurMemberId() == kBen ? 0 : -1);
      auto steps = std::make_shared<std::vector<Step>>();
      steps->push_back([] {
        if (!e2e::ClickTool(kArrowTool)) e2e::QuitByMenu();
      });
      steps->push_back([] {
        e2e::AfterUpdates([] {
          Finding("owners", Walls());
          tb::Point p{};
          if (!e2e::PlanPoint({1, 0}, &p)) {
            Finding("no plan point", "");
            return e2e::QuitByMenu();
          }
          int16_t width = 0, height = 0;
          MeasureTipText(kAnnsWallNote, &width, &height);
          gNoteRect = PlaceTipRect(p, width, height, tb::wm::ScreenPort()->portRect);
          gBeforePress = ReadScreenArea(gNoteRect);
          gTipsBefore = TipsShown();
          tb::ScriptMouseMove(p);
          tb::ScriptMouseDown();
          for (int i = 0; i < 12; ++i) tb::ScriptWait(1);
          tb::ScriptCall(NoteWhileHeld, nullptr);
          tb::ScriptMouseUp();
          e2e::Pause(tb::GetDblTime() + 1);
        });
      });
      steps->push_back([] {
        e2e::AfterUpdates([] {
          Finding("screen as before", ReadScreenArea(gNoteRect).digest == gBeforePress.digest ? 1 : 0);
          Finding("selected", SelListCount());
          e2e::NoteModals();
          tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
          e2e::QuitByMenu();
        });
      });
      RunStepsAfterDialogs(steps);
    });
  });
}

}  // namespace

TEST_F(SharedProjectProgram, PressingOnAnotherMembersWallShowsANoteNamingHerWhileTheButtonIsHeld) {
  gFolder = e2e::NewHome("shared-press");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult a = Run(ReservingLeaderRun, quick);
  ASSERT_EQ(a.Int("signed in"), 0) << a.Describe();
  const e2e::RunResult b = Run(PressOnTheLeadersWallRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  ASSERT_EQ(b.Int("signed in"), 0) << b.Describe();
  ASSERT_FALSE(b.Has("no plan point")) << b.Describe();
  ASSERT_NE(b.Get("owners").find("(0.0 0.0)-(5.0 0.0)/2 "), std::string::npos) << "the wall is Ann's" << b.Describe();
  EXPECT_EQ(b.Int("notes while held"), 1) << b.Describe();
  EXPECT_EQ(b.Get("note text"), kAnnsWallNote) << b.Describe();
  EXPECT_EQ(b.Int("note where its text puts it"), 1) << "beside the cursor, sized for the text naming Ann" << b.Describe();
  EXPECT_EQ(b.Int("note changed the screen"), 1) << b.Describe();
  // Dark text on the light ground of the note.
  EXPECT_GT(b.Int("dark pixels while held"), 20) << "the note's text is drawn" << b.Describe();
  EXPECT_LT(b.Int("dark pixels while held"), b.Int("note pixels") / 2) << b.Describe();
  EXPECT_EQ(b.Int("screen as before"), 1) << "the note goes when the button is let go" << b.Describe();
  EXPECT_EQ(b.Int("selected"), 0) << b.Describe();
  std::filesystem::remove_all(gFolder);
}

namespace {

// ---- The member's own library folders ----
//
// The project plan is saved with one library folder; Ben, signed in, chooses a folder of his own
// instead in File > Reload Libraries and signs out without sending, which keeps his folders in his
// member settings file. When he opens the project again and chooses himself in the palette, his
// folders and the plan's are loaded together.

constexpr int16_t kFileMenu = 129, kReloadItem = 12;
constexpr int16_t kSignOutOnly = 3;

std::string PartsFolder(const char* leaf) { return gFolder + "/" + leaf; }

// The library folder list as findings: its count and each folder's leaf name in list order, and
// whether the test library's object (in Ben's folder only) is loaded.
void NoteLibrary(const std::string& key) {
  tb::Handle list = ActiveLibList();
  const int32_t n = CountDirList(list);
  std::string names;
  for (int32_t i = 0; i < n; ++i) {
    int32_t dirID = 0;
    int16_t volume = 0;
    char path[emu::kMaxPathText] = "";
    std::string host;
    if (GetDirListItem(list, i, nullptr, &dirID, &volume, nullptr, nullptr) && emu::GetDirectory(volume, dirID, path) &&
        emu::WinPathToHost(path, &host)) {
      while (host.size() > 1 && host.back() == '/') host.pop_back();
      names += std::filesystem::path(host).filename().string() + " ";
    }
  }
  Finding(key + " folders", names);
  const char* title = "";
  for (const TestLibPart& p : TestLibraryParts()) {
    if (p.kind == kLibKindObject) title = p.title;
  }
  Finding(key + " object", FindLibPartByName(title, kLibKindObject, false) > 0 ? 1 : 0);
}

// Sharing > Open Shared Project and Ben signed in on the palette with what its pages propose; he
// takes the plan's folder out of the library list and puts his own in, and signs out only.
void BensOwnFoldersRun() {
  int16_t volume = 0;
  int32_t dirID = 0;
  if (tb::HostPathToDirID(PartsFolder("ben-parts"), &volume, &dirID) != tb::noErr || WriteTestLibrary(volume, dirID) != 0) {
    Finding("no test library", "");
  }
  OpenProjectByMenu([] {
    SignInOnPalette("Ben", [] {}, [] {
      auto steps = std::make_shared<std::vector<Step>>();
      steps->push_back([] {
        Finding("signed in", CurMemberId());
        Finding("mode", ShareMode());
        NoteLibrary("signed in");
        // The plan's folder taken out of the list, his own put in.
        tb::AnswerModal(kLibListPanel, {tb::ClickListRow(kLibFolderList, "plan-parts"), tb::ClickItem(kLibRemoveButton),
                                        tb::TypeIntoItem(w32::kBrowseAddress, emu::HostPathToWin(PartsFolder("ben-parts"))),
                                        tb::ClickItem(kLibAddButton), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kFileMenu, kReloadItem)) Finding("no reload item", "");
        e2e::AfterModal(kLibListPanel, 0, [] { NoteLibrary("chosen"); });
      });
      steps->push_back([] {
        tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(kSignOutOnly)});
        Menu(kSharingMenu, kSignOutItem)();
      });
      steps->push_back([] {
        Finding("after sign-out mode", ShareMode());
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
      RunStepsAfterDialogs(steps);
    });
  });
}

// Sharing > Open Shared Project and Ann signed in on the palette, then signed out only: the palette
// names her, not Ben, when the project is opened next.
void AnnSignsInBetweenRun() {
  OpenProjectByMenu([] {
    SignInOnPalette("Ann", [] {}, [] {
      auto steps = std::make_shared<std::vector<Step>>();
      steps->push_back([] {
        Finding("signed in", CurMemberId());
        NoteLibrary("Ann's");
        tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(kSignOutOnly)});
        Menu(kSharingMenu, kSignOutItem)();
      });
      steps->push_back([] {
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
      RunStepsAfterDialogs(steps);
    });
  });
}

// Sharing > Open Shared Project in Ben's HOME; the plan's folder is loaded; choosing Ben on the
// palette's first page loads his own folders besides it; Cancel then.
void BenChoosesHimselfRun() {
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kPlanName)});
  if (!e2e::ScriptMenuChoice(kSharingMenu, kOpenProjectItem)) Finding("no menu item", kOpenProjectItem);
  e2e::Then([] {
    e2e::Then([] {
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      Chain palette = std::make_shared<std::vector<std::function<void()>>>();
      palette->push_back([] {
        Finding("palette page", CohortixPageDlgId());
        NoteLibrary("opened");
        TypeNameIntoPalette("Ben");
        ClickPaletteItem(kPalNext);
      });
      palette->push_back([] {
        Finding("page of the stories", CohortixPageDlgId());
        NoteLibrary("chosen");
        ClickPaletteItem(2);  // cancel
      });
      palette->push_back([] {});
      RunChain(palette, 0, [] {
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

// The files of a folder tree whose names begin with prefix.
std::vector<std::string> FilesNamed(const std::string& root, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string leaf = e.path().filename().string();
    if (e.is_regular_file() && leaf.compare(0, prefix.size(), prefix) == 0) out.push_back(e.path().string());
  }
  return out;
}

}  // namespace

TEST_F(SharedProjectProgram, TheMembersOwnLibraryFoldersAreLoadedBesideTheProjectPlansWhenHeChoosesHimself) {
  gFolder = e2e::NewHome("shared-settings");
  ASSERT_FALSE(gFolder.empty());
  for (const char* leaf : {"plan-parts", "ben-parts"}) ASSERT_TRUE(std::filesystem::create_directory(PartsFolder(leaf)));
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.libraryFolders = {PartsFolder("plan-parts")};
  quick.home = gFolder;
  const e2e::RunResult a = Run(MakeProjectRun, quick);
  ASSERT_EQ(a.Int("made"), 1) << a.Describe();

  quick.libraryFolders.clear();
  quick.home = gFolder;
  const e2e::RunResult b = Run(BensOwnFoldersRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  ASSERT_FALSE(b.Has("no test library")) << b.Describe();
  ASSERT_EQ(b.Int("signed in"), kBen) << b.Describe();
  EXPECT_EQ(b.Int("mode"), 'C') << b.Describe();
  // The project plan's folder came with the plan.
  EXPECT_EQ(b.Get("signed in folders"), "plan-parts ") << b.Describe();
  EXPECT_EQ(b.Get("chosen folders"), "ben-parts ") << b.Describe();
  EXPECT_EQ(b.Int("chosen object"), 1) << b.Describe();
  EXPECT_EQ(b.Int("after sign-out mode"), 0) << b.Describe();
  // His settings file, named after the project and him.
  EXPECT_EQ(FilesNamed(gFolder, "TOWER BEN").size(), 1u) << b.Describe();

  // Ann signs in and out after him, so the palette does not open naming Ben.
  const e2e::RunResult between = Run(AnnSignsInBetweenRun, quick);
  EXPECT_TRUE(between.exited && between.exitStatus == 0) << between.Describe();
  ASSERT_EQ(between.Int("signed in"), kAnn) << between.Describe();
  // The palette opened naming Ben and loaded his folders; Ann, who has no settings of her own, is
  // given the plan's folders back, not his.
  EXPECT_EQ(between.Get("Ann's folders"), "plan-parts ") << between.Describe();
  EXPECT_EQ(between.Int("Ann's object"), 0) << between.Describe();

  const e2e::RunResult c = Run(BenChoosesHimselfRun, quick);
  EXPECT_TRUE(c.exited && c.exitStatus == 0) << c.Describe();
  EXPECT_FALSE(c.Has("no open dialog")) << c.Describe();
  EXPECT_FALSE(c.Has("no palette item")) << c.Describe();
  EXPECT_EQ(c.Int("palette page"), 1330) << c.Describe();
  EXPECT_EQ(c.Get("opened folders"), "plan-parts ") << "the project plan's own folders" << c.Describe();
  EXPECT_EQ(c.Int("opened object"), 0) << c.Describe();
  EXPECT_EQ(c.Int("page of the stories"), 1331) << c.Describe();
  EXPECT_EQ(c.Get("chosen folders"), "ben-parts plan-parts ") << "his folders and the plan's" << c.Describe();
  EXPECT_EQ(c.Int("chosen object"), 1) << "his library is loaded" << c.Describe();
  std::filesystem::remove_all(gFolder);
}


namespace {

// ---- A member's own layer joins his reservation ----
//
// Ann's reservation lists layer 1 alone. She makes a layer in Options > Layers: it joins her
// reservation in memory at once, and her send stores the extended reservation in the
// administration file.

constexpr int16_t kOptionsMenu = 131, kLayersItem = 8, kLayersDlg = 1991, kNameDlg = 1992;
constexpr char kPlainCopy[] = "Ann's copy.mvp";
constexpr int16_t kPlainPlanKind = 7;

// The layers by index with their shared-project marks: "c" the client bit, "o" outside the
// reservation, "-" neither.
std::string LayerMarks() {
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrLayer, &max) != 0) return "none";
  std::string marks;
  for (int16_t l = 1; l <= max; ++l) {
    const char* rec = GetAttrRec(kAttrLayer, l);
    if (rec == nullptr) continue;
    uint16_t flags = 0;
    std::memcpy(&flags, rec + offsetof(AttrRecHeader, flags), sizeof flags);
    marks += std::to_string(l) + ((flags & kAttrClientFlag) != 0 ? "c" : "") + ((flags & kLayerOutsideReserve) != 0 ? "o" : "");
    marks += (flags & (kAttrClientFlag | kLayerOutsideReserve)) == 0 ? "- " : " ";
  }
  return marks;
}

// The layer list of Ann's record in a reserve list, as text.
std::string AnnsLayers(tb::Handle reserves) {
  const int32_t at = FindReserve(reserves, kAnn);
  ReserveView v;
  if (at < 0 || !ReadReserveView(*reserves + at, GetHdlSize(reserves) - at, &v)) return "none";
  std::string text;
  for (int32_t l : v.layers) text += std::to_string(l) + " ";
  return text;
}

void NewLayerAfterTheSignIn();
void ClickPaletteRow(int16_t item, int16_t row);
constexpr int16_t kPalLayers = 42;

// The plan made a project through Sharing's set-up; Ann signs in on the palette as a member with
// layer 1 alone chosen on the stories page, then makes a layer in Options > Layers.
void NewLayerRun() {
  auto make = std::make_shared<std::vector<Step>>();
  MakeProjectOfThePlanByDialog(make.get());
  make->push_back([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      TypeNameIntoPalette("Ann");
      ClickPaletteItem(kPalModeMember);
    });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] {
      Finding("page of the stories", CohortixPageDlgId());
      ClickPaletteRow(kPalLayers, 0);
    });
    for (int page = 0; page < 3; ++page) palette->push_back([] { ClickPaletteItem(kPalNext); });
    RunChain(palette, 0, NewLayerAfterTheSignIn);
  });
  RunSteps(make);
}

void NewLayerAfterTheSignIn() {
  auto steps = std::make_shared<std::vector<Step>>();
  steps->push_back([] {
    Finding("signed in", CurMemberId());
    Finding("layers before", AnnsLayers(Cohortix().reserves));
    tb::AnswerModal(kLayersDlg, {tb::PauseModal(static_cast<int16_t>(tb::GetDblTime() + 2)), tb::ClickItem(3),
                                 tb::PressModalKey(3)});
    tb::AnswerModal(kNameDlg, {tb::TypeIntoItem(4, "Ann's walls"), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kOptionsMenu, kLayersItem)) Finding("no layers item", "");
    e2e::AfterModal(kLayersDlg, 0, [] {
      int16_t ind = 0;
      Finding("new layer", FindAttrByName(kAttrLayer, "Ann's walls", &ind) == 0 ? ind : 0);
      Finding("layers after the dialog", AnnsLayers(Cohortix().reserves));
      Finding("layer marks", LayerMarks());
    });
  });
  steps->push_back([] {
    // Her copy saved as an ordinary plan: the file leaves out what marks the copy alone, the copy
    // keeps it.
    int16_t volume = 0;
    int32_t dir = 0;
    if (tb::HostPathToDirID(gFolder, &volume, &dir) != tb::noErr) Finding("no folder", "");
    unsigned char name[32] = {};
    name[0] = static_cast<unsigned char>(std::strlen(kPlainCopy));
    std::memcpy(name + 1, kPlainCopy, name[0]);
    Finding("saved as a plan", SavePlanFileIn(nullptr, volume, dir, name, kPlainPlanKind, false) ? 1 : 0);
    Finding("layer marks after the save", LayerMarks());
  });
  steps->push_back(SendChanges());
  steps->push_back([] {
    Finding("layer marks after the send", LayerMarks());
    // The administration file as the send left it.
    AdminFileHeader header{};
    tb::Handle reserves = NewHdl(0);
    AdminHold holder;
    const int16_t read = ReadAdminFileIn(gFolder, kPlanName, &header, AdminLists{nullptr, nullptr, nullptr, reserves, nullptr},
                                         0, 0, "test", &holder);
    Finding("layers in the file", read == kAdmOk ? AnnsLayers(reserves) : "unread");
    DisposeHdl(reserves);
    // The ordinary plan saved from her copy, opened as it is.
    int16_t ref = 0;
    int16_t volume = 0;
    int32_t dir = 0;
    unsigned char name[32] = {};
    name[0] = static_cast<unsigned char>(std::strlen(kPlainCopy));
    std::memcpy(name + 1, kPlainCopy, name[0]);
    if (tb::HostPathToDirID(gFolder, &volume, &dir) == tb::noErr && NewDirRef(volume, dir, &ref) == 0) {
      Finding("plain copy opened", OpenPlanFile(false, name, ref) == kPlanOpened ? 1 : 0);
      FreeDirRef(ref);
      Finding("layer marks of the plain copy", LayerMarks());
    }
    e2e::NoteModals();
    e2e::QuitByMenu();
  });
  RunStepsAfterDialogs(steps);
}

}  // namespace

TEST_F(SharedProjectProgram, ALayerTheMemberMakesJoinsHisReservationAndHisSendStoresIt) {
  gFolder = e2e::NewHome("shared-layer");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 90;
  quick.home = gFolder;
  const e2e::RunResult r = Run(NewLayerRun, quick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_EQ(r.Int("page of the stories"), 1331) << r.Describe();
  ASSERT_EQ(r.Int("signed in"), kAnn) << r.Describe();
  EXPECT_EQ(r.Get("layers before"), "1 ") << r.Describe();
  const int64_t layer = r.Int("new layer");
  ASSERT_GT(layer, 1) << r.Describe();
  const std::string extended = "1 " + std::to_string(layer) + " ";
  EXPECT_EQ(r.Get("layers after the dialog"), extended) << r.Describe();
  EXPECT_EQ(r.Get("layers in the file"), extended) << r.Describe();
  // Her new layer carries the client bit in her copy, the others lie outside her reservation.
  const std::string marks = r.Get("layer marks");
  const std::string own = std::to_string(layer) + "c ";
  EXPECT_NE(marks.find(own), std::string::npos) << marks;
  EXPECT_NE(marks.find("o "), std::string::npos) << marks;
  EXPECT_EQ(r.Int("saved as a plan"), 1) << r.Describe();
  EXPECT_EQ(r.Get("layer marks after the save"), marks) << "the copy keeps its marks" << r.Describe();
  // The plain plan saved from her copy has neither.
  const std::string plain = r.Get("layer marks of the plain copy");
  EXPECT_EQ(r.Int("plain copy opened"), 1) << r.Describe();
  EXPECT_EQ(plain.find_first_of("co"), std::string::npos) << plain;
  EXPECT_NE(plain.find(std::to_string(layer) + "- "), std::string::npos) << plain;
  // After the send her layer is the project's: the client bit is gone, the marks stay.
  const std::string sent = r.Get("layer marks after the send");
  EXPECT_EQ(sent.find(own), std::string::npos) << sent;
  EXPECT_NE(sent.find(std::to_string(layer) + "- "), std::string::npos) << sent;
  EXPECT_NE(sent.find("o "), std::string::npos) << sent;
  std::filesystem::remove_all(gFolder);
}

namespace {

constexpr int16_t kMarqueeTool = 2;

// A marquee polygon drawn by clicks on the plan, closed by a click on its start, one click a step.
// The palette covers the toolbox and the Info box: it has made the marquee tool current itself, and
// the tool's first method, the polygon, is the one it starts with.
void DrawMarqueePolygon(std::vector<std::function<void()>>* steps, std::vector<Coord> corners) {
  steps->push_back([] { Finding("tool with the palette up", ToolCode()); });
  ZoomOutToShow(steps, corners);
  corners.push_back(corners.front());
  steps->push_back([corners] {
    for (const Coord& c : corners) {
      if (!ClickPlan(c)) Finding("marquee not drawn", "");
    }
  });
}

// Ann makes the project and, with the palette up, draws a marquee box around her first wall: the
// palette's request takes it as her area. She signs in on story and layers; her copy is killed
// while she is signed in, so that her area reservation stays active.
void AnnReservesAnAreaRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      TypeNameIntoPalette("Ann");
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] { Finding("page of the stories", CohortixPageDlgId()); });
    DrawMarqueePolygon(palette.get(), {{-1, -1}, {6, -1}, {6, 1}, {-1, 1}});
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] {
      Finding("page of the summary", CohortixPageDlgId());
      ClickPaletteItem(kPalNext);
    });
    RunChain(palette, 0, [] {
      Finding("palette after", CohortixPageDlgId());
      Finding("member", CurMemberId());
      const CohortixInfo& info = Cohortix();
      const int32_t at = FindReserve(info.reserves, CurMemberId());
      ReserveRec r{};
      if (at >= 0 && GetHdlSize(info.reserves) - at >= static_cast<int32_t>(sizeof r)) {
        std::memcpy(&r, *info.reserves + at, sizeof r);
        Finding("area", static_cast<int64_t>(r.hasArea));
        Finding("method", static_cast<int64_t>(r.method));
        std::string points;
        if (r.nPoints > 0 && r.nPoints < 100 && r.pointsOff >= 0 &&
            r.pointsOff + r.nPoints * static_cast<int32_t>(sizeof(Coord)) <= GetHdlSize(info.reserves) - at) {
          for (int32_t k = 0; k < r.nPoints; ++k) {
            Coord c;
            std::memcpy(&c, *info.reserves + at + r.pointsOff + k * sizeof(Coord), sizeof c);
            char t[48];
            std::snprintf(t, sizeof t, "(%.1f %.1f)", c.x + 0.0, c.y + 0.0);
            points += t;
          }
        }
        Finding("points", points);
      }
      Finding("walls", Walls());
      e2e::NoteModals();
      kill(getpid(), SIGKILL);
    });
  });
  RunSteps(steps);
}

constexpr int16_t kPartialCopyItem = 8, kPartialCopyAlert = 1509;

// A second wall, then the project made by the set-up dialog; Ann signs in with a marquee area around
// the first wall only, so the second stays free. Sharing > Partial Copy (1509 and the undo question
// confirmed) leaves her copy with her own elements; she signs out without sending.
void AnnMakesAPartialCopyRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {0, 3}, {5, 3});
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      TypeNameIntoPalette("Ann");
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] { Finding("page of the stories", CohortixPageDlgId()); });
    DrawMarqueePolygon(palette.get(), {{-1, -1}, {6, -1}, {6, 1}, {-1, 1}});
    for (int i = 0; i < 3; ++i) palette->push_back([] { ClickPaletteItem(kPalNext); });
    RunChain(palette, 0, [] {
      Finding("member", CurMemberId());
      Finding("walls at the sign-in", Walls());
      auto after = std::make_shared<std::vector<Step>>();
      // Signed in without settings of her own, she sees the plan fitted to its walls: the free
      // wall's band at its top edge lies under the Info box until she zooms out.
      ZoomOutToShow(after.get(), {{1.0, 2.8}, {4.0, 3.2}, {1.0, -0.2}, {4.0, 0.2}});
      after->push_back([] { e2e::AfterUpdates([] { Finding("ink of the free wall before", e2e::InkIn({1.0, 2.8}, {4.0, 3.2})); }); });
      after->push_back([] {
        tb::AnswerModal(kPartialCopyAlert, {tb::ClickItem(1)});
        tb::AnswerModal(kQuestionAlert, {tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kSharingMenu, kPartialCopyItem)) Finding("no menu item", kPartialCopyItem);
      });
      after->push_back([] {
        e2e::AfterDialogs([] {
          e2e::AfterUpdates([] {
            Finding("walls", Walls());
            Finding("partial flag", IsProjectDone() ? 1 : 0);
            Finding("camera paths", e2e::CountLiveElems(kCamSetType));
            Finding("ink of the free wall", e2e::InkIn({1.0, 2.8}, {4.0, 3.2}));
            Finding("ink of her wall", e2e::InkIn({1.0, -0.2}, {4.0, 0.2}));
            e2e::NoteModals();
            tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(kSignOutOnly)});
            e2e::QuitByMenu();
          });
        });
      });
      RunSteps(after);
    });
  });
  RunSteps(steps);
}

// Ann makes the project and signs in on the palette; she signs out and quits, so the preferences
// keep her name.
void AnnSignsInAndQuitsRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      TypeNameIntoPalette("Ann");
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    RunChain(palette, 0, [] {
      Finding("member", CurMemberId());
      auto after = std::make_shared<std::vector<Step>>();
      after->push_back(Menu(kSharingMenu, kSignOutItem));
      after->push_back([] {
        e2e::WhenModalInFront(kSignOutQuestion, [] {
          e2e::ClickModalItem(kSignOutOnly);
          e2e::AfterDialogs([] {
            e2e::NoteModals();
            e2e::QuitByMenu();
          });
        });
      });
      RunSteps(after);
    });
  });
  RunSteps(steps);
}

// The project opened again: the palette's name field is noted as it opens, then Cancel.
void PaletteOpensAgainRun() {
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kPlanName)});
  if (!e2e::ScriptMenuChoice(kSharingMenu, kOpenProjectItem)) Finding("no menu item", kOpenProjectItem);
  e2e::Then([] {
    e2e::Then([] {
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      Chain palette = std::make_shared<std::vector<std::function<void()>>>();
      palette->push_back([] {
        Finding("palette page", CohortixPageDlgId());
        Finding("name at opening", PaletteItemText(kPalName));
        ClickPaletteItem(2);  // cancel
      });
      palette->push_back([] {});
      RunChain(palette, 0, [] {
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

// The lock file's text (empty without one).
std::string LockText() {
  std::string text;
  if (std::FILE* f = std::fopen((gFolder + "/" + AdminLockName(kPlanName)).c_str(), "rb")) {
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// Ann, who signed in before, opens the project again: while her palette is up (it holds the
// administration file) Ben tries to open it; once he has been refused she cancels.
void AnnKeepsHerPaletteUpRun() {
  OpenProjectByMenu([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      Finding("palette page", CohortixPageDlgId());
      Finding("hold", LockText());
      Finding("pid", static_cast<int64_t>(getpid()));
      LeaveMarker("ann at the palette");
      WaitForMarker("ben refused");
      ClickPaletteItem(2);  // cancel
    });
    palette->push_back([] {});
    RunChain(palette, 0, [] {
      Finding("palette after", CohortixPageDlgId());
      Finding("held after", AdminLockExists() ? 1 : 0);
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

// Ben opens the project while Ann's palette holds it: he is told who is opening it, no palette
// comes up and the hold stays hers.
void BenOpensWhileAnnsPaletteIsUpRun() {
  if (!WaitForMarker("ann at the palette")) return e2e::QuitByMenu();
  tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
  OpenProjectByMenu([] {
    e2e::AfterUpdates([] {
      Finding("palette page", CohortixPageDlgId());
      Finding("mode", ShareMode());
      Finding("hold", LockText());
      Finding("pid", static_cast<int64_t>(getpid()));
      e2e::NoteModals();
      LeaveMarker("ben refused");
      e2e::QuitByMenu();
    });
  });
}

// Ben opens the project and chooses himself: without an area his story row collides with Ann's
// area; so does a marquee across her area; one away from it frees the row, one across it marks it
// again; he cancels.
void BenMovesHisAreaRun() {
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kPlanName)});
  if (!e2e::ScriptMenuChoice(kSharingMenu, kOpenProjectItem)) Finding("no menu item", kOpenProjectItem);
  e2e::Then([] {
    e2e::Then([] {
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      Chain palette = std::make_shared<std::vector<std::function<void()>>>();
      palette->push_back([] {
        TypeNameIntoPalette("Ben");
        ClickPaletteItem(kPalNext);
      });
      palette->push_back([] {
        Finding("page of the stories", CohortixPageDlgId());
        Finding("marked without an area", RowMarked(kPalStories));
      });
      DrawMarqueePolygon(palette.get(), {{2, -2}, {3, -2}, {3, 2}, {2, 2}});
      palette->push_back([] { Finding("marked with an area across hers", RowMarked(kPalStories)); });
      // A click outside his marquee draws a new one, away from hers, then one across hers again.
      DrawMarqueePolygon(palette.get(), {{-1, 2.5}, {6, 2.5}, {6, 3.5}, {-1, 3.5}});
      palette->push_back([] { Finding("marked with an area away from hers", RowMarked(kPalStories)); });
      DrawMarqueePolygon(palette.get(), {{4, -2}, {5, -2}, {5, 2}, {4, 2}});
      palette->push_back([] { Finding("marked across hers again", RowMarked(kPalStories)); });
      palette->push_back([] { ClickPaletteItem(2); });  // cancel
      palette->push_back([] {});
      RunChain(palette, 0, [] {
        Finding("palette after", CohortixPageDlgId());
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

// Whether a radio button or check box of the palette is on; -1 when it is missing.
int64_t RadioOn(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  tb::Rect r{};
  int16_t type = 0;
  tb::Handle h = nullptr;
  if (w == nullptr) return -1;
  tb::GetDialogItem(w, item, &type, &h, &r);
  if (h == nullptr) return -1;
  return tb::GetControlValue(reinterpret_cast<tb::ControlHandle>(h)) != 0 ? 1 : 0;
}

// Ann opens the project again after her copy was killed and chooses herself: her stored area comes
// back as the plan's marquee, with the marquee tool current and the area button on; she cancels.
void AnnFindsHerAreaAgainRun() {
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kPlanName)});
  if (!e2e::ScriptMenuChoice(kSharingMenu, kOpenProjectItem)) Finding("no menu item", kOpenProjectItem);
  e2e::Then([] {
    e2e::Then([] {
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      Chain palette = std::make_shared<std::vector<std::function<void()>>>();
      // The whole plan, fitted to the wall, leaves her area's edge outside: she zooms out.
      ZoomOutToShow(palette.get(), {{0.5, -2.15}, {5.5, -0.85}});
      palette->push_back([] {
        Finding("marquee ink before", e2e::InkIn(Coord{0.5, -1.15}, Coord{5.5, -0.85}));
        tb::AnswerModal(kQuestionAlert, {tb::ClickItem(1)});
        TypeNameIntoPalette("Ann");
        ClickPaletteItem(kPalNext);
      });
      palette->push_back([] {
        Finding("page of the stories", CohortixPageDlgId());
        Finding("tool", ToolCode());
        // The marquee's edges on the screen, and none beside them.
        Finding("marquee ink", e2e::InkIn(Coord{0.5, -1.15}, Coord{5.5, -0.85}));
        Finding("ink beside", e2e::InkIn(Coord{0.5, -2.15}, Coord{5.5, -1.85}));
        Finding("area button", RadioOn(37));
      });
      palette->push_back([] { ClickPaletteItem(2); });  // cancel
      palette->push_back([] {});
      RunChain(palette, 0, [] {
        Finding("palette after", CohortixPageDlgId());
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

}  // namespace

TEST_F(SharedProjectProgram, ThePaletteOpensWithTheNameOfTheLastSignIn) {
  gFolder = e2e::NewHome("shared-last-name");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(AnnSignsInAndQuitsRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  EXPECT_FALSE(a.Has("no palette item")) << a.Describe();
  EXPECT_EQ(a.Int("member"), kAnn) << a.Describe();
  ASSERT_TRUE(a.Has("name at opening")) << a.Describe();
  EXPECT_NE(a.All("name at opening").front(), "Ann") << "nobody had signed in before" << a.Describe();

  const e2e::RunResult b = Run(PaletteOpensAgainRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_EQ(b.Int("palette page"), 1330) << b.Describe();
  EXPECT_EQ(b.Get("name at opening"), "Ann") << b.Describe();
  std::filesystem::remove_all(gFolder);
}

namespace {

// ---- The story of the member's settings ----
//
// Ann goes up a story (View > Stories > Go Up makes story 1), makes the project and signs in on the
// palette; she goes down to story 0 and signs out without sending, which writes her settings with
// story 0 as the current one (the project plan keeps story 1). When the project is opened again, the
// palette naming her, the plan shows story 0: the Story menu marks it and it is the current story.

constexpr int16_t kViewMenuId = 133, kStoriesItemId = 3, kStoryMenuId = 138, kGoUpItemId = 2, kNewStoryAlertId = 838;
constexpr int16_t kGoDownItemId = 3;

// The Story menu's item that carries the check mark (0: none).
int64_t CheckedStoryItem() {
  tb::MenuHandle menu = tb::GetMenuHandle(kStoryMenuId);
  for (int16_t item = 1; menu != nullptr && item <= tb::CountMItems(menu); ++item) {
    int16_t mark = 0;
    tb::GetItemMark(menu, item, &mark);
    if (mark != 0) return item;
  }
  return 0;
}

void AnnLeavesOnTheLowerStoryRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  steps->push_back([] {
    tb::AnswerModal(kNewStoryAlertId, {tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(kViewMenuId, kStoriesItemId, kStoryMenuId, kGoUpItemId)) Finding("no go up item", "");
    e2e::Pause(30);
  });
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    SignInOnPalette("Ann", [] {}, [] {
      Finding("member", CurMemberId());
      Finding("stories", PlanStoryInfo().last - PlanStoryInfo().first + 1);
      Finding("story signed in", PlanStoryInfo().current);
      Finding("upper story item", CheckedStoryItem());
      auto after = std::make_shared<std::vector<Step>>();
      after->push_back([] {
        if (!e2e::ScriptSubmenuChoice(kViewMenuId, kStoriesItemId, kStoryMenuId, kGoDownItemId)) Finding("no go down item", "");
        e2e::Pause(30);
      });
      after->push_back([] {
        Finding("story at the sign-out", PlanStoryInfo().current);
        Finding("lower story item", CheckedStoryItem());
      });
      after->push_back(Menu(kSharingMenu, kSignOutItem));
      after->push_back([] {
        e2e::WhenModalInFront(kSignOutQuestion, [] {
          e2e::ClickModalItem(kSignOutOnly);
          e2e::AfterDialogs([] {
            e2e::NoteModals();
            e2e::QuitByMenu();
          });
        });
      });
      RunSteps(after);
    });
  });
  RunSteps(steps);
}

// The project opened again: with the palette up (her name in it), the plan's story and the Story
// menu's mark; then Cancel.
void AnnsStoryComesBackRun() {
  OpenProjectByMenu([] {
    e2e::AfterUpdates([] {
      Finding("name at opening", PaletteItemText(kPalName));
      Finding("story at the palette", PlanStoryInfo().current);
      Finding("story item at the palette", CheckedStoryItem());
      ClickPaletteItem(2);  // cancel
      e2e::AfterDialogs([] {
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

// Ann signs in on the upper story of two, goes down to story 0, receives and sends: the plan stays
// on story 0, the one she was on (the project plan keeps story 1 as its current one).
void AnnReceivesOnTheLowerStoryRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  steps->push_back([] {
    tb::AnswerModal(kNewStoryAlertId, {tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(kViewMenuId, kStoriesItemId, kStoryMenuId, kGoUpItemId)) Finding("no go up item", "");
    e2e::Pause(30);
  });
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    SignInOnPalette("Ann", [] {}, [] {
      Finding("story signed in", PlanStoryInfo().current);
      auto after = std::make_shared<std::vector<Step>>();
      after->push_back([] {
        if (!e2e::ScriptSubmenuChoice(kViewMenuId, kStoriesItemId, kStoryMenuId, kGoDownItemId)) Finding("no go down item", "");
        e2e::Pause(30);
      });
      after->push_back([] {
        Finding("story before the receive", PlanStoryInfo().current);
        Finding("lower story item", CheckedStoryItem());
      });
      after->push_back(Menu(kSharingMenu, kReceiveItem));
      after->push_back([] {
        e2e::AfterDialogs([] {
          Finding("mode after the receive", ShareMode());
          Finding("story after the receive", PlanStoryInfo().current);
          Finding("story item after the receive", CheckedStoryItem());
        });
      });
      after->push_back([] {
        tb::AnswerModal(1504, {tb::ClickItem(1)});
        tb::AnswerModal(1501, {tb::ClickItem(1)});
      });
      after->push_back(SendChanges());
      after->push_back([] {
        e2e::AfterDialogs([] {
          Finding("mode after the send", ShareMode());
          Finding("story after the send", PlanStoryInfo().current);
          e2e::NoteModals();
          tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
          e2e::QuitByMenu();
        });
      });
      RunSteps(after);
    });
  });
  RunSteps(steps);
}

// ---- The receive's zoom-out option ----
//
// Ann signs in and zooms in on her wall's left end (View > Zoom In), so that its right end lies
// outside the window. A receive keeps her view; the same receive chosen with Option held shows the
// whole plan, both ends of the wall in the window.

constexpr int16_t kZoomInItem = 6;

// Whether the model point lies in the plan window's drawing area as it is shown now.
int64_t Shown(Coord c) {
  tb::Point p{};
  return e2e::PlanPoint(c, &p) ? 1 : 0;
}

void AnnReceivesZoomedOutRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    SignInOnPalette("Ann", [] {}, [] {
      Finding("member", CurMemberId());
      Finding("right end shown at the sign-in", Shown({5, 0}));
      auto after = std::make_shared<std::vector<Step>>();
      after->push_back([] {
        if (!e2e::ScriptMenuChoice(kViewMenuId, kZoomInItem)) Finding("no zoom item", "");
        e2e::Pause(30);
      });
      after->push_back([] {
        tb::Point a{}, b{};
        if (!e2e::PlanPoint({0.2, -0.1}, &a) || !e2e::PlanPoint({1.0, 0.1}, &b)) {
          Finding("zoom corners off the window", "");
          return e2e::QuitByMenu();
        }
        e2e::ClickAt(a);
        e2e::Pause(tb::GetDblTime() + 2);
        e2e::MoveTo(b);
        e2e::Pause(2);
        e2e::ClickAt(b);
        e2e::Pause(30);
      });
      after->push_back([] {
        Finding("left end shown zoomed in", Shown({0.6, 0}));
        Finding("right end shown zoomed in", Shown({5, 0}));
      });
      after->push_back(Menu(kSharingMenu, kReceiveItem));
      after->push_back([] {
        e2e::AfterDialogs([] {
          Finding("right end shown after the receive", Shown({5, 0}));
          tb::ScriptKeyDown(0, tb::kOptionKeyCode);
          if (!e2e::ScriptMenuChoice(kSharingMenu, kReceiveItem)) Finding("no menu item", kReceiveItem);
          tb::ScriptKeyUp(tb::kOptionKeyCode);
          e2e::Pause(30);
        });
      });
      after->push_back([] {
        e2e::AfterDialogs([] {
          e2e::AfterUpdates([] {
            Finding("mode after the option receive", ShareMode());
            Finding("left end shown after the option receive", Shown({0.6, 0}));
            Finding("right end shown after the option receive", Shown({5, 0}));
            Finding("wall ink after the option receive", e2e::InkIn(Coord{3.5, -0.3}, Coord{4.5, 0.3}));
            e2e::NoteModals();
            tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
            e2e::QuitByMenu();
          });
        });
      });
      RunSteps(after);
    });
  });
  RunSteps(steps);
}

// ---- The whole plan for a member without settings of his own ----
//
// Two walls far apart, (0, 0)-(5, 0) and (15, 2)-(20, 2); the view zoomed in on the first wall's
// left end before Sharing > New Shared Project, so that no view the window had shows the whole plan
// by chance. The palette is cancelled and the project opened again by Sharing > Open Shared Project: nobody has
// settings of his own yet, and the plan window shows the whole plan, fitted as View > Fit in Window
// fits it (both outer wall ends drawn, the points 1.5 m beyond them outside). Ann signs in (no
// settings of hers either): the whole plan again, and Fit in Window pushes nothing. She signs out,
// which writes her settings; the next opening, her name on the palette, shows the view her settings
// hold (not the whole plan), and so does her sign-in.

constexpr Coord kLeftEnd{0.05, 0}, kRightEnd{19.95, 2}, kBeyondLeft{-1.5, 0}, kBeyondRight{21.5, 2};
constexpr int16_t kFitInWindowItem = 11;

// View > Zoom In by a box around the first wall's left end (its right end then outside).
// Zoom In with a box dragged from one model point to the other.
void ZoomInOnBox(std::vector<Step>* steps, Coord from, Coord to) {
  steps->push_back(Menu(kViewMenuId, kZoomInItem));
  steps->push_back([from, to] {
    tb::Point a{}, b{};
    if (!e2e::PlanPoint(from, &a) || !e2e::PlanPoint(to, &b)) {
      Finding("zoom corners off the window", "");
      return e2e::QuitByMenu();
    }
    e2e::ClickAt(a);
    e2e::Pause(tb::GetDblTime() + 2);
    e2e::MoveTo(b);
    e2e::Pause(2);
    e2e::ClickAt(b);
    e2e::Pause(30);
  });
}

void ZoomInOnTheLeftEnd(std::vector<Step>* steps) { ZoomInOnBox(steps, {-0.5, -0.4}, {1.0, 0.4}); }
void ZoomInOnTheRightEnd(std::vector<Step>* steps) { ZoomInOnBox(steps, {19.0, 1.6}, {20.5, 2.4}); }

// What the plan window shows of the two walls, under the prefix: the outer ends and the points
// beyond them (1 shown, 0 not), the ink at the outer ends, and the shown rectangle.
void NoteView(const std::string& at) {
  Finding(at + " left end", e2e::PlanShows({kLeftEnd}) ? 1 : 0);
  Finding(at + " right end", e2e::PlanShows({kRightEnd}) ? 1 : 0);
  Finding(at + " beyond left", e2e::PlanShows({kBeyondLeft}) ? 1 : 0);
  Finding(at + " beyond right", e2e::PlanShows({kBeyondRight}) ? 1 : 0);
  Finding(at + " ink left", e2e::PlanShows({kLeftEnd}) ? e2e::InkIn(Coord{0.05, -0.1}, Coord{0.5, 0.1}) : -1);
  Finding(at + " ink right", e2e::PlanShows({kRightEnd}) ? e2e::InkIn(Coord{19.5, 1.9}, Coord{19.95, 2.1}) : -1);
  const Box top = ZoomHistoryEntry(static_cast<int16_t>(ZoomHistoryLength() - 1));
  char text[160];
  std::snprintf(text, sizeof text, "%d: %.4f %.4f %.4f %.4f", ZoomHistoryLength(), top.xMin, top.yMin, top.xMax, top.yMax);
  Finding(at + " zoom", text);
}

void WholePlanAtTheOpeningRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {0, 0}, {5, 0});
  DrawWall(steps.get(), {15, 2}, {20, 2});
  steps->push_back([] { Finding("walls drawn", Walls()); });
  ZoomInOnTheLeftEnd(steps.get());
  steps->push_back([] { NoteView("zoomed before the set-up"); });
  MakeProjectOfThePlanByDialog(steps.get());
  steps->push_back([] {
    e2e::AfterDialogs([] {
      ClickPaletteItem(2);  // cancel
      e2e::AfterDialogs([] {
        Finding("walls after the cancel", Walls());
        OpenProjectByMenu([] {
          e2e::AfterUpdates([] {
            Finding("name at the opening", PaletteItemText(kPalName));
            NoteView("opened");
            SignInOnPalette("Ann", [] {}, [] {
              e2e::AfterUpdates([] {
                Finding("member", CurMemberId());
                NoteView("signed in");
                auto after = std::make_shared<std::vector<Step>>();
                after->push_back(Menu(kViewMenuId, kFitInWindowItem));
                after->push_back([] { e2e::AfterUpdates([] { NoteView("fitted"); }); });
                // The view she leaves is the one her settings keep.
                ZoomInOnTheRightEnd(after.get());
                after->push_back([] { e2e::AfterUpdates([] { NoteView("left"); }); });
                after->push_back(Menu(kSharingMenu, kSignOutItem));
                after->push_back([] {
                  e2e::WhenModalInFront(kSignOutQuestion, [] {
                    e2e::ClickModalItem(kSignOutOnly);
                    e2e::AfterDialogs([] {
                      e2e::NoteModals();
                      e2e::QuitByMenu();
                    });
                  });
                });
                RunSteps(after);
              });
            });
          });
        });
      });
    });
  });
  RunSteps(steps);
}

// The view the project plan file keeps (its view section): the zoom history's count and top box as
// NoteView writes them, and whether that box holds each wall's outer end (1 or 0). "no project plan"
// unless exactly one file of the project plan's name is in the run's folder; "no view section" when
// the file has none that can be read.
void NoteProjectPlanView(const std::string& at) {
  std::vector<std::string> plans;
  for (const auto& e : std::filesystem::recursive_directory_iterator(gFolder)) {
    if (e.is_regular_file() && e.path().filename() == kPlanName) plans.push_back(e.path().string());
  }
  if (plans.size() != 1) return Finding("no project plan", static_cast<int64_t>(plans.size()));
  const std::string bytes = plan_file_lines::ReadWholeFile(plans[0]);
  constexpr int16_t kViewSect = 313;
  constexpr size_t kCountAt = 16, kBoxesAt = 24, kBoxSize = 4 * sizeof(double);
  size_t viewAt = 0, viewLength = 0;
  plan_file_lines::WalkPlanFileSections(bytes, [&](int16_t id, size_t from, size_t n) {
    if (id == kViewSect) {
      viewAt = from;
      viewLength = n;
    }
  });
  int16_t count = 0;
  if (viewLength >= kBoxesAt + 20 * kBoxSize) std::memcpy(&count, bytes.data() + viewAt + kCountAt, 2);
  if (count < 1 || count > 20) return Finding("no view section", at);
  double box[4];
  std::memcpy(box, bytes.data() + viewAt + kBoxesAt + kBoxSize * static_cast<size_t>(count - 1), sizeof box);
  char text[160];
  std::snprintf(text, sizeof text, "%d: %.4f %.4f %.4f %.4f", count, box[0], box[1], box[2], box[3]);
  Finding(at + " zoom", text);
  auto holds = [&](Coord p) { return p.x >= box[0] && p.x <= box[2] && p.y >= box[1] && p.y <= box[3] ? 1 : 0; };
  Finding(at + " left end", holds(kLeftEnd));
  Finding(at + " right end", holds(kRightEnd));
}

// Ann has settings of her own: the opening and her sign-in show their view.
void HerViewAtTheOpeningRun() {
  OpenProjectByMenu([] {
    e2e::AfterUpdates([] {
      Finding("name at the opening", PaletteItemText(kPalName));
      NoteView("opened");
      SignInOnPalette("Ann", [] {}, [] {
        e2e::AfterUpdates([] {
          Finding("member", CurMemberId());
          NoteView("signed in");
          NoteProjectPlanView("project plan after the sign-in");
          e2e::NoteModals();
          tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(kSignOutOnly)});
          e2e::QuitByMenu();
        });
      });
    });
  });
}

}  // namespace

TEST_F(SharedProjectProgram, OpeningTheProjectShowsTheStoryTheMembersSettingsName) {
  gFolder = e2e::NewHome("shared-settings-story");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(AnnLeavesOnTheLowerStoryRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  EXPECT_FALSE(a.Has("no palette item") || a.Has("no go up item") || a.Has("no go down item")) << a.Describe();
  ASSERT_EQ(a.Int("stories"), 2) << a.Describe();
  ASSERT_EQ(a.Int("member"), kAnn) << a.Describe();
  ASSERT_EQ(a.Int("story signed in"), 1) << a.Describe();
  ASSERT_EQ(a.Int("story at the sign-out"), 0) << a.Describe();
  ASSERT_NE(a.Int("upper story item"), a.Int("lower story item")) << a.Describe();

  const e2e::RunResult b = Run(AnnsStoryComesBackRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  ASSERT_EQ(b.Get("name at opening"), "Ann") << b.Describe();
  EXPECT_EQ(b.Int("story at the palette"), 0) << "the story her settings name" << b.Describe();
  EXPECT_EQ(b.Int("story item at the palette"), a.Int("lower story item")) << b.Describe();
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, AReceiveKeepsTheMembersViewAndWithOptionHeldShowsTheWholePlan) {
  gFolder = e2e::NewHome("shared-receive-zoom");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(AnnReceivesZoomedOutRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  EXPECT_FALSE(a.Has("no palette item") || a.Has("no zoom item") || a.Has("zoom corners off the window") ||
               a.Has("no menu item"))
      << a.Describe();
  ASSERT_EQ(a.Int("member"), kAnn) << a.Describe();
  ASSERT_EQ(a.Int("right end shown at the sign-in"), 1) << a.Describe();
  ASSERT_EQ(a.Int("left end shown zoomed in"), 1) << a.Describe();
  ASSERT_EQ(a.Int("right end shown zoomed in"), 0) << a.Describe();
  EXPECT_EQ(a.Int("right end shown after the receive"), 0) << "her own view kept" << a.Describe();
  EXPECT_EQ(a.Int("mode after the option receive"), 'C') << a.Describe();
  EXPECT_EQ(a.Int("left end shown after the option receive"), 1) << a.Describe();
  EXPECT_EQ(a.Int("right end shown after the option receive"), 1) << "the whole plan" << a.Describe();
  EXPECT_GT(a.Int("wall ink after the option receive"), 0) << "the wall's right part drawn" << a.Describe();
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, AMemberWithoutSettingsOfHisOwnSeesTheWholePlanAndOneWithThemKeepsHisView) {
  gFolder = e2e::NewHome("shared-whole-plan");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(WholePlanAtTheOpeningRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  EXPECT_FALSE(a.Has("no palette item") || a.Has("no menu item") || a.Has("zoom corners off the window") ||
               a.Has("plan point off the window") || a.Has("no open dialog"))
      << a.Describe();
  ASSERT_EQ(a.Get("walls drawn"), "(0.0 0.0)-(5.0 0.0)/0 (15.0 2.0)-(20.0 2.0)/0 ") << a.Describe();
  // The plan was made a project in a view that shows only the left end.
  ASSERT_EQ(a.Int("zoomed before the set-up left end"), 1) << a.Describe();
  ASSERT_EQ(a.Int("zoomed before the set-up right end"), 0) << a.Describe();
  ASSERT_EQ(a.Get("walls after the cancel"), "") << "the cancel left an empty new plan" << a.Describe();
  ASSERT_NE(a.Get("name at the opening"), "Ann") << "nobody had signed in" << a.Describe();
  ASSERT_EQ(a.Int("member"), kAnn) << a.Describe();
  // Without settings of one's own, at the opening and at the sign-in: the whole plan, fitted.
  for (const std::string at : {"opened", "signed in"}) {
    EXPECT_EQ(a.Int(at + " left end"), 1) << at << a.Describe();
    EXPECT_EQ(a.Int(at + " right end"), 1) << at << a.Describe();
    EXPECT_GT(a.Int(at + " ink left"), 0) << at << ": the left wall end drawn" << a.Describe();
    EXPECT_GT(a.Int(at + " ink right"), 0) << at << ": the right wall end drawn" << a.Describe();
    EXPECT_EQ(a.Int(at + " beyond left"), 0) << at << ": fitted to the plan" << a.Describe();
    EXPECT_EQ(a.Int(at + " beyond right"), 0) << at << ": fitted to the plan" << a.Describe();
  }
  // Fit in Window has nothing to change: the same rectangle, nothing pushed on the history.
  EXPECT_EQ(a.Get("fitted zoom"), a.Get("signed in zoom")) << a.Describe();
  EXPECT_EQ(a.Get("opened zoom"), a.Get("signed in zoom")) << a.Describe();
  // She leaves in a view of the right end only.
  ASSERT_EQ(a.Int("left right end"), 1) << a.Describe();
  ASSERT_EQ(a.Int("left left end"), 0) << a.Describe();

  const e2e::RunResult b = Run(HerViewAtTheOpeningRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  ASSERT_EQ(b.Get("name at the opening"), "Ann") << b.Describe();
  ASSERT_EQ(b.Int("member"), kAnn) << b.Describe();
  // Her settings' view, not the whole plan: the view she left, the right end without the left one,
  // and the sign-in keeps the rectangle the opening showed.
  EXPECT_EQ(b.Int("opened right end"), 1) << b.Describe();
  EXPECT_EQ(b.Int("opened left end"), 0) << "the view she left, not the one she opened" << b.Describe();
  EXPECT_NE(b.Get("opened zoom"), a.Get("opened zoom")) << b.Describe();
  EXPECT_EQ(b.Get("signed in zoom"), b.Get("opened zoom")) << b.Describe();
  EXPECT_EQ(b.Int("signed in left end"), 0) << b.Describe();
  // The project plan saved at her sign-in keeps its own view (the left end, where the plan was made
  // a project), not hers.
  EXPECT_FALSE(b.Has("no project plan") || b.Has("no view section")) << b.Describe();
  EXPECT_EQ(b.Int("project plan after the sign-in left end"), 1) << b.Describe();
  EXPECT_EQ(b.Int("project plan after the sign-in right end"), 0) << b.Describe();
  EXPECT_NE(b.Get("project plan after the sign-in zoom"), b.Get("signed in zoom")) << b.Describe();
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, AReceiveAndASendKeepTheStoryTheMemberIsOn) {
  gFolder = e2e::NewHome("shared-receive-story");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(AnnReceivesOnTheLowerStoryRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  EXPECT_FALSE(a.Has("no palette item") || a.Has("no go up item") || a.Has("no go down item")) << a.Describe();
  ASSERT_EQ(a.Int("story signed in"), 1) << a.Describe();
  ASSERT_EQ(a.Int("story before the receive"), 0) << a.Describe();
  EXPECT_EQ(a.Int("mode after the receive"), 'C') << a.Describe();
  EXPECT_EQ(a.Int("story after the receive"), 0) << a.Describe();
  EXPECT_EQ(a.Int("story item after the receive"), a.Int("lower story item")) << a.Describe();
  EXPECT_EQ(a.Int("mode after the send"), 'C') << a.Describe();
  EXPECT_EQ(a.Int("story after the send"), 0) << a.Describe();
  bool sent = false;
  for (const std::string& m : a.All("modal")) sent = sent || m.rfind("D " + std::to_string(kSendDlg) + " item 1", 0) == 0;
  EXPECT_TRUE(sent) << "the send dialog was answered" << a.Describe();
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, AnOpenWhileAnotherMembersPaletteIsUpIsRefusedNamingHerAndTakesNoHold) {
  gFolder = e2e::NewHome("shared-refused-open");
  ASSERT_FALSE(gFolder.empty());
  gMarkers = TestOutputPath("shared-refused-markers-XXXXXX");
  ASSERT_NE(mkdtemp(gMarkers.data()), nullptr);
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  // Ann makes the project and signs in once: the preferences keep her name.
  const e2e::RunResult first = Run(AnnSignsInAndQuitsRun, quick);
  ASSERT_EQ(first.Int("member"), kAnn) << first.Describe();

  const std::vector<e2e::RunResult> both =
      RunTogether({AnnKeepsHerPaletteUpRun, BenOpensWhileAnnsPaletteIsUpRun}, quick, {gFolder, gFolder});
  const e2e::RunResult& ann = both[0];
  const e2e::RunResult& ben = both[1];
  EXPECT_TRUE(ann.exited && ann.exitStatus == 0) << ann.Describe();
  EXPECT_TRUE(ben.exited && ben.exitStatus == 0) << ben.Describe();
  ASSERT_FALSE(ann.Has("marker never came") || ben.Has("marker never came")) << ann.Describe() << ben.Describe();
  ASSERT_EQ(ann.Int("palette page"), 1330) << ann.Describe();
  // Her palette's hold names her (nobody is signed in yet: the name the preferences keep).
  const std::string annPid = "\npid=" + ann.Get("pid") + "\n";
  EXPECT_EQ(ann.Get("hold").rfind("member=Ann\n", 0), 0u) << ann.Get("hold");
  EXPECT_NE(ann.Get("hold").find(annPid), std::string::npos) << ann.Get("hold");
  // Ben is told that Ann is opening the project; no palette, no project, and the hold is still hers.
  std::vector<std::string> notes;
  for (const std::string& m : ben.All("modal")) {
    if (e2e::IsAlert(m)) notes.push_back(m);
  }
  ASSERT_EQ(notes.size(), 1u) << ben.Describe();
  EXPECT_NE(notes[0].find("Ann is opening the project."), std::string::npos) << notes[0];
  EXPECT_EQ(ben.Int("palette page"), 0) << ben.Describe();
  EXPECT_EQ(ben.Int("mode"), 0) << ben.Describe();
  EXPECT_EQ(ben.Get("hold"), ann.Get("hold")) << "his refused open took no hold";
  // Her Cancel ends her hold: nothing holds the project once both have quit.
  EXPECT_EQ(ann.Int("palette after"), 0) << ann.Describe();
  EXPECT_EQ(ann.Int("held after"), 0) << ann.Describe();
  // Read in a child: the file names come from the program's resources, which a later run started
  // from this process must open afresh.
  const AdminSnapshot snap = ReadAdminInChild(true);
  EXPECT_FALSE(snap.lockExists);
  ASSERT_EQ(snap.read, kAdmOk);
  EXPECT_EQ(snap.used, 0) << "nobody signed in";
  std::filesystem::remove_all(gFolder);
  std::filesystem::remove_all(gMarkers);
}

TEST_F(SharedProjectProgram, APartialCopyChosenFromTheMenuKeepsOnlyWhatTheMemberHolds) {
  gFolder = e2e::NewHome("shared-partial-menu");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult r = Run(AnnMakesAPartialCopyRun, quick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no palette item") || r.Has("no menu item") || r.Has("marquee not drawn")) << r.Describe();
  ASSERT_EQ(r.Int("member"), kAnn) << r.Describe();
  // Her area took the first wall; the second, outside it, stays free and is drawn.
  ASSERT_EQ(Sorted(r.Get("walls at the sign-in")), Sorted("(0.0 0.0)-(5.0 0.0)/2 (0.0 3.0)-(5.0 3.0)/0 ")) << r.Describe();
  ASSERT_GT(r.Int("ink of the free wall before"), 50) << r.Describe();
  bool asked = false;
  for (const std::string& m : r.All("modal")) asked = asked || e2e::ModalIs(m, 'C', kPartialCopyAlert);
  EXPECT_TRUE(asked) << r.Describe();
  // The copy keeps only her wall, on the screen too, and a valid camera path.
  EXPECT_EQ(r.Get("walls"), "(0.0 0.0)-(5.0 0.0)/2 ") << r.Describe();
  EXPECT_EQ(r.Int("partial flag"), 1) << r.Describe();
  EXPECT_GE(r.Int("camera paths"), 1) << r.Describe();
  EXPECT_LT(r.Int("ink of the free wall"), 10) << r.Describe();
  EXPECT_GT(r.Int("ink of her wall"), 50) << r.Describe();
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, ThePalettesAreaFollowsTheMarqueeAndMarksOnlyRowsWhoseAreasMeet) {
  gFolder = e2e::NewHome("shared-palette-area");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(AnnReservesAnAreaRun, quick);
  EXPECT_EQ(a.signal, SIGKILL) << a.Describe();
  for (const char* fault : {"no palette item", "marquee not drawn"}) {
    EXPECT_FALSE(a.Has(fault)) << fault << a.Describe();
  }
  EXPECT_EQ(a.Int("page of the stories"), 1331) << a.Describe();
  EXPECT_EQ(a.Int("tool with the palette up"), kMarqueeTool) << a.Describe();
  EXPECT_EQ(a.Int("page of the summary"), 1333) << a.Describe();
  EXPECT_EQ(a.Int("palette after"), 0) << a.Describe();
  EXPECT_EQ(a.Int("member"), kAnn) << a.Describe();
  ASSERT_EQ(a.Int("area"), 1) << "the marquee drawn while the palette was up" << a.Describe();
  EXPECT_EQ(a.Int("method"), kPolyBox) << a.Describe();
  EXPECT_EQ(a.Get("points"), "(-1.0 -1.0)(6.0 -1.0)(6.0 1.0)(-1.0 1.0)") << a.Describe();
  // The wall inside her area is hers.
  EXPECT_EQ(a.Get("walls"), "(0.0 0.0)-(5.0 0.0)/2 ") << a.Describe();

  const e2e::RunResult b = Run(BenMovesHisAreaRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  for (const char* fault : {"no palette item", "marquee not drawn"}) {
    EXPECT_FALSE(b.Has(fault)) << fault << b.Describe();
  }
  EXPECT_EQ(b.Int("page of the stories"), 1331) << b.Describe();
  EXPECT_EQ(b.Int("marked without an area"), 1) << b.Describe();
  EXPECT_EQ(b.Int("marked with an area away from hers"), 0) << b.Describe();
  EXPECT_EQ(b.Int("marked with an area across hers"), 1) << b.Describe();
  EXPECT_EQ(b.Int("marked across hers again"), 1) << b.Describe();
  EXPECT_EQ(b.Int("palette after"), 0) << b.Describe();

  const e2e::RunResult c = Run(AnnFindsHerAreaAgainRun, quick);
  EXPECT_TRUE(c.exited && c.exitStatus == 0) << c.Describe();
  EXPECT_FALSE(c.Has("no palette item")) << c.Describe();
  EXPECT_EQ(c.Int("page of the stories"), 1331) << c.Describe();
  EXPECT_EQ(c.Int("marquee ink before"), 0) << "no marquee before she chose herself" << c.Describe();
  EXPECT_EQ(c.Int("tool"), kMarqueeTool) << c.Describe();
  EXPECT_GT(c.Int("marquee ink"), 10) << "her area is the plan's marquee again" << c.Describe();
  EXPECT_EQ(c.Int("ink beside"), 0) << c.Describe();
  EXPECT_EQ(c.Int("area button"), 1) << c.Describe();
  EXPECT_EQ(c.Int("palette after"), 0) << c.Describe();
  if (!HasFailure()) std::filesystem::remove_all(gFolder);
}

namespace {

// ---- The palette's local library folder ----
//
// Ann makes the project and, on the palette's last page, chooses a folder of her home for a local
// copy of the libraries (a first choice cancelled leaves the option off): the path of the copy's
// folder inside it is shown, and her sign-in makes that folder, copies the library into it and
// loads the library from it. The next run's palette shows the option on with the same path; she
// switches it off there and her sign-in loads the library from its own folder again.

constexpr int16_t kPalLocalLibs = 60, kPalChooseLibs = 65, kPalLibPath = 66;
constexpr int16_t kFolderChoice = 177;
std::string gLibParts;  // the test library the project's plan uses

int PaletteItemValue(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  if (w == nullptr) return -1;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect box{};
  tb::GetDialogItem(reinterpret_cast<tb::DialogPtr>(w), item, &type, &h, &box);
  return h != nullptr ? tb::GetControlValue(reinterpret_cast<tb::ControlHandle>(h)) : -1;
}

// The library as the member has it: the copy's switch, the folder the door's part was loaded from
// and whether the copy's folder holds the library's files.
void NoteLocalLibrary(const std::string& key) {
  Finding(key + " copy in use", LibCopyInUse() ? 1 : 0);
  const int32_t door = FindLibPartByName("Test Door", kLibKindDoor, false);
  LoadedLibPartInfo info{};
  char path[emu::kMaxPathText] = "";
  std::string folder;
  if (door > 0 && GetLoadedLibPart(door, &info) && emu::GetDirectory(info.vRefNum, info.dirID, path)) {
    emu::WinPathToHost(path, &folder);
  }
  Finding(key + " door folder", folder);
  const std::string copy = std::string(std::getenv("HOME")) + "/Local/" + kLibCopyFolderName + "/" +
                           std::filesystem::path(gLibParts).filename().string();
  Finding(key + " copied door", std::filesystem::exists(copy + "/Test Door.mpd") ? 1 : 0);
}

// Page 4's option as shown: the box and the path.
void NoteLibOption(const std::string& key) {
  Finding(key + " box", PaletteItemValue(kPalLocalLibs));
  Finding(key + " path", PaletteItemText(kPalLibPath));
}

void SignOutOnlyAndQuit() {
  auto after = std::make_shared<std::vector<Step>>();
  after->push_back(Menu(kSharingMenu, kSignOutItem));
  after->push_back([] {
    e2e::WhenModalInFront(kSignOutQuestion, [] {
      e2e::ClickModalItem(kSignOutOnly);
      e2e::AfterDialogs([] {
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
  RunSteps(after);
}

void AnnChoosesALocalLibraryFolderRun() {
  std::filesystem::create_directory(std::string(std::getenv("HOME")) + "/Local");
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      TypeNameIntoPalette("Ann");
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] {
      Finding("page of the summary", CohortixPageDlgId());
      NoteLibOption("opened");
      // The folder choice cancelled: the option stays off.
      tb::AnswerModal(kFolderChoice, {tb::ClickItem(2)});
      ClickPaletteItem(kPalChooseLibs);
    });
    palette->push_back([] {
      NoteLibOption("cancelled");
      const std::string local = emu::HostPathToWin(std::string(std::getenv("HOME")) + "/Local");
      tb::AnswerModal(kFolderChoice, {tb::TypeIntoItem(w32::kBrowseAddress, local), tb::ClickItem(1)});
      ClickPaletteItem(kPalChooseLibs);
    });
    palette->push_back([] {
      NoteLibOption("chosen");
      Finding("folder before the sign-in",
              std::filesystem::exists(std::string(std::getenv("HOME")) + "/Local/" + kLibCopyFolderName) ? 1 : 0);
      ClickPaletteItem(kPalNext);
    });
    RunChain(palette, 0, [] {
      Finding("member", CurMemberId());
      Finding("palette after", CohortixPageDlgId());
      NoteLocalLibrary("signed in");
      SignOutOnlyAndQuit();
    });
  });
  RunSteps(steps);
}

// The project opened again in the same home: the option comes up on with its path; switched off,
// the sign-in loads the library from its own folder.
void AnnSwitchesTheLocalLibraryOffRun() {
  OpenProjectByMenu([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      NoteLocalLibrary("opened");
      TypeNameIntoPalette("Ann");
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] {
      NoteLibOption("reopened");
      ClickPaletteItem(kPalLocalLibs);
    });
    palette->push_back([] {
      NoteLibOption("switched off");
      ClickPaletteItem(kPalNext);
    });
    RunChain(palette, 0, [] {
      Finding("member", CurMemberId());
      NoteLocalLibrary("signed in");
      SignOutOnlyAndQuit();
    });
  });
}

}  // namespace

TEST_F(SharedProjectProgram, ALocalLibraryFolderChosenOnThePaletteHoldsTheLibrariesTheSignInLoads) {
  gFolder = e2e::NewHome("shared-local-libs");
  ASSERT_FALSE(gFolder.empty());
  gLibParts = e2e::CopyTestLibrary("mxsharedlibs");
  ASSERT_FALSE(gLibParts.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  quick.libraryFolders = {gLibParts};
  const std::string copy = gFolder + "/Local/" + kLibCopyFolderName;
  const std::string copied = copy + "/" + std::filesystem::path(gLibParts).filename().string();

  const e2e::RunResult a = Run(AnnChoosesALocalLibraryFolderRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  EXPECT_FALSE(a.Has("no palette item")) << a.Describe();
  ASSERT_EQ(a.Int("page of the summary"), 1333) << a.Describe();
  EXPECT_EQ(a.Int("opened box"), 0) << a.Describe();
  EXPECT_EQ(a.Get("opened path"), "") << a.Describe();
  EXPECT_EQ(a.Int("cancelled box"), 0) << "a cancelled choice leaves the option off" << a.Describe();
  EXPECT_EQ(a.Get("cancelled path"), "") << a.Describe();
  EXPECT_EQ(a.Int("chosen box"), 1) << a.Describe();
  EXPECT_EQ(a.Get("chosen path"), copy) << "the copy's folder inside the chosen one" << a.Describe();
  EXPECT_EQ(a.Int("folder before the sign-in"), 0) << "only the finish makes the folder" << a.Describe();
  EXPECT_EQ(a.Int("member"), kAnn) << a.Describe();
  EXPECT_EQ(a.Int("palette after"), 0) << a.Describe();
  EXPECT_EQ(a.Int("signed in copy in use"), 1) << a.Describe();
  EXPECT_EQ(a.Int("signed in copied door"), 1) << a.Describe();
  EXPECT_EQ(a.Get("signed in door folder"), copied) << "the library is loaded from the copy" << a.Describe();

  quick.libraryFolders.clear();
  const e2e::RunResult b = Run(AnnSwitchesTheLocalLibraryOffRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_FALSE(b.Has("no palette item")) << b.Describe();
  EXPECT_FALSE(b.Has("no open dialog")) << b.Describe();
  EXPECT_EQ(b.Int("opened copy in use"), 1) << b.Describe();
  EXPECT_EQ(b.Int("reopened box"), 1) << b.Describe();
  EXPECT_EQ(b.Get("reopened path"), copy) << b.Describe();
  EXPECT_EQ(b.Int("switched off box"), 0) << b.Describe();
  EXPECT_EQ(b.Get("switched off path"), "") << b.Describe();
  EXPECT_EQ(b.Int("member"), kAnn) << b.Describe();
  EXPECT_EQ(b.Int("signed in copy in use"), 0) << b.Describe();
  EXPECT_EQ(b.Get("signed in door folder"), gLibParts) << "loaded from the library's own folder" << b.Describe();
  if (!HasFailure()) {
    std::filesystem::remove_all(gFolder);
    std::filesystem::remove_all(gLibParts);
  }
}

namespace {

// ---- The send counts and the sign-in serial ----
//
// Ann signs in and sends twice without taking or freeing anything: each send raises her send
// count and her slot's and keeps her serial. A wall drawn outside her area is freed at the third
// send: that send draws a new serial and both counts start again at 0; the copy takes the new
// serial, so that her fourth send goes through as the first of it.

// Ann's record and her slot in the administration file as it stands: "serial/member sends/slot
// sends".
std::string AnnsCounts() {
  tb::Handle slots = NewHdl(0), members = NewHdl(0), reserves = NewHdl(0), log = NewHdl(0);
  AdminFileHeader header{};
  AdminHold holder;
  std::string out = "unread";
  if (ReadAdminFileIn(gFolder, kPlanName, &header, AdminLists{slots, nullptr, members, reserves, log}, 0, 0, "test",
                      &holder) == kAdmOk) {
    const int32_t n = GetHdlSize(members) / static_cast<int32_t>(sizeof(MemberRec));
    for (int32_t i = 1; i < n; ++i) {
      MemberRec m;
      std::memcpy(&m, *members + i * sizeof m, sizeof m);
      if (m.memberId != kAnn) continue;
      int32_t slotSends = -1;
      for (int32_t k = 1; k < kSlotCount && k < GetHdlSize(slots) / static_cast<int32_t>(sizeof(UserSlotRec)); ++k) {
        UserSlotRec r;
        std::memcpy(&r, *slots + k * sizeof r, sizeof r);
        if (r.slot != 0 && r.memberId == kAnn) slotSends = r.sendCount;
      }
      out = std::to_string(m.signInSerial) + "/" + std::to_string(m.sendCount) + "/" + std::to_string(slotSends);
    }
  }
  for (tb::Handle h : {slots, members, reserves, log}) DisposeHdl(h);
  return out;
}

Step NoteCounts(const std::string& key) {
  return [key] {
    Finding(key + " counts", AnnsCounts());
    Finding(key + " copy serial", Cohortix().signInSerial);
  };
}

void SendCountsRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {0, 0}, {5, 0});
  MakeProjectOfThePlanByDialog(steps.get());
  steps->push_back([] {
    static const Box area = Box{-1, 1, 6, 2};
    PaletteSignIn("Ann", false, false, &area, false, [] {
      Finding("signed in", ShareMode() == 'C' && CurMemberId() == kAnn ? 0 : -1);
      auto steps = std::make_shared<std::vector<Step>>();
      steps->push_back(NoteCounts("signed in"));
      DrawWall(steps.get(), {0, 1.5}, {5, 1.5});
      steps->push_back(SendChanges());
      steps->push_back(NoteCounts("first"));
      steps->push_back(SendChanges());
      steps->push_back(NoteCounts("second"));
      DrawWall(steps.get(), {0, -2}, {5, -2});
      steps->push_back([] {
        if (!e2e::ClickTool(kArrowTool)) e2e::QuitByMenu();
      });
      steps->push_back([] {
        tb::AnswerModal(kReleaseAlert, {tb::ClickItem(kFreeThem)});
        tb::AnswerModal(kSendDlg, {tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kSharingMenu, kSendItem)) Finding("no menu item", kSendItem);
        e2e::Pause(30);
      });
      steps->push_back(NoteCounts("freed"));
      steps->push_back([] { Finding("walls after freeing", Walls()); });
      steps->push_back(SendChanges());
      steps->push_back(NoteCounts("fourth"));
      steps->push_back([] {
        e2e::NoteModals();
        tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
        e2e::QuitByMenu();
      });
      RunStepsAfterDialogs(steps);
    });
  });
  RunSteps(steps);
}

}  // namespace

TEST_F(SharedProjectProgram, ASendThatTakesOrFreesNothingCountsOnAndOneThatFreesDrawsANewSerial) {
  gFolder = e2e::NewHome("shared-counts");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult a = Run(SendCountsRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  EXPECT_FALSE(a.Has("no menu item")) << a.Describe();
  ASSERT_EQ(a.Int("signed in"), 0) << a.Describe();
  const int64_t serial = a.Int("signed in copy serial");
  ASSERT_GT(serial, 0) << a.Describe();
  const std::string s = std::to_string(serial);
  EXPECT_EQ(a.Get("signed in counts"), s + "/0/0") << a.Describe();
  EXPECT_EQ(a.Get("first counts"), s + "/1/1") << a.Describe();
  EXPECT_EQ(a.Get("second counts"), s + "/2/2") << a.Describe();
  EXPECT_EQ(a.Int("second copy serial"), serial) << a.Describe();
  // The wall outside her area was freed: a new serial, above the old, and the counts from 0.
  EXPECT_EQ(Sorted(a.Get("walls after freeing")), "(0.0 -2.0)-(5.0 -2.0)/0 (0.0 0.0)-(5.0 0.0)/0 (0.0 1.5)-(5.0 1.5)/2 ")
      << a.Describe();
  const int64_t renewed = a.Int("freed copy serial");
  EXPECT_GT(renewed, serial) << a.Describe();
  EXPECT_EQ(a.Get("freed counts"), std::to_string(renewed) + "/0/0") << a.Describe();
  EXPECT_EQ(a.Get("fourth counts"), std::to_string(renewed) + "/1/1") << a.Describe();
  // No send was told that the project had taken sends the copy did not know of.
  for (const std::string& m : a.All("modal")) EXPECT_EQ(m.find(" 1505 item"), std::string::npos) << m;
  if (!HasFailure()) std::filesystem::remove_all(gFolder);
}

namespace {

// ---- Removing a member who is not signed in ----
//
// Ann (the leader) and Ben each lock a wall of their own and sign out. The project opened under its
// own name, the administrator deletes Ben in the administration form: he is not signed in, so no
// question comes; his lock goes from the project plan, his reservation from the administration file,
// and the log tells of his removal only (no broken sign-in). Ann's lock stays.
void AdministratorRemovesBenRun() {
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kPlanName)});
  if (!e2e::ScriptMenuChoice(kSharingMenu, kOpenProjectItem)) Finding("no menu item", kOpenProjectItem);
  e2e::Then([] {
    e2e::Then([] {
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      Chain palette = std::make_shared<std::vector<std::function<void()>>>();
      palette->push_back([] {
        TypeNameIntoPalette("Tower");
        TypeIntoPalette(kPalPassword, kProjectPassword);
        ClickPaletteItem(kPalModeProject);
      });
      palette->push_back([] { ClickPaletteItem(kPalNext); });
      RunChain(palette, 0, [] {
        Finding("member index", Cohortix().curMemberIndex);
        Finding("locks before", WallLocks());
        tb::SetModalWaits(true);
        if (!e2e::ScriptMenuChoice(kSharingMenu, kNewProjectItem)) Finding("no menu item", kNewProjectItem);
        e2e::WhenModalInFront(kSetupDlg, [] {
          ClickSetupRow(1);
          e2e::Then([] {
            Finding("label of the row", SetupItemText(kSetupInfoLabel));
            e2e::ClickModalItem(8);
            e2e::Then([] {
              // The project was made without passwords: the form's OK wants both, typed into the
              // project data dialog first.
              tb::AnswerModal(kProjectDataDlg, {tb::TypeIntoItem(7, kProjectPassword), tb::TypeIntoItem(9, kLeaderPassword),
                                                tb::ClickItem(1)});
              e2e::ClickModalItem(6);
              e2e::AfterModal(kProjectDataDlg, 0, [] {
                tb::AnswerModal(kCheckPasswordDlg, {tb::TypeIntoItem(6, kProjectPassword), tb::ClickItem(1)});
                e2e::ClickModalItem(1);
              e2e::AfterDialogs([] {
                tb::SetModalWaits(false);
                e2e::AfterUpdates([] {
                  Finding("locks after", WallLocks());
                  Finding("reserved by Ben", FindReserve(Cohortix().reserves, kBen) >= 0 ||
                                                     FindReserve(Cohortix().reserves, -kBen) >= 0 ? 1 : 0);
                  e2e::NoteModals();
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

void ProjectLocksRun() {
  Finding("opened", OpenSharedProjectIn(gFolder, kPlanName));
  Finding("project locks", WallLocks());
  e2e::QuitByMenu();
}

}  // namespace

TEST_F(SharedProjectProgram, RemovingAMemberWhoIsNotSignedInTakesHisLocksAndReservationAndLogsTheRemovalOnly) {
  gFolder = e2e::NewHome("shared-remove-out");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult a = Run(LockerRun<kAnn>, quick);
  ASSERT_EQ(a.Int("signed in"), 0) << a.Describe();
  const e2e::RunResult b = Run(LockerRun<kBen>, quick);
  ASSERT_EQ(b.Int("signed in"), 0) << b.Describe();
  ASSERT_NE(b.Get("locked").find("-2.0:3/3 "), std::string::npos) << b.Describe();
  {
    const AdminSnapshot before = ReadAdminInChild(true);
    ASSERT_EQ(before.read, kAdmOk);
    ASSERT_EQ(before.used, 0) << "both signed out";
    bool reserved = false;
    for (int16_t owner : before.reserveOwners) reserved = reserved || owner == -kBen;
    ASSERT_TRUE(reserved) << "his reservation is kept, marked as his who is not signed in";
  }

  const e2e::RunResult c = Run(AdministratorRemovesBenRun, quick);
  EXPECT_TRUE(c.exited && c.exitStatus == 0) << c.Describe();
  EXPECT_FALSE(c.Has("no palette item")) << c.Describe();
  EXPECT_FALSE(c.Has("modal never shown")) << c.Describe();
  EXPECT_EQ(c.Int("member index"), 0) << c.Describe();
  EXPECT_EQ(c.Get("label of the row"), "Member: Ben") << c.Describe();
  EXPECT_NE(c.Get("locks before").find("-2.0:3/"), std::string::npos) << c.Describe();
  EXPECT_NE(c.Get("locks after").find("-2.0:0/"), std::string::npos) << "his lock is gone" << c.Describe();
  EXPECT_NE(c.Get("locks after").find("1.5:2/"), std::string::npos) << "hers stays" << c.Describe();
  EXPECT_EQ(c.Int("reserved by Ben"), 0) << c.Describe();
  for (const std::string& m : c.All("modal")) EXPECT_EQ(m.find("C 1506"), std::string::npos) << "not signed in: no question";

  const AdminSnapshot snap = ReadAdminInChild(true);
  ASSERT_EQ(snap.read, kAdmOk);
  EXPECT_FALSE(snap.lockExists);
  ASSERT_EQ(snap.memberBytes, 2 * static_cast<int32_t>(sizeof(MemberRec))) << "Tower and Ann are left";
  EXPECT_STREQ(snap.recs[1].name, "Ann");
  for (int16_t owner : snap.reserveOwners) EXPECT_NE(owner < 0 ? -owner : owner, kBen) << "his reservation is gone";
  const std::string log = snap.log;
  EXPECT_NE(log.find("Ben: (REMOVED)"), std::string::npos) << log;
  EXPECT_EQ(log.find("Ben: (BROKEN)"), std::string::npos) << log;

  const e2e::RunResult d = Run(ProjectLocksRun, quick);
  EXPECT_NE(d.Get("project locks").find("-2.0:0/"), std::string::npos) << "the project plan was rewritten" << d.Describe();
  EXPECT_NE(d.Get("project locks").find("1.5:2/"), std::string::npos) << d.Describe();
  if (!HasFailure()) std::filesystem::remove_all(gFolder);
}

namespace {

// ---- A plan without the project's record ----
//
// The project plan has been replaced by an ordinary plan of the same name (a copy put there by
// hand). Sharing > Open Shared Project on it: the user is told that it is no project plan, no
// palette comes, the administration file is not left held, and a new empty plan takes its place.

void SavePlainPlanRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {0, 2}, {4, 2});
  steps->push_back([] {
    e2e::SavePlanAs("Plain", [] {
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
  RunSteps(steps);
}

void OpenThePlainPlanAsProjectRun() {
  tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
  OpenProjectByMenu([] {
    e2e::AfterUpdates([] {
      Finding("palette", CohortixPageDlgId());
      Finding("mode", ShareMode());
      Finding("walls", Walls());
      Finding("held", AdminLockExists() ? 1 : 0);
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

}  // namespace

TEST_F(SharedProjectProgram, APlanWithoutTheProjectRecordIsRefusedWithANoteAndLeavesNoHold) {
  gFolder = e2e::NewHome("shared-no-record");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 90;
  quick.home = gFolder;
  const e2e::RunResult a = Run(MakeProjectRun, quick);
  ASSERT_EQ(a.Int("made"), 1) << a.Describe();
  const e2e::RunResult b = Run(SavePlainPlanRun, quick);
  ASSERT_TRUE(b.exited) << b.Describe();
  ASSERT_TRUE(std::filesystem::exists(gFolder + "/Plain.mvp")) << b.Describe();
  std::filesystem::rename(gFolder + "/Plain.mvp", gFolder + "/" + kPlanName);

  const e2e::RunResult c = Run(OpenThePlainPlanAsProjectRun, quick);
  EXPECT_TRUE(c.exited && c.exitStatus == 0) << c.Describe();
  EXPECT_FALSE(c.Has("no open dialog")) << c.Describe();
  EXPECT_EQ(c.Int("palette"), 0) << c.Describe();
  EXPECT_EQ(c.Int("mode"), 0) << c.Describe();
  EXPECT_EQ(c.Get("walls"), "") << "a new empty plan" << c.Describe();
  EXPECT_EQ(c.Int("held"), 0) << c.Describe();
  bool told = false;
  for (const std::string& m : c.All("modal")) {
    told = told || m.find(std::string(kPlanName) + " is not the plan of a shared project") != std::string::npos;
  }
  EXPECT_TRUE(told) << c.Describe();
  const AdminSnapshot snap = ReadAdminInChild(true);
  EXPECT_EQ(snap.read, kAdmOk) << "the administration file is whole and free";
  EXPECT_FALSE(snap.lockExists);
  if (!HasFailure()) std::filesystem::remove_all(gFolder);
}

namespace {

// ---- Each member reserves a story of his own on the palette's rows ----
//
// Ann goes up a story (View > Stories > Go Up makes story 1), makes the project and signs in on
// the palette choosing the lower story's row (the list shows the top story first); her copy is
// killed while she is signed in, so that her reservation stays active. Ben opens the project: the
// row of Ann's story is marked, the top story's is not; he chooses the top story's row and signs in.


tb::Rect PaletteListRect(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  tb::Rect r{};
  int16_t type = 0;
  tb::Handle h = nullptr;
  if (w != nullptr) tb::GetDialogItem(w, item, &type, &h, &r);
  return r;
}

// A click on the middle of a row's text (rows of 16 pixels below the list's 1-pixel frame).
void ClickPaletteRow(int16_t item, int16_t row) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  const tb::Rect r = PaletteListRect(item);
  if (w == nullptr || r.right <= r.left) {
    Finding("no palette item", item);
    return;
  }
  e2e::ClickAt(e2e::GlobalOf(w, tb::Point{static_cast<int16_t>(r.top + 1 + row * 16 + 8), static_cast<int16_t>(r.left + 40)}));
  e2e::Pause(tb::GetDblTime() + 1);
}

// Whether a row shows its conflict mark (as RowMarked for row 0).
int64_t RowMarkedAt(int16_t item, int16_t row) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  if (w == nullptr) return -1;
  const tb::Rect r = PaletteListRect(item);
  const auto y = static_cast<int16_t>(r.top + 1 + row * 16 + 8);
  const uint32_t mark = e2e::WindowPixel(w, tb::Point{y, static_cast<int16_t>(r.right - 40)});
  const uint32_t beside = e2e::WindowPixel(w, tb::Point{y, static_cast<int16_t>(r.right - 60)});
  return mark != beside ? 1 : 0;
}

// The stories of the member's reservation, "s s ".
std::string ReservedStories(int16_t member) {
  const CohortixInfo& info = Cohortix();
  const int32_t at = FindReserve(info.reserves, member);
  ReserveView v;
  if (at < 0 || !ReadReserveView(*info.reserves + at, GetHdlSize(info.reserves) - at, &v)) return "none";
  std::string out;
  for (int32_t story : v.stories) out += std::to_string(story) + " ";
  return out;
}

void AnnReservesTheLowerStoryRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  steps->push_back([] {
    tb::AnswerModal(kNewStoryAlertId, {tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(kViewMenuId, kStoriesItemId, kStoryMenuId, kGoUpItemId)) Finding("no go up item", "");
    e2e::Pause(30);
  });
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      Finding("stories", PlanStoryInfo().last - PlanStoryInfo().first + 1);
      TypeNameIntoPalette("Ann");
      ClickPaletteItem(kPalModeMember);
    });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] {
      Finding("page of the stories", CohortixPageDlgId());
      ClickPaletteRow(kPalStories, 1);
    });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    RunChain(palette, 0, [] {
      Finding("member", CurMemberId());
      Finding("reserved stories", ReservedStories(kAnn));
      e2e::NoteModals();
      kill(getpid(), SIGKILL);
    });
  });
  RunSteps(steps);
}

void BenReservesTheTopStoryRun() {
  OpenProjectByMenu([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      TypeNameIntoPalette("Ben");
      ClickPaletteItem(kPalModeMember);
    });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] {
      Finding("page of the stories", CohortixPageDlgId());
      ClickPaletteRow(kPalStories, 0);
    });
    palette->push_back([] {
      Finding("top row marked", RowMarkedAt(kPalStories, 0));
      Finding("lower row marked", RowMarkedAt(kPalStories, 1));
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    RunChain(palette, 0, [] {
      Finding("member", CurMemberId());
      Finding("reserved stories", ReservedStories(kBen));
      Finding("Ann's stories", ReservedStories(kAnn));
      e2e::NoteModals();
      tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(3)});
      e2e::QuitByMenu();
    });
  });
}

}  // namespace

TEST_F(SharedProjectProgram, EachMemberReservesAStoryOfHisOwnOnThePalettesRows) {
  gFolder = e2e::NewHome("shared-two-stories");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(AnnReservesTheLowerStoryRun, quick);
  EXPECT_EQ(a.signal, SIGKILL) << a.Describe();
  EXPECT_FALSE(a.Has("no palette item")) << a.Describe();
  ASSERT_EQ(a.Int("stories"), 2) << a.Describe();
  EXPECT_EQ(a.Int("page of the stories"), 1331) << a.Describe();
  EXPECT_EQ(a.Int("member"), kAnn) << a.Describe();
  EXPECT_EQ(a.Get("reserved stories"), "0 ") << "the lower story's row alone" << a.Describe();

  const e2e::RunResult b = Run(BenReservesTheTopStoryRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_FALSE(b.Has("no palette item")) << b.Describe();
  EXPECT_EQ(b.Int("page of the stories"), 1331) << b.Describe();
  EXPECT_EQ(b.Int("lower row marked"), 1) << "Ann holds the lower story" << b.Describe();
  EXPECT_EQ(b.Int("top row marked"), 0) << b.Describe();
  EXPECT_EQ(b.Int("member"), kBen) << b.Describe();
  EXPECT_EQ(b.Get("reserved stories"), "1 ") << b.Describe();
  EXPECT_EQ(b.Get("Ann's stories"), "0 ") << b.Describe();
  if (!HasFailure()) std::filesystem::remove_all(gFolder);
}


namespace {

// ---- The administration form: clearing a sign-in, and Cancel ----
//
// Ann signs in (taking the wall of her story) and her copy is killed, so that she stays signed in.
// The project opened under its own name, Sharing's member command opens the administration form.

constexpr int16_t kClearSignInItem = 9, kClearAlert = 1507, kSetupCancel = 2;

// Opens the project under its own name on the palette and the administration form over it; atForm
// runs with the form in front (modal waits on).
void AtTheAdministrationForm(std::function<void()> atForm) {
  tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kPlanName)});
  if (!e2e::ScriptMenuChoice(kSharingMenu, kOpenProjectItem)) Finding("no menu item", kOpenProjectItem);
  e2e::Then([atForm] {
    e2e::Then([atForm] {
      tb::WindowPtr front = tb::FrontWindow();
      tb::Rect ok{};
      if (front == nullptr || !tb::GetDialogItemGlobalRect(front, 1, &ok)) {
        Finding("no open dialog", "");
        return e2e::QuitByMenu();
      }
      e2e::ClickAt(tb::Point{static_cast<int16_t>((ok.top + ok.bottom) / 2), static_cast<int16_t>((ok.left + ok.right) / 2)});
      Chain palette = std::make_shared<std::vector<std::function<void()>>>();
      palette->push_back([] {
        TypeNameIntoPalette("Tower");
        TypeIntoPalette(kPalPassword, kProjectPassword);
        ClickPaletteItem(kPalModeProject);
      });
      palette->push_back([] { ClickPaletteItem(kPalNext); });
      RunChain(palette, 0, [atForm] {
        Finding("member index", Cohortix().curMemberIndex);
        Finding("walls before", Walls());
        Finding("held before", AdminLockExists() ? 1 : 0);
        tb::SetModalWaits(true);
        if (!e2e::ScriptMenuChoice(kSharingMenu, kNewProjectItem)) Finding("no menu item", kNewProjectItem);
        e2e::WhenModalInFront(kSetupDlg, atForm);
      });
    });
  });
}

// Ann's row chosen, Clear Sign-in confirmed (1507), OK with the project password.
void AdministratorClearsAnnRun() {
  AtTheAdministrationForm([] {
    ClickSetupRow(0);
    e2e::Then([] {
      Finding("label of the row", SetupItemText(kSetupInfoLabel));
      Finding("information before", SetupItemText(kSetupInfo));
      tb::AnswerModal(kClearAlert, {tb::ClickItem(1)});
      e2e::ClickModalItem(kClearSignInItem);
      e2e::AfterModal(kClearAlert, 0, [] {
        Finding("information after the clearing", SetupItemText(kSetupInfo));
        tb::AnswerModal(kCheckPasswordDlg, {tb::TypeIntoItem(6, kProjectPassword), tb::ClickItem(1)});
        e2e::ClickModalItem(1);
        e2e::AfterDialogs([] {
          tb::SetModalWaits(false);
          e2e::AfterUpdates([] {
            Finding("walls after", Walls());
            Finding("reserved by Ann", FindReserve(Cohortix().reserves, kAnn) >= 0 ? 1 : 0);
            Finding("kept for Ann", FindReserve(Cohortix().reserves, -kAnn) >= 0 ? 1 : 0);
            Finding("held after", AdminLockExists() ? 1 : 0);
            e2e::NoteModals();
            e2e::QuitByMenu();
          });
        });
      });
    });
  });
}

// Ann's sign-in cleared on the form (1507 confirmed), then Cancel; the form is opened again at once
// and shows her still signed in, and is left with Cancel again.
void AdministratorCancelsRun() {
  AtTheAdministrationForm([] {
    ClickSetupRow(0);
    e2e::Then([] {
      tb::AnswerModal(kClearAlert, {tb::ClickItem(1)});
      e2e::ClickModalItem(kClearSignInItem);
      e2e::AfterModal(kClearAlert, 0, [] {
        Finding("information after the clearing", SetupItemText(kSetupInfo));
        e2e::ClickModalItem(kSetupCancel);
        e2e::AfterDialogs([] {
          Finding("held after the cancel", AdminLockExists() ? 1 : 0);
          Finding("walls after the cancel", Walls());
          if (!e2e::ScriptMenuChoice(kSharingMenu, kNewProjectItem)) Finding("no menu item", kNewProjectItem);
          e2e::WhenModalInFront(kSetupDlg, [] {
            Finding("form again", 1);
            ClickSetupRow(0);
            e2e::Then([] {
              Finding("information again", SetupItemText(kSetupInfo));
              e2e::ClickModalItem(kSetupCancel);
              e2e::AfterDialogs([] {
                tb::SetModalWaits(false);
                Finding("held at the end", AdminLockExists() ? 1 : 0);
                e2e::NoteModals();
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

bool OwnsReserve(const AdminSnapshot& snap, int16_t owner) {
  return std::find(std::begin(snap.reserveOwners), std::end(snap.reserveOwners), owner) != std::end(snap.reserveOwners);
}

}  // namespace

TEST_F(SharedProjectProgram, ClearingASignInOnTheFormFreesHerSlotAndWallsAndKeepsHerAsNotSignedIn) {
  gFolder = e2e::NewHome("shared-clear-signin");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult a = Run(AnnSignsInRun, quick);
  ASSERT_EQ(a.signal, SIGKILL) << a.Describe();
  ASSERT_EQ(a.Int("reserved"), 1) << a.Describe();
  {
    const AdminSnapshot before = ReadAdminInChild(true);
    ASSERT_EQ(before.read, kAdmOk);
    ASSERT_EQ(before.used, 1) << "her killed copy left her signed in";
    ASSERT_TRUE(OwnsReserve(before, kAnn));
  }

  const e2e::RunResult b = Run(AdministratorClearsAnnRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_FALSE(b.Has("no palette item")) << b.Describe();
  EXPECT_FALSE(b.Has("missing dialog item")) << b.Describe();
  EXPECT_FALSE(b.Has("modal never shown")) << b.Describe();
  EXPECT_EQ(b.Int("member index"), 0) << b.Describe();
  EXPECT_EQ(b.Get("label of the row"), "Member: Ann") << b.Describe();
  EXPECT_EQ(b.Get("information before").rfind("Signed in since ", 0), 0u) << b.Describe();
  EXPECT_EQ(b.Get("information after the clearing").find("Signed in since "), std::string::npos) << b.Describe();
  bool asked = false;
  for (const std::string& m : b.All("modal")) asked = asked || m.find("C 1507") != std::string::npos;
  EXPECT_TRUE(asked) << "the clearing is confirmed first" << b.Describe();
  // The project plan held her wall; the rewritten one has it free, and her reservation is kept
  // marked as one of a member not signed in.
  EXPECT_EQ(b.Get("walls before"), "(0.0 0.0)-(5.0 0.0)/2 ") << b.Describe();
  EXPECT_EQ(b.Get("walls after"), "(0.0 0.0)-(5.0 0.0)/0 ") << b.Describe();
  EXPECT_EQ(b.Int("reserved by Ann"), 0) << b.Describe();
  EXPECT_EQ(b.Int("kept for Ann"), 1) << b.Describe();
  EXPECT_EQ(b.Int("held after"), 0) << b.Describe();

  const AdminSnapshot snap = ReadAdminInChild(true);
  ASSERT_EQ(snap.read, kAdmOk);
  EXPECT_FALSE(snap.lockExists);
  ASSERT_EQ(snap.memberBytes, 3 * static_cast<int32_t>(sizeof(MemberRec))) << "she stays a member";
  EXPECT_STREQ(snap.recs[1].name, "Ann");
  EXPECT_EQ(snap.recs[1].signedIn, 0);
  EXPECT_EQ(snap.used, 0) << "her slot is free";
  EXPECT_TRUE(OwnsReserve(snap, -kAnn)) << "her reservation stays, negated";
  EXPECT_FALSE(OwnsReserve(snap, kAnn));
  const std::string log = snap.log;
  EXPECT_NE(log.find("Ann: (BROKEN)"), std::string::npos) << log;
  EXPECT_EQ(log.find("Ann: (REMOVED)"), std::string::npos) << log;

  // The project plan on disc was rewritten with her wall free.
  const e2e::RunResult c = Run(ProjectLocksRun, quick);
  EXPECT_EQ(c.Get("project locks"), "0.0:0/0 ") << c.Describe();
  if (!HasFailure()) std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, TheAdministrationFormLeftWithCancelChangesNothingAndHoldsNothing) {
  gFolder = e2e::NewHome("shared-admin-cancel");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult a = Run(AnnSignsInRun, quick);
  ASSERT_EQ(a.signal, SIGKILL) << a.Describe();
  ASSERT_FALSE(a.Get("admin file").empty()) << a.Describe();
  const std::string adminPath = gFolder + "/" + a.Get("admin file");
  const std::string lockPath = gFolder + "/" + a.Get("lock file");
  const std::string planPath = gFolder + "/" + kPlanName;
  const std::string adminBefore = FileBytes(adminPath), planBefore = FileBytes(planPath);
  ASSERT_FALSE(adminBefore.empty());
  ASSERT_FALSE(planBefore.empty());

  // Twice: the second run finds the project as the first left it, free.
  for (int run = 0; run < 2; ++run) {
    const e2e::RunResult b = Run(AdministratorCancelsRun, quick);
    EXPECT_TRUE(b.exited && b.exitStatus == 0) << run << b.Describe();
    EXPECT_FALSE(b.Has("no palette item")) << b.Describe();
    EXPECT_FALSE(b.Has("modal never shown")) << b.Describe();
    EXPECT_FALSE(b.Has("modal never ended")) << b.Describe();
    EXPECT_EQ(b.Int("member index"), 0) << b.Describe();
    EXPECT_EQ(b.Int("held before"), 0) << b.Describe();
    EXPECT_EQ(b.Get("information after the clearing").find("Signed in since "), std::string::npos) << b.Describe();
    EXPECT_EQ(b.Int("held after the cancel"), 0) << b.Describe();
    EXPECT_EQ(b.Get("walls after the cancel"), "(0.0 0.0)-(5.0 0.0)/2 ") << b.Describe();
    EXPECT_EQ(b.Int("form again"), 1) << "the form opens again at once" << b.Describe();
    EXPECT_EQ(b.Get("information again").rfind("Signed in since ", 0), 0u) << "the clearing was dropped" << b.Describe();
    EXPECT_EQ(b.Int("held at the end"), 0) << b.Describe();
    EXPECT_FALSE(std::filesystem::exists(lockPath)) << run;
    EXPECT_TRUE(FileBytes(adminPath) == adminBefore) << "the administration file is unchanged" << run;
    EXPECT_TRUE(FileBytes(planPath) == planBefore) << "the project plan is unchanged" << run;
  }
  const AdminSnapshot snap = ReadAdminInChild(true);
  ASSERT_EQ(snap.read, kAdmOk);
  EXPECT_FALSE(snap.lockExists);
  EXPECT_EQ(snap.used, 1) << "she is still signed in";
  EXPECT_EQ(snap.recs[1].signedIn, 1);
  EXPECT_TRUE(OwnsReserve(snap, kAnn));
  if (!HasFailure()) std::filesystem::remove_all(gFolder);
}

namespace {

// ---- A partial copy keeps a sound camera path ----
//
// Before the project is made the plan gets a camera on its path with the camera tool; both stay
// free. Signed in, Ann may not place cameras on a path she does not hold (note 697): she makes a
// path of her own and places a camera on it. The partial copy from the Sharing menu drops the free
// path with its camera; hers stays current and whole under the number the compaction gave it.

constexpr int16_t kCamTool = 26, kNewPathItem = 3, kPathPopupItem = 7, kPathNameDlg = 1204;

// Places a camera at pos looking at target with the camera tool.
void PlaceCameraStep(std::vector<Step>* steps, Coord pos, Coord target) {
  steps->push_back([] {
    if (!e2e::ClickTool(kCamTool)) Finding("no camera tool", "");
  });
  steps->push_back([pos, target] {
    if (!ClickPlan(pos) || !ClickPlan(target)) Finding("camera not placed", "");
  });
}

bool LiveRec(ElemTypeCode type, int32_t i) {
  const ElemHead* h = i >= 1 && i <= GetElemCount(type, nullptr, false) ? GetElemRec(type, i) : nullptr;
  return h != nullptr && h->state > 0;
}

// The live cameras, "(x y)/owner@set " in table order.
std::string CameraList() {
  std::string text;
  for (int32_t i = 1; i <= GetElemCount(kCameraType, nullptr, false); ++i) {
    if (!LiveRec(kCameraType, i)) continue;
    Camera c;
    std::memcpy(&c, GetElemRec(kCameraType, i), sizeof c);
    char t[64];
    std::snprintf(t, sizeof t, "(%.1f %.1f)>(%.1f %.1f)/%d@%d ", c.pos.x + 0.0, c.pos.y + 0.0, c.target.x + 0.0,
                  c.target.y + 0.0, c.head.ownerId, c.camSet);
    text += t;
  }
  return text;
}

// What is wrong with the plan's camera paths, "" when nothing: the current path is live; every
// live camera names a live path; each live path's chain from its first camera runs over live
// cameras of that path, each one's back link naming the one before, and ends at its last camera;
// every camera of the path is on the chain.
std::string CameraPathFault() {
  const int32_t cur = PlanStoryInfo().curCamSet;
  if (!LiveRec(kCamSetType, cur)) return "current path " + std::to_string(cur) + " not live";
  const int32_t cams = GetElemCount(kCameraType, nullptr, false);
  for (int32_t i = 1; i <= cams; ++i) {
    if (!LiveRec(kCameraType, i)) continue;
    const auto* c = reinterpret_cast<const Camera*>(GetElemRec(kCameraType, i));
    if (!LiveRec(kCamSetType, c->camSet)) return "camera " + std::to_string(i) + " on dead path " + std::to_string(c->camSet);
  }
  for (int32_t s = 1; s <= GetElemCount(kCamSetType, nullptr, false); ++s) {
    if (!LiveRec(kCamSetType, s)) continue;
    const auto* set = reinterpret_cast<const CamSet*>(GetElemRec(kCamSetType, s));
    int32_t onPath = 0;
    for (int32_t i = 1; i <= cams; ++i) {
      if (LiveRec(kCameraType, i) && reinterpret_cast<const Camera*>(GetElemRec(kCameraType, i))->camSet == s) ++onPath;
    }
    int32_t walked = 0, prev = 0, at = set->firstCam;
    while (at != 0 && walked <= cams) {
      if (!LiveRec(kCameraType, at)) return "path " + std::to_string(s) + " reaches dead camera " + std::to_string(at);
      const auto* c = reinterpret_cast<const Camera*>(GetElemRec(kCameraType, at));
      if (c->camSet != s) return "path " + std::to_string(s) + " reaches camera " + std::to_string(at) + " of another";
      // The first camera's back link holds the path's camera count, negated.
      if (c->prevCam != (prev == 0 ? -onPath : prev)) return "camera " + std::to_string(at) + " links back wrongly";
      ++walked;
      prev = at;
      at = c->nextCam;
    }
    if (walked > cams) return "path " + std::to_string(s) + " loops";
    if (prev != set->lastCam) return "path " + std::to_string(s) + " ends elsewhere than its last camera";
    if (walked != onPath) return "path " + std::to_string(s) + " misses cameras";
  }
  return "";
}

// Set before the run: after placing her camera Ann makes the free path current again with the path
// palette's pop-up, so that the partial copy drops the current path.
bool gFreePathCurrent = false;
// Set with it: she then clicks the arrow tool before the copy; without it the menu command is the
// first thing she does after the pop-up's choice, with the path palette in front.
bool gToolAfterPick = true;

// Picks an entry of a pop-up of the path palette as a user does: a click pops the menu up and a
// click on the entry chooses it; false (noted) when the pop-up or the entry is missing.
bool PickPathPaletteEntry(int16_t item, int16_t entry) {
  tb::WindowPtr w = FindPaletteWin(kNavPathPalette);
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  if (w != nullptr) tb::GetDialogItem(w, item, &type, &h, &r);
  auto c = reinterpret_cast<tb::ControlHandle>(h);
  tb::MenuHandle menu = c != nullptr ? tb::GetControlPopupMenuHandle(c) : nullptr;
  tb::Rect pane{};
  if (menu == nullptr) {
    Finding("no path pop-up", item);
    return false;
  }
  const tb::Rect box = (**c).contrlRect;
  const tb::Point at = e2e::GlobalOf(w, tb::Point{box.top, box.left});
  if (!tb::GetPopUpItemRect(menu, static_cast<int16_t>(at.v + 2), static_cast<int16_t>(at.h + 2), tb::GetControlValue(c),
                            entry, &pane)) {
    Finding("no path pop-up entry", entry);
    return false;
  }
  e2e::ClickAt(e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((box.top + box.bottom) / 2), static_cast<int16_t>(box.left + 6)}));
  e2e::Pause(2);
  e2e::ClickAt(tb::Point{static_cast<int16_t>((pane.top + pane.bottom) / 2), static_cast<int16_t>(pane.left + 10)});
  e2e::Pause(tb::GetDblTime() + 1);
  return true;
}

void AnnDropsTheCameraSheDoesNotHoldRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {0, 3}, {5, 3});
  PlaceCameraStep(steps.get(), {1, 4}, {4, 4});
  steps->push_back([] {
    Finding("cameras placed", CameraList());
    Finding("fault placed", CameraPathFault());
  });
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      TypeNameIntoPalette("Ann");
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] { Finding("page of the stories", CohortixPageDlgId()); });
    DrawMarqueePolygon(palette.get(), {{-1, -1}, {6, -1}, {6, 1}, {-1, 1}});
    for (int i = 0; i < 3; ++i) palette->push_back([] { ClickPaletteItem(kPalNext); });
    RunChain(palette, 0, [] {
      Finding("member", CurMemberId());
      auto after = std::make_shared<std::vector<Step>>();
      // The free path is not hers to place cameras on: she makes a path of her own with the path
      // palette's New button (opened by a double click on the camera tool) and places a camera on it.
      after->push_back([] {
        if (!e2e::ClickTool(kCamTool)) Finding("no camera tool", "");
      });
      after->push_back([] {
        tb::Point button{};
        if (!e2e::ToolButtonPoint(kCamTool, &button)) return Finding("no camera tool", "");
        e2e::ClickAt(button);
        e2e::ClickAt(button);
      });
      after->push_back([] {
        tb::WindowPtr w = FindPaletteWin(kNavPathPalette);
        int16_t type = 0;
        tb::Handle h = nullptr;
        tb::Rect r{};
        if (w != nullptr) tb::GetDialogItem(w, kNewPathItem, &type, &h, &r);
        if (w == nullptr || r.right <= r.left) return Finding("no path palette", "");
        Finding("paths before hers", e2e::CountLiveElems(kCamSetType));
        tb::AnswerModal(kPathNameDlg, {tb::ClickItem(1)});
        e2e::ClickAt(e2e::GlobalOf(w, tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2),
                                                static_cast<int16_t>((r.left + r.right) / 2)}));
        e2e::Pause(tb::GetDblTime() + 1);
      });
      after->push_back([] { e2e::AfterDialogs([] { Finding("paths with hers", e2e::CountLiveElems(kCamSetType)); }); });
      // (Left of the path palette, which covers the plan's right part.)
      PlaceCameraStep(after.get(), {1, 0.5}, {2.5, 0.5});
      if (gFreePathCurrent) {
        // The path pop-up lists the paths in order: the free one first.
        after->push_back([] { PickPathPaletteEntry(kPathPopupItem, 1); });
        // Back to the plan, as the arrow tool.
        if (gToolAfterPick) {
          after->push_back([] {
            if (!e2e::ClickTool(1)) Finding("no arrow tool", "");
          });
        }
      }
      after->push_back([] {
        Finding("current path before the copy", PlanStoryInfo().curCamSet);
        Finding("cameras before the copy", CameraList());
        Finding("fault before the copy", CameraPathFault());
        tb::AnswerModal(kPartialCopyAlert, {tb::ClickItem(1)});
        tb::AnswerModal(kQuestionAlert, {tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kSharingMenu, kPartialCopyItem)) Finding("no menu item", kPartialCopyItem);
      });
      after->push_back([] {
        e2e::AfterDialogs([] {
          e2e::AfterUpdates([] {
            Finding("walls", Walls());
            Finding("cameras", CameraList());
            Finding("fault", CameraPathFault());
            Finding("current path", PlanStoryInfo().curCamSet);
            Finding("partial flag", IsProjectDone() ? 1 : 0);
            e2e::NoteModals();
            tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(kSignOutOnly)});
            e2e::QuitByMenu();
          });
        });
      });
      RunSteps(after);
    });
  });
  RunSteps(steps);
}

}  // namespace

TEST_F(SharedProjectProgram, APartialCopyKeepsTheCameraSheHoldsOnASoundPath) {
  // Her path current at the copy, or the free path (which the copy drops: hers becomes current),
  // chosen in the path palette's pop-up; the copy is chosen after a click on a tool, or straight
  // after the pop-up's choice with the palette in front (the menu command must not be lost then).
  struct Case {
    const char* name;
    bool freeCurrent;
    bool toolAfterPick;
  };
  for (const Case& c : {Case{"her path current", false, true}, Case{"the free path current", true, true},
                        Case{"the free path current, the copy straight after the pop-up", true, false}}) {
  SCOPED_TRACE(c.name);
  const bool freeCurrent = c.freeCurrent;
  gFreePathCurrent = freeCurrent;
  gToolAfterPick = c.toolAfterPick;
  gFolder = e2e::NewHome("shared-partial-cameras");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult r = Run(AnnDropsTheCameraSheDoesNotHoldRun, quick);
  gFreePathCurrent = false;
  gToolAfterPick = true;
  EXPECT_FALSE(r.Has("no path pop-up") || r.Has("no path pop-up entry")) << r.Describe();
  ASSERT_EQ(r.Int("current path before the copy"), freeCurrent ? 1 : 2) << r.Describe();
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no palette item") || r.Has("no menu item") || r.Has("marquee not drawn")) << r.Describe();
  EXPECT_FALSE(r.Has("camera not placed") || r.Has("no camera tool")) << r.Describe();
  ASSERT_EQ(r.Get("fault placed"), "") << r.Describe();
  ASSERT_EQ(r.Int("member"), kAnn) << r.Describe();
  ASSERT_EQ(r.Get("cameras placed"), "(1.0 4.0)>(4.0 4.0)/0@1 ") << r.Describe();
  ASSERT_EQ(r.Int("paths with hers"), r.Int("paths before hers") + 1) << r.Describe();
  // Her camera is on her own path, made after the free one.
  ASSERT_EQ(r.Get("cameras before the copy"), "(1.0 4.0)>(4.0 4.0)/0@1 (1.0 0.5)>(2.5 0.5)/2@2 ") << r.Describe();
  ASSERT_EQ(r.Get("fault before the copy"), "") << r.Describe();
  EXPECT_EQ(r.Get("walls"), "(0.0 0.0)-(5.0 0.0)/2 ") << r.Describe();
  EXPECT_EQ(r.Int("partial flag"), 1) << r.Describe();
  // Her camera is left, alone on a path that is current and whole.
  // The compaction renumbered her path: her camera names it under its new number.
  EXPECT_EQ(r.Get("cameras"), "(1.0 0.5)>(2.5 0.5)/2@1 ") << r.Describe();
  EXPECT_EQ(r.Get("fault"), "") << r.Describe();
  EXPECT_EQ(r.Int("current path"), 1) << "her path, renumbered" << r.Describe();
  std::filesystem::remove_all(gFolder);
  }
}


namespace {

// ---- A project that moved is found again through its plan ----

constexpr char kMovedPlan[] = "Moved.msp";
constexpr char kCopyPlan[] = "Copy.msp";

// A copy of the project plan under another name, with a copy of the administration file beside it
// when `admin` holds its bytes.
void CopyPlanAs(const char* name, const std::string* admin) {
  std::filesystem::copy_file(gFolder + "/" + kPlanName, gFolder + "/" + name,
                             std::filesystem::copy_options::overwrite_existing);
  if (admin != nullptr) {
    std::ofstream out(gFolder + "/" + AdminFileName(name), std::ios::binary | std::ios::trunc);
    out << *admin;
  }
}

// Ann makes the project and signs in; the plan's checks are tried on copies of its files; then the
// project plan and its administration file are renamed behind her back, and her receive asks her to
// locate the plan: a copy without its administration file is refused with a note, the moved plan
// is taken and the receive goes through from there.
void LocateMovedProjectRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {0, 0}, {5, 0});
  MakeProjectOfThePlanByDialog(steps.get());
  steps->push_back([] {
    static const Box area = AreaOf(kAnn);
    SignInAsLeaderOnPalette("Ann", false, [] {
      Finding("signed in", ShareMode() == 'C' && CurMemberId() == kAnn ? 0 : -1);
      auto steps = std::make_shared<std::vector<Step>>();
      steps->push_back([] {
        const uint32_t id = Cohortix().projectId;
        const std::string admin = FileBytes(gFolder + "/" + AdminFileName(kPlanName));
        uint32_t found = 0;
        Finding("check of the plan", CheckProjectFiles(gFolder, kPlanName, id, &found));
        Finding("check's id is the project's", found == id && id != 0 ? 1 : 0);
        CopyPlanAs("Alone.msp", nullptr);
        std::string damaged = admin.substr(0, 100);
        CopyPlanAs("Cut.msp", &damaged);
        std::string other = admin;
        other[116] = static_cast<char>(other[116] ^ 0x5A);  // the administration file's own copy of the id
        CopyPlanAs("Other.msp", &other);
        std::ofstream(gFolder + "/Text.msp") << "no plan";
        std::ofstream(gFolder + "/" + AdminFileName("Text.msp"), std::ios::binary) << admin;
        std::string cases;
        for (const char* name : {"Alone.msp", "Cut.msp", "Other.msp", "Text.msp", "Missing.msp"}) {
          cases += std::string(name) + "=" + std::to_string(CheckProjectFiles(gFolder, name, id, nullptr)) + " ";
        }
        cases += "known=" + std::to_string(CheckProjectFiles(gFolder, kPlanName, id + 1, nullptr));
        Finding("checks", cases);
        // The project moves: both files renamed, a copy of the plan left without its administration file.
        CopyPlanAs(kCopyPlan, nullptr);
        std::filesystem::rename(gFolder + "/" + kPlanName, gFolder + "/" + kMovedPlan);
        std::filesystem::rename(gFolder + "/" + AdminFileName(kPlanName), gFolder + "/" + AdminFileName(kMovedPlan));
        // The note asking for the plan, the dialog, the refusal of the copy, the dialog again.
        tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
        tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kCopyPlan), tb::ClickItem(1)});
        tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
        tb::AnswerModal(kOpenDlg, {tb::ClickListRow(kFileListItem, kMovedPlan), tb::ClickItem(1)});
      });
      steps->push_back(Menu(kSharingMenu, kReceiveItem));
      steps->push_back([] {
        e2e::AfterDialogs([] {
          Finding("project name", Cohortix().projectName);
          Finding("mode", ShareMode());
          Finding("walls", Walls());
          AdminFileHeader header{};
          AdminLists lists{NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0), NewHdl(0)};
          AdminHold holder;
          Finding("moved file reads", ReadAdminFileIn(gFolder, kMovedPlan, &header, lists, 0, 1, "test", &holder));
          for (tb::Handle* h : {&lists.slots, &lists.ranges, &lists.members, &lists.reserves, &lists.log}) DisposeHdl(*h);
          e2e::NoteModals();
          e2e::QuitByMenu();
        });
      });
      RunStepsAfterDialogs(steps);
    }, &area);
  });
  RunSteps(steps);
}

}  // namespace

TEST_F(SharedProjectProgram, AProjectThatMovedIsFoundAgainThroughThePlanTheMemberLocates) {
  gFolder = e2e::NewHome("shared-locate");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult r = Run(LocateMovedProjectRun, quick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("signed in"), 0) << r.Describe();
  EXPECT_EQ(r.Int("check of the plan"), 0) << r.Describe();
  EXPECT_EQ(r.Int("check's id is the project's"), 1) << r.Describe();
  // No administration file; one cut short; one of another id; a file that is no plan; no file; a
  // project known under another id.
  EXPECT_EQ(r.Get("checks"), "Alone.msp=1 Cut.msp=4 Other.msp=7 Text.msp=5 Missing.msp=1 known=8") << r.Describe();
  // The note asking for the plan, the refusal of the copy naming it, and the two dialogs.
  std::string modals;
  for (const std::string& m : r.All("modal")) modals += m + "\n";
  EXPECT_NE(modals.find("cannot be found. Locate the project plan."), std::string::npos) << modals;
  EXPECT_NE(modals.find(std::string("no administration file beside the project plan ") + kCopyPlan), std::string::npos)
      << modals;
  EXPECT_EQ(r.Get("project name"), kMovedPlan) << r.Describe();
  EXPECT_EQ(r.Int("mode"), 'C') << "still signed in after the receive" << r.Describe();
  EXPECT_EQ(modals.find("could not be merged"), std::string::npos) << modals;
  // The wall drawn before the project was made, free in the project plan that was received.
  EXPECT_EQ(r.Get("walls"), "(0.0 0.0)-(5.0 0.0)/0 ") << r.Describe();
  EXPECT_EQ(r.Int("moved file reads"), kAdmOk) << r.Describe();
  std::filesystem::remove_all(gFolder);
}


TEST_F(SharedProjectProgram, AnAdministrationFileThatCannotBeReplacedAfterTheSendIsReportedAndLosesNothing) {
  gFolder = e2e::NewHome("shared-replace-fails");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 150;
  quick.home = gFolder;
  const e2e::RunResult r = Run(ReplaceFailsAtTheSendRun, quick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("mode"), 'C') << r.Describe();
  ASSERT_EQ(r.Int("blocked"), 1) << r.Describe();
  // The failed replace is told with the administration file's text and is no success.
  bool told = false;
  for (const std::string& m : r.All("modal")) {
    told = told || m.find("The administration file of the shared project could not be written.") != std::string::npos;
  }
  EXPECT_TRUE(told) << r.Describe();
  EXPECT_EQ(r.Int("mode after the failed send"), 'C') << "she stays signed in" << r.Describe();
  EXPECT_EQ(r.Int("temporary kept"), 1) << "the written file stays for a second try" << r.Describe();
  EXPECT_EQ(r.Int("held after the failed send"), 0) << "the others can go on" << r.Describe();
  EXPECT_EQ(r.Int("blocker kept"), 1) << "nothing in the way was removed" << r.Describe();
  // The old file kept its log: the failed send is not in it.
  const std::string before = r.Get("log before");
  ASSERT_FALSE(before.empty()) << r.Describe();
  EXPECT_EQ(r.Get("log after the failed send"), before) << r.Describe();
  // The next send replaces the file: its log gains the send, and the written file is gone.
  const std::string after = r.Get("log after the second send");
  EXPECT_EQ(after.rfind(before, 0), 0u) << after;
  EXPECT_NE(after.find("Ann: (SEND_CH)", before.size()), std::string::npos) << after;
  EXPECT_EQ(r.Int("temporary after the second send"), 0) << r.Describe();
  EXPECT_EQ(r.Int("held after the second send"), 0) << r.Describe();
  EXPECT_EQ(r.Int("mode after the second send"), 'C') << r.Describe();
  EXPECT_EQ(r.Get("walls"), "(0.0 0.0)-(5.0 0.0)/2 (0.0 3.0)-(5.0 3.0)/2 ") << r.Describe();
  std::filesystem::remove_all(gFolder);
}

}  // namespace shared_project_program_test

namespace shared_project_program_test {

namespace {

// ---- The sign-in page's refusals ----
//
// A project that takes no new members, with Ann and Ben: Ann signs in as the leader and her copy is
// killed, so she stays signed in as the leader. Ben's palette then refuses a name the member list
// does not hold (nobody may join) and his sign-in as a second leader, naming Ann; each leaves the
// palette on its first page. Cancel ends the palette. (The palette's items: kPalModeLeader and
// kPalLeaderPassword above.)

void LeaderSignsInAndIsKilledRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {0, 0}, {5, 0});
  steps->push_back([] {
    if (!e2e::ClickTool(1)) e2e::QuitByMenu();
  });
  steps->push_back([] {
    // The set-up with joining turned off (item 21) and the two members.
    tb::AnswerModal(kSetupDlg, {tb::ClickItem(6), tb::ClickItem(21), tb::ClickItem(7), tb::ClickItem(7), tb::ClickItem(1)});
    tb::AnswerModal(kProjectDataDlg, {tb::TypeIntoItem(6, "Tower"), tb::TypeIntoItem(7, kProjectPassword),
                                      tb::TypeIntoItem(9, kLeaderPassword), tb::ClickItem(1)});
    tb::AnswerModal(kMemberNameDlg, {tb::TypeIntoItem(4, "Ann"), tb::ClickItem(1)});
    tb::AnswerModal(kMemberNameDlg, {tb::TypeIntoItem(4, "Ben"), tb::ClickItem(1)});
    tb::AnswerModal(kCheckPasswordDlg, {tb::TypeIntoItem(6, kProjectPassword), tb::ClickItem(1)});
    tb::AnswerModal(kSaveDialog, {tb::TypeIntoItem(kSaveNameItem, kPlanName), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kSharingMenu, kNewProjectItem)) Finding("no menu item", kNewProjectItem);
    e2e::Pause(30);
  });
  steps->push_back([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      Finding("palette page", CohortixPageDlgId());
      TypeNameIntoPalette("Ann");
      ClickPaletteItem(kPalModeLeader);
    });
    palette->push_back([] { TypeIntoPalette(kPalLeaderPassword, kLeaderPassword); });
    for (int page = 1; page <= 4; ++page) palette->push_back([] { ClickPaletteItem(kPalNext); });
    RunChain(palette, 0, [] {
      e2e::AfterUpdates([] {
        Finding("palette after", CohortixPageDlgId());
        Finding("mode", ShareMode());
        Finding("member", CurMemberId());
        Finding("leader", IsCurMemberAdmin() ? 1 : 0);
        e2e::NoteModals();
        kill(getpid(), SIGKILL);
      });
    });
  });
  RunSteps(steps);
}

void SecondLeaderAndNewNameRefusedRun() {
  OpenProjectByMenu([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      Finding("palette page", CohortixPageDlgId());
      TypeNameIntoPalette("Carl");
      ClickPaletteItem(kPalModeMember);
    });
    palette->push_back([] {
      tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] {
      Finding("page after the new name", CohortixPageDlgId());
      e2e::NoteModals();
      TypeNameIntoPalette("Ben");
      ClickPaletteItem(kPalModeLeader);
    });
    palette->push_back([] { TypeIntoPalette(kPalLeaderPassword, kLeaderPassword); });
    palette->push_back([] {
      tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] {
      Finding("page after the second leader", CohortixPageDlgId());
      e2e::NoteModals();
      ClickPaletteItem(2);  // cancel
    });
    RunChain(palette, 0, [] {
      e2e::AfterDialogs([] {
        Finding("palette after", CohortixPageDlgId());
        tb::Handle members = Cohortix().members;
        Finding("members", members != nullptr ? tb::GetHandleSize(members) / static_cast<int32_t>(sizeof(MemberRec)) : -1);
        e2e::QuitByMenu();
      });
    });
  });
}


// A palette button's state: 1 when its control takes clicks, 0 when it is dimmed, -1 without it.
int64_t PaletteButtonActive(int16_t item) {
  tb::WindowPtr w = FindPaletteWin(kPalette);
  if (w == nullptr) return -1;
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  tb::GetDialogItem(w, item, &type, &h, &r);
  auto* c = reinterpret_cast<tb::ControlHandle>(h);
  if (c == nullptr || *c == nullptr) return -1;
  return (**c).contrlHilite == 255 ? 0 : 1;
}

// Ben, with Ann signed in on the current story and every layer, takes what the pages propose (the
// same story and layers): the story row is marked, and on the summary page Sign In is dimmed, a
// click on it changes nothing; Cancel ends the palette.
void ConflictDimsSignInRun() {
  OpenProjectByMenu([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      TypeNameIntoPalette("Ben");
      ClickPaletteItem(kPalModeMember);
    });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] {
      Finding("page of the stories", CohortixPageDlgId());
      Finding("story row marked", RowMarked(kPalStories));
      Finding("next on the stories", PaletteButtonActive(kPalNext));
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] { ClickPaletteItem(kPalNext); });
    palette->push_back([] {
      Finding("page of the summary", CohortixPageDlgId());
      Finding("sign in on the summary", PaletteButtonActive(kPalNext));
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] {
      Finding("page after the click", CohortixPageDlgId());
      Finding("mode after the click", ShareMode());
      ClickPaletteItem(2);  // cancel
    });
    RunChain(palette, 0, [] {
      e2e::AfterDialogs([] {
        Finding("palette after", CohortixPageDlgId());
        e2e::NoteModals();
        e2e::QuitByMenu();
      });
    });
  });
}

// The members' names in the member list the copy holds (records 1 on), each followed by a space.
std::string MemberNames() {
  tb::Handle members = Cohortix().members;
  std::string names;
  const int32_t n = members != nullptr ? tb::GetHandleSize(members) / static_cast<int32_t>(sizeof(MemberRec)) : 0;
  for (int32_t i = 1; i < n; ++i) {
    MemberRec m;
    std::memcpy(&m, *members + static_cast<size_t>(i) * sizeof(MemberRec), sizeof m);
    m.name[sizeof m.name - 1] = 0;
    names += std::string(m.name) + " ";
  }
  return names;
}

// Carl, whom the member list lacks, joins a project that takes new members: with a password of one
// character his joining is refused after its question; with none he joins and signs in.
void NewMemberJoinsRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    Chain palette = std::make_shared<std::vector<std::function<void()>>>();
    palette->push_back([] {
      TypeNameIntoPalette("Carl");
      ClickPaletteItem(kPalModeMember);
    });
    palette->push_back([] { TypeIntoPalette(kPalPassword, "x"); });
    palette->push_back([] {
      tb::AnswerModal(kQuestionAlert, {tb::ClickItem(1)});
      tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
      ClickPaletteItem(kPalNext);
    });
    palette->push_back([] {
      Finding("page after the short password", CohortixPageDlgId());
      Finding("members after the short password", MemberNames());
      e2e::NoteModals();
      // The password field emptied with the keys a user would press.
      if (ClickPaletteItem(kPalPassword)) {
        for (int i = 0; i < 4; ++i) e2e::PressKey(8);
      }
    });
    palette->push_back([] {
      tb::AnswerModal(kQuestionAlert, {tb::ClickItem(1)});
      ClickPaletteItem(kPalNext);
    });
    for (int page = 2; page <= 4; ++page) {
      palette->push_back([page] {
        if (page == 2) Finding("page after joining", CohortixPageDlgId());
        ClickPaletteItem(kPalNext);
      });
    }
    RunChain(palette, 0, [] {
      e2e::AfterUpdates([] {
        Finding("palette after", CohortixPageDlgId());
        Finding("mode", ShareMode());
        Finding("member", CurMemberId());
        Finding("members after joining", MemberNames());
        e2e::NoteModals();
        tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(kSignOutOnly)});
        e2e::QuitByMenu();
      });
    });
  });
  RunSteps(steps);
}

// ---- A member's copy opened from its file ----
//
// Ann signs in and saves her copy with File > Save (a member copy, the kind the Save dialog offers
// it); she signs out at the quit. Opening that file later asks the project's password: a wrong one
// is told and, cancelled, leaves no member's copy open; the right one opens it as Ann's copy.

constexpr int16_t kFileOpenItem = 2, kFileSaveItem = 6;
constexpr char kCopyName[] = "annscopy";

void AnnSavesHerCopyRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    SignInOnPalette("Ann", [] {}, [] {
      e2e::AfterUpdates([] {
        Finding("mode", ShareMode());
        tb::AnswerModal(kSaveDialog, {tb::TypeIntoItem(kSaveNameItem, kCopyName), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kFileMenuId, kFileSaveItem)) Finding("no menu item", kFileSaveItem);
        e2e::AfterDialogs([] {
          Finding("walls saved", Walls());
          e2e::NoteModals();
          tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(kSignOutOnly)});
          e2e::QuitByMenu();
        });
      });
    });
  });
  RunSteps(steps);
}

std::string gCopyLeaf;

// The copy's file chosen in the Open dialog, the password dialog answered with the password (and,
// asked again after a wrong one, cancelled).
void OpenHerCopyRun(const char* password) {
  // The Open dialog's second group of kinds (the shared projects' and archives'), the copy's name.
  char filter[512] = "";
  std::string group;
  if (AddPlanGroupFilters(filter, sizeof filter) >= 2) {
    const std::string f = filter;
    size_t at = 0;
    for (int i = 0; i < 2 && at != std::string::npos; ++i) at = f.find('|', at + 1);
    if (at != std::string::npos) group = f.substr(at + 1, f.find('|', at + 1) - at - 1);
  }
  Finding("group row", group);
  tb::AnswerModal(kOpenDlg, {tb::PickComboRow(w32::kCtlTypeList, group), tb::TypeIntoItem(w32::kCtlNameField, gCopyLeaf),
                             tb::ClickItem(1)});
  if (std::string(password) == kProjectPassword) {
    tb::AnswerModal(kCheckPasswordDlg, {tb::TypeIntoItem(6, password), tb::ClickItem(1)});
  } else {
    // A wrong password is told and the dialog stays: Cancel then.
    tb::AnswerModal(kCheckPasswordDlg, {tb::TypeIntoItem(6, password), tb::ClickItem(1), tb::ClickItem(2)});
    tb::AnswerModal(kTextAlert, {tb::ClickItem(1)});
  }
  if (!e2e::ScriptMenuChoice(kFileMenuId, kFileOpenItem)) Finding("no menu item", kFileOpenItem);
  e2e::AfterDialogs([] {
    e2e::AfterUpdates([] {
      Finding("mode", ShareMode());
      Finding("member", CurMemberId());
      Finding("walls", Walls());
      e2e::NoteModals();
      tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(kSignOutOnly)});
      e2e::QuitByMenu();
    });
  });
}
void OpenHerCopyWrongRun() { OpenHerCopyRun("wrong"); }
void OpenHerCopyRightRun() { OpenHerCopyRun(kProjectPassword); }

// ---- A locked element stays its locker's after her sign-out ----
//
// Ann signs in on the palette (her reservation takes the wall), locks the wall with Arrange > Lock
// and signs out with "Send and Sign Out". Ben then signs in on the palette with the same story: the
// wall, free of her reservation, stays locked by her and does not become his; his click does not
// select it, and Edit > Move leaves it where it is.

void AnnLocksAndSignsOutRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  MakeProjectByDialog(steps.get());
  steps->push_back([] {
    SignInOnPalette("Ann", [] {}, [] {
      e2e::AfterUpdates([] {
        Finding("member", CurMemberId());
        auto after = std::make_shared<std::vector<Step>>();
        after->push_back([] {
          if (!e2e::ClickTool(1)) e2e::QuitByMenu();
        });
        after->push_back([] {
          if (!ClickPlan({2.5, 0})) e2e::QuitByMenu();
        });
        after->push_back(Menu(kArrangeMenuId, kLockItemId));
        after->push_back([] {
          Finding("locked", WallLocks());
          tb::AnswerModal(1504, {tb::ClickItem(1)});
          tb::AnswerModal(1501, {tb::ClickItem(1)});
          tb::AnswerModal(kSendDlg, {tb::ClickItem(1)});
          tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(kSendAndSignOut)});
        });
        after->push_back(Menu(kSharingMenu, kSignOutItem));
        after->push_back([] {
          e2e::AfterDialogs([] {
            Finding("mode after the sign-out", ShareMode());
            e2e::NoteModals();
            e2e::QuitByMenu();
          });
        });
        RunStepsAfterDialogs(after);
      });
    });
  });
  RunSteps(steps);
}

void BenMeetsHerLockRun() {
  OpenProjectByMenu([] {
    SignInOnPalette("Ben", [] {}, [] {
      e2e::AfterUpdates([] {
        Finding("member", CurMemberId());
        Finding("signed in", WallLocks());
        auto after = std::make_shared<std::vector<Step>>();
        after->push_back([] {
          if (!e2e::ClickTool(1)) e2e::QuitByMenu();
        });
        after->push_back([] {
          if (!ClickPlan({2.5, 0})) e2e::QuitByMenu();
        });
        after->push_back([] { Finding("selected", SelListCount()); });
        after->push_back(Menu(kEditMenuId, kMoveItemId));
        after->push_back([] {
          if (!ClickPlan({0, 0}) || !ClickPlan({0, 1})) e2e::QuitByMenu();
        });
        after->push_back([] {
          e2e::AfterDialogs([] {
            Finding("walls after the move", Walls());
            Finding("locks after the move", WallLocks());
            e2e::NoteModals();
            tb::AnswerModal(kSignOutQuestion, {tb::ClickItem(kSignOutOnly)});
            e2e::QuitByMenu();
          });
        });
        RunStepsAfterDialogs(after);
      });
    });
  });
}
}  // namespace

TEST_F(SharedProjectProgram, TheSignInPageRefusesANewNameWhereNobodyMayJoinAndASecondLeaderNamingTheFirst) {
  gFolder = e2e::NewHome("shared-sign-in-refusals");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(LeaderSignsInAndIsKilledRun, quick);
  EXPECT_EQ(a.signal, SIGKILL) << a.Describe();
  ASSERT_FALSE(a.Has("no menu item") || a.Has("no palette item")) << a.Describe();
  ASSERT_EQ(a.Int("palette after"), 0) << a.Describe();
  ASSERT_EQ(a.Int("mode"), 'C') << a.Describe();
  ASSERT_EQ(a.Int("member"), kAnn) << a.Describe();
  ASSERT_EQ(a.Int("leader"), 1) << a.Describe();

  const e2e::RunResult b = Run(SecondLeaderAndNewNameRefusedRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_FALSE(b.Has("no palette item") || b.Has("no open dialog")) << b.Describe();
  EXPECT_EQ(b.Int("palette page"), 1330) << b.Describe();
  EXPECT_EQ(b.Int("page after the new name"), 1330) << b.Describe();
  EXPECT_EQ(b.Int("page after the second leader"), 1330) << b.Describe();
  std::vector<std::string> alerts;
  for (const std::string& m : b.All("modal")) {
    if (e2e::IsAlert(m)) alerts.push_back(m);
  }
  ASSERT_EQ(alerts.size(), 2u) << b.Describe();
  EXPECT_NE(alerts[0].find("takes no new members"), std::string::npos) << alerts[0];
  EXPECT_EQ(alerts[0].find("Join the project"), std::string::npos) << "no question to join" << alerts[0];
  EXPECT_NE(alerts[1].find("Ann is signed in as the leader"), std::string::npos) << alerts[1];
  EXPECT_EQ(b.Int("palette after"), 0) << b.Describe();
  EXPECT_EQ(b.Int("members"), 3) << "record 0, Ann and Ben: nobody joined" << b.Describe();
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, OnTheSummaryPageSignInIsDimmedWhileAChosenRowConflicts) {
  gFolder = e2e::NewHome("shared-summary-conflict");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(LeaderSignsInAndIsKilledRun, quick);
  EXPECT_EQ(a.signal, SIGKILL) << a.Describe();
  ASSERT_EQ(a.Int("mode"), 'C') << a.Describe();
  ASSERT_EQ(a.Int("member"), kAnn) << a.Describe();

  const e2e::RunResult b = Run(ConflictDimsSignInRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  EXPECT_FALSE(b.Has("no palette item") || b.Has("no open dialog")) << b.Describe();
  ASSERT_EQ(b.Int("page of the stories"), 1331) << b.Describe();
  EXPECT_EQ(b.Int("story row marked"), 1) << "Ann holds that story" << b.Describe();
  EXPECT_EQ(b.Int("next on the stories"), 1) << "only the summary page keeps the conflict out" << b.Describe();
  ASSERT_EQ(b.Int("page of the summary"), 1333) << b.Describe();
  EXPECT_EQ(b.Int("sign in on the summary"), 0) << b.Describe();
  EXPECT_EQ(b.Int("page after the click"), 1333) << "the dimmed button took no click" << b.Describe();
  EXPECT_NE(b.Int("mode after the click"), 'C') << b.Describe();
  EXPECT_EQ(b.Int("palette after"), 0) << b.Describe();
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, ANewNameJoinsWhereNewMembersMayJoinButNotWithAOneCharacterPassword) {
  gFolder = e2e::NewHome("shared-joining");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult r = Run(NewMemberJoinsRun, quick);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no palette item") || r.Has("no menu item")) << r.Describe();
  std::vector<std::string> modals = r.All("modal");
  std::vector<std::string> alerts;
  for (const std::string& m : modals) {
    if (e2e::IsAlert(m)) alerts.push_back(m);
  }
  ASSERT_GE(alerts.size(), 3u) << r.Describe();
  // Joining asked, the short password refused; the page stays and nobody was added.
  EXPECT_TRUE(e2e::ModalIs(alerts[0], 'C', kQuestionAlert) || e2e::ModalIs(alerts[0], 'A', kQuestionAlert)) << alerts[0];
  EXPECT_NE(alerts[0].find("Carl"), std::string::npos) << alerts[0];
  EXPECT_NE(alerts[1].find("at least 2 characters"), std::string::npos) << alerts[1];
  EXPECT_EQ(r.Int("page after the short password"), 1330) << r.Describe();
  EXPECT_EQ(r.Get("members after the short password"), "Ann Ben ") << r.Describe();
  // Asked again and confirmed without a password: he joins and signs in under a new id.
  EXPECT_NE(alerts[2].find("Carl"), std::string::npos) << alerts[2];
  EXPECT_EQ(r.Int("page after joining"), 1331) << r.Describe();
  EXPECT_EQ(r.Int("palette after"), 0) << r.Describe();
  EXPECT_EQ(r.Int("mode"), 'C') << r.Describe();
  EXPECT_EQ(r.Int("member"), kBen + 1) << r.Describe();
  EXPECT_EQ(r.Get("members after joining"), "Ann Ben Carl ") << r.Describe();
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, AMembersCopyOpensFromItsFileOnlyWithTheProjectsPassword) {
  gFolder = e2e::NewHome("shared-copy-password");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(AnnSavesHerCopyRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  ASSERT_FALSE(a.Has("no menu item") || a.Has("no palette item")) << a.Describe();
  ASSERT_EQ(a.Int("mode"), 'C') << a.Describe();
  const std::vector<std::string> copies = FilesNamed(gFolder, kCopyName);
  ASSERT_EQ(copies.size(), 1u) << a.Describe();
  gCopyLeaf = std::filesystem::path(copies[0]).filename().string();
  // The copy keeps the member's shared kind in its header.
  const std::string saved = plan_file_lines::ReadWholeFile(copies[0]);
  ASSERT_GT(saved.size(), 90u);
  EXPECT_EQ(saved[90], 'C') << gCopyLeaf;

  const e2e::RunResult wrong = Run(OpenHerCopyWrongRun, quick);
  EXPECT_TRUE(wrong.exited && wrong.exitStatus == 0) << wrong.Describe();
  bool asked = false;
  for (const std::string& m : wrong.All("modal")) asked = asked || e2e::ModalIs(m, 'D', kCheckPasswordDlg);
  EXPECT_TRUE(asked) << "the password was asked" << wrong.Describe();
  bool told = false;
  for (const std::string& m : wrong.All("modal")) {
    told = told || (e2e::IsAlert(m) && m.find("password is not right") != std::string::npos);
  }
  EXPECT_TRUE(told) << wrong.Describe();
  EXPECT_NE(wrong.Int("mode"), 'C') << "no member's copy without the password" << wrong.Describe();
  EXPECT_NE(wrong.Int("member"), kAnn) << wrong.Describe();

  const e2e::RunResult right = Run(OpenHerCopyRightRun, quick);
  EXPECT_TRUE(right.exited && right.exitStatus == 0) << right.Describe();
  EXPECT_EQ(right.Int("mode"), 'C') << right.Describe();
  EXPECT_EQ(right.Int("member"), kAnn) << right.Describe();
  EXPECT_EQ(right.Get("walls"), a.Get("walls saved")) << right.Describe();
  // The password typed is nowhere in what the runs noted.
  EXPECT_EQ(right.Describe().find(kProjectPassword), std::string::npos);
  std::filesystem::remove_all(gFolder);
}

TEST_F(SharedProjectProgram, AWallLockedByAMemberWhoSignedOutIsNotTakenByTheNextAndCannotBeMoved) {
  gFolder = e2e::NewHome("shared-lock-after-sign-out");
  ASSERT_FALSE(gFolder.empty());
  e2e::RunOptions quick;
  quick.timeoutSeconds = 120;
  quick.home = gFolder;
  const e2e::RunResult a = Run(AnnLocksAndSignsOutRun, quick);
  EXPECT_TRUE(a.exited && a.exitStatus == 0) << a.Describe();
  ASSERT_FALSE(a.Has("no palette item") || a.Has("no menu item")) << a.Describe();
  ASSERT_EQ(a.Int("member"), kAnn) << a.Describe();
  ASSERT_EQ(a.Get("locked"), "0.0:" + std::to_string(kAnn) + "/" + std::to_string(kAnn) + " ") << a.Describe();
  EXPECT_NE(a.Int("mode after the sign-out"), 'C') << a.Describe();

  const e2e::RunResult b = Run(BenMeetsHerLockRun, quick);
  EXPECT_TRUE(b.exited && b.exitStatus == 0) << b.Describe();
  ASSERT_FALSE(b.Has("no palette item") || b.Has("no open dialog")) << b.Describe();
  ASSERT_EQ(b.Int("member"), kBen) << b.Describe();
  // Her lock outlives her sign-out: the wall is free of her reservation but still locked by her, and
  // Ben's reservation of the same story and layers does not take it.
  const std::string herLock = "0.0:" + std::to_string(kAnn) + "/0 ";
  EXPECT_EQ(b.Get("signed in"), herLock) << b.Describe();
  // His click does not select it, so Edit > Move has nothing to move: the wall stays as it was.
  EXPECT_EQ(b.Int("selected"), 0) << b.Describe();
  EXPECT_EQ(b.Get("walls after the move"), "(0.0 0.0)-(5.0 0.0)/0 ") << b.Describe();
  EXPECT_EQ(b.Get("locks after the move"), herLock) << b.Describe();
  std::filesystem::remove_all(gFolder);
}


namespace {

// The project report's text as it is in the project folder, line ends made "\n".
std::string ReportFileText() {
  const std::string report = plan_file_lines::ReadWholeFile(gFolder + "/" + ReportFileName(kPlanName));
  return std::regex_replace(report, std::regex("\r\n?"), "\n");
}

// Ann's copy. A wall drawn, the plan made a shared project through Sharing's set-up (a backup at
// every second send) and Ann signed in on the palette that follows, her area drawn as a marquee.
// She draws a wall in her area and sends it with the comment "first wall". Once Ben has sent she
// receives his wall; her copy then stops still signed in, so that both walls keep their owners.
void AnnSendsFirstRun() {
  auto steps = std::make_shared<std::vector<Step>>();
  DrawWall(steps.get(), {0, 0}, {5, 0});
  MakeProjectOfThePlanByDialog(steps.get(), 2);
  steps->push_back([] {
    static const Box area = AreaOf(kAnn);
    PaletteSignIn("Ann", true, false, &area, false, [] {
      Finding("member", CurMemberId());
      LeaveMarker("ann in");
      auto steps = std::make_shared<std::vector<Step>>();
      DrawWall(steps.get(), {0, 1.5}, {5, 1.5});
      steps->push_back([] {
        // Her send waits until Ben has opened and signed in: an open during a send is told to try again.
        if (!WaitForMarker("ben in")) return e2e::QuitByMenu();
        tb::AnswerModal(kSendDlg, {tb::TypeIntoItem(10, "first wall"), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kSharingMenu, kSendItem)) Finding("no menu item", kSharingMenu * 100 + kSendItem);
        e2e::Pause(30);
      });
      steps->push_back([] {
        Finding("sent", Walls());
        LeaveMarker("ann sent");
      });
      steps->push_back([] {
        if (!WaitForMarker("ben sent")) return e2e::QuitByMenu();
        Menu(kSharingMenu, kReceiveItem)();
      });
      steps->push_back([] {
        e2e::AfterUpdates([] {
          Finding("received", Walls());
          Finding("ink of his wall", e2e::InkIn({1.0, -2.2}, {4.0, -1.8}));
          e2e::NoteModals();
          // Still signed in: the run ends without the sign-out the quit would make.
          _exit(0);
        });
      });
      RunStepsAfterDialogs(steps);
    });
  });
  RunSteps(steps);
}

// Ben's copy. Once Ann has signed in he opens the project and signs in with his area; once she has
// sent he receives her wall, still hers. Edit > Move of it is refused and it stays. He draws a wall
// in his area, moves it as he tried to move hers, and sends; his copy then stops still signed in.
void BenReceivesAndSendsRun() {
  if (!WaitForMarker("ann in")) return e2e::QuitByMenu();
  OpenProjectByMenu([] {
    static const Box area = AreaOf(kBen);
    PaletteSignIn("Ben", false, false, &area, false, [] {
      Finding("member", CurMemberId());
      LeaveMarker("ben in");
      auto steps = std::make_shared<std::vector<Step>>();
      steps->push_back([] {
        if (!WaitForMarker("ann sent")) return e2e::QuitByMenu();
        Menu(kSharingMenu, kReceiveItem)();
      });
      steps->push_back([] {
        e2e::AfterUpdates([] {
          Finding("received", Walls());
          Finding("ink of her wall", e2e::InkIn({1.0, 1.3}, {4.0, 1.7}));
        });
      });
      ZoomOutToShow(steps.get(), {{0, 1.5}, {5, 1.5}, {0, -2}, {5, -2}});
      steps->push_back([] {
        if (!e2e::ClickTool(kArrowTool)) e2e::QuitByMenu();
      });
      steps->push_back([] {
        if (!ClickPlan({1, 1.5})) e2e::QuitByMenu();
      });
      steps->push_back(Menu(kEditMenuId, kMoveItemId));
      steps->push_back([] {
        if (!ClickPlan({0, 1.5}) || !ClickPlan({1, 1.5})) e2e::QuitByMenu();
      });
      steps->push_back([] { e2e::PressKey(27); });
      steps->push_back([] { Finding("after the move", Walls()); });
      DrawWall(steps.get(), {0, -2}, {5, -2});
      steps->push_back([] {
        if (!e2e::ClickTool(kArrowTool)) e2e::QuitByMenu();
      });
      // The same move of his own wall goes through.
      steps->push_back([] {
        if (!ClickPlan({1, -2})) e2e::QuitByMenu();
      });
      steps->push_back(Menu(kEditMenuId, kMoveItemId));
      steps->push_back([] {
        if (!ClickPlan({0, -2}) || !ClickPlan({0.5, -2})) e2e::QuitByMenu();
      });
      steps->push_back([] { e2e::PressKey(27); });
      steps->push_back([] { Finding("after his move", Walls()); });
      // The moved wall is still selected: the send asks whether he keeps it, and he does.
      steps->push_back([] {
        tb::AnswerModal(1504, {tb::ClickItem(1)});
        SendChanges()();
      });
      steps->push_back([] {
        Finding("sent", Walls());
        LeaveMarker("ben sent");
        e2e::NoteModals();
        _exit(0);
      });
      RunStepsAfterDialogs(steps);
    });
  });
}

// A third copy opens the project plan from the Sharing menu and only looks: the walls as the
// project plan has them, the report and the backups.
void LookAtTheProjectRun() {
  LookAtTheProject([] {
    Finding("project walls", Walls());
    Finding("report", ReportFileText());
    Finding("backups", Backups());
    std::string dated;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(gFolder + "/" + BackupFolderName(kPlanName), ec)) {
      dated += e.path().filename().string() + "\n";
    }
    Finding("backup folders", dated);
    e2e::NoteModals();
    e2e::QuitByMenu();
  });
}

}  // namespace

TEST_F(SharedProjectProgram, TwoMembersAtOnceEachReceiveTheOthersWallAndTheProjectPlanKeepsBothWithTheirOwners) {
  gFolder = e2e::NewHome("shared-two-walls");
  ASSERT_FALSE(gFolder.empty());
  gMarkers = TestOutputPath("shared-two-walls-markers-XXXXXX");
  ASSERT_NE(mkdtemp(gMarkers.data()), nullptr);
  e2e::RunOptions quick;
  quick.timeoutSeconds = 180;
  quick.home = gFolder;
  const std::vector<e2e::RunResult> both = RunTogether({AnnSendsFirstRun, BenReceivesAndSendsRun}, quick, {gFolder, gFolder});
  const e2e::RunResult& ann = both[0];
  const e2e::RunResult& ben = both[1];
  EXPECT_TRUE(ann.exited && ann.exitStatus == 0) << ann.Describe();
  EXPECT_TRUE(ben.exited && ben.exitStatus == 0) << ben.Describe();
  ASSERT_FALSE(ann.Has("marker never came") || ben.Has("marker never came")) << ann.Describe() << ben.Describe();
  ASSERT_FALSE(ann.Has("no palette item") || ben.Has("no palette item") || ann.Has("no menu item") ||
               ben.Has("no menu item") || ben.Has("no open dialog"))
      << ann.Describe() << ben.Describe();
  ASSERT_EQ(ann.Int("member"), kAnn) << ann.Describe();
  ASSERT_EQ(ben.Int("member"), kBen) << ben.Describe();
  const std::string herWall = "(0.0 1.5)-(5.0 1.5)/" + std::to_string(kAnn) + " ";
  const std::string hisWall = "(0.5 -2.0)-(5.5 -2.0)/" + std::to_string(kBen) + " ";
  const std::string first = "(0.0 0.0)-(5.0 0.0)/0 ";
  EXPECT_EQ(ann.Get("sent"), first + herWall) << ann.Describe();
  // Her wall reaches Ben, owned by her, on his screen; his move of it is refused and it stays.
  EXPECT_EQ(ben.Get("received"), first + herWall) << ben.Describe();
  EXPECT_GT(ben.Int("ink of her wall"), 50) << ben.Describe();
  EXPECT_EQ(ben.Get("after the move"), first + herWall) << ben.Describe();
  EXPECT_EQ(ben.Get("after his move"), first + herWall + hisWall) << ben.Describe();
  EXPECT_EQ(ben.Get("sent"), first + herWall + hisWall) << ben.Describe();
  // His wall reaches her, owned by him.
  EXPECT_EQ(Sorted(ann.Get("received")), Sorted(first + herWall + hisWall)) << ann.Describe();
  EXPECT_GT(ann.Int("ink of his wall"), 50) << ann.Describe();

  const e2e::RunResult view = Run(LookAtTheProjectRun, quick);
  EXPECT_TRUE(view.exited && view.exitStatus == 0) << view.Describe();
  ASSERT_EQ(view.Int("palette after"), 0) << view.Describe();
  EXPECT_EQ(Sorted(view.Get("project walls")), Sorted(first + herWall + hisWall)) << view.Describe();
  // Two send entries, hers with the comment under it.
  const std::string report = view.Get("report");
  EXPECT_TRUE(std::regex_search(report, std::regex("Ann:\n\tSent changes [^\n]+\n\tSign-in / sends: [0-9]+ / 1\nfirst wall\n")))
      << report;
  EXPECT_TRUE(std::regex_search(report, std::regex("Ben:\n\tSent changes [^\n]+\n\tSign-in / sends: [0-9]+ / 1\n"))) << report;
  size_t sends = 0;
  for (size_t at = report.find("\tSent changes "); at != std::string::npos; at = report.find("\tSent changes ", at + 1)) ++sends;
  EXPECT_EQ(sends, 2u) << report;
  // The second send made the one backup: one dated folder of the project plan, the administration
  // file and the report.
  EXPECT_EQ(view.Get("backups"), "3 ") << view.Describe();
  EXPECT_TRUE(std::regex_search(view.Get("backup folders"), std::regex("^[^\n]*[0-9][^\n]*\n$"))) << view.Describe();
  std::filesystem::remove_all(gFolder);
  std::filesystem::remove_all(gMarkers);
}

}  // namespace shared_project_program_test
