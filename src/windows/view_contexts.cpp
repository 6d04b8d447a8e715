/*
 * Switches the program's one set of live values (view, selection, database, layer words) between
 * windows. Storing copies them into the holder attached to a window's record; loading copies them
 * back, then sets the pixel mapping and, for the front window, refreshes the tool and info
 * displays. Creating or disposing of a holder borrows the same live values, so each stores the
 * front window's context first and loads it again afterwards. The plan's database is the
 * exception: it is kept outside the plan's holder. Temporary work on the plan is bracketed by an
 * enter and leave pair that nests on a small stack.
 */
#include "windows/view_contexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/number_texts.h"
#include "base/pen_colours.h"
#include "base/print_state.h"
#include "base/screen_mapping.h"
#include "database/change_notify.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/regions.h"
#include "scripthost/view_transform_stack.h"
#include "windows/grid_record.h"
#include "windows/input_stack.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_seams.h"
#include "windows/window_updates.h"

namespace {

enum DefaultIndex { kPlanDefault = 0, kGeneralDefault = 1, kPictureDefault = 2, kSymbolDefault = 3 };

LiveView gLive{};
// Slot 0 is the first zoom box of symbol views, 1 the scroll area, 2 the drawn box and 3 the shown
// rectangle.
Box gRects[5]{};
tb::Rect gDrawRectV{0, 0, 0, 0};
double gScreenPixelSize = 0.0254 / 96.0;
// Set when loading a window that is not in front changed the tool, switches or grid; the next load
// of the front window then refreshes all its displays.
uint8_t gRefreshPending = 0;
bool g3DInput = false;
tb::Handle gDefaults[4]{};
// The words in use. Kinds 21 and 24 bring their own, so the other windows' words wait in
// gSavedWords while gSavedWordsFlag is set.
int16_t gLiveWords[6] = {1, 1, 1, 1, 1, 1};
int16_t gSavedWords[6] = {1, 1, 1, 1, 1, 1};
bool gSavedWordsFlag = false;

bool IsImageKind(int16_t k) { return k == 27 || k == 28 || k == 30 || k == 31; }
bool IsPlanType(int16_t k) { return k >= 20 && k <= 24; }
bool HasContext(int16_t k) { return IsPlanType(k) || IsImageKind(k); }

ViewState* DefaultView(int index) {
  return gDefaults[index] != nullptr ? reinterpret_cast<ViewState*>(*gDefaults[index]) : nullptr;
}

int DefaultIndexOf(int16_t kind) {
  switch (kind) {
    case 20:
    case 22: return kPlanDefault;
    case 21: return kSymbolDefault;
    case 30:
    case 31: return kPictureDefault;
    default: return kGeneralDefault;
  }
}

// The newest zoom box is the shown one. The count is clamped first, so a count of 0 gives the
// first entry and not an index of -1.
Box& LiveTop() { return gLive.zoomHist[std::clamp<int16_t>(gLive.zoomCount, 1, kZoomHistoryLen) - 1]; }

}  // namespace

LiveView& GetLiveView() { return gLive; }
Box* GetViewRects() { return gRects; }
tb::Rect& gDrawRect() { return gDrawRectV; }
double GetScreenPixelSize() { return gScreenPixelSize; }
uint8_t& ViewRefreshPending() { return gRefreshPending; }
bool& Is3DInput() { return g3DInput; }
uint8_t& DrawnBoxValid() { return gLive.drawnBoxValid; }
Box& ShownRect() { return gRects[3]; }
Box& DrawnBox() { return gRects[2]; }

// The result points into a relocatable block. It holds only until something may move memory, which
// is why callers fetch it again after such calls.
ViewHolder* GetViewHolder(tb::WindowPtr window) {
  const WinRec* r = GetWinRec(window);
  if (r == nullptr || r->viewHolder == nullptr) return nullptr;
  return reinterpret_cast<ViewHolder*>(*r->viewHolder);
}

Box LiveZoomTop() { return LiveTop(); }

// Replaces the newest zoom entry instead of adding one, and keeps slot 3 equal to it.
void SetShownRect(const Box& box) {
  LiveTop() = box;
  gRects[3] = box;
}

// The block comes zero-filled. On failure the handle is nil, which the disposing code relies on to
// skip parts that were never made.
tb::OSErr NewHandleChecked(tb::Handle* h, int32_t size) {
  if (h == nullptr) return -1;
  *h = tb::NewHandleClear(size);
  const tb::OSErr err = tb::MemError();
  if (err != tb::noErr) {
    if (*h != nullptr) tb::DisposeHandle(*h);
    *h = nullptr;
    return err;
  }
  if (*h == nullptr || tb::GetHandleSize(*h) != size) {
    if (*h != nullptr) tb::DisposeHandle(*h);
    *h = nullptr;
    return -1;
  }
  return tb::noErr;
}

