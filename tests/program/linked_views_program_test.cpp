// The linked views dialog through the real program. A line drawn with the line tool, the display
// options' selection feedback set to hidden, File > Save As "Pagemonde drawing" with the box that
// leaves out the hidden layers checked: the link keeps both. The line moved by Edit > Move, Save
// special > Linked Views > Update writes it at its new place with the link's settings and its row
// says "Updated"; Update All Into... writes a file of the same name into the folder chosen in the
// folder dialog and the link names it; Escape held during an update stops it ("Stopped"), keeps the
// drawing as it was and shows no alert. A story deleted in the story settings drops its link when
// the dialog opens. Stories whose keys were not made from the bottom up get fresh keys when the plan
// is saved and opened again, and every link still names its story. A section saved from its window,
// frozen or live, is written again from its working file once its window is closed. A label's drawing
// (of the plan, or of a section in its window) is written at the link's scale again by Update after
// View > Scale set 1:200 in that window, and the view's label stays placed for 1:200.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "addons/linked_views.h"
#include "base/file_layer.h"
#include "database/element_tables.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dialogs/dialog_context.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_helpers.h"
#include "platform/backend/headless.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/menus.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/folder_browser.h"
#include "program/program_rig.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace linked_views_program_test {

namespace {

using e2e::Finding;
using e2e::Then;

constexpr int16_t kFileMenu = 129, kSaveAsItem = 7, kCloseItem = 4;
constexpr int16_t kEditMenu = 130, kMoveItem = 22;
constexpr int16_t kOptionsMenu = 131, kDisplayOptionsItem = 2, kDisplayOptionsDlg = 1253, kSelFeedbackPopup = 16;
constexpr int16_t kViewMenu = 133, kFreezeItem = 4, kStoriesItem = 3, kStoryMenu = 138, kGoUpItem = 2, kStorySettingsItem = 1;
constexpr int16_t kStoryDlg = 1217, kDeleteStoryItem = 16, kNewStoryAlert = 838, kDeleteQuestion = 1228;
constexpr int16_t kSaveSpecialItem = 8, kSaveSpecialMenu = 150, kLinkedViewsItem = 2;
constexpr int16_t kDrawingKind = 32;
constexpr int16_t kArrowTool = 1, kWallTool = 3, kLineTool = 21, kSectionTool = 25;
constexpr int16_t kLineMethodRef = 1135, kSingleMethod = 1, kWallMethodRef = 1121;
constexpr int16_t kLinkDialog = 2100, kLinkList = 5, kUpdateItem = 7, kUpdateIntoItem = 8;
constexpr int16_t kSaveDialog = 175, kLeaveOutHiddenBox = 2018;
constexpr int16_t kAnyFolderPanel = 177;
constexpr int16_t kSectionWin = 22, kPlanWin = 20;
constexpr int16_t kHierCmd = 0x1B;
constexpr uint8_t kEscapeChar = 27, kEscapeKeyCode = 53;

std::string TypeRow(int16_t kind) {
  char name[32] = "";
  GetFileKindInfo(kind, name, nullptr, nullptr, nullptr, nullptr);
  char filter[512] = "";
  if (!AddFilterEntry(&kind, 1, name, filter, sizeof filter)) return "";
  const std::string f = filter;
  return f.substr(0, f.find('|'));
}

std::string DrawingFolder() {
  const char* folder = GetKindFolderPath(kDrawingKind);
  std::string host;
  if (folder == nullptr || !emu::WinPathToHost(folder, &host)) return "";
  if (!host.empty() && host.back() != '/') host += '/';
  return host;
}

// The modification time of a file, in nanoseconds (0 when it is not there).
int64_t FileTime(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

std::string Slurp(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// A copy of a drawing as it is now, noted under the key (the parent reads it after the run).
void CopyFile(const std::string& from, const std::string& key) {
  const std::string to = e2e::HomeFile("copy-" + key + ".mpg");
  const std::string data = Slurp(from);
  if (FILE* f = std::fopen(to.c_str(), "wb")) {
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  Finding(key, data.empty() ? "" : to);
}

void NoteLinks(const std::string& key) {
  Finding(key, LinkedViewCount());
  for (int32_t i = 0; i < LinkedViewCount(); ++i) {
    char path[300] = "";
    GetLinkAliasPath(i, path);
    Finding(key + " path " + std::to_string(i), path);
  }
}

// The status text of a row of the dialog's list (its cell holds the view's name, a tab, the status).
std::string RowStatus(int16_t row) {
  DlgItemRec* rec = DItemRec(kLinkList);
  if (rec == nullptr || rec->listHandle == nullptr) return "no list";
  char buf[256] = {};
  int16_t len = 255;
  tb::LGetCell(buf, &len, tb::Cell{row, 0}, rec->listHandle);
  const std::string cell(buf, static_cast<size_t>(std::max<int16_t>(len, 0)));
  const size_t tab = cell.find('\t');
  return tab == std::string::npos ? "" : cell.substr(tab + 1);
}

// Runs fn once pred holds, or after that many polls.
void WhenTrue(std::function<bool()> pred, std::function<void()> fn, int polls = 400) {
  Then([pred, fn, polls] {
    if (!pred() && polls > 0) {
      e2e::Pause(1);
      return WhenTrue(pred, fn, polls - 1);
    }
    fn();
  });
}

// File > Save As of the drawing of the front window under the name; leaveOut: the box that leaves
// out the hidden layers is clicked; replace: the file is there and the question is answered Yes.
void SaveDrawing(const std::string& name, bool leaveOut, bool replace, std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  const std::string row = TypeRow(kDrawingKind);
  constexpr int16_t kReplaceQuestion = 158, kYes = 6;
  if (replace) tb::AnswerModal(kReplaceQuestion, {tb::ClickItem(kYes)});
  if (!leaveOut) {
    tb::AnswerModal(kSaveDialog, {tb::PickComboRow(w32::kCtlTypeList, row), tb::TypeIntoItem(2003, name), tb::ClickItem(1)});
    if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
    return e2e::AfterModal(kSaveDialog, 0, [] { gNext(); });
  }
  // The box shows once the kind is chosen: it is clicked where it lies then.
  tb::SetModalWaits(true);
  tb::AnswerModal(kSaveDialog, {tb::PickComboRow(w32::kCtlTypeList, row), tb::TypeIntoItem(2003, name)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::WhenModalInFront(kSaveDialog, [] {
    e2e::Pause(5);
    Then([] {
      const bool clicked = e2e::ClickModalItem(kLeaveOutHiddenBox);
      Finding("box clicked", clicked ? 1 : 0);
      tb::SetModalWaits(false);
      if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
      e2e::AfterModal(kSaveDialog, 0, [] { gNext(); });
    });
  });
}

// Options > Display Options with the selection feedback's pop-up at the entry.
void SetSelectionFeedback(int16_t entry, int nth, std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  tb::AnswerModal(kDisplayOptionsDlg, {tb::PickPopupEntry(kSelFeedbackPopup, entry), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kDisplayOptionsItem)) Finding("no display options item", "");
  e2e::AfterModal(kDisplayOptionsDlg, nth, [] { gNext(); });
}

void OpenLinkedViews() {
  if (!e2e::ScriptSubmenuChoice(kFileMenu, kSaveSpecialItem, kSaveSpecialMenu, kLinkedViewsItem)) {
    Finding("no linked views item", "");
  }
}

// ---- The line moved, updated, updated into a folder, and an update stopped ----

std::string gDrawing;     // the drawing's host path
std::string gElsewhere;   // the folder chosen for Update All Into
int64_t gTimeBefore = 0;

void UpdateStopped();

void UpdateIntoFolder() {
  gElsewhere = e2e::HomeFile("elsewhere");
  std::filesystem::create_directories(gElsewhere);
  tb::AnswerModal(kAnyFolderPanel, {tb::TypeIntoItem(w32::kBrowseAddress, emu::HostPathToWin(gElsewhere)), tb::ClickItem(1)});
  if (!e2e::ClickModalItem(kUpdateIntoItem)) return e2e::QuitByMenu();
  e2e::AfterModal(kAnyFolderPanel, 0, [] {
    const std::string target = gElsewhere + "/drawing.mpg";
    WhenTrue([target] { return FileTime(target) != 0; }, [target] {
      e2e::Pause(10);
      Then([target] {
        Finding("status after update into", RowStatus(0));
        NoteLinks("links after update into");
        CopyFile(target, "into");
        UpdateStopped();
      });
    });
  });
}

// Escape held while Update runs: the update stops.
void UpdateStopped() {
  const std::string target = gElsewhere + "/drawing.mpg";
  gTimeBefore = FileTime(target);
  tb::ScriptKeyDown(kEscapeChar, kEscapeKeyCode);
  if (!e2e::ClickModalItem(kUpdateItem)) return e2e::QuitByMenu();
  WhenTrue([] { return RowStatus(0) != "Updated"; }, [target] {
    tb::ScriptKeyUp(kEscapeKeyCode);
    Finding("status after break", RowStatus(0));
    Finding("kept after break", FileTime(target) == gTimeBefore ? 1 : 0);
    tb::SetModalWaits(false);
    if (!e2e::ClickModalItem(1)) return e2e::QuitByMenu();
    e2e::AfterModal(kLinkDialog, 0, [] {
      e2e::NoteModals();
      int alerts = 0;
      for (const tb::ModalRecord& m : tb::GetModalLog()) alerts += m.id == 709 ? 1 : 0;
      Finding("error alerts", alerts);
      // What the folder holds after the stopped update: the drawing alone, no half-written file.
      std::string files;
      if (DIR* d = opendir(gElsewhere.c_str())) {
        while (const dirent* e = readdir(d)) {
          if (e->d_name[0] != '.') files += std::string(e->d_name) + "|";
        }
        closedir(d);
      }
      Finding("files into", files);
      e2e::QuitByMenu();
    });
  });
}

void UpdateMoved() {
  tb::SetModalWaits(true);
  gTimeBefore = FileTime(gDrawing);
  OpenLinkedViews();
  e2e::WhenModalInFront(kLinkDialog, [] {
    Finding("status before update", RowStatus(0));
    if (!e2e::ClickModalItem(kUpdateItem)) return e2e::QuitByMenu();
    WhenTrue([] { return RowStatus(0) != ""; }, [] {
      e2e::Pause(10);
      Then([] {
        Finding("status after update", RowStatus(0));
        Finding("rewritten", FileTime(gDrawing) != gTimeBefore ? 1 : 0);
        CopyFile(gDrawing, "updated");
        UpdateIntoFolder();
      });
    });
  });
}

void MoveLine() {
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickPlan({2.5, 1})) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ScriptMenuChoice(kEditMenu, kMoveItem)) Finding("no move item", "");
      Then([] {
        if (!e2e::ClickPlan({0, 0}) || !e2e::ClickPlan({0, 2})) return e2e::QuitByMenu();
        Then([] {
          e2e::NoteModals();
          const int32_t i = e2e::FirstLiveElem(kLineType);
          const auto* line = reinterpret_cast<const Line*>(GetLineRec(i));
          if (line != nullptr) e2e::FindingReal("moved y", line->beg.y);
          // The plan shows the selection feedback again; the link keeps what the save had.
          SetSelectionFeedback(1, 1, UpdateMoved);
        });
      });
    });
  });
}

