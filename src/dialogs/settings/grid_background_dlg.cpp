/*
 * Runs the grid and background dialog on a working state, gDlg, that the item callbacks, the
 * sample's drawing and the modal loop share. Grid and snap edits go to the live view at once,
 * while the extent, the colours and the grid mode wait for OK. Copies taken before the first edit
 * put the grid and snap values back on Cancel. While the dialog is open the drawing's content
 * rectangle is the sample's, so it must be restored before the plan window is set up and redrawn.
 */
#include "dialogs/settings/grid_background_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "attributes/dialogs/attr_dialog_common.h"
#include "base/platform_helpers.h"
#include "base/screen_mapping.h"
#include "database/change_notify.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "geom/points_boxes.h"
#include "plandraw/draw_startup.h"
#include "windows/color_palettes.h"
#include "plandraw/grid_draw.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/window_redraw.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "shell/main_loop.h"
#include "windows/info_box.h"
#include "windows/view_contexts.h"
#include "windows/window_updates.h"

namespace {

// Serves both as the smallest change that counts as an edit and as the smallest width or height of
// the extent.
constexpr double kMinMove = 0.0001;
constexpr double kStartWidth = 26.0;

// Items of dialog 250.
enum : int16_t {
  kOK = 1,
  kCancel = 2,
  kVariant1 = 4,
  kVariant2 = 5,
  kXS2 = 14,
  kYS2 = 15,
  kYS1 = 16,
  kXS1 = 17,
  // Items 18 to 21 must stay consecutive, because snap[] is indexed by item minus 18. Y comes
  // before X in the second pair: item 20 is snap[2], item 21 is snap[3].
  kOffsetX = 18,
  kOffsetY = 19,
  kReachY = 20,
  kReachX = 21,
  kYN2 = 22,
  kXN2 = 23,
  kYN1 = 24,
  kXN1 = 25,
  kSample = 30,
  kBackSwatch = 36,
  kGridSwatch = 38,
  kCurrentZoom = 39,
};

constexpr int16_t kWinKindNoGrid = 23;   // the command does nothing with this kind in front
constexpr int16_t kWinKindColours = 24;  // only the colours and the extent may be edited

// The state of the open dialog.
struct GridDlgState {
  ViewBoxEdit edit;
  ConstrGridRec grid{};
  double snap[4] = {0, 0, 0, 0};  // items 18, 19, 20, 21
  tb::RGBColor back{};
  tb::RGBColor gridColour{};
  tb::Rect sample{};  // the sample's drawing rectangle, in the window's proportions
};
// Kept at file level because the callbacks receive only an item and its values; it is reset at
// each opening.
GridDlgState gDlg;

// The partner that keeps the ratio when a side is typed.
int16_t Partner(int16_t item) {
  switch (item) {
    case kExtXMin: return kExtYMin;
    case kExtXMax: return kExtYMax;
    case kExtYMax: return kExtXMax;
    default: return kExtXMin;
  }
}

// Gives a reference, so callers can write the side. Any number other than 26 to 28 lands on yMin,
// which is why EditViewBoxSide checks the range first.
double& SideRef(Box& box, int16_t item) {
  switch (item) {
    case kExtXMin: return box.xMin;
    case kExtXMax: return box.xMax;
    case kExtYMax: return box.yMax;
    default: return box.yMin;
  }
}

bool IsNoted(const ViewBoxEdit& e, int16_t item) {
  for (int16_t i = 0; i < e.count; ++i) {
    if (e.recent[i] == item) return true;
  }
  return false;
}

// Puts the item in front, drops its earlier mention and lets the oldest fall out: with 26, 27, 28
// noted, typing 27 gives 27, 26, 28, and typing 29 gives 29, 26, 27.
void NoteRecent(ViewBoxEdit* e, int16_t item) {
  int16_t n = 0;
  int16_t kept[3] = {item, 0, 0};
  n = 1;
  for (int16_t i = 0; i < e->count && n < 3; ++i) {
    if (e->recent[i] != item) kept[n++] = e->recent[i];
  }
  std::copy(kept, kept + 3, e->recent);
  e->count = n;
}

// The grid record's field of an item (14-17 doubles, 22-25 counts).
double* GridDouble(ConstrGridRec& g, int16_t item) {
  switch (item) {
    case kXS2: return &g.xS2;
    case kYS2: return &g.yS2;
    case kYS1: return &g.yS1;
    case kXS1: return &g.xS1;
    default: return nullptr;
  }
}
// Null for an item of the other type lets GridChanged try the doubles first and then the counts.
int16_t* GridCount(ConstrGridRec& g, int16_t item) {
  switch (item) {
    case kYN2: return &g.yN2;
    case kXN2: return &g.xN2;
    case kYN1: return &g.yN1;
    case kXN1: return &g.xN1;
    default: return nullptr;
  }
}

// The live view holds the grid as raw bytes. ConstrGridRec must stay plainly copyable and no
// larger than that storage, since both directions copy its full size.
void LiveGridToDlg() { std::memcpy(&gDlg.grid, GetLiveView().grid, sizeof gDlg.grid); }
void DlgGridToLive() { std::memcpy(GetLiveView().grid, &gDlg.grid, sizeof gDlg.grid); }

// Items 26-29 from the extent, each limited so that the extent keeps a size of at least 0.0001.
void ShowViewBoxItems() {
  const Box& b = gDlg.edit.box;
  constexpr int16_t kSides[4] = {kExtXMin, kExtXMax, kExtYMax, kExtYMin};
  for (int16_t item : kSides) {
    // The old limits are lifted before the new value is set, since they belong to the previous
    // extent and may exclude it.
    SetDItemMin(item, -HUGE_VAL);
    SetDItemMax(item, HUGE_VAL);
    SetDItemValue(item, false, ViewBoxSide(b, item));
  }
  // Each side is limited by its opposite: with x from 0 to 26, xMin may go up to 25.9999 and xMax
  // down to 0.0001.
  SetDItemMax(kExtXMin, b.xMax - kMinMove);
  SetDItemMin(kExtXMax, b.xMin + kMinMove);
  SetDItemMin(kExtYMax, b.yMin + kMinMove);
  SetDItemMax(kExtYMin, b.yMax - kMinMove);
}

// Items 18 and 19 stay within plus and minus items 21 and 20.
void SetOffsetLimits() {
  // The absolute value keeps the range in order for a negative entry: -5 still allows -5 to 5.
  // Zero pins the offset to 0.
  const double rx = std::fabs(gDlg.snap[kReachX - kOffsetX]);
  const double ry = std::fabs(gDlg.snap[kReachY - kOffsetX]);
  SetDItemMin(kOffsetX, -rx);
  SetDItemMax(kOffsetX, rx);
  SetDItemMin(kOffsetY, -ry);
  SetDItemMax(kOffsetY, ry);
}

void RedrawSample() {
  tb::DialogPtr dlg = GetCurrDlgWin();
  if (dlg != nullptr) RedrawDItem(dlg, kSample);
}

// The sample: the grid of the edited record over the edited extent, on the background colour.
void DrawSample(tb::DialogPtr dialog, int16_t) {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(dialog);
  tb::Rect r{};
  GetDItemRect(dialog, kSample, &r);
  tb::RGBForeColor(&gDlg.back);
  tb::PaintRect(&r);
  tb::ForeColor(tb::blackColor);
  DrawSunkenFrame(&r, false);
  // Maps the edited extent onto the sample rectangle before the grid is drawn. The plan window's
  // own transform is set again once the dialog has closed.
  SetWindowTransform(&gDlg.sample, &gDlg.edit.box, dialog);
  tb::RgnHandle clip = tb::NewRgn();
  // The grid is clipped to the proportioned rectangle, which may be smaller than the item; the
  // dialog's former clip is put back afterwards.
  tb::GetClip(clip);
  tb::ClipRect(&gDlg.sample);
  DrwGrid(&gDlg.grid);
  tb::SetClip(clip);
  tb::DisposeRgn(clip);
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  tb::SetPort(saved);
}

void DrawSwatches() {
  tb::DialogPtr dlg = GetCurrDlgWin();
  DrawColorSwatch(dlg, kBackSwatch, gDlg.back);
  DrawColorSwatch(dlg, kGridSwatch, gDlg.gridColour);
}
void DrawSwatchItem(tb::DialogPtr dialog, int16_t item) {
  DrawColorSwatch(dialog, item, item == kBackSwatch ? gDlg.back : gDlg.gridColour);
}

void ExtentChanged(int16_t item, double, double value) {
  // Zero means that nothing moved. Otherwise a second side has changed too, so all four items and
  // their limits are shown anew.
  if (EditViewBoxSide(&gDlg.edit, item, value) == 0) return;
  ShowViewBoxItems();
  RedrawSample();
}

void GridChanged(int16_t item, double, double value) {
  if (double* d = GridDouble(gDlg.grid, item)) {
    if (std::fabs(*d - value) < kMinMove) return;
    *d = value;
  } else if (int16_t* n = GridCount(gDlg.grid, item)) {
    // Rounds and limits to the 16-bit range before the cast: 2.6 is stored as 3 and 40000 as
    // 32767.
    const double v = std::clamp(std::round(value), -32768.0, 32767.0);
    if (std::fabs(*n - v) < kMinMove) return;
    *n = static_cast<int16_t>(v);
  }
  // The live view follows each edit; Cancel relies on the bytes saved at opening.
  DlgGridToLive();
  RedrawSample();
}

void SnapChanged(int16_t item, double, double value) {
  double& d = gDlg.snap[item - kOffsetX];
  if (std::fabs(d - value) < kMinMove) return;
  d = value;
  std::copy(gDlg.snap, gDlg.snap + 4, GetLiveView().snapGrid);
  // A change of item 20 or 21 moves the limits of 18 and 19; after 18 or 19 themselves the limits
  // come out the same.
  SetOffsetLimits();
}

// A click on a swatch: a second click within the double-click time picks its colour.
void SwatchClicked(int16_t item) {
  tb::DialogPtr dlg = GetCurrDlgWin();
  tb::Rect r{};
  GetDItemRect(dlg, item, &r);
  if (!WaitDoubleClick(tb::TickCount(), r)) return;
  tb::RGBColor& colour = item == kBackSwatch ? gDlg.back : gDlg.gridColour;
  bool ok = false;
  // The picker works on a copy, so a cancelled choice leaves the colour alone.
  tb::RGBColor picked = colour;
  if (!PickColor(&ok, &picked) || !ok) return;
  colour = picked;
  DrawSwatches();
  RedrawSample();
}

}  // namespace

