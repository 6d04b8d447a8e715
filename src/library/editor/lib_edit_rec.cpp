/*
 * Keeps track of which part editor is current, as a window and record pair, and takes editors
 * apart. An editor under construction is held as the pending pair, which also becomes current; the
 * pair it displaced is saved and comes back if DisposeEditor tears the pending one down. Most
 * queries go from a window to its editor and on to the record, whose subwindow table is indexed by
 * slot. Work that belongs to other modules, such as measuring the symbol or handing over collected
 * 3D text, is reached through a table of hooks that may be nil.
 */
#include "library/editor/lib_edit_rec.h"

#include <cstring>

#include "base/number_texts.h"
#include "database/par_records.h"
#include "database/record_store.h"
#include "library/editor/edit_par_list.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/misc.h"
#include "windows/window_close.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_records.h"

namespace {

// The position in this table is the slot that indexes subWins and gSubWinPrefs, so its order must
// stay in line with the kEdSub slot constants.
constexpr int16_t kEdSubKinds[kEdSubWinCount] = {21, 24, 45, 46, 47, 48, 51, 28, 49, 31};

// Window and record are set together, since callers take them as one pair.
tb::WindowPtr gEdCurWin = nullptr;
LibEditHdl gEdCurRec = nullptr;
// The editor under construction and the pair it stood in for.
LibEditHdl gPendingRec = nullptr;
tb::WindowPtr gPendingWin = nullptr;
int16_t gPendingCode = 0;
// The pair that was current before a pending editor took over; DisposeEditor restores it.
tb::WindowPtr gSavedWin = nullptr;
LibEditHdl gSavedRec = nullptr;
// The stand-alone script text (kind 44).
tb::Handle gPendingScript = nullptr;
bool gSaveAsBinary3D = false;
// The remembered show options, one per slot.
bool gSubWinPrefs[kEdSubWinCount] = {false, false, true, true, false, false, false, false, false, false};
// Starts with every hook nil, so each call in this code tests its hook first.
LibEditHooks gEdHooks{};

void DisposeEdHandle(tb::Handle* h) {
  if (*h != nullptr) tb::DisposeHandle(*h);
  *h = nullptr;
}

LibEditRec* EdRecOf(tb::WindowPtr editor) {
  LibEditHdl h = GetEditorRec(editor);
  return h != nullptr ? *h : nullptr;
}

}  // namespace

int16_t EdSubWinSlotOf(int16_t kind) {
  for (int16_t i = 0; i < kEdSubWinCount; ++i) {
    if (kEdSubKinds[i] == kind) return i;
  }
  return -1;
}

int16_t EdSubWinKindOf(int16_t slot) { return slot >= 0 && slot < kEdSubWinCount ? kEdSubKinds[slot] : 0; }

uint8_t EdOptByte(const LibEditRec* rec) { return rec->parHeader[3]; }
// The header is a byte array, so the value is copied out with memcpy instead of being read through
// a cast pointer, which could be misaligned.
int16_t EdOptBits(const LibEditRec* rec) {
  int16_t v = 0;
  std::memcpy(&v, rec->parHeader + 4, sizeof v);
  return v;
}
int32_t EdSymLayers(const LibEditRec* rec) {
  int32_t v = 0;
  std::memcpy(&v, rec->parHeader + 24, sizeof v);
  return v;
}

tb::WindowPtr CurEdWin() { return gEdCurWin; }
LibEditHdl CurEdRec() { return gEdCurRec; }

// Accepts the editor itself or a window linked directly to it; the link is followed one step only,
// and anything else gives nil.
tb::WindowPtr GetEditorOf(tb::WindowPtr window) {
  if (window == nullptr) return nullptr;
  if (GetWinKind(window) == kEditorWinKind) return window;
  tb::WindowPtr owner = GetLinkedWin(window);
  return owner != nullptr && GetWinKind(owner) == kEditorWinKind ? owner : nullptr;
}

LibEditHdl GetEditorRec(tb::WindowPtr editor) {
  if (editor == nullptr) return nullptr;
  // The pending pair is tested before the window's kind and data, so an editor under construction
  // is found whatever its window holds so far.
  if (editor == gPendingWin && gPendingRec != nullptr) return gPendingRec;
  if (GetWinKind(editor) != kEditorWinKind) return nullptr;
  return reinterpret_cast<LibEditHdl>(GetWinData(editor));
}

