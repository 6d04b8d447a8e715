/*
 * Examines the model body by body and writes a numbered text line for each inconsistency it finds.
 * Run picks the set of arrays, passes each body to CheckBody and ends with totals for the whole
 * model. In CheckBody the order matters: the ranges are checked first because the later steps
 * index by them, and the polygon walk fills the use counters that the edge and vertex checks then
 * judge. Texts, output and interruption come through three callbacks, and a stop, once seen, ends
 * the remaining work. The verbose setting adds notes on states that need not be faults.
 */
#include "M/model_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "M/store/env_record.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/body_ops.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "base/user_break.h"
#include "geom/model_polygons.h"
#include "M/store/view3d_access.h"

namespace {

using m3d::kTypeNoBox;
using m3d::kTypeShadow;
using m3d::kTypeShadowLines;

// Body status bits the check reads.
constexpr uint16_t kBodyClosed = 0x0001;
constexpr uint16_t kBodySmooth = 0x0002;
constexpr uint16_t kBodyOwnMaterials = 0x0400;
// Polygon status bits.
constexpr uint16_t kPgonSmooth = 0x0002;
// Either bit exempts a polygon from the convexity checks, items 44 to 46.
constexpr uint16_t kPgonNotConvex = 0x0010 | 0x0020;
// In the secondary arrays a polygon with this bit may break the rising order of the ids.
constexpr uint16_t kPgonRenumbered = 0x1000;
constexpr uint16_t kEdgeDeleted = 0x8000;

// Compared with a squared length, so it stands for a length of about 0.0032.
constexpr double kNoLength = 0.00001;
constexpr double kUnitSlack = 0.00001;
// The square of 0.1. On shorter edges a small error in a coordinate turns the direction too far
// for the plane test to mean much.
constexpr double kLongEdgeSq = 0.01;
// The cosine between an edge and the polygon's normal is 0 in the plane; 0.0001 is a tilt of
// roughly 0.006 degrees.
constexpr double kPlaneCos = 0.0001;
// The box may fall short of the vertices by this much and reach beyond them by kBoxSlack.
constexpr double kBoxInside = 0.00001;
constexpr double kBoxSlack = 0.1;
constexpr int16_t kMaxColour = 99;
constexpr int16_t kMaxWrap = 99;
// A polygon-edge range beyond its array: a line of its own, added after the other check lines.
constexpr int16_t kItemPedgRange = 92;

// The arrays the check reads: the current ones or the primary ones.
struct Arrays {
  GetBodyProc body;
  ModelBext* (*bext)(ModelBext**, int32_t);
  GetPgonProc pgon;
  GetPedgProc pedg;
  GetEdgeProc edge;
  GetVertProc vert;
  GetVectProc vect;
  void (*pgonHint)(int32_t, int32_t, int16_t);
  void (*pedgHint)(int32_t, int32_t, int16_t);
  void (*edgeHint)(int32_t, int32_t, int16_t);
  void (*vertHint)(int32_t, int32_t, int16_t);
  void (*vectHint)(int32_t, int32_t, int16_t);
  // The counts are read once, when the set is chosen, and bound all later index checks.
  int32_t nBody, nBext, nPgon, nPedg, nEdge, nVert, nVect;
  bool current;
};

// A range whose last index lies below its first is empty: 5..7 counts 3, 5..4 counts 0.
int32_t Count(int32_t first, int32_t last) { return last >= first ? last - first + 1 : 0; }

// The working counters of one body, in one block.
struct BodyCounters {
  int16_t* pedgUse = nullptr;
  int32_t* edgeUse = nullptr;
  int32_t* edgeDir = nullptr;
  int32_t* vertUse = nullptr;
  uint8_t* vectUsed = nullptr;
  tb::Ptr block = nullptr;

  bool Make(int32_t nPedg, int32_t nEdge, int32_t nVert, int32_t nVect) {
    // The sum is made in 64 bits so that a huge body is refused instead of wrapping. For a cube
    // with 24 polygon edges, 12 edges, 8 vertices and 6 vectors it is 4 * (24 + 8) + 48 + 6 + 8 =
    // 190 bytes. The spare 8 keep the request above zero.
    const int64_t bytes = int64_t{4} * (nEdge * int64_t{2} + nVert) + int64_t{2} * nPedg + nVect + 8;
    if (bytes > INT32_MAX) return false;
    block = NewBlockClear(static_cast<int32_t>(bytes));
    if (block == nullptr) return false;
    char* p = block;
    // The 4-byte counters come first, then the 2-byte ones, then the bytes, so each array is
    // aligned without padding.
    edgeUse = reinterpret_cast<int32_t*>(p);
    edgeDir = edgeUse + nEdge;
    vertUse = edgeDir + nEdge;
    pedgUse = reinterpret_cast<int16_t*>(vertUse + nVert);
    vectUsed = reinterpret_cast<uint8_t*>(pedgUse + nPedg);
    return true;
  }
  // The destructor releases the block on every way out of CheckBody.
  ~BodyCounters() {
    if (block != nullptr) DisposeBlock(block);
  }
};

class Checker {
 public:
  Checker(ModelCheckTextProc getText, ModelCheckLineProc putLine, ModelCheckBreakProc isInterrupted, bool verbose)
      : getText_(getText), putLine_(putLine), interrupted_(isInterrupted), verbose_(verbose) {}
  void Run();

