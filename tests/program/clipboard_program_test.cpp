// Edit > Cut, Copy and Paste of plan elements through the real program: a wall and a column are
// drawn and selected; Copy leaves the plan as it was and puts plan data on the clipboard; Paste adds
// copies of both (new records behind the plan's), placed by two clicks, in one undo step, which Undo takes back exactly; Cut
// removes the elements and Paste brings them back; the copy is a picture (its first comments -886 and
// -888) beside the plan data; Paste on a second story puts the copies there; a
// Cut whose data the clipboard refuses deletes nothing; elements copied in one plan paste into a new
// plan; the thin marquee copies its story alone (pasted back onto that story), the thick one every
// story; a rotated marquee's copy shows the marquee's surroundings; two walls with a door and a
// dimension, copied with the marquee, paste into a new plan as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "attributes/attr_store.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "database/stories.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/scrap.h"
#include "program/program_rig.h"
#include "tools/marquee_services.h"

namespace clipboard_program_test {

namespace {

using e2e::ClickPlan;
using e2e::Finding;
using e2e::Then;

constexpr int16_t kArrowTool = 1;
constexpr int16_t kMarqueeTool = 2;
constexpr int16_t kWallTool = 3;
constexpr int16_t kMarqueeMethodRef = 1149;  // 1 polygon, 2 box, 3 rotated box
constexpr int16_t kMarqueeShapeRef = 1119;   // 1 thin (the current story), 2 thick (every story)
constexpr int16_t kColumnTool = 4;
constexpr int16_t kDoorTool = 6;
constexpr int16_t kDimTool = 12;
constexpr int16_t kWallMethodRef = 1121;
constexpr int16_t kEditMenu = 130;
constexpr int16_t kUndoItem = 1, kCutItem = 5, kCopyItem = 6, kPasteItem = 7, kSelectAllItem = 9;
constexpr int16_t kViewMenu = 133, kStoriesItem = 3, kStoryMenu = 138, kGoUpItem = 2;
constexpr int16_t kNewStoryAlert = 838;
constexpr int16_t kTextAlertId = 697;
constexpr int16_t kFileMenu = 129, kNewItem = 1;
constexpr int16_t kSaveQuestion = 698, kDontSave = 3;
constexpr int16_t kMergeStoriesDialog = 1251;

std::string Bytes(tb::Handle h, int64_t n = -1) {
  if (h == nullptr || *h == nullptr) return {};
  const int64_t size = n < 0 ? tb::GetHandleSize(h) : std::min<int64_t>(n, tb::GetHandleSize(h));
  return std::string(*h, static_cast<size_t>(size));
}

std::string Fingerprint(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char t[40];
  std::snprintf(t, sizeof t, "%zu/%016llx", bytes.size(), static_cast<unsigned long long>(h));
  return t;
}

// The tables, heap, stories and attribute blocks as fingerprints. The walls are left out: a pasted
// wall lying on its original joins it, which stamps the original's modification time again after
// the step (the walls are compared by their geometry instead).
std::string DbImage() {
  std::string img;
  auto add = [&img](const std::string& name, const std::string& bytes) { img += name + "=" + Fingerprint(bytes) + " "; };
  for (int s = 0; s < kElemTableNum; ++s) {
    const ElemTableInfo& t = GetElemTableInfoAt(s);
    if (s == kWallSlot) continue;
    add(t.name, Bytes(ElemHdls()[s], int64_t{ElemCounts()[t.countWord]} * t.recSize));
  }
  add("heap", Bytes(MemoHeapHdl()));
  add("index", Bytes(MemoIndexHdl(), 4 * int64_t{MemoIndCount() + 1}));
  add("stories", Bytes(CurStoryInfo().entries));
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) add("attr" + std::to_string(k), Bytes(GetAttrBlockHdl(k)));
  return img;
}

// The live walls as "story:x,y-x,y#unique id " by their nodes.
std::string LiveWalls() {
  std::string out;
  const int32_t n = GetElemCount(kWallType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    Wall w;
    std::memcpy(&w, GetElemRec(kWallType, i), sizeof w);
    if (w.head.state <= 0) continue;
    Node a{}, b{};
    if (w.begNode >= 1 && w.begNode <= GetElemCount(kNodeType, nullptr, false)) {
      std::memcpy(&a, GetElemRec(kNodeType, w.begNode), sizeof a);
    }
    if (w.endNode >= 1 && w.endNode <= GetElemCount(kNodeType, nullptr, false)) {
      std::memcpy(&b, GetElemRec(kNodeType, w.endNode), sizeof b);
    }
    char t[120];
    std::snprintf(t, sizeof t, "%d:%.2f,%.2f-%.2f,%.2f#%d ", w.head.story, a.pos.x, a.pos.y, b.pos.x, b.pos.y,
                  w.head.unId);
    out += t;
  }
  return out;
}

// A wall list without its "#id" parts, and the ids alone.
std::string WithoutIds(const std::string& list) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == '#') {
      while (i + 1 < list.size() && list[i + 1] != ' ') ++i;
      continue;
    }
    out += list[i];
  }
  return out;
}

