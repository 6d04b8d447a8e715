/*
 * Keeps a model of the info box palette, one InfoBoxItem per control, and makes the dialog's
 * controls show it. UpdInfoBox is the centre: when the tool kind has changed it lays out items 2
 * and 3 anew, then recomputes values from the tool defaults and gMethods and refreshes the prompt.
 * Clicks run the other way: HandleInfoBoxEvent finds the cell, InfoBoxItemHit stores the choice by
 * the item's base reference, offers some choices to the selected elements, and calls UpdInfoBox to
 * show the result. Setting gLastKind to -1 forces a new layout at the next update.
 */
#include "windows/info_box.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/string_lists.h"
#include "base/tools_typesets.h"
#include "database/groups.h"
#include "edit/info_box_edits.h"
#include "settings/lib_default_recs.h"
#include "plandraw/redraw_seams.h"
#include "plandraw/window_redraw.h"
#include "platform/emulation/tool_tips.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "platform/win32/system_info.h"
#include "settings/default_settings.h"
#include "shell/loop_tool_state.h"
#include "shell/main_loop.h"
#include "tools/input_feedback.h"
#include "windows/view_contexts.h"
#include "tools/input_services.h"
#include "windows/control_box.h"
#include "windows/input_stack.h"
#include "windows/loop_windows.h"
#include "windows/palettes.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kFirstDialogId = 4025;
constexpr WinKind kPaletteKind = 10;
constexpr int16_t kGridMenu = 131;
constexpr int16_t kGridMenuItem = 4;
constexpr int16_t kGroupMenu = 154;
constexpr int16_t kGroupMenuItem = 3;

// Base references (the small palette's; the large one uses reference + 1 unless named apart).
enum : int16_t {
  // A base reference has three uses: it selects the case in InfoBoxItemHit, it is the id of the
  // string list with the cell pictures, and it leads to the tip numbers. The large palette's
  // references appear only in InfoBoxItem::ref.
  kRefGrid = 1103,
  kRefGroup = 1169,
  kRefDir1 = 1097,
  kRefDir2 = 1099,
  kRefPromptSwitch = 1905,
  kRefMarqueeShape = 1119,
  kRefMarqueeMethod = 1149,
  kRefWallRefKind = 1105,
  kRefWallMethod = 1121,
  kRefColuFlag = 6069,
  kRefColuMethod = 1109,
  kRefPlacement = 1137,
  kRefOpeningMethod = 1123,
  kRefObjectMethod = 1107,
  kRefSlabMethod = 1125,
  kRefOldRoofMethod = 1127,
  kRefNewRoofMethod = 1129,
  kRefDimKind = 1163,
  kRefChainMode = 1111,
  kRefRadialFlag = 1155,
  kRefElevMethod = 1131,
  kRefAngleFlag = 1157,
  kRefTextAlign = 1051,
  kRefRoomMethod = 1151,
  kRefFillFlag = 1055,
  kRefFillMethod = 1133,
  kRefLineArrows = 1113,
  kRefLineMethod = 1135,
  kRefArcArrows = 1115,
  kRefArcMethod = 1117,
  kRefSplineArcMethod = 5117,
  kRefSplineArrows = 1145,
  // The large palette's reference here is not this one + 1, so PaletteRef and InfoBoxTipBase treat
  // the pair separately; the same goes for the camera set pair.
  kRefSplineFlagSmall = 1153,
  kRefSplineFlagLarge = 1159,
  kRefCamSetSmall = 7100,
  kRefCamSetLarge = 7110,
};

// Items 2 and 3 of a tool kind: reference (0 hidden), minimum and maximum. Item 2 starts at 1.
struct KindLayout {
  int16_t ref2, max2;
  // A min3 of -1 is not a real minimum: it asks InfoBoxCellRect for two rows of cells, and
  // ShowItem gives the control 1 instead.
  int16_t ref3, min3, max3;
};

// A kind without a case, such as 14, shows neither item. A new choice needs its maximum raised
// here, its value in FirstMethodValue or SecondMethodValue, and its range in InfoBoxItemHit.
KindLayout LayoutOf(int16_t kind) {
  switch (kind) {
    case 2: return {kRefMarqueeShape, 2, kRefMarqueeMethod, 1, 3};
    case 3: return {kRefWallRefKind, 3, kRefWallMethod, -1, 8};
    case 4: return {kRefColuFlag, 2, kRefColuMethod, 1, 2};
    case 5:
    case 6: return {kRefPlacement, 3, kRefOpeningMethod, 1, 2};
    case 7:
    case 8: return {0, 0, kRefObjectMethod, 1, 4};
    case 9: return {0, 0, kRefSlabMethod, 1, 3};
    case 10: return {0, 0, kRefOldRoofMethod, 1, 3};
    case 11: return {0, 0, kRefNewRoofMethod, -1, 6};
    case 12: return {kRefDimKind, 3, kRefChainMode, 1, 3};
    case 13: return {kRefRadialFlag, 2, 0, 0, 0};
    case 15: return {0, 0, kRefElevMethod, 1, 2};
    case 16: return {kRefAngleFlag, 2, 0, 0, 0};
    case 17: return {kRefTextAlign, 3, 0, 0, 0};
    case 19: return {0, 0, kRefRoomMethod, 1, 2};
    case 20: return {kRefFillFlag, 2, kRefFillMethod, 1, 3};
    case 21: return {kRefLineArrows, 4, kRefLineMethod, 1, 4};
    case 22:
      // With the option on, the arc tool offers seven methods in two rows instead of four in one.
      if (SplineArcOption()) return {kRefArcArrows, 4, kRefSplineArcMethod, -1, 7};
      return {kRefArcArrows, 4, kRefArcMethod, 1, 4};
    case 23: return {kRefSplineArrows, 4, kRefSplineFlagSmall, 1, 2};
    case 26: return {0, 0, kRefCamSetSmall, 1, 3};
    default: return {0, 0, 0, 0, 0};
  }
}

// One element more than there are items, so that item numbers, which start at 1, index directly;
// element 0 stands for no item.
std::array<InfoBoxItem, kInfoBoxItemCount + 1> gItems{};
std::array<int16_t, kInfoBoxItemCount + 1> gBaseRefs{};  // the small palette's reference of each item
InfoBoxLook gLook;
// Some methods are stored from 0 (marquee, wall, room, line, arc) and others from 1 (column,
// opening, object, slab, roofs, fill). SecondMethodValue and InfoBoxItemHit must convert each one
// the same way.
ToolMethods gMethods;
bool gSplineArcOption = false;
// Non-zero stands in for the current tool code in InfoBoxToolKind.
int16_t gOverride = 0;
// The kind items 2 and 3 are laid out for.
int16_t gLastKind = -1;
// List and index are both 0 when the tool has no prompt.
int16_t gPromptList = 0;
int16_t gPromptIndex = 0;
std::vector<int16_t> gRefreshLog;

// The palette's reference of a base reference: the large palette's pictures follow their small ones,
// except the pairs named apart.
int16_t PaletteRef(int16_t base) {
  // 0 means a hidden item and must stay 0 in the large palette too.
  if (base == 0 || gLook.large == 0) return base;
  if (base == kRefSplineFlagSmall) return kRefSplineFlagLarge;
  if (base == kRefCamSetSmall) return kRefCamSetLarge;
  return static_cast<int16_t>(base + 1);
}

