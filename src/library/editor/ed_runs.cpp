#include "library/editor/ed_runs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "base/cursors.h"
#include "base/memory_blocks.h"
#include "base/number_texts.h"
#include "base/report_lines.h"
#include "base/string_compare.h"
#include "database/par_records.h"
#include "database/plan_db.h"
#include "database/sym2d_layout.h"
#include "dialogs/alerts.h"
#include "edit/explode_lib_parts.h"
#include "library/editor/ed_sym_views.h"
#include "library/editor/lib_edit_rec.h"
#include "library/editor/lib_sect_writers.h"
#include "library/lib_part_data.h"
#include "library/lib_part_file.h"
#include "library/out2d_collector.h"
#include "library/part_eval.h"
#include "library/script_globals.h"
#include "library/sym2d_data.h"
#include "M/store/model_store.h"
#include "plandraw/plan_redraw.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "script/debugger.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "script/interpreter.h"
#include "scripthost/run_drivers.h"
#include "settings/default_settings.h"
#include "settings/lib_default_recs.h"
#include "settings/lib_settings_records.h"
#include "windows/doc_titles.h"
#include "windows/extent_services.h"
#include "windows/model_windows.h"
#include "windows/text_win_cmds.h"
#include "windows/text_win_doc.h"
#include "windows/view_contexts.h"
#include "windows/window_activate.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/zoom_history.h"

