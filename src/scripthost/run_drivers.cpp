/*
 * Starts script runs of each kind: 3D, 2D, props, values, load, preview, surface-and-volume, macro
 * collection and stepwise debugging. A driver builds a QZLHostEnv locally: SetupRunEnv clears it
 * and writes the run's settings, a Fill...RunSlots function enters the host's callbacks, and the
 * driver then replaces or empties single slots. SetRunEnv must accept the record before anything
 * is compiled or run. What a run sets up around itself, such as message procedures, a 2D collector
 * or an entry in gRuns, is taken down by the same driver, except in debug runs, which keep it
 * until RunQZLEditEnd.
 */
#include "scripthost/run_drivers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "M/store/body_measure.h"
#include "M/store/model_arrays.h"
#include "M/store/model_store.h"
#include "base/fail_code.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "base/user_break.h"
#include "script/builtins.h"
#include "script/compile_driver.h"
#include "script/debugger.h"
#include "script/eval_expr.h"
#include "script/interp_state.h"
#include "script/interpreter.h"
#include "script/part_files.h"
#include "script/run_block.h"
#include "scripthost/binary_replay.h"
#include "scripthost/body_builder.h"
#include "scripthost/collector_2d.h"
#include "scripthost/file_channels.h"
#include "scripthost/host_attr_defs.h"
#include "scripthost/host_attrs.h"
#include "scripthost/light_picture.h"
#include "scripthost/polygon_check.h"
#include "scripthost/projection_2d.h"
#include "scripthost/symbol_2d.h"
#include "scripthost/text_3d.h"
#include "scripthost/wall_slots.h"