// Looked up at each use and not kept, because the palette can be closed and opened again as
// another dialog.
tb::DialogPtr PaletteDialog() { return FindWinOfNumber(kPaletteKind, kInfoBoxPaletteNumber); }

// ---- The choice strips ----
//
// Items 1 to 4 show every choice side by side (InfoBoxCellRect), each cell a button with its picture,
// the chosen one pressed. A cell's picture is item k of the string list of the control's small
// reference: drawing commands in a square of 16 x 16 units (see resources' info_box_pictures);
// a choice without one shows its number.

constexpr int16_t kChoiceStripProc = 1072;

tb::RGBColor SysColour(int index) {
  const uint32_t c = w32::GetSysColor(index);
  // Multiplying by 257 spreads 8 bits over 16 exactly: 0xFF becomes 0xFFFF and 0x80 becomes
  // 0x8080. The system colour holds red in its lowest byte.
  auto chan = [](uint32_t v) { return static_cast<uint16_t>((v & 0xFF) * 257); };
  return tb::RGBColor{chan(c), chan(c >> 8), chan(c >> 16)};
}

// Draws one picture's commands into box (a square); false when it has none that could be read.
bool DrawChoicePicture(const char* commands, const tb::Rect& box) {
  const int32_t size = box.right - box.left;
  // Units 0 to 15 land on the first to the last pixel of the box: in a box of 31 pixels unit 15 is
  // pixel 30 and unit 7.5 is pixel 15.
  auto h = [&](double u) { return static_cast<int16_t>(box.left + std::lround(u * (size - 1) / 15.0)); };
  auto v = [&](double u) { return static_cast<int16_t>(box.top + std::lround(u * (size - 1) / 15.0)); };
  bool drew = false;
  const char* p = commands;
  // Each round takes one command: a letter, then numbers parted by blanks, up to a semicolon. For
  // example, "L 0 0 15 15; D 7 7" draws a diagonal and a dot.
  while (*p != '\0') {
    while (*p == ' ' || *p == ';') ++p;
    // Reached when the text ends in blanks or semicolons.
    if (*p == '\0') break;
    const char op = *p++;
    double n[16];
    int count = 0;
    // The array holds 16 numbers. Further ones, and text that is not a number, are passed over up
    // to the next semicolon.
    while (count < 16) {
      char* end = nullptr;
      const double x = std::strtod(p, &end);
      if (end == p) break;
      n[count++] = x;
      p = end;
    }
    while (*p != '\0' && *p != ';') ++p;
    // Corners in the commands are inclusive, while a rectangle excludes its right and bottom edge,
    // hence the + 1: "R 0 0 15 15" frames the whole box.
    const tb::Rect r = count >= 4 ? tb::Rect{v(n[1]), h(n[0]), static_cast<int16_t>(v(n[3]) + 1), static_cast<int16_t>(h(n[2]) + 1)}
                                  : tb::Rect{};
    switch (op) {
      case 'L':
        // Leaves the switch only; the next command is still read.
        if (count < 4) break;
        tb::MoveTo(h(n[0]), v(n[1]));
        // Takes the numbers in pairs, so an odd one at the end is ignored.
        for (int i = 2; i + 1 < count; i += 2) tb::LineTo(h(n[i]), v(n[i + 1]));
        drew = true;
        break;
      case 'R': if (count >= 4) tb::FrameRect(&r), drew = true; break;
      case 'P': if (count >= 4) tb::PaintRect(&r), drew = true; break;
      case 'O': if (count >= 4) tb::FrameOval(&r), drew = true; break;
      case 'A':
        if (count >= 6) {
          // The fifth and sixth numbers are the start angle and the extent in degrees.
          tb::FrameArc(&r, static_cast<int16_t>(n[4]), static_cast<int16_t>(n[5]));
          drew = true;
        }
        break;
      case 'D':
        if (count >= 2) {
          const tb::Rect dot{v(n[1]), h(n[0]), static_cast<int16_t>(v(n[1]) + 2), static_cast<int16_t>(h(n[0]) + 2)};
          tb::PaintRect(&dot);
          drew = true;
        }
        break;
      // An unknown letter is skipped and the rest of the picture still drawn.
      default: break;
    }
  }
  // True as soon as one command drew something; otherwise the strip falls back to the number of
  // the choice.
  return drew;
}

int16_t ItemOfStrip(tb::ControlHandle c);

// Draws from gItems, not from the control's own value and range, so the model must be up to date
// before the control is redrawn.
void DrawChoiceStrip(tb::ControlHandle c) {
  const tb::Rect frame = (*c)->contrlRect;
  const tb::RGBColor face = SysColour(w32::COLOR_BTNFACE), light = SysColour(w32::COLOR_3DHILIGHT);
  const tb::RGBColor shadow = SysColour(w32::COLOR_3DSHADOW), ink = SysColour(w32::COLOR_BTNTEXT);
  const tb::RGBColor grey = SysColour(w32::COLOR_GRAYTEXT);
  tb::RGBForeColor(&face);
  tb::PaintRect(&frame);
  const int16_t item = ItemOfStrip(c);
  // A strip that is not in the dialog's item list yet has no item, so it gets only the plain face.
  if (item == 0) return;
  const InfoBoxItem& it = gItems[item];
  const bool dimmed = (*c)->contrlHilite == 255 || !it.enabled;
  for (int16_t k = 1; k <= it.max; ++k) {
    tb::Rect cell = InfoBoxCellRect(frame, it.min, it.max, k);
    if (tb::EmptyRect(&cell)) continue;
    const bool chosen = k == it.value;
    // The chosen cell pressed: halfway between the face and the highlight, its edges the other way.
    const tb::RGBColor mid{static_cast<uint16_t>((face.red + light.red) / 2), static_cast<uint16_t>((face.green + light.green) / 2),
                           static_cast<uint16_t>((face.blue + light.blue) / 2)};
    tb::RGBForeColor(chosen ? &mid : &face);
    tb::PaintRect(&cell);
    // The raised look comes from light on the left and top and shadow on the right and bottom; the
    // chosen cell swaps the two.
    tb::RGBForeColor(chosen ? &shadow : &light);
    tb::MoveTo(cell.left, static_cast<int16_t>(cell.bottom - 1));
    tb::LineTo(cell.left, cell.top);
    tb::LineTo(static_cast<int16_t>(cell.right - 1), cell.top);
    // The pen is still at the top right corner, so the second colour carries on from there down
    // the right side and back along the bottom.
    tb::RGBForeColor(chosen ? &light : &shadow);
    tb::LineTo(static_cast<int16_t>(cell.right - 1), static_cast<int16_t>(cell.bottom - 1));
    tb::LineTo(cell.left, static_cast<int16_t>(cell.bottom - 1));
    if (chosen) {
      tb::RGBForeColor(&ink);
      tb::Rect ring = cell;
      tb::InsetRect(&ring, 1, 1);
      tb::FrameRect(&ring);
    }
    // The picture in the middle square of the cell.
    const int16_t side = static_cast<int16_t>(std::min(cell.right - cell.left, cell.bottom - cell.top) - 4);
    // Too small for a picture or a number; the cell stays an empty button.
    if (side < 6) continue;
    // The chosen cell's picture moves one pixel right and down, like a button held in.
    const int16_t left = static_cast<int16_t>((cell.left + cell.right - side) / 2 + (chosen ? 1 : 0));
    const int16_t top = static_cast<int16_t>((cell.top + cell.bottom - side) / 2 + (chosen ? 1 : 0));
    const tb::Rect box{top, left, static_cast<int16_t>(top + side), static_cast<int16_t>(left + side)};
    tb::RGBForeColor(dimmed ? &grey : &ink);
    char commands[256] = "";
    if (!GetIndStr(commands, gBaseRefs[item], k) || !DrawChoicePicture(commands, box)) {
      char number[8];
      std::snprintf(number, sizeof number, "%d", static_cast<int>(k));
      tb::MoveTo(static_cast<int16_t>(box.left + side / 2 - 3), static_cast<int16_t>(box.top + side / 2 + 4));
      tb::DrawText(number, 0, static_cast<int16_t>(std::strlen(number)));
    }
  }
  // Leaves the port with black as its pen colour for whatever is drawn next.
  const tb::RGBColor black{0, 0, 0};
  tb::RGBForeColor(&black);
}