std::vector<long> Ids(const std::string& list) {
  std::vector<long> ids;
  for (size_t at = list.find('#'); at != std::string::npos; at = list.find('#', at + 1)) {
    ids.push_back(std::strtol(list.c_str() + at + 1, nullptr, 10));
  }
  return ids;
}

std::string LiveStories(ElemTypeCode type) {
  std::string out;
  const int32_t n = GetElemCount(type, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    const ElemHead* h = GetElemRec(type, i);
    if (h->state > 0) out += std::to_string(h->story) + " ";
  }
  return out;
}

void NotePlan(const std::string& key) {
  Finding(key + " walls", e2e::CountLiveElems(kWallType));
  Finding(key + " columns", e2e::CountLiveElems(kColuType));
  Finding(key + " wall list", LiveWalls());
  Finding(key + " column stories", LiveStories(kColuType));
  Finding(key + " image", DbImage());

  Finding(key + " plan data", tb::GetScrap(nullptr, tb::FourCC("PLAN"), nullptr));
  Finding(key + " story", CurStoryInfo().current);
}

// The clipboard's picture: its kind, its frame, the picture comments it begins with (kind and, for
// -888, its value), how many line records it holds; and the plan data's file type and source kind.
void NoteClipboard(const std::string& key) {
  tb::Handle h = tb::NewHandle(0);
  const int32_t n = tb::GetScrap(h, tb::FourCC("PICT"), nullptr);
  Finding(key + " picture", n);
  if (n >= 24 + 88) {
    int16_t kind = 0, frame[4] = {};
    int32_t offset = 0;
    std::memcpy(frame, *h + 4, 8);
    std::memcpy(&kind, *h + 18, 2);
    std::memcpy(&offset, *h + 20, 4);
    Finding(key + " picture kind", kind);
    Finding(key + " picture frame", std::to_string(frame[2] - frame[0]) + "x" + std::to_string(frame[3] - frame[1]));
    std::string comments;
    int lines = 0;
    for (int32_t at = offset + 88; offset >= 24 && at + 8 <= n;) {
      uint32_t type = 0, len = 0;
      std::memcpy(&type, *h + at, 4);
      std::memcpy(&len, *h + at + 4, 4);
      uint32_t tag = 0;
      if (type == 70 && at + 16 <= n) std::memcpy(&tag, *h + at + 12, 4);
      // Picture comments only (the drawing state records are comments of another tag).
      if (type == 70 && tag == tb::kQDCommentTag && at + 20 <= n) {
        int16_t k = 0, v = 0;
        std::memcpy(&k, *h + at + 16, 2);
        comments += std::to_string(k);
        if (k == -888 && at + 22 <= n) {
          std::memcpy(&v, *h + at + 20, 2);
          comments += "=" + std::to_string(v);
        }
        comments += " ";
      }
      lines += type == 54;
      if (len < 8) break;
      at += static_cast<int32_t>(len);
    }
    Finding(key + " picture comments", comments);
    Finding(key + " picture lines", lines);
  }
  const int32_t plan = tb::GetScrap(h, tb::FourCC("PLAN"), nullptr);
  if (plan >= 12) {
    int16_t sourceKind = 0, fileType = 0;
    std::memcpy(&sourceKind, *h + 8, 2);
    std::memcpy(&fileType, *h + 10, 2);
    Finding(key + " plan header", std::to_string(fileType) + " " + std::to_string(sourceKind));
  }
  tb::DisposeHandle(h);
}

void Settled(std::function<void()> fn) {
  e2e::Pause(30);
  Then([fn] {
    e2e::Pause(30);
    Then(fn);
  });
}

void Menu(int16_t item, const char* what) {
  if (!e2e::ScriptMenuChoice(kEditMenu, item)) Finding(std::string("no ") + what + " item", "");
}

// Edit > Paste, the pasted elements placed by a reference point and its new place.
void PasteAndPlace(Coord from, Coord to, std::function<void()> next) {
  Menu(kPasteItem, "paste");
  Then([from, to, next] {
    if (!ClickPlan(from)) return e2e::QuitByMenu();
    Then([to, next] {
      if (!ClickPlan(to)) return e2e::QuitByMenu();
      Settled(next);
    });
  });
}

