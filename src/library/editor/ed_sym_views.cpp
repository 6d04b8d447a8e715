/*
 * Works on the 2D symbol (window kind 21) that belongs to a library part editor, together with its
 * 2D view (24) and 3D view (28). Which of the symbol's sixteen layers are shown is kept as bits in
 * the editor's record, and loading a window context carries them into the layer table. Work on the
 * symbol's drawing follows one pattern: store the front window's context, load the symbol's, do
 * the work, then make the front window or the editor current again. Opening the symbol window
 * turns the record's symbol data into elements, and collecting turns the elements back into symbol
 * data.
 */
#include "library/editor/ed_sym_views.h"

#include <algorithm>
#include <cstring>

#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "base/number_parsing.h"
#include "base/number_texts.h"
#include "database/par_records.h"
#include "database/undo_log.h"
#include "library/drawing_import.h"
#include "library/sym2d_data.h"
#include "library/sym2d_convert.h"
#include "database/element_tables.h"
#include "database/selection.h"
#include "edit/explode_lib_parts.h"
#include "geom/transformations.h"
#include "library/editor/ed_dialog.h"
#include "library/editor/ed_runs.h"
#include "library/lib_tool_defaults.h"
#include "settings/default_settings.h"
#include "settings/lib_default_recs.h"
#include "settings/lib_settings_records.h"
#include "library/out2d_collector.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/misc.h"
#include "script/engine.h"
#include "script/eval_expr.h"
#include "script/host_env.h"
#include "plandraw/plan_redraw.h"
#include "windows/doc_titles.h"
#include "windows/extent_services.h"
#include "windows/model_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_activate.h"
#include "windows/window_records.h"
#include "windows/zoom_history.h"

namespace ed_sym_views {
namespace {

constexpr int16_t kLayerMenu = 813;
constexpr int16_t kMarkChar = 18;
constexpr int16_t kProjectCmd = 1041;

// Folds a missing handle into a null pointer, so callers test one thing. The pointer goes into the
// handle's block, so fetch it anew instead of keeping it across calls that may move memory.
LibEditRec* RecOf(tb::WindowPtr editor) {
  LibEditHdl h = GetEditorRec(editor);
  return h != nullptr ? *h : nullptr;
}

// memcpy stores the four bytes at offset 24 of parHeader without relying on the alignment there.
void SetBits(LibEditRec* r, int32_t bits) { std::memcpy(r->parHeader + 24, &bits, sizeof bits); }

}  // namespace
}  // namespace ed_sym_views


// Layer n is menu item n + 3 and bit n - 1. Bits of 5 (binary 101) mark items 4 and 6 and clear
// the marks of the other layers.
void MarkSymLayerMenu(int32_t bits) {
  using namespace ed_sym_views;
  tb::MenuHandle m = tb::GetMenuHandle(kLayerMenu);
  if (m == nullptr) {
    m = tb::GetMenu(kLayerMenu);
    if (m == nullptr) return;
    // Once inserted, the menu is found by GetMenuHandle on the next call and is not loaded from
    // the resource again.
    tb::InsertMenu(m, -1);
  }
  const int16_t count = tb::CountMItems(m);
  // The count test stops the marking early in a menu with fewer than 19 items.
  for (int16_t layer = 1; layer <= 16 && layer + 3 <= count; ++layer) {
    tb::SetItemMark(m, static_cast<int16_t>(layer + 3), (bits & (1 << (layer - 1))) != 0 ? kMarkChar : 0);
  }
}