// Reports a check box part, so a strip answers a hit test as the check box it replaced would.
int16_t TestChoiceStrip(tb::ControlHandle c, tb::Point p) { return tb::PtInRect(p, &(*c)->contrlRect) ? tb::inCheckBox : 0; }

// A press is a choice when it is let go over the strip.
bool TrackChoiceStrip(tb::ControlHandle c, tb::Point) {
  // Just waits for the release; the strip does not change its look while the button is held.
  while (tb::StillDown()) {
  }
  tb::Point at{};
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  // GetMouse answers in the current port's coordinates, so the control's own window must be
  // current for the test below.
  tb::SetPort((*c)->contrlOwner);
  tb::GetMouse(&at);
  tb::SetPort(saved);
  // The release decides only whether the click counts. Which cell is meant comes from the place of
  // the press, in HandleInfoBoxEvent.
  return tb::PtInRect(at, &(*c)->contrlRect);
}

// The palette's control of an item; the choice items' check boxes are made choice strips the first
// time they are asked for (the palette dialog makes them from its item list).
tb::ControlHandle ItemControl(int16_t item) {
  tb::DialogPtr dialog = PaletteDialog();
  tb::ControlHandle c = PaletteItemControl(dialog, item);
  // Items outside 1 to 4 keep their dialog control. The procID test makes the exchange happen once
  // per control.
  if (c == nullptr || item < kInfoGridItem || item > kInfoGroupItem || (*c)->procID == kChoiceStripProc) return c;
  // Static because its address is handed to SetControlDefinition.
  static const tb::ControlDefinition kStrip{DrawChoiceStrip, TestChoiceStrip, TrackChoiceStrip};
  tb::SetControlDefinition(kChoiceStripProc, &kStrip);
  int16_t type = 0;
  tb::Handle h = nullptr;
  tb::Rect r{};
  // The type and rectangle are read so that they can be put back unchanged with the new handle.
  tb::GetDialogItem(dialog, item, &type, &h, &r);
  const tb::Rect bounds = (*c)->contrlRect;
  const unsigned char noTitle[1] = {0};
  // The strip takes over the old control's visibility, value and range.
  tb::ControlHandle strip = tb::NewControl(dialog, &bounds, noTitle, (*c)->contrlVis != 0 ? 1 : 0, (*c)->contrlValue,
                                           (*c)->contrlMin, (*c)->contrlMax, kChoiceStripProc, 0);
  // Without a strip the check box stays in use, and the next call tries again.
  if (strip == nullptr) return c;
  // The dialog is pointed at the strip before the old control is disposed of, so its item list
  // does not hold a dead handle.
  tb::SetDialogItem(dialog, item, type, reinterpret_cast<tb::Handle>(strip), &r);
  tb::DisposeControl(c);
  return strip;
}

int16_t ItemOfStrip(tb::ControlHandle c) {
  tb::DialogPtr dialog = PaletteDialog();
  for (int16_t item = kInfoGridItem; item <= kInfoGroupItem; ++item) {
    // Asks for the control directly and not through ItemControl, which could build a strip in the
    // middle of drawing one.
    if (PaletteItemControl(dialog, item) == c) return item;
  }
  return 0;
}

// Makes the palette's control of an item show the model.
void ShowItem(int16_t item) {
  tb::ControlHandle c = ItemControl(item);
  // Without a control only the model holds the state, and the item is shown from it at a later
  // call.
  if (c == nullptr) return;
  const InfoBoxItem& it = gItems[item];
  if (!it.shown) {
    tb::HideControl(c);
    return;
  }
  tb::SetControlReference(c, it.ref);
  // The -1 that asks for two rows must not reach the control, whose values start at 1.
  tb::SetControlMinimum(c, it.min < 0 ? 1 : it.min);
  tb::SetControlMaximum(c, it.max);
  tb::SetControlValue(c, it.value);
  // 255 draws a control inactive; DrawChoiceStrip tests for the same value.
  tb::HiliteControl(c, it.enabled ? 0 : 255);
  tb::ShowControl(c);
}

void SetItemValue(int16_t item, int16_t value) {
  // The model is changed before the control, because a strip draws itself from the model.
  gItems[item].value = value;
  ShowItem(item);
}

void SetItemEnabled(int16_t item, bool on) {
  gItems[item].enabled = on;
  ShowItem(item);
}

bool PointInputRuns() {
  const MainLoopState& s = LoopState();
  return s.firstPointInput != 0 || s.furtherPointInput != 0;
}

bool OpeningInputRuns() {
  const int16_t tool = BaseTool(ToolCode());
  return PointInputRuns() && (tool == 5 || tool == 6);
}

// The value item 2 shows for a tool kind.
int16_t FirstMethodValue(int16_t kind) {
  const ToolDefaultsRec& d = ToolDefaults();
  switch (kind) {
    case 2: return MarqueeStyle() == 2 ? 2 : 1;
    case 3: {
      // Stored 0 shows as choice 3, 2 and 3 both as choice 2, and the rest as choice 1.
      // InfoBoxItemHit holds the way back.
      const uint8_t k = CurWallRefKind();
      return k == 0 ? 3 : (k == 2 || k == 3) ? 2 : 1;
    }
    case 4: return d.coluOption != 0 ? 2 : 1;
    case 5:
    // Two tools share the array: kind 5 uses element 0 and kind 6 element 1.
    case 6: return static_cast<int16_t>(d.openingPlacement[kind - 5] + 1);
    case 12: return d.dimMode == 1 ? 2 : d.dimMode == 2 ? 3 : 1;
    // A set flag is choice 1 here and for kinds 16 and 20, the opposite of the column option
    // above, where it is choice 2.
    case 13: return d.radDimOption != 0 ? 1 : 2;
    case 16: return d.angDimDir != 0 ? 1 : 2;
    // Alignments 0, 1 and -1 show as choices 1, 2 and 3.
    case 17: return d.textJust == -1 ? 3 : d.textJust == 1 ? 2 : 1;
    case 20: return d.fillAreaOff != 0 ? 1 : 2;
    case 21:
    case 22:
    case 23: return static_cast<int16_t>(GetToolArrowKind(kind) + 1);
    default: return 1;
  }
}