 private:
  // Writes item with its values (kinds as FormatFitting takes them), the body's heading first.
  template <typename... A>
  void Line(int16_t item, const char* kinds, A... values) {
    // The heading is held back until the body's first line, so a body without findings leaves no
    // trace in the output. Its writing also counts the body for item 74.
    if (!headingDone_ && heading_[0] != 0) {
      headingDone_ = true;
      ++bodiesWithLines_;
      putLine_(heading_);
    }
    WriteItem(item, kinds, values...);
  }
  template <typename... A>
  void WriteItem(int16_t item, const char* kinds, A... values) {
    char format[256] = {};
    getText_(format, kModelCheckTexts, item);
    // Ends the text inside the buffer even if the callback filled all of it.
    format[255] = 0;
    char out[256];
    FormatFitting(out, format, kinds, values...);
    putLine_(out);
  }
  template <typename... A>
  void Heading(int16_t item, const char* kinds, A... values) {
    char format[256] = {};
    getText_(format, kModelCheckTexts, item);
    format[255] = 0;
    FormatFitting(heading_, format, kinds, values...);
    headingDone_ = false;
  }
  bool Stop(bool poll) {
    // Once a stop is seen the callback is not asked again, and every loop that calls this unwinds.
    // The body loop passes true for poll, the inner loops false.
    if (stopped_) return true;
    stopped_ = interrupted_(poll);
    return stopped_;
  }

  void CheckBody(int32_t i);
  bool CheckRanges(const ModelBody& b);
  void CheckNumbering(const ModelBody& b, const ModelBext& x);
  void CheckVectors(const ModelBody& b);
  void CheckPolygons(const ModelBody& b, BodyCounters* c, bool* anySmooth, bool* anyOwnMat);
  void CheckPolygon(const ModelBody& b, int32_t p, BodyCounters* c, bool* anySmooth, bool* anyOwnMat);
  void CheckEdges(const ModelBody& b, BodyCounters* c);
  bool PolygonListsEdge(const ModelBody& b, int32_t pgon, int32_t edge);
  void CheckVertices(const ModelBody& b, const ModelBext& x, BodyCounters* c);
  void CheckRepeatedVectors(const ModelBody& b);

