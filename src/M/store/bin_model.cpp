#include "M/store/bin_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "base/fail_code.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int32_t kOldCountsBytes = 52;
constexpr int32_t kMaterialIdOffset = 66;
constexpr int32_t kOldPgonBytes = 24;
constexpr int32_t kOldMaterialBytes = 36;
constexpr int32_t kOldLightBytes = 60;
constexpr int32_t kOldMatBytes4008 = 70;

struct Cursor {
  const unsigned char* at;
  int64_t left;
  bool Take(void* dst, int64_t n) {
    if (n < 0 || n > left) return false;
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

template <typename T>
bool TakeRecords(Cursor* c, int32_t n, std::vector<T>* out) {
  out->resize(static_cast<size_t>(n));
  return c->Take(out->data(), int64_t{n} * static_cast<int64_t>(sizeof(T)));
}

// Points stored as three floats become three doubles.
template <typename T>
bool ReadFloatVerts(Cursor* c, int32_t n, std::vector<T>* out) {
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

// The 4008 layout's materials: n records of 70 bytes, each into a zeroed 100-byte record (its id,
// the genfrom at 66, within the stored bytes).
bool ReadOldMaterials(Cursor* c, int32_t n, std::vector<m3d::UmatRec>* dst) {
  constexpr int64_t kOldBytes = kOldMatBytes4008;
  static_assert(kOldBytes <= static_cast<int64_t>(sizeof(m3d::UmatRec)) && kMaterialIdOffset + 2 <= kOldBytes);
  if (n < 0 || int64_t{n} * kOldBytes > c->left) return false;
  dst->assign(static_cast<size_t>(n), m3d::UmatRec{});
  for (m3d::UmatRec& m : *dst) {
    if (!c->Take(&m, kOldBytes)) return false;
  }
  return true;
}

// The texture's 60-byte file form: status, pixel depth, width, height (floats), 8 bytes where the
// picture's volume and folder stood (0), the picture's name (32 bytes, length-prefixed), the pixel
// sizes, 4 bytes where the pixel handle stood (0).
struct TextureFileRec {
  int16_t status;
  int16_t bitsPerPixel;
  float width, height;
  int32_t place[2];
  unsigned char name[32];
  int16_t pixelWidth, pixelHeight;
  int32_t pixels;
};
static_assert(sizeof(TextureFileRec) == m3d::kTextureFileBytes);
static_assert(offsetof(TextureFileRec, name) == 20 && offsetof(TextureFileRec, pixelWidth) == 52);

bool ValidRange(int32_t first, int32_t last, int32_t count) {
  if (int64_t{last} == int64_t{first} - 1 || (first == 0 && last <= 0)) return true;  // empty
  return first >= 1 && last >= first && last <= count;
}
int32_t RangeCount(int32_t first, int32_t last) {
  return first > 0 && last >= first ? static_cast<int32_t>(int64_t{last} - first + 1) : 0;
}

// Every index inside the new records lies inside them: body ranges inside the arrays, polygon-edge
// ranges and vectors of polygons inside their body, edge vertices and polygons inside their body,
// polygon-edge references inside the body's edges, materials and textures inside the lists, and the
// extents' wrap references inside the body's vertices.
bool CheckIndices(const BinModelData& d) {
  const int32_t nPgon = static_cast<int32_t>(d.pgons.size()), nPedg = static_cast<int32_t>(d.pedgs.size()),
                nEdge = static_cast<int32_t>(d.edges.size()), nVert = static_cast<int32_t>(d.verts.size()),
                nVect = static_cast<int32_t>(d.vects.size());
  const int32_t nMat = static_cast<int32_t>(d.materialRecs.size());
  const int32_t lastTexture = d.firstTexture - 1 + static_cast<int32_t>(d.textures.size());
  auto textureOk = [&](int32_t k) { return k >= 0 && k <= std::max(lastTexture, d.firstTexture - 1); };
  for (size_t bi = 0; bi < d.bodies.size(); ++bi) {
    const ModelBody& b = d.bodies[bi];
    if (!ValidRange(b.pgonFirst, b.pgonLast, nPgon) || !ValidRange(b.pedgFirst, b.pedgLast, nPedg) ||
        !ValidRange(b.edgeFirst, b.edgeLast, nEdge) || !ValidRange(b.vertFirst, b.vertLast, nVert) ||
        !ValidRange(b.vectFirst, b.vectLast, nVect)) {
      return false;
    }
    if (b.iumat < 0 || b.iumat > nMat || !textureOk(b.irtxt)) return false;
    const int32_t bp = RangeCount(b.pedgFirst, b.pedgLast), be = RangeCount(b.edgeFirst, b.edgeLast),
                  bv = RangeCount(b.vertFirst, b.vertLast), bn = RangeCount(b.vectFirst, b.vectLast),
                  bg = RangeCount(b.pgonFirst, b.pgonLast);
    for (int32_t i = 0; i < bg; ++i) {
      const ModelPgon& g = d.pgons[static_cast<size_t>(b.pgonFirst - 1 + i)];
      if (g.iumat < 0 || g.iumat > nMat || !textureOk(g.irtxt)) return false;
      if (g.pedgLast >= g.pedgFirst && (g.pedgFirst < 0 || g.pedgLast >= bp)) return false;
      if (g.ivect == INT32_MIN || (g.ivect < 0 ? -g.ivect : g.ivect) > bn) return false;
    }
    for (int32_t i = 0; i < bp; ++i) {
      const int32_t r = d.pedgs[static_cast<size_t>(b.pedgFirst - 1 + i)];
      if (r == INT32_MIN || (r < 0 ? -r : r) > be) return false;
    }
    for (int32_t i = 0; i < be; ++i) {
      const ModelEdge& e = d.edges[static_cast<size_t>(b.edgeFirst - 1 + i)];
      if (e.v1 < 0 || e.v1 >= bv || e.v2 < 0 || e.v2 >= bv) return false;
      if (e.pgon1 < -1 || e.pgon1 >= bg || e.pgon2 < -1 || e.pgon2 >= bg) return false;
    }
    if (bi < d.bexts.size()) {
      const ModelBext& x = d.bexts[bi];
      if (x.wrap != 0) {
        for (int32_t r : x.coorRef) {
          if (r == INT32_MIN || (r < 0 ? -r : r) > bv) return false;
        }
      }
    }
  }
  for (const m3d::UmatRec& m : d.materialRecs) {
    if (!textureOk(m.rtxt) || m.fill < -static_cast<int32_t>(d.fills.size())) return false;
  }
  const int64_t fides = static_cast<int64_t>(d.fides.size());
  for (const m3d::UfilRec& f : d.fills) {
    if (f.dataLength < 0 || f.dataStart < 0) return false;
    if (f.dataLength > 0 && (f.dataStart < 1 || int64_t{f.dataStart} - 1 + f.dataLength > fides)) return false;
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
      if (f[k] > 0 && l[k] >= f[k]) last[k] = std::max(last[k], l[k]);
    }
  }
}

template <typename T>
void CutTo(std::vector<T>* v, int32_t n) {
  if (n >= 0 && static_cast<size_t>(n) < v->size()) v->resize(static_cast<size_t>(n));
}

// A 4008 light (60 bytes) becomes a 64-byte one: its fields as they stand, the number 0.
m3d::LightRec ConvOldLight(const unsigned char* src, int32_t value) {
  m3d::LightRec r{};
  std::memcpy(&r, src, kOldLightBytes);
  r.number = value;
  return r;
}

// An oldest-layout polygon (24 bytes): its first 20 bytes kept, the id and side-table index 0.
ModelPgon ConvOldPgon(const unsigned char* src) {
  ModelPgon g{};
  std::memcpy(&g, src, 20);
  g.gpgonId = 0;
  g.extra = 0;
  return g;
}

// An oldest-layout material (36 bytes): its id goes to the genfrom, its 34 bytes from offset 2 to 32.
m3d::UmatRec ConvOldMaterial(const unsigned char* src) {
  m3d::UmatRec m{};
  unsigned char* dst = reinterpret_cast<unsigned char*>(&m);
  std::memcpy(dst + 32, src + 2, 34);
  std::memcpy(dst + kMaterialIdOffset, src, 2);
  m.fill = 0;
  m.rtxt = 0;
  return m;
}

// Reads a value of type T at byte at of the block (the caller has checked the bytes are there).
template <typename T>
T ReadAt(const unsigned char* block, int64_t at) {
  T v{};
  std::memcpy(&v, block + at, sizeof v);
  return v;
}

}  // namespace

bool ConvOldFills(const unsigned char* old, int32_t oldBytes, std::vector<m3d::UfilRec>* fills,
                  std::vector<char>* fides) {
  constexpr int64_t kOldHead = 66, kOldLine = 26, kNewHead = 80, kNewLine = 32;
  fides->clear();
  if (oldBytes < 0 || (oldBytes > 0 && old == nullptr)) return false;
  for (m3d::UfilRec& f : *fills) {
    const int64_t start = int64_t{f.dataStart} - 1;
    if (f.dataStart == 0) {
      f.dataLength = 0;
      continue;
    }
    // The description lies inside the block, its length covers its head and every line record.
    if (start < 0 || start + kOldHead > oldBytes) return false;
    const unsigned char* d = old + start;
    const int32_t length = ReadAt<int32_t>(d, 0);
    const int16_t lines = ReadAt<int16_t>(d, 64);
    if (length < kOldHead || start + length > oldBytes || lines < 0 || length < kOldHead + kOldLine * lines) return false;
    std::vector<char> rec(static_cast<size_t>(kNewHead), 0);
    // The name: length-prefixed there, zero-terminated here, at most 31 characters.
    const size_t nameLength = std::min<size_t>(d[4], 31);
    std::memcpy(rec.data() + 4, d + 5, nameLength);
    std::memcpy(rec.data() + 36, d + 36, 4);   // the two int16
    const int16_t two = 2;
    std::memcpy(rec.data() + 46, &two, 2);
    std::memcpy(rec.data() + 48, d + 40, 8);   // the 8 bytes
    std::memcpy(rec.data() + 56, d + 48, 16);  // the four int32
    std::memcpy(rec.data() + 72, &lines, 2);
    int64_t at = kOldHead;
    for (int16_t i = 0; i < lines; ++i) {
      if (at + kOldLine > length) return false;
      const int16_t pairs = ReadAt<int16_t>(d, at + 24);
      if (pairs < 0 || at + kOldLine + 8 * int64_t{pairs} > length) return false;
      const size_t base = rec.size();
      rec.resize(base + static_cast<size_t>(kNewLine + 8 * int64_t{pairs}), 0);
      std::memcpy(rec.data() + base, d + at, 24);       // the six int32
      std::memcpy(rec.data() + base + 24, &pairs, 2);
      std::memcpy(rec.data() + base + kNewLine, d + at + kOldLine, static_cast<size_t>(8 * int64_t{pairs}));
      at += kOldLine + 8 * int64_t{pairs};
    }
    if (fides->size() + rec.size() > static_cast<size_t>(INT32_MAX)) return false;
    const auto total = static_cast<int32_t>(rec.size());
    std::memcpy(rec.data(), &total, 4);
    f.dataStart = static_cast<int32_t>(fides->size()) + 1;
    f.dataLength = total;
    fides->insert(fides->end(), rec.begin(), rec.end());
  }
  return true;
}

namespace {

bool ParseOldest(Cursor* c, BinModelData* out) {
  m3d::CountsRec& h = out->counts;
  // No extents, lights, textures or fills in this layout.
  h.bext = h.lght = h.rtxt = h.ufil = 0;
  h.fidesBytes = 0;
  const int64_t need = int64_t{h.body} * 76 + int64_t{h.pgon} * kOldPgonBytes + int64_t{h.pedg} * 4 +
                       int64_t{h.edge} * 20 + (int64_t{h.vert} + h.vect) * 12 + int64_t{h.umat} * kOldMaterialBytes;
  if (need > c->left) return false;
  if (!TakeRecords(c, h.body, &out->bodies)) return false;
  for (ModelBody& b : out->bodies) {
    // The type stood at offset 6 and a 32-bit value at 2.
    unsigned char* p = reinterpret_cast<unsigned char*>(&b);
    uint16_t type = 0;
    std::memcpy(&type, p + 6, 2);
    if (type > 30000) type = static_cast<uint16_t>(type - 30000);
    b.type = static_cast<int16_t>(type);
    b.irtxt = 0;  // the value that stood there names nothing in this model
  }
  out->pgons.resize(static_cast<size_t>(h.pgon));
  for (ModelPgon& g : out->pgons) {
    unsigned char rec[kOldPgonBytes];
    if (!c->Take(rec, sizeof rec)) return false;
    g = ConvOldPgon(rec);
    g.irtxt = 0;
  }
  if (!TakeRecords(c, h.pedg, &out->pedgs) || !TakeRecords(c, h.edge, &out->edges) ||
      !ReadFloatVerts(c, h.vert, &out->verts) || !ReadFloatVerts(c, h.vect, &out->vects)) {
    return false;
  }
  out->bexts.assign(static_cast<size_t>(h.body), ModelBext{});
  out->materials.resize(static_cast<size_t>(h.umat));
  out->materialRecs.resize(static_cast<size_t>(h.umat));
  for (int32_t i = 0; i < h.umat; ++i) {
    unsigned char rec[kOldMaterialBytes];
    if (!c->Take(rec, sizeof rec)) return false;
    out->materialRecs[static_cast<size_t>(i)] = ConvOldMaterial(rec);
    out->materials[static_cast<size_t>(i)] = out->materialRecs[static_cast<size_t>(i)].genfrom;
  }
  return true;
}

bool ParseTextures(Cursor* c, int32_t n, BinModelData* out) {
  out->textures.resize(static_cast<size_t>(n));
  for (BinModelTexture& t : out->textures) {
    TextureFileRec r{};
    if (!c->Take(&r, sizeof r)) return false;
    if (r.name[0] > 31) return false;
    t.status = r.status;
    t.width = r.width;
    t.height = r.height;
    std::memcpy(t.name, r.name, sizeof t.name);
    t.pixelWidth = r.pixelWidth;
    t.pixelHeight = r.pixelHeight;
  }
  return true;
}

// The texture pixel blocks: for each texture an int32 n, 0 or exactly width x height x 4 with both
// sides in 1..8192.
bool ParsePixels(Cursor* c, BinModelData* out) {
  for (BinModelTexture& t : out->textures) {
    int32_t n = 0;
    if (!c->Take(&n, sizeof n)) return false;
    if (n == 0) continue;
    if (t.pixelWidth < 1 || t.pixelWidth > kMaxTextureSide || t.pixelHeight < 1 || t.pixelHeight > kMaxTextureSide) {
      return false;
    }
    const int64_t want = int64_t{t.pixelWidth} * t.pixelHeight * 4;
    if (int64_t{n} != want || want > c->left) return false;
    t.pixels.resize(static_cast<size_t>(want));
    if (!c->Take(t.pixels.data(), want)) return false;
  }
  return true;
}

bool Parse(const void* bytes, int32_t size, int32_t count, BinModelData* out) {
  if (bytes == nullptr || size < kOldCountsBytes) return false;
  Cursor c{static_cast<const unsigned char*>(bytes), size};
  m3d::CountsRec& h = out->counts;
  // The version decides the length of the counts record; it is checked before anything is made.
  if (!c.Take(&h.kind, 4)) return false;
  const bool oldest = h.kind >= 1 && h.kind < kBinModelVersionOldest;
  const bool floats = h.kind == kBinModelVersionFloats;
  if (!oldest && !floats && h.kind != kBinModelVersion) return false;
  const int32_t headBytes = oldest ? kOldCountsBytes : static_cast<int32_t>(sizeof(m3d::CountsRec));
  if (!c.Take(reinterpret_cast<unsigned char*>(&h) + 4, headBytes - 4)) return false;
  if (oldest) h.fidesBytes = h.tail = 0;
  const int32_t n[] = {h.body, h.pgon, h.pedg, h.edge, h.vert, h.vect, h.bext, h.lght, h.rtxt, h.ufil, h.umat,
                       h.fidesBytes};
  for (int32_t v : n) {
    if (v < 0) return false;
  }
  // The lists hold at most 32767 entries.
  if (h.lght > m3d::kMaxListEntries || h.rtxt > m3d::kMaxListEntries || h.ufil > m3d::kMaxListEntries ||
      h.umat > m3d::kMaxListEntries) {
    return false;
  }
  if (h.bext != 0 && h.bext != h.body) return false;
  if (oldest) {
    if (!ParseOldest(&c, out)) return false;
  } else {
    const int64_t pointBytes = floats ? 12 : 24;
    const int64_t lightBytes = floats ? kOldLightBytes : static_cast<int64_t>(sizeof(m3d::LightRec));
    const int64_t materialBytes = floats ? kOldMatBytes4008 : m3d::kMaterialRecBytes;
    // Every record must lie inside the payload before any array is made.
    const int64_t need = int64_t{h.body} * 76 + int64_t{h.pgon} * 28 + int64_t{h.pedg} * 4 + int64_t{h.edge} * 20 +
                         (int64_t{h.vert} + h.vect) * pointBytes + int64_t{h.bext} * 36 +
                         int64_t{h.lght} * lightBytes + int64_t{h.rtxt} * m3d::kTextureFileBytes +
                         int64_t{h.ufil} * 44 + int64_t{h.umat} * materialBytes + h.fidesBytes;
    if (need > c.left) return false;
    if (!TakeRecords(&c, h.body, &out->bodies) || !TakeRecords(&c, h.pgon, &out->pgons) ||
        !TakeRecords(&c, h.pedg, &out->pedgs) || !TakeRecords(&c, h.edge, &out->edges)) {
      return false;
    }
    if (floats ? !ReadFloatVerts(&c, h.vert, &out->verts) || !ReadFloatVerts(&c, h.vect, &out->vects)
               : !TakeRecords(&c, h.vert, &out->verts) || !TakeRecords(&c, h.vect, &out->vects)) {
      return false;
    }
    if (h.bext > 0) {
      if (!TakeRecords(&c, h.bext, &out->bexts)) return false;
    } else {
      out->bexts.assign(static_cast<size_t>(h.body), ModelBext{});
    }
    if (floats) {
      out->lights.resize(static_cast<size_t>(h.lght));
      for (m3d::LightRec& l : out->lights) {
        unsigned char rec[kOldLightBytes];
        if (!c.Take(rec, sizeof rec)) return false;
        l = ConvOldLight(rec, 0);
      }
    } else if (!TakeRecords(&c, h.lght, &out->lights)) {
      return false;
    }
    if (!ParseTextures(&c, h.rtxt, out)) return false;
    if (!TakeRecords(&c, h.ufil, &out->fills)) return false;
    if (floats ? !ReadOldMaterials(&c, h.umat, &out->materialRecs) : !TakeRecords(&c, h.umat, &out->materialRecs)) {
      return false;
    }
    // Each material is known by its own id (its genfrom), which the merge matches.
    out->materials.resize(static_cast<size_t>(h.umat));
    for (int32_t i = 0; i < h.umat; ++i) {
      out->materials[static_cast<size_t>(i)] = out->materialRecs[static_cast<size_t>(i)].genfrom;
    }
    if (floats) {
      // The older fill descriptions are converted to the current layout (the fills' places follow).
      const unsigned char* old = c.at;
      if (!c.Skip(h.fidesBytes) || !ConvOldFills(old, h.fidesBytes, &out->fills, &out->fides)) return false;
      h.fidesBytes = static_cast<int32_t>(out->fides.size());
    } else {
      out->fides.resize(static_cast<size_t>(h.fidesBytes));
      if (!c.Take(out->fides.data(), h.fidesBytes)) return false;
    }
    if (!ParsePixels(&c, out)) return false;
  }
  // The side-table index is the store's own: a file's is never used.
  for (ModelPgon& g : out->pgons) g.extra = 0;
  if (!CheckIndices(*out)) return false;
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
  h.body = h.bext = static_cast<int32_t>(out->bodies.size());
  h.pgon = static_cast<int32_t>(out->pgons.size());
  h.pedg = static_cast<int32_t>(out->pedgs.size());
  h.edge = static_cast<int32_t>(out->edges.size());
  h.vert = static_cast<int32_t>(out->verts.size());
  h.vect = static_cast<int32_t>(out->vects.size());
  h.lght = static_cast<int32_t>(out->lights.size());
  h.rtxt = static_cast<int32_t>(out->textures.size());
  h.umat = static_cast<int32_t>(out->materialRecs.size());
  return true;
}

// Keeps the items of one body and rebases its ranges to 1.
template <typename T>
void KeepRange(std::vector<T>* v, int32_t* first, int32_t* last) {
  const int32_t n = RangeCount(*first, *last);
  if (n == 0) {
    v->clear();
    *first = 0;
    *last = -1;
    return;
  }
  std::vector<T> kept(v->begin() + (*first - 1), v->begin() + (*first - 1 + n));
  v->swap(kept);
  *first = 1;
  *last = n;
}

}  // namespace

int16_t ParseBinModel(const void* data, int32_t size, int32_t count, int32_t firstTexture, BinModelData* out) {
  *out = BinModelData{};
  out->firstTexture = firstTexture == 2 ? 2 : 1;
  try {
    if (Parse(data, size, count, out)) return 0;
  } catch (const std::bad_alloc&) {
  }
  *out = BinModelData{};
  return kFail;
}

int16_t ReadBinModel(int16_t refNum, int32_t length, int32_t count, int32_t firstTexture, BinModelData* out) {
  *out = BinModelData{};
  if (length < kOldCountsBytes || length > kMaxBinModelBytes) return kFail;
  int32_t pos = 0, eof = 0;
  tb::OSErr err = tb::GetFPos(refNum, &pos);
  if (err == tb::noErr) err = tb::GetEOF(refNum, &eof);
  if (err != tb::noErr) return err;
  // The payload must lie inside the file: a length larger than the file reads nothing.
  if (pos < 0 || int64_t{pos} + length > eof) return kFail;
  std::vector<unsigned char> bytes;
  try {
    bytes.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  int32_t got = length;
  err = tb::FSRead(refNum, &got, bytes.data());
  if (err != tb::noErr) return err;
  if (got != length) return kFail;
  return ParseBinModel(bytes.data(), length, count, firstTexture, out);
}

int16_t ReadBinModelBody(const void* data, int32_t size, int32_t ind, int32_t firstTexture, BinModelData* out) {
  const int16_t r = ParseBinModel(data, size, 0, firstTexture, out);
  if (r != 0) return r;
  if (out->counts.kind != kBinModelVersion) {
    *out = BinModelData{};
    return kFail;
  }
  if (ind < 1 || static_cast<size_t>(ind) > out->bodies.size()) {
    *out = BinModelData{};
    return static_cast<int16_t>(std::clamp<int32_t>(ind, INT16_MIN, INT16_MAX));
  }
  try {
    ModelBody b = out->bodies[static_cast<size_t>(ind - 1)];
    ModelBext x = out->bexts[static_cast<size_t>(ind - 1)];
    KeepRange(&out->pgons, &b.pgonFirst, &b.pgonLast);
    KeepRange(&out->pedgs, &b.pedgFirst, &b.pedgLast);
    KeepRange(&out->edges, &b.edgeFirst, &b.edgeLast);
    KeepRange(&out->verts, &b.vertFirst, &b.vertLast);
    KeepRange(&out->vects, &b.vectFirst, &b.vectLast);
    out->bodies.assign(1, b);
    out->bexts.assign(1, x);
    out->lights.clear();
  } catch (const std::bad_alloc&) {
    *out = BinModelData{};
    return kFail;
  }
  m3d::CountsRec& h = out->counts;
  h.body = h.bext = 1;
  h.pgon = static_cast<int32_t>(out->pgons.size());
  h.pedg = static_cast<int32_t>(out->pedgs.size());
  h.edge = static_cast<int32_t>(out->edges.size());
  h.vert = static_cast<int32_t>(out->verts.size());
  h.vect = static_cast<int32_t>(out->vects.size());
  h.lght = 0;
  return 0;
}

namespace {

// A texture of the model from entry 2 on that a stored one stands for: the same picture name, pixel
// and model sizes, and flags but the marks of the pixels' state (kept, released, not read).
int32_t FindStoredTexture(const BinModelTexture& t) {
  constexpr int16_t kStateMarks = m3d::kRtxtKeepPixels | m3d::kRtxtNoPixels | m3d::kRtxtNotRead;
  const int16_t want = static_cast<int16_t>(t.status & m3d::kRtxtMatchFlags & ~kStateMarks);
  for (int32_t i = 2; i <= m3d::GetRTXTNum(); ++i) {
    const m3d::RtxtRec* r = m3d::GetRtxtRec(i);
    if (r == nullptr || (r->status & m3d::kRtxtMatchFlags & ~kStateMarks) != want) continue;
    if (r->pixelWidth != t.pixelWidth || r->pixelHeight != t.pixelHeight) continue;
    if (std::fabs(r->width - t.width) + std::fabs(r->height - t.height) > 0.00001f) continue;
    if (r->picture.name[0] != t.name[0] || std::memcmp(r->picture.name + 1, t.name + 1, t.name[0]) != 0) continue;
    return i;
  }
  return 0;
}

// The payload's textures looked up in the model or added to it: map[i] receives the model's index
// of texture i. A texture that has no pixels yet takes the stored ones. 0 or -1111.
int16_t MergeTextures(const BinModelData& data, std::vector<int32_t>* map) {
  for (size_t i = 0; i < data.textures.size(); ++i) {
    const BinModelTexture& t = data.textures[i];
    tb::FSSpec picture{};
    std::memcpy(picture.name, t.name, std::min<size_t>(sizeof picture.name, sizeof t.name));
    // The picture is looked for by its name in the loaded libraries; the file's own place means
    // nothing on this machine.
    char cname[32] = {};
    std::memcpy(cname, t.name + 1, t.name[0]);
    tb::FSSpec found{};
    if (cname[0] != '\0' && m3d::FindTexturePicture(cname, &found)) picture = found;
    int32_t index = 0;
    const int16_t flags = static_cast<int16_t>((t.status & m3d::kRtxtMatchFlags) | m3d::kRtxtNotRead);
    if (i == 0 && data.firstTexture == 1 && m3d::GetRTXTNum() == 0) {
      index = m3d::AddRtxtRec(t.pixelWidth, t.pixelHeight, t.width, t.height, &picture, flags);
      if (index != 1) return kFail;
    } else if (i == 0 && data.firstTexture == 1) {
      index = 1;  // the model's own default texture stands for the stored one
    } else {
      index = FindStoredTexture(t);
      if (index == 0) index = m3d::FindOrAddRtxtSized(t.pixelWidth, t.pixelHeight, t.width, t.height, flags, &picture);
    }
    if (index < 1) return kFail;
    (*map)[i] = index;
    m3d::RtxtRec* rec = m3d::GetRtxtRec(index);
    if (rec == nullptr || t.pixels.empty() || rec->pixels != nullptr) continue;
    // A texture that has no pixels yet takes the stored ones and keeps them.
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(t.pixels.size()));
    if (h == nullptr) return kFail;
    std::memcpy(*h, t.pixels.data(), t.pixels.size());
    rec = m3d::GetRtxtRec(index);
    rec->pixels = h;
    rec->bitsPerPixel = 32;
    rec->pixelWidth = t.pixelWidth;
    rec->pixelHeight = t.pixelHeight;
    rec->status = static_cast<int16_t>((rec->status & ~m3d::kRtxtNotRead & ~m3d::kRtxtNoPixels) | m3d::kRtxtKeepPixels);
  }
  return 0;
}

}  // namespace

int16_t MergeBinModelAttrs(const BinModelData& data, std::vector<int32_t>* map) {
  map->assign(data.textures.size(), 0);
  // A payload without the default texture stands on the placing model's: it is made when missing.
  if (data.firstTexture == 2 && m3d::GetRTXTNum() == 0) m3d::AddDefaultRtxt();
  const int32_t lights = m3d::GetLGHTNum();
  for (const m3d::LightRec& l : data.lights) {
    if (m3d::AddLGHT(&l) < 0) {
      if (m3d::GetLGHTNum() > lights) m3d::SetLGHTNum(lights);
      return kFail;
    }
  }
  return MergeTextures(data, map);
}

int32_t MapBinTexture(const BinModelData& data, const std::vector<int32_t>& map, int32_t k) {
  const int32_t i = k - data.firstTexture;
  if (i >= 0 && static_cast<size_t>(i) < map.size()) return map[static_cast<size_t>(i)];
  // The placing model's default texture, when it has one.
  if (k == 1 && data.firstTexture == 2 && m3d::GetRTXTNum() >= 1) return 1;
  return 0;
}

namespace {

template <typename T>
void PutRec(std::vector<unsigned char>* out, const T& rec) {
  const auto* b = reinterpret_cast<const unsigned char*>(&rec);
  out->insert(out->end(), b, b + sizeof rec);
}

template <typename T, typename Get>
void PutArray(std::vector<unsigned char>* out, int32_t n, Get get) {
  out->reserve(out->size() + static_cast<size_t>(n) * sizeof(T));
  for (int32_t i = 1; i <= n; ++i) PutRec(out, get(i));
}

int16_t Refuse(std::vector<unsigned char>* out) {
  out->clear();
  return kFail;
}

bool TexturePixelsWritten(const m3d::RtxtRec& r) {
  if (r.pixels == nullptr || *r.pixels == nullptr || (r.status & m3d::kRtxtNotRead) != 0) return false;
  if (r.pixelWidth < 1 || r.pixelHeight < 1 || r.pixelWidth > kMaxTextureSide || r.pixelHeight > kMaxTextureSide) {
    return false;
  }
  return int64_t{tb::GetHandleSize(r.pixels)} == int64_t{r.pixelWidth} * r.pixelHeight * 4;
}

// The pixel blocks of the textures from firstTexture on: each an int32 size, then the pixels; a
// texture whose pixels are not in memory (or do not fit its sizes) writes a size of 0.
void WriteTexturePixels(std::vector<unsigned char>* out, int32_t firstTexture) {
  for (int32_t i = firstTexture, last = m3d::GetRTXTNum(); i <= last; ++i) {
    const m3d::RtxtRec& r = *m3d::GetRtxtRec(i);
    const int32_t n = TexturePixelsWritten(r) ? r.pixelWidth * r.pixelHeight * 4 : 0;
    PutRec(out, n);
    if (n > 0) {
      const auto* px = reinterpret_cast<const unsigned char*>(*r.pixels);
      out->insert(out->end(), px, px + n);
    }
  }
}

}  // namespace

int64_t BinModelMemSize(const m3d::CountsRec& h) {
  return int64_t{h.body} * (76 + 36) + int64_t{h.pgon} * 28 + int64_t{h.pedg} * 4 + int64_t{h.edge} * 20 +
         (int64_t{h.vert} + h.vect) * 24 + int64_t{h.lght} * 64 + int64_t{h.rtxt} * m3d::kTextureFileBytes +
         int64_t{h.ufil} * 44 + int64_t{h.umat} * 100 + int64_t{h.fidesBytes};
}

int16_t WriteBinModel(std::vector<unsigned char>* out, bool allTextures) {
  out->clear();
  if (m3d::CurModel() == nullptr) return kFail;
  try {
    m3d::CountsRec h{};
    h.kind = kBinModelVersion;
    h.body = h.bext = GetBodyNum();
    h.pgon = GetPgonNum();
    h.pedg = GetPedgNum();
    h.edge = GetEdgeNum();
    h.vert = GetVertNum();
    h.vect = GetVectNum();
    h.lght = m3d::GetLGHTNum();
    const int32_t textures = m3d::GetRTXTNum();
    const int32_t firstTexture = allTextures ? 1 : 2;
    h.rtxt = std::max(0, textures - firstTexture + 1);
    h.umat = GetUMATNum();
    h.ufil = m3d::GetUFILNum();
    h.fidesBytes = m3d::GetFIDESNum();
    if (GetBextNum() < h.body) return kFail;
    out->reserve(static_cast<size_t>(std::min<int64_t>(BinModelMemSize(h) + 64, kMaxBinModelBytes)));
    PutRec(out, h);
    // The geometry arrays go out as they lie, run by run; polygons one by one, since the store's
    // side-table index in each means nothing in a file.
    const BigArrSink append = [out](int32_t len, const void* data) -> int16_t {
      const auto* b = static_cast<const unsigned char*>(data);
      out->insert(out->end(), b, b + len);
      return 0;
    };
    if (StreamBigArrRange(m3d::PrimArr(m3d::kArrBody), 1, h.body, append) != 0) return Refuse(out);
    PutArray<ModelPgon>(out, h.pgon, [](int32_t i) {
      ModelPgon* p = nullptr;
      ModelPgon g = *GetPgon(&p, i);
      g.extra = 0;
      return g;
    });
    if (StreamBigArrRange(m3d::PrimArr(m3d::kArrPedg), 1, h.pedg, append) != 0 ||
        StreamBigArrRange(m3d::PrimArr(m3d::kArrEdge), 1, h.edge, append) != 0 ||
        StreamBigArrRange(m3d::PrimArr(m3d::kArrVert), 1, h.vert, append) != 0 ||
        StreamBigArrRange(m3d::PrimArr(m3d::kArrVect), 1, h.vect, append) != 0 ||
        StreamBigArrRange(m3d::PrimArr(m3d::kArrBext), 1, h.bext, append) != 0) {
      return Refuse(out);
    }
    PutArray<m3d::LightRec>(out, h.lght, [](int32_t i) { return *m3d::GetLGHT(i); });
    for (int32_t i = firstTexture; i <= textures; ++i) {
      const m3d::RtxtRec& r = *m3d::GetRtxtRec(i);
      TextureFileRec f{};
      f.status = r.status;
      f.bitsPerPixel = r.bitsPerPixel;
      f.width = r.width;
      f.height = r.height;
      if (r.picture.name[0] <= 31) std::memcpy(f.name, r.picture.name, static_cast<size_t>(r.picture.name[0]) + 1);
      f.pixelWidth = r.pixelWidth;
      f.pixelHeight = r.pixelHeight;
      PutRec(out, f);
    }
    PutArray<m3d::UfilRec>(out, h.ufil, [](int32_t i) { return *m3d::GetUFIL(nullptr, i); });
    // Each material keeps where it came from (its genfrom, offset 66): the id a reader maps it by.
    PutArray<m3d::UmatRec>(out, h.umat, [](int32_t i) {
      m3d::UmatRec r = *m3d::GetUMAT(nullptr, i);
      // A material without a texture leaves with the texture direction unturned.
      if (r.rtxt == 0) {
        r.texCos = 1.0f;
        r.texSin = 0.0f;
      }
      return r;
    });
    if (h.fidesBytes > 0) {
      const char* fides = m3d::GetFIDES(nullptr, 1);
      out->insert(out->end(), fides, fides + h.fidesBytes);
    }
    WriteTexturePixels(out, firstTexture);
    if (out->size() > static_cast<size_t>(kMaxBinModelBytes)) {
      out->clear();
      return kFail;
    }
  } catch (const std::bad_alloc&) {
    out->clear();
    return kFail;
  }
  return 0;
}

int16_t WriteBinModel(int16_t fileRef, bool purge, bool allTextures, bool keepTextures, int32_t sizeHint,
                      int32_t* written) {
  (void)sizeHint;
  if (written != nullptr) *written = 0;
  std::vector<unsigned char> bytes;
  int16_t err = WriteBinModel(&bytes, allTextures);
  if (err == 0) {
    err = WriteFileRef(fileRef, static_cast<int32_t>(bytes.size()), bytes.data());
    if (err == 0 && written != nullptr) *written = static_cast<int32_t>(bytes.size());
  }
  if (!keepTextures) m3d::FreeRtxtPixels();
  if (purge) ResetModelAfterError();
  return err;
}

namespace {

constexpr int64_t kMaxChunkBytes = int64_t{4} << 20;
constexpr int32_t kMinChunkElems = 10;

// A buffer for up to n elements of elemSize bytes, halved while it cannot be had; elems receives its
// element count. Nil when not even 10 elements (or n, when fewer) fit.
std::unique_ptr<unsigned char[]> ChunkBuffer(int32_t n, int16_t elemSize, int32_t* elems) {
  *elems = 0;
  if (n < 1 || elemSize < 1) return nullptr;
  int64_t want = std::min<int64_t>(n, std::max<int64_t>(1, kMaxChunkBytes / elemSize));
  const int64_t least = std::min<int64_t>(n, kMinChunkElems);
  for (;;) {
    std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[static_cast<size_t>(want * elemSize)]);
    if (buf != nullptr) {
      *elems = static_cast<int32_t>(want);
      return buf;
    }
    if (want == least) return nullptr;
    want = std::max(want / 2, least);
  }
}

}  // namespace