// The value item 3 shows for a tool kind.
int16_t SecondMethodValue(int16_t kind) {
  const ToolMethods& m = gMethods;
  switch (kind) {
    case 2: return static_cast<int16_t>(m.marqueeMethod + 1);
    case 3: return static_cast<int16_t>(m.wallMethod + 1);
    case 4: return m.coluMethod;
    case 5:
    case 6: return m.openingMethod;
    case 7:
    case 8: return m.objectMethod;
    case 9: return m.slabMethod;
    case 10: return m.oldRoofMethod;
    case 11: return m.newRoofMethod;
    // Runs backwards: modes 0, 1 and 2 show as choices 3, 2 and 1.
    case 12: return m.chainMode == 0 ? 3 : m.chainMode == 1 ? 2 : 1;
    case 15: return m.elevDimMethod;
    case 19: return static_cast<int16_t>(m.roomMethod + 1);
    case 20: return m.fillMethod;
    case 21: return static_cast<int16_t>(m.lineMethod + 1);
    case 22: return static_cast<int16_t>(m.arcMethod + 1);
    // A set option is choice 1, a clear one choice 2. This value comes from the tool defaults, not
    // from gMethods.
    case 23: return static_cast<int16_t>(2 - (ToolDefaults().closedSplineOpt != 0 ? 1 : 0));
    // Stored 11 is choice 2 and 10 is choice 3; any other value shows as choice 1.
    case 26: return m.camSetKind == 11 ? 2 : m.camSetKind == 10 ? 3 : 1;
    default: return 1;
  }
}

void RefreshFirstMethod(int16_t kind) {
  SetItemValue(kInfoFirstMethodItem, FirstMethodValue(kind));
  const int16_t w = CurWinKind();
  // Window kinds 21 and 24 dim the marquee shape and the arrows, kind 22 only the marquee shape.
  // RefreshInfoBoxForWin holds the same rule and must be kept in step.
  const bool dim = ((w == 21 || w == 24) && (kind == 2 || (kind >= 21 && kind <= 23))) || (w == 22 && kind == 2);
  SetItemEnabled(kInfoFirstMethodItem, !dim);
}

void CheckMenuItem(int16_t menu, int16_t item, bool on) {
  if (tb::MenuHandle h = tb::GetMenuHandle(menu); h != nullptr) tb::CheckItem(h, item, on ? 1 : 0);
}

// The prompt line (and the status line) show the prompt again.
void RedrawPrompt() {
  // Logged as a prompt refresh even when another part caused it.
  gRefreshLog.push_back(kInfoPromptItem);
  ForgetDrawnPrompt();
  ShowPrompt();
}

// Recomputes the default prompt; with onlyWhenChanged the line is redrawn only for a new pair, with
// force (and the prompt line on) it is always redrawn.
void RefreshPrompt(bool onlyWhenChanged, bool force) {
  const int16_t index = GetToolPrompt(InfoBoxToolKind());
  // No prompt is kept as the pair 0, 0, so one comparison below covers both having and losing a
  // prompt.
  const int16_t list = index != 0 ? kToolPromptList : 0;
  // Compared before the new pair is stored, or nothing would ever seem changed.
  const bool changed = list != gPromptList || index != gPromptIndex;
  if (force && gLook.promptLine != 0) {
    gPromptList = list;
    gPromptIndex = index;
    RedrawPrompt();
    return;
  }
  gPromptList = list;
  gPromptIndex = index;
  // A forced call with the prompt line off ends up here as well and, as UpdInfoBox calls it, only
  // stores the pair.
  if (onlyWhenChanged && changed) RedrawPrompt();
}

// Stores x into a method variable when it differs and lies in lo .. hi; true when it changed.
bool TakeMethod(int16_t* var, int16_t x, int16_t lo, int16_t hi) {
  // A value out of range is refused, not clamped, and the old method stays. InfoBoxItemHit relies
  // on this instead of testing each choice itself.
  if (x < lo || x > hi || x == *var) return false;
  *var = x;
  return true;
}

}  // namespace

const InfoBoxItem& GetInfoBoxItem(int16_t item) {
  // An item number out of range answers with item 1, so the reference returned is valid for any
  // argument.
  return gItems[(item >= 1 && item <= kInfoBoxItemCount) ? item : 1];
}

const InfoBoxLook& InfoBoxPaletteLook() { return gLook; }

void SetInfoBoxPaletteLook(const InfoBoxLook& look) {
  // Any non-zero setting becomes 1, so that the comparison below does not take 1 and 2 for
  // different dialogs.
  const InfoBoxLook next{static_cast<uint8_t>(look.large != 0 ? 1 : 0), static_cast<uint8_t>(look.promptLine != 0 ? 1 : 0)};
  // Other settings are another dialog: its items are laid out anew.
  if (next.large != gLook.large || next.promptLine != gLook.promptLine) gLastKind = -1;
  gLook = next;
}

int16_t InfoBoxDialogId() {
  return static_cast<int16_t>(kFirstDialogId + (gLook.large != 0 ? 1 : 0) + (gLook.promptLine != 0 ? 2 : 0));
}

// Callers get the variables themselves: what they write here skips the range tests of TakeMethod
// and shows only at the next UpdInfoBox.
ToolMethods& GetToolMethods() { return gMethods; }
// Read when kind 22 is laid out; setting it alone does not lay the palette out again.
bool& SplineArcOption() { return gSplineArcOption; }
int16_t& UserToolOverride() { return gOverride; }
// Writable from outside: any value other than the current kind makes the next UpdInfoBox lay out
// items 2 and 3 again.
int16_t& LastInfoBoxKind() { return gLastKind; }

int16_t InfoBoxToolKind() {
  const int16_t tool = gOverride != 0 ? gOverride : ToolCode();
  // Kinds run up to 26; higher tool codes are variants that BaseTool brings back to their tool.
  return tool > 26 ? BaseTool(tool) : tool;
}

// The second argument is unused. UpdInfoBox passes quiet because it refreshes every part itself
// right afterwards; other callers get the changed items refreshed here.
void SetupInfoBoxCtls(int16_t kind, int16_t, bool quiet) {
  const KindLayout l = LayoutOf(kind);
  const int16_t refs[2] = {l.ref2, l.ref3};
  const int16_t mins[2] = {1, l.min3};
  const int16_t maxs[2] = {l.max2, l.max3};
  for (int i = 0; i < 2; ++i) {
    const int16_t item = static_cast<int16_t>(kInfoFirstMethodItem + i);
    InfoBoxItem& it = gItems[item];
    // A hidden item gets base reference 0, which matches no case in InfoBoxItemHit, so a stray hit
    // on it stores nothing.
    gBaseRefs[item] = refs[i];
    it.shown = refs[i] != 0;
    it.ref = PaletteRef(refs[i]);
    it.min = it.shown ? mins[i] : 0;
    it.max = it.shown ? maxs[i] : 0;
    if (it.shown) {
      it.enabled = true;
      // The value stays within the new range until the refresh sets it.
      if (it.value < 1 || it.value > it.max) it.value = 1;
    }
    ShowItem(item);
  }
  // Tips belong to single cells, so each new layout has to attach them again.
  InitInfoBoxToolTips(true);
  if (quiet) return;
  if (l.ref2 != 0) UpdInfoBox(kInfoFirstMethodItem);
  if (l.ref3 != 0) UpdInfoBox(kInfoSecondMethodItem);
  if (l.ref2 == 0 && l.ref3 == 0) UpdInfoBox(kInfoPromptItem);
}