// Whether Save special > Linked Views can be chosen.
int LinkedViewsEnabled() {
  tb::MenuHandle m = tb::GetMenuHandle(kSaveSpecialMenu);
  return m != nullptr && tb::IsMenuItemEnabled(m, kLinkedViewsItem) ? 1 : 0;
}

void DrawAndSaveLine() {
  Finding("linked views enabled before", LinkedViewsEnabled());
  SetSelectionFeedback(2, 0, [] {
    if (!e2e::ClickTool(kLineTool)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickInfoBoxChoice(kLineMethodRef, kSingleMethod)) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickPlan({1.0, 1.0}) || !e2e::ClickPlan({4.0, 1.0})) return e2e::QuitByMenu();
        e2e::Pause(tb::GetDblTime() + 1);
        Then([] {
          Finding("lines drawn", e2e::CountLiveElems(kLineType));
          SaveDrawing("drawing", true, false, [] {
            gDrawing = DrawingFolder() + "drawing.mpg";
            Finding("saved", gDrawing);
            Finding("all layers after save", PQAllLayers());
            LinkedViewRec rec{};
            if (GetLinkedView(0, &rec)) {
              Finding("link all layers", rec.allLayers);
              Finding("link selection", rec.dispA);
            }
            NoteLinks("links");
            Finding("linked views enabled after", LinkedViewsEnabled());
            CopyFile(gDrawing, "first");
            MoveLine();
          });
        });
      });
    });
  });
}

