#include "library/lib_symbols.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "geom/elem_record_fields.h"
#include "library/eval_cache.h"
#include "library/lib_part_file.h"
#include "library/lib_par_list.h"
#include "library/out2d_collector.h"
#include "library/par_lists.h"
#include "library/part_eval.h"
#include "library/script_globals.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "script/engine.h"
#include "script/debugger.h"
#include "script/interpreter.h"
#include "scripthost/part_receivers.h"
#include "scripthost/run_drivers.h"

namespace {

// The part's file name as a Pascal string (at most 63 characters).
std::array<unsigned char, 64> PartFileName(const LoadedLibPartInfo& info) {
  std::array<unsigned char, 64> name{};
  const size_t n = strnlen(info.fileName, 63);
  name[0] = static_cast<unsigned char>(n);
  std::memcpy(name.data() + 1, info.fileName, n);
  return name;
}

// A 2D script of a placed part draws a symbol: far fewer steps than a model. A runaway one stops here.
constexpr int64_t kRun2DBudget = 5000000;
constexpr int64_t kRun3DBudget = 20000000;
constexpr int16_t kFailed = -1111;

template <typename T>
T At(const char* base, int32_t offset) {
  T v;
  std::memcpy(&v, base + offset, sizeof v);
  return v;
}

// The parts whose 2D script was stopped since what placed parts draw last changed: each is named once
// in the report window, not at every placement of it (its stored symbol is drawn instead).
std::set<int32_t>& ReportedRunaways() {
  static std::set<int32_t> parts;
  return parts;
}

void NoteRunawayScript(int32_t libInd, const char* title) {
  if (!ReportedRunaways().insert(libInd).second) return;
  char line[256];
  std::snprintf(line, sizeof line, "2D script of %s stopped: it ran too long", title);
  PutReportLine(line);
}

}  // namespace

void ForgetRunawayReports() { ReportedRunaways().clear(); }

namespace {

// Drops the element's entry of one store: only that entry when the slot holds the other store's too,
// else the element's whole slot.
void DropElemBin(int32_t* slotVar, int16_t kind, int32_t elemInd, bool in2D) {
  if (slotVar == nullptr || *slotVar <= 0) return;
  if (HasBinEntry(*slotVar, !in2D)) {
    const ElemTypeCode type = kind == 1 ? kDoorType : kind == 2 ? kWindType : kind == 4 ? kLightType
                              : kind == 6 ? kRoomType : kSymbType;
    if (elemInd < 1 || elemInd > GetElemCount(type, nullptr, false)) return;
    FreeBinSlot(*slotVar, -1, GetElemRec(type, elemInd)->unId, in2D, !in2D);
    return;
  }
  FreeElemBinData(kind, elemInd, 0);
  *slotVar = 0;
}

}  // namespace

namespace {

bool StartEngineOnce() {
  if (IsQZLEngineStarted()) return true;
  return StartQZLEngine(HostGetStrfText) == 0;
}

// The record of a placed instance (kind 1 door, 2 window, 3 object, 4 lamp, 6 room); nil for other
// kinds or an element outside its table.
const ElemHead* InstanceRec(int16_t kind, int32_t elemInd) {
  ElemTypeCode type = 0;
  switch (kind) {
    case 1: type = kDoorType; break;
    case 2: type = kWindType; break;
    case 3: type = kSymbType; break;
    case 4: type = kLightType; break;
    case 6: type = kRoomType; break;
    default: return nullptr;
  }
  if (elemInd < 1 || elemInd > GetElemCount(type, nullptr, false)) return nullptr;
  return GetElemRec(type, elemInd);
}

}  // namespace

uint16_t GetLibPartFlags(int32_t libInd) {
  LoadedLibPartInfo info{};
  if (!GetLoadedLibPart(libInd, &info)) return kLibPartMissing;
  return info.flags;
}

double GetLibPartNominalWidth(int32_t libInd) {
  tb::Handle pard = LibPartParameters(libInd);
  if (pard == nullptr || GetHdlSize(pard) < kParListHeaderSize) return 0.0;
  return At<float>(*pard, offsetof(ParListHeader, nominal0));
}

uint8_t GetLibPartBoxHotspots(int32_t libInd) {
  tb::Handle pard = LibPartParameters(libInd);
  if (pard == nullptr || GetHdlSize(pard) < kParListHeaderSize) return 0;
  return static_cast<uint8_t>(At<uint8_t>(*pard, offsetof(ParListHeader, optByte)) & 1);
}

tb::Handle CopyLibPartSymbol(int32_t libInd) { return CopySym2DData(LibPartSymbolData(libInd)); }

