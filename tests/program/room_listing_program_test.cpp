// The room listing through the real program: two room categories coded "B" and "a" made in the
// room categories dialog; on story 0 and on story 1 a ring of walls of 4 m by 3 m and an L-shaped
// ring, each with a room made by a click inside, the tool's category chosen in the room tool's
// settings before each room (the rectangles "a", the L shapes "B"). Calculate > Listing 2 Setup with
// stories first, group summaries and area tables switched on, then Calculate > Make Listing 2: the
// room list window shows the blocks by story and category code, a summary after each group, the final
// summary and the area table. File > Save As of the spreadsheet kind writes the listing as cells:
// read back with python's csv module, the areas checked against shapely's areas of the rooms' own
// polygons.
// A second run lists one room, saves the plan under a name and chooses the room list window from the
// Window menu (unchanged: not listed anew, the old heading stays), View > Rebuild lists it again under
// the plan's new name; after a second room is drawn and the plan window made smaller by its grow box,
// a click into the room list window brings it forward listed anew; so does a drag of it by its title
// bar after a third room; File > Save As of the listing text and the tab-separated text kinds writes
// the window's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "dialogs/settings/preferences_dlg.h"
#include "dimensions/room_poly_read.h"
#include "geom/elem_record_fields.h"
#include "library/room_cat_dlg.h"
#include "listing/list_settings.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/memory.h"
#include "program/program_rig.h"
#include "windows/text_win_doc.h"
#include "windows/window_list.h"
#include "windows/window_menu.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace room_listing_program_test {

namespace {

using e2e::ClickPlan;
using e2e::ClickTool;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kRoomCategoriesItem = 15;
constexpr int16_t kRoomCatDlg = 1302;
constexpr int16_t kChoiceDlg = 1992;
constexpr int16_t kCatCodeItem = 28;
constexpr int16_t kCatNewItem = 30;
constexpr int16_t kWallTool = 3;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kRoomTool = 19;
constexpr int16_t kRoomMethodRef = 1151;
constexpr int16_t kRoomDlg = 1303;
constexpr int16_t kRoomCatsItem = 5;
constexpr int16_t kRoomNumberItem = 38;
constexpr int16_t kRowHeight = 17;
constexpr int16_t kViewMenu = 133;
constexpr int16_t kStoriesItem = 3;
constexpr int16_t kStoryMenu = 138;
constexpr int16_t kGoUpItem = 2;
constexpr int16_t kNewStoryAlert = 838;
constexpr int16_t kCalcMenu = 149;
constexpr int16_t kList2SetupItem = 4;
constexpr int16_t kList2Item = 5;
constexpr int16_t kSetupDlg = 1304;
constexpr int16_t kFileMenu = 129;
constexpr int16_t kSaveAsItem = 7;
constexpr int16_t kPutCalcDlg = 175;
constexpr int16_t kTypeCombo = 1136;
constexpr int16_t kNameItem = 2003;
constexpr int16_t kPrefsItem = 18, kPrefsMenu = 137, kUnitsPage = 1;
constexpr int16_t kLengthUnitItem = 10, kMetresEntry = 1;

// The categories by code, found once they are made.
std::map<std::string, int16_t> gCatOfCode;

std::string CatCode(int16_t c) {
  const char* rec = GetAttrRec(kAttrRoomCat, c);
  if (rec == nullptr) return "<none>";
  RoomCatRec r;
  std::memcpy(&r, rec, sizeof r);
  return std::string(r.catCode, strnlen(r.catCode, sizeof r.catCode));
}

std::string CatName(int16_t c) {
  const char* rec = GetAttrRec(kAttrRoomCat, c);
  if (rec == nullptr) return "<none>";
  RoomCatRec r;
  std::memcpy(&r, rec, sizeof r);
  return std::string(r.head.name, strnlen(r.head.name, sizeof r.head.name));
}

// The row of the category in the room settings' category list (the categories in their sorted order).
int CatRow(int16_t category) {
  tb::Handle sorted = SortedRoomCats(RoomCatsByCode());
  const int32_t n = sorted != nullptr ? GetHdlSize(sorted) / 2 : 0;
  int row = -1;
  for (int32_t i = 0; i < n && row < 0; ++i) {
    int16_t c = 0;
    std::memcpy(&c, *sorted + i * 2, sizeof c);
    if (c == category) row = static_cast<int>(i);
  }
  KillHdl(&sorted);
  return row;
}

// The room tool's settings (a double click on its button): the category of that code chosen in the
// category list and the room number typed; next runs once the dialog has ended.
void ToolCategory(const std::string& code, const std::string& number, std::function<void()> next) {
  tb::Point p{};
  if (!e2e::ToolButtonPoint(kRoomTool, &p)) {
    Finding("missing tool button", kRoomTool);
    return e2e::QuitByMenu();
  }
  const int row = CatRow(gCatOfCode[code]);
  Finding("row of " + code, row);
  tb::AnswerModal(kRoomDlg, {tb::ClickItemAt(kRoomCatsItem, 40, static_cast<int16_t>(row * kRowHeight + 8)),
                             tb::TypeIntoItem(kRoomNumberItem, number), tb::ClickItem(1)});
  e2e::MoveTo(p);
  e2e::ClickAt(p);
  e2e::ClickAt(p);
  e2e::Pause(tb::GetDblTime() + 1);
  e2e::AfterModal(kRoomDlg, 0, [next] { Then(next); });
}

// A closed ring of walls through the points (the chain method, closed on its first point), then a
// room by a click at inside.
void RingAndRoom(const std::vector<Coord>& ring, Coord inside, std::function<void()> next) {
  if (!ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([ring, inside, next] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 2)) return e2e::QuitByMenu();
    Then([ring, inside, next] {
      for (const Coord& c : ring) {
        if (!ClickPlan(c)) return e2e::QuitByMenu();
      }
      if (!ClickPlan(ring.front()) || !ClickPlan(ring.front())) return e2e::QuitByMenu();
      Then([inside, next] {
        if (!ClickTool(kRoomTool)) return e2e::QuitByMenu();
        Then([inside, next] {
          if (!e2e::ClickInfoBoxChoice(kRoomMethodRef, 2)) return e2e::QuitByMenu();
          Then([inside, next] {
            ClickPlan(inside);
            Then(next);
          });
        });
      });
    });
  });
}