double ViewBoxSide(const Box& box, int16_t item) {
  // SideRef needs a box it may write to, hence the copy.
  Box b = box;
  return SideRef(b, item);
}

void StartViewBoxEdit(ViewBoxEdit* edit, const Box& box) {
  edit->box = box;
  const double w = box.xMax - box.xMin, h = box.yMax - box.yMin;
  // A 26 by 13 box gives 2. A flat, reversed or non-finite box gives 1, so the ratio can be
  // divided by later.
  edit->ratio = h > 0.0 && w > 0.0 && std::isfinite(w / h) ? w / h : 1.0;
  edit->count = 0;
  std::fill(edit->recent, edit->recent + 3, int16_t{0});
}

int16_t EditViewBoxSide(ViewBoxEdit* edit, int16_t item, double value) {
  // Infinities and NaN are turned away here, before they can spread to the recomputed side.
  if (item < kExtXMin || item > kExtYMin || !std::isfinite(value)) return 0;
  double& side = SideRef(edit->box, item);
  if (std::fabs(side - value) < kMinMove) return 0;
  side = value;
  // Both values describe the state before this edit and must be read before NoteRecent changes the
  // list.
  const int16_t before = edit->count > 0 ? edit->recent[0] : 0;
  const bool full = edit->count == 3;
  NoteRecent(edit, item);
  // With ratio 2 and a box of 0 to 26 by 0 to 13, typing xMax 30 first moves its partner: yMax
  // becomes 0 + 30 / 2 = 15.
  int16_t moved = Partner(item);
  // Typing yMax 20 next would move xMax, which was just typed. The first side not noted is xMin,
  // and it becomes 30 - 20 * 2 = -10. At most three of the four sides are noted, so the search
  // finds one.
  if (full || moved == before) {
    for (int16_t k = kExtXMin; k <= kExtYMin; ++k) {
      if (!IsNoted(*edit, k)) {
        moved = k;
        break;
      }
    }
  }
  Box& b = edit->box;
  const double w = b.xMax - b.xMin, h = b.yMax - b.yMin, ratio = edit->ratio;
  // The side opposite the recomputed one stays put: x sides follow from the height, y sides from
  // the width.
  switch (moved) {
    case kExtXMin: b.xMin = b.xMax - h * ratio; break;
    case kExtXMax: b.xMax = b.xMin + h * ratio; break;
    case kExtYMax: b.yMax = b.yMin + w / ratio; break;
    default: b.yMin = b.yMax - w / ratio; break;
  }
  return moved;
}