// The arrow tool and Edit > Select All: every element of the story.
void SelectAll(std::function<void()> next) {
  if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
  Then([next] {
    Menu(kSelectAllItem, "select all");
    Settled(next);
  });
}

// Cut while the clipboard refuses the data: an alert, and nothing is deleted.
void FailingCut() {
  SelectAll([] {
    tb::SetPutScrapFailure(-108);
    tb::AnswerModal(kTextAlertId, {tb::ClickItem(1)});
    Menu(kCutItem, "cut");
    e2e::AfterModal(kTextAlertId, 0, [] {
      tb::SetPutScrapFailure(0);
      e2e::NoteModals();
      NotePlan("failed cut");
      e2e::QuitByMenu();
    });
  });
}

void PasteOnSecondStory() {
  tb::AnswerModal(kNewStoryAlert, {tb::ClickItem(1)});
  if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, kGoUpItem)) Finding("no go up item", "");
  Settled([] {
    NotePlan("upstairs");
    PasteAndPlace(Coord{0, 0}, Coord{0, 0}, [] {
      NotePlan("pasted upstairs");
      FailingCut();
    });
  });
}

void CutAndPaste() {
  SelectAll([] {
    Menu(kCutItem, "cut");
    Settled([] {
      NotePlan("cut");
      PasteAndPlace(Coord{1, 1}, Coord{1, 1}, [] {
        NotePlan("pasted after cut");
        PasteOnSecondStory();
      });
    });
  });
}

void CopyPasteUndo() {
  SelectAll([] {
    NotePlan("selected");
    Menu(kCopyItem, "copy");
    Settled([] {
      NotePlan("copied");
      NoteClipboard("copied");
      PasteAndPlace(Coord{1, 1}, Coord{1, 6}, [] {
        NotePlan("pasted");
        Menu(kUndoItem, "undo");
        Settled([] {
          NotePlan("undone");
          CutAndPaste();
        });
      });
    });
  });
}

void DrawWallAndColumn() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{0, 0}) || !ClickPlan(Coord{6, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan(Coord{3, 3})) return e2e::QuitByMenu();
          Settled(CopyPasteUndo);
        });
      });
    });
  });
}

// Copy in one plan, File > New (its save question answered "don't save"), Paste in the new plan.
void CopyIntoNewPlan() {
  SelectAll([] {
    Menu(kCopyItem, "copy");
    Settled([] {
      NotePlan("source");
      tb::AnswerModal(kSaveQuestion, {tb::ClickItem(kDontSave)});
      if (!e2e::ScriptMenuChoice(kFileMenu, kNewItem)) Finding("no new item", "");
      Settled([] {
        NotePlan("new plan");
        PasteAndPlace(Coord{1, 1}, Coord{1, 1}, [] {
          NotePlan("pasted in new plan");
          e2e::QuitByMenu();
        });
      });
    });
  });
}

void DrawAndCopyIntoNewPlan() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{0, 0}) || !ClickPlan(Coord{6, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!e2e::ClickTool(kColumnTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan(Coord{3, 3})) return e2e::QuitByMenu();
          Settled(CopyIntoNewPlan);
        });
      });
    });
  });
}