namespace ed_runs {
namespace {

constexpr int16_t kAlertAllClean = 847;
constexpr int16_t kAlertOneClean = 848;
constexpr int16_t kAlertAllWithMessages = 849;
constexpr int16_t kAlertOneWithMessages = 850;
constexpr int64_t kEdRunBudget = 5000000;
constexpr int16_t kAlertEmpty3D = 845;
constexpr int16_t kPart3DWinKind = 28;
constexpr uint8_t kAnySect = 255;  // a section of any sub-index

EdView3DHooks gView3DHooks{};

double gRunGlobals[kScriptGlobalCount];

bool StartEngine() { return IsQZLEngineStarted() || StartQZLEngine(HostGetStrfText) == 0; }

LibEditRec* Rec() {
  LibEditHdl h = CurEdRec();
  return h != nullptr ? *h : nullptr;
}

// A copy of the editor's current text of a script kind (45 2D, 46 3D, 47 properties, 48 interface,
// 51 value list): the open script window's text with its pending edits, else the record's.
tb::Handle CopyScriptText(int16_t kind) {
  tb::WindowPtr editor = CurEdWin();
  if (editor == nullptr) return nullptr;
  tb::Handle source = nullptr;
  int32_t length = -1;
  if (tb::WindowPtr w = GetEdSubWin(editor, kind)) {
    source = GetTextHandle(w);
    if (source != nullptr) length = GetTextLength(w);
  }
  if (source == nullptr) source = GetEdScriptText(kind);
  if (source == nullptr) return nullptr;
  const int32_t size = tb::GetHandleSize(source);
  length = length < 0 ? size : std::min(length, size);
  tb::Handle copy = tb::NewHandle(length);
  if (copy == nullptr) return nullptr;
  std::memcpy(*copy, *source, static_cast<size_t>(length));
  return copy;
}

// The script window kind of a run kind (3 3D, 2 2D, 1 properties, 4 interface, 5 value list).
int16_t WinKindOfRun(int16_t runKind) {
  switch (runKind) {
    case 3: return 46;
    case 2: return 45;
    case 4: return 48;
    case 5: return 51;
    default: return 47;
  }
}

std::string DocName(tb::WindowPtr editor) {
  char file[32] = "", title[32] = "";
  GetWinFileName(editor, file, title);
  return file;
}

// The last error: whether there is one, whether it lies in the part run from the editor (not in a
// part it called), and the lines to select there and in the called part.
struct RunError {
  bool any = false;
  bool here = false;
  int32_t mainFirst = 0, mainLast = 0;
  int32_t depth = 0;
  std::string calledName;
  std::string mainName;
  int32_t first = 0, last = 0;
};

std::string PStr(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// A 2D run's output placed as the current 2D view window's drawing, untransformed; a large output
// shows the watch cursor while it is placed.
void Show2DData(tb::Handle output) {
  const bool large = output != nullptr && tb::GetHandleSize(output) > 10240;
  if (large) PushCursor(kWatchCursorKind);
  struct LibPartSymbolData data{};
  data.symbol = output;
  data.transf.m11 = data.transf.m22 = data.transf.m33 = 1.0;
  CalcTransfStatus3D(&data.transf);
  PlaceSym2DElements(data, 0, 0, true);
  if (large) PopCursor();
}

// runFile: the temporary part file the run read (nil for a run of the editor's texts), whose name
// differs from the window's when that name was in use.
RunError LastError(const std::string& runName, const tb::FSSpec* runFile) {
  RunError e;
  QZLWhere mainWhere{}, where{};
  static char text[512];
  int32_t depth = 0;
  int16_t load = 0;
  if (!GetLastQZLError(&depth, &mainWhere, &where, text, &load)) return e;
  e.any = true;
  const std::string mainName = PStr(mainWhere.source.name);
  e.mainName = mainName;
  e.here = mainName.empty() || EqualStrNoCase(mainName.c_str(), runName.c_str()) ||
           (runFile != nullptr && runFile->name[0] != 0 && mainName == PStr(runFile->name));
  e.mainFirst = mainWhere.firstLine;
  e.mainLast = mainWhere.lastLine;
  e.depth = depth;
  e.calledName = PStr(where.source.name);
  e.first = where.firstLine;
  e.last = where.lastLine;
  return e;
}

// Whether a closed 2D drawing holds any element (its header counts the records of each kind).
bool DrawsAnything(tb::Handle drawing) {
  if (drawing == nullptr || tb::GetHandleSize(drawing) < static_cast<int32_t>(sizeof(Sym2DHeader))) return false;
  Sym2DHeader header{};
  std::memcpy(&header, *drawing, sizeof header);
  for (int32_t n : header.counts) {
    if (n > 0) return true;
  }
  return false;
}

void SelectInScriptWin(int16_t kind, int32_t first, int32_t last) {
  tb::WindowPtr editor = CurEdWin();
  tb::WindowPtr w = editor != nullptr ? GetEdSubWin(editor, kind) : nullptr;
  if (w == nullptr || first < 1) return;
  ShowHideWin(w, true);
  SelectTextLines(w, first, std::max(first, last));
}

void ShowRunError(const RunError& e, int16_t kind) {
  if (!e.any || !e.here) return;
  SelectInScriptWin(kind, e.mainFirst, e.mainLast);
  // The failing statement lies in a called part when the run was inside a call, or when a called
  // part's script did not compile (its error names the called part, the caller's CALL is the main
  // place).
  const bool inCalled = e.depth > 0 || !EqualStrNoCase(e.calledName.c_str(), e.mainName.c_str());
  if (inCalled && !e.calledName.empty()) ShowErrorInOpenWin(e.calledName.c_str(), e.first, e.last, kind);
}

}  // namespace
}  // namespace ed_runs


tb::Handle CopyEdScriptText(int16_t kind) {
  using namespace ed_runs;
  return CopyScriptText(kind);
}

double* EditorRunGlobals() {
  using namespace ed_runs;
  return gRunGlobals;
}

tb::WindowPtr EditorOfWin(tb::WindowPtr window) {
  using namespace ed_runs;
  tb::WindowPtr w = window;
  int16_t kind = w != nullptr ? GetWinKind(w) : 0;
  if (kind == 30 || kind == 31) {
    w = GetLinkedWin(w);
    kind = w != nullptr ? GetWinKind(w) : 0;
  }
  tb::WindowPtr editor = nullptr;
  switch (kind) {
    case kEditorWinKind: editor = w; break;
    case 21: case 24: case 28: case 45: case 46: case 47: case 48: case 49: case 51: editor = GetLinkedWin(w); break;
    default: break;
  }
  if (editor == nullptr || GetWinKind(editor) != kEditorWinKind) {
    tb::SysBeep(1);
    return nullptr;
  }
  if (!SetCurrEditor(editor, false)) return nullptr;
  return editor;
}

void DeleteRunFile(const tb::FSSpec* location) {
  using namespace ed_runs;
  if (location == nullptr || (location->vRefNum == 0 && location->parID == 0) || location->name[0] == 0) return;
  tb::FSpDelete(location);
}

bool SetEditorRunGlobals(tb::Handle* parsOut, int16_t* attr1, int16_t* attr2, double value, bool is2D) {
  using namespace ed_runs;
  *parsOut = nullptr;
  *attr1 = 1;
  *attr2 = 1;
  LibEditHdl rec = CurEdRec();
  if (rec == nullptr) return false;
  // The slots a part run from the editor sees: the plan scale, the wall and slab tools' defaults,
  // the opening tool's values for doors and windows, the attribute values of the part kind's tool
  // (objects, lamps and macros the object or lamp tool's pen and material, doors and windows their
  // tool's pen and field +82, rooms the room tool's pen and the object tool's material, 1 and 1 for
  // the other kinds).
  const int16_t fileKind = (*rec)->partFileKind;
  // Slots 18 to 25 keep what the program's global block holds.
  std::memcpy(gRunGlobals, ScriptGlobals(), sizeof gRunGlobals);
  double* g = gRunGlobals;
  for (int32_t i = 0; i < kScriptGlobalCount; ++i) {
    if (i <= 17 || i >= 26) g[i] = 0;
  }
  const ToolDefaultsRec& tools = ToolDefaults();
  g[0] = CurDrawScale().denom;
  g[1] = 0;
  g[2] = tools.wall.thick;
  g[3] = tools.wall.height;
  g[4] = tools.wall.pen;
  g[5] = tools.wall.fillPen;
  g[6] = tools.wall.material[0];
  g[7] = tools.wall.material[1];
  g[8] = tools.wall.material[2];
  int32_t pen = 1, material = 1;
  if (fileKind == 22 || fileKind == 25 || fileKind == 27) {
    const SymbSettings& s = tools.obj[fileKind == 25 ? 1 : 0];
    pen = s.pen;
    material = s.material;
  } else if (fileKind == 23 || fileKind == 24) {
    OpeningSettings def{};
    if (GetLibDefault(fileKind == 23 ? 1 : 2, nullptr, nullptr, &def)) {
      pen = def.pen;
      material = def.value7;
      g[9] = def.sill;
      if (def.insetMode != 0) g[10] = def.insetDepth;
      if (def.insetMode == 2) {
        g[27] = def.insetH;
        g[28] = def.insetV2;
        g[29] = def.insetV1;
      }
    }
  } else if (fileKind == 26) {
    pen = tools.room.pen;
    material = tools.obj[0].material;
  }
  *attr1 = static_cast<int16_t>(pen);
  *attr2 = static_cast<int16_t>(material);
  g[11] = *attr1;
  g[12] = *attr2;
  g[13] = value;
  g[16] = tools.wall.height + tools.ceil.thick;
  g[26] = ResolveCompositeFill(tools.wall.fill, true);
  g[42] = g[1];
  g[43] = g[16];
  g[45] = is2D ? 2.0 : 3.0;
  double north = 0.0;
  GetNorthAngle(&north);
  g[46] = north;
  *parsOut = CopyNamedPars(rec);
  if (*parsOut == nullptr) return false;
  const LibEditRec* r = *rec;
  if ((r->partKind == 1 || r->partKind == 2) && r->nominalTexts != nullptr &&
      tb::GetHandleSize(r->nominalTexts) >= kEdNominalTexts * kEdNominalTextSize) {
    double sizes[5] = {};
    EvalNominalSizes(*parsOut, *(*rec)->nominalTexts, sizes);
    gRunGlobals[31] = sizes[0];
  }
  return true;
}

void ShowErrorInOpenWin(const char* partName, int32_t start, int32_t end, int16_t kind) {
  using namespace ed_runs;
  if (partName == nullptr || partName[0] == '\0') return;
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    const int16_t k = GetWinKind(w);
    if (k != kEditorWinKind && k != 44) continue;
    char file[32] = "", title[32] = "";
    GetWinFileName(w, file, title);
    std::string name = file;
    if (!EqualStrNoCase(name.c_str(), partName)) {
      // A part's name may be given without its file extension.
      const size_t dot = name.rfind('.');
      if (dot == std::string::npos || !EqualStrNoCase(name.substr(0, dot).c_str(), partName)) continue;
    }
    tb::WindowPtr target = k == 44 ? w : GetEdSubWin(w, kind);
    if (target == nullptr) continue;
    ShowHideWin(target, true);
    SelectTextLines(target, start, std::max(start, end));
    return;
  }
}