// A failed allocation only turns the result false; the live view is still set up with a 40 by 30
// box. Default handles that exist already are kept, not allocated again.
bool NewViewGlobals() {
  bool ok = NewWinPlaces() && NewWinList();
  ResetPaletteShownFlags();
  for (tb::Handle& d : gDefaults) {
    if (d == nullptr && NewHandleChecked(&d, sizeof(ViewState)) != tb::noErr) ok = false;
  }
  gLive = LiveView{};
  gLive.zoomCount = gLive.zoomCountCopy = 1;
  gLive.zoomHist[0] = Box{0, 0, 40, 30};
  gLive.toolCode = 1;
  gLive.marqueeKind = 1;
  // A new plan has a grid to show: the display option only hides or shows it.
  const ConstrGridRec grid = BuiltInGridRec();
  std::memcpy(gLive.grid, &grid, sizeof gLive.grid);
  std::memcpy(gLive.symbolGrid, &grid, sizeof gLive.symbolGrid);
  gRects[3] = gLive.zoomHist[0];
  return ok;
}

ConstrGridRec BuiltInGridRec() {
  ConstrGridRec g{};
  g.plotPen = 1;
  g.xN1 = g.yN1 = 1;
  g.xS1 = g.yS1 = 1.0;
  g.xS2 = g.yS2 = 1.0;  // no lines at the second spacing (count 0)
  return g;
}

void DisposeViewGlobals() {
  for (tb::Handle& d : gDefaults) {
    if (d != nullptr) tb::DisposeHandle(d);
    d = nullptr;
  }
  DisposeWinPlaces();
  gLive = LiveView{};
  for (Box& b : gRects) b = Box{};
  gDrawRectV = tb::Rect{0, 0, 0, 0};
  gRefreshPending = 0;
  g3DInput = false;
  gSavedWordsFlag = false;
  for (int i = 0; i < 6; ++i) gLiveWords[i] = gSavedWords[i] = 1;
}

// Fills the four defaults that new windows start from. The values come from the live view and
// slots 0 to 2, so these must hold the wanted settings before the call. If one of the handles is
// missing, nothing changes, the screen pixel size included.
void InitDefaultViews() {
  ViewState* plan = DefaultView(kPlanDefault);
  ViewState* general = DefaultView(kGeneralDefault);
  ViewState* picture = DefaultView(kPictureDefault);
  ViewState* symbol = DefaultView(kSymbolDefault);
  if (plan == nullptr || general == nullptr || picture == nullptr || symbol == nullptr) return;
  ViewState p{};
  p.coordSwitch1 = gLive.coordSwitch1;
  p.coordSwitch2 = gLive.coordSwitch2;
  p.displayOption = gLive.displayOption;
  p.gridMode = gLive.gridMode;
  p.zoomCount = p.zoomCountCopy = 1;
  p.zoomHist[0] = gLive.zoomHist[0];
  p.scrollArea = gRects[1];
  p.drawnBox = gRects[2];
  std::memcpy(p.grid, gLive.grid, sizeof p.grid);
  std::memcpy(p.snapGrid, gLive.snapGrid, sizeof p.snapGrid);
  p.inputPt1 = gLive.inputPt[0];
  p.inputPt2 = gLive.inputPt[1];
  p.inputPt3 = gLive.inputPt[2];
  p.toolCode = gLive.toolCode;
  p.marqueeKind = gLive.marqueeKind;
  p.marqueeShown = gLive.toolCode == 2 ? 1 : 0;
  // General and picture windows take the plan's zoom box, scroll area and grids, but start with
  // tool 2, its marquee shown, and the switches and input points cleared.
  ViewState g = p;
  g.coordSwitch1 = g.coordSwitch2 = g.displayOption = g.gridMode = 0;
  g.toolCode = 2;
  g.marqueeShown = 1;
  g.marqueeKind = 1;
  g.inputPt1 = g.inputPt2 = g.inputPt3 = Coord{};
  ViewState s{};
  s.coordSwitch1 = gLive.coordSwitch1;
  s.coordSwitch2 = gLive.coordSwitch2;
  s.displayOption = gLive.displayOption;
  s.gridMode = gLive.symbolGridMode;
  std::memcpy(s.grid, gLive.symbolGrid, sizeof s.grid);
  std::memcpy(s.snapGrid, gLive.symbolSnapGrid, sizeof s.snapGrid);
  s.toolCode = 21;
  s.zoomCount = s.zoomCountCopy = 1;
  // Symbol views take their box from slot 0 and their grids from the live symbol blocks, not from
  // the plan's.
  s.zoomHist[0] = gRects[0];
  s.marqueeKind = 1;
  // Handles may move on allocation; the addresses are taken again.
  *DefaultView(kPlanDefault) = p;
  *DefaultView(kGeneralDefault) = g;
  *DefaultView(kPictureDefault) = g;
  *DefaultView(kSymbolDefault) = s;
  int16_t hRes = 96;
  tb::ScreenRes(&hRes, nullptr);
  // An inch is 0.0254 m, so 96 dots per inch make a pixel about 0.000265 m. A resolution of 0 or
  // less counts as 96.
  gScreenPixelSize = 0.0254 / (hRes > 0 ? hRes : 96);
  for (int16_t& w : gSavedWords) w = 1;
  gSavedWordsFlag = false;
  gRefreshPending = 0;
}