namespace {

// The progress phase handed with the record (the run's phase of the progress window).
constexpr int16_t kRunEnvMode = 21;
constexpr int16_t kEditorPhaseCompile = 20;
constexpr int16_t kEditorPhaseRun = 21;
constexpr int32_t kEditorProgressDelay = 600;
// Counts the closing zero, so an expression has at most 255 characters.
constexpr int32_t kExprTextSize = 256;

// Each hook is optional: it starts as null, and the code here tests a pointer before calling
// through it. Keep that test when adding a hook.
RunDriverHooks gHooks{};
// A stack, innermost run last, because a run can start another through its callbacks. The entries
// hold the callers' pointers, so source, letters and parameter list must outlive the entry.
std::vector<DriverRun> gRuns;

// Keeps the part and values of a driver's run for the services that run the part again.
struct RunScope {
  // The entry is removed by the destructor, so a driver may return at any point after creating the
  // scope and gRuns stays balanced.
  RunScope(const QZLSource* source, tb::OSType fileType, double* letterVars, tb::Handle paramList, int32_t paramLen) {
    gRuns.push_back(DriverRun{source, fileType, letterVars, paramList, paramLen});
  }
  ~RunScope() { gRuns.pop_back(); }
  // A copy would pop a second entry, the one of the containing run.
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
};

// The debug run of a 2D window keeps its part until RunQZLEditEnd; one of a 3D window its message
// procedures.
bool gDebug2DRun = false;
bool gDebug3DRun = false;

// The target must have kHostTextSize bytes. A null source gives an empty text, which the drivers
// rely on when they pass no main id.
void CopyText(char* to, const char* from) {
  to[0] = 0;
  if (from == nullptr) return;
  // At most 255 characters into the 256-byte field.
  const size_t n = strnlen(from, kHostTextSize - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}

// Just the two lowest bits of the hook's answer are kept: 6 (binary 110) becomes 2. Without a hook
// the options are 0.
int32_t OptionBits() { return gHooks.Get3DOptionBits != nullptr ? (gHooks.Get3DOptionBits() & 3) : 0; }

// Receives the body builder's messages in the 3D drivers; the editor run passes null in its place.
void BuildMsgSink(const char* text) { PutErrorMsg(text); }

int16_t HostReportLine(const char* text) {
  PutReportLine(text);
  return 0;
}

// The warnings of the editor's checks go to the report window as lines.
int16_t HostCheckWarning(const QZLSource*, int16_t, const char* text, int32_t, int32_t) {
  PutReportLine(text);
  return 0;
}

// Slots every driver fills: the text fetches and the host's services.
void FillCommonSlots(HostCallbacks* slots, int16_t kind) {
  slots->GetStrfText = HostGetStrfText;
  slots->GetIndStr = HostGetIndStr;
  // The callers run this before they set their own slots, so where the host's services and a
  // caller fill the same slot, the caller's function stands.
  if (gHooks.FillHostServices != nullptr) gHooks.FillHostServices(slots, kind);
}

// The file channels of the script host, unless a hook serves them otherwise.
void FillChannels(HostCallbacks* slots) {
  if (gHooks.FillChannelSlots != nullptr) gHooks.FillChannelSlots(slots);
  else FillFileChannelSlots(slots);
}

// The attribute lookups and definitions: materials where a run makes a model (3D and load runs),
// fills in every run that draws, line types in 2D runs, and the style.
void FillHostAttrSlots(HostCallbacks* slots, bool with3D) {
  if (with3D) {
    slots->FindMaterial = HostFindMaterial;
    slots->DefineMaterial = HostDefineMaterial;
    slots->CheckMaterialArgs = HostCheckMaterialArgs;
    slots->GetMaterialTextureArg = HostGetMaterialTextureArg;
  }
  slots->DefineFill = HostDefineFill;
  slots->GetMaterialName = HostGetMaterialName;
  slots->FindFill = HostFindFill;
  slots->GetFillName = HostGetFillName;
  slots->FindLineType = HostFindLineType;
  slots->GetLineTypeName = HostGetLineTypeName;
  // A load run asks for the 3D set and so gets no line type definition here; FillLoadRunSlots adds
  // it itself.
  if (!with3D) slots->DefineLineType = HostDefineLineType;
  slots->DefineStyle = HostDefineStyle;
  slots->FindStyle = HostFindStyle;
  slots->GetStyleName = HostGetStyleName;
  slots->MeasureText = HostMeasureText;
  slots->GetStyleHeight = HostGetStyleHeight;
}

int16_t PartType(tb::OSType fileType) { return PartTypeOfFileType(fileType); }

// The one place where the drivers' file type is turned into the interpreter's part type. Of its
// callers, RunQZLParams alone hands in a code handle; the others pass null.
int16_t Run(const QZLSource* source, tb::Handle sourceText, tb::Handle code, tb::OSType fileType, double* letterVars,
            tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen, int16_t material,
            bool storeCode) {
  return QZLRun(source, sourceText, code, PartType(fileType), letterVars, paramList, paramLen, startTransf, pen,
                material, storeCode);
}

// The preparation of the 3D runs of placed parts and of the editor's 3D window: the random sequence
// of the seed, the body builder's messages (removed by the caller), the record.
void Prepare3DRun(QZLHostEnv* env, bool keepDefs, int32_t seed, const char* mainId) {
  ResetRandom(seed);
  SetBuildMsgProcs(HostGetIndStr, BuildMsgSink);
  ResetGenMatCounter();
  // The seed also serves as the element id, stored in ElemUnId. Define mode is 2 when definitions
  // are kept, otherwise 0.
  SetupRunEnv(env, kScript3D, keepDefs ? 2 : 0, 0, seed, mainId);
  // Must follow SetupRunEnv, which clears the record.
  env->HostFlags = OptionBits();
  // The record is filled but not yet handed over: the caller may still change slots, as
  // RunQZLEdit3D does, and has to call SetRunEnv itself.
  Fill3DRunSlots(&env->callbacks);
}

// The surface-and-volume run of a part type.
int16_t SurfVolRun(const QZLSource* source, tb::Handle sourceText, int16_t partType, double* letterVars,
                   tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen, int16_t material,
                   bool storeCode) {
  // Takes a part type, not a file type, since CalcSurfVol3D reads the part type from the part
  // itself. It puts no entry in gRuns, so GetDriverRun still answers with the run that asked for
  // the calculation.
  ResetGenMatCounter();
  SetBuildMsgProcs(HostGetIndStr, BuildMsgSink);
  QZLHostEnv env;
  SetupRunEnv(&env, kScript3D, 0, 0, 0, nullptr);
  env.HostFlags = OptionBits();
  Fill3DRunSlots(&env.callbacks);
  // The surface-and-volume run serves no channels: it must not write files a second time.
  env.callbacks.BeginChannels = env.callbacks.EndChannels = nullptr;
  env.callbacks.OpenChannel = nullptr;
  env.callbacks.InputChannel = nullptr;
  env.callbacks.OutputChannel = nullptr;
  env.callbacks.CloseChannel = nullptr;
  int16_t result = kFail;
  if (SetRunEnv(kRunEnvMode, &env) == 0) {
    result = QZLRun(source, sourceText, nullptr, partType, letterVars, paramList, paramLen, startTransf, pen, material,
                    storeCode);
  }
  // Reached also when SetRunEnv refuses the record, which is why that case falls through with
  // kFail and does not return early.
  ClearBuildMsgProcs();
  return result;
}

}  // namespace

// Null outside a run. The pointer leads into the vector, and a nested run that pushes its entry
// can move the storage, so copy the entry before starting anything that may run a script.
const DriverRun* GetDriverRun() { return gRuns.empty() ? nullptr : &gRuns.back(); }

// The hooks are copied, so the caller's structure need not stay alive. Null takes all hooks away
// again.
void SetRunDriverHooks(const RunDriverHooks* hooks) { gHooks = hooks != nullptr ? *hooks : RunDriverHooks{}; }
const RunDriverHooks& GetRunDriverHooks() { return gHooks; }

// The clearing comes first, so call this before touching any other field or slot of the record.
// HostFlags and the callbacks are left to the driver.
void SetupRunEnv(QZLHostEnv* env, int16_t scriptKind, uint8_t defineMode, uint8_t checkMode, int32_t elemUnId,
                 const char* mainId) {
  ClearHostEnv(env);
  env->EnvVersion = kHostEnvVersion;
  if (gHooks.GetProgramName != nullptr) {
    CopyText(env->ProgramName, gHooks.GetProgramName());
  } else {
    // The program's own file, as the file layer knows it.
    char name[kHostTextSize] = {};
    GetFileRefName(kAppFileRef, name);  // empty when the layer has no program file
    name[kHostTextSize - 1] = 0;
    CopyText(env->ProgramName, name);
  }
  CopyText(env->MainId, mainId);
  env->ElemUnId = elemUnId;
  env->BodyLimit = 0;
  env->DefineMode = defineMode;
  env->CheckMode = checkMode;
  env->ScriptKind = scriptKind;
}

// The wall, text and binary slots are set after FillBody3DSlots, so these functions stand whatever
// that call put there.
void Fill3DRunSlots(HostCallbacks* slots) {
  FillCommonSlots(slots, kScript3D);
  slots->PutReportLine = HostReportLine;
  FillHostAttrSlots(slots, true);
  FillBody3DSlots(slots);
  slots->MakeWall = MakeWall;
  slots->MakeCWall = MakeCWall;
  slots->MakeText3D = HostMakeText3D;
  slots->MakeBinary = MakeBinary;
  FillLightPictureSlots(slots);
  FillChannels(slots);
}

// Serves plan runs, 2D debug runs and the editor, there also for kScriptUI. The attribute set
// without 3D leaves out material definitions but includes line type definitions.
void Fill2DRunSlots(HostCallbacks* slots) {
  FillCommonSlots(slots, kScript2D);
  slots->PutReportLine = HostReportLine;
  FillHostAttrSlots(slots, false);
  slots->CheckPolygon = CheckPolygon;
  Fill2DSymbolSlots(slots);
  slots->Project2Begin = Project2Begin;
  slots->Project2Run = Project2Run;
  slots->Project2End = Project2End;
  FillChannels(slots);
}

// Lists the attribute lookups singly and does not use FillHostAttrSlots, so it enters no Define
// slots.
void FillPropsRunSlots(HostCallbacks* slots) {
  FillCommonSlots(slots, kScriptProps);
  slots->PutReportLine = HostReportLine;
  slots->FindMaterial = HostFindMaterial;
  slots->GetMaterialName = HostGetMaterialName;
  slots->FindFill = HostFindFill;
  slots->GetFillName = HostGetFillName;
  slots->FindLineType = HostFindLineType;
  slots->GetLineTypeName = HostGetLineTypeName;
  slots->FindStyle = HostFindStyle;
  slots->GetStyleName = HostGetStyleName;
  slots->MeasureText = HostMeasureText;
  // HostGetSurfVol3D runs the current part again and finds it through gRuns, so a driver using
  // these slots needs a RunScope. FillPropsSlots comes later and may replace the slot.
  slots->GetSurfVol3D = HostGetSurfVol3D;
  if (gHooks.FillPropsSlots != nullptr) gHooks.FillPropsSlots(slots);
  FillChannels(slots);
}

// Attributes can be asked for their names but not searched or defined through the slots set here,
// and no report line slot is set.
void FillUIRunSlots(HostCallbacks* slots) {
  FillCommonSlots(slots, kScriptValues);
  slots->GetMaterialName = HostGetMaterialName;
  slots->GetFillName = HostGetFillName;
  slots->GetLineTypeName = HostGetLineTypeName;
  slots->GetStyleName = HostGetStyleName;
  if (gHooks.FillValuesSlots != nullptr) gHooks.FillValuesSlots(slots);
  FillChannels(slots);
}

// A load run counts as a 2D script, yet it gets the material slots as well, and the 2D reset and
// flush functions sit in its 3D body slots.
void FillLoadRunSlots(HostCallbacks* slots) {
  FillCommonSlots(slots, kScript2D);
  FillHostAttrSlots(slots, true);
  slots->DefineLineType = HostDefineLineType;
  slots->ResetBody3D = ResetBody2D;
  slots->FlushBody3D = FlushBody2D;
  // A master script's VALUES go into the master scripts' lists (the run's define mode says which);
  // the run's own lists are not started anew by it.
  if (gHooks.FillValuesSlots != nullptr) {
    HostCallbacks values{};
    // The hook fills a temporary table from which PutValues alone is taken, so its other slots do
    // not reach the load run.
    gHooks.FillValuesSlots(&values);
    slots->PutValues = values.PutValues;
  }
  FillChannels(slots);
}

// Checks a script from the editor: with run false it is compiled only, with run true it goes
// through the interpreter. Both ways use define mode 1 and check mode 1.
int16_t RunQZLEditor(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                     tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen, int16_t material,
                     int16_t kind, bool storeCode, bool run) {
  // A progress display that is already open belongs to the caller: this run then just moves it to
  // the next phase and does not stop it at the end.
  const bool ownProgress = !LongOpIsShown();
  if (ownProgress) LongOpStart(kEditorPhaseCompile, run ? 4 : 2, kEditorProgressDelay);
  else LongOpNextPhase(kEditorPhaseCompile, 0);
  // Each path below must close this with one EndInterruptible: after compiling, before the run
  // phase opens its own pair, and when the record is refused.
  BeginInterruptible(true);
  ResetRandom(1);
  // Corrected before SetupRunEnv, so that the script kind in the record and the slots chosen below
  // agree.
  if (kind < kScript2D || kind > kScriptValues) kind = kScriptProps;
  QZLHostEnv env;
  SetupRunEnv(&env, kind, 1, 1, 0, nullptr);
  // The names cross over here: kScriptUI gets the 2D slots, while FillUIRunSlots serves
  // kScriptValues.
  switch (kind) {
    case kScript2D: Fill2DRunSlots(&env.callbacks); break;
    case kScript3D:
      Fill3DRunSlots(&env.callbacks);
      env.HostFlags = OptionBits();
      SetBuildMsgProcs(HostGetIndStr, nullptr);
      break;
    case kScriptUI: Fill2DRunSlots(&env.callbacks); break;
    case kScriptValues: FillUIRunSlots(&env.callbacks); break;
    default: FillPropsRunSlots(&env.callbacks); break;
  }
  // Set after the fill functions, so it stands whatever a host hook put in this slot.
  env.callbacks.PutWarning = HostCheckWarning;
  if (kind != kScriptProps) ResetGenMatCounter();
  int16_t result = kFail;
  RunScope scope(source, fileType, letterVars, paramList, paramLen);
  if (SetRunEnv(kRunEnvMode, &env) == 0) {
    if (!run) {
      result = CompileQZLOnly(source, sourceText, PartType(fileType), paramList, paramLen, false, true, true, storeCode);
      EndInterruptible(true);
    } else {
      EndInterruptible(true);
      LongOpNextPhase(kEditorPhaseRun, 0);
      BeginInterruptible(true);
      // Polygon decomposition skipping is off just while the editor's script runs and is switched
      // on again as soon as Run returns, whatever the result.
      SetPolyDecompSkip(false);
      result = Run(source, sourceText, nullptr, fileType, letterVars, paramList, paramLen, startTransf, pen, material,
                   storeCode);
      SetPolyDecompSkip(true);
      EndInterruptible(true);
    }
  } else {
    EndInterruptible(true);
  }
  if (ownProgress) LongOpStop();
  // Matches the SetBuildMsgProcs call made above for 3D scripts only; the other kinds installed
  // nothing.
  if (kind == kScript3D) ClearBuildMsgProcs();
  return result;
}

// Runs the 3D script of a placed part and marks the bodies it added with the run's flags. If the
// record is refused, flagsOut keeps its old content.
int16_t RunQZL3D(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                 tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen, int16_t material,
                 bool keepDefs, uint32_t* flagsOut, int32_t seed, bool storeCode, const char* mainId) {
  QZLHostEnv env;
  Prepare3DRun(&env, keepDefs, seed, mainId);
  if (SetRunEnv(kRunEnvMode, &env) != 0) {
    ClearBuildMsgProcs();
    return kFail;
  }
  // Bounds the bodies of this run. With 12 bodies in the model and 3 added, first is 13 and last
  // is 15; if none is added, last stays 12, below first, and no flags are set.
  const int32_t first = GetBodyNum() + 1;
  // The refusals are compared before and after the run, so earlier ones by other parts are not
  // blamed on this one.
  const int32_t refused = m3d::GetCeilingRefusals();
  RunScope scope(source, fileType, letterVars, paramList, paramLen);
  const int16_t result = Run(source, sourceText, nullptr, fileType, letterVars, paramList, paramLen, startTransf, pen,
                             material, storeCode);
  const int32_t last = GetBodyNum();
  // The model refused to grow past its item ceiling: the run stopped there, and the bodies stored
  // before stay. The user learns which part did it.
  if (m3d::GetCeilingRefusals() != refused) {
    char line[256];
    std::snprintf(line, sizeof line, "3D script of %s stopped: the 3D model is too large",
                  mainId != nullptr && mainId[0] != 0 ? mainId : "a part");
    PutReportLine(line);
  }
  ClearBuildMsgProcs();
  // The flag word is 32 bits: bit 16 (0x10000) is one of its flags.
  const uint32_t flags = GetQZLRunFlags();
  if (flagsOut != nullptr) *flagsOut = flags;
  // Does not depend on the result: bodies stored before a run stopped get their flags too.
  if (last >= first && gHooks.SetBodyFlags != nullptr) gHooks.SetBodyFlags(first, last, flags);
  return result;
}

int16_t RunQZLParams(const QZLSource* source, tb::Handle sourceText, tb::Handle code, tb::OSType fileType,
                     double* letterVars, tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen,
                     int16_t material, int32_t seed, bool storeCode, const char* mainId) {
  ResetRandom(seed);
  ResetGenMatCounter();
  QZLHostEnv env;
  SetupRunEnv(&env, kScript2D, 0, 0, seed, mainId);
  Fill2DRunSlots(&env.callbacks);
  // The collector has to be in place before the script draws. On failure there is nothing to pop;
  // from here on every path must reach PopCollector2D, so a refused record does not return early.
  if (PushCollector2D(kViewPlan) != 0) return kFail;
  int16_t result = kFail;
  RunScope scope(source, fileType, letterVars, paramList, paramLen);
  if (SetRunEnv(kRunEnvMode, &env) == 0) {
    result = Run(source, sourceText, code, fileType, letterVars, paramList, paramLen, startTransf, pen, material,
                 storeCode);
  }
  PopCollector2D();
  return result;
}

// Runs with pen 1, material 0 and no start transformation. The random sequence and the material
// counter are not reset here.
int16_t RunQZLProps(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                    tb::Handle paramList, int32_t paramLen, int32_t elemUnId, bool storeCode, bool allowOutput,
                    const char* mainId) {
  QZLHostEnv env;
  SetupRunEnv(&env, kScriptProps, 0, 0, elemUnId, mainId);
  FillPropsRunSlots(&env.callbacks);
  // Empties the output slot only; opening, reading and closing channels stay as they were filled.
  if (!allowOutput) env.callbacks.OutputChannel = nullptr;
  if (SetRunEnv(kRunEnvMode, &env) != 0) return kFail;
  // Needed because the script may ask for surface and volume, which HostGetSurfVol3D works out
  // from this entry.
  RunScope scope(source, fileType, letterVars, paramList, paramLen);
  return Run(source, sourceText, nullptr, fileType, letterVars, paramList, paramLen, nullptr, 1, 0, storeCode);
}

// Puts no entry in gRuns: GetDriverRun keeps giving the containing run, or null if there is none.
int16_t RunQZLUI(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                 tb::Handle paramList, int32_t paramLen, bool storeCode, int32_t elemUnId, bool allowOutput,
                 const char* mainId) {
  ResetGenMatCounter();
  QZLHostEnv env;
  SetupRunEnv(&env, kScriptValues, 1, 1, elemUnId, mainId);
  FillUIRunSlots(&env.callbacks);
  if (!allowOutput) env.callbacks.OutputChannel = nullptr;
  if (SetRunEnv(kRunEnvMode, &env) != 0) return kFail;
  return Run(source, sourceText, nullptr, fileType, letterVars, paramList, paramLen, nullptr, 1, 0, storeCode);
}

// Runs a script that belongs to no placed part: part type 0, no parameters, no start
// transformation. The fixed seed starts each load with the same random sequence.
int16_t RunQZLLoad(const QZLSource* source, double* letterVars, int16_t pen, int16_t material, bool storeCode) {
  ResetRandom(1);
  ResetGenMatCounter();
  QZLHostEnv env;
  SetupRunEnv(&env, kScript2D, 2, 0, 0, nullptr);
  FillLoadRunSlots(&env.callbacks);
  if (SetRunEnv(kRunEnvMode, &env) != 0) return kFail;
  return QZLRun(source, nullptr, nullptr, 0, letterVars, nullptr, 0, nullptr, pen, material, storeCode);
}

// Can run inside another run. It puts no entry in gRuns, so GetDriverRun still names the part of
// the containing run.
int16_t RunQZLPreview(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                      tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen,
                      int16_t material, uint32_t* useMasksOut, bool storeCode, bool ownChannels, int32_t elemUnId,
                      const char* mainId) {
  ResetGenMatCounter();
  SetBuildMsgProcs(HostGetIndStr, BuildMsgSink);
  QZLHostEnv env;
  SetupRunEnv(&env, kScript3D, 0, 0, elemUnId, mainId);
  env.HostFlags = OptionBits();
  Fill3DRunSlots(&env.callbacks);
  if (!ownChannels) {
    // A nested run uses the channels of the run that contains it: they stay open across it.
    env.callbacks.BeginChannels = nullptr;
    env.callbacks.EndChannels = nullptr;
  }
  int16_t result = kFail;
  if (SetRunEnv(kRunEnvMode, &env) == 0) {
    result = Run(source, sourceText, nullptr, fileType, letterVars, paramList, paramLen, startTransf, pen, material,
                 storeCode);
  }
  // The array needs room for two words. They are written after a failed run as well, and are zero
  // when there is no interpreter state.
  if (useMasksOut != nullptr) {
    const QZLState* s = GetQZLState();
    useMasksOut[0] = s != nullptr ? s->letterUse1 : 0;
    useMasksOut[1] = s != nullptr ? s->letterUse2 : 0;
  }
  ClearBuildMsgProcs();
  return result;
}

int16_t RunQZLSurfVol(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                      tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen,
                      int16_t material, bool storeCode) {
  return SurfVolRun(source, sourceText, PartType(fileType), letterVars, paramList, paramLen, startTransf, pen, material,
                    storeCode);
}

// Items 0 to 4 select one header expression; any other number goes through all five. In that case
// value and result are those of the last item that gave one, while the masks gather the letters
// used by all of them. RunQZLParamMasks therefore calls it item by item.
int16_t EvalPartExprs(int32_t partIndex, tb::Handle paramList, int32_t paramLen, const double* letterVars, int16_t item,
                      double* valueOut, uint32_t* masksOut) {
  const bool single = item >= 0 && item <= 4;
  // A single item from 1 to 4 needs a place for its value, item 0 may do without, and a pass over
  // all items needs the masks.
  if ((valueOut == nullptr && item >= 1 && item <= 4) || (masksOut == nullptr && !single)) return kFail;
  if (masksOut != nullptr) masksOut[0] = masksOut[1] = 0;
  const int16_t from = single ? item : 0, to = single ? item : 4;
  int16_t result = 0;
  double value = 0.0;
  for (int16_t i = from; i <= to; ++i) {
    char text[kExprTextSize] = {};
    double stored = 0.0;
    // An item the host does not supply is passed over. If it was the only one asked for, the value
    // is 0.0 and the result 0.
    if (gHooks.GetPartHdrExpr == nullptr || !gHooks.GetPartHdrExpr(i, partIndex, &stored, text, kExprTextSize)) {
      continue;
    }
    text[kExprTextSize - 1] = 0;
    // Without a text the stored number is the value, and no masks are added.
    if (text[0] == 0) {
      value = stored;
      continue;
    }
    // The length is then limited to the list's real size: 500 for a handle of 320 bytes becomes
    // 320, a negative length becomes 0, and a missing list gives 0.
    const void* params = paramList != nullptr ? *paramList : nullptr;
    // The length handed in is not trusted beyond the handle's size.
    const int32_t length = params != nullptr ? std::max(0, std::min(paramLen, GetHdlSize(paramList))) : 0;
    result = EvalExpr(text, letterVars, params, length, &value);
    if (masksOut != nullptr) {
      uint32_t m1 = 0, m2 = 0;
      GetEvalUseMasks(&m1, &m2);
      masksOut[0] |= m1;
      masksOut[1] |= m2;
    }
  }
  if (valueOut != nullptr) *valueOut = value;
  return result;
}

// Selector 0 returns the value of item 0; selector -1 gathers the use masks of items 0 to 4. Any
// other selector fails.
int16_t RunQZLParamMasks(int32_t partIndex, tb::Handle paramList, int32_t paramLen, const double* letterVars,
                         int16_t selector, double* valueOut, uint32_t* masksOut) {
  if (selector == 0) {
    if (valueOut == nullptr) return kFail;
    return EvalPartExprs(partIndex, paramList, paramLen, letterVars, 0, valueOut, nullptr) != 0 ? kFail : 0;
  }
  if (selector != -1 || masksOut == nullptr) return kFail;
  // Item by item, so that one failing expression fails the run whatever the later ones give.
  int16_t result = 0;
  for (int16_t item = 0; item <= 4; ++item) {
    uint32_t read[2] = {};
    double value = 0.0;
    if (EvalPartExprs(partIndex, paramList, paramLen, letterVars, item, &value, read) != 0) result = kFail;
    // The bits are added to what masksOut already holds, so the caller must clear both words first
    // if it wants this part's masks alone.
    masksOut[0] |= read[0];
    masksOut[1] |= read[1];
  }
  return result;
}

// Compiles the 3D script without running it and reads what the compiler noted. The three output
// pointers must not be null; they are zeroed first, so they hold 0 after a failure.
int16_t InspectQZL3D(const QZLSource* source, tb::Handle paramList, int32_t paramLen, uint32_t* traits,
                     uint32_t* mask1, uint32_t* mask2) {
  *traits = *mask1 = *mask2 = 0;
  QZLHostEnv env;
  SetupRunEnv(&env, kScript3D, 1, 0, 0, nullptr);
  // A compilation reports its errors; only the text fetches are needed besides.
  env.callbacks.GetStrfText = HostGetStrfText;
  env.callbacks.GetIndStr = HostGetIndStr;
  if (SetRunEnv(kRunEnvMode, &env) != 0) return kFail;
  if (CompileQZLOnly(source, nullptr, 0, paramList, paramLen, false, false, false, false) != 0) return kFail;
  uint32_t words[3] = {};
  // Valid only right after the compilation, whose masks it fetches: the two use masks first, the
  // traits third.
  GetCompileMasks(words);
  *mask1 = words[0];
  *mask2 = words[1];
  *traits = words[2];
  return 0;
}

int16_t RunQZLMacro3D(const QZLSource* source, tb::Handle paramList, int32_t paramLen, bool store,
                      tb::Handle* namesOut) {
  if (namesOut != nullptr) *namesOut = nullptr;
  ResetRandom(1);
  QZLHostEnv env;
  SetupRunEnv(&env, kScript3D, 1, 0, 0, nullptr);
  // The minimal record: the text fetches only.
  env.callbacks.GetStrfText = HostGetStrfText;
  env.callbacks.GetIndStr = HostGetIndStr;
  if (SetRunEnv(kRunEnvMode, &env) != 0) return kFail;
  tb::Handle names = nullptr;
  const int16_t result = CollectMacrosDeep(source, paramList, paramLen, kScript3D, store, &names);
  // The caller becomes the owner of the names, also when the result is a failure; without a place
  // for them they are disposed of here.
  if (namesOut != nullptr) *namesOut = names;
  else if (names != nullptr) DisposeHdl(names);
  return result;
}

int16_t RunQZLEdit3D(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                     tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen, int16_t material,
                     bool keepDefs, int32_t seed, bool storeCode, const char* mainId) {
  QZLHostEnv env;
  Prepare3DRun(&env, keepDefs, seed, mainId);
  // Comes after the normal slots, so the debugger can replace any of them.
  if (gHooks.FillDebugSlots != nullptr) gHooks.FillDebugSlots(&env.callbacks);
  // The message procedures stay until RunQZLEditEnd (3), also when the run cannot begin.
  gDebug3DRun = true;
  if (SetRunEnv(kRunEnvMode, &env) != 0) return kFail;
  return DebugRunBegin(source, sourceText, nullptr, PartType(fileType), letterVars, paramList, paramLen, startTransf,
                       pen, material, storeCode);
}

// Same parameters as RunQZLEdit3D; the unnamed one, keepDefs there, has no effect in 2D.
int16_t RunQZLEdit2D(const QZLSource* source, tb::Handle sourceText, tb::OSType fileType, double* letterVars,
                     tb::Handle paramList, int32_t paramLen, const Transf* startTransf, int16_t pen, int16_t material,
                     bool, int32_t seed, bool storeCode, const char* mainId) {
  ResetRandom(seed);
  ResetGenMatCounter();
  QZLHostEnv env;
  SetupRunEnv(&env, kScript2D, 0, 0, seed, mainId);
  Fill2DRunSlots(&env.callbacks);
  if (gHooks.FillDebugSlots != nullptr) gHooks.FillDebugSlots(&env.callbacks);
  // A debug run still open is ended with what it prepared first.
  if (gDebug2DRun) RunQZLEditEnd(kScript2D);
  if (PushCollector2D(kViewPlan) != 0) return kFail;
  // The collector and the part stay until RunQZLEditEnd (2): the steps draw into them.
  gRuns.push_back(DriverRun{source, fileType, letterVars, paramList, paramLen});
  // Set once both the collector and the entry exist. If the run cannot begin after this, they stay
  // until RunQZLEditEnd takes them down.
  gDebug2DRun = true;
  if (SetRunEnv(kRunEnvMode, &env) != 0) return kFail;
  return DebugRunBegin(source, sourceText, nullptr, PartType(fileType), letterVars, paramList, paramLen, startTransf,
                       pen, material, storeCode);
}

int16_t RunQZLEditEnd(int16_t kind) {
  // The debugger stops before the collector and the message procedures it works with are removed.
  DebugRunEnd();
  // The flag makes a second call harmless to others: without it, the collector and entry of
  // another run would be popped.
  if (kind == kScript2D && gDebug2DRun) {
    gDebug2DRun = false;
    PopCollector2D();
    if (!gRuns.empty()) gRuns.pop_back();
  } else if (kind == kScript3D) {
    gDebug3DRun = false;
    ClearBuildMsgProcs();
  }
  return 0;
}

// For callers that do not know which debug run is open. The flags are asked before DebugRunActive
// because they also cover a run that failed to begin but left its preparations behind.
int16_t EndQZLEditRun() {
  if (gDebug2DRun) return RunQZLEditEnd(kScript2D);
  if (gDebug3DRun) return RunQZLEditEnd(kScript3D);
  return DebugRunActive() ? DebugRunEnd() : 0;
}

// Runs the part's 3D script and adds up the surface and volume of the resulting bodies. Either
// output may be null, and both get 0 on failure.
int16_t CalcSurfVol3D(const QZLSource* part, tb::Handle paramList, int32_t paramLen, double* surfaceOut,
                      double* volumeOut) {
  double surface = 0.0, volume = 0.0;
  int16_t result = 0;
  if (part == nullptr || SetProjection2D(3, 0, 270.0) != 0) {
    result = kFail;
  } else {
    int16_t type = 0;
    double zeros[52] = {};
    // The host's global letters are handed on directly, not as a copy; without them the script
    // starts with zeros.
    double* letters = gHooks.GetGlobalLetters != nullptr ? gHooks.GetGlobalLetters() : nullptr;
    if (GetPartFileType(part, &type) != 0) {
      result = kFail;
    } else {
      // The part's 3D script, read from its file.
      if (SurfVolRun(part, nullptr, type, letters != nullptr ? letters : zeros, paramList, paramLen, nullptr, 1, 1,
                     true) < 0) {
        result = kFail;
      }
    }
    // Bodies are numbered from 1. After a failed run the count is 0, so the loop is skipped.
    const int32_t bodies = result == 0 ? GetBodyNum() : 0;
    for (int32_t i = 1; i <= bodies; ++i) {
      if (CheckInterrupt(false)) break;
      double s = 0.0, v = 0.0;
      if (m3d::BodySurfaceVolume(i, &s, &v) < 0) {
        surface = volume = 0.0;
        result = kFail;
        break;
      }
      surface += s;
      volume += v;
    }
  }
  // Done on every path, even for a null part, so that the environment's 3D model is selected again
  // before the caller continues.
  CloseScratchModel();
  ReselectEnvModel3D();
  if (result != 0) surface = volume = 0.0;
  if (surfaceOut != nullptr) *surfaceOut = surface;
  if (volumeOut != nullptr) *volumeOut = volume;
  return result;
}

// Ignores its three numbers. The part and parameters come from the innermost driver run, but the
// letters come from the host's hook, not from that run.
int16_t HostGetSurfVol3D(double, double, double, double* surface, double* volume) {
  const DriverRun* run = GetDriverRun();
  if (run == nullptr || run->source == nullptr) return kFail;
  // The calculation runs a script, which may change gRuns and so invalidate the pointer.
  const DriverRun copy = *run;
  return CalcSurfVol3D(copy.source, copy.paramList, copy.paramLen, surface, volume);
}