// Two walls drawn; the marquee tool draws a box around the lower one with nothing selected; Edit >
// Copy takes the elements inside the marquee without selecting them; Edit > Cut with the same
// marquee takes the lower wall out; Paste brings back a copy of the lower wall alone.
void CopyAndCutInsideMarquee() {
  if (!e2e::ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kMarqueeMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{-1, -1}) || !ClickPlan(Coord{7, 1})) return e2e::QuitByMenu();
      Settled([] {
        Finding("marquee drawn", CurMarquee().area.empty == 0 ? 1 : 0);
        Finding("marquee selected", SelListCount());
        NotePlan("marquee");
        Menu(kCopyItem, "copy");
        Settled([] {
          e2e::NoteModals();
          Finding("marquee copied selected", SelListCount());
          NotePlan("marquee copied");
          NoteClipboard("marquee copied");
          Menu(kCutItem, "cut");
          Settled([] {
            e2e::NoteModals();
            Finding("marquee cut selected", SelListCount());
            NotePlan("marquee cut");
            PasteAndPlace(Coord{0, 0}, Coord{0, 2}, [] {
              NotePlan("marquee pasted");
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

void DrawTwoWallsForMarquee() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{0, 0}) || !ClickPlan(Coord{6, 0})) return e2e::QuitByMenu();
      Then([] {
        if (!ClickPlan(Coord{0, 4}) || !ClickPlan(Coord{6, 4})) return e2e::QuitByMenu();
        Settled(CopyAndCutInsideMarquee);
      });
    });
  });
}

// The entries of a space-separated list in sorted order.
std::string Sorted(const std::string& list) {
  std::vector<std::string> items;
  size_t at = 0;
  while (at < list.size()) {
    const size_t end = list.find(' ', at);
    const std::string item = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!item.empty()) items.push_back(item);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::sort(items.begin(), items.end());
  std::string out;
  for (const std::string& item : items) out += item + " ";
  return out;
}

// The plan data's story range ("bottom top") from the clipboard's header, empty without plan data.
std::string ClipStoryRange() {
  tb::Handle h = tb::NewHandle(0);
  const int32_t n = tb::GetScrap(h, tb::FourCC("PLAN"), nullptr);
  std::string out;
  if (n >= 100) {
    int32_t bottom = 0, top = 0;
    std::memcpy(&bottom, *h + 92, 4);
    std::memcpy(&top, *h + 96, 4);
    out = std::to_string(bottom) + " " + std::to_string(top);
  }
  tb::DisposeHandle(h);
  return out;
}

// The marquee with the thick (all-stories) shape: Copy with nothing selected takes the walls inside it
// on both stories, the plan unchanged; Cut takes them out of both stories; Paste (its data's current
// story kept on the current one) brings both back, each on its story.
void CopyCutPasteAllStories() {
  Menu(kCopyItem, "copy");
  Settled([] {
    NotePlan("thick copied");
    NoteClipboard("thick copied");
    Finding("thick copied range", ClipStoryRange());
    Finding("thick copied walls sorted", Sorted(WithoutIds(LiveWalls())));
    Finding("thick copied selected", SelListCount());
    Menu(kCutItem, "cut");
    Settled([] {
      Finding("thick cut walls sorted", Sorted(WithoutIds(LiveWalls())));
      Finding("thick cut range", ClipStoryRange());
      Finding("thick cut selected", SelListCount());
      tb::AnswerModal(kMergeStoriesDialog, {tb::ClickItem(1)});
      PasteAndPlace(Coord{0, 0}, Coord{0, 0}, [] {
        e2e::NoteModals();
        NotePlan("thick pasted");
        Finding("thick pasted wall stories", LiveStories(kWallType));
        Finding("thick pasted walls sorted", Sorted(WithoutIds(LiveWalls())));
        e2e::QuitByMenu();
      });
    });
  });
}

// The thick marquee drawn around both stories' walls at y 0 and 1 (begun outside the first marquee:
// a click inside it would drag what it holds).
void DrawThickMarquee() {
  if (!e2e::ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kMarqueeShapeRef, 2)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{-2, -2}) || !ClickPlan(Coord{8, 3})) return e2e::QuitByMenu();
      Settled(CopyCutPasteAllStories);
    });
  });
}

// The thin marquee's copy pasted 5 m up on the story it came from (outside the marquee drawn next);
// the pasted wall, selected, is let go by a click on an empty place.
void PasteThinCopy() {
  PasteAndPlace(Coord{0, 0}, Coord{0, 5}, [] {
    Finding("thin pasted wall list", Sorted(WithoutIds(LiveWalls())));
    if (!e2e::ClickTool(kArrowTool)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{3, -3})) return e2e::QuitByMenu();
      Settled([] {
        Finding("thin deselected", SelListCount());
        DrawThickMarquee();
      });
    });
  });
}

void CopyWithThinThenThickMarquee() {
  if (!e2e::ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kMarqueeMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{-1, -1}) || !ClickPlan(Coord{7, 2})) return e2e::QuitByMenu();
      Settled([] {
        Menu(kCopyItem, "copy");
        Settled([] {
          Finding("thin copied range", ClipStoryRange());
          PasteThinCopy();
        });
      });
    });
  });
}

// A wall on story 0 and one on a new story above it, the second story current.
void DrawWallsOnTwoStories() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{0, 0}) || !ClickPlan(Coord{6, 0})) return e2e::QuitByMenu();
      Settled([] {
        tb::AnswerModal(kNewStoryAlert, {tb::ClickItem(1)});
        if (!e2e::ScriptSubmenuChoice(kViewMenu, kStoriesItem, kStoryMenu, kGoUpItem)) Finding("no go up item", "");
        Settled([] {
          if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
          Then([] {
            if (!ClickPlan(Coord{0, 1}) || !ClickPlan(Coord{6, 1})) return e2e::QuitByMenu();
            Settled([] {
              Finding("two stories current", CurStoryInfo().current);
              Finding("two stories wall list", WithoutIds(LiveWalls()));
              CopyWithThinThenThickMarquee();
            });
          });
        });
      });
    });
  });
}