// Part 0 stands for the whole palette, any other value for one item.
void UpdInfoBox(int16_t part) {
  const int16_t kind = InfoBoxToolKind();
  if (kind != gLastKind) {
    // Stored before the layout, so that an update started from within it would not begin another
    // layout.
    gLastKind = kind;
    SetupInfoBoxCtls(kind, 0, true);
    // A new tool affects more than the part asked for, so any request turns into a full refresh.
    part = 0;
  }
  // Logs the part really refreshed, which is 0 after a change of tool.
  gRefreshLog.push_back(part);
  const bool all = part == 0;
  if (all || part == kInfoGridItem) {
    const uint8_t g = GridMode();
    gBaseRefs[kInfoGridItem] = kRefGrid;
    InfoBoxItem& it = gItems[kInfoGridItem];
    it.ref = PaletteRef(kRefGrid);
    it.min = 1;
    it.max = 3;
    it.shown = true;
    // The grid strip takes a click in every state of the tools (nothing dims it).
    it.enabled = true;
    // Grid modes 0, 2 and 1 show as choices 1, 2 and 3; the menu item is ticked for the last two.
    SetItemValue(kInfoGridItem, g == 1 ? 3 : g == 2 ? 2 : 1);
    CheckMenuItem(kGridMenu, kGridMenuItem, g == 1 || g == 2);
  }
  if (all || part == kInfoFirstMethodItem) {
    if (gItems[kInfoFirstMethodItem].shown) RefreshFirstMethod(kind);
  }
  if (all || part == kInfoSecondMethodItem) {
    // Only the value is set. Whether the item is enabled stays as SetupInfoBoxCtls or
    // EnableInfoBoxBtns left it.
    if (gItems[kInfoSecondMethodItem].shown) SetItemValue(kInfoSecondMethodItem, SecondMethodValue(kind));
  }
  if (all || part == kInfoGroupItem) {
    const bool suspended = AreGroupsSuspended();
    gBaseRefs[kInfoGroupItem] = kRefGroup;
    InfoBoxItem& it = gItems[kInfoGroupItem];
    it.ref = PaletteRef(kRefGroup);
    it.min = 1;
    it.max = 2;
    it.shown = true;
    // Written straight into the model, because SetItemEnabled below shows the item once with
    // everything in place.
    it.value = suspended ? 2 : 1;
    CheckMenuItem(kGroupMenu, kGroupMenuItem, suspended);
    const int16_t w = CurWinKind();
    SetItemEnabled(kInfoGroupItem, w == kWinKindPlan || w == 22);
  }
  for (int16_t b = kInfoDirButton1; b <= kInfoDirButton2; ++b) {
    if (!all && part != b) continue;
    gBaseRefs[b] = b == kInfoDirButton1 ? kRefDir1 : kRefDir2;
    gItems[b].ref = PaletteRef(gBaseRefs[b]);
    gItems[b].shown = true;
    gItems[b].min = 0;
    gItems[b].max = 1;
    // These act as push buttons: the value goes back to 0 at each refresh, also the one that
    // follows a press.
    SetItemValue(b, 0);
  }
  for (int16_t i = kInfoIndicator1; i <= kInfoIndicator2; ++i) {
    if (!all && part != i) continue;
    gItems[i].shown = true;
    SetItemEnabled(i, InputIndicatorOn(i - kInfoIndicator1));
  }
  if (all || part == kInfoPromptSwitch) {
    gBaseRefs[kInfoPromptSwitch] = kRefPromptSwitch;
    InfoBoxItem& it = gItems[kInfoPromptSwitch];
    // Both palette sizes use the same reference here, so it does not pass through PaletteRef.
    it.ref = kRefPromptSwitch;
    it.shown = true;
    // The switch takes a click in every state of the tools.
    it.enabled = true;
    it.max = 1;
    SetItemValue(kInfoPromptSwitch, gLook.promptLine != 0 ? 1 : 0);
  }
  if (all || part == kInfoWallTypeItem) {
    InfoBoxItem& it = gItems[kInfoWallTypeItem];
    it.ref = 0;
    it.min = 0;
    it.max = 1;
    // The only item besides 2 and 3 that comes and goes with the tool.
    it.shown = kind == 3;
    it.enabled = true;
    SetItemValue(kInfoWallTypeItem, Wall2Switch() != 0 ? 1 : 0);
  }
  if (all || part == kInfoSecondMethodItem || part == kInfoPromptItem) {
    // A change of method redraws the line only if the prompt differs, while a full or prompt
    // refresh redraws it whenever the prompt line is on.
    RefreshPrompt(part == kInfoSecondMethodItem, all || part == kInfoPromptItem);
  }
  // Keeps the palette's frame drawn as active after the refresh.
  if (tb::DialogPtr dlg = PaletteDialog(); dlg != nullptr) tb::HiliteWindow(dlg, true);
}

// which is not quite an item number: 0 is everything up to the second direction button, 1 to 4 a
// single item, and 5 or 6 both direction buttons together. Other values do nothing.
void EnableInfoBoxBtns(int16_t which, bool enable) {
  if (which == 0) {
    for (int16_t i = 1; i <= kInfoDirButton2; ++i) SetItemEnabled(i, enable);
  } else if (which >= 1 && which <= 4) {
    SetItemEnabled(which, enable);
  } else if (which == 5 || which == 6) {
    SetItemEnabled(kInfoDirButton1, enable);
    SetItemEnabled(kInfoDirButton2, enable);
  }
}

void RefreshInfoBoxForWin(bool full, int16_t winKind, int16_t tool) {
  if (full) {
    UpdInfoBox(0);
    return;
  }
  // The short way touches only what depends on the window kind; values and the prompt stay as they
  // are.
  const int16_t t = tool > 26 ? BaseTool(tool) : tool;
  if (t >= 21 && t <= 23) {
    EnableInfoBoxBtns(kInfoFirstMethodItem, winKind != 21 && winKind != 24);
  } else if (t == 2) {
    EnableInfoBoxBtns(kInfoFirstMethodItem, winKind != 21 && winKind != 22 && winKind != 24);
  }
  EnableInfoBoxBtns(kInfoGroupItem, winKind == kWinKindPlan || winKind == 22);
}