const ViewState* GetDefaultView(int16_t kind) { return DefaultView(DefaultIndexOf(kind)); }

// The plan's database goes to its own saved globals and db is ignored for it; other kinds copy the
// live database into their handle. With both handles nil and a kind other than 20, nothing is
// stored.
void StoreDbContext(int16_t kind, tb::Handle db, tb::Handle, tb::Handle sel) {
  if (kind == 20) {
    StoreDbGlobals();
  } else if (db != nullptr) {
    DbGlobals g{};
    GetDbGlobals(&g);
    std::memcpy(*db, &g, sizeof g);
    if (kind == 22) SavedPlanGlobals().undo = g.undo;  // sections log into the plan's undo log
  }
  if (sel != nullptr) {
    auto* s = reinterpret_cast<SelContext*>(*sel);
    s->state = CurSelState();
    s->list = CurSelList();
    s->snap = CurSnapGrid();
    GetDispLists(s->disp);
    s->feedback = CurSelFeedback();
  }
}

void LoadDbContext(tb::Handle db, tb::Handle, tb::Handle sel, int16_t kind) {
  // A 3D window works on the plan's database while 3D input runs. Otherwise image windows pass no
  // database handle, and the live database stays as it is.
  if (kind == 20 || (kind == 27 && g3DInput)) {
    LoadDbGlobals();
  } else if (db != nullptr) {
    DbGlobals g{};
    std::memcpy(&g, *db, sizeof g);
    // The counterpart of the store: the plan may have logged more since this section was last in
    // use, so its current undo log replaces the section's older copy.
    if (kind == 22) g.undo = SavedPlanGlobals().undo;
    PutDbGlobals(g);
  }
  if (sel != nullptr) {
    const auto* s = reinterpret_cast<const SelContext*>(*sel);
    CurSelState() = s->state;
    CurSelList() = s->list;
    CurSnapGrid() = s->snap;
    PutDispLists(s->disp);
    CurSelFeedback() = s->feedback;
  }
}

void StoreViewState(int16_t kind, tb::Handle view) {
  if (view == nullptr) return;
  auto* v = reinterpret_cast<ViewState*>(*view);
  v->coordSwitch1 = gLive.coordSwitch1;
  v->coordSwitch2 = gLive.coordSwitch2;
  v->scrollArea = gRects[1];
  v->drawnBox = gRects[2];
  v->drawnBoxValid = gLive.drawnBoxValid;
  v->inputPt1 = gLive.inputPt[0];
  v->inputPt2 = gLive.inputPt[1];
  v->inputPt3 = gLive.inputPt[2];
  v->marqueeShown = gLive.marqueeShown;
  v->marqueeKind = gLive.marqueeKind;
  v->toolCode = gLive.toolCode;
  // Image windows use only the first zoom box. The live grids, display option and zoom count were
  // not loaded for them and may still be another window's, so they must not be written into this
  // record.
  if (IsImageKind(kind)) {
    v->zoomHist[0] = gLive.zoomHist[0];
    return;
  }
  v->displayOption = gLive.displayOption;
  v->gridMode = gLive.gridMode;
  v->zoomCount = std::clamp<int16_t>(gLive.zoomCount, 1, kZoomHistoryLen);
  v->zoomCountCopy = gLive.zoomCountCopy;
  std::memcpy(v->zoomHist, gLive.zoomHist, sizeof v->zoomHist);
  std::memcpy(v->grid, gLive.grid, sizeof v->grid);
  std::memcpy(v->snapGrid, gLive.snapGrid, sizeof v->snapGrid);
}