// ---- A deleted story ----

void DeleteUpperStory() {
  // The story goes with what it holds: the question is answered with its first button.
  tb::AnswerModal(kDeleteQuestion, {tb::ClickItem(1)});
  tb::AnswerModal(kStoryDlg, {tb::ClickItem(kDeleteStoryItem), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, kStorySettingsItem)) Finding("no settings item", "");
  e2e::AfterModal(kStoryDlg, 0, [] {
    e2e::AfterDialogs([] {
      e2e::NoteModals();
      const StoryInfo& info = PlanStoryInfo();
      Finding("stories after delete", info.last - info.first + 1);
      NoteLinks("links after delete");
      tb::AnswerModal(kLinkDialog, {tb::ClickItem(1)});
      OpenLinkedViews();
      e2e::AfterModal(kLinkDialog, 0, [] {
        NoteLinks("links after dialog");
        e2e::QuitByMenu();
      });
    });
  });
}

void SaveTwoStories() {
  SaveDrawing("ground", false, false, [] {
    tb::AnswerModal(kNewStoryAlert, {tb::ClickItem(1)});
    if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, kGoUpItem)) Finding("no go up item", "");
    WhenTrue([] { return PlanStoryInfo().last == 1 && PlanStoryInfo().current == 1; }, [] {
      SaveDrawing("upper", false, false, [] {
        NoteLinks("links of two stories");
        DeleteUpperStory();
      });
    });
  });
}