// Saves the current pair and the drawing port for the length of a scope, so code can switch
// editors and return by any path. The saved editor must outlive the guard, because the destructor
// puts the same pointers back untested.
EdCurrentGuard::EdCurrentGuard() : win_(gEdCurWin), rec_(gEdCurRec), port_(nullptr) { tb::GetPort(&port_); }
EdCurrentGuard::~EdCurrentGuard() {
  gEdCurWin = win_;
  gEdCurRec = rec_;
  if (port_ != nullptr) tb::SetPort(port_);
}

void SetPendingEditor(LibEditHdl rec, tb::WindowPtr window, int16_t code) {
  // Only the first call saves the current pair. A second call while an editor is pending, for
  // instance to supply its window, would otherwise save the pending pair as the one to return to.
  if (gPendingRec == nullptr) {
    gSavedWin = gEdCurWin;
    gSavedRec = gEdCurRec;
  }
  gPendingRec = rec;
  gPendingWin = window;
  gPendingCode = code;
  gEdCurRec = rec;
  gEdCurWin = window;
}

// Leaves the current pair alone, so a finished editor stays current; going back to the saved pair
// is left to DisposeEditor.
void ClearPendingEditor() {
  gPendingRec = nullptr;
  gPendingWin = nullptr;
  gPendingCode = 0;
}

bool HasPendingEditor() { return gPendingRec != nullptr; }

void MakeEditorCurrent(tb::WindowPtr window, LibEditHdl rec) {
  gEdCurWin = window;
  gEdCurRec = rec;
}

bool SetCurrEditor(tb::WindowPtr window, bool refreshMenu) {
  (void)refreshMenu;  // the symbol-layer menu belongs to the symbol window, not built here
  if (window == nullptr || GetWinKind(window) != kEditorWinKind) {
    // A window that is no editor clears the current pair, but not while an editor is pending: that
    // one stays current and the result is true.
    if (gPendingRec == nullptr) {
      gEdCurWin = nullptr;
      gEdCurRec = nullptr;
    }
    return gEdCurRec != nullptr;
  }
  LibEditHdl rec = GetEditorRec(window);
  if (rec == nullptr) return false;
  gEdCurWin = window;
  gEdCurRec = rec;
  // The cells show lengths in the working units, so a front editor whose snapshot differs is
  // rebuilt. This works on the current pair and so has to follow the two assignments above.
  if (window == tb::FrontWindow() &&
      std::memcmp((*rec)->unitSnapshot, &GetWorkingUnits(), sizeof(*rec)->unitSnapshot) != 0) {
    RedrawParValues(true);
    tb::GrafPtr saved = nullptr;
    tb::GetPort(&saved);
    // InvalRect acts on the current port, so the window is made the port for the call and the
    // earlier port is set again.
    tb::SetPort(window);
    tb::InvalRect(&window->portRect);
    tb::SetPort(saved);
  }
  tb::Handle pars = (*rec)->pars;
  if (pars != nullptr) {
    const int32_t size = tb::GetHandleSize(pars);
    const double a = GetLetterPar(pars, size, 'A', 2);
    const double b = GetLetterPar(pars, size, 'B', 2);
    double w = 0, d = 0;
    // A and B are filled from the symbol's extent only when both are practically zero; with A 0
    // and B 1.2 neither is touched. The hook comes last in the test, so it runs only when needed.
    if (a < 0.0001 && b < 0.0001 && gEdHooks.symbolExtent != nullptr && gEdHooks.symbolExtent(window, &w, &d)) {
      SetLetterPar(pars, size, 'A', 2, w);
      SetLetterPar(pars, size, 'B', 2, d);
    }
  }
  return true;
}

void SetPendingScriptText(tb::Handle text) {
  // Takes over the handle. An earlier text that was not collected is disposed of, unless the same
  // handle is passed again, which must stay alive.
  if (gPendingScript != nullptr && gPendingScript != text) tb::DisposeHandle(gPendingScript);
  gPendingScript = text;
}

// The flag is false on every path except for a generated part whose hook says otherwise, so
// callers may read it without looking at the result first.
bool IsGeneratedPart(LibEditHdl rec, bool* appendFlag) {
  if (appendFlag != nullptr) *appendFlag = false;
  if (rec == nullptr) return false;
  const int16_t origin = (*rec)->originKind;
  const bool generated =
      origin == 60 || origin == 61 || (gEdHooks.isAddOnFileKind != nullptr && gEdHooks.isAddOnFileKind(origin));
  if (generated && appendFlag != nullptr && gEdHooks.generatedAppendFlag != nullptr) {
    *appendFlag = gEdHooks.generatedAppendFlag(origin);
  }
  return generated;
}