// Changes the stored bits first, then refreshes what is on screen if the window concerned is in
// front. With bits 5, showing layer 2 gives 5 | 2 = 7, and hiding layer 1 gives 5 & ~1 = 4.
void SetSymLayerVis(tb::WindowPtr window, int16_t layer, bool all, bool visible) {
  using namespace ed_sym_views;
  tb::WindowPtr editor = GetEditorOf(window);
  LibEditRec* r = RecOf(editor);
  if (r == nullptr) return;
  int32_t bits = EdSymLayers(r);
  // With all set, layer is not looked at. Otherwise a layer outside 1 to 16 leaves before anything
  // is stored, which also keeps the shift in range.
  if (all) bits = visible ? 0xffff : 0;
  else if (layer >= 1 && layer <= 16) bits = visible ? (bits | (1 << (layer - 1))) : (bits & ~(1 << (layer - 1)));
  else return;
  SetBits(r, bits);
  tb::WindowPtr front = GetFrontDocWin(true);
  tb::WindowPtr symbol = GetEdSubWin(editor, 21);
  // A call for the editor renews the menu marks too, but a call for the symbol window just asks
  // for a rebuild. In other cases the new bits wait in the record until SwapSymViewFlags applies
  // them at a context load.
  if (window == editor && editor == CurEdWin() && front == editor) {
    MarkSymLayerMenu(bits);
    if (symbol != nullptr) SetWinRebuild(symbol, 1);
  } else if (window == symbol && front == symbol) {
    SetWinRebuild(symbol, 1);
  }
}

// Scans upward from bit 0, so bits of 12 (binary 1100) give layer 3. The whole word is returned
// along with it, and without an editor record both results are 0.
int32_t GetFirstSymLayer(tb::WindowPtr window, int16_t* layer) {
  using namespace ed_sym_views;
  *layer = 0;
  LibEditRec* r = RecOf(GetEditorOf(window));
  if (r == nullptr) return 0;
  const int32_t bits = EdSymLayers(r);
  for (int16_t i = 1; i <= 16; ++i) {
    if ((bits & (1 << (i - 1))) != 0) {
      *layer = i;
      break;
    }
  }
  return bits;
}

void ApplySymLayerVis(int32_t bits, int16_t layer) {
  using namespace ed_sym_views;
  if (!AltLayerSetInstalled()) return;
  for (int16_t i = 1; i <= 16; ++i) {
    if (layer != 0 && i != layer) continue;
    char* rec = GetAttrRecQuick(kAttrLayer, i);
    if (rec == nullptr) continue;
    AttrRecHeader head{};
    std::memcpy(&head, rec, sizeof head);
    // With layer 0 the bits decide for each of the sixteen. For a single layer hide is false
    // whatever the bits say, so its hidden flag is cleared and the other layers are skipped.
    const bool hide = layer == 0 && (bits & (1 << (i - 1))) == 0;
    const uint16_t flags = hide ? static_cast<uint16_t>(head.flags | kLayerHidden)
                                : static_cast<uint16_t>(head.flags & ~kLayerHidden);
    // A record whose flag already fits is not written, and its checksum stays as it is.
    if (flags == head.flags) continue;
    head.flags = flags;
    // The new flags must be in the record before CalcAttrChecksum reads it. The second copy then
    // stores the sum, so the two copies can't be merged into one.
    std::memcpy(rec, &head, sizeof head);
    head.checkSum = CalcAttrChecksum(rec);
    std::memcpy(rec, &head, sizeof head);
  }
}

// On load the record's words go to the live ones, and on store the live ones go back to the
// record. Storing leaves the layer bits alone, because SetSymLayerVis writes those into the record
// directly.
void SwapSymViewFlags(tb::WindowPtr window, int16_t kind, bool load, int16_t liveWords[6]) {
  using namespace ed_sym_views;
  // A 2D view gets layer 1 made visible and has no words of its own, so the next test ends the
  // call for it.
  if (kind == 24 && load) ApplySymLayerVis(0, 1);
  if (kind != 21 || liveWords == nullptr) return;
  LibEditRec* r = RecOf(GetEditorOf(window));
  if (r == nullptr) return;
  if (load) ApplySymLayerVis(EdSymLayers(r), 0);
  for (int i = 0; i < 6; ++i) {
    if (load) liveWords[i] = r->symViewFlags[i];
    else r->symViewFlags[i] = liveWords[i];
  }
}

// The window machinery's seam: the editor (or its symbol window) gives its words to the live ones,
// or keeps the live ones.
void GetSymViewFlags(tb::WindowPtr editor, int16_t words[6]) {
  using namespace ed_sym_views;
  // These ones remain the answer when no editor record is found, since SwapSymViewFlags then
  // returns without touching the words.
  for (int i = 0; i < 6; ++i) words[i] = 1;
  // The window whose context is being loaded (a 2D view shows layer 1), or its editor.
  if (editor != nullptr && GetWinKind(editor) == 24) SwapSymViewFlags(editor, 24, true, words);
  tb::WindowPtr owner = GetEditorOf(editor);
  tb::WindowPtr symbol = owner != nullptr ? GetEdSubWin(owner, 21) : nullptr;
  // If the editor has no symbol window yet, the window passed in is used instead. The record is
  // looked up through GetEditorOf in both cases, so the same words are reached.
  SwapSymViewFlags(symbol != nullptr ? symbol : editor, 21, true, words);
}