int16_t StreamBigArrRange(BigArray* array, int32_t first, int32_t n, const BigArrSink& sink) {
  if (n == 0) return 0;
  if (array == nullptr || n < 0 || first < 1 || int64_t{first} - 1 + n > array->count) return kFail;
  int32_t chunk = 0;
  const std::unique_ptr<unsigned char[]> buf = ChunkBuffer(n, array->elemSize, &chunk);
  if (buf == nullptr) return kFail;
  for (int32_t done = 0; done < n;) {
    const int32_t k = std::min(chunk, n - done);
    int16_t err = GetBigArrItems(buf.get(), array, first + done, k);
    if (err == 0) err = sink(k * array->elemSize, buf.get());
    if (err != 0) return err;
    done += k;
  }
  return 0;
}

int16_t WriteBigArrRange(int16_t fileRef, BigArray* array, int32_t first, int32_t last) {
  if (int64_t{last} < int64_t{first} - 1) return kFail;
  const int16_t err = StreamBigArrRange(array, first, static_cast<int32_t>(int64_t{last} - first + 1),
                                        [fileRef](int32_t len, const void* data) { return WriteFileRef(fileRef, len, data); });
  if (err != 0) return err;
  return GetFileRefErr(fileRef, false);
}

int16_t ReadBigArrRange(int16_t fileRef, BigArray* array, int32_t n) {
  if (n == 0) return 0;
  if (array == nullptr || n < 0 || array->elemSize < 1) return kFail;
  // The bytes must be in the file before anything grows.
  int32_t at = 0, eof = 0;
  int16_t err = GetFileRefPos(fileRef, &at);
  if (err == 0) err = GetFileRefEOF(fileRef, &eof);
  if (err != 0) return err;
  if (int64_t{n} * array->elemSize > int64_t{eof} - at) return kFail;
  int32_t chunk = 0;
  const std::unique_ptr<unsigned char[]> buf = ChunkBuffer(n, array->elemSize, &chunk);
  if (buf == nullptr) return kFail;
  const int32_t oldCount = array->count;
  for (int32_t done = 0; err == 0 && done < n;) {
    const int32_t k = std::min(chunk, n - done);
    int32_t firstNew = 0;
    err = ReadFileRef(fileRef, k * array->elemSize, buf.get());
    if (err == 0) err = AddBigArrItems(array, k, &firstNew);
    if (err == 0) err = PutBigArrItems(array, firstNew, buf.get(), k);
    done += k;
  }
  if (err != 0 && array->count > oldCount) SetBigArrSize(array, oldCount, array->capacity);
  return err;
}

