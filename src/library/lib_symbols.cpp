#include "library/lib_symbols.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "base/memory_blocks.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "library/par_lists.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/memory.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "script/interpreter.h"
#include "script/run_block.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A 2D script of a placed part draws a symbol: far fewer steps than a model. A runaway one stops here.
constexpr int64_t kRun2DBudget = 5000000;
constexpr int16_t kPlainTextSource = 1;

bool HasBlock(tb::Handle h) { return h != nullptr && *h != nullptr; }

template <typename T>
T At(const char* base, int32_t offset) {
  T v;
  std::memcpy(&v, base + offset, sizeof v);
  return v;
}

// ---- The symbol a 2D script run draws ----

std::unique_ptr<SymbolBuilder> gRunSymbol;
// A symbol of more records than this is no plan symbol: the run is stopped (a script drawing in an
// endless loop would otherwise fill memory before its instruction budget is spent).
constexpr int32_t kRunRecordCap = 100000;
int32_t gRunRecords = 0;

// Counts a record about to be added; false (the slot then answers -1, which stops the run) past the cap.
bool TakeRecord(int32_t n = 1) {
  if (!gRunSymbol || gRunRecords > kRunRecordCap - n) return false;
  gRunRecords += n;
  return true;
}

Coord Apply(const Transf* tr, double x, double y) {
  if (tr == nullptr) return Coord{x, y};
  return Coord{tr->m11 * x + tr->m12 * y + tr->tx, tr->m21 * x + tr->m22 * y + tr->ty};
}

int16_t RunHotspot2(int16_t, int16_t, double x, double y, const Transf* tr, BodyBuildState*) {
  if (!TakeRecord()) return -1;
  gRunSymbol->AddHotspot(Apply(tr, x, y));
  return 0;
}

int16_t RunLine2(int16_t, int16_t pen, int16_t lineType, double x1, double y1, double x2, double y2, const Transf* tr,
                 BodyBuildState*) {
  if (!TakeRecord()) return -1;
  gRunSymbol->AddLine(Apply(tr, x1, y1), Apply(tr, x2, y2), pen, lineType > 0 ? lineType : 1);
  return 0;
}

int16_t RunRect2(int16_t mode, int16_t pen, int16_t lineType, double x1, double y1, double x2, double y2,
                 const Transf* tr, BodyBuildState* st) {
  const double xs[5] = {x1, x2, x2, x1, x1}, ys[5] = {y1, y1, y2, y2, y1};
  for (int i = 0; i < 4; ++i) {
    if (RunLine2(mode, pen, lineType, xs[i], ys[i], xs[i + 1], ys[i + 1], tr, st) < 0) return -1;
  }
  return 0;
}

// An arc about the transformation's origin: its rotation turns the angles, a mirroring one reverses
// them, and its scale (the square root of the determinant) scales the radius.
int16_t AddRunArc(int16_t pen, double r, double beg, double end, const Transf* tr) {
  if (!TakeRecord()) return -1;
  if (tr == nullptr) {
    gRunSymbol->AddArc(Coord{0.0, 0.0}, r, beg, end, pen);
    return 0;
  }
  const double det = tr->m11 * tr->m22 - tr->m12 * tr->m21;
  const double turn = std::atan2(tr->m21, tr->m11);
  const double scale = std::sqrt(std::fabs(det));
  if (det < 0.0) {
    const double b = beg;
    beg = -end;
    end = -b;
  }
  gRunSymbol->AddArc(Coord{tr->tx, tr->ty}, r * scale, beg + turn, end + turn, pen);
  return 0;
}

int16_t RunArc2(int16_t, int16_t pen, int16_t, int16_t, double r, double start, double end, int16_t,
                const Transf* tr, BodyBuildState*) {
  return AddRunArc(pen, r, start, end, tr);
}

int16_t RunCircle2(int16_t, int16_t pen, int16_t, int16_t, double r, int16_t, const Transf* tr, BodyBuildState*) {
  return AddRunArc(pen, r, 0.0, kTwoPi, tr);
}

bool StartEngineOnce() {
  if (IsQZLEngineStarted()) return true;
  return StartQZLEngine(HostGetStrfText) == 0;
}

