/*
 * Turns stored model section bytes into vectors of records and writes the current model back in
 * the same layout. File reads load the whole section into memory and end in the same parser as
 * byte input, and a failed read leaves the result empty. Sharing runs on parsed data: it points
 * repeated bodies at one set of items and then drops the spare ones, so ranges, arrays and counts
 * have to change together. Body ranges are 1-based with both ends included, so item i sits at
 * vector index i - 1.
 */
#include "scripthost/model_section.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "M/store/model_lists.h"
#include "M/store/model_store.h"
#include "base/fail_code.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/files.h"

namespace {

constexpr int32_t kVersion = 4012;
constexpr int32_t kVersionFloats = 4008;
// The id takes bytes 66 and 67, which lie inside both the 70-byte and the 100-byte material
// record, so one offset serves both versions.
constexpr int32_t kMaterialIdOffset = 66;

// A bounded read position over bytes it does not own. A step that would pass the end, or a
// negative length, answers false and moves nothing.
struct Cursor {
  const unsigned char* at;
  int64_t left;
  bool Take(void* dst, int64_t n) {
    if (n < 0 || n > left) return false;
    // An empty vector may hand over a null data pointer, so a copy of no bytes is left out.
    if (n > 0) std::memcpy(dst, at, static_cast<size_t>(n));
    at += n;
    left -= n;
    return true;
  }
  bool Skip(int64_t n) {
    if (n < 0 || n > left) return false;
    at += n;
    left -= n;
    return true;
  }
};

// The vector is sized before the cursor checks the bytes, so n must already be known to be
// non-negative and to fit the section. Records are copied as they lie, so T must have the stored
// layout.
template <typename T>
bool TakeRecords(Cursor* c, int32_t n, std::vector<T>* out) {
  out->resize(static_cast<size_t>(n));
  return c->Take(out->data(), int64_t{n} * static_cast<int64_t>(sizeof(T)));
}

// Points stored as three floats become three doubles.
template <typename T>
bool TakeFloatTriples(Cursor* c, int32_t n, std::vector<T>* out) {
  out->resize(static_cast<size_t>(n));
  for (T& v : *out) {
    float f[3];
    if (!c->Take(f, sizeof f)) return false;
    v.x = f[0];
    v.y = f[1];
    v.z = f[2];
  }
  return true;
}

// The last item of each array that the first count bodies use (1-based; 0 none).
void LastUsed(const std::vector<ModelBody>& bodies, size_t count, int32_t last[5]) {
  std::fill(last, last + 5, 0);
  for (size_t i = 0; i < count && i < bodies.size(); ++i) {
    const ModelBody& b = bodies[i];
    const int32_t f[5] = {b.pgonFirst, b.pedgFirst, b.edgeFirst, b.vertFirst, b.vectFirst};
    const int32_t l[5] = {b.pgonLast, b.pedgLast, b.edgeLast, b.vertLast, b.vectLast};
    for (int k = 0; k < 5; ++k) {
      // The largest end counts, not that of the last body, because a later body may name an
      // earlier range: ranges 1..6, 7..12 and 1..6 give 12. Empty ranges add nothing.
      if (f[k] > 0 && l[k] >= f[k]) last[k] = std::max(last[k], l[k]);
    }
  }
}

template <typename T>
void CutTo(std::vector<T>* v, int32_t n) {
  // Only shortens: a body may claim an end beyond the array, and growing to it would invent items.
  if (n >= 0 && static_cast<size_t>(n) < v->size()) v->resize(static_cast<size_t>(n));
}

// On false the output may be partly filled, and a failed allocation leaves as an exception;
// ParseModelSection clears up after both.
bool Parse(const void* bytes, int32_t size, int32_t count, ModelSectionData* out) {
  if (bytes == nullptr || size < static_cast<int32_t>(sizeof(m3d::CountsRec))) return false;
  Cursor c{static_cast<const unsigned char*>(bytes), size};
  m3d::CountsRec& h = out->counts;
  if (!c.Take(&h, sizeof h)) return false;
  const bool floats = h.kind == kVersionFloats;
  if (h.kind != kVersion && !floats) return false;
  const int32_t n[] = {h.body, h.pgon, h.pedg, h.edge, h.vert, h.vect, h.bext, h.lght, h.rtxt, h.ufil, h.umat,
                       h.fidesBytes};
  // This has to come before the sum below: 10 bodies (760 bytes) and -20 polygons (-560 bytes)
  // would otherwise pass as 200 bytes.
  for (int32_t v : n) {
    if (v < 0) return false;
  }
  // Extents are stored for every body or for none, so that entry i of both vectors belongs to the
  // same body.
  if (h.bext != 0 && h.bext != h.body) return false;
  const int64_t pointBytes = floats ? 12 : 24;
  const int64_t lightBytes = floats ? 60 : 64;
  const int64_t materialBytes = floats ? 70 : 100;
  // Every record must lie inside the section before any array is made.
  const int64_t need = int64_t{h.body} * 76 + int64_t{h.pgon} * 28 + int64_t{h.pedg} * 4 + int64_t{h.edge} * 20 +
                       (int64_t{h.vert} + h.vect) * pointBytes + int64_t{h.bext} * 36 + int64_t{h.lght} * lightBytes +
                       int64_t{h.rtxt} * 60 + int64_t{h.ufil} * 44 + int64_t{h.umat} * materialBytes + h.fidesBytes;
  if (need > c.left) return false;
  if (!TakeRecords(&c, h.body, &out->bodies) || !TakeRecords(&c, h.pgon, &out->pgons) ||
      !TakeRecords(&c, h.pedg, &out->pedgs) || !TakeRecords(&c, h.edge, &out->edges)) {
    return false;
  }
  if (floats ? !TakeFloatTriples(&c, h.vert, &out->verts) || !TakeFloatTriples(&c, h.vect, &out->vects)
             : !TakeRecords(&c, h.vert, &out->verts) || !TakeRecords(&c, h.vect, &out->vects)) {
    return false;
  }
  if (h.bext > 0) {
    if (!TakeRecords(&c, h.bext, &out->bexts)) return false;
  } else {
    out->bexts.assign(static_cast<size_t>(h.body), ModelBext{});
  }
  // Lights and textures lie between the extents and the fills, so they must be stepped over by
  // their exact size or each later record would be read from the wrong place.
  if (!c.Skip(int64_t{h.lght} * lightBytes + int64_t{h.rtxt} * 60)) return false;
  // Fills of the older layout are not read: their materials then name no fill.
  if (floats ? !c.Skip(int64_t{h.ufil} * 44) : !TakeRecords(&c, h.ufil, &out->fills)) return false;
  out->materials.resize(static_cast<size_t>(h.umat));
  // The records start zeroed because version 4008 fills only their first 70 bytes.
  out->materialRecs.assign(static_cast<size_t>(h.umat), m3d::UmatRec{});
  for (int32_t i = 0; i < h.umat; ++i) {
    // The start is kept before the cursor moves on; the copies below run only once Skip has shown
    // that the whole record is there.
    const unsigned char* rec = c.at;
    if (!c.Skip(materialBytes)) return false;
    std::memcpy(&out->materials[static_cast<size_t>(i)], rec + kMaterialIdOffset, sizeof(int16_t));
    std::memcpy(&out->materialRecs[static_cast<size_t>(i)], rec, static_cast<size_t>(materialBytes));
  }
  if (!floats) {
    out->fides.resize(static_cast<size_t>(h.fidesBytes));
    if (!c.Take(out->fides.data(), h.fidesBytes)) return false;
  }
  // Textures are not read: no polygon or body keeps a texture reference into them.
  for (ModelPgon& g : out->pgons) {
    g.irtxt = 0;
    g.extra = 0;
  }
  for (ModelBody& b : out->bodies) b.irtxt = 0;
  // Keeps the first count bodies. With polygon ranges 1..6 and 7..12 and a count of 1, the
  // polygons are cut to 6. Only the tails go, so the indexes that remain need no shift; a count of
  // 0 or one that covers all bodies cuts nothing.
  if (count >= 1 && static_cast<size_t>(count) < out->bodies.size()) {
    int32_t last[5];
    LastUsed(out->bodies, static_cast<size_t>(count), last);
    out->bodies.resize(static_cast<size_t>(count));
    out->bexts.resize(static_cast<size_t>(count));
    CutTo(&out->pgons, last[0]);
    CutTo(&out->pedgs, last[1]);
    CutTo(&out->edges, last[2]);
    CutTo(&out->verts, last[3]);
    CutTo(&out->vects, last[4]);
  }
  // The counts are set again from the vectors, since the cut may have shortened them and the
  // extents now match the bodies even where none were stored.
  h.body = h.bext = static_cast<int32_t>(out->bodies.size());
  h.pgon = static_cast<int32_t>(out->pgons.size());
  h.pedg = static_cast<int32_t>(out->pedgs.size());
  h.edge = static_cast<int32_t>(out->edges.size());
  h.vert = static_cast<int32_t>(out->verts.size());
  h.vect = static_cast<int32_t>(out->vects.size());
  return true;
}

// Clears the result first, so each early return leaves it empty. The length is tested against the
// limit and the file's end before the buffer is made.
int16_t ReadSection(int16_t refNum, int32_t length, int32_t count, ModelSectionData* out) {
  *out = ModelSectionData{};
  if (length < static_cast<int32_t>(sizeof(m3d::CountsRec)) || length > kMaxModelSectionBytes) return kFail;
  int32_t pos = 0, eof = 0;
  tb::OSErr err = tb::GetFPos(refNum, &pos);
  if (err == tb::noErr) err = tb::GetEOF(refNum, &eof);
  if (err != tb::noErr) return err;
  // The section must lie inside the file: a size word larger than the file reads nothing.
  if (pos < 0 || int64_t{pos} + length > eof) return kFail;
  std::vector<unsigned char> bytes;
  try {
    bytes.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  // FSRead takes the bytes wanted and hands back the bytes read in the same variable, so a short
  // read shows as a difference from length.
  int32_t got = length;
  err = tb::FSRead(refNum, &got, bytes.data());
  if (err != tb::noErr) return err;
  if (got != length) return kFail;
  return ParseModelSection(bytes.data(), length, count, out);
}

}  // namespace

// Keeps allocation failures from reaching the caller: they end like a refused section, with the
// result emptied of anything Parse had already stored.
int16_t ParseModelSection(const void* data, int32_t size, int32_t count, ModelSectionData* out) {
  try {
    if (Parse(data, size, count, out)) return 0;
  } catch (const std::bad_alloc&) {
  }
  *out = ModelSectionData{};
  return kFail;
}

int16_t ReadModelSection(int16_t refNum, int32_t length, ModelSectionData* out) {
  // A count of 0 is below 1, so Parse skips its cut and keeps every body.
  return ReadSection(refNum, length, 0, out);
}

int16_t ReadModelSectionN(int16_t refNum, int32_t length, int32_t count, ModelSectionData* out) {
  return ReadSection(refNum, length, count, out);
}

namespace {

bool Dead(const ModelBody& b) { return (b.status & kBodyDeleted) != 0; }

// Both ends are included: 7..12 gives 6. A first of 0 or a last before the first gives 0.
int32_t Count(int32_t first, int32_t last) { return first > 0 && last >= first ? last - first + 1 : 0; }

template <typename T>
bool SameItems(const std::vector<T>& v, int32_t firstA, int32_t firstB, int32_t n) {
  // Empty ranges match before the bounds test, as their first may be 0.
  if (n == 0) return true;
  if (firstA < 1 || firstB < 1 || static_cast<size_t>(firstA - 1 + n) > v.size() ||
      static_cast<size_t>(firstB - 1 + n) > v.size()) {
    return false;
  }
  // Compares raw bytes, so indexes held in the records must be the same numbers. With firsts 7 and
  // 1 and n 6 it compares vector entries 6..11 with 0..5.
  return std::memcmp(&v[static_cast<size_t>(firstA - 1)], &v[static_cast<size_t>(firstB - 1)],
                     static_cast<size_t>(n) * sizeof(T)) == 0;
}

// Marks the 1-based items first..last of a mask.
void Mark(std::vector<bool>* mask, int32_t first, int32_t last) {
  for (int32_t i = std::max(first, 1); i <= last && static_cast<size_t>(i) <= mask->size(); ++i) {
    (*mask)[static_cast<size_t>(i - 1)] = true;
  }
}

}  // namespace

// Walks the bodies once, comparing each only with the latest one kept whole. In the order A, A, B,
// A the second body becomes a repeat, but the fourth is compared with B and keeps its own items.
int32_t ShareRepeatedBodies(ModelSectionData* d) {
  // Bodies stored as repeats already name items of others: removing items could leave them dangling.
  for (const ModelBody& b : d->bodies) {
    // These are the two bits set below, so a second call on data that already holds repeats
    // changes nothing.
    if ((b.status & 0x3000) != 0) return 0;
  }
  // Items are only marked during the walk. Removing them at once would shift the indexes that the
  // bodies still to come are compared by.
  std::vector<bool> pgons(d->pgons.size()), pedgs(d->pedgs.size()), edges(d->edges.size());
  int32_t shared = 0;
  int32_t prev = -1;  // the last body that shares nothing
  for (size_t i = 0; i < d->bodies.size(); ++i) {
    ModelBody& b = d->bodies[i];
    if (Dead(b)) continue;
    if (prev >= 0) {
      ModelBody& p = d->bodies[static_cast<size_t>(prev)];
      const int32_t nPgon = Count(b.pgonFirst, b.pgonLast), nPedg = Count(b.pedgFirst, b.pedgLast),
                    nEdge = Count(b.edgeFirst, b.edgeLast);
      // The body's ranges must start after those of the body it would repeat, so that marking its
      // items cannot hit the ones to be kept.
      const bool own = b.pgonFirst > p.pgonLast && b.pedgFirst > p.pedgLast && b.edgeFirst > p.edgeLast;
      if (own && nPgon > 0 && nEdge > 0 && nPgon == Count(p.pgonFirst, p.pgonLast) &&
          nPedg == Count(p.pedgFirst, p.pedgLast) && nEdge == Count(p.edgeFirst, p.edgeLast) &&
          SameItems(d->pgons, b.pgonFirst, p.pgonFirst, nPgon) && SameItems(d->pedgs, b.pedgFirst, p.pedgFirst, nPedg) &&
          SameItems(d->edges, b.edgeFirst, p.edgeFirst, nEdge)) {
        Mark(&pgons, b.pgonFirst, b.pgonLast);
        Mark(&pedgs, b.pedgFirst, b.pedgLast);
        Mark(&edges, b.edgeFirst, b.edgeLast);
        // Only these three ranges are taken over; the vertex and vector ranges stay the repeat's
        // own.
        b.pgonFirst = p.pgonFirst;
        b.pgonLast = p.pgonLast;
        b.pedgFirst = p.pedgFirst;
        b.pedgLast = p.pedgLast;
        b.edgeFirst = p.edgeFirst;
        b.edgeLast = p.edgeLast;
        b.status = static_cast<uint16_t>(b.status | 0x2000);
        p.status = static_cast<uint16_t>(p.status | 0x1000);
        ++shared;
        // prev stays where it is, so several repeats in a row all name the same whole body and not
        // one another.
        continue;
      }
    }
    prev = static_cast<int32_t>(i);
  }
  // With polygon ranges 1..6, 7..12 and 13..18, where the second body repeats the first, items
  // 7..12 go and the third body's range becomes 7..12.
  if (shared > 0) RemoveCountedItems(d, pgons, pedgs, edges);
  return shared;
}

// Both ends of a range move by the items removed before its first, so no body may still name a
// removed item when this is called. The records themselves are moved unchanged.
void RemoveCountedItems(ModelSectionData* d, const std::vector<bool>& pgonMask, const std::vector<bool>& pedgMask,
                        const std::vector<bool>& edgeMask) {
  if (pgonMask.size() != d->pgons.size() || pedgMask.size() != d->pedgs.size() || edgeMask.size() != d->edges.size()) {
    return;
  }
  // removedBefore[i]: removed items among 1..i (index 0 holds 0).
  auto prefix = [](const std::vector<bool>& mask) {
    std::vector<int32_t> r(mask.size() + 1, 0);
    for (size_t i = 0; i < mask.size(); ++i) r[i + 1] = r[i] + (mask[i] ? 1 : 0);
    return r;
  };
  const std::vector<int32_t> rp = prefix(pgonMask), rd = prefix(pedgMask), re = prefix(edgeMask);
  auto shift = [](const std::vector<int32_t>& r, int32_t* first, int32_t* last) {
    // Empty ranges and ranges past the array's end stay as they are; the prefix sums have no entry
    // for them.
    if (*first <= 0 || *last < *first || static_cast<size_t>(*last) >= r.size()) return;
    // For the range 13..18 with 7..12 removed, entry 12 holds 6, which gives 7..12.
    const int32_t before = r[static_cast<size_t>(*first - 1)];
    *first -= before;
    *last -= before;
  };
  for (ModelBody& b : d->bodies) {
    shift(rp, &b.pgonFirst, &b.pgonLast);
    shift(rd, &b.pedgFirst, &b.pedgLast);
    shift(re, &b.edgeFirst, &b.edgeLast);
  }
  auto compact = [](auto* v, const std::vector<bool>& mask) {
    size_t w = 0;
    for (size_t i = 0; i < v->size(); ++i) {
      // The write index cannot pass the read index, so packing in place overwrites nothing unread
      // and keeps the order.
      if (!mask[i]) (*v)[w++] = (*v)[i];
    }
    v->resize(w);
  };
  compact(&d->pgons, pgonMask);
  compact(&d->pedgs, pedgMask);
  compact(&d->edges, edgeMask);
  d->counts.pgon = static_cast<int32_t>(d->pgons.size());
  d->counts.pedg = static_cast<int32_t>(d->pedgs.size());
  d->counts.edge = static_cast<int32_t>(d->edges.size());
}

namespace {

// Appends the raw bytes of items 1..n. Each record is a local copy, so the fields cleared by the
// callbacks below stay untouched in the model.
template <typename T, typename Get>
void PutArray(std::vector<unsigned char>* out, int32_t n, Get get) {
  for (int32_t i = 1; i <= n; ++i) {
    T rec = get(i);
    const auto* b = reinterpret_cast<const unsigned char*>(&rec);
    out->insert(out->end(), b, b + sizeof rec);
  }
}

}  // namespace

// Writes the counts first and then the arrays in the order Parse takes them; changing the order
// here means changing it there. The light and texture counts stay 0 from the zeroed header.
int16_t WriteModelSection(std::vector<unsigned char>* out) {
  out->clear();
  if (m3d::CurModel() == nullptr) return kFail;
  try {
    m3d::CountsRec h{};
    h.kind = kVersion;
    h.body = h.bext = GetBodyNum();
    h.pgon = GetPgonNum();
    h.pedg = GetPedgNum();
    h.edge = GetEdgeNum();
    h.vert = GetVertNum();
    h.vect = GetVectNum();
    h.umat = GetUMATNum();
    h.ufil = m3d::GetUFILNum();
    h.fidesBytes = m3d::GetFIDESNum();
    // One extent is written for each body, so fewer extents than bodies is refused here, while the
    // output is still empty.
    if (GetBextNum() < h.body) return kFail;
    const auto* hb = reinterpret_cast<const unsigned char*>(&h);
    out->insert(out->end(), hb, hb + sizeof h);
    PutArray<ModelBody>(out, h.body, [](int32_t i) {
      ModelBody* p = nullptr;
      ModelBody b = *GetBody(&p, i);
      // The section holds no textures, so a texture index kept here would name nothing.
      b.irtxt = 0;
      return b;
    });
    PutArray<ModelPgon>(out, h.pgon, [](int32_t i) {
      ModelPgon* p = nullptr;
      ModelPgon g = *GetPgon(&p, i);
      g.irtxt = 0;
      g.extra = 0;
      return g;
    });
    PutArray<int32_t>(out, h.pedg, [](int32_t i) {
      int32_t* p = nullptr;
      return *GetPedg(&p, i);
    });
    PutArray<ModelEdge>(out, h.edge, [](int32_t i) {
      ModelEdge* p = nullptr;
      return *GetEdge(&p, i);
    });
    PutArray<ModelVert>(out, h.vert, [](int32_t i) {
      ModelVert* p = nullptr;
      return *GetVert(&p, i);
    });
    PutArray<ModelVect>(out, h.vect, [](int32_t i) {
      ModelVect* p = nullptr;
      return *GetVect(&p, i);
    });
    PutArray<ModelBext>(out, h.bext, [](int32_t i) {
      ModelBext* p = nullptr;
      return *GetBext(&p, i);
    });
    // No lights or textures are written: the materials name no texture. The fills with their data
    // follow, then the whole material records (each keeps where it came from, its genfrom, at offset
    // 66: the id a reader maps it by), then the fill data.
    PutArray<m3d::UfilRec>(out, h.ufil, [](int32_t i) { return *m3d::GetUFIL(nullptr, i); });
    PutArray<m3d::UmatRec>(out, h.umat, [](int32_t i) {
      m3d::UmatRec r = *m3d::GetUMAT(nullptr, i);
      r.rtxt = 0;
      // Cosine 1 and sine 0 stand for a texture turned by no angle.
      r.texCos = 1.0f;
      r.texSin = 0.0f;
      return r;
    });
    if (h.fidesBytes > 0) {
      const char* fides = m3d::GetFIDES(nullptr, 1);
      out->insert(out->end(), fides, fides + h.fidesBytes);
    }
  } catch (const std::bad_alloc&) {
    // Drops the records already appended, so that a failure does not hand back half a section.
    out->clear();
    return kFail;
  }
  return 0;
}
