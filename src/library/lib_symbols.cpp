#include "library/lib_symbols.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "geom/elem_record_fields.h"
#include "library/lib_part_file.h"
#include "library/par_lists.h"
#include "library/part_eval.h"
#include "library/script_globals.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "script/engine.h"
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

constexpr double kTwoPi = 6.283185307179586;
// A 2D script of a placed part draws a symbol: far fewer steps than a model. A runaway one stops here.
constexpr int64_t kRun2DBudget = 5000000;

bool HasBlock(tb::Handle h) { return h != nullptr && *h != nullptr; }

template <typename T>
T At(const char* base, int32_t offset) {
  T v;
  std::memcpy(&v, base + offset, sizeof v);
  return v;
}

// ---- The symbol a 2D script run draws: the symbol receivers of the script host ----

std::unique_ptr<SymbolBuilder> gRunSymbol;
// A symbol of more records than this is no plan symbol: the run is stopped (a script drawing in an
// endless loop would otherwise fill memory before its instruction budget is spent).
constexpr int32_t kRunRecordCap = 100000;
int32_t gRunRecords = 0;
// Circles smaller than this are not stored.
constexpr double kMinCircleRadius = 0.0001;

// Counts records about to be added; false (the receiver then fails, which stops the run) past the cap.
bool TakeRecord(int32_t n = 1) {
  if (!gRunSymbol || n < 0 || gRunRecords > kRunRecordCap - n) return false;
  gRunRecords += n;
  return true;
}

int16_t PenOf(int16_t pen) { return pen > 0 ? pen : 1; }

int16_t RecvHotspot(int16_t, int32_t, Coord pt) {
  if (!TakeRecord()) return 1;
  gRunSymbol->AddHotspot(pt);
  return 0;
}

int16_t RecvLine(int16_t pen, int16_t lineType, int32_t, Coord from, Coord to) {
  if (!TakeRecord()) return 1;
  gRunSymbol->AddLine(from, to, PenOf(pen), lineType > 0 ? lineType : 1);
  return 0;
}

int16_t RecvCircle(int16_t pen, int16_t, int16_t, Coord centre, double radius) {
  if (!(radius >= kMinCircleRadius) || !std::isfinite(radius)) return 0;
  if (!TakeRecord()) return 1;
  gRunSymbol->AddArc(centre, radius, 0.0, kTwoPi, PenOf(pen));
  return 0;
}

int16_t RecvArc(int16_t pen, int16_t, int16_t, Coord centre, Coord start, Coord end) {
  const double r = std::hypot(start.x - centre.x, start.y - centre.y);
  if (!(r >= kMinCircleRadius) || !std::isfinite(r)) return 0;
  if (!TakeRecord()) return 1;
  gRunSymbol->AddArc(centre, r, std::atan2(start.y - centre.y, start.x - centre.x),
                     std::atan2(end.y - centre.y, end.x - centre.x), PenOf(pen));
  return 0;
}

int16_t RecvText(int16_t pen, const Text2DSpec* spec, const char* text) {
  if (spec == nullptr || text == nullptr || text[0] == 0) return 0;
  if (!TakeRecord()) return 1;
  gRunSymbol->AddText(spec->pos, text, spec->size, spec->angle, PenOf(pen));
  return 0;
}

int16_t RecvSpline(int16_t pen, int16_t, int32_t n, const Spline2DPoint* points, bool closed) {
  if (n < 2 || points == nullptr) return 0;
  if (!TakeRecord()) return 1;
  std::vector<Coord> pts;
  pts.reserve(static_cast<size_t>(n) + 1);
  for (int32_t i = 0; i < n; ++i) pts.push_back(points[i].pt);
  if (closed) pts.push_back(points[0].pt);
  gRunSymbol->AddSpline(pts, PenOf(pen));
  return 0;
}

int16_t RecvPolyFill(int16_t fillPen, int16_t fill, int16_t, int32_t n, const Coord* points, const double*,
                     int32_t contours, const int32_t* ends) {
  if (n <= 0 || points == nullptr || contours <= 0 || ends == nullptr) return 0;
  if (!TakeRecord(contours)) return 1;
  int32_t begin = 0;
  for (int32_t c = 0; c < contours; ++c) {
    const int32_t end = ends[c];
    if (end <= begin || end > n) break;
    gRunSymbol->AddFill(std::vector<Coord>(points + begin, points + end), fill, fillPen);
    begin = end;
  }
  return 0;
}

int16_t RecvFill(int16_t fillPen, int16_t fill, int32_t n, const Coord* points) {
  if (n < 3 || points == nullptr) return 0;
  if (!TakeRecord()) return 1;
  gRunSymbol->AddFill(std::vector<Coord>(points, points + n), fill, fillPen);
  return 0;
}

// The receivers of a run for a placed part's symbol; fragments and pictures of a script have no
// record in the drawing's symbol layout and are passed over.
PartReceivers SymbolReceivers() {
  PartReceivers r{};
  r.AddHotspot2D = RecvHotspot;
  r.AddLine2D = RecvLine;
  r.AddCircle2D = RecvCircle;
  r.AddArc2D = RecvArc;
  r.AddText2D = RecvText;
  r.AddSpline2D = RecvSpline;
  r.AddPolyFill2D = RecvPolyFill;
  r.AddFill2D = RecvFill;
  return r;
}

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