  ModelCheckTextProc getText_;
  ModelCheckLineProc putLine_;
  ModelCheckBreakProc interrupted_;
  bool verbose_;
  bool stopped_ = false;
  bool secondary_ = false;
  Arrays a_{};
  int32_t nMat_ = 0, nTex_ = 0, nLight_ = 0;
  // Indexed by material number, 1 to nMat_; entry 0 is unused, hence the extra byte when it is
  // made.
  uint8_t* matUsed_ = nullptr;
  char heading_[256] = {};
  bool headingDone_ = false;
  int32_t bodiesWithLines_ = 0;
  // The running numbers of the numbering checks, over the whole model.
  int32_t runPgon_ = 0, runPedg_ = 0, runEdge_ = 0;
  // The highest last index of the bodies examined, per array.
  int32_t lastPgon_ = 0, lastPedg_ = 0, lastEdge_ = 0, lastVert_ = 0, lastVect_ = 0;
  // A polygon's edge entries, read once (room for the body's polygon edges).
  int32_t* entries_ = nullptr;
};

Arrays CurrentArrays() {
  Arrays a{GetCurBody, m3d::GetCurBext, GetCurPgon, GetCurPedg, GetCurEdge, GetCurVert, GetCurVect,
           m3d::SetCurPgonRange, m3d::SetCurPedgRange, m3d::SetCurEdgeRange, m3d::SetCurVertRange,
           m3d::SetCurVectRange, 0, 0, 0, 0, 0, 0, 0, true};
  a.nBody = GetCurBodyNum();
  const BigArray* bext = m3d::CurArr(m3d::kArrBext);
  a.nBext = bext != nullptr ? bext->count : 0;
  a.nPgon = GetCurPgonNum();
  a.nPedg = GetCurPedgNum();
  a.nEdge = GetCurEdgeNum();
  a.nVert = GetCurVertNum();
  a.nVect = GetCurVectNum();
  return a;
}

Arrays PrimaryArrays() {
  Arrays a{GetBody, GetBext, GetPgon, GetPedg, GetEdge, GetVert, GetVect,
           m3d::SetPgonAccess, m3d::SetPedgAccess, m3d::SetEdgeAccess, m3d::SetVertAccess,
           m3d::SetVectAccess, 0, 0, 0, 0, 0, 0, 0, false};
  a.nBody = GetBodyNum();
  a.nBext = GetBextNum();
  a.nPgon = GetPgonNum();
  a.nPedg = GetPedgNum();
  a.nEdge = GetEdgeNum();
  a.nVert = GetVertNum();
  a.nVect = GetVectNum();
  return a;
}

void Checker::Run() {
  // When the projection has failed, the check reads the primary arrays, and secondary_ stays
  // false.
  if (!m3d::TestModelFlags(m3d::kModelProjFailed)) {
    a_ = CurrentArrays();
    secondary_ = HasSecondaryArrays();
  } else {
    a_ = PrimaryArrays();
  }
  nMat_ = GetUMATNum();
  nTex_ = m3d::GetRTXTNum();
  nLight_ = m3d::GetLGHTNum();
  tb::Ptr used = NewBlockClear(nMat_ + 1);
  if (used == nullptr) {
    WriteItem(2, "");
    return;
  }
  matUsed_ = reinterpret_cast<uint8_t*>(used);
  WriteItem(secondary_ ? 88 : 89, "");
  int32_t examined = 0;
  for (int32_t i = 1; i <= a_.nBody && !stopped_; ++i) {
    if (Stop(true)) break;
    ModelBody* bp = nullptr;
    const ModelBody b = *a_.body(&bp, i);
    // A deleted body is examined only in a verbose run. When skipped, it does not count as
    // examined and its ranges do not raise the last indices.
    if ((b.status & kBodyDeleted) != 0 && !verbose_) continue;
    ++examined;
    CheckBody(i);
    // An empty range may still hold an index, so it must not raise the highest one.
    if (Count(b.pgonFirst, b.pgonLast) > 0) lastPgon_ = std::max(lastPgon_, b.pgonLast);
    if (Count(b.pedgFirst, b.pedgLast) > 0) lastPedg_ = std::max(lastPedg_, b.pedgLast);
    if (Count(b.edgeFirst, b.edgeLast) > 0) lastEdge_ = std::max(lastEdge_, b.edgeLast);
    if (Count(b.vertFirst, b.vertLast) > 0) lastVert_ = std::max(lastVert_, b.vertLast);
    if (Count(b.vectFirst, b.vectLast) > 0) lastVect_ = std::max(lastVect_, b.vectLast);
  }
  heading_[0] = 0;
  if (!stopped_) {
    if (examined > 0 && bodiesWithLines_ == 0) WriteItem(74, "");
    if (examined > 0) {
      // What lies after the last examined body belongs to none of them: with 120 polygons and a
      // highest last index of 114, item 75 reports 6. Items 76 to 79 do the same for the other
      // arrays.
      const int32_t after[5] = {a_.nPgon - lastPgon_, a_.nPedg - lastPedg_, a_.nEdge - lastEdge_,
                                a_.nVert - lastVert_, a_.nVect - lastVect_};
      for (int k = 0; k < 5; ++k) {
        if (after[k] > 0) WriteItem(static_cast<int16_t>(75 + k), "d", after[k]);
      }
    }
    int32_t unused = 0;
    // Bodies and polygons have both marked their materials by now. After a stop the marks would be
    // incomplete, so the totals are skipped then.
    for (int32_t m = 1; m <= nMat_; ++m) unused += matUsed_[m] == 0 ? 1 : 0;
    if (unused > 0) WriteItem(80, "d", unused);
  }
  DisposeBlock(used);
  matUsed_ = nullptr;
}

void Checker::CheckBody(int32_t i) {
  ModelBody* bp = nullptr;
  const ModelBody b = *a_.body(&bp, i);
  ModelBext* xp = nullptr;
  // A body beyond the extension array is checked against a default record.
  const ModelBext x = i <= a_.nBext ? *a_.bext(&xp, i) : ModelBext{};
  const bool shadow = b.type == kTypeShadow;
  if ((b.status & kBodyDeleted) != 0) Heading(3, "d", i);
  else if (shadow) Heading(4, "d", i);
  else Heading(5, "dd", i, static_cast<int32_t>(b.type));

  const int32_t nP = Count(b.pgonFirst, b.pgonLast), nE = Count(b.edgeFirst, b.edgeLast);
  const int32_t nV = Count(b.vertFirst, b.vertLast), nN = Count(b.vectFirst, b.vectLast);
  if (nP == 0 && nE == 0 && nV == 0 && nN == 0) {
    if (verbose_) Line(6, "");
    return;
  }
  // Indices into the model's lists.
  if (shadow) {
    // In a shadow body these two fields have another meaning: irtxt is the number of a body and
    // iumat that of a light, where 0 is accepted. In other bodies they are texture and material.
    if (b.irtxt < 1 || b.irtxt > a_.nBody) Line(7, "d", b.irtxt);
    if (b.iumat < 0 || b.iumat > nLight_) Line(9, "d", static_cast<int32_t>(b.iumat));
  } else {
    if (b.irtxt < 0 || b.irtxt > nTex_) Line(8, "d", b.irtxt);
    if (b.iumat >= 1 && b.iumat <= nMat_) matUsed_[b.iumat] = 1;
    else if (!(b.iumat == 0 && nP == 0)) Line(10, "d", static_cast<int32_t>(b.iumat));
  }
  // Colour 0 is accepted for the type kTypeNoBox alone.
  if (b.color < 0 || b.color > kMaxColour || (b.color == 0 && b.type != kTypeNoBox)) {
    Line(11, "d", static_cast<int32_t>(b.color));
  }
  if (x.wrap < 0 || x.wrap > kMaxWrap) Line(12, "d", static_cast<int32_t>(x.wrap));
  if (verbose_ && (b.status & kBodyClosed) != 0) {
    int32_t extra = 0;
    for (int32_t r : x.coorRef) extra += r < 0 ? 1 : 0;
    // Euler's count for a simple closed solid is 2: a cube gives 8 + 6 - 12. Each negative coorRef
    // entry takes one off. A solid with a hole through it can rightly give another value.
    const int64_t euler = int64_t{nV} + nP - nE - extra;
    if (euler != 2) Line(13, "d", static_cast<int32_t>(euler));
  }
  // The steps below read the arrays through these ranges without testing them again, so a bad
  // range ends the body here.
  if (!CheckRanges(b)) return;
  a_.pgonHint(b.pgonFirst, b.pgonLast, 1);
  a_.pedgHint(b.pedgFirst, b.pedgLast, 1);
  a_.edgeHint(b.edgeFirst, b.edgeLast, 1);
  a_.vertHint(b.vertFirst, b.vertLast, 1);
  a_.vectHint(b.vectFirst, b.vectLast, 1);
  CheckNumbering(b, x);

  BodyCounters c;
  const int32_t nPedg = Count(b.pedgFirst, b.pedgLast);
  if (!c.Make(nPedg, nE, nV, nN)) {
    WriteItem(2, "");
    // Without working memory the whole check ends, not just this body.
    stopped_ = true;
    return;
  }
  tb::Ptr list = NewBlock(4 * (nPedg + 1));
  if (list == nullptr) {
    WriteItem(2, "");
    stopped_ = true;
    return;
  }
  entries_ = reinterpret_cast<int32_t*>(list);
  CheckVectors(b);
  bool anySmooth = false, anyOwnMat = false;
  CheckPolygons(b, &c, &anySmooth, &anyOwnMat);
  // Released before the stop is looked at, so an interrupted walk does not leave the list behind.
  DisposeBlock(list);
  entries_ = nullptr;
  if (stopped_) return;

  // The body's bit has to agree with its polygons in both directions: set if one of them is
  // smooth, clear if none is. The own-materials bit follows the same rule.
  if (anySmooth && (b.status & kBodySmooth) == 0) Line(51, "");
  if (!anySmooth && (b.status & kBodySmooth) != 0 && nP > 0) Line(52, "");
  if (anyOwnMat && (b.status & kBodyOwnMaterials) == 0) Line(90, "");
  if (!anyOwnMat && (b.status & kBodyOwnMaterials) != 0) Line(91, "");
  // A deleted edge counts as used once, in one direction.
  for (int32_t e = 0; e < nE; ++e) {
    ModelEdge* ep = nullptr;
    if ((a_.edge(&ep, b.edgeFirst + e)->status & kEdgeDeleted) != 0) c.edgeUse[e] = 1, c.edgeDir[e] = 1;
  }
  bool sameWay = false;
  for (int32_t e = 0; e < nE; ++e) {
    // Each walk adds 1 or -1 by direction. Two neighbours that run along an edge in opposite
    // directions give 0 and a single use gives 1 or -1, so a size of 2 means two polygons run the
    // same way. In a closed body that is reported edge by edge, in an open one just noted.
    if (std::abs(c.edgeDir[e]) < 2) continue;
    if ((b.status & kBodyClosed) != 0) Line(53, "d", e + 1);
    else sameWay = true;
  }
  if (sameWay && verbose_) Line(54, "");
  int32_t pedgUnused = 0, pedgOverused = 0;
  for (int32_t j = 0; j < nPedg; ++j) {
    pedgUnused += c.pedgUse[j] == 0 ? 1 : 0;
    // One or two polygons may use the same entry; a third use is reported.
    pedgOverused += c.pedgUse[j] > 2 ? 1 : 0;
  }
  if (pedgUnused > 0) Line(55, "d", pedgUnused);
  if (pedgOverused > 0) Line(56, "d", pedgOverused);
  int32_t vectUnused = 0;
  for (int32_t n = 0; n < nN; ++n) vectUnused += c.vectUsed[n] == 0 ? 1 : 0;
  if (vectUnused > 0) Line(57, "d", vectUnused);

  CheckEdges(b, &c);
  if (stopped_) return;
  // This must follow CheckEdges, which counts how often the edges use each vertex.
  CheckVertices(b, x, &c);
  // Repeated vectors are looked for only in the primary arrays: a working copy may hold them.
  if (verbose_ && !secondary_) CheckRepeatedVectors(b);
}

// Each range inside its array; a failing one writes its line and ends the checks of the body.
bool Checker::CheckRanges(const ModelBody& b) {
  const int32_t nP = Count(b.pgonFirst, b.pgonLast), nJ = Count(b.pedgFirst, b.pedgLast);
  if (nP > 0) {
    if (b.pgonFirst < 1 || b.pgonFirst > a_.nPgon) return Line(16, ""), false;
    if (b.pgonLast > a_.nPgon) return Line(17, ""), false;
  } else {
    if (verbose_) Line(14, "");
    // Without polygons there must be no polygon edges either.
    if (nJ > 0) return Line(15, ""), false;
  }
  if (nJ == 0) {
    if (verbose_) Line(18, "");
  } else if (b.pedgFirst < 1 || b.pedgLast > a_.nPedg) {
    return Line(kItemPedgRange, ""), false;
  }
  struct Range {
    int32_t first, last, count;
    int16_t none;
  };
  // The last number is the text for an empty range; the next two report a bad first and a bad last
  // index. Edges thus use 19 to 21, vertices 22 to 24 and vectors 25 to 27.
  const Range ranges[3] = {{b.edgeFirst, b.edgeLast, a_.nEdge, 19},
                           {b.vertFirst, b.vertLast, a_.nVert, 22},
                           {b.vectFirst, b.vectLast, a_.nVect, 25}};
  for (const Range& r : ranges) {
    if (Count(r.first, r.last) == 0) {
      if (verbose_) Line(r.none, "");
      continue;
    }
    if (r.first < 1 || r.first > r.count) return Line(static_cast<int16_t>(r.none + 1), ""), false;
    if (r.last > r.count) return Line(static_cast<int16_t>(r.none + 2), ""), false;
  }
  return true;
}

void Checker::CheckNumbering(const ModelBody& b, const ModelBext& x) {
  // These bodies stand outside the model's running polygon numbers: their base must be 0, and they
  // leave runPgon_ as it was.
  const bool special = b.type == kTypeShadow || b.type == kTypeShadowLines || b.type == kTypeNoBox;
  if (special) {
    for (int32_t p = b.pgonFirst; p <= b.pgonLast && Count(b.pgonFirst, b.pgonLast) > 0; ++p) {
      ModelPgon* pp = nullptr;
      const int32_t seq = a_.pgon(&pp, p)->gpgonId;
      if (x.gpgon != 0) Line(86, "d", x.gpgon);
      else if (b.type != kTypeShadowLines && seq > 0) Line(87, "d", seq);
    }
    return;
  }
  if (secondary_) {
    for (int32_t p = b.pgonFirst; p <= b.pgonLast && Count(b.pgonFirst, b.pgonLast) > 0; ++p) {
      ModelPgon* pp = nullptr;
      const ModelPgon pg = *a_.pgon(&pp, p);
      if (x.gpgon != 0) Line(86, "d", x.gpgon);
      // In the secondary arrays the ids need to rise but may leave gaps: after 7, an id of 9
      // passes, and a following 8 is reported unless the polygon is marked as renumbered.
      if (pg.gpgonId <= runPgon_ && (pg.status & kPgonRenumbered) == 0) {
        Line(85, "ddd", x.gpgon, pg.gpgonId, runPgon_ + 1);
      }
      runPgon_ = pg.gpgonId;
    }
    return;
  }
  for (int32_t p = b.pgonFirst; p <= b.pgonLast && Count(b.pgonFirst, b.pgonLast) > 0; ++p) {
    ModelPgon* pp = nullptr;
    const int32_t seq = a_.pgon(&pp, p)->gpgonId;
    // Base plus index must continue the count, and so must base plus id. If the count stands at 6
    // and a shadow body fills polygons 7 to 10, the next body starts at index 11 with base -4,
    // which gives 7.
    const int64_t want = int64_t{runPgon_} + 1;
    if (int64_t{x.gpgon} + seq != want) Line(81, "ddd", x.gpgon, seq, static_cast<int32_t>(want));
    if (int64_t{x.gpgon} + p != want) Line(82, "ddd", x.gpgon, p, static_cast<int32_t>(want));
    // The count goes on from the number found, not the one wanted, so a single jump is reported
    // once and not again for all that follows.
    runPgon_ = static_cast<int32_t>(int64_t{x.gpgon} + p);
  }
  struct Numbering {
    int32_t first, last, base;
    int32_t* run;
    int16_t item;
  };
  const Numbering more[2] = {{b.pedgFirst, b.pedgLast, x.gpedg, &runPedg_, 83},
                             {b.edgeFirst, b.edgeLast, x.gedge, &runEdge_, 84}};
  for (const Numbering& n : more) {
    for (int32_t j = n.first; j <= n.last && Count(n.first, n.last) > 0; ++j) {
      const int64_t want = int64_t{*n.run} + 1;
      if (int64_t{n.base} + j != want) Line(n.item, "ddd", n.base, j, static_cast<int32_t>(want));
      *n.run = static_cast<int32_t>(int64_t{n.base} + j);
    }
  }
}

void Checker::CheckVectors(const ModelBody& b) {
  for (int32_t n = 1; n <= Count(b.vectFirst, b.vectLast); ++n) {
    if (Stop(false)) return;
    ModelVect* vp = nullptr;
    const ModelVect v = *a_.vect(&vp, b.vectFirst + n - 1);
    const double sq = v.x * v.x + v.y * v.y + v.z * v.z;
    // The negated comparison also catches a length that is not a number. Both limits apply to the
    // squared length, so no root is needed.
    if (!(sq >= kNoLength)) Line(28, "d", n);
    else if (sq < 1.0 - kUnitSlack || sq > 1.0 + kUnitSlack) Line(29, "dg", n, sq);
  }
}

void Checker::CheckPolygons(const ModelBody& b, BodyCounters* c, bool* anySmooth, bool* anyOwnMat) {
  for (int32_t p = 1; p <= Count(b.pgonFirst, b.pgonLast); ++p) {
    if (Stop(false)) return;
    CheckPolygon(b, p, c, anySmooth, anyOwnMat);
  }
}

void Checker::CheckPolygon(const ModelBody& b, int32_t p, BodyCounters* c, bool* anySmooth, bool* anyOwnMat) {
  ModelPgon* pp = nullptr;
  const ModelPgon pg = *a_.pgon(&pp, b.pgonFirst + p - 1);
  const int32_t nPedg = Count(b.pedgFirst, b.pedgLast), nE = Count(b.edgeFirst, b.edgeLast);
  const int32_t nV = Count(b.vertFirst, b.vertLast), nN = Count(b.vectFirst, b.vectLast);
  const bool hasEdges = pg.pedgLast >= pg.pedgFirst;
  if ((pg.status & kPgonSmooth) != 0) *anySmooth = true;
  if (pg.irtxt < 0 || pg.irtxt > nTex_) Line(30, "dd", pg.irtxt, p);
  if (pg.iumat >= 1 && pg.iumat <= nMat_) matUsed_[pg.iumat] = 1;
  else if (!(pg.iumat == 0 && !hasEdges)) Line(31, "dd", static_cast<int32_t>(pg.iumat), p);
  if (b.type != kTypeShadow && pg.iumat != b.iumat) *anyOwnMat = true;
  double normal[3] = {1, 1, 1};
  // ivect is 1-based in the body and negative for a reversed normal. The 64-bit absolute value
  // also holds for the lowest 32-bit number.
  const int64_t vectMag = std::llabs(int64_t{pg.ivect});
  const bool vectOk = vectMag >= 1 && vectMag <= nN;
  if (!vectOk) {
    Line(32, "dd", pg.ivect, p);
  } else {
    c->vectUsed[vectMag - 1] = 1;
    ModelVect* vp = nullptr;
    const ModelVect v = *a_.vect(&vp, b.vectFirst + static_cast<int32_t>(vectMag) - 1);
    normal[0] = v.x, normal[1] = v.y, normal[2] = v.z;
  }
  int32_t count = 0;
  if (hasEdges) {
    // Both ends are reported before leaving, because the entries cannot be read through a bad
    // range. A range that passes also fits into entries_, which has room for all the body's
    // polygon edges.
    bool ok = true;
    if (pg.pedgFirst < 0) Line(33, "dd", pg.pedgFirst, p), ok = false;
    if (pg.pedgLast >= nPedg) Line(34, "dd", pg.pedgLast, p), ok = false;
    if (!ok) return;
    count = pg.pedgLast - pg.pedgFirst + 1;
    for (int32_t k = 0; k < count; ++k) {
      int32_t* ep = nullptr;
      entries_[k] = *a_.pedg(&ep, b.pedgFirst + pg.pedgFirst + k);
      int16_t& uses = c->pedgUse[pg.pedgFirst + k];
      // The count sticks at its highest value instead of wrapping to a negative one.
      if (uses < INT16_MAX) ++uses;
    }
    // A zero separates two contours, so it may stand neither first nor last.
    if (entries_[0] == 0) Line(35, "d", p);
    if (entries_[count - 1] == 0) Line(36, "d", p);
  }
  // The contour walk, with a closing 0 after the last entry.
  bool walkable = vectOk;
  // The contour's first vertex and the end of the entry before (-1: not known, after an entry that
  // could not be followed, so nothing is compared with it).
  int32_t start = -1, prevEnd = -1;
  bool followed = true;
  const double nLen = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  for (int32_t k = 0; k <= count; ++k) {
    if (Stop(false)) return;
    const int32_t entry = k < count ? entries_[k] : 0;
    if (entry == 0) {
      // A contour must end at the vertex where it began. The extra turn at k == count applies this
      // to the last contour, which has no zero after it.
      if (followed && start >= 0 && prevEnd != start) Line(39, "dd", p, k + 1);
      start = prevEnd = -1;
      followed = true;
      continue;
    }
    const int64_t mag = std::llabs(int64_t{entry});
    if (mag > nE) {
      Line(43, "dddd", p, entry, b.edgeFirst, b.edgeLast);
      walkable = followed = false;
      prevEnd = -1;
      continue;
    }
    const int32_t e = static_cast<int32_t>(mag) - 1;
    ++c->edgeUse[e];
    c->edgeDir[e] += entry > 0 ? 1 : -1;
    ModelEdge* edp = nullptr;
    const ModelEdge ed = *a_.edge(&edp, b.edgeFirst + e);
    // The edge names its two polygons from 0, or -1 for none. If neither is this polygon, a free
    // side gives item 38 and two other polygons give 37.
    if (ed.pgon1 != p - 1 && ed.pgon2 != p - 1) {
      if (ed.pgon1 == -1 || ed.pgon2 == -1) Line(38, "dd", p, entry);
      else Line(37, "d", e + 1);
    }
    if (ed.v1 < 0 || ed.v1 >= nV || ed.v2 < 0 || ed.v2 >= nV) {
      // Reported with the edge; its vertices cannot be followed.
      walkable = followed = false;
      prevEnd = -1;
      continue;
    }
    // A negative entry walks the edge backwards. Entries 5 and -8 join if edge 5 ends at the
    // vertex where edge 8 also ends.
    const int32_t from = entry > 0 ? ed.v1 : ed.v2, to = entry > 0 ? ed.v2 : ed.v1;
    if (start < 0) start = from;
    else if (prevEnd >= 0 && from != prevEnd) Line(39, "dd", p, k + 1);
    if (from == to) {
      Line(40, "dd", p, k + 1);
    } else if (SameModelVertex(b.vertFirst + from, b.vertFirst + to, a_.vert) != 0) {
      Line(41, "ddd", p, from + 1, to + 1);
    } else if (vectOk) {
      ModelVert* vp = nullptr;
      const ModelVert va = *a_.vert(&vp, b.vertFirst + from);
      const ModelVert vb = *a_.vert(&vp, b.vertFirst + to);
      const double d[3] = {vb.x - va.x, vb.y - va.y, vb.z - va.z};
      const double sq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      if (sq > kLongEdgeSq && nLen > 0) {
        // The length of the normal is divided out, so a vector already reported as not of unit
        // length does not also upset this test.
        const double cosine = (d[0] * normal[0] + d[1] * normal[1] + d[2] * normal[2]) / (std::sqrt(sq) * nLen);
        if (std::fabs(cosine) > kPlaneCos) Line(42, "dddg", e + 1, k + 1, p, cosine);
      }
    }
    prevEnd = to;
  }
  if ((pg.status & kPgonNotConvex) == 0) {
    if (pg.extra != 0) Line(44, "d", p);
    if (count >= 2) {
      if (entries_[0] == 0 || entries_[1] == 0) {
        Line(45, "d", p);
      } else if (walkable) {
        ModelEdge* edp = nullptr;
        const ModelEdge e1 = *a_.edge(&edp, b.edgeFirst + std::abs(entries_[0]) - 1);
        const ModelEdge e2 = *a_.edge(&edp, b.edgeFirst + std::abs(entries_[1]) - 1);
        const int32_t q0 = b.vertFirst + (entries_[0] > 0 ? e1.v1 : e1.v2);
        const int32_t q1 = b.vertFirst + (entries_[0] > 0 ? e1.v2 : e1.v1);
        const int32_t q1b = b.vertFirst + (entries_[1] > 0 ? e2.v1 : e2.v2);
        const int32_t q2 = b.vertFirst + (entries_[1] > 0 ? e2.v2 : e2.v1);
        // A turn is defined only by three separate points; a repeated one is left to the contour
        // lines above.
        const bool distinct = SameModelVertex(q0, q1, a_.vert) == 0 && SameModelVertex(q1, q2, a_.vert) == 0 &&
                              SameModelVertex(q0, q2, a_.vert) == 0;
        // The plane is passed as an absolute vector number that keeps the sign: vectFirst 51 with
        // ivect -3 gives -53. Only the first corner is tested.
        const int32_t plane = (b.vectFirst - 1 + static_cast<int32_t>(vectMag)) * (pg.ivect < 0 ? -1 : 1);
        if (q1 == q1b && distinct && PlaneTurnSign(plane, q0, q1, q2, a_.vert, a_.vect) > 0) Line(46, "d", p);
      }
    }
  }
  if (walkable && count > 0) {
    // The vector and edge bases are one less because those numbers are 1-based, while vertices
    // count from 0. Results 1 to 4 become items 47 to 50. A contour with an entry that could not
    // be followed is not passed on.
    const int16_t orient = CheckPgonOrient(b.vectFirst - 1, pg.ivect, b.edgeFirst - 1, b.vertFirst, count, entries_,
                                           true, true, a_.edge, a_.vert, a_.vect);
    if (orient >= 1 && orient <= 4) Line(static_cast<int16_t>(46 + orient), "d", p);
  }
}

// Whether polygon pgon (0-based in the body) walks edge (0-based) in either direction.
bool Checker::PolygonListsEdge(const ModelBody& b, int32_t pgon, int32_t edge) {
  ModelPgon* pp = nullptr;
  const ModelPgon pg = *a_.pgon(&pp, b.pgonFirst + pgon);
  const int32_t nPedg = Count(b.pedgFirst, b.pedgLast);
  // A polygon with a bad range has been reported already; here it simply lists no edge.
  if (pg.pedgFirst < 0 || pg.pedgLast >= nPedg) return false;
  for (int32_t j = pg.pedgFirst; j <= pg.pedgLast; ++j) {
    int32_t* ep = nullptr;
    if (std::llabs(int64_t{*a_.pedg(&ep, b.pedgFirst + j)}) == edge + 1) return true;
  }
  return false;
}

void Checker::CheckEdges(const ModelBody& b, BodyCounters* c) {
  const int32_t nE = Count(b.edgeFirst, b.edgeLast), nV = Count(b.vertFirst, b.vertLast);
  const int32_t nP = Count(b.pgonFirst, b.pgonLast);
  const bool closed = (b.status & kBodyClosed) != 0;
  for (int32_t e = 1; e <= nE; ++e) {
    if (Stop(false)) return;
    ModelEdge* ep = nullptr;
    const ModelEdge ed = *a_.edge(&ep, b.edgeFirst + e - 1);
    if ((ed.status & kEdgeDeleted) != 0) continue;
    if (ed.color < 0 || ed.color > kMaxColour) Line(58, "dd", static_cast<int32_t>(ed.color), e);
    if (ed.v1 < 0 || ed.v1 >= nV || ed.v2 < 0 || ed.v2 >= nV) {
      Line(60, "ddd", e, ed.v1 + 1, ed.v2 + 1);
    } else {
      // These counts are what CheckVertices later takes as use of a vertex, so edges that are
      // deleted or have bad vertices add nothing.
      ++c->vertUse[ed.v1];
      ++c->vertUse[ed.v2];
      if (ed.pgon1 == ed.pgon2 && ed.pgon1 >= 0 && ed.pgon1 < nP) Line(59, "dd", ed.pgon1 + 1, e);
    }
    const int32_t sides[2] = {ed.pgon1, ed.pgon2};
    for (int32_t k = 1; k <= 2; ++k) {
      const int32_t pg = sides[k - 1];
      // A side that names a polygon must be confirmed by that polygon's own entries. In a closed
      // body both sides must name one; in an open body -1 is accepted as a free side.
      if (pg >= 0 && pg < nP) {
        if (!PolygonListsEdge(b, pg, e - 1)) Line(61, "ddd", k, pg + 1, e);
      } else if (closed) {
        Line(62, "ddd", k, pg + 1, e);
      } else if (pg != -1) {
        Line(61, "ddd", k, pg + 1, e);
      }
    }
  }
  if (nP > 0) {
    int32_t unused = 0;
    for (int32_t e = 0; e < nE; ++e) {
      unused += c->edgeUse[e] == 0 ? 1 : 0;
      // Three or more walks along one edge are reported in open and closed bodies alike.
      if (c->edgeUse[e] > 2) Line(63, "d", e + 1);
    }
    if (verbose_ && unused > 0) Line(64, "d", unused);
  }
}

void Checker::CheckVertices(const ModelBody& b, const ModelBext& x, BodyCounters* c) {
  const int32_t nV = Count(b.vertFirst, b.vertLast);
  if (b.type != kTypeShadow) {
    for (int32_t r = 0; r < 4; ++r) {
      // A reference is a 1-based vertex number with a sign, 0 meaning none. It counts as a use, so
      // a vertex kept just as a reference point is not called unused.
      const int64_t m = std::llabs(int64_t{x.coorRef[r]});
      if (m == 0) continue;
      if (m > nV) Line(65, "dd", r, x.coorRef[r]);
      else ++c->vertUse[m - 1];
    }
  }
  // In a body without edges the count would call nearly every vertex unused, so it is left out.
  if (Count(b.edgeFirst, b.edgeLast) > 0) {
    int32_t unused = 0;
    for (int32_t v = 0; v < nV; ++v) unused += c->vertUse[v] == 0 ? 1 : 0;
    if (unused > 0) Line(66, "d", unused);
  }
  if (nV == 0) return;
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int32_t v = 0; v < nV; ++v) {
    if (Stop(false)) return;
    ModelVert* vp = nullptr;
    const ModelVert p = *a_.vert(&vp, b.vertFirst + v);
    const double xyz[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) lo[k] = std::fmin(lo[k], xyz[k]), hi[k] = std::fmax(hi[k], xyz[k]);
  }
  for (int k = 0; k < 3; ++k) {
    const double boxLo = b.box[k], boxHi = b.box[k + 3];
    // For vertices from 0 to 5 in x, a box of 0..5.05 passes, 0..4.9 writes item 67 for being too
    // small and 0..5.2 writes 68 for being too large. The items for y are 69 and 70, for z 71 and
    // 72.
    if (!(boxLo <= lo[k] + kBoxInside && boxHi >= hi[k] - kBoxInside)) Line(static_cast<int16_t>(67 + 2 * k), "");
    if (boxLo < lo[k] - kBoxSlack || boxHi > hi[k] + kBoxSlack) Line(static_cast<int16_t>(68 + 2 * k), "");
  }
}

