/*
 * Runs a part's 2D or 3D script step by step under the watch palette and shows after each step
 * what the script has built. The whole run lives in one record, gDbg: StartScriptDebug fills it
 * and starts the interpreter, StepScriptDebug advances it, and StopScriptDebug ends it and
 * releases what it holds. During a step the interpreter reports its position through the installed
 * slot into that record, and SelectReached reads it afterwards. A start that fails after the
 * record was made goes through StopScriptDebug, so pointers into gDbg are dead once that call
 * returns.
 */
#include "library/editor/ed_debug.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/string_compare.h"
#include "database/sym2d_layout.h"
#include "edit/explode_lib_parts.h"
#include "geom/transformations.h"
#include "library/editor/ed_runs.h"
#include "library/editor/lib_edit_rec.h"
#include "library/editor/lib_part_open.h"
#include "library/editor/lib_sect_writers.h"
#include "base/file_layer.h"
#include "library/lib_files.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/loaded_lib.h"
#include "library/out2d_collector.h"
#include "library/part_eval.h"
#include "library/sym2d_data.h"
#include "M/store/model_store.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "plandraw/plan_redraw.h"
#include "script/debugger.h"
#include "scripthost/run_drivers.h"
#include "windows/doc_titles.h"
#include "windows/extent_services.h"
#include "windows/model_windows.h"
#include "windows/text_win_cmds.h"
#include "windows/text_win_doc.h"
#include "windows/view_contexts.h"
#include "windows/watch_palette.h"
#include "windows/window_activate.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/zoom_history.h"