bool RunPart2DScript(int32_t libInd, tb::Handle params, tb::Handle* out, int32_t unId, const char* idText,
                     uint32_t* mask1, uint32_t* mask2, tb::Handle* requestLog) {
  if (out != nullptr) *out = nullptr;
  if (mask1 != nullptr) *mask1 = 0;
  if (mask2 != nullptr) *mask2 = 0;
  if (requestLog != nullptr) *requestLog = nullptr;
  tb::Handle script = LibPartScript2D(libInd);
  if (out == nullptr || script == nullptr || !StartEngineOnce()) return false;
  // The run draws into a collect context of its own; the running part is its call, so that the
  // fragment replay finds the part's stored symbol.
  if (PushOut2DContext(true, false, 0, nullptr, 0) != 0) return false;
  PushOut2DCall(nullptr, libInd);
  LoadedLibPartInfo info{};
  const tb::OSType fileType = GetLoadedLibPart(libInd, &info) ? LibKindToTypeCode(info.kind) : 0;
  tb::Handle result = nullptr;
  SetQZLInstructionBudget(kRun2DBudget);
  // The run's default pen and material are the element's (slots 11 and 12; whole numbers of the
  // records' 16-bit fields).
  const double penSlot = ScriptGlobals()[11], materialSlot = ScriptGlobals()[12];
  const auto pen = static_cast<int16_t>(penSlot >= 1.0 && penSlot <= 255.0 ? penSlot : 1.0);
  const auto material = static_cast<int16_t>(std::fabs(materialSlot) <= 32767.0 ? materialSlot : 0.0);
  // The script text is compiled from a copy: the run may not change the part's own text.
  tb::Handle text = script;
  // The run names the part's file, so that its script's data files are found beside it.
  tb::FSSpec where{};
  if (info.vRefNum != 0 && tb::FSMakeFSSpec(info.vRefNum, info.dirID, PartFileName(info).data(), &where) != tb::noErr) {
    where = tb::FSSpec{};
  }
  if (tb::HandToHand(&text) == tb::noErr) {
    // A run made for a symbol reports nothing itself; a runaway is named once below.
    int16_t savedMode = 0;
    SetRunReportMode(0, &savedMode);
    const int16_t ran = RunQZLParams(where.vRefNum != 0 ? &where : nullptr, text, nullptr, fileType, ScriptGlobals(),
                                     params, params != nullptr ? GetHdlSize(params) : 0, nullptr, pen, material, unId,
                                     false, idText);
    RestoreRunReportMode(savedMode);
    // The run answers only success or failure; why it stopped is in the engine's error record.
    const int16_t why = ran != 0 ? GetLastQZLErrorId() : 0;
    if (why == kErrBudgetSpent || why == kErrRunTooLarge || (ran != 0 && Out2DOverflowed())) {
      NoteRunawayScript(libInd, info.title);
    }
    if (ran == 0) {
      result = TakeOut2DData(false);
      if (result != nullptr && CloseSym2D(result) != 0) {
        DisposeHdl(result);
        result = nullptr;
      }
      if (result != nullptr) {
        // What the result depends on besides the parameters: the globals the script read and the
        // answers of its requests.
        uint32_t use1 = 0, use2 = 0;
        GetRunUseMasks(&use1, &use2, nullptr);
        if (mask1 != nullptr) *mask1 = use1 & 0x3ffff;
        if (mask2 != nullptr) *mask2 = use2 & 0x3ffffff;
        if (requestLog != nullptr) GetRequestAnswers(requestLog);
      }
    }
    DisposeHdl(text);
  }
  SetQZLInstructionBudget(0);
  PopOut2DContext();
  *out = result;
  return result != nullptr;
}

tb::Handle RunLibPart2D(int32_t libInd, int16_t kind, int32_t elemInd, tb::Handle params) {
  const LibPartData* data = GetLibPartDataSlot(libInd);
  if (data == nullptr) return nullptr;
  if (data->drawInstance != nullptr) return data->drawInstance(kind, elemInd);
  return GetLibPartInst2D(libInd, kind, elemInd, params);
}