// ---- Stories given fresh keys when the plan is opened ----

constexpr int16_t kGoDownItem = 3;

// Each link's story key and the name it shows, and the plan's story keys from the bottom up.
void NoteStoryLinks(const std::string& key) {
  Finding(key + " links", LinkedViewCount());
  for (int32_t i = 0; i < LinkedViewCount(); ++i) {
    LinkedViewRec rec{};
    char name[256] = "";
    if (!GetLinkedView(i, &rec)) continue;
    Finding(key + " name " + std::to_string(i), GetLinkedViewName(rec, name) ? name : "none");
    Finding(key + " key " + std::to_string(i), rec.viewKey);
  }
  const StoryInfo& info = PlanStoryInfo();
  std::string keys;
  for (int32_t s = info.first; s <= info.last; ++s) {
    StoryEntry e{};
    if (GetStoryEntry(info, static_cast<int16_t>(s), &e)) keys += std::to_string(e.key) + " ";
  }
  Finding(key + " story keys", keys);
  Finding(key + " last key", info.lastKey);
}

// Goes to the story next above (item 2) or below (item 3), making one at the end of the list.
void GoToStory(int16_t item, int16_t story, std::function<void()> next) {
  tb::AnswerModal(kNewStoryAlert, {tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, item)) Finding("no story item", "");
  WhenTrue([story] { return PlanStoryInfo().current == story; }, next);
}

void ReopenStoriedPlan() {
  NoteStoryLinks("before");
  e2e::SavePlanAs("storied", [] {
    e2e::OpenPlanFile("storied.mvp", [] {
      NoteStoryLinks("after");
      Finding("undo steps after open", CurUndoLog().count);
      tb::AnswerModal(kLinkDialog, {tb::ClickItem(1)});
      OpenLinkedViews();
      e2e::AfterModal(kLinkDialog, 0, [] {
        Finding("links after dialog", LinkedViewCount());
        e2e::QuitByMenu();
      });
    });
  });
}

// Story 1 made by Go Up gets key 2, story -1 made by Go Down below the ground story key 3: the keys do
// not run from the bottom up. A link is saved on each story.
void SaveLinksOnThreeStories() {
  GoToStory(kGoUpItem, 1, [] {
    SaveDrawing("upper", false, false, [] {
      GoToStory(kGoDownItem, 0, [] {
        GoToStory(kGoDownItem, -1, [] {
          SaveDrawing("below", false, false, [] {
            GoToStory(kGoUpItem, 0, [] { SaveDrawing("ground", false, false, ReopenStoriedPlan); });
          });
        });
      });
    });
  });
}

// ---- A section whose window is closed ----

const WinMenuEntry* SectionEntry() {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e != nullptr && e->kind == kSectionWin && e->ref != 0 && e->item > 0) return e;
  }
  return nullptr;
}

bool ChooseSectionEntry() {
  const WinMenuEntry* e = SectionEntry();
  if (e == nullptr) return false;
  if (e->menuId == kWindowMenuId) return e2e::ScriptMenuChoice(kWindowMenuId, e->item);
  tb::MenuHandle menu = tb::GetMenuHandle(kWindowMenuId);
  for (int16_t item = 1; menu != nullptr && item <= tb::CountMItems(menu); ++item) {
    int16_t cmd = 0, mark = 0;
    tb::GetItemCmd(menu, item, &cmd);
    tb::GetItemMark(menu, item, &mark);
    if (cmd == kHierCmd && mark == e->menuId) return e2e::ScriptSubmenuChoice(kWindowMenuId, item, e->menuId, e->item);
  }
  return false;
}

bool SectionInFront() { return CurWin() != nullptr && GetWinKind(CurWin()) == kSectionWin; }

// The section's entry chosen until its window is in front (a rebuild's report may come forward).
void SectionToFront(int tries, std::function<void()> next) {
  if (!ChooseSectionEntry()) {
    Finding("no section item", "");
    return e2e::QuitByMenu();
  }
  Then([tries, next] {
    e2e::AfterUpdates([tries, next] {
      if (tries > 0 && !SectionInFront()) return SectionToFront(tries - 1, next);
      next();
    });
  });
}

// The plan window brought forward from the Window menu, then next.
void BackToPlan(std::function<void()> next) {
  static std::function<void()> gNext;
  gNext = std::move(next);
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e == nullptr || e->kind != kPlanWin || e->item <= 0) continue;
    e2e::ScriptMenuChoice(e->menuId, e->item);
    break;
  }
  Then([] { e2e::AfterUpdates([] { gNext(); }); });
}