namespace ed_debug {
namespace {

constexpr int16_t k2DScriptKind = 45;
constexpr int16_t k3DScriptKind = 46;
constexpr int16_t k2DViewKind = 24;
constexpr int16_t k3DViewKind = 28;
constexpr uint8_t kAnySubIndex = 255;  // a section of any sub-index

// Owns the run; null means that no run exists. A pointer obtained from it, also the one
// GetDbgState hands out, dangles after StopScriptDebug resets it.
std::unique_ptr<DbgState> gDbg;

std::string DocNameOf(tb::WindowPtr editor) {
  char file[32] = "", title[32] = "";
  GetWinFileName(editor, file, title);
  return file;
}

// Gives the run its own script text, which StopScriptDebug can dispose of without touching the
// editor's handle. Null comes back for a null handle or when no memory is left; an empty handle
// gives an empty copy.
tb::Handle CopyOf(tb::Handle h) {
  if (h == nullptr) return nullptr;
  const int32_t n = tb::GetHandleSize(h);
  tb::Handle c = tb::NewHandle(n);
  if (c != nullptr && n > 0) std::memcpy(*c, *h, static_cast<size_t>(n));
  return c;
}

// The drawing the script made so far shown in the result window, the view kept when the drawing is
// tiny and lies inside it.
void Update2DView() {
  DbgState* d = gDbg.get();
  tb::Handle output = TakeOut2DData(true);
  // A drawing that cannot be closed is dropped here, and the step then only refreshes the window,
  // as it does for an empty drawing.
  if (output != nullptr && CloseSym2D(output) != 0) {
    tb::DisposeHandle(output);
    output = nullptr;
  }
  // An output without elements only refreshes the window.
  if (output != nullptr) {
    // Summed in 64 bits so that several large 32-bit counts cannot overflow, with a negative count
    // taken as zero: 3, -1 and 2 give 5. A handle too short for the header counts as empty.
    int64_t elements = 0;
    if (tb::GetHandleSize(output) >= static_cast<int32_t>(sizeof(Sym2DHeader))) {
      Sym2DHeader head{};
      std::memcpy(&head, *output, sizeof head);
      for (int32_t c : head.counts) elements += std::max<int32_t>(c, 0);
    }
    if (elements == 0) {
      tb::DisposeHandle(output);
      output = nullptr;
    }
  }
  // The view a step showed is kept for a later tiny drawing inside it; the new window's first view
  // is not.
  tb::WindowPtr had = d->resultWin;
  Box oldBox{};
  // The old view has to be read before PushZoomRect below replaces it. The window list is asked
  // because the stored pointer may belong to a window that was closed.
  const bool hadBox = d->shownDrawing && had != nullptr && GetWinListIndex(had) >= 0 && GetWinViewRect(had, &oldBox);
  const std::string name = DocNameOf(d->editor);
  tb::WindowPtr view = OpenLibPartDrawWin(name.c_str(), name.c_str(), k2DViewKind, d->editor);
  // Stored even when it is null: the next step then looks for another view of the editor and ends
  // the run if there is none.
  d->resultWin = view;
  if (view == nullptr) {
    if (output != nullptr) tb::DisposeHandle(output);
    return;
  }
  SetEdSubWin(d->editor, k2DViewKind, view);
  ShowHideWin(view, true);
  ActivateWin(view, true);
  SetWinChanged(view, false);
  SetEdSubWinPref(k2DViewKind, true);
  if (output != nullptr) {
    struct LibPartSymbolData data{};
    data.symbol = output;
    // An identity matrix; the other members are zero from the initialisation, so the elements keep
    // their own coordinates. The status is calculated from the matrix and so has to follow these
    // values.
    data.transf.m11 = data.transf.m22 = data.transf.m33 = 1.0;
    CalcTransfStatus3D(&data.transf);
    PlaceSym2DElements(data, 0, 0, true);
  }
  Box extent{};
  // Measured after the elements were placed, so that the extent takes in the drawing of this step.
  GetDrawingExtent(false, &extent);
  if (output != nullptr) {
    tb::DisposeHandle(output);
    Widen2DViewBox(&extent);
    PushZoomRect(Choose2DViewBox(hadBox, oldBox, extent));
    d->shownDrawing = true;
  }
  RedrawWindow(6, view);
}

// The bodies the script made so far shown in the result window: the body being built is closed
// (the builder's state kept for the next statement), the model processed and drawn for the window.
void Update3DView() {
  DbgState* d = gDbg.get();
  if (d->resultWin == nullptr || GetWinListIndex(d->resultWin) < 0) return;
  // The body is flushed first, then the model is finished, and only then is the window shown. A
  // hook that was not set is skipped.
  FlushBodyKeepState();
  const EdView3DHooks& view3D = GetEdView3DHooks();
  if (view3D.finishBuild != nullptr) view3D.finishBuild();
  ShowHideWin(d->resultWin, true);
  if (view3D.show != nullptr) view3D.show(d->resultWin);
}

// A debug run of the editor's 3D script into its 3D view (the model built from nothing). A part
// with binary 3D data runs from a temporary part file, which the stop deletes.
tb::WindowPtr Start3DRun(tb::WindowPtr editor, LibEditHdl rec) {
  DbgState* d = gDbg.get();
  d->mode = 3;
  d->scriptKind = k3DScriptKind;
  d->editor = editor;
  d->posFirst = d->posLast = 1;
  // The run gets exactly one source: a temporary file when the part has such a section under any
  // sub-index, otherwise a copy of the script text. The other one stays empty and is passed as
  // null below.
  const bool hasBinary = (*rec)->sectDir != nullptr && FindLibSect(kSect3DBN, kAnySubIndex, (*rec)->sectDir, nullptr);
  if (hasBinary) {
    bool empty = false;
    if (!WriteTempLibPart(&d->tempFile, &empty) || empty) {
      if (empty) DeleteRunFile(&d->tempFile);
      // Cleared before the stop, because StopScriptDebug deletes the file whenever the record
      // holds a name.
      d->tempFile = tb::FSSpec{};
      StopScriptDebug();
      return nullptr;
    }
  } else {
    d->text = CopyOf(GetEdScriptText(k3DScriptKind));
    if (d->text == nullptr) {
      StopScriptDebug();
      return nullptr;
    }
  }
  int16_t attr1 = 1, attr2 = 1;
  if (!SetEditorRunGlobals(&d->runPars, &attr1, &attr2, -1, false)) {
    StopScriptDebug();
    return nullptr;
  }
  d->runParsLen = tb::GetHandleSize(d->runPars);
  const std::string name = DocNameOf(editor);
  d->resultWin = OpenNamedWin(name.c_str(), name.c_str(), k3DViewKind, editor, true, false);
  if (d->resultWin == nullptr || !SetCurrEditor(editor, false)) {
    StopScriptDebug();
    return nullptr;
  }
  Set3DModeForKind(d->resultWin, k3DViewKind);
  const EdView3DHooks& view3D = GetEdView3DHooks();
  if (view3D.prepare != nullptr) view3D.prepare(d->resultWin);
  SetEdSubWin(editor, k3DViewKind, d->resultWin);
  OpenWatchPalette(name.c_str(), 3);
  SetCurLibInstance(0, 0);
  SetCurRoomCategory(0);
  m3d::ClearModel(true);
  const tb::OSType fileType = FileKindToTypeCode((*rec)->partFileKind);
  // The first byte of the name is its length, so zero means that no temporary file was written.
  const bool fromFile = d->tempFile.name[0] != 0;
  d->status = RunQZLEdit3D(fromFile ? &d->tempFile : nullptr, d->text, fileType, EditorRunGlobals(), d->runPars,
                           d->runParsLen, nullptr, attr1, attr2, false, 0, false, name.c_str());
  if (d->status != 0) {
    StopScriptDebug();
    return nullptr;
  }
  // The view is now being built from the current script, so the script window's rebuild mark and
  // the record's stale mark are both taken back.
  if (tb::WindowPtr script = GetEdSubWin(editor, k3DScriptKind)) SetWinRebuild(script, 0);
  if (LibEditRec* r = *rec) r->view3DStale = 0;
  return d->resultWin;
}

// The statement reached selected in the window of the script or macro that holds it.
void SelectReached(char* macroName) {
  DbgState* d = gDbg.get();
  if (macroName != nullptr) macroName[0] = '\0';
  if (d->posFirst < 1) return;
  const std::string own = DocNameOf(d->editor);
  tb::WindowPtr holder = d->editor;
  // An empty name or the editor's own name, compared without case, means the run's own script. Any
  // other name is a macro: it is opened if need be, and its name goes back to the caller.
  if (d->posName[0] != '\0' && !EqualStrNoCase(d->posName, own.c_str())) {
    holder = OpenLibPartByName(d->posName, nullptr);
    if (macroName != nullptr) std::snprintf(macroName, 32, "%s", d->posName);
  }
  if (holder == nullptr) return;
  // A window of kind 44 holds the text itself, while an editor holds it in the sub-window of the
  // run's script kind.
  tb::WindowPtr script = GetWinKind(holder) == 44 ? holder : GetEdSubWin(holder, d->scriptKind);
  if (script == nullptr) return;
  ShowHideWin(script, true);
  SelectTextLines(script, d->posFirst, std::max(d->posFirst, d->posLast));
}

// The watch palette's entries.
bool PaletteStart() { return StartScriptDebug() != nullptr; }

// Adapts StepScriptDebug to the palette's signature. The result is true only for status 0, so a
// script that ended normally (status 1) returns false with stopped set, while a call without a run
// returns true with stopped set.
bool PaletteStep(int16_t operation, bool breaks, bool* stopped, char* text) {
  if (text != nullptr) text[0] = '\0';
  bool finished = true;
  char macro[32] = "";
  const int16_t status = StepScriptDebug(operation, breaks, &finished, macro);
  if (stopped != nullptr) *stopped = finished;
  if (text != nullptr && macro[0] != '\0') std::snprintf(text, 256, "%s", macro);
  return status == 0;
}

int16_t ShowStopPositionSlot(int16_t kind, const void* position) {

  (void)kind;
  if (position == nullptr) return 0;
  // The position arrives untyped and is copied into a local record before its fields are read.
  // Nothing is drawn here; the selection is made once the step has returned.
  QZLWhere w{};
  std::memcpy(&w, position, sizeof w);
  SetDebugPos(&w.source, w.firstLine, w.lastLine);
  return 0;
}

void FillDebugSlots(HostCallbacks* slots) {
  // Sets this one slot and leaves the others as the caller filled them.
  if (slots != nullptr) slots->ShowStopPosition = ShowStopPositionSlot;
}

}  // namespace
}  // namespace ed_debug