void LoadViewState(int16_t kind, tb::Handle view) {
  if (view == nullptr) return;
  const auto* v = reinterpret_cast<const ViewState*>(*view);
  gLive.coordSwitch1 = v->coordSwitch1;
  gLive.coordSwitch2 = v->coordSwitch2;
  gRects[1] = v->scrollArea;
  gRects[2] = v->drawnBox;
  gLive.drawnBoxValid = v->drawnBoxValid;
  gLive.inputPt[0] = v->inputPt1;
  gLive.inputPt[1] = v->inputPt2;
  gLive.inputPt[2] = v->inputPt3;
  gLive.marqueeShown = v->marqueeShown;
  // Only a plan window gets its marquee kind back; the others start with kind 1 whatever was
  // stored.
  gLive.marqueeKind = kind == 20 ? v->marqueeKind : 1;
  gLive.toolCode = v->toolCode;
  // Stops at the same point as the store, so the live grids and zoom count of the window loaded
  // before remain.
  if (IsImageKind(kind)) {
    gLive.zoomHist[0] = v->zoomHist[0];
    return;
  }
  gLive.displayOption = v->displayOption;
  gLive.gridMode = v->gridMode;
  // The count is the window's own record, but a damaged one never reaches past the history.
  gLive.zoomCount = std::clamp<int16_t>(v->zoomCount, 1, kZoomHistoryLen);
  gLive.zoomCountCopy = v->zoomCountCopy;
  std::memcpy(gLive.zoomHist, v->zoomHist, sizeof gLive.zoomHist);
  std::memcpy(gLive.grid, v->grid, sizeof gLive.grid);
  std::memcpy(gLive.snapGrid, v->snapGrid, sizeof gLive.snapGrid);
  gRects[3] = LiveTop();
}

// Lets the next plan or symbol window open like the one stored last. With the count set to 1 the
// first history entry becomes the shown one, not the zoom that was on top in this window.
void CopyViewToDefault(int16_t kind, tb::WindowPtr window) {
  if (kind != 20 && kind != 21) return;
  ViewHolder* h = GetViewHolder(window);
  ViewState* d = DefaultView(kind == 20 ? kPlanDefault : kSymbolDefault);
  if (h == nullptr || h->view == nullptr || d == nullptr) return;
  std::memcpy(d, *h->view, sizeof(ViewState));
  d->zoomCount = d->zoomCountCopy = 1;
  d->inputPt1 = d->inputPt2 = d->inputPt3 = Coord{};
}

// Clears the reference in the live selection and in each stored one, because a stored pointer to a
// closed window would become live again at the next load.
void ForgetSelWindow(tb::WindowPtr window) {
  if (window == nullptr) return;
  if (CurSelState().window == window) CurSelState().window = nullptr;
  for (int32_t i = 0; i < CountWinList(); ++i) {
    ViewHolder* h = GetViewHolder(GetWinListWindow(i));
    if (h == nullptr || h->sel == nullptr || *h->sel == nullptr) continue;
    auto* s = reinterpret_cast<SelContext*>(*h->sel);
    if (s->state.window == window) s->state.window = nullptr;
  }
}

void StoreWinContext(tb::WindowPtr window) {
  const int16_t k = GetWinKind(window);
  ViewHolder* h = GetViewHolder(window);
  if (!HasContext(k) || h == nullptr) return;
  // When another window's database is in use, the live values are not this window's, and storing
  // them would overwrite its context with foreign data.
  if (IsPlanType(k) && DbWinRef() != nullptr && DbWinRef() != window) return;
  StoreViewState(k, h->view);
  if (k != 21 && k != 24 && !gSavedWordsFlag) std::memcpy(gSavedWords, gLiveWords, sizeof gSavedWords);
  // The words go to the linked window, and the live ones are passed on before a later load
  // replaces them.
  if (k == 21) SetEditorWords(GetLinkedWin(window), gLiveWords);
  if (k == 20 || k == 21) CopyViewToDefault(k, window);
  // The calls above may have moved the holder.
  h = GetViewHolder(window);
  if (IsPlanType(k)) {
    StoreDbContext(DbWinKind(), h->db, h->spare, h->sel);
    return;
  }
  // The live selection is stored only when it belongs to a window of this kind; otherwise the
  // holder keeps the selection it has.
  if (CurSelState().kind == k) {
    StoreDbContext(k, nullptr, nullptr, h->sel);
    SetDbWinRef(window);
    SetDbWinKind(k);
  }
}

// Loads the view of an image window and maps its first zoom box to the drawing area. Only the
// front window has its displays refreshed, and quiet leaves out just the coordinate box. False
// means the window has no holder.
bool LoadImageWinContext(int16_t kind, tb::WindowPtr window, bool quiet) {
  ViewHolder* h = GetViewHolder(window);
  if (h == nullptr) return false;
  LoadViewState(kind, h->view);
  SetImageViewFeedback(true);
  tb::Rect r = GetWinDrawRect(window, kind);
  SetWindowTransform(&r, &gLive.zoomHist[0], window);
  if (window == CurWin()) {
    RefreshMarqueeTool(gLive.toolCode == 2);
    if ((kind == 27 || kind == 28) && !quiet) RefreshCoordBox();
    RefreshToolMenuItems();
  }
  return true;
}