namespace ed_runs {
namespace {

// A model of its own for a check of a 3D script: the bodies the check makes do not land in the
// model a 3D window shows (whose drawing would then refer to bodies it no longer has). The first
// free entry of the model table after the main model is taken and dropped again at the end.
class CheckModel {
 public:
  CheckModel() : saved_(m3d::GetCurModelIndex()) {
    for (int16_t i = 1; i <= m3d::GetModelCount() && i <= m3d::kMaxModelIndex; ++i) {
      if (m3d::GetModelEntry(i) == nullptr) {
        index_ = i;
        break;
      }
    }
    if (index_ > 0 && m3d::SelectModel(index_, true) != 0) index_ = 0;
  }
  ~CheckModel() {
    if (index_ <= 0) return;
    m3d::DropModel(index_);
    m3d::SelectModel(saved_, false);
  }
  CheckModel(const CheckModel&) = delete;
  CheckModel& operator=(const CheckModel&) = delete;
  bool Ready() const { return index_ > 0; }

 private:
  int16_t saved_;
  int16_t index_ = 0;
};

}  // namespace
}  // namespace ed_runs

bool CheckPartScripts(tb::WindowPtr window, const tb::FSSpec* given, bool useEditorTexts, int16_t which,
                      bool takeGivenFile, bool driverFlag) {
  using namespace ed_runs;
  (void)driverFlag;
  tb::WindowPtr editor = EditorOfWin(window);
  if (editor == nullptr) return false;
  LibEditRec* r = Rec();
  const bool room = r->partKind == 6;
  const bool props = r->partKind >= 8 && r->partKind <= 12;
  bool run[6] = {};
  run[3] = (which == 0 || which == 3) && !room && !props;
  run[2] = (which == 0 || which == 2) && !props;
  run[1] = which == 0 || which == 1;
  run[4] = which == 4;
  run[5] = which == 5;
  const bool takeGiven = given != nullptr && takeGivenFile && !useEditorTexts;
  const tb::OSType fileType = FileKindToTypeCode(r->partFileKind);
  const std::string runName = DocName(editor);
  // Without the editor's texts and without a file of the caller's, the check runs a temporary part
  // file of its own, deleted on every way out.
  tb::FSSpec ownFile{};
  const bool fromOwnFile = !takeGiven && !useEditorTexts;
  if (fromOwnFile && !WriteTempLibPart(&ownFile, nullptr)) return false;
  const bool useGiven = takeGiven || fromOwnFile;
  if (fromOwnFile) given = &ownFile;
  tb::Handle pars = nullptr;
  int16_t attr1 = 1, attr2 = 1;
  if (!SetEditorRunGlobals(&pars, &attr1, &attr2, -1, false) || !StartEngine()) {
    if (pars != nullptr) tb::DisposeHandle(pars);
    DeleteRunFile(fromOwnFile ? &ownFile : nullptr);
    return false;
  }
  int16_t savedMode = 0;
  SetRunReportMode(1, &savedMode);
  ResetReportMessageCount();
  bool anyFailed = false;
  int16_t failedKind = 0;
  RunError error;
  for (int16_t kind : {3, 2, 1, 4, 5}) {
    if (!run[kind] || anyFailed) continue;
    gRunGlobals[45] = kind == 3 ? 3.0 : kind == 2 ? 2.0 : 1.0;
    tb::Handle text = nullptr;
    if (!useGiven) {
      text = CopyScriptText(WinKindOfRun(kind));
      if (text == nullptr) continue;
    }
    // The 2D and interface scripts draw into a collector of their own, which the check discards.
    const bool collect = kind == 2 || kind == 4;
    if (collect && PushOut2DContext(true, false, 0, nullptr, 0) != 0) {
      if (text != nullptr) tb::DisposeHandle(text);
      anyFailed = true;
      failedKind = kind;
      continue;
    }
    if (collect) PushOut2DCall(nullptr, 0);
    std::optional<CheckModel> model;
    if (kind == 3) model.emplace();
    if (model && !model->Ready()) {
      if (text != nullptr) tb::DisposeHandle(text);
      anyFailed = true;
      failedKind = kind;
      continue;
    }
    SetQZLInstructionBudget(kEdRunBudget);
    const int16_t ran = RunQZLEditor(useGiven ? given : nullptr, text, fileType, gRunGlobals, pars,
                                     pars != nullptr ? tb::GetHandleSize(pars) : 0, nullptr, attr1, attr2, kind,
                                     false, true);
    SetQZLInstructionBudget(0);
    model.reset();
    if (collect) {
      if (tb::Handle drawn = TakeOut2DData(false)) tb::DisposeHandle(drawn);
      PopOut2DContext();
    }
    if (text != nullptr) tb::DisposeHandle(text);
    if (ran != 0) {
      anyFailed = true;
      failedKind = kind;
      error = LastError(runName, useGiven ? given : nullptr);
    }
  }
  RestoreRunReportMode(savedMode);
  tb::DisposeHandle(pars);
  DeleteRunFile(fromOwnFile ? &ownFile : nullptr);
  if (!takeGiven) {
    if (anyFailed) {
      ShowRunError(error, WinKindOfRun(failedKind));
    } else {
      const bool all = which == 0;
      if (ReportMessageCount() > 0) NoteAlertId(all ? kAlertAllWithMessages : kAlertOneWithMessages);
      else NoteAlertId(all ? kAlertAllClean : kAlertOneClean);
    }
  }
  return !anyFailed;
}