const DbgState* GetDbgState() { return ed_debug::gDbg.get(); }

void SetDebugPos(const tb::FSSpec* source, int32_t firstLine, int32_t lastLine) {
  DbgState* d = ed_debug::gDbg.get();
  if (d == nullptr) return;
  d->posName[0] = '\0';
  if (source != nullptr) {
    // The name carries its length in the first byte. At most 31 characters are taken, so that the
    // terminator fits into posName; a null source leaves the name empty, which stands for the
    // run's own script.
    const size_t n = std::min<size_t>(source->name[0], 31);
    std::memcpy(d->posName, source->name + 1, n);
    d->posName[n] = '\0';
  }
  d->posFirst = firstLine;
  d->posLast = lastLine;
}

// Releases a full or a half-started run alike, since each part is tested before it is released.
// The interpreter is ended first, while its parameter list and text still exist, and the record
// goes last.
void StopScriptDebug() {
  using namespace ed_debug;
  if (gDbg == nullptr) return;
  EndQZLEditRun();
  // A 3D run's view shows the whole model it built.
  if (gDbg->mode == 3 && gDbg->resultWin != nullptr && GetWinListIndex(gDbg->resultWin) >= 0) {
    const EdView3DHooks& view3D = GetEdView3DHooks();
    if (view3D.finishBuild != nullptr) view3D.finishBuild();
    if (view3D.show != nullptr) view3D.show(gDbg->resultWin);
  }
  if (gDbg->pushed2D) {
    // Popped in the reverse order of the pushes in StartScriptDebug: the call entry, then its
    // context.
    PopOut2DCall();
    PopOut2DContext();
  }
  if (gDbg->runPars != nullptr) tb::DisposeHandle(gDbg->runPars);
  if (gDbg->text != nullptr) tb::DisposeHandle(gDbg->text);
  if (gDbg->tempFile.name[0] != 0) DeleteRunFile(&gDbg->tempFile);
  gDbg.reset();
}