tb::Handle RunLibPartPreview2D(int32_t libInd, int16_t kind, tb::Handle params, int32_t unId, const char* idText,
                               uint32_t* mask1, uint32_t* mask2) {
  if (mask1 != nullptr) *mask1 = 0;
  if (mask2 != nullptr) *mask2 = 0;
  const LibPartData* data = GetLibPartDataSlot(libInd);
  if (data == nullptr) return nullptr;
  if (data->drawInstance != nullptr) return data->drawInstance(kind, 0);
  // The run may change its list: it runs with a copy (without one, with the part's own list).
  tb::Handle records = params;
  if (params != nullptr && GetHdlSize(params) > 0) {
    if (tb::HandToHand(&records) != tb::noErr) return nullptr;
  } else if (records = nullptr; !GetPartParList(libInd, 0, &records)) {
    DisposeHdl(records);
    return nullptr;
  }
  tb::Handle result = nullptr;
  SetCurLibInstance(0, 0);
  const bool ran = RunPart2DScript(libInd, records, &result, unId, idText, mask1, mask2, nullptr);
  DisposeHdl(records);
  if (!ran || result == nullptr) return nullptr;
  // The result keeps the box of what the script drew (closing the collected data set it).
  return result;
}

int16_t RunLibPartPreview3D(int32_t libInd, tb::Handle params, int16_t pen, int16_t material, int32_t unId,
                            const char* idText, uint32_t* masks) {
  if (masks != nullptr) masks[0] = masks[1] = 0;
  LoadedLibPartInfo info{};
  if (!GetLoadedLibPart(libInd, &info) || info.vRefNum == 0 || (info.flags & kLibPartMissing) != 0) return kFailed;
  if (!StartEngineOnce()) return kFailed;
  tb::FSSpec where{};
  if (tb::FSMakeFSSpec(info.vRefNum, info.dirID, PartFileName(info).data(), &where) != tb::noErr) return kFailed;
  const int32_t paramLen = params != nullptr && *params != nullptr ? GetHdlSize(params) : 0;
  // A model takes more steps than a symbol, but a runaway preview still stops.
  SetQZLInstructionBudget(kRun3DBudget);
  const int16_t r = RunQZLPreview(&where, nullptr, LibKindToTypeCode(info.kind), ScriptGlobals(),
                                  paramLen > 0 ? params : nullptr, paramLen, nullptr, pen, material, masks, false, true,
                                  unId, idText);
  SetQZLInstructionBudget(0);
  return r < 0 ? kFailed : 0;
}

namespace {

// A 24-byte record's value (A or B), when the list starts with two of them.
bool SizeRecordValue(tb::Handle list, int32_t which, double* out) {
  if (list == nullptr || *list == nullptr || GetHdlSize(list) < 48) return false;
  int32_t len = 0;
  std::memcpy(&len, *list + 24 * which, sizeof len);
  if (len != 24) return false;
  std::memcpy(out, *list + 24 * which + 8, sizeof *out);
  return true;
}

// The part's records with the instance's merged in and its A and B taken over.
tb::Handle CompleteInstanceList(int32_t libInd, tb::Handle params) {
  tb::Handle part = ReadPartParRecords(libInd, nullptr, nullptr);
  if (part == nullptr) return nullptr;
  tb::Handle elem = params != nullptr && *params != nullptr ? ParsWithoutSizes(params) : nullptr;
  tb::Handle merged = MergeElemParList(part, elem);
  DisposeHdl(elem);
  DisposeHdl(part);
  double v = 0.0;
  for (int32_t i = 0; i < 2; ++i) {
    double mine = 0.0;
    if (SizeRecordValue(params, i, &v) && SizeRecordValue(merged, i, &mine))
      std::memcpy(*merged + 24 * i + 8, &v, sizeof v);
  }
  return merged;
}

}  // namespace

int16_t RunLibPartProps(int32_t libInd, tb::Handle params, int32_t unId, bool allowOutput) {
  LoadedLibPartInfo info{};
  if (!GetLoadedLibPart(libInd, &info) || info.vRefNum == 0 || (info.flags & kLibPartMissing) != 0) return kFailed;
  if (!StartEngineOnce()) return kFailed;
  tb::FSSpec where{};
  if (tb::FSMakeFSSpec(info.vRefNum, info.dirID, PartFileName(info).data(), &where) != tb::noErr) return kFailed;
  const int32_t paramLen = params != nullptr && *params != nullptr ? GetHdlSize(params) : 0;
  // A properties script is a short calculation: a runaway one stops like a symbol's.
  SetQZLInstructionBudget(kRun2DBudget);
  const int16_t r = RunQZLProps(&where, nullptr, LibKindToTypeCode(info.kind), ScriptGlobals(),
                                paramLen > 0 ? params : nullptr, paramLen, unId, false, allowOutput, nullptr);
  SetQZLInstructionBudget(0);
  return r < 0 ? kFailed : 0;
}