tb::Handle RunPart2D(tb::WindowPtr window, double value, bool useEditorTexts, bool quiet, int16_t* resultOut) {
  using namespace ed_runs;
  if (resultOut != nullptr) *resultOut = 0;
  tb::WindowPtr editor = EditorOfWin(window);
  if (editor == nullptr) return nullptr;
  LibEditRec* r = Rec();
  if (r->partKind >= 8 && r->partKind <= 12) return nullptr;
  const tb::OSType fileType = FileKindToTypeCode(r->partFileKind);
  const std::string runName = DocName(editor);
  // The editor's 2D text is run when asked for, unless the part keeps binary 3D data, which the 2D
  // script reaches (its projection of the 3D model) only in a part file: then, and without the
  // flag, the part is written as a temporary file and run from there.
  const bool hasBinary = r->sectDir != nullptr && FindLibSect(kSect3DBN, kAnySect, r->sectDir, nullptr);
  tb::FSSpec file{};
  bool fromFile = false;
  tb::Handle text = nullptr;
  if (useEditorTexts && !hasBinary) {
    text = CopyScriptText(45);
    if (text == nullptr) return nullptr;
  } else {
    bool fileEmpty = false;
    if (!WriteTempLibPart(&file, &fileEmpty)) return nullptr;
    fromFile = true;
    if (fileEmpty) {
      DeleteRunFile(&file);
      return nullptr;
    }
  }
  tb::Handle pars = nullptr;
  int16_t attr1 = 1, attr2 = 1;
  if (!SetEditorRunGlobals(&pars, &attr1, &attr2, value, true) || !StartEngine()) {
    if (pars != nullptr) tb::DisposeHandle(pars);
    if (text != nullptr) tb::DisposeHandle(text);
    DeleteRunFile(fromFile ? &file : nullptr);
    return nullptr;
  }
  // The symbol as the symbol window shows it now stands for the part's own stored drawing (what the
  // script's fragment replay draws); without the window, the symbol the part was opened with.
  tb::Handle own = nullptr;
  if (GetEdSubWin(editor, 21) != nullptr) {
    own = tb::NewHandle(0);
    if (own != nullptr && Collect2DSymbol(own) != 0) {
      tb::DisposeHandle(own);
      own = nullptr;
    }
  } else if (r->symbolData != nullptr) {
    own = CopySym2DData(r->symbolData);
  }
  SetCurrEditor(editor, false);
  SetCurLibInstance(0, 0);
  SetCurRoomCategory(0);
  tb::Handle output = nullptr;
  int16_t ran = -1;
  if (PushOut2DContext(true, false, 0, nullptr, 0) == 0) {
    // The call entry owns the symbol from here on.
    if (!PushOut2DCall(own, 0) && own != nullptr) tb::DisposeHandle(own);
    own = nullptr;
    int16_t savedMode = 0;
    SetRunReportMode(1, &savedMode);
    SetQZLInstructionBudget(kEdRunBudget);
    ran = RunQZLParams(fromFile ? &file : nullptr, text, nullptr, fileType, gRunGlobals, pars, tb::GetHandleSize(pars),
                       nullptr, attr1, attr2, 0, false, nullptr);
    SetQZLInstructionBudget(0);
    RestoreRunReportMode(savedMode);
    output = TakeOut2DData(false);
    PopOut2DContext();
  }
  if (own != nullptr) tb::DisposeHandle(own);
  if (text != nullptr) tb::DisposeHandle(text);
  tb::DisposeHandle(pars);
  DeleteRunFile(fromFile ? &file : nullptr);
  if (resultOut != nullptr) *resultOut = ran;
  const RunError error = ran != 0 ? LastError(runName, fromFile ? &file : nullptr) : RunError{};
  if (output != nullptr && CloseSym2D(output) != 0) {
    tb::DisposeHandle(output);
    output = nullptr;
  }
  if (!quiet) {
    // The old view's box, when the 2D view is open already.
    tb::WindowPtr had = FindWinOfOwner(24, editor);
    Box oldBox{};
    const bool hadBox = had != nullptr && GetWinViewRect(had, &oldBox);
    tb::WindowPtr view = OpenLibPartDrawWin(runName.c_str(), runName.c_str(), 24, editor);
    if (view != nullptr) {
      SetEdSubWin(editor, 24, view);
      ShowHideWin(view, true);
      ActivateWin(view, true);
      SetWinChanged(view, false);
      if (DrawsAnything(output)) {
        SetEdSubWinPref(24, true);
        Show2DData(output);
        Box extent{};
        GetDrawingExtent(false, &extent);
        Widen2DViewBox(&extent);
        PushZoomRect(Choose2DViewBox(hadBox, oldBox, extent));
      } else {
        tb::SysBeep(1);
      }
      RedrawWindow(6, view);
    }
    if (ran != 0) {
      SetCurrEditor(editor, false);
      ShowRunError(error, 45);
    }
  }
  return output;
}