// Makes a window's context the live one. It does not save the context it replaces: a caller that
// still needs that one must call StoreWinContext first. The order is layer words, database and
// selection, view, mapping, then the displays, each step using what the earlier ones set.
void LoadWinContext(tb::WindowPtr window, bool quiet) {
  ForgetPenFore();
  const int16_t k = GetWinKind(window);
  if (k == 21 || k == 24) {
    UseAltLayerSet(true);
    GetEditorWords(window, gLiveWords);
    gSavedWordsFlag = true;
  } else {
    UseAltLayerSet(false);
    // Windows of other kinds have no context. For them only the layer set is switched, and the
    // parked words stay parked until a window that uses them is loaded.
    if (k != 20 && k != 22 && k != 23 && !IsImageKind(k)) return;
    if (gSavedWordsFlag) {
      std::memcpy(gLiveWords, gSavedWords, sizeof gLiveWords);
      gSavedWordsFlag = false;
    }
  }
  ViewHolder* h = GetViewHolder(window);
  if (h == nullptr) return;
  if (IsImageKind(k)) {
    LoadDbContext(nullptr, nullptr, h->sel, k);
    SetDbWinRef(window);
    SetDbWinKind(k);
    LoadImageWinContext(k, window, quiet);
    // A 3D window taking input goes on, since it also needs the drawing rectangle, the snap grid
    // and the tool displays.
    if (!(k == 27 && g3DInput)) return;
    h = GetViewHolder(window);
  } else {
    LoadDbContext(h->db, h->spare, h->sel, k);
    // The live database is now this window's: a library part's drawing windows keep their own, so
    // the next store of a context puts it back into this window's holder (not into the plan's).
    if (k == 20 || k == 21 || k == 24) {
      SetDbWinRef(window);
      SetDbWinKind(k);
    }
  }
  const auto* v = reinterpret_cast<const ViewState*>(*h->view);
  // The comparisons must come before LoadViewState, which overwrites the live values they are
  // measured against. A different marquee kind counts as a tool change only when tool 2 is on both
  // sides.
  bool toolChanged = v->toolCode != gLive.toolCode ||
                     (v->toolCode == 2 && gLive.toolCode == 2 && v->marqueeKind != gLive.marqueeKind);
  bool switchesChanged = v->coordSwitch1 != gLive.coordSwitch1 || v->coordSwitch2 != gLive.coordSwitch2;
  bool gridChanged = toolChanged || v->gridMode != gLive.gridMode;
  if (!IsImageKind(k)) LoadViewState(k, h->view);
  const bool current = window == CurWin();
  // The displays belong to the front window, so a load behind it only notes that they no longer
  // match the live values.
  if (!current) {
    gRefreshPending = (toolChanged || switchesChanged || gridChanged) ? 1 : 0;
  } else if (gRefreshPending != 0) {
    toolChanged = switchesChanged = gridChanged = true;
    gRefreshPending = 0;
  }
  gDrawRectV = GetWinDrawRect(window, k);
  if (k == 27) {
    SetSnapGridRect(&gDrawRectV);
  } else {
    h = GetViewHolder(window);
    auto* view = reinterpret_cast<ViewState*>(*h->view);
    const int16_t n = std::clamp<int16_t>(view->zoomCount, 1, kZoomHistoryLen);
    Box top = view->zoomHist[n - 1];
    SetWindowTransform(&gDrawRectV, &top, window);
    const ScreenMappingRec& m = ScreenMapping();
    // A 40 by 30 box on 800 by 800 pixels gives scales of 0.05 and 0.0375, which differ by more
    // than the limit, so the box is fitted and the mapping set a second time.
    if (std::fabs(m.scaleH - m.scaleV) > 0.0001) {
      // Non-square pixels: the shown rectangle is widened about its centre to the drawing area.
      FitBoxToRect(&top, &gDrawRectV);
      view->zoomHist[n - 1] = top;
      SetWindowTransform(&gDrawRectV, &top, window);
      if (current) {
        // The whole live history is fitted, so that going back to an earlier zoom does not meet a
        // box of the old shape. A window behind gets only its top box fitted.
        for (int16_t i = 0; i < std::clamp<int16_t>(gLive.zoomCount, 1, kZoomHistoryLen); ++i) {
          FitBoxToRect(&gLive.zoomHist[i], &gDrawRectV);
        }
        SetWindowTransform(&gDrawRectV, &LiveTop(), window);
      } else {
        LiveTop() = top;
      }
    }
    gRects[3] = LiveTop();
    SetSnapGridRect(&gDrawRectV);
    if (current) SetMarqueeKind2(gLive.marqueeKind == 2);
  }
  if (!current) return;
  if (!quiet) {
    // SetToolAvailabilityFor stands first because it must run each time; after the || it would be
    // skipped whenever the tool had changed.
    if (SetToolAvailabilityFor(k) || toolChanged) {
      RefreshToolBox();
    } else {
      RefreshMarqueeTool(gLive.toolCode == 2);
      RefreshToolMenuItems();
    }
    if (gridChanged || toolChanged) {
      RefreshInfoBox(true, k, gLive.toolCode);
    } else {
      RefreshInfoBox(false, k, gLive.toolCode);
    }
    if (switchesChanged) RefreshCoordBox();
  }
  SetImageViewFeedback(false);
  ForgetToolMenuTexts();
}