void SetSymViewFlags(tb::WindowPtr editor, const int16_t words[6]) {
  using namespace ed_sym_views;
  int16_t live[6];
  // SwapSymViewFlags takes a writable array because it serves both directions, so the caller's
  // constant words are copied first.
  std::memcpy(live, words, sizeof live);
  tb::WindowPtr owner = GetEditorOf(editor);
  tb::WindowPtr symbol = owner != nullptr ? GetEdSubWin(owner, 21) : nullptr;
  SwapSymViewFlags(symbol != nullptr ? symbol : editor, 21, false, live);
}

void ABFromExtent(const Box& extent, double* a, double* b) {
  using namespace ed_sym_views;
  const double w = extent.xMax - extent.xMin;
  const double d = extent.yMax - extent.yMin;
  const bool empty = w < 0.0001 && d < 0.0001;
  *a = empty ? 1.0 : w;
  *b = empty ? 1.0 : d;
}

// Marks the symbol's live elements one type after another and lets MakeSym2DFromSelection build
// the data from the marks. Selection and window context are put back on the error path as well.
int16_t Collect2DSymbol(tb::Handle data) {
  using namespace ed_sym_views;
  tb::WindowPtr editor = CurEdWin();
  tb::WindowPtr symbol = editor != nullptr ? GetEdSubWin(editor, 21) : nullptr;
  if (symbol == nullptr || data == nullptr) return 0;
  tb::WindowPtr front = GetFrontDocWin(true);
  // The front window's context has to be stored before the symbol's replaces it, or its current
  // state would be lost.
  if (front != nullptr) StoreWinContext(front);
  LoadWinContext(symbol, true);
  // The elements are marked in flag arrays of their own; the window's selection stays as it is.
  SelFlags saved;
  SaveSelFlags(&saved);
  RestoreSelFlags(SelFlags{});
  int16_t err = New2DSelFlags(true);
  if (err == 0) {
    for (ElemTypeCode type : {kHotType, kLineType, kArcType, kCircType, kWordType, kSplineType, kPictObjType, kHatchType}) {
      const int32_t count = GetElemCount(type, nullptr, false);
      for (int32_t i = 1; i <= count; ++i) {
        const ElemHead* head = GetElemRec(type, i);
        // Fills must have state exactly 1, while other types need just a state above 0. A line of
        // state 2 is taken, a fill of state 2 is not.
        const bool take = head != nullptr && (type == kHatchType ? head->state == 1 : head->state > 0);
        if (take) SetElemSelFlag(type, i, true);
      }
    }
    err = MakeSym2DFromSelection(data, nullptr, nullptr, true);
    if (err == 0) CalcSym2DBox(data);
    // Runs only when New2DSelFlags succeeded, and before the saved flags return, so that the
    // temporary arrays are the current ones here.
    Dispose2DSelFlags(true);
  }
  RestoreSelFlags(saved);
  if (front != nullptr) LoadWinContext(front, true);
  SetCurrEditor(editor, false);
  return err;
}

bool SymbolOnHiddenLayer() {
  using namespace ed_sym_views;
  tb::WindowPtr editor = CurEdWin();
  tb::WindowPtr symbol = editor != nullptr ? GetEdSubWin(editor, 21) : nullptr;
  if (symbol == nullptr) return false;
  tb::WindowPtr front = GetFrontDocWin(true);
  if (front != nullptr) StoreWinContext(front);
  // Loading the symbol's context applies its shown layers to the layer table the check reads.
  LoadWinContext(symbol, true);
  // The answer is taken while the symbol's layers are in force. Loading the front window's context
  // afterwards may change the layer table.
  const bool hidden = AnyElemOnHiddenLayer();
  if (front != nullptr) LoadWinContext(front, true);
  SetCurrEditor(editor, false);
  return hidden;
}