// A wall drawn at 45 degrees and a rotated marquee along it: Copy with nothing selected takes the
// wall, and the picture shows the marquee's square surroundings, not its box in its turned frame.
void CopyInsideRotatedMarquee() {
  if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kWallMethodRef, 1)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{0, 0}) || !ClickPlan(Coord{4, 4})) return e2e::QuitByMenu();
      Settled([] {
        if (!e2e::ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
        Then([] {
          if (!e2e::ClickInfoBoxChoice(kMarqueeMethodRef, 3)) return e2e::QuitByMenu();
          Then([] {
            if (!ClickPlan(Coord{0.5, -1.5}) || !ClickPlan(Coord{5.5, 3.5}) || !ClickPlan(Coord{3.5, 5.5})) {
              return e2e::QuitByMenu();
            }
            Settled([] {
              Finding("rotated marquee kind", CurMarquee().area.empty == 0 ? CurMarquee().area.kind : -1);
              Menu(kCopyItem, "copy");
              Settled([] {
                NoteClipboard("rotated");
                Finding("rotated plan data", tb::GetScrap(nullptr, tb::FourCC("PLAN"), nullptr));
                e2e::QuitByMenu();
              });
            });
          });
        });
      });
    });
  });
}

// The wall's ends by its nodes as "x,y-x,y" ("?" for a wall index that is not a live wall).
std::string WallEnds(int32_t index) {
  if (index < 1 || index > GetElemCount(kWallType, nullptr, false)) return "?";
  Wall w;
  std::memcpy(&w, GetElemRec(kWallType, index), sizeof w);
  if (w.head.state <= 0) return "?";
  Node a{}, b{};
  const int32_t nodes = GetElemCount(kNodeType, nullptr, false);
  if (w.begNode >= 1 && w.begNode <= nodes) std::memcpy(&a, GetElemRec(kNodeType, w.begNode), sizeof a);
  if (w.endNode >= 1 && w.endNode <= nodes) std::memcpy(&b, GetElemRec(kNodeType, w.endNode), sizeof b);
  char t[96];
  std::snprintf(t, sizeof t, "%.2f,%.2f-%.2f,%.2f", a.pos.x, a.pos.y, b.pos.x, b.pos.y);
  return t;
}

// The plan's walls, doors and dimension points by what they are, not by their indexes or ids: each
// door with its place in its wall and that wall's ends, each dimension point with the ends of the
// wall it measures and the measured point; the attribute blocks as fingerprints.
void NoteDrawing(const std::string& key) {
  std::string walls;
  for (int32_t i = 1; i <= GetElemCount(kWallType, nullptr, false); ++i) {
    if (GetElemRec(kWallType, i)->state > 0) walls += WallEnds(i) + " ";
  }
  Finding(key + " walls", Sorted(walls));
  std::string doors;
  for (int32_t i = 1; i <= GetElemCount(kDoorType, nullptr, false); ++i) {
    Door d;
    std::memcpy(&d, GetElemRec(kDoorType, i), sizeof d);
    if (d.head.state <= 0) continue;
    // The first opening of a wall names it as minus its index.
    char t[160];
    std::snprintf(t, sizeof t, "%d@%.2f/%.2f/%.2f-in-%s", d.kind, d.pos, d.width, d.height,
                  d.ownerLink < 0 ? WallEnds(-d.ownerLink).c_str() : "?");
    doors += std::string(t) + " ";
  }
  Finding(key + " doors", Sorted(doors));
  std::string points;
  for (int32_t i = 1; i <= GetElemCount(kDimElemType, nullptr, false); ++i) {
    DimElem p;
    std::memcpy(&p, GetElemRec(kDimElemType, i), sizeof p);
    if (p.head.state <= 0) continue;
    char t[160];
    std::snprintf(t, sizeof t, "%.3f,%.3f-on-%s", p.measuredPt.x, p.measuredPt.y,
                  KindToTypeCode(p.ref.kind) == kWallType ? WallEnds(p.ref.index).c_str() : "?");
    points += std::string(t) + " ";
  }
  Finding(key + " dimension points", Sorted(points));
  Finding(key + " dimensions", e2e::CountLiveElems(kDimType));
  std::string attrs;
  for (AttrKind k = 1; k <= kAttrKindCount; ++k) attrs += "attr" + std::to_string(k) + "=" + Fingerprint(Bytes(GetAttrBlockHdl(k))) + " ";
  Finding(key + " attributes", attrs);
}