// The reverse of the symbol part of InitDefaultViews: what CopyViewToDefault kept from a symbol
// window returns to the live symbol blocks and slot 0.
void LoadDefaultViewBlocks() {
  const ViewState* s = DefaultView(kSymbolDefault);
  if (s == nullptr) return;
  gLive.symbolGridMode = s->gridMode;
  std::memcpy(gLive.symbolGrid, s->grid, sizeof gLive.symbolGrid);
  std::memcpy(gLive.symbolSnapGrid, s->snapGrid, sizeof gLive.symbolSnapGrid);
  gRects[0] = s->zoomHist[0];
}

namespace {

// Accepts a partly filled holder, as parts that are nil are skipped.
void DisposeHolderParts(ViewHolder& h) {
  for (tb::Handle* p : {&h.db, &h.spare, &h.sel, &h.view, &h.view3D}) {
    if (*p != nullptr) tb::DisposeHandle(*p);
    *p = nullptr;
  }
  if (h.updRgn != nullptr) tb::DisposeRgn(h.updRgn);
  h.updRgn = nullptr;
}

}  // namespace

// Allocates everything before it touches any live value, so a shortage of memory leaves the
// context in use as it was. Kind 20 gets no database block because the plan's globals are kept
// elsewhere.
bool NewViewHolder(int16_t kind, tb::WindowPtr window) {
  WinRec* r = GetWinRec(window);
  if (r == nullptr || !HasContext(kind)) return false;
  ViewHolder parts{};
  tb::Handle holder = nullptr;
  bool ok = true;
  if (kind >= 21 && kind <= 24) ok = NewHandleChecked(&parts.db, sizeof(DbGlobals)) == tb::noErr;
  if (ok && IsPlanType(kind)) ok = NewHandleChecked(&parts.spare, 4) == tb::noErr;
  if (ok && (kind == 27 || kind == 28)) ok = NewHandleChecked(&parts.view3D, 176) == tb::noErr;
  if (ok) ok = NewHandleChecked(&parts.sel, sizeof(SelContext)) == tb::noErr;
  if (ok) ok = NewHandleChecked(&parts.view, sizeof(ViewState)) == tb::noErr;
  if (ok) ok = NewHandleChecked(&holder, sizeof(ViewHolder)) == tb::noErr;
  if (ok && kind != 30 && kind != 31) {
    parts.updRgn = tb::NewRgn();
    ok = parts.updRgn != nullptr;
  }
  if (!ok) {
    DisposeHolderParts(parts);
    if (holder != nullptr) tb::DisposeHandle(holder);
    return false;
  }
  // From here on the live values are used to build the new window's context, so the front window's
  // must be saved first.
  StoreWinContext(CurWin());
  auto* v = reinterpret_cast<ViewState*>(*parts.view);
  if (const ViewState* d = GetDefaultView(kind)) *v = *d;
  v->zoomCount = v->zoomCountCopy = 1;
  // A default box without width would give a horizontal scale of 0, so the live first box is taken
  // instead.
  if (v->zoomHist[0].xMax <= v->zoomHist[0].xMin) v->zoomHist[0] = gLive.zoomHist[0];
  // Kind 22 shares the plan's default, which carries over whatever tool the plan had.
  if (kind == 22) v->toolCode = 1;
  if (IsPlanType(kind)) {
    gDrawRectV = GetWinDrawRect(window, kind);
    NewPlanDb(window, kind, r->cutWinId);
    NewSelState(window, kind);
    InitDispLists();
    // The empty lists show the new window's plan as it is now: they are replayed until the plan
    // changes (after that the window is drawn anew whole, which records them again).
    SetWinListsState(window, kWinListsWhole, PlanChangeSerial());
    tb::Rect g{};
    GetWinGlobalRect(window, &g);
    CurDbContextValues().rect = g;
    // The new database and selection exist only as live values until this call copies them into
    // the parts.
    StoreDbContext(kind, parts.db, parts.spare, parts.sel);
  } else {
    NewSelState(window, kind);
    ForgetDispLists();  // the lists in use belong to the window whose context was stored
    SetDbWinRef(window);
    SetDbWinKind(kind);
    StoreDbContext(kind, nullptr, nullptr, parts.sel);
    LoadViewState(kind, parts.view);
  }
  // The holder is attached last. Until then GetViewHolder gives nil for this window, so no store
  // or load can meet a half-filled one.
  std::memcpy(*holder, &parts, sizeof parts);
  r = GetWinRec(window);
  r->viewHolder = holder;
  // Brings back the front window's context, which the steps above replaced; if the new window is
  // in front, its own is loaded.
  LoadWinContext(CurWin(), true);
  return true;
}