// x is the choice picked, counted from 1, or the new state of a switch. Cases go by base reference
// and not by item, because items 2 and 3 mean something else for each tool.
void InfoBoxItemHit(int16_t item, int16_t x) {
  // Has no base reference to switch on, so it is dealt with before the rest. x is not used: each
  // hit flips the switch.
  if (item == kInfoWallTypeItem) {
    // Not while a wall input runs: it keeps the settings record it started with until it ends.
    if (InfoBoxToolKind() != 3 || PointInputRuns()) return;
    SetWall2Switch(Wall2Switch() != 0 ? 0 : 1);
    UpdInfoBox(kInfoWallTypeItem);
    // The reference kind shown is the one of the record now in use; the control box shows its values.
    UpdInfoBox(kInfoFirstMethodItem);
    UpdControlBox();
    return;
  }
  if (item < 1 || item > kInfoPromptSwitch) return;
  const int16_t kind = InfoBoxToolKind();
  ToolDefaultsRec& d = ToolDefaults();
  ToolMethods& m = gMethods;
  // A new method may bring another prompt, so item 3 ends with a forced prompt refresh; the
  // default case calls it off.
  bool promptAfter = item == kInfoSecondMethodItem;
  switch (gBaseRefs[item]) {
    case kRefGrid:
      ToggleGridMode(x, true);
      break;
    case kRefGroup:
      // The command only toggles, so it runs just when the choice differs; picking the state
      // already in force must not flip it.
      if ((x == 2) != AreGroupsSuspended()) ToggleGroupSuspend(true);
      UpdInfoBox(kInfoGroupItem);
      break;
    case kRefDir1:
    case kRefDir2:
      DoPickAngleCommand(gBaseRefs[item] == kRefDir2);
      UpdInfoBox(item);
      break;
    case kRefPromptSwitch: {
      const uint8_t on = x > 0 ? 1 : 0;
      // Changes the setting and the model only; HandleInfoBoxEvent notices the difference and
      // opens the other dialog.
      if (on != gLook.promptLine) {
        gLook.promptLine = on;
        // The palette is laid out anew for the other dialog.
        gLastKind = -1;
        UpdInfoBox(0);
      }
      break;
    }
    case kRefMarqueeShape:
      if (x >= 1 && x <= 2 && x != MarqueeStyle()) {
        const bool shown = IsMarqueeShown();
        // The marquee comes off while it still has its old style and goes back on in the new one.
        if (shown) HideMarquee();
        MarqueeStyle() = x;
        // The thick marquee is the all-stories one: the window's view keeps it as its marquee kind.
        GetLiveView().marqueeKind = x;
        if (shown) ShowMarquee();
      }
      break;
    case kRefMarqueeMethod:
      TakeMethod(&m.marqueeMethod, static_cast<int16_t>(x - 1), 0, 2);
      break;
    case kRefWallRefKind: {
      if (x < 1 || x > 3) break;
      const uint8_t stored = CurWallRefKind();
      const uint8_t picked = x == 1 ? 1 : x == 2 ? 2 : 0;
      // Stored 3 also shows as choice 2, so picking 2 there counts as no change and keeps the 3.
      if (picked == stored || (picked == 2 && stored == 3)) break;
      SetCurWallRefKind(picked);
      // The selected walls of the type the wall tool makes take the kind.
      if (!InfoBoxEditAllowed()) break;
      if (Wall2Switch() != 0) {
        SetSelWall2RefKind(picked);
      } else {
        SetSelWallRefKind(picked);
      }
      break;
    }
    case kRefWallMethod:
      // Eight choices are stored as 0 to 7: choice 8 gives 7.
      TakeMethod(&m.wallMethod, static_cast<int16_t>(x - 1), 0, 7);
      break;
    case kRefColuFlag: {
      if (x < 1 || x > 2) break;
      const uint8_t on = x == 2 ? 1 : 0;
      if (on == d.coluOption) break;
      d.coluOption = on;
      // The tool's default is stored either way; the selected elements follow only when an edit is
      // allowed. The other cases with a SetSel call work in the same order.
      if (InfoBoxEditAllowed()) SetSelColuOption(on);
      break;
    }
    case kRefColuMethod:
      TakeMethod(&m.coluMethod, x, 1, 2);
      break;
    case kRefPlacement: {
      if (x < 1 || x > 3 || (kind != 5 && kind != 6)) break;
      // A reference, so the assignment below writes straight into the tool defaults.
      uint8_t& choice = d.openingPlacement[kind - 5];
      if (choice == x - 1) break;
      choice = static_cast<uint8_t>(x - 1);
      // An opening being placed is drawn from this choice, so its feedback is renewed at once.
      if (OpeningInputRuns()) RedrawOpeningFeedback();
      // The selected openings of the tool's kind take the offset, at the tool's distance.
      if (InfoBoxEditAllowed()) {
        OpeningSettings def{};
        // If the library default cannot be read there is no distance to apply, and the selection
        // stays as it is.
        if (GetLibDefault(kind == 5 ? kLibDefaultWindow : kLibDefaultDoor, nullptr, nullptr, &def)) {
          SetSelOpeningOffset(kind, choice, def.insetDepth);
        }
      }
      break;
    }
    case kRefOpeningMethod:
      // The order matters: the redraw is considered only after TakeMethod has reported a change.
      if (TakeMethod(&m.openingMethod, x, 1, 2) && OpeningInputRuns()) RedrawOpeningFeedback();
      break;
    case kRefObjectMethod:
      TakeMethod(&m.objectMethod, x, 1, 4);
      break;
    case kRefSlabMethod:
      TakeMethod(&m.slabMethod, x, 1, 3);
      break;
    case kRefOldRoofMethod:
      TakeMethod(&m.oldRoofMethod, x, 1, 3);
      break;
    case kRefNewRoofMethod:
      TakeMethod(&m.newRoofMethod, x, 1, 6);
      break;
    case kRefDimKind:
      // A pick of the shown kind applies it to the selected dimensions again.
      if (x < 1 || x > 3) break;
      d.dimMode = static_cast<uint8_t>(x - 1);
      if (InfoBoxEditAllowed()) SetSelDimMode(d.dimMode);
      break;
    case kRefChainMode:
      // Stores choice 1 as 2, choice 2 as 1 and choice 3 as 0, the reverse of what
      // SecondMethodValue does.
      if (x >= 1 && x <= 3) TakeMethod(&m.chainMode, static_cast<int16_t>(3 - x), 0, 2);
      break;
    case kRefRadialFlag:
      if (x < 1 || x > 2) break;
      // Stored without a comparison, as the angle and text cases do, so picking the shown choice
      // again still applies it to the selection.
      d.radDimOption = x == 1 ? 1 : 0;
      if (InfoBoxEditAllowed()) SetSelRadDimOption(d.radDimOption);
      break;
    case kRefElevMethod:
      TakeMethod(&m.elevDimMethod, x, 1, 2);
      break;
    case kRefAngleFlag:
      if (x < 1 || x > 2) break;
      d.angDimDir = x == 1 ? 1 : 0;
      if (InfoBoxEditAllowed()) SetSelAngDimDir(d.angDimDir);
      break;
    case kRefTextAlign: {
      if (x < 1 || x > 3) break;
      d.textJust = static_cast<int16_t>(x == 1 ? 0 : x == 2 ? 1 : -1);
      // A text being typed keeps its own alignment until it is placed.
      if (LoopTools().textInput != 3 && InfoBoxEditAllowed()) SetSelWordJust(d.textJust);
      break;
    }
    case kRefRoomMethod:
      TakeMethod(&m.roomMethod, static_cast<int16_t>(x - 1), 0, 1);
      break;
    case kRefFillFlag: {
      if (x < 1 || x > 2) break;
      // Choice 1 sets the flag and choice 2 clears it, matching FirstMethodValue.
      const uint8_t on = x == 1 ? 1 : 0;
      if (on == d.fillAreaOff) break;
      d.fillAreaOff = on;
      if (InfoBoxEditAllowed()) SetSelHatchAreaOff(on);
      break;
    }
    case kRefFillMethod:
      TakeMethod(&m.fillMethod, x, 1, 3);
      break;
    case kRefLineArrows:
    case kRefArcArrows:
    case kRefSplineArrows: {
      // The tool comes from the reference of the strip that was hit, so three tools can share this
      // code while each keeps its own arrow kind.
      const int16_t tool = gBaseRefs[item] == kRefLineArrows ? 21 : gBaseRefs[item] == kRefArcArrows ? 22 : 23;
      if (x < 1 || x > 4 || x - 1 == GetToolArrowKind(tool)) break;
      const uint8_t k = static_cast<uint8_t>(x - 1);
      SetToolArrowKind(tool, k);
      if (!InfoBoxEditAllowed()) break;
      if (tool == 21) {
        SetSelLineArrows(k);
      } else if (tool == 22) {
        SetSelArcArrows(k);
      } else {
        SetSelSplineArrows(k);
      }
      break;
    }
    case kRefLineMethod:
      TakeMethod(&m.lineMethod, static_cast<int16_t>(x - 1), 0, 3);
      break;
    case kRefArcMethod:
      TakeMethod(&m.arcMethod, static_cast<int16_t>(x - 1), 0, 3);
      break;
    case kRefSplineArcMethod:
      // Writes the same variable as the four-method strip above, but with room for seven.
      TakeMethod(&m.arcMethod, static_cast<int16_t>(x - 1), 0, 6);
      break;
    case kRefSplineFlagSmall:
      if (x == 1 || x == 2) d.closedSplineOpt = x == 1 ? 1 : 0;
      break;
    case kRefCamSetSmall:
      // The three choices store 0, 11 and 10. The range of 0 to 11 is there only to satisfy
      // TakeMethod, as x has been tested already.
      if (x >= 1 && x <= 3) TakeMethod(&m.camSetKind, static_cast<int16_t>(x == 1 ? 0 : x == 2 ? 11 : 10), 0, 11);
      break;
    default:
      promptAfter = false;
      break;
  }
  // Reads the stored value back, so a refused choice leaves the strip showing the old one.
  if (item == kInfoFirstMethodItem || item == kInfoSecondMethodItem) UpdInfoBox(item);
  if (promptAfter) UpdInfoBox(kInfoPromptItem);

}