// Measures the drawing in the symbol's context, then sets the parameters once the front window's
// context is back. With extentOnly and neither A nor B wanted, it fills box and stops.
void SetABFromSymbol(bool setA, bool setB, Box* box, bool extentOnly) {
  using namespace ed_sym_views;
  tb::WindowPtr editor = CurEdWin();
  tb::WindowPtr symbol = editor != nullptr ? GetEdSubWin(editor, 21) : nullptr;
  if (symbol == nullptr || (!setA && !setB && !extentOnly)) return;
  tb::WindowPtr front = GetFrontDocWin(true);
  if (front != nullptr) StoreWinContext(front);
  LoadWinContext(symbol, true);
  Box extent{};
  GetDrawingExtent(false, &extent);
  // The caller's box gets the extent as measured, without the 1.0 defaults that ABFromExtent gives
  // an empty symbol.
  if (box != nullptr) *box = extent;
  if (front != nullptr) LoadWinContext(front, true);
  if (!setA && !setB) return;
  double a = 0, b = 0;
  ABFromExtent(extent, &a, &b);
  if (setA) SetFixedParValue('A', 2, a, nullptr, true);
  if (setB) SetFixedParValue('B', 2, b, nullptr, true);
}

void Open2DSymbolWin() {
  using namespace ed_sym_views;
  tb::WindowPtr editor = CurEdWin();
  LibEditHdl rec = CurEdRec();
  if (editor == nullptr || rec == nullptr) return;
  const int16_t kind = (*rec)->partKind;
  // For part kinds 8 to 12 the preference is switched off here, so the window is still created and
  // filled but hidden again at the end.
  if (kind >= 8 && kind <= 12) SetEdSubWinPref(21, false);
  char fileName[32] = "", title[32] = "";
  GetWinFileName(editor, fileName, title);
  tb::WindowPtr w = OpenLibPartDrawWin(fileName, title[0] != '\0' ? title : fileName, 21, editor);
  if (w == nullptr) return;
  SetWinDocKind(w, GetWinDocKind(editor));
  SetEdSubWin(editor, 21, w);
  // The symbol's elements become the window's drawing (the window's context current meanwhile).
  ShowHideWin(w, true);
  ActivateWin(w, true);
  const int16_t origin = (*rec)->originKind;
  // For originKind -1 and 28 no elements are placed, and symbolData stays in the record.
  const bool fromFile = origin != -1 && origin != 28;
  tb::Handle symbol = (*rec)->symbolData;
  if (fromFile && symbol != nullptr && tb::GetHandleSize(symbol) > 0) {
    LibPartSymbolData data{};
    data.symbol = symbol;
    // Ones on the diagonal and zeros elsewhere place the elements unscaled and unmoved.
    // CalcTransfStatus3D comes after them because the status depends on the matrix entries.
    data.transf.m11 = data.transf.m22 = data.transf.m33 = 1.0;
    CalcTransfStatus3D(&data.transf);
    PlaceSym2DElements(data, 0, 0, true);
  }
  // The elements now live in the window's drawing, so the data is released, even if it was empty.
  // Clearing the field keeps later code from using a disposed handle.
  if (fromFile && symbol != nullptr) {
    tb::DisposeHandle(symbol);
    (*rec)->symbolData = nullptr;
  }
  SetCurrEditor(editor, false);
  Box box{};
  if (fromFile) {
    GetDrawingExtent(false, &box);
  } else {
    const LiveView& live = GetLiveView();
    // Takes the latest zoom rectangle. A zoomCount of 0 is raised to 1 and gives entry 0, and a
    // count above kZoomHistoryLen gives the last entry, so the index stays inside the array.
    box = live.zoomHist[std::clamp<int16_t>(live.zoomCount, 1, kZoomHistoryLen) - 1];
  }
  Widen2DViewBox(&box);
  PushZoomRect(Choose2DViewBox(false, Box{}, box));
  // Placing the stored elements is loading and not an edit, so the window starts out unchanged.
  SetWinChanged(w, false);
  RedrawWindow(6, w);
  // Shown later, the window draws its elements anew.
  SetWinRebuild(w, 1);
  if (!GetEdSubWinPref(21)) ShowHideWin(w, false);
  SetCurrEditor(editor, false);
}