// Two walls, a door in the first and a dimension of it; the marquee drawn around them with nothing
// selected; Copy; File > New; Paste where they were.
void CopyDrawingIntoNewPlan() {
  if (!e2e::ClickTool(kMarqueeTool)) return e2e::QuitByMenu();
  Then([] {
    if (!e2e::ClickInfoBoxChoice(kMarqueeMethodRef, 2)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{-1, -2}) || !ClickPlan(Coord{6, 5})) return e2e::QuitByMenu();
      Settled([] {
        NoteDrawing("drawn");
        Menu(kCopyItem, "copy");
        Settled([] {
          NoteDrawing("copied");
          tb::AnswerModal(kSaveQuestion, {tb::ClickItem(kDontSave)});
          if (!e2e::ScriptMenuChoice(kFileMenu, kNewItem)) Finding("no new item", "");
          Settled([] {
            NoteDrawing("new plan");
            PasteAndPlace(Coord{0, 0}, Coord{0, 0}, [] {
              e2e::NoteModals();
              NoteDrawing("pasted");
              e2e::QuitByMenu();
            });
          });
        });
      });
    });
  });
}

void DrawWallsDoorAndDimension() {
  e2e::PlaceOpeningInWall(kDoorTool, [] {
    if (!e2e::ClickTool(kWallTool)) return e2e::QuitByMenu();
    Then([] {
      if (!ClickPlan(Coord{5, 0}) || !ClickPlan(Coord{5, 4})) return e2e::QuitByMenu();
      Settled([] {
        if (!e2e::ClickTool(kDimTool)) return e2e::QuitByMenu();
        Then([] {
          if (!ClickPlan(Coord{0, 0}) || !e2e::DoubleClickPlan(Coord{5, 0}) || !ClickPlan(Coord{2.5, -1})) {
            return e2e::QuitByMenu();
          }
          Then([] {
            e2e::PressKey(27);
            Settled(CopyDrawingIntoNewPlan);
          });
        });
      });
    });
  });
}

class ClipboardProgram : public e2e::ProgramTest {};

TEST_F(ClipboardProgram, CopyAndCutWithNothingSelectedTakeTheElementsInsideTheMarquee) {
  const e2e::RunResult r = Run(DrawTwoWallsForMarquee);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("marquee walls"), 2) << r.Describe();
  ASSERT_EQ(r.Int("marquee drawn"), 1) << r.Describe();
  ASSERT_EQ(r.Int("marquee selected"), 0) << r.Describe();
  // Copy took what the marquee holds without selecting it and without changing the plan.
  EXPECT_GT(r.Int("marquee copied plan data"), 0) << "Copy with a marquee and no selection copies\n" << r.Describe();
  EXPECT_EQ(r.Get("marquee copied plan header"), "3 0") << r.Describe();
  EXPECT_EQ(r.Get("marquee copied picture comments"), "-886 -888=4 ") << r.Describe();
  EXPECT_EQ(r.Int("marquee copied selected"), 0) << r.Describe();
  EXPECT_EQ(r.Get("marquee copied image"), r.Get("marquee image")) << r.Describe();
  // Cut with the same marquee and nothing selected takes the wall inside it out, and only that one.
  EXPECT_EQ(r.Int("marquee cut walls"), 1) << r.Describe();
  EXPECT_EQ(WithoutIds(r.Get("marquee cut wall list")), "0:0.00,4.00-6.00,4.00 ") << r.Describe();
  EXPECT_EQ(r.Int("marquee cut selected"), 0) << r.Describe();
  // The clipboard held the lower wall alone: the paste adds one copy of it, 2 m up.
  EXPECT_EQ(r.Int("marquee pasted walls"), 2) << r.Describe();
  EXPECT_EQ(WithoutIds(r.Get("marquee pasted wall list")), "0:0.00,4.00-6.00,4.00 0:0.00,2.00-6.00,2.00 ")
      << r.Describe();
}