// The same with the room tool's category set to the one of that code first.
void RingWithRoom(const std::vector<Coord>& ring, Coord inside, const std::string& code, const std::string& number,
                  std::function<void()> next) {
  ToolCategory(code, number, [ring, inside, next] { RingAndRoom(ring, inside, next); });
}

const std::vector<Coord> kRect{{0, 0}, {4, 0}, {4, 3}, {0, 3}};
const std::vector<Coord> kEll{{5, 0}, {9, 0}, {9, 2}, {7, 2}, {7, 3}, {5, 3}};

void StoryRooms(const std::string& rectNumber, const std::string& ellNumber, std::function<void()> next) {
  RingWithRoom(kRect, Coord{2, 1.5}, "a", rectNumber, [ellNumber, next] {
    RingWithRoom(kEll, Coord{6, 1}, "B", ellNumber, next);
  });
}

// What the plan holds: each room's story, category code and shapely ring.
void NoteRooms() {
  Finding("rooms", e2e::CountLiveElems(kRoomType));
  for (int32_t i = 1; i <= GetElemCount(kRoomType, nullptr, false); ++i) {
    Room room;
    std::memcpy(&room, GetRoomRec(i), sizeof room);
    if (room.head.state <= 0) continue;
    const int16_t cat = elemfields::Read<int16_t>(&room, elemfields::kRoomCategory);
    RoomPolyData poly;
    std::string ring;
    if (ReadRoomPoly(room.poly.poly, &poly) && poly.nContours() >= 1) {
      for (int32_t k = poly.First(1); k <= poly.Last(1); ++k) {
        char xy[80];
        std::snprintf(xy, sizeof xy, "(%.9f,%.9f),", poly.P(k).x, poly.P(k).y);
        ring += xy;
      }
    }
    Finding("room " + CatCode(cat) + " " + std::to_string(room.head.story), ring);
  }
}

void NoteWindow(const std::string& key) {
  tb::WindowPtr list = FindWin(38);
  Finding(key + " window", list != nullptr ? 1 : 0);
  Finding(key + " front", GetWinKind(reinterpret_cast<tb::WindowPtr>(CurWin())));
  if (list == nullptr) return;
  tb::Handle text = GetTextHandle(list);
  Finding(key + " text", text != nullptr ? std::string(*text, static_cast<size_t>(tb::GetHandleSize(text))) : "");
}