// Any event for the palette's window is answered with true, even if it hits nothing, so that the
// caller does not pass it on; false means another window's event.
bool HandleInfoBoxEvent(tb::WindowPtr window, const tb::EventRecord& event) {
  tb::DialogPtr dlg = PaletteDialog();
  if (window == nullptr || window != dlg) return false;
  tb::DialogPtr hitDlg = nullptr;
  int16_t item = 0;
  if (!tb::DialogSelect(&event, &hitDlg, &item) || hitDlg != dlg) return true;
  if (item == kInfoWallTypeItem && gItems[item].shown) {
    InfoBoxItemHit(item, 0);
    return true;
  }
  // The two input indicators are the running input's done and cancel buttons; dimmed, they take
  // no click.
  if (item == kInfoIndicator1 || item == kInfoIndicator2) {
    if (gItems[item].shown && gItems[item].enabled) {
      ReportPaletteFinish(item == kInfoIndicator1 ? PaletteFinish::kDone : PaletteFinish::kCancel);
    }
    return true;
  }
  if (item < 1 || item > kInfoPromptSwitch) return true;
  tb::ControlHandle c = ItemControl(item);
  // Without a control the model's value stands in.
  int16_t value = c != nullptr ? tb::GetControlValue(c) : gItems[item].value;
  // A choice picture (items 1 to 4 with more than one choice) is picked by its cell: the choices lie
  // side by side over the control, in one row or two, and the click's cell is the choice.
  const InfoBoxItem& it = gItems[item];
  if (c != nullptr && item <= kInfoGroupItem && it.max > 1) {
    // The event holds screen coordinates and the cells are in the dialog's own, so the dialog's
    // port is made current for the conversion.
    tb::Point local = event.where;
    tb::GrafPtr old = nullptr;
    tb::GetPort(&old);
    tb::SetPort(reinterpret_cast<tb::GrafPtr>(dlg));
    tb::GlobalToLocal(&local);
    tb::SetPort(old);
    const tb::Rect frame = (**c).contrlRect;
    value = 0;
    for (int16_t k = 1; k <= it.max && value == 0; ++k) {
      const tb::Rect cell = InfoBoxCellRect(frame, it.min, it.max, k);
      if (tb::PtInRect(local, &cell)) value = k;
    }
    // Possible in a two-row strip with an odd number of choices: seven methods take four columns,
    // and the eighth place is blank. The click is used up without effect.
    if (value == 0) return true;
  }
  // The prompt-line switch is a check box: a click turns it to the other state (a check box keeps
  // its value through the click).
  if (item == kInfoPromptSwitch) value = gLook.promptLine != 0 ? 0 : 1;
  // Noted before the hit, which may change it; the comparison below tells whether the dialog must
  // be replaced.
  const uint8_t promptLine = gLook.promptLine;
  InfoBoxItemHit(item, value);
  // With or without the prompt line the palette is another dialog: it is opened again with it, at
  // the same place (nothing of the old one is used after this).
  if (gLook.promptLine != promptLine) ReopenInfoBox(false);
  return true;
}

// Takes references of either palette size and answers with the tip of choice 1; the tips of the
// other choices follow it in order. 0 means no tips.
int16_t InfoBoxTipBase(int16_t ref) {
  struct TipBase {
    int16_t ref, tip;
  };
  static constexpr TipBase kTips[] = {
      {kRefGrid, 6060},          {kRefGroup, 6058},         {kRefTextAlign, 6106},     {kRefObjectMethod, 6152},
      {kRefColuMethod, 6144},    {kRefFillFlag, 6110},      {kRefChainMode, 6178},     {kRefWallRefKind, 6068},
      {kRefArcMethod, 6196},     {kRefLineArrows, 6076},    {kRefWallMethod, 6134},    {kRefArcArrows, 6082},
      {kRefOpeningMethod, 6148}, {kRefMarqueeShape, 6064},  {kRefSlabMethod, 6158},    {kRefPlacement, 6118},
      {kRefOldRoofMethod, 6162}, {kRefSplineArrows, 6100},  {kRefNewRoofMethod, 6166}, {kRefRadialFlag, 6092},
      {kRefElevMethod, 6182},    {kRefAngleFlag, 6096},     {kRefFillMethod, 6186},    {kRefDimKind, 6088},
      {kRefLineMethod, 6190},    {kRefColuFlag, 6072},      {kRefMarqueeMethod, 6130}, {kRefRoomMethod, 6174},
  };
  if (ref == kRefCamSetSmall || ref == kRefCamSetLarge) return 6114;
  if (ref == kRefSplineFlagSmall || ref == kRefSplineFlagLarge) return 6202;
  for (const TipBase& t : kTips) {
    // Testing ref + 1 finds the large palette's reference. This works because all references in
    // the table are odd, so one item's large reference is not another's small one.
    if (ref == t.ref || ref == t.ref + 1) return t.tip;
  }
  return 0;  // the spline-arc methods (5117/5118) have no tips
}