TEST_F(ClipboardProgram, TheThickMarqueeCopiesAndCutsOnEveryStory) {
  const e2e::RunResult r = Run(DrawWallsOnTwoStories);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("two stories wall list"), "0:0.00,0.00-6.00,0.00 1:0.00,1.00-6.00,1.00 ") << r.Describe();
  ASSERT_EQ(r.Int("two stories current"), 1) << r.Describe();
  // The thin marquee copies the current story alone, and its copy pastes onto that story.
  EXPECT_EQ(r.Get("thin copied range"), "1 1") << r.Describe();
  EXPECT_EQ(r.Get("thin pasted wall list"),
            "0:0.00,0.00-6.00,0.00 1:0.00,1.00-6.00,1.00 1:0.00,6.00-6.00,6.00 ") << r.Describe();
  ASSERT_EQ(r.Int("thin deselected"), 0) << r.Describe();
  // The thick one copies both stories' walls inside it, the plan and the selection unchanged.
  const std::string all = r.Get("thin pasted wall list");
  EXPECT_EQ(r.Get("thick copied range"), "0 1") << r.Describe();
  EXPECT_EQ(r.Get("thick copied walls sorted"), all) << r.Describe();
  EXPECT_EQ(r.Int("thick copied selected"), 0) << r.Describe();
  EXPECT_EQ(r.Get("thick copied picture comments"), "-886 -888=4 ") << r.Describe();
  // Cut takes both out (the wall outside the marquee stays) and leaves nothing selected.
  EXPECT_EQ(r.Get("thick cut walls sorted"), "1:0.00,6.00-6.00,6.00 ") << r.Describe();
  EXPECT_EQ(r.Get("thick cut range"), "0 1") << r.Describe();
  EXPECT_EQ(r.Int("thick cut selected"), 0) << r.Describe();
  // Paste brings both back, each on its own story.
  EXPECT_EQ(r.Get("thick pasted walls sorted"), all) << r.Describe();
}

TEST_F(ClipboardProgram, ARotatedMarqueesCopyShowsItsSurroundings) {
  const e2e::RunResult r = Run(CopyInsideRotatedMarquee);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("rotated marquee kind"), 2) << r.Describe();
  EXPECT_GT(r.Int("rotated plan data"), 0) << r.Describe();
  // The marquee's corners span 7 m both ways: the picture is square (its box in its turned frame is
  // 7.07 m by 2.83 m).
  const std::string frame = r.Get("rotated picture frame");
  const size_t x = frame.find('x');
  ASSERT_NE(x, std::string::npos) << r.Describe();
  const double h = std::atof(frame.substr(0, x).c_str()), w = std::atof(frame.substr(x + 1).c_str());
  ASSERT_GT(h, 0) << r.Describe();
  EXPECT_NEAR(w / h, 1.0, 0.05) << frame << "\n" << r.Describe();
}

TEST_F(ClipboardProgram, WallsWithADoorAndTheirDimensionCopyIntoANewPlan) {
  const e2e::RunResult r = Run(DrawWallsDoorAndDimension);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Get("drawn walls"), "0.00,0.00-5.00,0.00 5.00,0.00-5.00,4.00 ") << r.Describe();
  ASSERT_FALSE(r.Get("drawn doors").empty()) << r.Describe();
  ASSERT_EQ(r.Int("drawn dimensions"), 1) << r.Describe();
  // The copy leaves the source's attribute lists as they were.
  EXPECT_EQ(r.Get("copied attributes"), r.Get("drawn attributes")) << r.Describe();
  EXPECT_EQ(r.Get("new plan walls"), "") << r.Describe();
  // The new plan holds the same walls, the door in the same wall at the same place, and the
  // dimension measuring the pasted wall's ends.
  EXPECT_EQ(r.Get("pasted walls"), r.Get("drawn walls")) << r.Describe();
  EXPECT_EQ(r.Get("pasted doors"), r.Get("drawn doors")) << r.Describe();
  EXPECT_EQ(r.Int("pasted dimensions"), 1) << r.Describe();
  EXPECT_EQ(r.Get("pasted dimension points"), r.Get("drawn dimension points")) << r.Describe();
  EXPECT_EQ(r.Get("pasted dimension points"), "0.000,0.000-on-0.00,0.00-5.00,0.00 5.000,0.000-on-0.00,0.00-5.00,0.00 ")
      << r.Describe();
}

TEST_F(ClipboardProgram, ElementsCopiedInOnePlanArePastedIntoANewPlan) {
  const e2e::RunResult r = Run(DrawAndCopyIntoNewPlan);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("source walls"), 1) << r.Describe();
  EXPECT_GT(r.Int("source plan data"), 0) << r.Describe();
  EXPECT_EQ(r.Int("new plan walls"), 0) << "File > New gave an empty plan\n" << r.Describe();
  EXPECT_GT(r.Int("new plan plan data"), 0) << "the clipboard outlives the plan\n" << r.Describe();
  EXPECT_EQ(r.Int("pasted in new plan walls"), 1) << r.Describe();
  EXPECT_EQ(r.Int("pasted in new plan columns"), 1) << r.Describe();
  // The same wall, where it was drawn (its unique id is the new plan's).
  const std::string pasted = r.Get("pasted in new plan wall list");
  const std::string source = r.Get("source wall list");
  EXPECT_EQ(pasted.substr(0, pasted.find('#')), source.substr(0, source.find('#'))) << r.Describe();
}