int16_t CalcLibPartSurfVol(int32_t libInd, tb::Handle params, double* surface, double* volume) {
  *surface = *volume = 0.0;
  LoadedLibPartInfo info{};
  if (!GetLoadedLibPart(libInd, &info) || info.vRefNum == 0 || (info.flags & kLibPartMissing) != 0) return kFailed;
  if (!StartEngineOnce()) return kFailed;
  tb::FSSpec where{};
  if (tb::FSMakeFSSpec(info.vRefNum, info.dirID, PartFileName(info).data(), &where) != tb::noErr) return kFailed;
  const int32_t paramLen = params != nullptr && *params != nullptr ? GetHdlSize(params) : 0;
  SetQZLInstructionBudget(kRun3DBudget);
  const int16_t r = CalcSurfVol3D(&where, paramLen > 0 ? params : nullptr, paramLen, surface, volume);
  SetQZLInstructionBudget(0);
  return r < 0 ? kFailed : 0;
}

int16_t RunLibPartModel3D(int32_t libInd, tb::Handle params, double* globals, const Transf* tr, int16_t pen,
                          int16_t material, int32_t unId, const char* idText, uint32_t* flagsOut) {
  if (flagsOut != nullptr) *flagsOut = 0;
  LoadedLibPartInfo info{};
  if (!GetLoadedLibPart(libInd, &info) || info.vRefNum == 0 || (info.flags & kLibPartMissing) != 0) return kFailed;
  if (globals == nullptr || !StartEngineOnce()) return kFailed;
  tb::FSSpec where{};
  if (tb::FSMakeFSSpec(info.vRefNum, info.dirID, PartFileName(info).data(), &where) != tb::noErr) return kFailed;
  // The instance's records (A, B and the element's block) completed by the part's own.
  tb::Handle list = CompleteInstanceList(libInd, params);
  const int32_t paramLen = list != nullptr ? GetHdlSize(list) : 0;
  SetQZLInstructionBudget(kRun3DBudget);
  const int16_t r = RunQZL3D(&where, nullptr, LibKindToTypeCode(info.kind), globals, paramLen > 0 ? list : nullptr,
                             paramLen, tr, pen, material, false, flagsOut, unId, false, idText);
  SetQZLInstructionBudget(0);
  DisposeHdl(list);
  return r < 0 ? kFailed : 0;
}

int16_t GetLibPart3DTraits(int32_t libInd, const ParamScriptRun* paramScript, uint32_t* traits, uint32_t* mask1,
                           uint32_t* mask2) {
  *traits = *mask1 = *mask2 = 0;
  LibPartData* data = GetLibPartDataSlot(libInd);
  LoadedLibPartInfo info{};
  if (data == nullptr || !GetLoadedLibPart(libInd, &info) || info.vRefNum == 0 || (info.flags & kLibPartMissing) != 0)
    return kFailed;
  if ((data->traits & kPartTraitsValid) == 0) {
    tb::FSSpec where{};
    if (tb::FSMakeFSSpec(info.vRefNum, info.dirID, PartFileName(info).data(), &where) != tb::noErr) return kFailed;
    uint32_t t = 0, m1 = 0, m2 = 0;
    if (InspectQZL3D(&where, nullptr, 0, &t, &m1, &m2) != 0) return kFailed;
    data->traits = t | kPartTraitsValid;
    data->useMask1 = m1 | kPartTraitsValid;
    data->useMask2 = m2 | kPartTraitsValid;
    data->paramMasksAdded = false;
  }
  if (paramScript != nullptr && !data->paramMasksAdded) {
    // The letters the parameter script reads decide the instance as much as the 3D script's own: they
    // join the masks once, from a run with the instance's list. A failing parameter script keeps the
    // masks without their valid mark until the part is read again, so that nothing of it is cached.
    tb::Handle list = CompleteInstanceList(libInd, paramScript->params);
    const int32_t len = list != nullptr ? GetHdlSize(list) : 0;
    uint32_t masks[2] = {};
    const int16_t r = RunQZLParamMasks(libInd, len > 0 ? list : nullptr, len, paramScript->globals, -1, nullptr, masks);
    DisposeHdl(list);
    data->useMask1 |= masks[0];
    data->useMask2 |= masks[1];
    if (r != 0) {
      data->useMask1 &= ~kPartTraitsValid;
      data->useMask2 &= ~kPartTraitsValid;
    }
    data->paramMasksAdded = true;
  }
  *traits = data->traits;
  *mask1 = data->useMask1;
  *mask2 = data->useMask2;
  return 0;
}