void DisposeViewHolder(int16_t kind, tb::WindowPtr window) {
  WinRec* r = GetWinRec(window);
  if (r == nullptr || r->viewHolder == nullptr) return;
  tb::WindowPtr cur = CurWin();
  StoreWinContext(cur);
  // The disposing calls below take no window and work on the live values, so this window's context
  // must be the live one when they run.
  LoadWinContext(window, true);
  if (IsPlanType(kind)) {
    DisposePlanDb(kind);
    DisposeDispLists();
    DisposeSelState();
    SetDbWinRef(nullptr);
    // The plan's globals are kept outside its holder, so the state after disposal has to be
    // written there too, or the next load would bring back the old one.
    if (kind == 20) StoreDbGlobals();
  } else if (IsImageKind(kind)) {
    DisposeDispLists();
    DisposeSelState();
  }
  // When the closed window was the front one nothing is loaded here, and the caller has to load
  // the next window's context.
  if (window != cur) LoadWinContext(cur, true);
  r = GetWinRec(window);
  ViewHolder parts{};
  // Copied out first, because the holder block may move while its parts are released.
  std::memcpy(&parts, *r->viewHolder, sizeof parts);
  DisposeHolderParts(parts);
  tb::DisposeHandle(r->viewHolder);
  r = GetWinRec(window);
  r->viewHolder = nullptr;
}

// ---- The window transform ---------------------------------------------------------------------

namespace {

double gPixPerMM = 0.0;

// A rectangle side of at least one pixel, so that no scale divides by zero.
int32_t Extent(int16_t lo, int16_t hi) {
  const int32_t d = static_cast<int32_t>(hi) - lo;
  return d > 0 ? d : 1;
}

}  // namespace

// Sets the mapping between pixels and model coordinates for a window. A given zoomBox goes first,
// then the stored view of a window not in use, then the live zoom. 3D windows take their mapping
// from the 3D view and picture windows use one unit per pixel; both ignore zoomBox.
void SetWindowTransform(const tb::Rect* rect, const Box* zoomBox, tb::GrafPtr window) {
  ScreenMappingRec* m = &ScreenMapping();
  // This refers to slot 3, so a call for a window behind also replaces the global shown rectangle.
  // Picture windows leave it alone.
  Box& shown = ShownRect();
  const int16_t kind = GetWinKind(window);
  if (kind == kWinKind3D || kind == kWinKind3DLinked) {
    SetMappingFrom3DView();
    const int16_t width = ClampPix(static_cast<int32_t>(rect->right) - rect->left);
    const int16_t height = ClampPix(static_cast<int32_t>(rect->bottom) - rect->top);
    shown.xMin = PixToX(0);
    shown.yMin = PixToY(0);
    shown.xMax = PixToX(width);
    // The 3D view code owns the meaning of this value; it is the window height mapped horizontally.
    shown.yMax = PixToX(height);
  } else if (kind == kWinKindPicture || kind == kWinKindPicture2) {
    m->scaleH = 1.0;
    m->scaleV = 1.0;
    m->originX = 0.0;
    m->originY = static_cast<double>(rect->top) + rect->bottom;
  } else {
    Box box;
    if (zoomBox != nullptr) {
      shown = *zoomBox;
    } else if (window != DbWinRef() && GetWinViewRect(window, &box)) {
      // A window whose context is not in use is drawn with its stored view; the window in use has
      // the live zoom history, which a resize has just stretched while the stored one is older.
      shown = box;
    } else {
      shown = LiveZoomTop();
    }
    const Box& v = shown;
    // A 40 by 30 box on 800 by 600 pixels from (0, 0) gives both scales 0.05, originX 0 and
    // originY 30. Rows count downwards, so originY minus bottom times scaleV gives yMin: 30 - 600
    // * 0.05 = 0.
    m->scaleH = (v.xMax - v.xMin) / Extent(rect->left, rect->right);
    m->scaleV = (v.yMax - v.yMin) / Extent(rect->top, rect->bottom);
    m->originX = v.xMin - rect->left * m->scaleH;
    m->originY = v.yMin + rect->bottom * m->scaleV;
  }

  const DrawScaleRec* scale = &CurDrawScale();
  if (IsPrinting()) {
    const int16_t scaleWord = GetPrintScaleWord();
    gPixPerMM = scaleWord != 0
                    ? static_cast<double>(GetPrinterHRes()) / scaleWord * scale->factor * kMetreToInch
                    : 0.0;
  } else {
    // With scaleH at 0.05 this is 20 times the drawing scale's factor. A scale of 0 gives 0
    // instead of a division by zero.
    gPixPerMM = m->scaleH != 0.0 ? scale->factor / m->scaleH : 0.0;
  }

  // FindWin gives nil when no plan window is open, so without the first test a nil window would
  // pass as the plan.
  if (window != nullptr && window == FindWin(kWinKindPlan)) RemapInputRect();
}