void UpdateClosedSection() {
  Finding("front after close", CurWin() != nullptr ? GetWinKind(CurWin()) : 0);
  Finding("section windows", FindWin(kSectionWin) != nullptr ? 1 : 0);
  gTimeBefore = FileTime(gDrawing);
  tb::AnswerModal(kLinkDialog, {tb::ClickItem(kUpdateItem), tb::ClickItem(1)});
  OpenLinkedViews();
  e2e::AfterModal(kLinkDialog, 0, [] {
    e2e::NoteModals();
    Finding("section rewritten", FileTime(gDrawing) != gTimeBefore ? 1 : 0);
    CopyFile(gDrawing, "section updated");
    NoteLinks("section links after update");
    e2e::QuitByMenu();
  });
}

void SaveSectionAndClose() {
  Finding("section in front", SectionInFront() ? 1 : 0);
  SaveDrawing("section", false, false, [] {
    gDrawing = DrawingFolder() + "section.mpg";
    LinkedViewRec rec{};
    Finding("section link kind", GetLinkedView(0, &rec) ? rec.viewKind : 0);
    CopyFile(gDrawing, "section first");
    if (!SectionInFront()) return SectionToFront(2, SaveSectionAndClose);
    if (!e2e::ScriptMenuChoice(kFileMenu, kCloseItem)) Finding("no close item", "");
    e2e::AfterDialogs([] { e2e::AfterUpdates([] { BackToPlan(UpdateClosedSection); }); });
  });
}

bool gFreeze = true;  // the section is frozen before it is saved, else it stays live
void (*gAfterMarker)() = nullptr;  // what follows once the section is in front, else its save

// View > Freeze Section: the walls' cut drawing becomes lines and fills of the section's own, which
// its working file keeps (a live section's wall symbols get their drawing when its window rebuilds).
void FreezeSection() {
  if (!e2e::ScriptMenuChoice(kViewMenu, kFreezeItem)) Finding("no freeze item", "");
  Then([] {
    e2e::AfterUpdates([] {
      if (!SectionInFront()) return SectionToFront(2, SaveSectionAndClose);
      SaveSectionAndClose();
    });
  });
}

void DrawWallsAndMarker() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!e2e::ClickPlan({1, 0}) || !e2e::ClickPlan({1, 4})) return e2e::QuitByMenu();
      e2e::Pause(tb::GetDblTime() + 1);
      Then([] {
        if (!e2e::ClickPlan({3, 0}) || !e2e::ClickPlan({3, 4})) return e2e::QuitByMenu();
        e2e::Pause(tb::GetDblTime() + 1);
        Then([] {
          if (!e2e::ClickTool(kSectionTool)) return e2e::QuitByMenu();
          Then([] {
            // Along y = 2 across both walls, then the side it looks to.
            for (Coord c : {Coord{-1, 2}, Coord{5, 2}, Coord{5, 5}, Coord{5, 5}, Coord{2, 4}}) {
              if (!e2e::ClickPlan(c)) return e2e::QuitByMenu();
            }
            Then([] {
              Finding("markers", e2e::CountLiveElems(kCutPlaneType));
              if (gAfterMarker != nullptr) return SectionToFront(2, gAfterMarker);
              SectionToFront(2, gFreeze ? FreezeSection : SaveSectionAndClose);
            });
          });
        });
      });
    });
  });
}

// ---- A label written at the link's scale after the plan's scale changed ----

constexpr int16_t kLabelTool = 18, kLabelTextDlg = 1254;
constexpr int16_t kScaleItem = 15, kScaleDlg = 1996, kScaleField = 7;

// The live label's text origin, noted under the key.
void NoteLabelPlace(const std::string& key) {
  const int32_t ind = e2e::FirstLiveElem(kLabelType);
  if (ind <= 0) return Finding(key + " no label", "");
  Label l;
  std::memcpy(&l, GetElemRec(kLabelType, ind), sizeof l);
  e2e::FindingReal(key + " x", l.pos.x);
  e2e::FindingReal(key + " y", l.pos.y);
}

void UpdateAtTheNewScale() {
  Finding("scale before update", CurDrawScale().denom);
  NoteLabelPlace("label at 200");
  gTimeBefore = FileTime(gDrawing);
  // The dialog is opened from the floor plan; a section's label is looked at in its window again.
  const bool inSection = gAfterMarker != nullptr;
  const auto update = [inSection] {
    tb::AnswerModal(kLinkDialog, {tb::ClickItem(kUpdateItem), tb::ClickItem(1)});
    OpenLinkedViews();
    e2e::AfterModal(kLinkDialog, 0, [inSection] {
      e2e::NoteModals();
      Finding("label rewritten", FileTime(gDrawing) != gTimeBefore ? 1 : 0);
      CopyFile(gDrawing, "label updated");
      const auto note = [] {
        Finding("scale after update", CurDrawScale().denom);
        NoteLabelPlace("label after update");
        e2e::QuitByMenu();
      };
      if (inSection) return SectionToFront(2, note);
      note();
    });
  };
  if (inSection) return BackToPlan(update);
  update();
}