namespace ed_runs {
namespace {

// The 3D script of the current editor run into the library part's model and shown in the editor's
// 3D view when show is set.
tb::WindowPtr Run3DInto(tb::WindowPtr window, double value, bool useEditorTexts, bool show, const Transf* start) {
  tb::WindowPtr editor = EditorOfWin(window);
  if (editor == nullptr) return nullptr;
  LibEditRec* r = Rec();
  // Rooms and property-script parts have no 3D view.
  if (r->partKind == 6 || (r->partKind >= 8 && r->partKind <= 12)) return nullptr;
  const tb::OSType fileType = FileKindToTypeCode(r->partFileKind);
  const std::string runName = DocName(editor);
  // The editor's 3D text is run only when asked for, when there is one and when the part keeps no
  // binary 3D data, which its script can reach only in a part file: otherwise the part is written
  // as a temporary file and run from there.
  tb::Handle text = CopyScriptText(46);
  const bool hasText = text != nullptr && tb::GetHandleSize(text) > 0;
  const bool hasBinary = r->sectDir != nullptr && FindLibSect(kSect3DBN, kAnySect, r->sectDir, nullptr);
  tb::FSSpec file{};
  bool fromFile = false, fileEmpty = false;
  if (!useEditorTexts || !hasText || hasBinary) {
    if (text != nullptr) tb::DisposeHandle(text);
    text = nullptr;
    if (!WriteTempLibPart(&file, &fileEmpty)) return nullptr;
    fromFile = true;
  }
  tb::WindowPtr view = OpenNamedWin(runName.c_str(), runName.c_str(), kPart3DWinKind, editor, true, false);
  if (view == nullptr || !SetCurrEditor(editor, false)) {
    if (text != nullptr) tb::DisposeHandle(text);
    DeleteRunFile(fromFile ? &file : nullptr);
    return nullptr;
  }
  Set3DModeForKind(view, kPart3DWinKind);
  if (gView3DHooks.prepare != nullptr) gView3DHooks.prepare(view);
  SetEdSubWin(editor, kPart3DWinKind, view);
  tb::Handle pars = nullptr;
  int16_t attr1 = 1, attr2 = 1;
  if ((fromFile && fileEmpty) || !SetEditorRunGlobals(&pars, &attr1, &attr2, value, false) || !StartEngine()) {
    if (pars != nullptr) tb::DisposeHandle(pars);
    if (text != nullptr) tb::DisposeHandle(text);
    DeleteRunFile(fromFile ? &file : nullptr);
    return fromFile && fileEmpty ? view : nullptr;
  }
  SetCurLibInstance(0, 0);
  SetCurRoomCategory(0);
  // The part's model is built from nothing: the bodies of an earlier run go.
  m3d::ClearModel(true);
  int16_t ran = 0;
  uint32_t flags = 0;
  if (fromFile || hasText) {
    int16_t savedMode = 0;
    SetRunReportMode(1, &savedMode);
    SetQZLInstructionBudget(kEdRunBudget);
    ran = RunQZL3D(fromFile ? &file : nullptr, text, fileType, gRunGlobals, pars, tb::GetHandleSize(pars), start,
                   attr1, attr2, false, &flags, 0, false, runName.c_str());
    SetQZLInstructionBudget(0);
    RestoreRunReportMode(savedMode);
  }
  if (text != nullptr) tb::DisposeHandle(text);
  tb::DisposeHandle(pars);
  const RunError error = ran != 0 ? LastError(runName, fromFile ? &file : nullptr) : RunError{};
  if (gView3DHooks.finishBuild != nullptr) gView3DHooks.finishBuild();
  SetCurrEditor(editor, false);
  if (LibEditRec* rec = Rec()) rec->runFlags = flags;
  const bool hasBody = GetModelWinHooks().modelHasBody != nullptr && GetModelWinHooks().modelHasBody(1);
  tb::WindowPtr script = GetEdSubWin(editor, 46);
  if (ran == 0 && hasBody) {
    if (script != nullptr) SetWinRebuild(script, 0);
    if (LibEditRec* rec = Rec()) rec->view3DStale = 0;
  } else if (script != nullptr) {
    SetWinRebuild(script, 1);
  }
  if (show && gView3DHooks.show != nullptr) gView3DHooks.show(view);
  SetCurrEditor(editor, false);
  if (ran != 0) ShowRunError(error, 46);
  else if (!hasBody) NoteAlertId(kAlertEmpty3D);
  DeleteRunFile(fromFile ? &file : nullptr);
  return view;
}

}  // namespace
}  // namespace ed_runs