tb::Handle GetEdScriptText(int16_t kind) {
  // Kind 44 needs no editor and hands the text over: the caller owns the handle, and a second call
  // gets a new empty one. For the other kinds the handle stays with the record, and DisposeEditor
  // frees it.
  if (kind == 44) {
    tb::Handle text = gPendingScript;
    gPendingScript = nullptr;
    return text != nullptr ? text : tb::NewHandle(0);
  }
  if (gEdCurRec == nullptr) return nullptr;
  LibEditRec* r = *gEdCurRec;
  switch (kind) {
    case 45: return r->script2D;
    // Not a plain read: for a generated part without the append flag, collected 3D text is first
    // added to the end of the script. With 100 bytes there and 40 collected, the handle grows to
    // 140 and the copy starts at 100. The record is reached through gEdCurRec again each time
    // because the calls may move it.
    case 46: {
      bool append = false;
      if (IsGeneratedPart(gEdCurRec, &append) && !append && gEdHooks.takeCollected3DText != nullptr &&
          r->script3D != nullptr) {
        tb::Handle collected = gEdHooks.takeCollected3DText();
        if (collected != nullptr) {
          const int32_t add = tb::GetHandleSize(collected);
          const int32_t had = tb::GetHandleSize((*gEdCurRec)->script3D);
          if (add > 0) {
            tb::SetHandleSize((*gEdCurRec)->script3D, had + add);
            if (tb::MemError() == tb::noErr) std::memcpy(*(*gEdCurRec)->script3D + had, *collected, static_cast<size_t>(add));
          }
          tb::DisposeHandle(collected);
        }
      }
      return (*gEdCurRec)->script3D;
    }
    case 47: return r->scriptProp;
    case 48: return r->scriptUI;
    case 49: return r->comment;
    case 51: return r->scriptVL;
    default: return nullptr;
  }
}

tb::WindowPtr GetEdSubWin(tb::WindowPtr window, int16_t kind) {
  LibEditRec* r = EdRecOf(window);
  const int16_t slot = EdSubWinSlotOf(kind);
  if (r == nullptr || slot < 0) return nullptr;
  tb::WindowPtr sub = r->subWins[slot];
  // A subwindow linked to another editor is reported but still returned.
  if (sub != nullptr && GetLinkedWin(sub) != window) {
    tb::SysBeep(1);
    WriteDebugMsg("Symbolum subwindow hiba !!!");
  }
  return sub;
}

void SetEdSubWin(tb::WindowPtr editor, int16_t kind, tb::WindowPtr sub) {
  LibEditRec* r = EdRecOf(editor);
  const int16_t slot = EdSubWinSlotOf(kind);
  if (r != nullptr && slot >= 0) r->subWins[slot] = sub;
}

void ClearEdSubWin(tb::WindowPtr window) {
  tb::WindowPtr owner = GetLinkedWin(window);
  LibEditRec* r = EdRecOf(owner != nullptr && GetWinKind(owner) == kEditorWinKind ? owner : nullptr);
  const int16_t slot = EdSubWinSlotOf(GetWinKind(window));
  // The slot is emptied only if it holds this very window, so a different window registered for
  // the same kind stays.
  if (r != nullptr && slot >= 0 && r->subWins[slot] == window) r->subWins[slot] = nullptr;
}

void SetEdSubWinPref(int16_t kind, bool flag) {
  const int16_t slot = EdSubWinSlotOf(kind);
  if (slot >= 0) gSubWinPrefs[slot] = flag;
}
bool GetEdSubWinPref(int16_t kind) {
  const int16_t slot = EdSubWinSlotOf(kind);
  return slot >= 0 && gSubWinPrefs[slot];
}
// Turns off all slots, including the two that start switched on, so it does not bring back the
// initial settings.
void ClearEdSubWinPrefs() {
  for (bool& f : gSubWinPrefs) f = false;
}

namespace {
// The order of the changed flags: symbol, 2D script, 3D script, 3D view, property, interface, value
// list, comment, picture.
constexpr int16_t kEdChangedOrder[] = {kEdSubSymbol,     kEdSub2DScript, kEdSub3DScript, kEdSub3DView, kEdSubPropScript,
                                     kEdSubUIScript,   kEdSubVLScript, kEdSubComment,  kEdSubPicture};
}  // namespace