void ExportAndQuit() {
  tb::AnswerModal(kPutCalcDlg,
                  {tb::PickComboRow(kTypeCombo, "Spreadsheet text (*.tsv)"), tb::TypeIntoItem(kNameItem, "rooms35"),
                   tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterModal(kPutCalcDlg, 0, [] {
    Then([] {
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

void SetupAndList() {
  std::string flags;
  for (int16_t n = kRoomListFirstFlag; n <= kRoomListLastFlag; ++n) {
    if (GetRoomListFlag(RoomListSets(), n)) flags += std::to_string(n) + " ";
  }
  Finding("flags before", flags);
  tb::AnswerModal(kSetupDlg, {tb::ClickItem(19), tb::ClickItem(10), tb::ClickItem(11), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kCalcMenu, kList2SetupItem)) Finding("no setup item", "");
  e2e::AfterModal(kSetupDlg, 0, [] {
    Then([] {
      NoteRooms();
      if (!e2e::ScriptMenuChoice(kCalcMenu, kList2Item)) Finding("no list item", "");
      Then([] {
        NoteWindow("listed");
        ExportAndQuit();
      });
    });
  });
}

void MakeCategories(std::function<void()> next) {
  // The first category gets the code B; a new one (named by the choice dialog's proposal) then the
  // code a.
  tb::AnswerModal(kChoiceDlg, {tb::ClickItem(1)});
  tb::AnswerModal(kRoomCatDlg, {tb::TypeIntoItem(kCatCodeItem, "B"), tb::ClickItem(kCatNewItem),
                                tb::TypeIntoItem(kCatCodeItem, "a"), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kOptionsMenu, kRoomCategoriesItem)) Finding("no room categories item", "");
  e2e::AfterModal(kRoomCatDlg, 0, [next] {
    int16_t max = 0;
    GetAttrMaxInd(kAttrRoomCat, &max);
    for (int16_t c = 1; c <= max; ++c) {
      const std::string code = CatCode(c);
      if ((code == "a" || code == "B") && gCatOfCode.count(code) == 0) {
        gCatOfCode[code] = c;
        Finding("category " + code, CatName(c));
      }
    }
    if (gCatOfCode.size() != 2) return e2e::QuitByMenu();
    Then(next);
  });
}

void Scenario() {
  gCatOfCode.clear();
  // Preferences > Working Units: metres (a left arrow between the two clicks, which would otherwise
  // make a double click of them).
  tb::AnswerModal(kPreferencesDlg, {tb::PickPopupEntry(kLengthUnitItem, kMetresEntry), tb::PressModalKey(28), tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kOptionsMenu, kPrefsItem, kPrefsMenu, kUnitsPage)) Finding("no preferences item", "");
  e2e::AfterDialogs([] { MakeCategories([] {
    StoryRooms("9", "10", [] {
      tb::AnswerModal(kNewStoryAlert, {tb::ClickItem(1)});
      if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, kGoUpItem)) Finding("no go up item", "");
      e2e::AfterModal(kNewStoryAlert, 0, [] { Then([] { StoryRooms("11", "12", SetupAndList); }); });
    });
  }); });
}

// The rows of a tab-separated file as python's csv module reads them.
std::vector<std::vector<std::string>> CsvRows(const std::string& path) {
  const std::string cmd = "python3 -c \"import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='', "
                          "encoding='latin-1'), delimiter='\\t'): print('|'.join(r))\" '" + path + "'";
  std::vector<std::vector<std::string>> rows;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return rows;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p) != nullptr) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::vector<std::string> cells(1);
    for (char c : line) {
      if (c == '|') cells.emplace_back();
      else cells.back() += c;
    }
    rows.push_back(cells);
  }
  pclose(p);
  return rows;
}

// shapely's area of a ring written as "(x,y),(x,y),...", with two decimals ("" when it cannot run).
std::string ShapelyArea(const std::string& ring) {
  const std::string cmd = "/usr/bin/python3 -c \"from shapely.geometry import Polygon; print('%.2f' % Polygon([" +
                          ring + "]).area)\" 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[64];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The last word of each line that holds the mark, each followed by a blank.
std::string LineEnds(const std::string& text, const std::string& mark) {
  std::string out;
  for (size_t p = text.find(mark); p != std::string::npos; p = text.find(mark, p + 1)) {
    const size_t end = std::min(text.find('\r', p), text.size());
    size_t begin = end;
    while (begin > p && text[begin - 1] != ' ' && text[begin - 1] != '\t') --begin;
    out += text.substr(begin, end - begin) + " ";
  }
  return out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ---- Bringing the room list window back, rebuilding it and saving its text ----

constexpr int16_t kWindowMenu = 134;
constexpr int16_t kRebuildItem = 2;

int16_t WindowMenuItemOfKind(int16_t kind) {
  for (int32_t i = 0; i < CountWinMenuEntries(); ++i) {
    const WinMenuEntry* e = GetWinMenuEntry(i);
    if (e->kind == kind && e->menuId == kWindowMenu) return e->item;
  }
  return 0;
}

bool ChooseWindow(int16_t kind) {
  const int16_t item = WindowMenuItemOfKind(kind);
  return item > 0 && e2e::ScriptMenuChoice(kWindowMenu, item);
}

// A point of the room list window's title bar that the window in front leaves uncovered.
bool UncoveredListTitle(tb::Point* global) {
  tb::WindowPtr list = FindWin(38);
  if (list == nullptr) return false;
  const tb::Rect area = reinterpret_cast<tb::GrafPtr>(list)->portRect;
  for (int16_t h = static_cast<int16_t>(area.left + 40); h < area.right - 40; h = static_cast<int16_t>(h + 10)) {
    const tb::Point g = e2e::GlobalOf(list, tb::Point{static_cast<int16_t>(area.top - 8), h});
    tb::WindowPtr hit = nullptr;
    if (tb::FindWindow(g, &hit) == tb::inDrag && hit == list) {
      *global = g;
      return true;
    }
  }
  return false;
}

// A point of the room list window's content that the window in front leaves uncovered.
bool UncoveredListPoint(tb::Point* global) {
  tb::WindowPtr list = FindWin(38);
  if (list == nullptr) return false;
  const tb::Rect area = reinterpret_cast<tb::GrafPtr>(list)->portRect;
  for (int16_t v = static_cast<int16_t>(area.bottom - 20); v > area.top + 20; v = static_cast<int16_t>(v - 10)) {
    for (int16_t h = static_cast<int16_t>(area.right - 24); h > area.left + 8; h = static_cast<int16_t>(h - 10)) {
      const tb::Point g = e2e::GlobalOf(list, tb::Point{v, h});
      tb::WindowPtr hit = nullptr;
      if (tb::FindWindow(g, &hit) == tb::inContent && hit == list) {
        *global = g;
        return true;
      }
    }
  }
  return false;
}

// File > Save As of the room list window as the kind named in the type list, under the name.
void SaveTextAs(const std::string& typeRow, const std::string& name, std::function<void()> next) {
  tb::AnswerModal(kPutCalcDlg, {tb::PickComboRow(kTypeCombo, typeRow), tb::TypeIntoItem(kNameItem, name), tb::ClickItem(1)});
  if (!e2e::ScriptMenuChoice(kFileMenu, kSaveAsItem)) Finding("no save as item", "");
  e2e::AfterModal(kPutCalcDlg, 0, [next] { Then(next); });
}

void SaveTextAndQuit() {
  SaveTextAs("Listing text (*.lst)", "rooms34", [] {
    SaveTextAs("Tab-separated text (*.tab)", "rooms37", [] {
      e2e::NoteModals();
      e2e::QuitByMenu();
    });
  });
}

// A third room in the plan, then (once the program is idle: a drag while an operation runs does not
// activate) a drag of the room list window behind it by its title bar.
void DragTheList() {
  Finding("rooms at last", e2e::CountLiveElems(kRoomType));
  Finding("front before drag", GetWinKind(reinterpret_cast<tb::WindowPtr>(CurWin())));
  tb::Point at{};
  if (!UncoveredListTitle(&at)) {
    Finding("no uncovered title", "");
    return e2e::QuitByMenu();
  }
  tb::ScriptDrag(at, tb::Point{static_cast<int16_t>(at.v + 20), static_cast<int16_t>(at.h + 30)}, 6);
  Then([] {
    NoteWindow("dragged");
    SaveTextAndQuit();
  });
}

void ThirdRoomThenDragTheList() {
  if (!ChooseWindow(20)) Finding("no plan item", "");
  Then([] {
    // In the part of the plan that the smaller plan window still shows.
    RingAndRoom(std::vector<Coord>{{-8, 2}, {-5, 2}, {-5, 4}, {-8, 4}}, Coord{-6.5, 3}, [] { e2e::AfterUpdates(DragTheList); });
  });
}

// A second room in the plan, then a click into the room list window behind it.
void SecondRoomThenClickIntoTheList() {
  if (!ChooseWindow(20)) Finding("no plan item", "");
  Then([] {
    RingAndRoom(kEll, Coord{6, 1}, [] {
      Finding("rooms after", e2e::CountLiveElems(kRoomType));
      // The plan window made smaller by a drag of its grow box, so that the list window shows.
      tb::WindowPtr plan = FindWin(20);
      tb::Rect g{};
      if (plan != nullptr) GetWinGlobalRect(plan, &g);
      const tb::Point grow{static_cast<int16_t>(g.bottom - 6), static_cast<int16_t>(g.right - 6)};
      tb::WindowPtr hit = nullptr;
      if (plan == nullptr || tb::FindWindow(grow, &hit) != tb::inGrow || hit != plan) {
        Finding("no grow box", "");
        return e2e::QuitByMenu();
      }
      tb::ScriptDrag(grow, tb::Point{static_cast<int16_t>(g.top + 300), static_cast<int16_t>(g.left + 420)}, 8);
      Then([] {
        Finding("front before click", GetWinKind(reinterpret_cast<tb::WindowPtr>(CurWin())));
        tb::Point at{};
        if (!UncoveredListPoint(&at)) {
          Finding("no uncovered point", "");
          return e2e::QuitByMenu();
        }
        e2e::MoveTo(at);
        e2e::ClickAt(at);
        Then([] {
          NoteWindow("clicked");
          ThirdRoomThenDragTheList();
        });
      });
    });
  });
}

void RebuildThenMore() {
  if (!e2e::ScriptMenuChoice(kViewMenu, kRebuildItem)) Finding("no rebuild item", "");
  Then([] {
    NoteWindow("rebuilt");
    SecondRoomThenClickIntoTheList();
  });
}

// The plan saved under a name, then the list window chosen from the Window menu: the plan did not
// change, so the listing is not made again and keeps its heading.
void SaveThenShowAgain() {
  if (!ChooseWindow(20)) Finding("no plan item", "");
  Then([] {
    e2e::SavePlanAs("named", [] {
      if (!ChooseWindow(38)) Finding("no list window item", "");
      Then([] {
        NoteWindow("again");
        RebuildThenMore();
      });
    });
  });
}

void ReturnScenario() {
  RingAndRoom(kRect, Coord{2, 1.5}, [] {
    if (!e2e::ScriptMenuChoice(kCalcMenu, kList2Item)) Finding("no list item", "");
    Then([] {
      NoteWindow("first");
      SaveThenShowAgain();
    });
  });
}

// The contents of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class RoomListingProgram : public e2e::ProgramTest {};

TEST_F(RoomListingProgram, MakeListing2ListsTheRoomsByStoryAndCategoryAndExportsTheirAreas) {
  const e2e::RunResult r = Run(Scenario);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_TRUE(r.Has("category a") && r.Has("category B")) << r.Describe();
  ASSERT_EQ(r.Int("rooms"), 4) << r.Describe();
  EXPECT_FALSE(r.Has("no setup item") || r.Has("no list item") || r.Has("no save as item") || r.Has("no go up item"))
      << r.Describe();
  EXPECT_EQ(r.Get("flags before"), "5 ") << r.Describe();
  const std::string nameA = r.Get("category a"), nameB = r.Get("category B");

  // The window: in front, the blocks by story, then category code without case (a before B).
  EXPECT_EQ(r.Int("listed window"), 1) << r.Describe();
  EXPECT_EQ(r.Int("listed front"), 38) << r.Describe();
  const std::string text = r.Get("listed text");
  ASSERT_EQ(text.rfind("\rRoom list of the plan ", 0), 0u) << text;
  // The number lines of the blocks in order, and the positions of the blocks.
  EXPECT_EQ(LineEnds(text, "Number\t"), "9 10 11 12 ") << text;
  std::vector<size_t> at;
  for (size_t p = text.find("Number\t"); p != std::string::npos; p = text.find("Number\t", p + 1)) at.push_back(p);
  ASSERT_EQ(at.size(), 4u) << text;
  // Each group's two headings: the story's (major, under its rule) then the category's.
  const size_t aHead = text.find("\ra " + nameA + "\r"), bHead = text.find("\rB " + nameB + "\r");
  EXPECT_NE(aHead, std::string::npos) << text;
  EXPECT_NE(bHead, std::string::npos) << text;
  EXPECT_LT(aHead, at[0]);
  EXPECT_TRUE(at[0] < bHead && bHead < at[1]) << text;
  EXPECT_EQ(Count(text, "\ra " + nameA + "\r"), 4u) << "the group's heading and its summary's, on both stories\n" << text;
  // A summary of one room after each of the four groups, then the final summary of four.
  EXPECT_EQ(Count(text, "Group summary"), 4u) << text;
  EXPECT_EQ(LineEnds(text, "Rooms\t"), "1 1 1 1 4 ") << text;
  const size_t final = text.find("Summary of the room list");
  ASSERT_NE(final, std::string::npos) << text;
  EXPECT_GT(final, at[3]);
  const std::string rest = text.substr(final);
  // The area table: one slice with the two story columns and the total.
  const size_t table = rest.find("Room areas by category and story");
  ASSERT_NE(table, std::string::npos) << rest;
  const size_t header = rest.find("Category", table);
  ASSERT_NE(header, std::string::npos) << rest;
  const std::string headerLine = rest.substr(header, rest.find('\r', header) - header);
  EXPECT_EQ(Count(headerLine, "Total"), 1u) << headerLine;
  EXPECT_EQ(Count(rest.substr(table), "Category"), 1u) << "one slice\n" << rest;

  // The export.
  const std::vector<std::vector<std::string>> rows = CsvRows(r.home + "/rooms35.tsv");
  ASSERT_FALSE(rows.empty()) << "python3 is needed (scripts/setup)\n" << r.Describe();
  // The first room's row: the two headings, its name, the number label and its number.
  const std::vector<std::string>& first = rows[0];
  ASSERT_GE(first.size(), 6u) << first.size();
  EXPECT_EQ(first[0].rfind("0", 0), 0u) << "the story heading in cell 0: " << first[0];
  EXPECT_EQ(first[1], "a " + nameA);
  EXPECT_FALSE(first[2].empty());
  EXPECT_EQ(first[3], "Number");
  EXPECT_EQ(first[4], "");
  EXPECT_EQ(first[5], "9");
  // The area table after one empty row: its title, the header and a row per category and the
  // totals, four cells each; the areas those of shapely.
  size_t title = 0;
  while (title < rows.size() && (rows[title].empty() || rows[title][0] != "Room areas by category and story")) ++title;
  ASSERT_LT(title, rows.size()) << r.Describe();
  ASSERT_GE(title, 1u);
  EXPECT_TRUE(rows[title - 1].size() == 1 && rows[title - 1][0].empty()) << "one empty row before the table";
  ASSERT_GE(rows.size(), title + 5);
  for (size_t k = title + 1; k < title + 5; ++k) EXPECT_EQ(rows[k].size(), 4u) << k;
  EXPECT_EQ(rows[title + 1][0], "Category");
  EXPECT_EQ(rows[title + 1][3], "Total");
  // A row per category in the order of the categories, each labelled with its code and name.
  std::map<std::string, size_t> rowOf;
  for (size_t k = title + 2; k < title + 4; ++k) rowOf[rows[k][0].substr(0, 1)] = k;
  ASSERT_EQ(rowOf.size(), 2u);
  double sums[2] = {0, 0};
  for (const auto& [code, row] : rowOf) {
    EXPECT_EQ(rows[row][0], code + " " + (code == "a" ? nameA : nameB));
    for (int story = 0; story <= 1; ++story) {
      const std::string want = ShapelyArea(r.Get("room " + code + " " + std::to_string(story)));
      ASSERT_FALSE(want.empty()) << "python3 with shapely is needed (scripts/setup)";
      EXPECT_EQ(rows[row][static_cast<size_t>(story) + 1], want) << code << " story " << story;
      sums[story] += std::stod(want);
    }
  }
  EXPECT_EQ(rows[title + 4][0], "Total");
  for (int story = 0; story <= 1; ++story) {
    EXPECT_NEAR(std::stod(rows[title + 4][static_cast<size_t>(story) + 1]), sums[story], 0.011) << story;
  }
  EXPECT_NEAR(std::stod(rows[title + 4][3]), sums[0] + sums[1], 0.021);
}

TEST_F(RoomListingProgram, TheWindowMenuRebuildAClickOrADragOfTheWindowAndSaveAsReachTheRoomList) {
  const e2e::RunResult r = Run(ReturnScenario);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  EXPECT_FALSE(r.Has("no list item") || r.Has("no plan item") || r.Has("no list window item") ||
               r.Has("no rebuild item") || r.Has("no save as item") || r.Has("no grow box") ||
               r.Has("no uncovered point") || r.Has("no uncovered title"))
      << r.Describe();
  // Make Listing 2: one block.
  EXPECT_EQ(r.Int("first window"), 1) << r.Describe();
  EXPECT_EQ(r.Int("first front"), 38) << r.Describe();
  const std::string first = r.Get("first text");
  ASSERT_EQ(first.rfind("\rRoom list of the plan ", 0), 0u) << first;
  EXPECT_EQ(Count(first, "Number\t"), 1u) << first;
  EXPECT_EQ(first.find("named"), std::string::npos) << first;
  // The Window menu brings the window forward; an unchanged plan is not listed anew.
  EXPECT_EQ(r.Int("again front"), 38) << r.Describe();
  EXPECT_EQ(r.Get("again text"), first) << r.Describe();
  // View > Rebuild lists again: the heading names the plan by its new name.
  EXPECT_EQ(r.Int("rebuilt front"), 38) << r.Describe();
  const std::string rebuilt = r.Get("rebuilt text");
  EXPECT_EQ(rebuilt.rfind("\rRoom list of the plan named", 0), 0u) << rebuilt;
  EXPECT_EQ(Count(rebuilt, "Number\t"), 1u) << rebuilt;
  // A click into the window behind the changed plan brings it forward listed anew: two blocks.
  EXPECT_EQ(r.Int("rooms after"), 2) << r.Describe();
  EXPECT_EQ(r.Int("front before click"), 20) << r.Describe();
  EXPECT_EQ(r.Int("clicked front"), 38) << r.Describe();
  const std::string clicked = r.Get("clicked text");
  EXPECT_EQ(Count(clicked, "Number\t"), 2u) << clicked;
  EXPECT_NE(clicked.find("Summary of the room list"), std::string::npos) << clicked;
  // A drag of the window by its title bar behind the plan changed again: forward, three blocks.
  EXPECT_EQ(r.Int("rooms at last"), 3) << r.Describe();
  EXPECT_EQ(r.Int("front before drag"), 20) << r.Describe();
  EXPECT_EQ(r.Int("dragged front"), 38) << r.Describe();
  const std::string dragged = r.Get("dragged text");
  EXPECT_EQ(Count(dragged, "Number\t"), 3u) << dragged;
  // File > Save As listing text: the window's text with blanks for tabs and CR LF line ends.
  std::string shown;
  for (char c : dragged) shown += c == '\r' ? std::string("\r\n") : std::string(1, c == '\t' ? ' ' : c);
  EXPECT_EQ(ReadFile(r.home + "/rooms34.lst"), shown) << r.Describe();
  // Tab-separated text: the tabs kept, the blanks that pad a cell after a tab dropped, CR LF.
  std::string cells;
  bool afterTab = false;
  for (char c : dragged) {
    if (afterTab && c == ' ') continue;
    afterTab = c == '\t';
    cells += c == '\r' ? std::string("\r\n") : std::string(1, c);
  }
  const std::string tab = ReadFile(r.home + "/rooms37.tab");
  EXPECT_EQ(tab, cells) << r.Describe();
  EXPECT_NE(tab.find("\tRoom"), std::string::npos) << tab;
}

}  // namespace

}  // namespace room_listing_program_test