tb::WindowPtr StartScriptDebug() {
  using namespace ed_debug;
  // A run in progress is ended before the front window is checked, so even a refused start leaves
  // no run behind.
  StopScriptDebug();
  tb::WindowPtr front = GetFrontDocWin(true);
  const int16_t kind = GetWinKind(front);
  if (kind != k2DScriptKind && kind != k3DScriptKind) {
    tb::SysBeep(1);
    return nullptr;
  }
  tb::WindowPtr editor = EditorOfWin(front);
  if (editor == nullptr) return nullptr;
  LibEditHdl rec = GetEditorRec(editor);
  const int16_t partKind = (*rec)->partKind;
  if (partKind == 6 || (partKind >= 8 && partKind <= 12)) return nullptr;
  // The front window's text is stored before either kind of run copies the script text or writes
  // its part file.
  StoreTextWinSlice(front);
  gDbg = std::make_unique<DbgState>();
  DbgState* d = gDbg.get();
  // The new record starts with zeros and nulls, which the stop relies on; only the counts start at
  // -1.
  std::fill(std::begin(d->counts), std::end(d->counts), -1);
  if (kind == k3DScriptKind) return Start3DRun(editor, rec);
  d->mode = 2;
  d->scriptKind = kind;
  d->editor = editor;
  d->posFirst = d->posLast = 1;
  d->text = CopyOf(GetEdScriptText(k2DScriptKind));
  int16_t attr1 = 1, attr2 = 1;
  if (d->text == nullptr || !SetEditorRunGlobals(&d->runPars, &attr1, &attr2, -1, true)) {
    StopScriptDebug();
    return nullptr;
  }
  d->runParsLen = tb::GetHandleSize(d->runPars);
  // The result window: the editor's 2D view, emptied.
  const std::string name = DocNameOf(editor);
  d->resultWin = OpenLibPartDrawWin(name.c_str(), name.c_str(), k2DViewKind, editor);
  if (d->resultWin == nullptr) {
    StopScriptDebug();
    return nullptr;
  }
  SetEdSubWin(editor, k2DViewKind, d->resultWin);
  ShowHideWin(d->resultWin, true);
  OpenWatchPalette(name.c_str(), 2);
  SetCurLibInstance(0, 0);
  SetCurRoomCategory(0);
  if (PushOut2DContext(true, false, 0, nullptr, 0) != 0) {
    StopScriptDebug();
    return nullptr;
  }
  PushOut2DCall(nullptr, 0);
  // Set only after both pushes, so that a failed start does not make StopScriptDebug pop a context
  // that was never pushed.
  d->pushed2D = true;
  const tb::OSType fileType = FileKindToTypeCode((*rec)->partFileKind);
  d->status = RunQZLEdit2D(nullptr, d->text, fileType, EditorRunGlobals(), d->runPars, d->runParsLen, nullptr, attr1,
                           attr2, false, 0, false, nullptr);
  if (d->status != 0) {
    StopScriptDebug();
    return nullptr;
  }
  return d->resultWin;
}