int16_t InfoBoxItemTip(int16_t item) {
  // Here the numbers run backwards: each higher item has the next lower tip.
  if (item >= kInfoDirButton1 && item <= kInfoPromptSwitch) return static_cast<int16_t>(6059 - item);
  if (item < 1 || item > kInfoGroupItem) return 0;
  const InfoBoxItem& it = gItems[item];
  const int16_t base = InfoBoxTipBase(it.ref);
  if (!it.shown || base == 0 || it.value < 1) return 0;
  // A grid strip showing choice 3 gives 6060 + 3 - 1 = 6062.
  return static_cast<int16_t>(base + it.value - 1);
}

// Drawing, hit testing and tips all take their cells from here, so they agree by construction. A
// choice out of range gives an empty rectangle.
tb::Rect InfoBoxCellRect(const tb::Rect& control, int16_t min, int16_t max, int16_t k) {
  if (max < 1 || k < 1 || k > max) return tb::Rect{};
  const int32_t rows = min == -1 ? 2 : 1;
  // Two rows hold half the choices each, rounded up: 8 choices give 4 columns, and choice 6 lands
  // in the second row, second column; 11 would give 6 columns.
  const int32_t cols = min == -1 ? (max - 1) / 2 + 1 : max;
  const int32_t row = (k - 1) / cols, col = (k - 1) % cols;
  const int32_t w = control.right - control.left, h = control.bottom - control.top;
  // Each edge is multiplied out before dividing, so neighbours share it and rounding leaves no
  // gap: a width of 50 in three columns has edges at 0, 16, 33 and 50.
  return tb::Rect{static_cast<int16_t>(control.top + h * row / rows), static_cast<int16_t>(control.left + w * col / cols),
                  static_cast<int16_t>(control.top + h * (row + 1) / rows),
                  static_cast<int16_t>(control.left + w * (col + 1) / cols)};
}

void InitInfoBoxToolTips(bool on) {
  tb::DialogPtr dlg = PaletteDialog();
  if (dlg == nullptr) return;
  // The old tips go first, so calling this after every layout does not pile them up.
  emu::RemoveToolTips(dlg);
  if (!on) return;
  for (int16_t item = kInfoPromptSwitch; item >= kInfoDirButton1; --item) {
    if (tb::ControlHandle c = ItemControl(item); c != nullptr) emu::AssociateToolTipToCntl(c, InfoBoxItemTip(item), nullptr);
  }
  for (int16_t item = kInfoGridItem; item <= kInfoGroupItem; ++item) {
    const InfoBoxItem& it = gItems[item];
    tb::ControlHandle c = ItemControl(item);
    const int16_t base = InfoBoxTipBase(it.ref);
    if (c == nullptr || !it.shown || base == 0) continue;
    // Each cell of the strip, relative to the control's top-left corner (every choice shows).
    const tb::Rect r = (*c)->contrlRect;
    // Tip rectangles count from the control's corner, unlike the cells used for drawing, which are
    // in dialog coordinates.
    const tb::Rect local{0, 0, static_cast<int16_t>(r.bottom - r.top), static_cast<int16_t>(r.right - r.left)};
    for (int16_t k = 1; k <= it.max; ++k) {
      const tb::Rect cell = InfoBoxCellRect(local, it.min, it.max, k);
      emu::AssociateToolTipToCntl(c, base + k - 1, &cell);
    }
  }
}

// Clears what belongs to the open palette. The look, the methods, the arc option, the override and
// the log stay; ResetInfoBox clears those as well.
void InitInfoBoxState() {
  gItems = {};
  gBaseRefs = {};
  gLastKind = -1;
  gPromptList = 0;
  gPromptIndex = 0;
}

int16_t GetToolPrompt(int16_t kind) {
  // Kinds whose prompt counts only on the floor plan (or with no window).
  switch (kind) {
    case 3: case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 14: case 19: case 25: case 26: {
      tb::GrafPtr w = CurWin();
      // 0 means no prompt, which RefreshPrompt turns into the pair 0, 0.
      if (w != nullptr && GetWinKind(w) != kWinKindPlan) return 0;
      break;
    }
    default: break;
  }
  const int16_t d = SecondMethodValue(kind);
  // The prompt of the first method value, then those of the further values.
  auto byMethod = [d](int16_t first, std::initializer_list<int16_t> more) -> int16_t {
    if (d == 1) return first;
    // Wall method value 4 skips the first two entries of its list and gives prompt 29.
    if (d >= 2 && d - 2 < static_cast<int16_t>(more.size())) return more.begin()[d - 2];
    // A method without an entry has no prompt, as for arc methods 5 to 7.
    return 0;
  };
  switch (kind) {
    case 3: return byMethod(3, {27, 28, 29, 30, 31, 32, 33});
    case 5: return byMethod(5, {34});
    case 6: return byMethod(6, {35});
    case 9: return byMethod(9, {36, 37});
    case 10: return byMethod(10, {38, 39});
    case 11: return byMethod(11, {40, 41, 42, 43, 44});
    case 15: return byMethod(15, {45});
    // Written out because the order is turned round: the prompt equal to the kind belongs to the
    // second method, not the first.
    case 19: return d == 1 ? 46 : d == 2 ? 19 : 0;
    case 20: return byMethod(20, {47, 48});
    case 21: return byMethod(21, {49, 50, 51});
    case 22: return byMethod(22, {52, 53, 54});
    case 26: return byMethod(26, {55, 56});
    // For the remaining kinds the prompt's index is the kind itself, whatever the method.
    default: return kind >= 1 && kind <= 26 ? kind : 0;
  }
}

void GetInfoBoxPrompt(int16_t* list, int16_t* index) {
  if (list != nullptr) *list = gPromptList;
  if (index != nullptr) *index = gPromptIndex;
}

const std::vector<int16_t>& InfoBoxRefreshLog() { return gRefreshLog; }
void ClearInfoBoxRefreshLog() { gRefreshLog.clear(); }

// Puts all the module's variables back to their starting values but does not touch the dialog; its
// controls follow at the next UpdInfoBox, which lays out anew because gLastKind is -1.
void ResetInfoBox() {
  gItems = {};
  gBaseRefs = {};
  gLook = InfoBoxLook{};
  gMethods = ToolMethods{};
  gSplineArcOption = false;
  gOverride = 0;
  gLastKind = -1;
  gPromptList = 0;
  gPromptIndex = 0;
  gRefreshLog.clear();
}