void SetEdView3DHooks(const EdView3DHooks* hooks) {
  using namespace ed_runs;
  gView3DHooks = hooks != nullptr ? *hooks : EdView3DHooks{};
}

const EdView3DHooks& GetEdView3DHooks() {
  using namespace ed_runs;
  return gView3DHooks;
}

tb::WindowPtr RunPart3D(tb::WindowPtr window, double value, bool useEditorTexts, const Transf* start) {
  using namespace ed_runs;
  return Run3DInto(window, value, useEditorTexts, true, start);
}

tb::WindowPtr BuildPart3D(tb::WindowPtr window, double value, bool useEditorTexts) {
  using namespace ed_runs;
  return Run3DInto(window, value, useEditorTexts, false, nullptr);
}

void Refresh2DView(tb::WindowPtr window, tb::WindowPtr owner, bool quiet, bool force) {
  using namespace ed_runs;
  tb::WindowPtr editor = owner != nullptr ? owner : (window != nullptr ? GetLinkedWin(window) : nullptr);
  if (editor == nullptr || GetWinKind(editor) != kEditorWinKind) return;
  if (window == nullptr || force || IsWinChanged(window)) {
    tb::Handle out = RunPart2D(editor, -1, true, false, nullptr);
    if (out != nullptr) tb::DisposeHandle(out);
  } else if (!quiet) {
    ActivateWin(window, true);
  }
}