void SetEdSubWinsChanged(tb::WindowPtr window, bool changed) {
  tb::WindowPtr editor = GetEditorOf(window);
  LibEditRec* r = EdRecOf(editor);
  if (r == nullptr) return;
  // The 2D view is not in kEdChangedOrder, so the loop below never clears it. Before the 2D script
  // loses its changed flag, a change in the script or the editor is passed on to the view, which
  // would otherwise no longer show that it is out of date.
  if (!changed) {
    tb::WindowPtr view2D = r->subWins[kEdSub2DView];
    tb::WindowPtr script2D = r->subWins[kEdSub2DScript];
    if (view2D != nullptr && !IsWinChanged(view2D) &&
        (IsWinChanged(editor) || (script2D != nullptr && IsWinChanged(script2D)))) {
      SetWinChanged(view2D, true);
    }
  }
  for (int16_t slot : kEdChangedOrder) {
    r = EdRecOf(editor);
    if (r != nullptr && r->subWins[slot] != nullptr) SetWinChanged(r->subWins[slot], changed);
  }
}

void MarkEdView2DChanged(tb::WindowPtr window) {
  LibEditRec* r = EdRecOf(GetEditorOf(window));
  if (r != nullptr && r->subWins[kEdSub2DView] != nullptr) SetWinChanged(r->subWins[kEdSub2DView], true);
}

// A changed 2D view does not count, as its slot is not in the list.
bool IsEdSubWinChanged(tb::WindowPtr window) {
  LibEditRec* r = EdRecOf(GetEditorOf(window));
  if (r == nullptr) return false;
  for (int16_t slot : kEdChangedOrder) {
    if (r->subWins[slot] != nullptr && IsWinChanged(r->subWins[slot])) return true;
  }
  return false;
}

bool Is3DViewStale(tb::WindowPtr window) {
  if (window == nullptr) return false;
  // A window of kind 30 stands for the window it is linked to, so that step comes before the kinds
  // are told apart.
  if (GetWinKind(window) == 30) window = GetLinkedWin(window);
  const WinKind kind = GetWinKind(window);
  tb::WindowPtr editor = nullptr;
  tb::WindowPtr script = nullptr;
  if (kind == 46) {
    script = window;
    editor = GetLinkedWin(window);
  } else if (kind == kEditorWinKind) {
    editor = window;
  } else if (kind == 28) {
    editor = GetLinkedWin(window);
  }
  LibEditRec* r = EdRecOf(editor != nullptr && GetWinKind(editor) == kEditorWinKind ? editor : nullptr);
  if (script == nullptr && r != nullptr) script = r->subWins[kEdSub3DScript];
  // The script's own rebuild mark is enough, even when no editor was found; otherwise the record's
  // flag decides.
  if (script != nullptr && GetWinRebuild(script) != 0) return true;
  return r != nullptr && r->view3DStale != 0;
}

int16_t GetEdPartKind(tb::WindowPtr window) {
  LibEditRec* r = EdRecOf(GetEditorOf(window));
  // Without an editor this gives 3, whereas GetCurEdPartKind gives 0.
  return r != nullptr ? r->partKind : 3;
}

tb::OSType GetEdPartFileType(tb::WindowPtr window) {
  if (window == nullptr || GetWinKind(window) != kEditorWinKind) return 0;
  LibEditRec* r = EdRecOf(window);
  return r != nullptr ? r->fileType : 0;
}

bool GetEd3DOption(tb::WindowPtr window) {
  LibEditRec* r = EdRecOf(GetEditorOf(window));
  return r != nullptr && r->view3DOption != 0;
}

// The result only says that the window has an editor; whether to offer the choice comes back in
// `offer`. With the 3D view open, partKind 7 gives true there and partKind 9 false, while the
// result is true for both.
bool CanStore3DBinary(tb::WindowPtr window, bool* offer) {
  if (offer != nullptr) *offer = false;
  LibEditRec* r = EdRecOf(GetEditorOf(window));
  if (r == nullptr) return false;
  const bool special = r->partKind == 6 || (r->partKind >= 8 && r->partKind <= 12);
  if (offer != nullptr) *offer = !special && r->subWins[kEdSub3DView] != nullptr;
  return true;
}

bool& SaveAsBinary3D() { return gSaveAsBinary3D; }

