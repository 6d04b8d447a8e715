/*
 * Brings the enabled state and texts of the menu items in line with the front window, the
 * selection, the tools and the sharing state. UpdMenusForWindow is the main path: it swaps the
 * Edit menu, lets one updater chosen by window class build the enabled set, then runs a common
 * pass and a last platform step. The rules are applied in order and a later call overrides an
 * earlier one, so broad settings come first and exceptions follow. Small cached values carry
 * results between these steps and from one update to the next; ResetMenuState clears the ones tied
 * to a particular menu bar.
 */
#include "shell/menu_state.h"

#include <cstring>
#include <initializer_list>

#include "attributes/attr_store.h"
#include "base/platform_helpers.h"
#include "base/text_measure.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/resources.h"
#include "base/core_hooks.h"
#include "shell/editor_hooks.h"
#include "shell/standin_commands.h"
#include "shell/main_loop.h"
#include "shell/menu_bar.h"
#include "shell/menu_dispatch.h"
#include "tools/loop_tools.h"
#include "plandraw/plan_output.h"
#include "windows/loop_windows.h"
#include "windows/window_updates.h"
#include "windows/window_images.h"
#include "windows/palettes.h"
#include "database/table_reads.h"

namespace {

constexpr size_t kMaxItemText = 255;
constexpr int16_t kCheckMarkChar = 18;
// Stands in for the Quit item's number while the File menu has no items to count.
constexpr int16_t kNoQuitMenuItem = 23;
constexpr uint32_t kAllItems = 0xFFFFFFFFu;
// Differs from the text indexes 9, 10 and 11 that UpdViewItemTexts works with, so the first update
// after a reset writes the texts.
constexpr int16_t kNoViewIndex = -32768;

int16_t gQuitItem = kNoQuitMenuItem;
// Both ids are -1 before the first update and while a text window is in front, and 0 when the undo
// log has no step in that direction.
int16_t gUndoCmdId = -1;
int16_t gRedoCmdId = -1;
// The list 304 index last written to item 2 of menu 133; UpdViewItemTexts skips the writing while
// it is unchanged.
int16_t gViewItem2Index = kNoViewIndex;
uint8_t gDisplayFlag1 = 1;
uint8_t gDisplayOption5 = 0;
TypeSet gDisplayTypes{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
// Carries a tool availability change from PlanTypeUpdater to CommonPass, which redraws the button
// and clears the flag.
bool gToolButtonRedraw = false;

// The text windows' menu takes slot 1, where SwapEditMenu installs it; other ids map by their
// distance from kFirstMenuId. The result is not checked here, because SetMenuItemEnabled and
// SetMenuItemsEnabled ignore a slot outside the table.
int16_t SlotOf(int16_t menuId) {
  if (menuId == kTextEditMenuId) return 1;
  return static_cast<int16_t>(menuId - kFirstMenuId);
}

// Items of a menu on (or off); item 0 is the whole menu.
void Items(int16_t menuId, std::initializer_list<int> items, bool on = true) {
  for (int item : items) SetMenuItemEnabled(static_cast<int16_t>(item), SlotOf(menuId), on);
}
// Items first .. last of a menu.
void ItemRange(int16_t menuId, int first, int last, bool on = true) {
  for (int item = first; item <= last; ++item) SetMenuItemEnabled(static_cast<int16_t>(item), SlotOf(menuId), on);
}
void Whole(int16_t menuId, bool on) { SetMenuItemsEnabled(SlotOf(menuId), kAllItems, on); }
// Every item but 1 and 2 (the Window menu's fixed items).
void AllButFirstTwo(int16_t menuId) {
  Whole(menuId, true);
  Items(menuId, {1, 2}, false);
}

// An index of 0 or less gives an empty string without a resource call, since the buffer starts out
// empty.
std::string ListText(int16_t list, int16_t index) {
  char buf[256];
  buf[0] = '\0';
  if (index > 0) tb::getindstring(buf, list, index);
  return buf;
}

void Bounded(std::string& s) {
  if (s.size() > kMaxItemText) s.resize(kMaxItemText);
}

// Works by menu id and not by slot, so it can also write to an Edit menu that is out of the bar at
// the moment. Item 0, items past the end and missing menus are ignored. The text is taken by value
// so that it can be cut here.
void SetItemText(int16_t menuId, int16_t item, std::string text) {
  tb::MenuHandle m = FindMenuById(menuId);
  if (m == nullptr || item < 1 || item > tb::CountMItems(m)) return;
  Bounded(text);
  tb::setmenuitemtext(m, item, text.c_str());
}

// Gives 0 for a missing menu as well as for an empty one, so callers need no separate test.
int16_t CountItems(int16_t menuId) {
  tb::MenuHandle m = FindMenuById(menuId);
  return m != nullptr ? tb::CountMItems(m) : 0;
}

// True while the main loop waits for a first or further point, or while a text is being typed
// (textInput 3). PlanTypeUpdater then offers the reduced InputSet.
bool PointInputRuns() {
  const MainLoopState& loop = LoopState();
  return loop.firstPointInput != 0 || loop.furtherPointInput != 0 || LoopTools().textInput == 3;
}

uint8_t ShareState() { return GetCoreHooks().shareMode(); }
bool Connected() { return ShareState() == 'C'; }

// The names of the story keys for the undo texts: the story's name (its number when it has none and
// the plan has other stories; nothing in a plan of one story, where the place says nothing), a
// section's window title, "***" for a key that names nothing.
std::string StepPlaceName(int16_t key) {
  char name[256] = {0};
  // Section keys start at kFirstSectionKey and are answered from the section's window; smaller
  // keys are looked up among the plan's stories.
  if (key >= kFirstSectionKey) {
    if (FindCutPlaneOfWin(key, name) != nullptr && name[0] != '\0') return name;
    return "***";
  }
  const StoryInfo& info = PlanStoryInfo();
  StoryEntry entry{};
  // The counter is wider than the story number, so the loop also ends when the last story is the
  // highest 16-bit value.
  for (int32_t story = info.first; story <= info.last; ++story) {
    if (!GetStoryEntry(info, static_cast<int16_t>(story), &entry) || entry.key != key) continue;
    // The length is bounded because a name may fill its field with no terminating zero.
    if (entry.name[0] != '\0') return std::string(entry.name, strnlen(entry.name, sizeof entry.name));
    // With stories 0 to 3, an unnamed story 2 gives "2"; when first and last are equal the result
    // is empty and BuildUndoItemText leaves the place out.
    return info.last > info.first ? std::to_string(story) : std::string();
  }
  return "***";
}

// Does nothing unless the shared project palette is open. It takes away what an updater has
// enabled, so the updaters call it as their last step; called earlier, its menus would be switched
// on again.
void PaletteSet(bool with3D) {
  if (FindPaletteWin(kSharedProjectPalette) == nullptr) return;
  for (int16_t id : {129, 130, 154, 131, 149, 134, 139, 144}) Whole(id, false);
  if (with3D) Whole(132, false);
  // Menu 134 was switched off as a whole just above, so its title (item 0) has to come back
  // together with item 3.
  Items(134, {0, 3});
  Items(133, {15}, false);
}

// Starts from everything off. A palette that holds the keys, or raw kind 2, gets a few Edit items;
// an empty front gets the File basics. In other cases, such as a reduced update with front kind
// and raw kind both 20, nothing is enabled here.
void NoDocumentSet(int16_t frontKind, int16_t rawKind) {
  SetAllMenusEnabled(false);
  if (PaletteHoldsKeys() || rawKind == 2) {
    Items(130, {0, 5, 6, 7});
    return;
  }
  if (frontKind == 0 || rawKind == 0) {
    Items(129, {0, 1, 2, 10, 11, 12, gQuitItem});
    ItemRange(136, 0, 5);
    if (!Connected()) Items(139, {0, 1});
    // More than two items means that the Window menu lists something after its fixed items.
    if (CountItems(134) > 2) AllButFirstTwo(134);
  }
}

// The set for a running input: everything is switched off and just the items that may be used in
// the middle of an input come back.
void InputSet() {
  SetAllMenusEnabled(false);
  if (FrontClass() == 2) return;
  const LoopToolState& tools = LoopTools();
  // The transform items are held back while the info box has the keys.
  if (tools.transformInput && !tools.infoBoxHoldsKeys) Items(130, {0, 22, 23, 24, 28});
  // While a handle is edited the set ends here, so the display, window and zoom rules below do not
  // apply.
  if (tools.handleEdit) return;
  // While a text is typed its settings can be changed (Options item 22 goes to the typed text).
  // The Edit menu's clipboard items for the typed text are left off for now.
  if (tools.textInput == 3) Items(131, {0, 19, 22});
  Items(131, {0, 1, 4, 5});
  ItemRange(131, 9, 15);
  Whole(137, true);
  Whole(141, true);
  Items(133, {0, 1, 2, 15});
  ItemRange(133, 6, 11);
  Items(134, {0, 1});
  Items(135, {0, 1, 3, 4, 5});
  const int16_t kind = CurWinKind();
  if (kind == 20 || kind == 22) Items(135, {2, 6, 7});
  PaletteSet(false);
}

// Builds the Undo or Redo item from the log entry next to the position.
void UndoRedoItem(int16_t which) {
  const UndoLogRec& log = CurUndoLog();
  UndoEntry entry{};
  bool have = false;
  if (which == 1) have = log.count > 0 && log.position > 1 && GetUndoEntry(log.position - 1, &entry);
  else have = log.count > log.position && GetUndoEntry(log.position, &entry);
  const int16_t cmd = have ? entry.cmdId : 0;
  SetItemText(130, which, BuildUndoItemText(cmd, have ? entry.storyKey : 0, have && entry.value == 1, which));
  // The item is only ever disabled here; with a step at hand it keeps the enabled state that the
  // caller set for all menus.
  if (!have) Items(130, {which}, false);
  (which == 1 ? gUndoCmdId : gRedoCmdId) = cmd;
}

// Section windows whose drafting elements the marquee's edits reach.
bool SectionHasDrafting() {
  for (ElemTypeCode t : {kLabelType, kDimType, kAngDimType, kElDimType, kWordType, kHatchType, kLineType, kArcType,
                         kCircType, kSplineType, kHotType, kPictObjType}) {
    if (CountOf(t) > 0) return true;
  }
  return false;
}

// Works in two opposite ways. A running input and the calculation windows start from everything
// off and add items, then return. The drawing windows start from everything on and lose items rule
// by rule, so a new rule there must say what to dim.
void PlanTypeUpdater(bool hasPlan) {
  const int16_t kind = CurWinKind();
  if (PointInputRuns()) {
    InputSet();
    // Palettes and info box stay off during the input; the next update of a drawing window without
    // an input switches them on again below.
    EnablePalettes(false);
    EnableInfoBoxEdit(false);
    return;
  }
  if (kind == 23 || kind == 24) {
    // The calculation windows.
    SetAllMenusEnabled(false);
    if (!hasPlan || kind == 23) {
      Items(129, {1, 2});
      if (!Connected()) Items(139, {0, 1});
    }
    Items(129, {0, 4, 7, 10, 11, 12, 20, 21, gQuitItem});
    if (kind != 23) Items(129, {6});
    ItemRange(136, 0, 5);
    Items(130, {0, 6, 9});
    Items(131, {0, 2, 5, 6, 19});
    ItemRange(131, 9, 15);
    Whole(137, true);
    if (hasPlan) Items(149, {0, 1, 2, 4, 5});
    Items(133, {0, 1, 2, 15});
    ItemRange(133, 6, 12);
    Whole(134, true);
    if (kind == 24) Items(135, {0, 1, 4});
    // Kind 23 shares the list above and then gives back the items that do not apply to it, so this
    // has to follow the enabling.
    if (kind == 23) {
      Items(130, {9}, false);
      Items(131, {5, 6}, false);
      Items(133, {15}, false);
    }
    PaletteSet(false);
    return;
  }
  EnablePalettes(true);
  EnableInfoBoxEdit(true);
  SetAllMenusEnabled(true);
  uint8_t anySel = 0, anyEditable = 0, grouped = 0, groupedEditable = 0, groupSpecial = 0;
  // One pass over the selection delivers the flags that the rules below test, and the index of the
  // last selected element for Options item 22.
  const int32_t lastIndex = GetSelSummary(&anySel, &anyEditable, nullptr, &grouped, &groupedEditable, &groupSpecial);
  // Off for the drawing windows in general; the kind 22 branch at the end switches it on again.
  Items(133, {4}, false);
  // The redraw is left to CommonPass, so the button is drawn once, after the menus have been
  // settled.
  if (SetToolsForWinKind(kind, true)) gToolButtonRedraw = true;
  UndoRedoItem(1);
  UndoRedoItem(2);
  // A drawn marquee stands in for a selection: Edit item 6 stays on with nothing selected, and
  // fewer Edit items are dimmed when nothing editable is selected.
  const bool marquee = ToolCode() == kMarqueeTool && IsMarqueeDrawn();
  if (!anySel) {
    Items(131, {21}, false);
    // With nothing selected the item opens the current tool's default settings; the arrow and the
    // marquee have none, so there it has nothing to work on.
    const int16_t tool = BaseTool(ToolCode());
    if (tool == kArrowTool || tool == kMarqueeTool) Items(131, {22}, false);
    if (!marquee) Items(130, {6}, false);
  }
  if (!anyEditable) {
    Items(147, {2, 3}, false);
    if (marquee) {
      // In a section window the marquee's edits need drafting elements; where there are none the
      // whole group of edits goes off, otherwise just items 18 and 19.
      if (kind == 22 && !SectionHasDrafting()) Items(130, {17, 18, 19, 20, 23, 24, 25, 26, 27, 29}, false);
      else Items(130, {18, 19}, false);
    } else {
      Items(147, {1}, false);
      Items(130, {5, 8, 17, 18, 19}, false);
      ItemRange(130, 22, 29, false);
    }
  }
  if (anyEditable && kind == 22) {
    int32_t entries = CountSelEntries(nullptr);
    uint8_t allOpenings = 0;
    // The test on the selection's content is made for fewer than 100 entries; a larger selection
    // keeps these items enabled.
    if (entries < 100 && IsSelOnlyVirtSy(&allOpenings)) {
      Items(130, {23, 24, 26, 27, 18, 19, 20}, false);
      if (!allOpenings) Items(130, {17, 25, 29}, false);
    }
  }
  if (kind != 20) Items(130, {13}, false);
  const bool wallsOrColumns = CountOf(kWallType) > 0 || CountOf(kColuType) > 0;
  // In the floor plan items 2 and 3 of menu 147 need a roof and also a wall or column. CommonPass
  // applies the same condition to all windows.
  if (kind == 20 && (!wallsOrColumns || CountOf(kNewRoofType) == 0)) Items(147, {2, 3}, false);
  // No add-on claims Edit item 15 yet.
  Items(130, {15}, false);
  SetItemText(154, 2, ListText(304, groupSpecial ? 12 : 13));
  // Options item 22: the settings of the last selected element.
  SelItem last{};
  const bool haveList = CurSelList().items != nullptr;
  if (!haveList) {
    Items(131, {22}, false);
  } else if (lastIndex > 0 && GetSelItem(lastIndex, &last)) {
    int16_t sub = 0;
    const int16_t tool = KindToTool(&last, &sub);
    if (last.kind == kSelKindSpecial || tool == kArrowTool) Items(131, {22}, false);
  } else if (lastIndex == 0 && GetSelItem(GetLastSelInd(), &last)) {
    int16_t sub = 0;
    if (KindToTool(&last, &sub) == kMarqueeTool) Items(131, {22}, false);
  }
  if (!Set3DProjForWin(CurWin())) Items(132, {5}, false);
  if (kind == 21 || kind == 22) Items(132, {2, 16}, false);
  if (GetEditorHooks().noLinkedViews()) Items(150, {2}, false);
  // The arrangement menu.
  if (kind == 21) {
    Whole(154, false);
  } else {
    if (!anyEditable) Items(154, {1, 2, 6, 10}, false);
    if (!anySel) Items(154, {7}, false);
    if (AreGroupsSuspended()) Items(154, {1, 2}, false);
    if (!groupedEditable) Items(154, {2}, false);
    // Comes last on purpose: for a special group item 2 is switched on again even if one of the
    // two rules above dimmed it.
    if (groupSpecial) Items(154, {2});
  }
  // The shared project.
  const uint8_t state = ShareState();
  if (state == 'C' || state == 'V') Items(139, {1}, false);
  if (state != 'C') Items(139, {2}, false);
  if (state != 'C' && state != 'V') Items(139, {3, 4, 10, 11}, false);
  // Item 8 stays on in state 'C' alone, and there only until the project is done.
  if (!(state == 'C' && !GetEditorHooks().isProjectDone())) Items(139, {8}, false);
  if (!(state == 'C' && GetEditorHooks().isCurMemberAdmin() && GetCoreHooks().curMemberId() != 0)) Items(153, {2, 3}, false);
  if ((FindPaletteWin(kSharedProjectPalette) != nullptr)) {
    for (int16_t id : {129, 130, 154, 132, 149, 134, 139, 144}) Whole(id, false);
    // The range leaves out item 0, so the menu's title stays enabled for items 2, 8 and 16, which
    // come back next.
    ItemRange(131, 1, 31, false);
    Items(131, {2, 8, 16});
    Items(138, {1}, false);
    Items(133, {15}, false);
    // The palette's set is final: the locking and window kind rules below are not applied to it.
    return;
  }
  if (state == 'V') {
    Items(129, {3}, false);
    Whole(130, false);
    Items(130, {6, 9, 10});
    Whole(154, false);
    Items(133, {15}, false);
  }
  if (state == 'C' && !GetEditorHooks().isShareReadOnly()) {
    const StoryInfo& info = PlanStoryInfo();
    StoryEntry entry{};
    // The lock is looked up by the story's key, not by its number, and the rule applies to the
    // floor plan alone. A story entry that cannot be read counts as not locked.
    const bool storyLocked = kind == 20 && GetStoryEntry(info, info.current, &entry) && GetEditorHooks().isStoryLockedForMe(entry.key);
    // A section window is read only to a member while its marker belongs to another member: asked
    // each time (by the window's one story, its section number), so a marker taken or given back
    // shows at once.
    LoopWin().sectionForeign = kind == 22 && GetEditorHooks().isStoryLockedForMe(CurStoryInfo().current);
    if (storyLocked || LoopWin().sectionForeign) {
      Items(130, {7}, false);
      Items(129, {3}, false);
    }
  }
  if (kind != 20) {
    if (!hasPlan) Whole(149, false);
    if (kind != 22) {
      Items(130, {10}, false);
      Items(135, {6, 7}, false);
    }
    if (kind == 21) {
      Items(131, {1, 8, 16, 17}, false);
      for (int16_t id : {140, 138, 146}) Whole(id, false);
      Items(129, {3, 8, 17, 18}, false);
      if (hasPlan) Items(129, {1, 2}, false);
    }
    if (kind == 22) {
      Items(129, {1, 2, 8}, false);
      Items(131, {1, 16}, false);
      Whole(138, false);
      // Overrides the general dimming of this item near the top; UpdViewItemTexts gives it its
      // text for section windows.
      Items(133, {4});
    }
  }
}

// Starts from everything off, and the palettes come on. Whole menus are enabled before their
// single items are dimmed, an order that has to be kept.
void ThreeDUpdater(bool hasPlan) {
  const int16_t kind = CurWinKind();
  EnablePalettes(true);
  SetAllMenusEnabled(false);
  Items(129, {0, 4, 7, 10, 11, 12, 17, 18, 20, 21, gQuitItem});
  // File items 1 and 2 are withheld when a plan is open and the front window is of kind 28;
  // otherwise they are offered, with the sharing item following the connection.
  if (!(hasPlan && kind == 28)) {
    Items(129, {1, 2});
    if (!Connected()) Items(139, {0, 1});
  }
  ItemRange(136, 0, 5);
  Items(130, {0, 9});
  if (IsMarqueeDrawn()) Items(130, {6});
  if (Select3DOn() && kind == 27) {
    Items(130, {10});
    // The element edits need the 3D selection to be on in a window of kind 27 and at least one
    // matching selected entry.
    if (FindSelEntry(false, false, false) > 0) {
      Items(130, {17});
      ItemRange(130, 22, 29);
      Items(131, {22});
    }
  }
  Items(131, {0, 1, 19});
  ItemRange(131, 8, 15);
  for (int16_t id : {137, 140, 141, 132}) Whole(id, true);
  if (!Set3DProjForWin(CurWin())) Items(132, {5}, false);
  if (kind == 28) Items(132, {2, 16}, false);
  if (hasPlan) Items(149, {0, 1, 2, 4, 5});
  Items(133, {0, 1, 2});
  ItemRange(133, 6, 12);
  Whole(134, true);
  Items(135, {0, 1, 4});
  PaletteSet(true);
}

// Starts from everything off and adds items by window kind. It addresses the text windows' own
// Edit menu, which SwapEditMenu must already have put into slot 1.
void TextUpdater(bool hasPlan) {
  const int16_t kind = CurWinKind();
  SetAllMenusEnabled(false);
  Items(129, {0, 4, 10, 11, 12, 20, 21, gQuitItem});
  const bool scriptWin = kind == 45 || kind == 46 || kind == 47 || kind == 48 || kind == 49 || kind == 51;
  if (!(hasPlan && scriptWin)) {
    Items(129, {1, 2});
    if (!Connected()) Items(139, {0, 1});
  }
  ItemRange(136, 0, 5);
  if (kind == 37 || kind == 38 || kind == 40) Items(129, {7});
  else if (kind != 39) Items(129, {6, 7});
  if (kind == 40) Items(kTextEditMenuId, {0, 6, 9});
  else Items(kTextEditMenuId, {0, 5, 6, 7, 8, 9});
  SetItemText(kTextEditMenuId, 1, BuildUndoItemText(0, 0, false, 1));
  // A text of "-" makes the Menu Manager show a dividing line, so text windows have no Redo item.
  SetItemText(kTextEditMenuId, 2, "-");
  if (kind != 40 && TextWinCanUndo()) Items(kTextEditMenuId, {1});
  // The plan's undo log does not apply to typed text, so the ids of an earlier plan window must
  // not remain.
  gUndoCmdId = -1;
  gRedoCmdId = -1;
  Items(131, {0, 1, 19});
  ItemRange(131, 8, 15);
  for (int16_t id : {137, 140, 141}) Whole(id, true);
  if (kind == 45 || kind == 46) {
    Whole(132, true);
    if (!Set3DProjForWin(CurWin())) Items(132, {5}, false);
    Items(132, {2, 16}, false);
  }
  if (hasPlan) Items(149, {0, 1, 2, 4, 5});
  Items(133, {0, 1});
  if (kind == 37 || kind == 38) Items(133, {2});
  AllButFirstTwo(134);
  Items(kTextEditMenuId, {0, 11, 13, 14, 16, 17, 19});
  if ((kind >= 44 && kind <= 48) || kind == 51) Items(kTextEditMenuId, {21, 22});
  if ((kind >= 45 && kind <= 48) || kind == 51) Items(kTextEditMenuId, {24});
  if (kind == 45 || kind == 46) Items(kTextEditMenuId, {25});
  if (Connected()) {
    if (kind == 39) Items(139, {0, 10, 11});
    if (kind == 40) {
      Items(139, {0, 10});
      // Item 6 needs a member id other than 0; CommonPass picks the item's text by the same test.
      if (GetCoreHooks().curMemberId() != 0) Items(139, {6});
    }
  }
  PaletteSet(false);
}

void PictureUpdater(bool hasPlan) {
  const int16_t kind = CurWinKind();
  SetAllMenusEnabled(false);
  Items(129, {0, 1, 2, 4, 6, 7, 10, 11, 12, 20, 21, gQuitItem});
  if (!Connected()) Items(139, {0, 1});
  ItemRange(136, 0, 5);
  Items(130, {0, 6, 9});
  if (kind == 31) {
    Items(130, {7});
    if (Is3DOrPictWin(CurWin())) Items(130, {5, 8});
    else Items(130, {6}, false);
  }
  Items(131, {0, 1, 19});
  ItemRange(131, 8, 15);
  for (int16_t id : {137, 140, 141}) Whole(id, true);
  const int16_t linked = Get3DWinKindFor(CurWin());
  // The 3D menu is offered for a picture that has a linked 3D window kind, and that kind, not the
  // picture's own, decides about items 2 and 16.
  if (linked != 0 && kind != 31) {
    Whole(132, true);
    if (!Set3DProjForWin(CurWin())) Items(132, {5}, false);
    if (linked == 28) Items(132, {2, 16}, false);
  }
  if (hasPlan) Items(149, {0, 1, 2, 4, 5});
  Items(133, {0, 1});
  AllButFirstTwo(134);
  PaletteSet(false);
}

// Handles kind 50 apart from the other dialog windows: it gets the 3D menu, and with a plan open
// it does not offer File items 1 and 2.
void DialogUpdater(bool hasPlan) {
  const int16_t kind = CurWinKind();
  SetAllMenusEnabled(false);
  Items(129, {0, 4, 10, 11, 12, gQuitItem});
  if (kind == 50) {
    if (!hasPlan) {
      Items(129, {1, 2});
      if (!Connected()) Items(139, {0, 1});
    }
    Items(129, {6, 7});
    Whole(132, true);
    if (!Set3DProjForWin(CurWin())) Items(132, {5}, false);
    Items(132, {2, 16}, false);
  } else {
    if (kind == 57) Items(129, {0, 1, 2, 20, 21});
    else Items(129, {0, 1, 2, 6});
    if (!Connected()) Items(139, {0, 1});
  }
  if (kind != 57) Items(130, {0, 5, 6, 7});
  Items(131, {0, 2, 19});
  ItemRange(131, 8, 15);
  for (int16_t id : {137, 140, 141}) Whole(id, true);
  if (hasPlan) Items(149, {0, 1, 2, 4, 5});
  Items(133, {0, 1});
  AllButFirstTwo(134);
  ItemRange(136, 0, 5);
  PaletteSet(false);
}

// Picks the text for View item 2: index 9 outside sections, and in a section 11 when the lowest
// flag bit is set, otherwise 10. Flags of 3 give 11, and item 4 then takes text 3. Outside
// sections item 4 keeps its old text, as the updaters do not enable it there.
void UpdViewItemTexts() {
  int16_t index = 9;
  if (CurWinKind() == 22) index = (GetEditorHooks().sectionFlags() & 1) != 0 ? 11 : 10;
  if (index != gViewItem2Index) {
    gViewItem2Index = index;
    SetItemText(133, 2, ListText(304, index));
    if (index == 10) SetItemText(133, 4, ListText(304, 4));
    if (index == 11) SetItemText(133, 4, ListText(304, 3));
  }
  if (FindMenuById(133) != nullptr) LoopState().dispatchedFlag = 0;
}

// The commands whose handlers are still stand-ins stay dimmed whatever the rules above enabled.
void DimStandInCommands() {
  int count = 0;
  const StandInCommand* commands = StandInCommands(&count);
  for (int i = 0; i < count; ++i) {
    tb::MenuHandle m = FindMenuById(commands[i].menuId);
    if (m == nullptr) continue;
    const int16_t items = tb::CountMItems(m);
    for (int16_t item = commands[i].firstItem; item <= items; ++item) {
      if (!IsStandInCommand(commands[i].menuId, item, items)) break;
      // Calls the toolbox directly, which passes by the exemption that SetMenuItemEnabled makes
      // for the Special menu.
      tb::DisableItem(m, item);
    }
  }
}

// Finishes what the updater built, so it must run after it. The mask has to be taken before the
// update, otherwise a changed menu title would go unnoticed and the bar would keep its old look.
void CommonPass(uint32_t maskBefore) {
  DimStandInCommands();
  const int16_t kind = CurWinKind();
  const bool wallsOrColumns = CountOf(kWallType) > 0 || CountOf(kColuType) > 0;
  if (!(kind == 20 && wallsOrColumns && CountOf(kNewRoofType) > 0)) Items(147, {2, 3}, false);
  if (FrontClass() == 2) {
    // A 3D window takes both items from its view history, on or off. Other windows just lose them
    // when fewer than two zoom steps are stored.
    Items(133, {9, 10}, GetEditorHooks().has3DViewHistory());
  } else if (ZoomHistoryCount(CurWin()) < 2) {
    Items(133, {9, 10}, false);
  }
  // Sharing state 0 gives text 1. In another state, a member id of 0 gives text 3 and an id of 5
  // gives text 2.
  SetItemText(139, 6, ListText(551, ShareState() == 0 ? 1 : GetCoreHooks().curMemberId() == 0 ? 3 : 2));
  // The updaters switch all menus off or on as a whole; Help comes back here for each of them.
  Whole(kHelpMenuId, true);
  if (FindMenuById(kSpecialMenuId) != nullptr && FindPaletteWin(kSharedProjectPalette) == nullptr) Items(kSpecialMenuId, {5}, false);
  UpdViewItemTexts();
  if (kind != 21 && kind != 24) UseMainLayerSet();
  Items(149, {7, 8});
  tb::MenuHandle slot1 = GetSlotMenu(1);
  // Slot 1 may hold the text windows' menu, whose item 3 is not the Repeat item.
  if (slot1 != nullptr && (*slot1)->menuID == kEditMenuId) {
    bool disabled = false;
    SetItemText(kEditMenuId, 3, BuildRepeatItemText(&disabled));
    if (disabled) Items(kEditMenuId, {3}, false);
  }
  if (GetMenuEnableMask() != maskBefore) DrawMenuBarPlain();
  if (gToolButtonRedraw) RedrawToolButton();
  gToolButtonRedraw = false;
}

// View item 13: in full-screen mode, or with the floor plan in front.
void UpdFullScreenItem() { Items(133, {13}, LoopWin().fullScreen || CurWinKind() == 20); }

// The File item two above Quit carries the recent files: their plans follow Open, the other
// documents item 10, and the item itself is enabled while one of them is.
void UpdRecentFilesItems() { EnableRecentFilesMenu(); }

void PlatformItems() {
  UpdFullScreenItem();
  UpdRecentFilesItems();
  DimStandInCommands();
  emu::SetToolBtnState();
}

}  // namespace

tb::MenuHandle FindMenuById(int16_t menuId) {
  if (menuId == kEditMenuId) return EditMenuHandle();
  if (menuId == kTextEditMenuId) {
    tb::MenuHandle slot1 = GetSlotMenu(1);
    if (slot1 != nullptr && (*slot1)->menuID == kTextEditMenuId) return slot1;
    return GetTextEditMenu();
  }
  const int16_t slot = static_cast<int16_t>(menuId - kFirstMenuId);
  // An empty slot is not an answer: the search goes on with the Menu Manager, which also knows
  // menus outside the table.
  if (slot >= 0 && slot < kMenuSlotCount && GetSlotMenu(slot) != nullptr) return GetSlotMenu(slot);
  return tb::GetMenuHandle(menuId);
}

int16_t QuitItem() { return gQuitItem; }
int16_t UndoCmdId() { return gUndoCmdId; }
int16_t RedoCmdId() { return gRedoCmdId; }
// Handed out by reference so that callers can flip the switch in place. A new value reaches the
// type set with the next UpdToolAfterSel.
uint8_t& DisplayFlag1() { return gDisplayFlag1; }
uint8_t& DisplayOption5() { return gDisplayOption5; }
TypeSet& DisplayTypeSet() { return gDisplayTypes; }

// Leaves the display switches and the type set alone, as they do not depend on the menu bar.
// Forgetting the view index makes the next update write those texts into the new menus.
void ResetMenuState() {
  gQuitItem = kNoQuitMenuItem;
  gUndoCmdId = gRedoCmdId = -1;
  gViewItem2Index = kNoViewIndex;
  gToolButtonRedraw = false;
}

void SetMenuItemEnabled(int16_t item, int16_t slot, bool on) {
  // Items end at 31 because the enable flags of a menu are 32 bits, with bit 0 for the title.
  if (slot < 0 || slot >= kMenuSlotCount || item < 0 || item > 31) return;
  tb::MenuHandle m = GetSlotMenu(slot);
  if (m == nullptr) return;
  // Only the disabling is ignored; enabling an item of the Special menu goes through.
  if (!on && slot == SlotOf(kSpecialMenuId) && FindPaletteWin(kSharedProjectPalette) == nullptr) return;
  if (on) tb::EnableItem(m, item);
  else tb::DisableItem(m, item);
}

void SetMenuItemsEnabled(int16_t slot, uint32_t mask, bool on) {
  if (slot < 0 || slot >= kMenuSlotCount) return;
  tb::MenuHandle m = GetSlotMenu(slot);
  if (m == nullptr) return;
  // The Special menu keeps its items unless palette 1329 is open.
  if (!on && slot == SlotOf(kSpecialMenuId) && FindPaletteWin(kSharedProjectPalette) == nullptr) return;
  int16_t count = tb::CountMItems(m);
  // The limit keeps the shift below 32. With a menu of 3 items and mask 5, items 2 and 0 are set,
  // the title last.
  if (count > 31) count = 31;
  for (int16_t item = count; item >= 0; --item) {
    if ((mask >> item) & 1u) SetMenuItemEnabled(item, slot, on);
  }
}

void SetAllMenusEnabled(bool on) {
  for (int16_t slot = 0; slot < kMenuSlotCount; ++slot) {
    if (GetSlotMenu(slot) != nullptr) SetMenuItemsEnabled(slot, kAllItems, on);
  }
}

uint32_t GetMenuEnableMask() {
  uint32_t mask = 0;
  // The second limit keeps the shift within the 32 bits of the mask. Enabled titles in slots 0 and
  // 3 give 9.
  for (int16_t slot = 0; slot < kMenuSlotCount && slot < 32; ++slot) {
    tb::MenuHandle m = GetSlotMenu(slot);
    if (m != nullptr && tb::IsMenuItemEnabled(m, 0)) mask |= 1u << slot;
  }
  return mask;
}

void DrawMenuBarPlain() {
  // SetFractFonts returns the former setting, so fractional widths are off just for the drawing
  // and come back only if they were on.
  const bool fract = SetFractFonts(false);
  emu::MDrawMenuBar();
  if (fract) SetFractFonts(true);
}

void MarkMenuItem(int16_t menuId, int16_t item, bool on) {
  if (menuId < kFirstMenuId && menuId != kTextEditMenuId) return;
  tb::MenuHandle m = FindMenuById(menuId);
  if (m == nullptr) return;
  tb::SetItemMark(m, item, on ? kCheckMarkChar : 0);
}

void MarkDisplayOption() { MarkMenuItem(131, 5, gDisplayOption5 != 0); }

void SetDigitizerItemText() { SetItemText(129, 15, ListText(304, LoopTools().digitizerOn ? 8 : 7)); }

void SetModifierItemTexts(bool option, bool shift) {
  SetItemText(129, 1, ListText(304, option ? 2 : 1));
  SetItemText(139, 3, ListText(304, option ? 15 : 14));
  // The variants are only set here; released keys do not put them back to 0.
  if (option) OptionVariant() = 1;
  if (shift) ShiftVariant() = 1;
}

// Meant for tools beyond the built-in ones. An empty result for other numbers or a tool without a
// name tells the caller to fall back to its own text.
std::string SetToolItemText(int16_t tool, int16_t index) {
  if (tool <= kBuiltInTools || tool > ToolCount()) return "";
  char name[256] = {0};
  if (!ToolKindName(tool, name) || name[0] == '\0') return "";
  char text[256] = {0};
  tb::getindstring(text, 303, index);
  std::string out(text);
  // The first "^0" gives way to the tool's name: a pattern "^0 Tool" and the name "Lamp" make
  // "Lamp Tool". A pattern without the mark gets the name added at its end.
  const size_t at = out.find("^0");
  if (at != std::string::npos) out.replace(at, 2, name);
  else out += name;
  Bounded(out);
  return out;
}

// Writes Options item 22 and Edit item 9. Item 22 follows the last selected element and falls back
// to the current tool; Edit item 9 follows the current tool.
void UpdToolMenuItems() {
  const int16_t cls = FrontClass();
  const int16_t kind = CurWinKind();
  if (cls == 3) {
    SetItemText(kEditMenuId, 9, ListText(302, 1));
    return;
  }
  int16_t textTool = ToolCode();
  std::string options22;
  // In these windows the drawing tools do not count: the text is that of the arrow and Options
  // item 22 is blank.
  if (cls == 4 || kind == 28 || (kind == 27 && !Select3DOn()) || kind == 24 || kind == 23) {
    textTool = kArrowTool;
    options22 = " ";
  } else {
    int16_t code = ToolCode();
    const int32_t last = GetLastSelInd();
    SelItem entry{};
    if (last > 0 && GetSelItem(last, &entry)) {
      int32_t index = 0;
      code = GetSelElem(entry, 0, &index);
      // Code 406 covers several tools, so for an entry of this kind the actual tool is asked by
      // its index.
      if (code == 406 && entry.kind == kSelKindVirtSy) code = GetVirtSyTool(index);
    }
    int16_t libTool = 0;
    if (code > kBuiltInTools && code <= ToolCount()) {
      // The tool's own number is kept before the code is replaced by its library part kind,
      // because the name lookup below needs it.
      libTool = code;
      code = ToolLibPartKind(code);
    }
    if (code >= 3) {
      // Codes above 400 index list 303 by their remainder, so 406 takes entry 6; the others index
      // list 301 directly.
      if (code > 400) {
        options22 = ListText(303, static_cast<int16_t>(code - 400));
      } else {
        if (libTool != 0 && ToolLibPartKind(libTool) != libTool) options22 = SetToolItemText(libTool, 3);
        if (options22.empty()) options22 = ListText(301, code);
      }
    }
    textTool = ToolCode();
    RedrawToolPalettes();
  }
  if (options22.empty()) options22 = " ";
  SetItemText(131, 22, options22);
  std::string edit9 = textTool > kBuiltInTools ? SetToolItemText(textTool, 4) : ListText(302, textTool);
  if (edit9.empty()) edit9 = ListText(302, 1);
  SetItemText(kEditMenuId, 9, edit9);
}

void UpdToolAfterSel(int16_t previousTool, tb::WindowPtr window) {
  FullTypeSet(&gDisplayTypes);
  if (gDisplayFlag1 == 0) DelFromTypeSet(&gDisplayTypes, 3);
  UpdToolMenuItems();
  const int16_t tool = ToolCode();
  // Without a window, or while the tool change is locked, the working tool is not remembered and
  // cursors and camera palette stay as they are.
  if (window != nullptr && ToolChangeLock() == 0) {
    if (tool != kArrowTool) LastWorkingTool() = tool;
    // Cursors are set again on a change to or from the arrow, and not between two drawing tools.
    if (window == CurWin() && (tool == kArrowTool || previousTool == kArrowTool) && tool != previousTool) {
      SetToolCursors();
    }
    if (previousTool == 26 && tool != previousTool) UpdCameraPalette();
  }
  // True when exactly one of the two tools is the marquee, so a change between other tools leaves
  // it alone.
  if ((tool == kMarqueeTool) != (previousTool == kMarqueeTool)) {
    if (window != CurWin()) {
      EnableMarquee(tool == kMarqueeTool);
    } else if (tool == kMarqueeTool) {
      // The marquee is enabled before it is shown, and in the other branch hidden before it is
      // disabled. For a window other than the current one just the state changes and nothing is
      // drawn.
      EnableMarquee(true);
      ShowMarquee();
    } else {
      HideMarquee();
      EnableMarquee(false);
    }
  }
}

bool SetToolsForWinKind(int16_t kind, bool remember) {
  const bool threeD = kind == 27 && Select3DOn();
  // Other window kinds leave the availability as it was and report no change.
  if (kind != 20 && kind != 21 && kind != 22 && !threeD) return false;
  const int16_t count = ToolCount();
  for (int16_t tool = 1; tool <= count; ++tool) {
    // Each old value is saved before it is overwritten, as the comparison at the end depends on
    // it.
    if (remember) SaveToolAvailability(tool);
    SetToolAvailable(tool, true);
  }
  auto off = [&](int16_t first, int16_t last) {
    // Clipped to the number of tools, so a range may name tools that are not loaded.
    for (int16_t tool = first; tool <= last && tool <= count; ++tool) SetToolAvailable(tool, false);
  };
  if (kind == 22) {
    for (int16_t tool : {14, 19, 25, 26}) SetToolAvailable(tool, false);
  } else if (kind == 21) {
    off(3, 16);
    off(18, 19);
    // Reaches to the last tool, so the tools added after the built-in ones go off too. With the
    // two ranges above, tools 1, 2, 17 and 20 to 24 remain.
    off(25, count);
  } else if (threeD) {
    off(12, 26);
  }
  if (!remember) return false;
  for (int16_t tool = 1; tool <= count; ++tool) {
    if (IsToolAvailable(tool) != WasToolAvailable(tool)) return true;
  }
  return false;
}

void SwapEditMenu() {
  const bool text = FrontClass() == 3;
  tb::MenuHandle want = text ? GetTextEditMenu() : EditMenuHandle();
  tb::MenuHandle have = GetSlotMenu(1);
  // Nothing is touched when the right menu is already in place, which spares a redraw at each
  // update.
  if (want == nullptr || have == want) return;
  // DeleteMenu takes the menu out of the bar but does not release it, so the handle can be
  // inserted again at the next swap.
  if (have != nullptr) tb::DeleteMenu((*have)->menuID);
  SetSlotMenu(1, want);
  // Inserted in front of menu 154, so the replacement appears at the same place in the bar.
  tb::InsertMenu(want, 154);
  UpdToolMenuItems();
  // Drawn at once, because a swap between two enabled menus leaves the enable mask equal and
  // CommonPass would not redraw.
  DrawMenuBarPlain();
}

std::string BuildUndoItemText(int16_t cmdId, int16_t storyKey, bool multi, int16_t which) {
  std::string text;
  if (which > 0) text = ListText(850, which) + " ";
  // Without a command just the prefix for Undo or Redo remains, or a single space when there is no
  // prefix.
  if (cmdId <= 0) {
    if (text.empty()) text = " ";
    Bounded(text);
    return text;
  }
  // The number's range picks the list and the remainder the entry, tested from the top down: 1003
  // is entry 3 of list 854, 905 entry 5 of 853, 502 entry 2 of 851, 403 entry 3 of 852. A value of
  // 500 still falls to list 852, as entry 100.
  if (cmdId > 1000) text += ListText(854, static_cast<int16_t>(cmdId - 1000));
  else if (cmdId > 900) text += ListText(853, static_cast<int16_t>(cmdId - 900));
  else if (cmdId > 500) text += ListText(851, static_cast<int16_t>(cmdId - 500));
  else if (cmdId > 400) text += ListText(852, static_cast<int16_t>(cmdId - 400));
  else text += ListText(850, cmdId);
  const int16_t kind = CurWinKind();
  const std::string place = kind == 20 || kind == 22 ? StepPlaceName(storyKey) : std::string();
  if (!place.empty()) {
    text += multi ? " /+ " : " / ";
    text += place;
  }
  if (text.empty()) text = " ";
  Bounded(text);
  return text;
}

// Starts from the plain text and a disabled item. A last command that is repeatable and still has
// its item replaces both: the text takes over the item's present wording, and Repeat is enabled
// only if the menu and the item are. The updaters must therefore have run first.
std::string BuildRepeatItemText(bool* disabled) {
  std::string text = ListText(855, 1);
  bool off = true;
  const int16_t menuId = LastCmdMenu();
  const int16_t item = LastCmdItem();
  tb::MenuHandle m = IsRepeatableCmd(menuId, item) ? FindMenuById(menuId) : nullptr;
  if (m != nullptr && item <= tb::CountMItems(m)) {
    char itemText[256] = {0};
    tb::getmenuitemtext(m, item, itemText);
    text = ListText(855, 2) + itemText;
    off = !tb::IsMenuItemEnabled(m, 0) || !tb::IsMenuItemEnabled(m, item);
  }
  if (disabled != nullptr) *disabled = off;
  Bounded(text);
  return text;
}

void UpdMenusForWindow(bool reduced) {
  // The Window menu lists the plan's section markers as they are now.
  GetEditorHooks().syncSectionWins();
  // Quit is taken to be the last File item and is counted anew at each update, as the updaters
  // enable it by this number.
  gQuitItem = CountItems(kFileMenuId) > 0 ? CountItems(kFileMenuId) : kNoQuitMenuItem;
  // Taken before the first change, as CommonPass compares against it.
  const uint32_t maskBefore = GetMenuEnableMask();
  const bool hasPlan = LoopHasPlanWin();
  const int16_t rawKind = LoopRawFrontKind();
  // Must come before the updaters: they enable items by slot, and slot 1 has to hold the menu that
  // belongs to the front window by then.
  SwapEditMenu();
  const int16_t frontKind = CurWinKind();
  gToolButtonRedraw = false;
  // These cases skip the choice by window class, but the common pass and the platform items still
  // follow, so Help and the recent files are kept up to date here as well.
  if (frontKind == 0 || PaletteHoldsKeys() || reduced || rawKind <= 2) {
    NoDocumentSet(frontKind, rawKind);
    CommonPass(maskBefore);
    PlatformItems();
    return;
  }
  switch (FrontClass()) {
    case 1: PlanTypeUpdater(hasPlan); break;
    case 2: ThreeDUpdater(hasPlan); break;
    case 3: TextUpdater(hasPlan); break;
    case 4: PictureUpdater(hasPlan); break;
    case 5: DialogUpdater(hasPlan); break;
    default: NoDocumentSet(frontKind, rawKind); break;
  }
  CommonPass(maskBefore);
  PlatformItems();
}

void UpdMenuMarks() { GetEditorHooks().mark3DMethodItems(); }