Box Choose2DViewBox(bool hadOld, const Box& old, const Box& extent) {
  using namespace ed_runs;
  if (hadOld) {
    const bool inside = old.xMin <= extent.xMin && old.yMin <= extent.yMin && old.xMax >= extent.xMax &&
                        old.yMax >= extent.yMax;
    const double w = extent.xMax - extent.xMin, h = extent.yMax - extent.yMin;
    const double oldW = old.xMax - old.xMin, oldH = old.yMax - old.yMin;
    const bool small = (w > 0.0001 && w < oldW / 10) || (h > 0.0001 && h < oldH / 10);
    if (inside && small) return old;
  }
  // The extent with a margin, so that lines on its edges stay inside the window.
  Box box = extent;
  const double padX = std::max((box.xMax - box.xMin) * 0.1, 0.05);
  const double padY = std::max((box.yMax - box.yMin) * 0.1, 0.05);
  box.xMin -= padX;
  box.xMax += padX;
  box.yMin -= padY;
  box.yMax += padY;
  return box;
}

void Widen2DViewBox(Box* box) {
  using namespace ed_runs;
  LibEditRec* r = Rec();
  if (r == nullptr || box == nullptr || (r->partKind != 1 && r->partKind != 2) || r->pars == nullptr) return;
  const double a = GetLetterPar(r->pars, tb::GetHandleSize(r->pars), 'A', 2);
  box->xMin = std::min(box->xMin, -1.2 * a);
  box->xMax = std::max(box->xMax, 1.2 * a);
  // Down to the far face of a wall of the wall tool's thickness, up to the tool's inset depth: the
  // wall piece drawn around the opening stays in view.
  OpeningSettings tool{};
  const double inset = GetLibDefault(r->partKind, nullptr, nullptr, &tool) ? tool.insetDepth : 0.0;
  box->yMin = std::min(box->yMin, -1.2 * ToolDefaults().wall.thick);
  box->yMax = std::max(box->yMax, 1.2 * inset);
}