int16_t StepScriptDebug(int16_t stepKind, bool breaks, bool* finished, char* macroName) {
  using namespace ed_debug;
  // Preset so that the early returns report the run as finished: no run, no view left, or an
  // unknown step kind.
  if (finished != nullptr) *finished = true;
  if (macroName != nullptr) macroName[0] = '\0';
  DbgState* d = gDbg.get();
  if (d == nullptr) return 0;
  // A closed result window: another 2D view of the editor takes its place, else the run ends.
  if (d->resultWin == nullptr || GetWinListIndex(d->resultWin) < 0) {
    d->resultWin = FindWinOfOwner(d->mode == 3 ? k3DViewKind : k2DViewKind, d->editor);
    if (d->resultWin == nullptr) {
      StopScriptDebug();
      return 0;
    }
  }
  SetBreakpointsEnabled(breaks);
  uint8_t ended = 0;
  int16_t err = -1;
  switch (stepKind) {
    case 1: err = DebugStepOut(d->runPars, d->runParsLen, &ended); break;
    case 2: err = DebugStepOver(d->runPars, d->runParsLen, &ended); break;
    case 3: err = DebugStepInto(d->runPars, d->runParsLen, &ended); break;
    case 4: err = DebugContinue(d->runPars, d->runParsLen, &ended); break;
    default: return 0;
  }
  // An error code is kept as it is, a normal end becomes 1 and a run that goes on 0. The record
  // stays alive after an end or an error, until StopScriptDebug is called.
  d->status = err != 0 ? err : (ended != 0 ? 1 : 0);
  if (d->mode == 3) Update3DView();
  else Update2DView();
  // Comes after the view update, which activates the 2D window, so that the script window is
  // brought up last. After an end or an error there is no statement to select.
  if (d->status == 0) SelectReached(macroName);
  if (finished != nullptr) *finished = d->status != 0;
  return static_cast<int16_t>(d->status);
}

bool GetDebugVarValue(const char* name, double* number, char* text, int16_t* type) {
  if (ed_debug::gDbg == nullptr) return false;
  int16_t kind = 0;
  return GetWatchValue(name, number, text, &kind, type);
}

bool GetDebugVarNames(tb::Handle* out, int32_t* count) {
  if (out != nullptr) *out = nullptr;
  if (ed_debug::gDbg == nullptr) return false;
  return DebugVarNames(out, count);
}

bool GetDebugVarText(const char* name, char* text) {
  if (text != nullptr) text[0] = '\0';
  double number = 0;
  char value[256] = "";
  int16_t type = 0;
  if (text == nullptr || !GetDebugVarValue(name, &number, value, &type)) return false;
  // Type 12 is a text and is copied as it stands. Other values are written with six significant
  // digits: 0.25 gives "0.25" and 1234567 gives "1.23457e+06".
  if (type == 12) std::snprintf(text, 256, "%s", value);
  else std::snprintf(text, 256, "%g", number);
  return true;
}

tb::WindowPtr OpenLibPartByName(const char* name, const char* folderName) {
  (void)folderName;
  if (name == nullptr || name[0] == '\0') return nullptr;
  if (tb::WindowPtr open = FindOpenPartWin(name, true)) return open;
  // A loaded part, by its name, else by its file name.
  int32_t index = FindLibPartByName(name, 0, false);
  if (index <= 0) index = FindLibPartByFileName(name, false);
  if (index > 0) {
    LoadedLibPartInfo info{};
    if (!GetLoadedLibPart(index, &info)) return nullptr;
    // The window may be open under the file name although the part was asked for by its own name,
    // so a second search keeps it from being opened twice.
    if (tb::WindowPtr open = FindOpenPartWin(info.fileName, true)) return open;
    char fileName[64] = "";
    int16_t fileKind = 0;
    if (!PrepareLibPartOpen(index, fileName, &fileKind)) return FindOpenPartWin(info.fileName, true);
    OpenLibPartInEditor(fileName, fileKind, true);
    return FindOpenPartWin(fileName, true);
  }
  // Another file of the library (a script text), by its title, else by its file name: opened as a
  // stand-alone script text window.
  char fileName[64] = "";
  int16_t volume = 0;
  int32_t folderId = 0;
  if (FindLibFile(fileName, name, &volume, &folderId) <= 0) {
    // The failed title search is followed by one for the file name itself, cut to 31 characters.
    std::snprintf(fileName, sizeof fileName, "%.31s", name);
    if (FindLibFile(fileName, nullptr, &volume, &folderId) <= 0) return nullptr;
  }
  if (tb::WindowPtr open = FindOpenPartWin(fileName, true)) return open;
  // The open call takes only a name and a kind, so the file's volume and folder are set
  // beforehand.
  SetDirRefLoc(28, volume, folderId);
  OpenLibPartInEditor(fileName, 28, true);
  return FindOpenPartWin(fileName, true);
}

void InstallEdDebug() {
  SetStartDebugRunProc(ed_debug::PaletteStart);
  SetDebugRunProcs(ed_debug::PaletteStep, StopScriptDebug);
  // The hooks are read, changed in one place and written back, so that those set by other modules
  // survive.
  RunDriverHooks hooks = GetRunDriverHooks();
  hooks.FillDebugSlots = ed_debug::FillDebugSlots;
  SetRunDriverHooks(&hooks);
}