tb::Handle GetLibPartInst2D(int32_t libInd, int16_t kind, int32_t elemInd, tb::Handle params) {
  if (LibPartScript2D(libInd) == nullptr) return nullptr;
  // The element's own parameter values, its sizes as A and B, and the globals filled for it; without
  // an element (index 0) the part's own values and the tool's defaults. The globals are shared, so
  // the evaluation leaves them as it found them.
  double savedGlobals[kScriptGlobalCount];
  std::memcpy(savedGlobals, ScriptGlobals(), sizeof savedGlobals);
  tb::Handle records = nullptr;
  char idText[16] = {};
  int32_t unId = 0, slot = 0;
  bool listed = false;
  if (elemInd == 0 && params != nullptr) {
    // A settings dialog's preview: its own list (a copy), with the tool's globals.
    records = params;
    listed = GetHdlSize(params) > 0 && tb::HandToHand(&records) == tb::noErr;
    if (!listed) records = nullptr;
    if (listed) FillScriptGlobals(kind, libInd, nullptr, false, false, 2, false);
  } else if (elemInd == 0) {
    listed = GetPartParList(libInd, 0, &records);
    if (listed) FillScriptGlobals(kind, libInd, nullptr, false, false, 2, false);
  } else if (const ElemHead* rec = InstanceRec(kind, elemInd); rec != nullptr) {
    listed = GetInstParList(libInd, kind, rec, &records, &slot, &unId, idText, true, 2);
    if (listed && kind == 6) SetCurRoomCategory(elemfields::Read<int16_t>(rec, elemfields::kRoomCategory));
  }
  auto finish = [&](tb::Handle result) {
    DisposeHdl(records);
    std::memcpy(ScriptGlobals(), savedGlobals, sizeof savedGlobals);
    SetCurLibInstance(0, 0);
    SetCurRoomCategory(0);
    return result;
  };
  if (!listed) return finish(nullptr);
  SetCurLibInstance(kind, elemInd);
  // A symbol drawn before for the same parameters, globals and request answers comes from the cache:
  // through the element's own slot, else from any record of the part, to which the element is bound.
  tb::Handle cached = nullptr;
  if (elemInd > 0 && LookupBin2D(slot, unId, kind, libInd, records, nullptr, &cached)) return finish(cached);
  int32_t newSlot = 0;
  // While the plan redraws everything after the part data were reset, each element runs its script.
  const bool search = !IsLibRedrawAll();
  if (search && elemInd > 0 && slot > 0) {
    DropElemBin2D(&slot, kind, elemInd);
  }
  if (search &&
      SearchBin2D(slot, unId, kind, libInd, records, nullptr, &cached, elemInd > 0 ? &newSlot : nullptr)) {
    if (elemInd > 0 && newSlot != slot) FreeElemBinData(kind, elemInd, newSlot);
    return finish(cached);
  }
  double filled[kScriptGlobalCount];
  std::memcpy(filled, ScriptGlobals(), sizeof filled);
  tb::Handle result = nullptr, log = nullptr;
  uint32_t mask1 = 0, mask2 = 0;
  if (!RunPart2DScript(libInd, records, &result, unId, idText, &mask1, &mask2, &log)) return finish(nullptr);
  if (elemInd > 0) {
    // The key is the globals as they were filled for the instance, not as the run left them.
    std::memcpy(ScriptGlobals(), filled, sizeof filled);
    newSlot = StoreBin2D(slot, unId, kind, libInd, mask1, mask2, records, log, result);
    if (newSlot != 0 && newSlot != slot) FreeElemBinData(kind, elemInd, newSlot);
  }
  DisposeHdl(log);
  return finish(result);
}

void DropElemBin2D(int32_t* slotVar, int16_t kind, int32_t elemInd) { DropElemBin(slotVar, kind, elemInd, true); }
void DropElemBin3D(int32_t* slotVar, int16_t kind, int32_t elemInd) { DropElemBin(slotVar, kind, elemInd, false); }

bool SetLibPartInstanceDrawer(int32_t libInd, LibInstanceDrawer drawer) {
  LibPartData* data = GetLibPartDataSlot(libInd);
  LoadedLibPartInfo info{};
  if (data == nullptr || !GetLoadedLibPart(libInd, &info)) return false;
  DisposeLibPartData(data);
  data->drawInstance = drawer;
  uint16_t flags = static_cast<uint16_t>(info.flags & ~kLibPartMissing);
  flags = static_cast<uint16_t>(drawer != nullptr ? (flags | kLibPartHasScript2D) : (flags & ~kLibPartHasScript2D));
  return SetLoadedLibPartFlags(libInd, flags);
}