void Checker::CheckRepeatedVectors(const ModelBody& b) {
  const int32_t nN = Count(b.vectFirst, b.vectLast);
  for (int32_t n = 1; n < nN; ++n) {
    if (Stop(false)) return;
    ModelVect* vp = nullptr;
    const ModelVect v = *a_.vect(&vp, b.vectFirst + n - 1);
    // n is 1-based, so vectFirst + n is the vector after this one. Searching forward only keeps a
    // vector from finding itself.
    const int32_t found = m3d::FindVect3D(b.vectFirst + n, b.vectFirst + n, b.vectLast, v.x, v.y, v.z, a_.current);
    if (found > 0) Line(73, "dd", n, found);
  }
}

}  // namespace

void CheckModel3D(ModelCheckTextProc getText, ModelCheckLineProc putLine, ModelCheckBreakProc isInterrupted,
                  bool verbose) {
  // All three callbacks are required; with one missing nothing is checked or written.
  if (getText == nullptr || putLine == nullptr || isInterrupted == nullptr) return;
  Checker checker(getText, putLine, isInterrupted, verbose);
  checker.Run();
}

void CheckModel3DCmd() {
  BeginInterruptible(true);
  // The verbose notes are switched on by an environment option above 3.
  CheckModel3D(GetIndStr, PutReportLine, CheckInterrupt, GetEnvOption() > 3);
  EndInterruptible(false);
}