// The placed instance's A and B: an opening's width and height; an object's or lamp's the part's
// values scaled by its sizes. False for other kinds or an element outside its table.
bool InstanceSizes(int16_t kind, int32_t elemInd, double partA, double partB, double* a, double* b) {
  ElemTypeCode type = 0;
  switch (kind) {
    case 1: type = kDoorType; break;
    case 2: type = kWindType; break;
    case 3: type = kSymbType; break;
    case 4: type = kLightType; break;
    default: return false;
  }
  if (elemInd < 1 || elemInd > GetElemCount(type, nullptr, false)) return false;
  if (kind <= 2) {
    Wind op{};
    std::memcpy(&op, GetElemRec(type, elemInd), sizeof op);
    *a = op.width;
    *b = op.height;
  } else {
    Symb s{};
    std::memcpy(&s, GetElemRec(type, elemInd), sizeof s);
    *a = partA * std::fabs(s.sizeX);
    *b = partB * std::fabs(s.sizeY);
  }
  return true;
}

// The part's parameter records with the instance's A and B; nil when the list cannot be used.
tb::Handle RunParams(int32_t libInd, int16_t kind, int32_t elemInd, int32_t* lengthOut) {
  *lengthOut = 0;
  tb::Handle pard = LibPartParameters(libInd);
  if (pard == nullptr) return nullptr;
  const int32_t size = GetHdlSize(pard);
  if (CheckParList(*pard, size) != 0) return nullptr;
  ParListHeader header{};
  std::memcpy(&header, *pard, sizeof header);
  if (header.recordLength < 2 * kParRecordMin) return nullptr;
  tb::Handle records = NewHdl(header.recordLength);
  if (records == nullptr) return nullptr;
  std::memcpy(*records, *pard + kParListHeaderSize, static_cast<size_t>(header.recordLength));
  // The first two records are A and B, their values at +8.
  const int32_t bAt = At<int32_t>(*records, 0);
  if (bAt >= kParRecordMin && bAt + kParRecordMin <= header.recordLength) {
    double a = At<double>(*records, 8), b = At<double>(*records, bAt + 8);
    if (InstanceSizes(kind, elemInd, a, b, &a, &b)) {
      std::memcpy(*records + 8, &a, sizeof a);
      std::memcpy(*records + bAt + 8, &b, sizeof b);
    }
  }
  *lengthOut = header.recordLength;
  return records;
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
  int32_t paramLen = 0;
  tb::Handle records = RunParams(libInd, kind, elemInd, &paramLen);
  if (records == nullptr) return nullptr;
  // The box of the result is the stored symbol's; the drawing takes its extent from the records.
  Box box{0.0, 0.0, 0.0, 0.0};
  if (tb::Handle stored = LibPartSymbolData(libInd); stored != nullptr && GetHdlSize(stored) >= kSym2DHeaderSize) {
    Sym2DHeader head{};
    std::memcpy(&head, *stored, sizeof head);
    box = Box{head.box[0], head.box[1], head.box[2], head.box[3]};
  }
  gRunSymbol = std::make_unique<SymbolBuilder>(box);
  gRunRecords = 0;
  QZLHostEnv env;
  InitTextHostEnv(&env, kScript2D);
  env.callbacks.DrawHotspot2 = RunHotspot2;
  env.callbacks.DrawLine2 = RunLine2;
  env.callbacks.DrawRect2 = RunRect2;
  env.callbacks.DrawArc2 = RunArc2;
  env.callbacks.DrawCircle2 = RunCircle2;
  tb::Handle result = nullptr;
  if (SetRunEnv(0, &env) == 0) {
    SetQZLInstructionBudget(kRun2DBudget);
    double letters[52] = {};
    // The script text is compiled from a copy: the run may not change the part's own text.
    tb::Handle text = script;
    if (tb::HandToHand(&text) == tb::noErr) {
      if (QZLRun(nullptr, text, nullptr, kPlainTextSource, letters, records, paramLen, nullptr, 1, 1, false) == 0) {
        result = gRunSymbol->ToHandle();
      }
      DisposeHdl(text);
    }
    SetQZLInstructionBudget(0);
  }
  gRunSymbol.reset();
  DisposeHdl(records);
  return result;
}

void PrepInstanceBlock(int16_t kind, int32_t instanceBlock) {
  // The instance's own parameter values are not yet made current: the stored symbol is drawn as it
  // is for every instance.
  (void)kind;
  (void)instanceBlock;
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