// A label placed at the plan's first scale and its story saved as a drawing (the link keeps that
// scale); View > Scale 1:200, then Update.
void SaveLabelThenChangeScale() {
  tb::AnswerModal(kLabelTextDlg, {tb::TypeIntoItem(3, "Door A"), tb::ClickItem(1)});
  if (!e2e::ClickTool(kLabelTool)) return e2e::QuitByMenu();
  Then([] {
    // The pointed-at place, the elbow and the text, inside the window (a section's is smaller).
    const Coord end = gAfterMarker != nullptr ? Coord{2.8, 2.4} : Coord{4, 3};
    if (!e2e::ClickPlan({1, 1}) || !e2e::ClickPlan({2, 2}) || !e2e::ClickPlan(end)) return e2e::QuitByMenu();
    e2e::AfterModal(kLabelTextDlg, 0, [] {
      Finding("labels", e2e::CountLiveElems(kLabelType));
      Finding("scale at save", CurDrawScale().denom);
      NoteLabelPlace("label at save");
      SaveDrawing("labelled", false, false, [] {
        gDrawing = DrawingFolder() + "labelled.mpg";
        LinkedViewRec rec{};
        Finding("link scale", GetLinkedView(0, &rec) ? rec.scale : 0);
        CopyFile(gDrawing, "label first");
        tb::AnswerModal(kScaleDlg, {tb::TypeIntoItem(kScaleField, "200"), tb::ClickItem(1)});
        if (!e2e::ScriptMenuChoice(kViewMenu, kScaleItem)) Finding("no scale item", "");
        e2e::AfterModal(kScaleDlg, 0, [] { e2e::AfterUpdates(UpdateAtTheNewScale); });
      });
    });
  });
}

// The same in a live section's window: walls, a marker, the label in the section.
void SaveSectionLabelThenChangeScale() {
  gFreeze = false;
  gAfterMarker = [] {
    Finding("label in section", SectionInFront() ? 1 : 0);
    SaveLabelThenChangeScale();
  };
  DrawWallsAndMarker();
}

// The reader's account of a drawing file.
std::string Read(const std::string& path) {
  const char* data = std::getenv("MX_TEST_DATA");
  const std::string cmd = "/usr/bin/python3 '" + std::string(data != nullptr ? data : "") +
                          "/../support/pq_reader.py' '" + path + "' 2>&1";
  std::string text;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "no python";
  char buf[1024];
  while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
  pclose(p);
  return text;
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// The line records whose ends are a and b in file units, in either direction.
int CountLine(const std::string& text, const char* a, const char* b) {
  int n = 0;
  for (const std::string& l : Lines(text, "line ")) {
    if (l.find(std::string(a) + " " + b) != std::string::npos || l.find(std::string(b) + " " + a) != std::string::npos) ++n;
  }
  return n;
}

std::string DrawInfo(const std::string& text) {
  const std::vector<std::string> info = Lines(text, "drawinfo ");
  return info.size() == 1 ? info[0] : "";
}

}  // namespace

class LinkedViewsProgram : public e2e::ProgramTest {};