int16_t StreamModelRanges(int32_t vertFirst, int32_t vertLast, int32_t vectFirst, int32_t vectLast, int32_t edgeFirst,
                          int32_t edgeLast, int32_t pedgFirst, int32_t pedgLast, int32_t pgonFirst, int32_t pgonCount,
                          const BigArrSink& sink) {
  const struct {
    m3d::ModelArr kind;
    int32_t first, last;
  } runs[] = {{m3d::kArrVert, vertFirst, vertLast},
              {m3d::kArrVect, vectFirst, vectLast},
              {m3d::kArrEdge, edgeFirst, edgeLast},
              {m3d::kArrPedg, pedgFirst, pedgLast}};
  for (const auto& r : runs) {
    if (r.last < r.first) continue;
    const int16_t err =
        StreamBigArrRange(m3d::PrimArr(r.kind), r.first, static_cast<int32_t>(int64_t{r.last} - r.first + 1), sink);
    if (err != 0) return err;
  }
  if (pgonCount <= 0) return 0;
  if (pgonFirst < 1 || int64_t{pgonFirst} - 1 + pgonCount > GetPgonNum()) return kFail;
  const int32_t materials = GetUMATNum();
  for (int32_t i = pgonFirst; i < pgonFirst + pgonCount; ++i) {
    ModelPgon* p = nullptr;
    ModelPgon g = *GetPgon(&p, i);
    const m3d::UmatRec* m = g.iumat >= 1 && g.iumat <= materials ? m3d::GetUMAT(nullptr, g.iumat) : nullptr;
    g.iumat = m != nullptr ? m->genfrom : 0;
    g.irtxt = 0;
    g.extra = 0;
    const int16_t err = sink(static_cast<int32_t>(sizeof g), &g);
    if (err != 0) return err;
  }
  return 0;
}

void ResetModelAfterError() {
  if (m3d::CurModel() == nullptr) return;
  m3d::TruncatePrimary(m3d::RangeSet{});
  m3d::EmptyModelLists();
  if (m3d::GetRTXTNum() == 0) m3d::AddDefaultRtxt();
}