double GetPixPerMM() { return gPixPerMM; }

namespace {

// One entry per unmatched EnterPlanWinContext: the window whose context it replaced, or nil when
// the plan's context was current already. Nesting deeper than this is refused.
constexpr int kMaxPlanContextDepth = 16;
tb::WindowPtr gPlanContextPrev[kMaxPlanContextDepth];
bool gPlanContextSwitched[kMaxPlanContextDepth];
int gPlanContextDepth = 0;

}  // namespace

// Reads the plan's selection without switching contexts. The item handle given out is the
// selection's own, not a copy, so the result is good only until the selection changes. On false
// the record is empty.
bool GetPlanViewInfo(PlanViewInfo* out) {
  *out = PlanViewInfo{};
  tb::WindowPtr plan = FindWin(kWinKindPlan);
  if (plan == nullptr) return false;
  const SelListRec* list = nullptr;
  // No context loaded yet: the live list is the plan's (the program before its first window switch).
  if (DbWinRef() == plan || DbWinRef() == nullptr) {
    list = &CurSelList();
  } else {
    const ViewHolder* holder = GetViewHolder(plan);
    if (holder == nullptr || holder->sel == nullptr) {
      // A plan window without a holder keeps no context of its own: the live list is its.
      list = &CurSelList();
    } else if (tb::GetHandleSize(holder->sel) < static_cast<tb::Size>(sizeof(SelContext))) {
      return false;
    } else {
      list = &reinterpret_cast<const SelContext*>(*holder->sel)->list;
    }
  }
  out->window = plan;
  out->selItems = list->items;
  // The count is trusted only as far as the handle holds entries (slot 0 unused, entries 1..count).
  const int32_t room = list->items != nullptr
                           ? static_cast<int32_t>(tb::GetHandleSize(list->items) / static_cast<tb::Size>(sizeof(SelItem))) - 1
                           : 0;
  // A handle of four entries has room for three items, so a count of 5 is cut to 3.
  out->selCount = std::clamp(list->count, 0, room);
  return true;
}

bool GetPlanSelItem(const PlanViewInfo& info, int32_t pos, SelItem* item) {
  if (info.selItems == nullptr || pos < 1 || pos > info.selCount) return false;
  // The size is checked again because the handle may have shrunk since the info was taken. The
  // extra entry accounts for the unused slot 0.
  if (tb::GetHandleSize(info.selItems) < static_cast<tb::Size>(pos + 1) * static_cast<tb::Size>(sizeof(SelItem)))
    return false;
  std::memcpy(item, *info.selItems + static_cast<size_t>(pos) * sizeof(SelItem), sizeof(SelItem));
  return true;
}

// Each result of 0 needs one LeavePlanWinContext, even when the plan was current already, since an
// entry is pushed in both cases. After -1 nothing was pushed, and a leave would undo an outer
// enter.
int16_t EnterPlanWinContext() {
  tb::WindowPtr plan = FindWin(kWinKindPlan);
  if (plan == nullptr || gPlanContextDepth >= kMaxPlanContextDepth) return -1;
  tb::WindowPtr current = DbWinRef();
  const bool switched = current != plan;
  if (switched) {
    if (current != nullptr) StoreWinContext(current);
    LoadWinContext(plan, true);
  }
  gPlanContextPrev[gPlanContextDepth] = current;
  gPlanContextSwitched[gPlanContextDepth] = switched;
  ++gPlanContextDepth;
  return 0;
}

// Undoes the latest enter. An entry that switched nothing is just dropped, and a call without a
// matching enter does nothing.
void LeavePlanWinContext() {
  if (gPlanContextDepth == 0) return;
  --gPlanContextDepth;
  if (!gPlanContextSwitched[gPlanContextDepth]) return;
  tb::WindowPtr plan = FindWin(kWinKindPlan);
  // The work brought the plan window in front (an add-on that has the user place an element): its
  // context stays the current one.
  if (plan != nullptr && DbWinRef() == plan && CurWin() == plan) return;
  // Keeps what the work changed in the plan before the previous window's values replace it.
  if (plan != nullptr && DbWinRef() == plan) StoreWinContext(plan);
  tb::WindowPtr previous = gPlanContextPrev[gPlanContextDepth];
  // The window may have been closed meanwhile: only a listed window is loaded again.
  if (previous != nullptr && GetWinListIndex(previous) >= 0) LoadWinContext(previous, true);
}