TEST_F(LinkedViewsProgram, AMovedLineIsUpdatedIntoItsFileAndIntoAChosenFolderAndEscapeStopsAnUpdate) {
  const e2e::RunResult r = Run(DrawAndSaveLine);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("lines drawn"), 1) << r.Describe();
  ASSERT_EQ(r.Int("links"), 1) << r.Describe();
  // Save special > Linked Views is dimmed while the list is empty and can be chosen once it has a link.
  EXPECT_EQ(r.Int("linked views enabled before"), 0) << r.Describe();
  EXPECT_EQ(r.Int("linked views enabled after"), 1) << r.Describe();
  // The box that leaves out the hidden layers became the writer's option, and the link keeps it and
  // the selection feedback (entry 2, hidden) of the display options.
  EXPECT_EQ(r.Int("all layers after save"), 0) << r.Describe();
  EXPECT_EQ(r.Int("link all layers"), 0) << r.Describe();
  EXPECT_EQ(r.Int("link selection"), 2) << r.Describe();
  const std::string first = Read(r.Get("first"));
  ASSERT_EQ(Lines(first, "error").size(), 0u) << first;
  EXPECT_EQ(CountLine(first, "1000.000 1000.000", "4000.000 1000.000"), 1) << first;
  EXPECT_NE(DrawInfo(first).find("Selection:=Selection handles hidden"), std::string::npos) << first;

  // Edit > Move took the line 2 m up; Update wrote it there, with the link's display setting although
  // the plan shows the selection feedback again.
  EXPECT_DOUBLE_EQ(r.Real("moved y"), 3.0) << r.Describe();
  EXPECT_EQ(r.Get("status before update"), "") << r.Describe();
  EXPECT_EQ(r.Get("status after update"), "Updated") << r.Describe();
  EXPECT_EQ(r.Int("rewritten"), 1) << r.Describe();
  const std::string updated = Read(r.Get("updated"));
  ASSERT_EQ(Lines(updated, "error").size(), 0u) << updated;
  EXPECT_EQ(CountLine(updated, "1000.000 3000.000", "4000.000 3000.000"), 1) << updated;
  EXPECT_EQ(CountLine(updated, "1000.000 1000.000", "4000.000 1000.000"), 0) << updated;
  EXPECT_NE(DrawInfo(updated).find("Selection:=Selection handles hidden"), std::string::npos) << updated;

  // Update All Into...: the folder's file of the same name, and the link now names it.
  EXPECT_EQ(r.Get("status after update into"), "Updated") << r.Describe();
  ASSERT_EQ(r.Int("links after update into"), 1) << r.Describe();
  const std::string into = r.Get("links after update into path 0");
  EXPECT_NE(into.find("/elsewhere/drawing.mpg"), std::string::npos) << r.Describe();
  const std::string intoText = Read(r.Get("into"));
  ASSERT_EQ(Lines(intoText, "error").size(), 0u) << intoText;
  EXPECT_EQ(CountLine(intoText, "1000.000 3000.000", "4000.000 3000.000"), 1) << intoText;

  // Escape held: "Stopped", the drawing kept as it was, no half-written file beside it, no alert.
  EXPECT_EQ(r.Get("status after break"), "Stopped") << r.Describe();
  EXPECT_EQ(r.Int("kept after break"), 1) << r.Describe();
  EXPECT_EQ(r.Get("files into"), "drawing.mpg|") << r.Describe();
  EXPECT_EQ(r.Int("error alerts"), 0) << r.Describe();
}

TEST_F(LinkedViewsProgram, AStoryDeletedInTheStorySettingsDropsItsLinkWhenTheDialogOpens) {
  const e2e::RunResult r = Run(SaveTwoStories);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("links of two stories"), 2) << r.Describe();
  EXPECT_EQ(r.Int("stories after delete"), 1) << r.Describe();
  // The story settings leave the list alone; the dialog drops the link whose story is gone.
  EXPECT_EQ(r.Int("links after delete"), 2) << r.Describe();
  ASSERT_EQ(r.Int("links after dialog"), 1) << r.Describe();
  EXPECT_NE(r.Get("links after dialog path 0").find("/ground.mpg"), std::string::npos) << r.Describe();
}

TEST_F(LinkedViewsProgram, StoriesGivenFreshKeysWhenThePlanIsOpenedKeepEveryLinkOnItsStory) {
  const e2e::RunResult r = Run(SaveLinksOnThreeStories);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("before links"), 3) << r.Describe();
  // Stories -1, 0, 1 carry keys 3, 1, 2 as they were made; the links upper, below, ground name them.
  ASSERT_EQ(r.Get("before story keys"), "3 1 2 ") << r.Describe();
  const int64_t keysBefore[] = {2, 3, 1};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.Int("before key " + std::to_string(i)), keysBefore[i]) << r.Describe();
  // Opened again: keys 1, 2, 3 from the bottom up, and every link still names the story it was saved
  // from, under that story's new key.
  ASSERT_EQ(r.Int("after links"), 3) << r.Describe();
  EXPECT_EQ(r.Get("after story keys"), "1 2 3 ") << r.Describe();
  EXPECT_EQ(r.Int("after last key"), 3) << r.Describe();
  const int64_t keysAfter[] = {3, 1, 2};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(r.Int("after key " + n), keysAfter[i]) << r.Describe();
    EXPECT_NE(r.Get("before name " + n), "none") << r.Describe();
    EXPECT_EQ(r.Get("after name " + n), r.Get("before name " + n)) << r.Describe();
  }
  EXPECT_EQ(r.Int("undo steps after open"), 0) << r.Describe();
  EXPECT_EQ(r.Int("links after dialog"), 3) << r.Describe();
}