// Draws into whatever 2D context is current, so the caller must have loaded the target window
// first, as Project3DIntoSymbol does.
void Project3DTo2D(int16_t layer) {
  using namespace ed_sym_views;
  tb::WindowPtr editor = CurEdWin();
  tb::WindowPtr view = editor != nullptr ? GetEdSubWin(editor, 28) : nullptr;
  const EdView3DHooks& hooks = GetEdView3DHooks();
  if (view == nullptr || hooks.projectToSymbol == nullptr) {
    tb::SysBeep(1);
    return;
  }
  TrimUndoLog();
  BegUndoStep(kProjectCmd);
  // The flag doubles as the failure signal for closing the step, so one left from earlier work
  // must not roll this step back.
  ClearMemFullFlag();
  // The context is popped only if the push succeeded, which keeps the two calls in balance.
  bool ok = PushOut2DContext(false, false, 0, nullptr, 0) == 0;
  if (ok) {
    ok = hooks.projectToSymbol(view, layer);
    PopOut2DContext();
  }
  // A failed projection is undone whole: no line of it stays.
  if (!ok) SetMemFullFlag();
  CloseStepOrRollBack(kProjectCmd);
}

void Project3DIntoSymbol() {
  using namespace ed_sym_views;
  tb::WindowPtr editor = CurEdWin();
  tb::WindowPtr view = editor != nullptr ? GetEdSubWin(editor, 28) : nullptr;
  tb::WindowPtr symbol = editor != nullptr ? GetEdSubWin(editor, 21) : nullptr;
  if (view == nullptr || symbol == nullptr) {
    tb::SysBeep(1);
    return;
  }
  int16_t layer = 0;
  GetFirstSymLayer(editor, &layer);
  // Lines on a hidden layer would not be seen, so layer 1 is shown first. This comes before the
  // symbol's context is loaded, as that load applies the bits.
  if (layer == 0) {
    SetSymLayerVis(editor, 1, false, true);
    layer = 1;
  }
  tb::WindowPtr front = GetFrontDocWin(true);
  if (front != nullptr) StoreWinContext(front);
  LoadWinContext(symbol, true);
  Set3DModeForKind(view, 28);
  Project3DTo2D(layer);
  // Keeps the new lines in the symbol window's own context before the editor is made current.
  StoreWinContext(symbol);
  SetCurrEditor(editor, false);
  SetWinChanged(editor, true);
  ShowHideWin(symbol, true);
  ActivateWin(symbol, true);
  Box extent{};
  GetDrawingExtent(false, &extent);
  PushZoomRect(Choose2DViewBox(false, Box{}, extent));
  RedrawWindow(6, symbol);
  SetCurrEditor(editor, false);
}

// Tries each text as a plain number first and as an expression after that. A text like A*2 is no
// number and is evaluated over pars. An empty text, null pars or a failed evaluation leaves that
// size 0.
void EvalNominalSizes(tb::Handle pars, const char* texts, double sizes[5]) {
  using namespace ed_sym_views;
  for (int i = 0; i < 5; ++i) {
    sizes[i] = 0;
    if (texts == nullptr) continue;
    char text[kEdNominalTextSize];
    std::memcpy(text, texts + i * kEdNominalTextSize, sizeof text);
    // A text may fill its slot without a closing zero, so the last byte is forced to zero before
    // string calls read it.
    text[sizeof text - 1] = '\0';
    if (text[0] == '\0') continue;
    double v = 0;
    const bool number = GetWorkingUnits().lengthUnit >= 5 ? StrToLength(text, &v) : StrToNum(text, &v, false, false);
    if (number) {
      sizes[i] = v;
    } else if (pars != nullptr && (IsQZLEngineStarted() || StartQZLEngine(HostGetStrfText) == 0) &&
               EvalExprHandle(text, EditorRunGlobals(), pars, &v) == 0) {
      sizes[i] = v;
    }
  }
}