Box GridDlgStartExtent(const Box& first, const tb::Rect& content, bool* replaced) {
  const double w = first.xMax - first.xMin, h = first.yMax - first.yMin;
  const bool usable = std::isfinite(w) && std::isfinite(h) && w >= kMinMove && h >= kMinMove;
  if (replaced != nullptr) *replaced = !usable;
  if (usable) return first;
  // Starts flat so that the height comes from the content rectangle. If it stays flat, the box
  // becomes 26 by 26, with y from -13 to 13.
  Box box{0.0, 0.0, kStartWidth, 0.0};
  FitBoxToRect(&box, &content);
  // An empty content rectangle leaves the box flat: open it square.
  if (box.yMax - box.yMin < kMinMove) box = Box{0.0, -kStartWidth / 2, kStartWidth, kStartWidth / 2};
  return box;
}

void DoGridBackgroundDlg() {
  if (FrontWinKind() == kWinKindNoGrid) return;
  // Read before the dialog opens and itself becomes the front window.
  const int16_t frontKind = FrontWinKind();
  tb::DialogPtr dlg = OpenDlg(kGridBackgroundDlg, kPlaceStored);
  if (dlg == nullptr) {
    CloseDlg();
    return;
  }
  // Kept for Cancel.
  LiveView& live = GetLiveView();
  const tb::Rect savedRect = gDrawRect();
  uint8_t savedGrid[sizeof live.grid];
  std::memcpy(savedGrid, live.grid, sizeof savedGrid);
  double savedSnap[4];
  std::copy(live.snapGrid, live.snapGrid + 4, savedSnap);
  gDlg = GridDlgState{};
  gDlg.back = GetBaseColor1();
  gDlg.gridColour = GetBaseColor2();
  LiveGridToDlg();
  std::copy(live.snapGrid, live.snapGrid + 4, gDlg.snap);

  // The extent starts from the fit-to-drawing rectangle of the zoom history.
  bool replaced = false;
  const Box first = GridDlgStartExtent(live.zoomHist[0], savedRect, &replaced);
  // Stored at once, so that OK without an edit finds the extent equal to the history entry and
  // leaves the zoom alone.
  if (replaced) live.zoomHist[0] = first;
  StartViewBoxEdit(&gDlg.edit, first);
  ShowViewBoxItems();

  SetDItemValue(kReachX, false, gDlg.snap[kReachX - kOffsetX]);
  SetDItemValue(kReachY, false, gDlg.snap[kReachY - kOffsetX]);
  SetOffsetLimits();
  SetDItemValue(kOffsetX, false, gDlg.snap[0]);
  SetDItemValue(kOffsetY, false, gDlg.snap[1]);
  for (int16_t item : {kXS2, kYS2, kYS1, kXS1}) SetDItemValue(item, false, *GridDouble(gDlg.grid, item));
  for (int16_t item : {kYN2, kXN2, kYN1, kXN1}) SetDItemValue(item, false, *GridCount(gDlg.grid, item));

  // The sample's rectangle in the proportions of the window's content; it is the drawing's content
  // rectangle while the dialog is open.
  SetDItemDrawProc(kSample, DrawSample);
  tb::Rect sample{};
  GetDItemRect(dlg, kSample, &sample);
  tb::InsetRect(&sample, 2, 2);
  const double rw = static_cast<double>(savedRect.right) - savedRect.left;
  const double rh = static_cast<double>(savedRect.bottom) - savedRect.top;
  // An empty window rectangle would divide by zero; the sample then keeps its full size.
  if (rw > 0 && rh > 0) {
    const double sw = static_cast<double>(sample.right) - sample.left;
    const double sh = static_cast<double>(sample.bottom) - sample.top;
    // The longer side is cut equally at both ends. A 200 by 100 sample for a 600 by 400 window has
    // 2 > 1.5, so (200 - 150) / 2 = 25 comes off left and right, leaving 150 by 100.
    if (sw / sh > rw / rh) {
      const int16_t inset = static_cast<int16_t>(std::lround((sw - sh * rw / rh) / 2));
      tb::InsetRect(&sample, inset, 0);
    } else {
      const int16_t inset = static_cast<int16_t>(std::lround((sh - sw * rh / rw) / 2));
      tb::InsetRect(&sample, 0, inset);
    }
  }
  gDlg.sample = sample;
  gDrawRect() = sample;

  const uint8_t mode = GridMode();
  // Modes 2 and 4 show the second variant, any other mode the first.
  SetDItemValue(mode == 2 || mode == 4 ? kVariant2 : kVariant1, false, 1);
  SetDItemDrawProc(kBackSwatch, DrawSwatchItem);
  SetDItemDrawProc(kGridSwatch, DrawSwatchItem);

  for (int16_t item = kExtXMin; item <= kExtYMin; ++item) SetDItemProc(item, ExtentChanged);
  for (int16_t item : {kXS2, kYS2, kYS1, kXS1, kYN2, kXN2, kYN1, kXN1}) SetDItemProc(item, GridChanged);
  for (int16_t item = kOffsetX; item <= kReachX; ++item) SetDItemProc(item, SnapChanged);

  if (frontKind == kWinKindColours) {
    for (int16_t item : {kVariant1, kVariant2}) GrayDItem(item, true);
    // The range 14 to 25 takes in the snap items 18 to 21 as well as the grid's own.
    for (int16_t item = kXS2; item <= kXN1; ++item) GrayDItem(item, true);
  }
  ShowDlg();

  int16_t hit = 0;
  for (;;) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == kOK || hit == kCancel) break;
    if (hit == kVariant1 || hit == kVariant2) {
      SetDItemValue(kVariant1, false, hit == kVariant1 ? 1 : 0);
      SetDItemValue(kVariant2, false, hit == kVariant2 ? 1 : 0);
    } else if (hit == kBackSwatch || hit == kGridSwatch) {
      SwatchClicked(hit);
    } else if (hit == kCurrentZoom) {
      // Takes over the current zoom with its own ratio and forgets the typed sides, so the next
      // one typed moves its partner again.
      StartViewBoxEdit(&gDlg.edit, LiveZoomTop());
      gDlg.edit.count = 0;
      ShowViewBoxItems();
      RedrawSample();
    }
  }

  gDrawRect() = savedRect;
  if (hit == kOK) {
    uint8_t& gm = GridMode();
    // The variant switches within a pair, 1 with 2 and 3 with 4: mode 3 becomes 4, and a mode
    // outside these is left as it is.
    if (GetDItemValue(kVariant1) != 0) {
      if (gm == 2) gm = 1;
      else if (gm == 4) gm = 3;
    } else {
      if (gm == 1) gm = 2;
      else if (gm == 3) gm = 4;
    }
  }
  const Box edited = gDlg.edit.box;
  CloseDlg();

  tb::GrafPtr win = CurWin();
  if (hit != kOK) {
    std::memcpy(live.grid, savedGrid, sizeof savedGrid);
    std::copy(savedSnap, savedSnap + 4, live.snapGrid);
  } else {
    DlgGridToLive();
    std::copy(gDlg.snap, gDlg.snap + 4, live.snapGrid);
    SetBaseColor1(gDlg.back);
    SetBaseColor2(gDlg.gridColour);
    // A changed extent becomes the only zoom level; an unchanged one keeps the user's present zoom
    // and its history.
    if (!EqualBox(&edited, &live.zoomHist[0])) {
      live.zoomHist[0] = edited;
      live.zoomCount = live.zoomCountCopy = 1;
    }
  }
  // Needed after Cancel too, because drawing the sample replaced the transform. It uses the
  // content rectangle restored above.
  if (win != nullptr) {
    const Box top = LiveZoomTop();
    SetWindowTransform(&gDrawRect(), &top, win);
  }
  CheckDarkBackColor();
  if (win != nullptr) RedrawWindow(6, win);
  if (hit == kOK) UpdInfoBox(0);
}