// A section saved from its window, frozen (its cut drawing is lines and fills of its own) or live (its
// walls' cuts are symbols of the walls), is written again from its working file once its window is
// closed: the same drawing, the walls' cuts included.
TEST_F(LinkedViewsProgram, ASectionIsUpdatedFromItsWorkingFileOnceItsWindowIsClosed) {
  for (const bool frozen : {true, false}) {
    SCOPED_TRACE(frozen ? "frozen" : "live");
    gFreeze = frozen;
    const e2e::RunResult r = Run(DrawWallsAndMarker);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    ASSERT_EQ(r.Int("markers"), 1) << r.Describe();
    ASSERT_EQ(r.Int("section in front"), 1) << r.Describe();
    ASSERT_EQ(r.Int("section link kind"), kSectionWin) << r.Describe();
    EXPECT_EQ(r.Int("section windows"), 0) << r.Describe();
    EXPECT_EQ(r.Int("front after close"), kPlanWin) << r.Describe();
    const std::string first = Read(r.Get("section first"));
    ASSERT_EQ(Lines(first, "error").size(), 0u) << first;
    EXPECT_EQ(r.Int("section rewritten"), 1) << r.Describe();
    const std::string updated = Read(r.Get("section updated"));
    ASSERT_EQ(Lines(updated, "error").size(), 0u) << updated;
    // The same section: its drawing information names it, and the walls' cut drawing is there again.
    EXPECT_NE(DrawInfo(first).find("Section:="), std::string::npos) << first;
    EXPECT_EQ(DrawInfo(updated), DrawInfo(first)) << updated;
    EXPECT_EQ(Lines(updated, "line ").size(), Lines(first, "line ").size()) << first << "\n" << updated;
    EXPECT_EQ(Lines(updated, "fill ").size(), Lines(first, "fill ").size()) << first << "\n" << updated;
    EXPECT_GT(Lines(first, "line ").size() + Lines(first, "fill ").size(), 0u) << first;
    // The cut faces of both walls at the same places, and (live) each wall's symbol one group again.
    EXPECT_EQ(Lines(updated, "fillpts "), Lines(first, "fillpts ")) << first << "\n" << updated;
    EXPECT_EQ(Lines(updated, "group "), Lines(first, "group ")) << first << "\n" << updated;
    EXPECT_EQ(Lines(first, "group ").size(), frozen ? 0u : 2u) << first;
    EXPECT_EQ(r.Int("section links after update"), 1) << r.Describe();
  }
}

// A label of the floor plan, or of a section in its window, saved at the view's scale; View > Scale
// 1:200 in that window; Update writes the label where the first save had it and the view's label
// stays placed for 1:200.
TEST_F(LinkedViewsProgram, ALabelIsWrittenAtTheLinksScaleAfterTheViewsScaleChanged) {
  for (const bool inSection : {false, true}) {
    SCOPED_TRACE(inSection ? "section" : "plan");
    const e2e::RunResult r = Run(inSection ? SaveSectionLabelThenChangeScale : SaveLabelThenChangeScale);
    EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
    if (inSection) {
      ASSERT_EQ(r.Int("label in section"), 1) << r.Describe();
    }
    ASSERT_EQ(r.Int("labels"), 1) << r.Describe();
    // The link keeps the view's scale at the save (its first scale, not 1:200).
    ASSERT_NE(r.Int("scale at save"), 200) << r.Describe();
    ASSERT_EQ(r.Int("link scale"), r.Int("scale at save")) << r.Describe();
    ASSERT_EQ(r.Int("scale before update"), 200) << r.Describe();
    // The scale change placed the label's text anew in the view.
    ASSERT_NE(r.Real("label at 200 y"), r.Real("label at save y")) << r.Describe();
    const std::string first = Read(r.Get("label first"));
    ASSERT_EQ(Lines(first, "error").size(), 0u) << first;
    EXPECT_EQ(r.Int("label rewritten"), 1) << r.Describe();
    const std::string updated = Read(r.Get("label updated"));
    ASSERT_EQ(Lines(updated, "error").size(), 0u) << updated;
    // The update wrote the label where a drawing at the link's scale has it: as the first save did.
    const auto labelTexts = [](const std::string& text) {
      std::vector<std::string> out;
      for (const std::string& l : Lines(text, "text ")) {
        if (l.find("Door A") != std::string::npos) out.push_back(l);
      }
      return out;
    };
    ASSERT_EQ(labelTexts(first).size(), 1u) << first;
    EXPECT_EQ(labelTexts(updated), labelTexts(first)) << updated;
    EXPECT_EQ(Lines(updated, "line "), Lines(first, "line ")) << first << "\n" << updated;
    // The view keeps its own scale and its label stays placed for it.
    EXPECT_EQ(r.Int("scale after update"), 200) << r.Describe();
    EXPECT_DOUBLE_EQ(r.Real("label after update x"), r.Real("label at 200 x")) << r.Describe();
    EXPECT_DOUBLE_EQ(r.Real("label after update y"), r.Real("label at 200 y")) << r.Describe();
  }
}

}  // namespace linked_views_program_test