// The copy starts at the full size, which is enough for whatever is kept, and is then shrunk.
// Records of 40, 24 and 40 bytes with the middle one unnamed leave 80 bytes. The caller disposes
// of the handle.
tb::Handle CopyNamedPars(LibEditHdl rec) {
  using namespace ed_sym_views;
  if (rec == nullptr || (*rec)->pars == nullptr) return nullptr;
  const int32_t size = tb::GetHandleSize((*rec)->pars);
  tb::Handle copy = tb::NewHandle(size);
  if (copy == nullptr) return nullptr;
  int32_t at = 0, out = 0;
  while (at < size) {
    const int32_t len = ParRecordLength(*(*rec)->pars, size, at);
    // A length below 1 would keep the loop on the same spot, and one past the end would read
    // outside the block, so the walk stops there and keeps what it has.
    if (len < 1 || at + len > size) break;
    const char* p = *(*rec)->pars + at;
    if (ParRecordName(p)[0] != '\0') {
      std::memcpy(*copy + out, p, static_cast<size_t>(len));
      out += len;
    }
    at += len;
  }
  tb::SetHandleSize(copy, out);
  return copy;
}

// The window must be linked to a window of the editor kind; otherwise the zeroed sizes are
// returned. Wall thickness comes from the tool defaults, the width from parameter A, and the rest
// from tool settings and nominal texts.
EdPartSizes GetEdPartSizes(tb::WindowPtr window) {
  using namespace ed_sym_views;
  EdPartSizes s{};
  tb::WindowPtr editor = window != nullptr ? GetLinkedWin(window) : nullptr;
  LibEditHdl rec = editor != nullptr && GetWinKind(editor) == kEditorWinKind ? GetEditorRec(editor) : nullptr;
  if (rec == nullptr) return s;
  // The wall piece around the opening is as thick as the wall tool would make a new wall.
  s.wallValue = ToolDefaults().wall.thick;
  if ((*rec)->pars != nullptr) s.widthA = GetLetterPar((*rec)->pars, tb::GetHandleSize((*rec)->pars), 'A', 2);
  // The part kind's tool settings: the inset depth places the opening's reference line below the
  // wall's face (any inset), the shaped inset's reveal width goes with inset mode 2.
  OpeningSettings tool{};
  if ((*rec)->partKind == 1 || (*rec)->partKind == 2) {
    if (GetLibDefault((*rec)->partKind, nullptr, nullptr, &tool)) {
      s.insetMode = tool.insetMode;
      if (tool.insetMode != 0) s.toolValue1 = tool.insetDepth;
      if (tool.insetMode == 2) s.toolValue2 = tool.insetH;
    }
  }
  tb::Handle named = CopyNamedPars(rec);
  double sizes[5] = {};
  // A block too short for the full set of texts is not read, and the nominal sizes stay 0.
  if ((*rec)->nominalTexts != nullptr && tb::GetHandleSize((*rec)->nominalTexts) >= kEdNominalTexts * kEdNominalTextSize) {
    EvalNominalSizes(named, *(*rec)->nominalTexts, sizes);
  }
  if (named != nullptr) tb::DisposeHandle(named);
  // Indexes 1 and 2 are the second and third nominal texts; the other results are not used here.
  s.nominal2 = sizes[1];
  s.nominal3 = sizes[2];
  return s;
}

bool GetEdOpeningRef(tb::WindowPtr window, OpeningRefInfo* info) {
  using namespace ed_sym_views;
  // Cleared before the tests, so a false result leaves zeros and not values from an earlier call.
  if (info != nullptr) *info = OpeningRefInfo{};
  if (window == nullptr || info == nullptr) return false;
  const int16_t kind = GetWinKind(window);
  if (kind != 21 && kind != 24) return false;
  tb::WindowPtr editor = GetLinkedWin(window);
  LibEditHdl rec = editor != nullptr && GetWinKind(editor) == kEditorWinKind ? GetEditorRec(editor) : nullptr;
  if (rec == nullptr || ((*rec)->partKind != 1 && (*rec)->partKind != 2)) return false;
  const EdPartSizes s = GetEdPartSizes(window);
  info->isDoor = (*rec)->partKind == 1;
  info->width = s.widthA;
  info->refY = s.toolValue1;
  info->wallThick = s.wallValue;
  info->frameKind = s.insetMode;
  info->reveal = s.toolValue2;
  info->extraLeft = s.nominal2;
  info->extraRight = s.nominal3;
  return true;
}