int16_t GetCurEdPartKind() { return gEdCurRec != nullptr ? (*gEdCurRec)->partKind : 0; }

void EndEdCellEdit() {
  if (gEdCurRec != nullptr && (*gEdCurRec)->selRow >= 0) EndParRowEdit();
}

bool IsTempFolderPlace(int16_t vRefNum, int32_t dirId) {
  int16_t v = 0;
  int32_t d = 0;
  // If the folder cannot be found the answer is false, so DeleteTempPartFile then deletes nothing.
  if (tb::FindFolder(0, tb::kTemporaryFolderType, true, &v, &d) != tb::noErr) return false;
  return v == vRefNum && d == dirId;
}

void DeleteTempPartFile(LibEditHdl rec) {
  if (rec == nullptr) return;
  tb::FSSpec& f = (*rec)->partFile;
  // The record's file may be the user's own part, so it is deleted only when it lies in the
  // temporary folder.
  if (f.name[0] == 0 || !IsTempFolderPlace(f.vRefNum, f.parID)) return;
  // A copy is passed because `f` refers into the relocatable record. Clearing the field afterwards
  // makes a second call do nothing.
  tb::FSSpec copy = f;
  tb::HDelete(copy.vRefNum, copy.parID, copy.name);
  std::memset(&(*rec)->partFile, 0, sizeof(*rec)->partFile);
}

void DisposeEditor(tb::WindowPtr window) {
  LibEditHdl rec = nullptr;
  tb::WindowPtr win = window;
  bool pending = false;
  // A pending editor takes precedence, and the window passed in is then ignored.
  if (gPendingRec != nullptr) {
    rec = gPendingRec;
    win = gPendingWin;
    pending = true;
  } else {
    if (!SetCurrEditor(window, false)) {
      if (window != nullptr && GetWinKind(window) == kEditorWinKind) DisposeWin(window);
      return;
    }
    rec = gEdCurRec;
  }
  if (rec != nullptr) {
    // Subwindows still open (a half-built editor) go first, without questions: the script windows
    // hold the record's texts.
    for (int16_t slot = 0; slot < kEdSubWinCount; ++slot) {
      tb::WindowPtr sub = (*rec)->subWins[slot];
      (*rec)->subWins[slot] = nullptr;
      // The window list is asked first, so the link is read only from a window that still exists.
      if (sub != nullptr && win != nullptr && GetWinListIndex(sub) >= 0 && GetLinkedWin(sub) == win) {
        DisposeDocWin(sub, false);
      }
    }
    DeleteTempPartFile(rec);
    // The loop below holds addresses of fields inside the record while it frees other blocks, so
    // the record must not move until it is disposed of itself.
    tb::HLock(reinterpret_cast<tb::Handle>(rec));
    LibEditRec* r = *rec;
    DisposeEdHandle(&r->sectDir);
    for (tb::Handle* h : {&r->script3D, &r->script2D, &r->scriptProp, &r->scriptUI, &r->scriptVL, &r->propSource,
                          &r->symbolData, &r->comment, &r->previewPict}) {
      DisposeEdHandle(h);
    }
    if (r->parListH != nullptr) tb::LDispose(r->parListH);
    r->parListH = nullptr;
    if (r->editTE != nullptr) tb::TEDispose(r->editTE);
    r->editTE = nullptr;
    if (r->editBackPict != nullptr) tb::KillPicture(r->editBackPict);
    r->editBackPict = nullptr;
    DisposeEdHandle(&r->nominalTexts);
    DisposeEdHandle(&r->pars);
    tb::DisposeHandle(reinterpret_cast<tb::Handle>(rec));
  }
  if (win != nullptr && GetWinListIndex(win) >= 0) {
    // The record is already freed here, so the window must lose its reference before DisposeWin
    // runs.
    if (GetWinData(win) == reinterpret_cast<tb::Handle>(rec)) SetWinData(win, nullptr);
    DisposeWin(win);
  }
  if (pending) {
    ClearPendingEditor();
    gEdCurWin = gSavedWin;
    gEdCurRec = gSavedRec;
  } else {
    gEdCurWin = nullptr;
    gEdCurRec = nullptr;
  }
}

// Replaces the whole set. To add some hooks and keep the rest, start from a copy of
// GetLibEditHooks.
void SetLibEditHooks(const LibEditHooks& hooks) { gEdHooks = hooks; }
const LibEditHooks& GetLibEditHooks() { return gEdHooks; }