TEST_F(ClipboardProgram, CopyPasteUndoCutAndPasteOnAnotherStory) {
  const e2e::RunResult r = Run(DrawWallAndColumn);
  EXPECT_TRUE(r.exited && r.exitStatus == 0) << r.Describe();
  ASSERT_EQ(r.Int("selected walls"), 1) << r.Describe();
  ASSERT_EQ(r.Int("selected columns"), 1) << r.Describe();
  EXPECT_LT(r.Int("selected plan data"), 0) << "nothing on the clipboard yet\n" << r.Describe();

  // Copy: the plan unchanged, plan data on the clipboard.
  EXPECT_GT(r.Int("copied plan data"), 0) << r.Describe();
  EXPECT_EQ(r.Get("copied image"), r.Get("selected image")) << "Copy changes nothing in the plan\n" << r.Describe();
  // Beside the plan data (file type 3, from a floor plan) a picture of the metafile kind whose first
  // comments are the copied box and the mark of a drawing pasted through its plan data, then the
  // drawing of the wall and the column.
  EXPECT_EQ(r.Get("copied plan header"), "3 0") << r.Describe();
  EXPECT_GT(r.Int("copied picture"), 24 + 88) << r.Describe();
  EXPECT_EQ(r.Int("copied picture kind"), 1) << r.Describe();
  EXPECT_EQ(r.Get("copied picture comments"), "-886 -888=4 ") << r.Describe();
  EXPECT_GT(r.Int("copied picture lines"), 3) << r.Describe();

  // Paste: copies of both behind the plan's records, placed 5 m up from where the originals lie.
  EXPECT_EQ(r.Int("pasted walls"), 2) << r.Describe();
  EXPECT_EQ(r.Int("pasted columns"), 2) << r.Describe();
  EXPECT_EQ(WithoutIds(r.Get("selected wall list")), "0:0.00,0.00-6.00,0.00 ") << r.Describe();
  EXPECT_EQ(WithoutIds(r.Get("pasted wall list")), "0:0.00,0.00-6.00,0.00 0:0.00,5.00-6.00,5.00 ") << r.Describe();
  // Each wall has a unique id of its own: the original keeps its id, the copy gets a new one.
  const std::vector<long> before = Ids(r.Get("selected wall list"));
  const std::vector<long> after = Ids(r.Get("pasted wall list"));
  ASSERT_EQ(before.size(), 1u) << r.Describe();
  ASSERT_EQ(after.size(), 2u) << r.Describe();
  EXPECT_GT(before[0], 0) << r.Describe();
  EXPECT_EQ(after[0], before[0]) << r.Describe();
  EXPECT_GT(after[1], 0) << r.Describe();
  EXPECT_NE(after[1], after[0]) << r.Describe();

  // One undo step gives the plan back exactly.
  EXPECT_EQ(r.Int("undone walls"), 1) << r.Describe();
  EXPECT_EQ(r.Int("undone columns"), 1) << r.Describe();
  EXPECT_EQ(r.Get("undone image"), r.Get("copied image")) << "Undo gives back the plan\n" << r.Describe();
  EXPECT_EQ(r.Get("undone wall list"), r.Get("copied wall list")) << r.Describe();

  // Cut removes them, Paste brings them back.
  EXPECT_EQ(r.Int("cut walls"), 0) << r.Describe();
  EXPECT_EQ(r.Int("cut columns"), 0) << r.Describe();
  EXPECT_GT(r.Int("cut plan data"), 0) << r.Describe();
  EXPECT_EQ(r.Int("pasted after cut walls"), 1) << r.Describe();
  EXPECT_EQ(r.Int("pasted after cut columns"), 1) << r.Describe();

  // Paste on the story above: the copies lie on it.
  EXPECT_EQ(r.Int("upstairs story"), 1) << r.Describe();
  EXPECT_EQ(r.Int("pasted upstairs walls"), 2) << r.Describe();
  EXPECT_EQ(r.Get("pasted upstairs column stories"), "0 1 ") << r.Describe();

  // A Cut whose data the clipboard refuses deletes nothing and says so.
  EXPECT_EQ(r.Int("failed cut walls"), 2) << r.Describe();
  EXPECT_EQ(r.Int("failed cut columns"), 2) << r.Describe();
  bool told = false;
  for (const std::string& m : r.All("modal")) told = told || m.find("Nothing was cut") != std::string::npos;
  EXPECT_TRUE(told) << r.Describe();
}

}  // namespace

}  // namespace clipboard_program_test