tb::Handle Sym2DToSymbol(tb::Handle sym2D) {
  if (!HasBlock(sym2D)) return nullptr;
  const int32_t size = GetHdlSize(sym2D);
  if (size < kSym2DHeaderSize) return nullptr;
  Sym2DHeader head{};
  std::memcpy(&head, *sym2D, sizeof head);
  if (head.headerLength < kSym2DHeaderSize || head.headerLength > size) return nullptr;
  const Box box{head.box[0], head.box[1], head.box[2], head.box[3]};
  SymbolBuilder b(box);
  int32_t at = head.headerLength;
  while (at + 8 <= size) {
    const char* rec = *sym2D + at;
    const auto length = At<int32_t>(rec, 0);
    const auto kind = static_cast<uint8_t>(rec[4]);
    if (kind == 0 || length < 8 || length > size - at) break;
    const int16_t pen = static_cast<uint8_t>(rec[5]) > 0 ? static_cast<uint8_t>(rec[5]) : 1;
    if (kind == 2 && length >= 24) {
      b.AddHotspot(Coord{At<double>(rec, 8), At<double>(rec, 16)});
    } else if (kind == 3 && length >= 48) {
      const int16_t lineType = At<int16_t>(rec, 6);
      b.AddLine(Coord{At<double>(rec, 8), At<double>(rec, 16)}, Coord{At<double>(rec, 24), At<double>(rec, 32)}, pen,
                lineType > 0 ? lineType : 1);
    } else if (kind == 4 && length >= 112 && rec[97] == 0) {
      // Arcs and circles; an ellipse (flag at 97) has no record in the drawing's layout.
      const Coord centre{At<double>(rec, 8), At<double>(rec, 16)};
      const double r = At<double>(rec, 24);
      const bool whole = rec[96] != 0;
      if (std::isfinite(r) && r > 0.0) {
        b.AddArc(centre, r, whole ? 0.0 : At<double>(rec, 48), whole ? kTwoPi : At<double>(rec, 56), pen);
      }
    }
    at += length;
  }
  return b.ToHandle();
}

tb::Handle CopyLibPartSymbol(int32_t libInd) { return Sym2DToSymbol(LibPartSymbolData(libInd)); }

tb::Handle RunLibPart2D(int32_t libInd, int16_t kind, int32_t elemInd, tb::Handle params) {
  (void)params;
  const LibPartData* data = GetLibPartDataSlot(libInd);
  if (data == nullptr) return nullptr;
  if (data->drawInstance != nullptr) return data->drawInstance(kind, elemInd);
  tb::Handle script = LibPartScript2D(libInd);
  if (script == nullptr || !StartEngineOnce()) return nullptr;
  // The element's own parameter values, its sizes as A and B, and the globals filled for it; without
  // an element (index 0) the part's own values and the tool's defaults. The globals are shared, so
  // the run leaves them as it found them.
  double savedGlobals[kScriptGlobalCount];
  std::memcpy(savedGlobals, ScriptGlobals(), sizeof savedGlobals);
  tb::Handle records = nullptr;
  char idText[16] = {};
  int32_t unId = 0;
  bool listed = false;
  if (elemInd == 0) {
    listed = GetPartParList(libInd, 0, &records);
    if (listed) FillScriptGlobals(kind, libInd, nullptr, false, false, 2, false);
  } else if (const ElemHead* rec = InstanceRec(kind, elemInd); rec != nullptr) {
    listed = GetInstParList(libInd, kind, rec, &records, nullptr, &unId, idText, true, 2);
    if (listed && kind == 6) SetCurRoomCategory(elemfields::Read<int16_t>(rec, elemfields::kRoomCategory));
  }
  if (!listed) {
    std::memcpy(ScriptGlobals(), savedGlobals, sizeof savedGlobals);
    return nullptr;
  }
  SetCurLibInstance(kind, elemInd);
  // The box of the result is the stored symbol's; the drawing takes its extent from the records.
  Box box{0.0, 0.0, 0.0, 0.0};
  if (tb::Handle stored = LibPartSymbolData(libInd); stored != nullptr && GetHdlSize(stored) >= kSym2DHeaderSize) {
    Sym2DHeader head{};
    std::memcpy(&head, *stored, sizeof head);
    box = Box{head.box[0], head.box[1], head.box[2], head.box[3]};
  }
  gRunSymbol = std::make_unique<SymbolBuilder>(box);
  gRunRecords = 0;
  const PartReceivers receivers = SymbolReceivers();
  const PartReceivers previous = SetPartReceivers(&receivers);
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
    if (RunQZLParams(where.vRefNum != 0 ? &where : nullptr, text, nullptr, fileType, ScriptGlobals(), records, GetHdlSize(records), nullptr, pen,
                     material, unId, false, idText) == 0) {
      result = gRunSymbol->ToHandle();
    }
    DisposeHdl(text);
  }
  SetQZLInstructionBudget(0);
  SetPartReceivers(&previous);
  gRunSymbol.reset();
  DisposeHdl(records);
  std::memcpy(ScriptGlobals(), savedGlobals, sizeof savedGlobals);
  SetCurLibInstance(0, 0);
  SetCurRoomCategory(0);
  return result;
}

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
