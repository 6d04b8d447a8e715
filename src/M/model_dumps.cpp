/*
 * Writes the 3D model as report lines: memory statistics, a filtered dump body by body, and the
 * texture, fill and material lists. A line is put together from numbered items of one format list,
 * in DumpReportLine or its one-item shortcut PutItem. The body dump goes from DumpModel3D through
 * DumpBody to DumpPolygons and DumpCpols, reading through one table of accessors and counts chosen
 * before the loop. A body's ranges are compared with those counts before its records are read. The
 * level sets how much detail is printed, and the filter stays in file-level state between dumps.
 */
#include "M/model_dumps.h"

#include <cstring>
#include <string>

#include "M/dump_filter_dlg.h"
#include "M/store/env_record.h"
#include "M/store/hidden_line_arrays.h"
#include "M/store/body_ranges.h"
#include "M/store/model_access.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_materials.h"
#include "M/store/model_store.h"
#include "M/store/view_arrays.h"
#include "M/store/model_textures.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/report_lines.h"
#include "base/string_lists.h"
#include "base/user_break.h"
#include "M/store/view3d_access.h"

namespace {

// Add cuts the collected text at this length, so a list of numbers has to be wrapped well before
// it.
constexpr size_t kLineMax = 255;
// Where a list of numbers is continued on a new line.
constexpr size_t kWrapAt = 200;

// Record sizes shown by the statistics.
constexpr int32_t kBodyBytes = 76, kUBodyBytes = 64, kPgonBytes = 28, kUPgonBytes = 56, kPedgBytes = 4;
constexpr int32_t kEdgeBytes = 20, kUEdgeBytes = 2, kHEdgeBytes = 16, kVertBytes = 24, kUVertBytes = 24;
constexpr int32_t kHVertBytes = 32, kVectBytes = 24, kBextBytes = 36, kHPgonBytes = 88, kHPverBytes = 24;
constexpr int32_t kLightBytes = 64, kULightBytes = 40, kRtxtBytes = 60, kUfilBytes = 44, kUmatBytes = 100;

constexpr int16_t kTypePlaceholder = m3d::kTypePlaceholder;
constexpr int16_t kTextureNoPixels = 0x20;
constexpr int16_t kSlotShadowSun = 12, kSlotShadowLines = 14, kSlotShadowLamps = 15;
constexpr int16_t kSlotPresent = 0xC;

// The dump filter, kept from one dump to the next; made at the first dump.
DumpFilter gFilter{};
bool gFilterMade = false;

// One report line, built from items of the format list.
class DumpReportLine {
 public:
  // Appends item formatted with its values (kinds as FormatFitting takes them).
  template <typename... A>
  DumpReportLine& Add(int16_t item, const char* kinds, A... values) {
    // Zeroed before the call and terminated after it, so the format is a valid C string whatever
    // the call leaves in the buffer.
    char format[256] = {};
    GetStrfText(format, kModelReportFormats, item);
    format[255] = 0;
    char out[256];
    FormatFitting(out, format, kinds, values...);
    text_ += out;
    // The limit holds for the whole line, not for one item: what a later item adds beyond 255
    // characters is dropped.
    if (text_.size() > kLineMax) text_.resize(kLineMax);
    return *this;
  }
  size_t Size() const { return text_.size(); }
  // Emptying the text after output lets one object build several lines in turn, as
  // ReportArrayCounts and DumpCpols do.
  void Put() {
    PutReportLine(text_.c_str());
    text_.clear();
  }

 private:
  std::string text_;
};

// In the calls here "d" goes with a 32-bit integer, "g" with a double and "s" with a C string. The
// values travel as variadic template arguments, so callers widen narrower fields themselves to
// match the letters.
template <typename... A>
void PutItem(int16_t item, const char* kinds, A... values) {
  DumpReportLine().Add(item, kinds, values...).Put();
}

void PutEmpty() { PutReportLine(""); }

// Both ends belong to the range: 5 to 7 gives 3. A last below first, such as 5 to 4, is how an
// empty range is stored and gives 0, so loops up to this count do not run.
int32_t Count(int32_t first, int32_t last) { return last >= first ? last - first + 1 : 0; }

// A count times a record size, held within 32 bits.
int32_t Bytes(int32_t count, int32_t size) {
  // The product is formed in 64 bits because it can pass the 32-bit limit: 30,000,000 records of
  // 76 bytes are 2,280,000,000, which is reported as 2,147,483,647.
  const int64_t n = int64_t{count} * size;
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// The dumps read the current arrays while the model's projection holds, the primary ones after it
// failed.
bool UseCurrent() { return !m3d::TestModelFlags(m3d::kModelProjFailed); }

// The byte sizes of the pixels of the textures that still hold them.
int32_t TexturePixBytes() {
  int64_t sum = 0;
  for (int32_t i = 1; i <= m3d::GetRTXTNum(); ++i) {
    const m3d::RtxtRec* r = m3d::GetRtxtRec(i);
    if (r != nullptr && (r->status & kTextureNoPixels) == 0 && r->pixels != nullptr) sum += GetHdlSize(r->pixels);
  }
  return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

// The two tests are independent switches. With mask 6, status 7 passes the all-bits test and fails
// the no-bits test, status 1 does the reverse, and status 2 fails both because just one of the two
// mask bits is set. With both switches on, a nonzero mask lets nothing through.
bool StatusPasses(uint16_t status, int32_t mask, int16_t allBits, int16_t noBits) {
  const uint32_t m = static_cast<uint32_t>(mask);
  if (allBits != 0 && (status & m) != m) return false;
  if (noBits != 0 && (status & m) != 0) return false;
  return true;
}

// A criterion whose switch is 0 is ignored; those switched on must hold together. Ranges include
// both ends, and i is the body's number in the model, counted from 1.
bool BodyPasses(const DumpFilter& f, int32_t i, const ModelBody& b) {
  if (f.bodyRangeOn != 0 && (i < f.firstBody || i > f.lastBody)) return false;
  if (f.typeRangeOn != 0 && (b.type < f.firstType || b.type > f.lastType)) return false;
  if (f.bodyStatusOn != 0 && !StatusPasses(b.status, f.bodyMask, f.bodyAllBits, f.bodyNoBits)) return false;
  if (f.bodyMaterialOn != 0 && b.iumat != f.bodyMaterial) return false;
  return true;
}

// Here p is the polygon's number within its body, counted from 1, so one polygon range applies
// afresh to each dumped body.
bool PgonPasses(const DumpFilter& f, int32_t p, const ModelPgon& pg) {
  if (f.pgonRangeOn != 0 && (p < f.firstPgon || p > f.lastPgon)) return false;
  if (f.pgonStatusOn != 0 && !StatusPasses(pg.status, f.pgonMask, f.pgonAllBits, f.pgonNoBits)) return false;
  if (f.pgonMaterialOn != 0 && pg.iumat != f.pgonMaterial) return false;
  return true;
}

// The arrays a dump reads.
struct DumpArrays {
  // An accessor gets the address of a caller's pointer variable and an index counted from 1. The
  // dump routines copy the record out at once, so they do not depend on the returned pointer
  // staying valid over later calls.
  GetBodyProc body;
  ModelBext* (*bext)(ModelBext**, int32_t);
  GetPgonProc pgon;
  GetPedgProc pedg;
  GetEdgeProc edge;
  GetVertProc vert;
  GetVectProc vect;
  // Upper limits for the accessors above. The number of bodies is not held here; DumpModel3D takes
  // it separately, by the same choice between current and primary arrays.
  int32_t nBext, nPgon, nPedg, nEdge, nVert, nVect;
};

// Accessors and counts must come from the same set of arrays: with counts of the other set,
// PutRange would approve indices that these accessors cannot serve.
DumpArrays ArraysOfDump(bool current) {
  if (current) {
    // This array may be absent. Its count is then 0, and DumpBody and DumpCoorLine fall back to a
    // default record instead of reading one.
    const BigArray* bext = m3d::CurArr(m3d::kArrBext);
    return {GetCurBody, m3d::GetCurBext, GetCurPgon, GetCurPedg, GetCurEdge, GetCurVert, GetCurVect,
            bext != nullptr ? bext->count : 0, GetCurPgonNum(), GetCurPedgNum(), GetCurEdgeNum(),
            GetCurVertNum(), GetCurVectNum()};
  }
  return {GetBody, GetBext, GetPgon, GetPedg, GetEdge, GetVert, GetVect,
          GetBextNum(), GetPgonNum(), GetPedgNum(), GetEdgeNum(), GetVertNum(), GetVectNum()};
}

// Whether a non-empty range lies inside its array; an empty range is inside.
bool RangeInside(int32_t first, int32_t last, int32_t count) {
  // With 10 records, 8 to 10 is inside, while 8 to 11 and 0 to 3 are not. An empty pair such as 11
  // to 10 is accepted although its start lies past the end, because nothing will be read through
  // it.
  return Count(first, last) == 0 || (first >= 1 && last <= count);
}

// The range line of an array; false (after the error line) when the range lies outside the array.
bool PutRange(int16_t item, int32_t first, int32_t last, int32_t count) {
  // The numbers are printed before they are judged, so a bad range can be read in the report above
  // its error line. Callers loop over the range only after a true result.
  PutItem(item, "dd", first, last);
  if (RangeInside(first, last, count)) return true;
  PutItem(110, "");
  return false;
}

void DumpCoorLine(const DumpArrays& a, int32_t i) {
  ModelBext* xp = nullptr;
  // A body number past the end of this array still gets its line, filled from a default record.
  const ModelBext x = i <= a.nBext ? *a.bext(&xp, i) : ModelBext{};
  DumpReportLine line;
  line.Add(71, "ddddd", static_cast<int32_t>(x.wrap), x.coorRef[0], x.coorRef[1], x.coorRef[2], x.coorRef[3]);
  // While secondary arrays exist, the values of the primary record are added to the same line, so
  // the two can be compared.
  if (HasSecondaryArrays() && i <= GetBextNum()) {
    const ModelBext p = *GetBext(&xp, i);
    line.Add(72, "ddddd", static_cast<int32_t>(p.wrap), p.coorRef[0], p.coorRef[1], p.coorRef[2], p.coorRef[3]);
  }
  line.Put();
}

// The polygons of a body, each with its polygon edges.
void DumpPolygons(const DumpArrays& a, const DumpFilter& f, const ModelBody& b, const ModelBext& x, int16_t level) {
  // The caller must have checked the body's polygon and polygon edge ranges, since both are used
  // as they stand from here on. This count is the limit for the offsets stored in the polygons.
  const int32_t nPedg = Count(b.pedgFirst, b.pedgLast);
  for (int32_t p = 1; p <= Count(b.pgonFirst, b.pgonLast); ++p) {
    if (CheckInterrupt(false)) return;
    ModelPgon* pp = nullptr;
    const ModelPgon pg = *a.pgon(&pp, b.pgonFirst + p - 1);
    if (!PgonPasses(f, p, pg)) continue;
    // A polygon stores its edge range as offsets from 0 within the body. With the body's range
    // starting at 101, offsets 4 to 7 are shown as 105 to 108.
    const int32_t first = b.pedgFirst + pg.pedgFirst, last = b.pedgFirst + pg.pedgLast;
    if (level > 3) {
      // The number across the model is the body's base plus the polygon's own id: base 200 and id
      // 3 give 203. An id below 1 means there is none and shows as 0.
      const int32_t global = pg.gpgonId < 1 ? 0 : x.gpgon + pg.gpgonId;
      PutItem(84, "dddddddd", p, first, last, static_cast<int32_t>(pg.status), pg.ivect,
              static_cast<int32_t>(pg.iumat), pg.irtxt, global);
    } else {
      PutItem(85, "ddddddd", p, first, last, static_cast<int32_t>(pg.status), pg.ivect,
              static_cast<int32_t>(pg.iumat), pg.irtxt);
    }
    // A polygon without edges is not an error and gets no further line here. A non-empty range
    // must stay within the body's own polygon edges, which is stricter than staying within the
    // array.
    if (pg.pedgLast >= pg.pedgFirst) {
      if (pg.pedgFirst < 0 || pg.pedgLast >= nPedg) {
        PutItem(110, "");
      } else {
        for (int32_t j = pg.pedgFirst; j <= pg.pedgLast; ++j) {
          if (CheckInterrupt(false)) return;
          int32_t* ep = nullptr;
          PutItem(87, "dd", j + 1, *a.pedg(&ep, b.pedgFirst + j));
        }
      }
    }
    // This runs even when the edge range was bad, as the contour list is held separately and does
    // its own checks. A null handle prints nothing.
    if (level > 3) DumpCpols(m3d::GetPgonExtra(pg.extra));
  }
}

void DumpBody(const DumpArrays& a, const DumpFilter& f, int32_t i, const ModelBody& b, int16_t level) {
  ModelBext* xp = nullptr;
  const ModelBext x = i <= a.nBext ? *a.bext(&xp, i) : ModelBext{};
  PutItem(56, "");
  DumpReportLine head;
  head.Add(57, "d", i);
  if (level > 1) {
    // Shadow bodies have a format of their own, with the values in another order and without the
    // type, so the arguments cannot be shared with the general case.
    if (b.type == m3d::kTypeShadow) {
      head.Add(59, "dddd", static_cast<int32_t>(b.status), b.irtxt, static_cast<int32_t>(b.iumat),
               static_cast<int32_t>(b.color));
    } else {
      head.Add(58, "dddd", static_cast<int32_t>(b.status), static_cast<int32_t>(b.type),
               static_cast<int32_t>(b.color), static_cast<int32_t>(b.iumat));
      if (b.irtxt != 0) head.Add(60, "d", b.irtxt);
      else head.Add(61, "");
    }
  }
  head.Put();
  if (level > 1) PutItem(64, "ddd", x.gpgon, x.gpedg, x.gedge);
  PutItem(65, "");
  // PutRange stands first in the condition on purpose: its range line, and the error line if
  // needed, must appear at low levels too. With the level tested first they would be lost below
  // level 3. The same holds for the sections that follow.
  if (PutRange(66, b.vertFirst, b.vertLast, a.nVert) && level > 2) {
    for (int32_t n = 1; n <= Count(b.vertFirst, b.vertLast); ++n) {
      if (CheckInterrupt(false)) return;
      ModelVert* vp = nullptr;
      // The printed number n counts from 1 within the body, while the array index is first + n -
      // 1: with a range from 21, vertex 1 is record 21.
      const ModelVert v = *a.vert(&vp, b.vertFirst + n - 1);
      PutItem(69, "dggg", n, v.x, v.y, v.z);
    }
  }
  if (level > 3 && b.type != kTypePlaceholder && b.type != m3d::kTypeShadow && b.type != m3d::kTypeNoBox) {
    DumpCoorLine(a, i);
  }
  if (PutRange(73, b.vectFirst, b.vectLast, a.nVect) && level > 2) {
    for (int32_t n = 1; n <= Count(b.vectFirst, b.vectLast); ++n) {
      if (CheckInterrupt(false)) return;
      ModelVect* vp = nullptr;
      const ModelVect v = *a.vect(&vp, b.vectFirst + n - 1);
      PutItem(69, "dggg", n, v.x, v.y, v.z);
    }
  }
  if (PutRange(74, b.edgeFirst, b.edgeLast, a.nEdge) && level > 2) {
    for (int32_t n = 1; n <= Count(b.edgeFirst, b.edgeLast); ++n) {
      if (CheckInterrupt(false)) return;
      ModelEdge* ep = nullptr;
      // The vertex and polygon references of an edge count from 0 and are printed one higher, in
      // line with the numbering of the lists: a stored 0 shows as 1, and -1 shows as 0.
      const ModelEdge e = *a.edge(&ep, b.edgeFirst + n - 1);
      // The last value is the edge's class among the projected records, which the model does not keep.
      PutItem(76, "dddddddd", n, e.v1 + 1, e.v2 + 1, e.pgon1 + 1, e.pgon2 + 1, static_cast<int32_t>(e.status),
              static_cast<int32_t>(e.color), 0);
    }
  }
  // The result is kept instead of being tested inside the next condition, so the polygon range
  // line is printed even after a bad edge range. Polygons are listed only when both ranges hold,
  // because DumpPolygons reads through both.
  const bool pedgsInside = PutRange(81, b.pedgFirst, b.pedgLast, a.nPedg);
  if (PutRange(82, b.pgonFirst, b.pgonLast, a.nPgon) && pedgsInside && level > 2) DumpPolygons(a, f, b, x, level);
}

void DumpLights(int16_t level) {
  const int32_t n = m3d::GetLGHTNum();
  PutItem(56, "");
  PutItem(88, "d", n);
  for (int32_t i = 1; i <= n; ++i) {
    if (CheckInterrupt(false)) return;
    const m3d::LightRec* l = m3d::GetLGHT(i);
    // A missing record leaves a gap in the printed numbers; the lights after it keep their own.
    if (l == nullptr) continue;
    PutItem(89, "ddddd", i, static_cast<int32_t>(l->type), static_cast<int32_t>(l->red),
            static_cast<int32_t>(l->green), static_cast<int32_t>(l->blue));
    if (level > 2) {
      PutItem(90, "gggggg", double{l->pos[0]}, double{l->pos[1]}, double{l->pos[2]}, double{l->dir[0]},
              double{l->dir[1]}, double{l->dir[2]});
      PutItem(91, "ggggggg", double{l->radius}, double{l->cosInner}, double{l->cosOuter}, double{l->angleFalloff},
              double{l->distance}, double{l->distance2}, double{l->distFalloff});
    }
  }
}

// The lines of model material i: its colour and name, and (level 3 and up) where it came from and
// its surface factors, fill and texture.
void DumpMaterial(int32_t i, int16_t level) {
  const m3d::UmatRec* r = m3d::GetUMAT(nullptr, i);
  if (r == nullptr) return;
  // Copied before the name is fetched, so the record pointer is not used after another call into
  // the model store.
  const m3d::UmatRec m = *r;
  char name[32] = {};
  m3d::GetUMatName(static_cast<int16_t>(i), name);
  name[31] = 0;
  DumpReportLine line;
  line.Add(102, "dddds", i, static_cast<int32_t>(m.red), static_cast<int32_t>(m.green),
           static_cast<int32_t>(m.blue), name);
  if (level > 2) line.Add(103, "d", static_cast<int32_t>(m.genfrom));
  line.Put();
  if (level > 2) {
    // The factors are stored in hundredths: 75 prints as 0.75. The divisor is a double, as the "g"
    // format needs and so that the fraction survives.
    PutItem(104, "ggggggdd", m.ka / 100.0, m.kd / 100.0, m.ks / 100.0, m.kt / 100.0, m.transpAtten / 100.0,
            m.shine / 100.0, static_cast<int32_t>(m.fill), m.rtxt);
  }
}

// The line of model fill i: status, the attribute it came from, its range in FIDES and its name.
void DumpFill(int32_t i) {
  const m3d::UfilRec* r = m3d::GetUFIL(nullptr, i);
  if (r == nullptr) return;
  char name[32] = {};
  // One byte less than the buffer is copied into zeroed memory, so the name ends with a zero even
  // when it fills its field.
  std::memcpy(name, r->name, sizeof name - 1);
  // The end is inclusive: start 10 and length 5 give 14. A start of 0 or less means no data, and
  // the end is shown as 0.
  const int32_t last = r->dataStart > 0 ? r->dataStart + r->dataLength - 1 : 0;
  PutItem(99, "ddddds", i, static_cast<int32_t>(r->status), static_cast<int32_t>(r->source), r->dataStart, last,
          name);
}

}  // namespace

void InitDumpFilter(DumpFilter* filter, int32_t bodies) {
  *filter = DumpFilter{};
  filter->firstBody = 1;
  filter->lastBody = bodies;
  filter->firstPgon = 1;
  filter->lastPgon = 1;
  filter->firstType = 0;
  filter->lastType = 32767;
  // The mask is held twice, as text and as a number. Both must be set to the same value, here
  // hexadecimal ffff.
  std::strcpy(filter->bodyMaskText, "ffff");
  std::strcpy(filter->pgonMaskText, "ffff");
  filter->bodyMask = filter->pgonMask = 0xFFFF;
  // With these defaults, switching a status criterion on lets through just the records that have
  // all 16 bits set, until the mask is narrowed.
  filter->bodyAllBits = filter->pgonAllBits = 1;
  filter->bodyNoBits = filter->pgonNoBits = 0;
  filter->bodyMaterial = filter->pgonMaterial = 1;
}

// The sizes are the counts times the record sizes given at the top of the file, not the sizes of
// allocated blocks. With extended set, the sizes of the companion records join the same lines.
void ReportArrayCounts(bool extended) {
  const int32_t nUPgon = m3d::GetUPgonNum(), nUEdge = m3d::GetUEdgeNum(), nHEdge = m3d::GetHEdgeNum();
  const int32_t nUVert = m3d::GetUVertNum(), nHVert = m3d::GetHVertNum();
  const int32_t bodies = GetBodyNum();
  // Four lines are built in this one object, which works because each Put leaves it empty. Without
  // a Put in between, two lines would run together.
  DumpReportLine line;
  line.Add(3, "ddd", bodies, Bytes(bodies, kBodyBytes), Bytes(bodies, kBextBytes));
  if (extended) line.Add(112, "d", Bytes(bodies, kUBodyBytes));
  line.Put();
  const int32_t pgons = GetCurPgonNum();
  line.Add(4, "dd", pgons, Bytes(pgons, kPgonBytes));
  if (extended) line.Add(111, "").Add(113, "d", Bytes(nUPgon, kUPgonBytes));
  line.Put();
  PutItem(5, "dd", GetCurPedgNum(), Bytes(GetCurPedgNum(), kPedgBytes));
  const int32_t edges = GetCurEdgeNum();
  line.Add(6, "dd", edges, Bytes(edges, kEdgeBytes));
  if (extended) line.Add(111, "").Add(114, "ddd", Bytes(nUEdge, kUEdgeBytes), nHEdge, Bytes(nHEdge, kHEdgeBytes));
  line.Put();
  const int32_t verts = GetCurVertNum();
  line.Add(7, "dd", verts, Bytes(verts, kVertBytes));
  if (extended) line.Add(111, "").Add(115, "ddd", Bytes(nUVert, kUVertBytes), nHVert, Bytes(nHVert, kHVertBytes));
  line.Put();
  PutItem(8, "dd", GetCurVectNum(), Bytes(GetCurVectNum(), kVectBytes));
}

void ReportModelMemory(int16_t level) {
  const int32_t nHPgon = m3d::GetHPgonNum(), nHPver = m3d::GetHPverNum(), nFills = m3d::GetUFILNum(),
                nFides = m3d::GetFIDESNum();
  PutItem(2, "");
  ReportArrayCounts(true);
  PutItem(9, "dd", nHPgon, Bytes(nHPgon, kHPgonBytes));
  PutItem(11, "dd", nHPver, Bytes(nHPver, kHPverBytes));
  const int32_t lights = m3d::GetLGHTNum(), textures = m3d::GetRTXTNum(), materials = GetUMATNum();
  PutItem(12, "ddd", lights, Bytes(lights, kLightBytes), Bytes(lights, kULightBytes));
  PutItem(13, "dd", textures, Bytes(textures, kRtxtBytes));
  PutItem(14, "dd", nFills, Bytes(nFills, kUfilBytes));
  PutItem(15, "dd", materials, Bytes(materials, kUmatBytes));
  PutItem(16, "d", nFides);
  PutEmpty();
  if (level > 3) {
    PutItem(17, "");
    PutItem(18, "dd", kBodyBytes, kUBodyBytes);
    PutItem(19, "dd", kPgonBytes, kUPgonBytes);
    PutItem(20, "d", kPedgBytes);
    PutItem(21, "ddd", kEdgeBytes, kUEdgeBytes, kHEdgeBytes);
    PutItem(22, "ddd", kVertBytes, kUVertBytes, kHVertBytes);
    PutItem(23, "d", kVectBytes);
    PutItem(24, "d", kBextBytes);
    PutItem(25, "d", kHPgonBytes);
    PutItem(27, "d", kHPverBytes);
    PutItem(28, "dd", kLightBytes, kULightBytes);
    PutItem(29, "d", kRtxtBytes);
    PutItem(30, "d", kUfilBytes);
    PutItem(31, "d", kUmatBytes);
  }
  PutItem(17, "");
  const bool secondary = HasSecondaryArrays();
  // From here on the byte figures are asked from the stores and handles, not added up from the
  // table above, so the two need not agree.
  const int32_t model = m3d::ModelDataBytes();
  const int32_t second = secondary ? m3d::CurModelDataBytes() : 0;
  const int32_t projected = m3d::GetViewArrBytes();
  const int32_t cpols = GetCpolsSize(), pixels = TexturePixBytes();
  PutEmpty();
  PutItem(32, "d", model);
  if (secondary) PutItem(33, "d", second);
  PutItem(34, "d", projected);
  if (cpols > 0) PutItem(35, "d", cpols);
  if (pixels > 0) PutItem(36, "d", pixels);
  PutItem(37, "");
  // The first term is widened so that the whole sum runs in 64 bits; five 32-bit parts could
  // overflow otherwise. Parts whose line was left out are 0 and change nothing.
  const int64_t total = int64_t{model} + second + projected + cpols + pixels;
  PutItem(38, "d", total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total));
  PutItem(2, "");
}

void DumpModel3D(const DumpFilter* filter, int16_t level) {
  if (filter == nullptr) return;
  const int16_t index = m3d::GetCurModelIndex();
  // Index 0, 1 or 2 selects item 41, 42 or 43; any other index gets the general item 44.
  PutItem(index >= 0 && index <= 2 ? static_cast<int16_t>(41 + index) : 44, "");
  const bool current = UseCurrent();
  if (level > 3) {
    double box[6];
    // The call returns its values in pairs, and the argument order sorts them: the first of each
    // pair goes to places 0 to 2, the second to places 3 to 5. The loop below can then print one
    // triple per line, starting at 3 * k.
    m3d::GetModelBox(&box[0], &box[3], &box[1], &box[4], &box[2], &box[5]);
    double limits[6];
    m3d::GetModelLimits(limits);
    for (int k = 0; k < 2; ++k) {
      DumpReportLine line;
      line.Add(static_cast<int16_t>(45 + k), "ggg", box[3 * k], box[3 * k + 1], box[3 * k + 2]);
      if (current) line.Add(47, "ggg", limits[3 * k], limits[3 * k + 1], limits[3 * k + 2]);
      line.Put();
    }
  }
  if (current) {
    PutItem(HasSecondaryArrays() ? 48 : 49, "");
    // Either of the two bits in the mask is enough for the slot to count as present.
    const bool sun = (m3d::GetModelSlot(kSlotShadowSun) & kSlotPresent) != 0;
    const bool lamps = (m3d::GetModelSlot(kSlotShadowLamps) & kSlotPresent) != 0;
    if (sun || lamps) {
      PutItem(50, "");
      if (sun) PutItem(51, "");
      if (lamps) PutItem(52, "");
    }
    if ((m3d::GetModelSlot(kSlotShadowLines) & kSlotPresent) != 0) PutItem(53, "");
  } else {
    PutItem(54, "");
  }
  BeginInterruptible(true);
  PutItem(55, "");
  const DumpArrays arrays = ArraysOfDump(current);
  const int32_t bodies = current ? GetCurBodyNum() : GetBodyNum();
  for (int32_t i = 1; i <= bodies; ++i) {
    // The loop is left with break, not return, so that EndInterruptible is still reached and
    // matches the BeginInterruptible above. The inner loops test with false and return, which
    // gives up the rest of one body; this test then decides before the next.
    if (CheckInterrupt(true)) break;
    ModelBody* bp = nullptr;
    const ModelBody b = *arrays.body(&bp, i);
    if (!BodyPasses(*filter, i, b)) continue;
    DumpBody(arrays, *filter, i, b, level);
  }
  EndInterruptible(false);
  if (level > 1) DumpLights(level);
  PutItem(2, "");
}

// The block is a row of 32-bit integers: minus the number of contours, then for each contour minus
// its length followed by its entries. For example -2, -3, 0, 1, 2, -1, 4 holds two contours,
// printed as 1 2 3 and 5, since entries count from 0.
void DumpCpols(tb::Handle cpols) {
  if (cpols == nullptr || *cpols == nullptr) return;
  const int32_t n = GetHdlSize(cpols) / 4;
  if (n < 1) return;
  // Reads through the handle afresh each time, so no pointer into the block is held while report
  // lines are written. Copying the bytes avoids any demand on alignment.
  auto value = [&](int32_t k) {
    int32_t v = 0;
    std::memcpy(&v, *cpols + 4 * k, 4);
    return v;
  };
  const int32_t contours = -value(0);
  PutItem(107, "d", contours);
  if (contours < 0) {
    PutItem(110, "");
    return;
  }
  int32_t at = 1;
  for (int32_t c = 1; c <= contours; ++c) {
    // A position at or past the end becomes -1 and is caught by the next test, so a contour count
    // that is too high ends with the error line. The length must also fit the entries left: with 7
    // values and the length at position 5, one entry remains.
    const int32_t length = at < n ? -value(at) : -1;
    if (length < 0 || length > n - at - 1) {
      PutItem(110, "");
      return;
    }
    DumpReportLine line;
    // The first entry belongs to the contour's opening item, so the loop below starts at 1. An
    // empty contour shows 0 there, which no valid entry can produce.
    line.Add(108, "dd", c, length > 0 ? value(at + 1) + 1 : 0);
    for (int32_t k = 1; k < length; ++k) {
      // Tested before the next number is added: a line goes out once it passes 200 characters,
      // leaving room below the 255 at which Add would cut.
      if (line.Size() > kWrapAt) {
        line.Put();
        line.Add(111, "");
      }
      line.Add(109, "d", value(at + 1 + k) + 1);
    }
    line.Put();
    // Steps over the length value and its entries to the next contour: from position 1 with length
    // 3 to position 5.
    at += length + 1;
  }
}

void DumpModelLists(int16_t level) {
  const int32_t nFills = m3d::GetUFILNum(), nFides = m3d::GetFIDESNum();
  BeginInterruptible(true);
  const int32_t textures = m3d::GetRTXTNum();
  PutItem(96, "d", textures);
  // The level is part of the loop condition, so the count above is printed at any level and the
  // entries from level 3 up. The fills work the same way, while materials are listed at every
  // level.
  for (int32_t i = 1; i <= textures && level > 2; ++i) {
    if (CheckInterrupt(false)) break;
    const m3d::RtxtRec* r = m3d::GetRtxtRec(i);
    if (r == nullptr) continue;
    char name[64] = {};
    // The name starts with a length byte. It is capped at 63, so the last byte of the zeroed
    // buffer stays as the terminator.
    const size_t len = r->picture.name[0] < sizeof name ? r->picture.name[0] : sizeof name - 1;
    std::memcpy(name, r->picture.name + 1, len);
    PutItem(97, "dddddggs", i, static_cast<int32_t>(r->status), static_cast<int32_t>(r->pixelWidth),
            static_cast<int32_t>(r->pixelHeight), r->pixels != nullptr ? GetHdlSize(r->pixels) : 0, double{r->width},
            double{r->height}, name);
  }
  PutItem(56, "");
  PutItem(98, "d", nFills);
  for (int32_t i = 1; i <= nFills && level > 2; ++i) {
    if (CheckInterrupt(false)) break;
    DumpFill(i);
  }
  const int32_t materials = GetUMATNum();
  PutItem(101, "d", materials);
  for (int32_t i = 1; i <= materials; ++i) {
    if (CheckInterrupt(false)) break;
    DumpMaterial(i, level);
  }
  if (level > 2) {
    PutItem(56, "");
    PutItem(105, "d", nFides);
  }
  PutItem(2, "");
  EndInterruptible(false);
}

int32_t GetCpolsSize() {
  int64_t sum = 0;
  const int32_t n = GetCurPgonNum();
  // Set for the whole array before the loop reads it, and skipped for an empty array, where 1 to 0
  // would be no range.
  if (n > 0) m3d::SetCurPgonRange(1, n, 1);
  for (int32_t i = 1; i <= n; ++i) {
    ModelPgon* pp = nullptr;
    const int32_t extra = GetCurPgon(&pp, i)->extra;
    // An extra of 0 means that the polygon has no contour list, so no handle is looked up.
    if (extra == 0) continue;
    tb::Handle h = m3d::GetPgonExtra(extra);
    if (h != nullptr && *h != nullptr) sum += GetHdlSize(h);
  }
  return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

void ReportModelMemoryCmd() { ReportModelMemory(GetEnvOption()); }

void DumpModel3DCmd() {
  // The defaults are set once, with the body count of that moment as the last body. Later calls
  // open the dialog with the settings left by the one before.
  if (!gFilterMade) {
    InitDumpFilter(&gFilter, GetBodyNum());
    gFilterMade = true;
  }
  // Nothing is written when the dialog returns false.
  if (DumpFilterDialog(&gFilter)) DumpModel3D(&gFilter, GetEnvOption());
}

void DumpModelListsCmd() { DumpModelLists(GetEnvOption()); }
