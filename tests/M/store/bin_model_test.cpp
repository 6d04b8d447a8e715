// The binary model and the model file: a model of a wall and a slab with a light, a texture with
// pixels, a fill and two materials written and read back record for record; the payload's counts,
// versions and pixel blocks that do not hold together refused with nothing changed; the model file's
// sections checked by an independent reader (tests/tools/read_model_file.py, python3 struct) and the
// environment section read back.
#include "M/store/bin_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "M/store/cut_test_bodies.h"
#include "M/store/env_record.h"
#include "M/store/model_file.h"
#include "M/store/model_lights.h"
#include "M/store/model_lists.h"
#include "M/store/model_store.h"
#include "M/store/model_textures.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/user_break.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"

namespace bin_model_test {

namespace {

using cut_test_bodies::AddMesh;
using cut_test_bodies::BoxMesh;

template <typename T>
std::vector<T> Records(int32_t n, T* (*get)(T**, int32_t)) {
  std::vector<T> out;
  for (int32_t i = 1; i <= n; ++i) {
    T* p = nullptr;
    out.push_back(*get(&p, i));
  }
  return out;
}

template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// A wall (5 x 0.3 x 3) and a slab (6 x 4 x 0.2) with two materials, a fill with one hatch line, a
// light and a 2 x 2 texture with pixels on the slab's top.
void BuildModel() {
  ResetModel3D();
  m3d::UmatRec brick{};
  std::snprintf(brick.name, sizeof brick.name, "%s", "Brick");
  brick.red = 50000;
  brick.genfrom = 3;
  m3d::UmatRec concrete = brick;
  std::snprintf(concrete.name, sizeof concrete.name, "%s", "Concrete");
  concrete.genfrom = 0;
  concrete.fill = -1;
  ASSERT_EQ(m3d::AddUMAT(&brick), 1);
  ASSERT_EQ(m3d::AddUMAT(&concrete), 2);
  // One fill description: the 80-byte head and one line record without parts.
  std::vector<char> fides(80 + 32, 0);
  const int32_t length = static_cast<int32_t>(fides.size());
  std::memcpy(fides.data(), &length, 4);
  std::memcpy(fides.data() + 4, "Hatch", 5);
  const int16_t lines = 1;
  std::memcpy(fides.data() + 72, &lines, 2);
  ASSERT_GT(m3d::AddFIDES(length, fides.data()), 0);
  ASSERT_EQ(m3d::AddUFIL(0, "Hatch", 1, length), 1);
  m3d::LightRec light{};
  light.type = m3d::kLightPoint;
  light.red = 1000;
  light.pos[2] = 7.0f;
  light.number = 42;
  ASSERT_EQ(m3d::AddLGHT(&light), 1);
  if (m3d::GetRTXTNum() == 0) {
    ASSERT_EQ(m3d::AddDefaultRtxt(), 0);
  }
  tb::FSSpec pic{};
  pic.name[0] = 5;
  std::memcpy(pic.name + 1, "Stone", 5);
  const int32_t t = m3d::AddRtxtRec(2, 2, 1.5f, 1.5f, &pic, 0);
  ASSERT_EQ(t, 2);
  tb::Handle px = NewHdlClear(16);
  for (int i = 0; i < 16; ++i) (*px)[i] = static_cast<char>(i * 7);
  m3d::GetRtxtRec(t)->pixels = px;
  m3d::GetRtxtRec(t)->status = static_cast<int16_t>(m3d::GetRtxtRec(t)->status & ~m3d::kRtxtNotRead);
  AddMesh(BoxMesh(0, 0, 0, 5, 0.3, 3));
  cut_test_bodies::Mesh slab = BoxMesh(-0.5, -0.5, -0.2, 5.5, 3.5, 0);
  for (auto& f : slab.faces) f.material = 2;
  AddMesh(slab);
  // The slab's top carries the texture; the wall's polygons a side-table index of the store's.
  ModelBody* b = nullptr;
  GetBody(&b, 2);
  ModelPgon* g = nullptr;
  GetPgon(&g, b->pgonFirst + 1)->irtxt = t;
  GetPgon(&g, 1)->extra = 99;
}

std::vector<unsigned char> Payload(bool allTextures = true) {
  std::vector<unsigned char> bytes;
  EXPECT_EQ(WriteBinModel(&bytes, allTextures), 0);
  return bytes;
}

void Put32(std::vector<unsigned char>* b, size_t at, int32_t v) { std::memcpy(b->data() + at, &v, 4); }

class BinModel : public ::testing::Test {
 protected:
  void SetUp() override { BuildModel(); }
  void TearDown() override { ResetModel3D(); }
};

TEST_F(BinModel, AModelWrittenReadsBackRecordForRecord) {
  const std::vector<ModelBody> bodies = Records<ModelBody>(GetBodyNum(), GetBody);
  std::vector<ModelPgon> pgons = Records<ModelPgon>(GetPgonNum(), GetPgon);
  const std::vector<int32_t> pedgs = Records<int32_t>(GetPedgNum(), GetPedg);
  const std::vector<ModelEdge> edges = Records<ModelEdge>(GetEdgeNum(), GetEdge);
  const std::vector<ModelVert> verts = Records<ModelVert>(GetVertNum(), GetVert);
  const std::vector<ModelVect> vects = Records<ModelVect>(GetVectNum(), GetVect);
  const std::vector<unsigned char> bytes = Payload();
  BinModelData d;
  ASSERT_EQ(ParseBinModel(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 1, &d), 0);
  EXPECT_EQ(d.counts.kind, 4012);
  EXPECT_TRUE(SameBytes(d.bodies, bodies));
  // Offset 24 (the store's side-table index) leaves as 0; the texture stays at offset 4.
  EXPECT_EQ(d.pgons[0].extra, 0);
  pgons[0].extra = 0;
  EXPECT_TRUE(SameBytes(d.pgons, pgons));
  EXPECT_EQ(d.pgons[static_cast<size_t>(bodies[1].pgonFirst)].irtxt, 2);
  EXPECT_TRUE(SameBytes(d.pedgs, pedgs));
  EXPECT_TRUE(SameBytes(d.edges, edges));
  EXPECT_TRUE(SameBytes(d.verts, verts));
  EXPECT_TRUE(SameBytes(d.vects, vects));
  ASSERT_EQ(d.lights.size(), 1u);
  EXPECT_EQ(d.lights[0].number, 42);
  EXPECT_FLOAT_EQ(d.lights[0].pos[2], 7.0f);
  ASSERT_EQ(d.textures.size(), 2u);
  EXPECT_TRUE(d.textures[0].pixels.empty()) << "the default texture has no pixels";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.textures[1].name + 1), d.textures[1].name[0]), "Stone");
  ASSERT_EQ(d.textures[1].pixels.size(), 16u);
  EXPECT_EQ(d.textures[1].pixels[3], 21);
  ASSERT_EQ(d.materialRecs.size(), 2u);
  EXPECT_STREQ(d.materialRecs[1].name, "Concrete");
  EXPECT_EQ(d.materials, (std::vector<int16_t>{3, 0}));
  ASSERT_EQ(d.fills.size(), 1u);
  EXPECT_EQ(d.fides.size(), 112u);

  // Into an empty model: the light joins, the textures merge (the first becomes the default), and
  // a second merge of the same payload finds the texture instead of adding it.
  ResetModel3D();
  std::vector<int32_t> map;
  ASSERT_EQ(MergeBinModelAttrs(d, &map), 0);
  EXPECT_EQ(map, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(m3d::GetLGHTNum(), 1);
  ASSERT_EQ(m3d::GetRTXTNum(), 2);
  int16_t w = 0, h = 0;
  tb::Handle px = m3d::GetRtxtPixels(2, &w, &h);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(tb::GetHandleSize(px), 16);
  EXPECT_EQ((*px)[3], 21);
  EXPECT_NE(m3d::GetRtxtRec(2)->status & m3d::kRtxtKeepPixels, 0);
  ASSERT_EQ(MergeBinModelAttrs(d, &map), 0);
  EXPECT_EQ(map, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(m3d::GetRTXTNum(), 2);
  EXPECT_EQ(m3d::GetLGHTNum(), 2);
  EXPECT_EQ(MapBinTexture(d, map, 2), 2);
  EXPECT_EQ(MapBinTexture(d, map, 3), 0);
}

TEST_F(BinModel, ThePartFormLeavesOutTheDefaultTextureAndOneBodyReadsAlone) {
  // A part's payload: the texture list starts with texture 2.
  std::vector<unsigned char> bytes = Payload(false);
  BinModelData d;
  ASSERT_EQ(ParseBinModel(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 2, &d), 0);
  ASSERT_EQ(d.textures.size(), 1u);
  EXPECT_EQ(d.textures[0].pixels.size(), 16u);
  // The second body alone, its ranges from 1.
  ASSERT_EQ(ReadBinModelBody(bytes.data(), static_cast<int32_t>(bytes.size()), 2, 2, &d), 0);
  ASSERT_EQ(d.bodies.size(), 1u);
  EXPECT_EQ(d.bodies[0].vertFirst, 1);
  EXPECT_EQ(d.bodies[0].vertLast, 8);
  EXPECT_EQ(d.verts.size(), 8u);
  EXPECT_DOUBLE_EQ(d.verts[0].x, -0.5);
  EXPECT_EQ(d.pgons.size(), 6u);
  EXPECT_TRUE(d.lights.empty());
  EXPECT_EQ(ReadBinModelBody(bytes.data(), static_cast<int32_t>(bytes.size()), 3, 2, &d), 3);
  EXPECT_TRUE(d.bodies.empty());
  // A model with only its default texture: no texture record and no pixel block.
  ResetModel3D();
  if (m3d::GetRTXTNum() == 0) {
    ASSERT_EQ(m3d::AddDefaultRtxt(), 0);
  }
  const m3d::UmatRec plain{};
  ASSERT_EQ(m3d::AddUMAT(&plain), 1);
  AddMesh(BoxMesh(0, 0, 0, 1, 1, 1));
  bytes = Payload(false);
  ASSERT_EQ(ParseBinModel(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 2, &d), 0);
  EXPECT_EQ(d.counts.rtxt, 0);
  EXPECT_EQ(bytes.size(), 60 + 76 + 28 * 6 + 4 * 24 + 20 * 12 + 24 * (8 + 6) + 36 + 100u);
}

TEST_F(BinModel, NoExtentsReadAsOneZeroedExtentPerBody) {
  // Five bodies, then the extents cut out of the payload and their count set to 0.
  for (int i = 0; i < 3; ++i) AddMesh(BoxMesh(i, 0, 0, i + 1, 1, 1));
  std::vector<unsigned char> bytes = Payload();
  m3d::CountsRec h{};
  std::memcpy(&h, bytes.data(), sizeof h);
  ASSERT_EQ(h.body, 5);
  const size_t at = 60 + 76 * 5 + 28 * size_t(h.pgon) + 4 * size_t(h.pedg) + 20 * size_t(h.edge) +
                    24 * size_t(h.vert + h.vect);
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 36 * 5));
  Put32(&bytes, 32, 0);
  BinModelData d;
  ASSERT_EQ(ParseBinModel(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 1, &d), 0);
  ASSERT_EQ(d.bexts.size(), 5u);
  for (const ModelBext& e : d.bexts) EXPECT_TRUE(SameBytes(std::vector<ModelBext>{e}, std::vector<ModelBext>{ModelBext{}}));
}

TEST_F(BinModel, PayloadsThatDoNotHoldTogetherAreRefusedAndChangeNothing) {
  const std::vector<unsigned char> good = Payload();
  m3d::CountsRec h{};
  std::memcpy(&h, good.data(), sizeof h);
  auto patched = [&](size_t offset, int32_t value) {
    std::vector<unsigned char> b = good;
    Put32(&b, offset, value);
    return b;
  };
  const size_t texturesAt = 60 + 76 * size_t(h.body) + 28 * size_t(h.pgon) + 4 * size_t(h.pedg) +
                            20 * size_t(h.edge) + 24 * size_t(h.vert + h.vect) + 36 * size_t(h.bext) + 64;
  const size_t pixelsAt = good.size() - 16 - 4;
  const size_t edgeAt = 60 + 76 * size_t(h.body) + 28 * size_t(h.pgon) + 4 * size_t(h.pedg);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"version 4009", patched(0, 4009)},
      {"version 4013", patched(0, 4013)},
      {"more bodies than bytes", patched(8, 1000000)},
      {"a negative vertex count", patched(24, -1)},
      {"more than 32767 lights", patched(36, 40000)},
      {"extents neither 0 nor one per body", patched(32, 1)},
      {"a body's last polygon past the polygons", patched(60 + 36 + 4, 50)},
      {"an edge's vertex outside its body", patched(edgeAt + 4, 8)},
      {"a polygon's texture past the textures", patched(60 + 76 * 2 + 4, 3)},
      {"a polygon's material past the materials", [&] {
         std::vector<unsigned char> b = good;
         const int16_t m = 3;
         std::memcpy(b.data() + 60 + 76 * 2 + 2, &m, 2);
         return b;
       }()},
      {"a pixel block not width x height x 4", patched(pixelsAt, 12)},
      {"a texture of 9000 x 2 pixels", [&] {
         std::vector<unsigned char> b = good;
         const int16_t side = 9000;
         std::memcpy(b.data() + texturesAt + 60 + 52, &side, 2);
         return b;
       }()},
      {"cut inside the pixels", std::vector<unsigned char>(good.begin(), good.end() - 3)},
      {"cut inside the counts", std::vector<unsigned char>(good.begin(), good.begin() + 40)},
  };
  const int32_t bodies = GetBodyNum(), lights = m3d::GetLGHTNum(), textures = m3d::GetRTXTNum();
  for (const Case& c : cases) {
    BinModelData d;
    EXPECT_EQ(ParseBinModel(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), 0, 1, &d), -1111) << c.what;
    EXPECT_TRUE(d.bodies.empty() && d.textures.empty()) << c.what;
    EXPECT_EQ(GetBodyNum(), bodies) << c.what;
    EXPECT_EQ(m3d::GetLGHTNum(), lights) << c.what;
    EXPECT_EQ(m3d::GetRTXTNum(), textures) << c.what;
  }
}

// The older layouts, built byte by byte: a 4008 payload (float points, 60-byte light, 70-byte
// material, then a pixel block) and one of the oldest layout (52-byte counts, the body's type at
// offset 6, 24-byte polygons, 36-byte materials).
// A payload of one square body in an older layout; a 4008 one may carry one fill whose old-layout
// description block is oldFides (the fill record's place into it: fillPlace).
std::vector<unsigned char> OldSquare(int32_t version, const std::vector<unsigned char>& oldFides = {},
                                     int32_t fillPlace = 1) {
  const bool oldest = version < 4003;
  std::vector<unsigned char> out;
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
  };
  m3d::CountsRec h{};
  h.kind = version;
  h.body = h.pgon = h.vect = h.umat = 1;
  h.pedg = h.edge = h.vert = 4;
  if (!oldest) h.lght = h.rtxt = h.bext = 1;
  if (!oldFides.empty()) {
    h.ufil = 1;
    h.fidesBytes = static_cast<int32_t>(oldFides.size());
  }
  put(&h, oldest ? 52 : 60);
  unsigned char body[76] = {};
  const int32_t ranges[10] = {1, 1, 1, 4, 1, 4, 1, 4, 1, 1};
  std::memcpy(body + 36, ranges, sizeof ranges);
  if (oldest) {
    const uint16_t type = 30005;
    std::memcpy(body + 6, &type, 2);
  } else {
    const int16_t type = 5;
    std::memcpy(body + 2, &type, 2);
  }
  put(body, sizeof body);
  ModelPgon g{};
  g.iumat = 1;
  g.ivect = 1;
  g.pedgLast = 3;
  put(&g, oldest ? 24 : 28);
  const int32_t refs[4] = {1, 2, 3, -4};
  put(refs, sizeof refs);
  for (int32_t e = 0; e < 4; ++e) {
    const ModelEdge ed{0, 1, e, (e + 1) % 4, 0, -1};
    put(&ed, sizeof ed);
  }
  const float pts[5][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 1}};
  put(pts, sizeof pts);
  if (oldest) {
    unsigned char mat[36] = {};
    const int16_t id = 7;
    std::memcpy(mat, &id, 2);
    std::memcpy(mat + 2, "Old", 3);  // lands at offset 32: the material type and colour
    put(mat, sizeof mat);
    return out;
  }
  const ModelBext extent{};
  put(&extent, sizeof extent);
  unsigned char light[60] = {};
  const int16_t lt = m3d::kLightSpot;
  std::memcpy(light, &lt, 2);
  put(light, sizeof light);
  unsigned char texture[60] = {};
  const int16_t side = 2;
  std::memcpy(texture + 52, &side, 2);
  std::memcpy(texture + 54, &side, 2);
  put(texture, sizeof texture);
  if (!oldFides.empty()) {
    m3d::UfilRec fill{};
    std::memcpy(fill.name, "Brick", 5);
    fill.dataStart = fillPlace;
    put(&fill, sizeof fill);
  }
  unsigned char mat[70] = {};
  std::memcpy(mat, "Plaster", 7);
  const int16_t id = 9;
  std::memcpy(mat + 66, &id, 2);
  put(mat, sizeof mat);
  put(oldFides.data(), oldFides.size());
  const int32_t n = 16;
  put(&n, 4);
  out.insert(out.end(), 16, 0x55);
  return out;
}

TEST(BinModelOld, The4008AndTheOldestLayoutsRead) {
  ResetModel3D();
  BinModelData d;
  std::vector<unsigned char> b = OldSquare(4008);
  ASSERT_EQ(ParseBinModel(b.data(), static_cast<int32_t>(b.size()), 0, 1, &d), 0);
  ASSERT_EQ(d.verts.size(), 4u);
  EXPECT_DOUBLE_EQ(d.verts[2].y, 2.0);
  ASSERT_EQ(d.lights.size(), 1u);
  EXPECT_EQ(d.lights[0].type, m3d::kLightSpot);
  EXPECT_EQ(d.lights[0].number, 0);
  EXPECT_STREQ(d.materialRecs[0].name, "Plaster");
  EXPECT_EQ(d.materials, (std::vector<int16_t>{9}));
  // The 70-byte material fills a zeroed 100-byte record: nothing of what follows it in the payload.
  const auto* matBytes = reinterpret_cast<const unsigned char*>(&d.materialRecs[0]);
  EXPECT_EQ(std::count(matBytes + 70, matBytes + 100, 0), 30);
  ASSERT_EQ(d.textures.size(), 1u);
  EXPECT_EQ(d.textures[0].pixels.size(), 16u);
  b = OldSquare(4002);
  ASSERT_EQ(ParseBinModel(b.data(), static_cast<int32_t>(b.size()), 0, 1, &d), 0);
  ASSERT_EQ(d.bodies.size(), 1u);
  EXPECT_EQ(d.bodies[0].type, 5) << "30005 less 30000, moved to offset 2";
  EXPECT_EQ(d.pgons.size(), 1u);
  EXPECT_EQ(d.pgons[0].pedgLast, 3);
  EXPECT_EQ(d.bexts.size(), 1u);
  EXPECT_EQ(d.materials, (std::vector<int16_t>{7}));
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&d.materialRecs[0]) + 32, "Old", 3), 0);
  EXPECT_TRUE(d.lights.empty() && d.textures.empty());
  // 4003 to 4007 are not read.
  b = OldSquare(4008);
  Put32(&b, 0, 4005);
  EXPECT_EQ(ParseBinModel(b.data(), static_cast<int32_t>(b.size()), 0, 1, &d), -1111);
}

// An old-layout fill description: its head (length, the name "Brick" with its length byte, two int16,
// 8 bytes, four int32, the line count) and lines of six int32, a pair count and the pairs.
std::vector<unsigned char> OldFillDescription(int16_t lineCount, int16_t firstPairs) {
  std::vector<unsigned char> d(66, 0);
  d[4] = 5;
  std::memcpy(d.data() + 5, "Brick", 5);
  const int16_t shorts[2] = {3, 4};
  std::memcpy(d.data() + 36, shorts, 4);
  for (int i = 0; i < 8; ++i) d[static_cast<size_t>(40 + i)] = static_cast<unsigned char>(i + 1);
  const int32_t longs[4] = {11, 12, 13, 14};
  std::memcpy(d.data() + 48, longs, 16);
  std::memcpy(d.data() + 64, &lineCount, 2);
  for (int16_t line = 0; line < 2; ++line) {
    unsigned char rec[26] = {};
    const int16_t pairs = line == 0 ? firstPairs : 0;
    for (int32_t k = 0; k < 6; ++k) {
      const int32_t v = 21 + 10 * line + k;
      std::memcpy(rec + 4 * k, &v, 4);
    }
    std::memcpy(rec + 24, &pairs, 2);
    d.insert(d.end(), rec, rec + sizeof rec);
    if (line == 0) {
      const float pair[2] = {0.5f, 0.25f};
      d.insert(d.end(), reinterpret_cast<const unsigned char*>(pair), reinterpret_cast<const unsigned char*>(pair) + 8);
    }
  }
  const auto length = static_cast<int32_t>(d.size());
  std::memcpy(d.data(), &length, 4);
  return d;
}

template <typename T>
T At(const std::vector<char>& v, size_t at) {
  T x{};
  std::memcpy(&x, v.data() + at, sizeof x);
  return x;
}

// A 4008 fill's description is converted to the current layout (80-byte head, lines of 32 + 8 k
// bytes) and the fill points at it; descriptions that do not hold together refuse the payload.
TEST(BinModelOld, The4008FillDescriptionsAreConverted) {
  ResetModel3D();
  BinModelData d;
  std::vector<unsigned char> b = OldSquare(4008, OldFillDescription(2, 1));
  ASSERT_EQ(ParseBinModel(b.data(), static_cast<int32_t>(b.size()), 0, 1, &d), 0);
  ASSERT_EQ(d.fills.size(), 1u);
  const size_t total = 80 + (32 + 8) + 32;
  ASSERT_EQ(d.fides.size(), total);
  EXPECT_EQ(d.fills[0].dataStart, 1);
  EXPECT_EQ(d.fills[0].dataLength, static_cast<int32_t>(total));
  EXPECT_EQ(d.counts.fidesBytes, static_cast<int32_t>(total));
  EXPECT_EQ(At<int32_t>(d.fides, 0), static_cast<int32_t>(total));
  EXPECT_STREQ(d.fides.data() + 4, "Brick");
  EXPECT_EQ(At<int16_t>(d.fides, 36), 3);
  EXPECT_EQ(At<int16_t>(d.fides, 38), 4);
  EXPECT_EQ(At<int16_t>(d.fides, 46), 2);
  EXPECT_EQ(d.fides[48], 1);
  EXPECT_EQ(d.fides[55], 8);
  EXPECT_EQ(At<int32_t>(d.fides, 56), 11);
  EXPECT_EQ(At<int32_t>(d.fides, 68), 14);
  EXPECT_EQ(At<int16_t>(d.fides, 72), 2);
  EXPECT_EQ(At<int32_t>(d.fides, 80), 21);
  EXPECT_EQ(At<int32_t>(d.fides, 100), 26);
  EXPECT_EQ(At<int16_t>(d.fides, 104), 1);
  EXPECT_FLOAT_EQ(At<float>(d.fides, 112), 0.5f);
  EXPECT_FLOAT_EQ(At<float>(d.fides, 116), 0.25f);
  EXPECT_EQ(At<int32_t>(d.fides, 120), 31);
  EXPECT_EQ(At<int16_t>(d.fides, 144), 0);
  // A fill without a description keeps none.
  b = OldSquare(4008, OldFillDescription(2, 1), 0);
  ASSERT_EQ(ParseBinModel(b.data(), static_cast<int32_t>(b.size()), 0, 1, &d), 0);
  EXPECT_TRUE(d.fides.empty());
  EXPECT_EQ(d.fills[0].dataLength, 0);
  struct Damaged {
    const char* what;
    std::vector<unsigned char> fides;
    int32_t place;
  };
  std::vector<unsigned char> longer = OldFillDescription(2, 1);
  const int32_t tooLong = static_cast<int32_t>(longer.size()) + 1;
  std::memcpy(longer.data(), &tooLong, 4);
  std::vector<unsigned char> negative = OldFillDescription(2, 1);
  const int16_t minus = -1;
  std::memcpy(negative.data() + 64, &minus, 2);
  const Damaged damaged[] = {
      {"a length past the block", longer, 1},
      {"more lines than the length holds", OldFillDescription(5, 1), 1},
      {"a pair count past the length", OldFillDescription(2, 40), 1},
      {"a negative line count", negative, 1},
      {"a place past the block", OldFillDescription(2, 1), 200},
      {"a place before the block", OldFillDescription(2, 1), -3},
  };
  for (const Damaged& c : damaged) {
    b = OldSquare(4008, c.fides, c.place);
    EXPECT_EQ(ParseBinModel(b.data(), static_cast<int32_t>(b.size()), 0, 1, &d), -1111) << c.what;
  }
}

// ---- The model file ----

class ModelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildModel();
    ASSERT_EQ(InitFileRefs(), 0);
    char templ[] = "/tmp/mxmodelfileXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    ASSERT_EQ(NewDirRef(vol_, dir_, &dirRef_), 0);
  }
  void TearDown() override {
    FreeFileRef(&ref_);
    FreeDirRef(dirRef_);
    DisposeFileRefs();
    emu::RemoveHostTree(root_);
    ResetModel3D();
  }
  // A new file of the folder, open for reading and writing.
  void NewFile(const char* name) {
    char n[32];
    std::snprintf(n, sizeof n, "%s", name);
    FreeFileRef(&ref_);
    ASSERT_EQ(CreateFileRef(dirRef_, n, tb::FourCC("MODL"), tb::FourCC("MVDX"), &ref_), 0);
    ASSERT_EQ(OpenFileRef(ref_, tb::fsRdWrPerm), 0);
  }
  std::string Path(const char* name) const { return root_ + "/" + name; }
  std::vector<char> Bytes(const char* name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
  int16_t dirRef_ = 0;
  int16_t ref_ = 0;
};

std::string RunReader(const std::string& path) {
  const char* data = std::getenv("MX_TEST_DATA");
  const std::string script = std::string(data != nullptr ? data : "tests/data") + "/../tools/read_model_file.py";
  const std::string cmd = "python3 '" + script + "' '" + path + "' 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r"); p != nullptr) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  return out;
}

TEST_F(ModelFile, TheSectionsHoldWhatTheModelHasAsAnotherReaderSeesThem) {
  NewFile("model.mv3");
  ASSERT_EQ(WriteModelFile(ref_, false, false), 0);
  ASSERT_EQ(CloseFileRef(ref_), 0);
  EXPECT_EQ(GetBodyNum(), 2) << "the model is kept";
  const std::string got = RunReader(Path("model.mv3"));
  // No camera path: CAME with count 0, then BREP.
  const std::string counts = "BREP 2 12 48 24 16 12 2 1 2 1 2 112\n";
  EXPECT_NE(got.find("ENV5 712 "), std::string::npos) << got;
  EXPECT_NE(got.find("PENC 99\nCAME 0\n" + counts), std::string::npos) << got;
  EXPECT_NE(got.find("BOX -0.5000 -0.5000 -0.2000 5.5000 3.5000 3.0000\n"), std::string::npos) << got;
  EXPECT_NE(got.find("BODY 1 8 12 6\nBODY 2 8 12 6\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("ERROR"), std::string::npos) << got;
  // The BREP head's length is the payload written and its tag.
  const std::vector<char> file = Bytes("model.mv3");
  const size_t brep = 10 + 712 + 10 + 596 + 10 + 2;
  ASSERT_GT(file.size(), brep + 10);
  int32_t length = 0;
  std::memcpy(&length, file.data() + brep + 2, 4);
  EXPECT_EQ(static_cast<size_t>(length), file.size() - brep - 6);
  EXPECT_EQ(std::string(file.data() + brep + 6, 4), "BREP");
  const int64_t estimate = EstimateModelFileSize(nullptr, false);
  EXPECT_GE(estimate, static_cast<int64_t>(file.size()));
}

// Runs of a big array move in chunks, each following the previous one: a run larger than one chunk
// (4 MB) reaches the sink whole and in order; a run written to a file reads back into another array
// behind what it holds; a sink's error ends the run; runs outside the array, and reads past the file's
// end, are refused and leave the array as it was.
TEST_F(ModelFile, BigArrayRunsMoveInChunks) {
  BigArray big{};
  const int32_t n = 200000;  // 4.8 MB of 24-byte elements: two chunks
  ASSERT_EQ(InitBigArr(&big, 1000, 24, 1, true), 0);
  int32_t first = 0;
  ASSERT_EQ(AddBigArrItems(&big, n, &first), 0);
  for (int32_t i = 1; i <= n; ++i) {
    const ModelVert v{double(i), -double(i), 0.5 * i};
    ASSERT_EQ(PutBigArrItems(&big, i, &v, 1), 0);
  }
  std::vector<unsigned char> seen;
  int chunks = 0;
  ASSERT_EQ(StreamBigArrRange(&big, 2, n - 1, [&](int32_t len, const void* data) -> int16_t {
              ++chunks;
              seen.insert(seen.end(), static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + len);
              return 0;
            }), 0);
  EXPECT_GE(chunks, 2);
  ASSERT_EQ(seen.size(), size_t(n - 1) * 24);
  bool inOrder = true;
  for (int32_t i = 2; i <= n && inOrder; ++i) {
    ModelVert v{};
    std::memcpy(&v, seen.data() + size_t(i - 2) * 24, 24);
    inOrder = v.x == i && v.y == -i && v.z == 0.5 * i;
  }
  EXPECT_TRUE(inOrder) << "the chunks follow one another";
  int calls = 0;
  EXPECT_EQ(StreamBigArrRange(&big, 1, n, [&](int32_t, const void*) -> int16_t { return ++calls, int16_t{7}; }), 7);
  EXPECT_EQ(calls, 1) << "the sink's error ends the run";
  calls = 0;
  EXPECT_EQ(StreamBigArrRange(&big, n, 2, [&](int32_t, const void*) -> int16_t { return ++calls, int16_t{0}; }), -1111);
  EXPECT_EQ(calls, 0);

  NewFile("run.bin");
  ASSERT_EQ(WriteBigArrRange(ref_, &big, 11, 20), 0);
  ASSERT_EQ(WriteBigArrRange(ref_, &big, 5, 4), 0) << "an empty run writes nothing";
  EXPECT_EQ(WriteBigArrRange(ref_, &big, 0, 3), -1111);
  BigArray back{};
  ASSERT_EQ(InitBigArr(&back, 4, 24, 1, true), 0);
  const ModelVert kept{9.0, 9.0, 9.0};
  ASSERT_EQ(AddBigArrItems(&back, 1, &first), 0);
  ASSERT_EQ(PutBigArrItems(&back, 1, &kept, 1), 0);
  ASSERT_EQ(SetFileRefPos(ref_, 0), 0);
  // Eleven elements are more than the file holds: nothing is appended and nothing is read.
  EXPECT_EQ(ReadBigArrRange(ref_, &back, 11), -1111);
  EXPECT_EQ(back.count, 1);
  int32_t at = -1;
  ASSERT_EQ(GetFileRefPos(ref_, &at), 0);
  EXPECT_EQ(at, 0);
  ASSERT_EQ(ReadBigArrRange(ref_, &back, 10), 0);
  ASSERT_EQ(back.count, 11);
  std::vector<ModelVert> got(11);
  ASSERT_EQ(GetBigArrItems(got.data(), &back, 1, 11), 0);
  EXPECT_EQ(got[0].x, 9.0) << "what the array held stays";
  for (int32_t i = 1; i <= 10; ++i) {
    EXPECT_EQ(got[size_t(i)].x, 10 + i);
    EXPECT_EQ(got[size_t(i)].z, 0.5 * (10 + i));
  }
  DisposeBigArr(&back);
  DisposeBigArr(&big);
}

// The model's ranges reach the sink as vertices, vectors, edges and polygon edges, then one record a
// polygon that names its material by the material's own id and carries no texture or side-table
// index; a sink's error ends it there.
TEST_F(BinModel, ModelRangesStreamWithMaterialsByTheirIds) {
  ModelBody* b = nullptr;
  const ModelBody wall = *GetBody(&b, 1), slab = *GetBody(&b, 2);
  std::vector<std::vector<unsigned char>> calls;
  const BigArrSink keep = [&](int32_t len, const void* data) -> int16_t {
    calls.emplace_back(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + len);
    return 0;
  };
  const int32_t pgons = 2;
  ASSERT_EQ(StreamModelRanges(wall.vertFirst, wall.vertLast, wall.vectFirst, wall.vectLast, wall.edgeFirst,
                              wall.edgeLast, wall.pedgFirst, wall.pedgLast, wall.pgonFirst, pgons, keep), 0);
  ASSERT_EQ(calls.size(), 4u + pgons);
  const std::vector<ModelVert> verts = Records(GetVertNum(), GetVert);
  const std::vector<ModelEdge> edges = Records(GetEdgeNum(), GetEdge);
  auto sameAs = [](const std::vector<unsigned char>& got, const void* want, size_t n) {
    return got.size() == n && std::memcmp(got.data(), want, n) == 0;
  };
  EXPECT_TRUE(sameAs(calls[0], &verts[size_t(wall.vertFirst - 1)], 24 * size_t(wall.vertLast - wall.vertFirst + 1)));
  EXPECT_EQ(calls[1].size(), 24 * size_t(wall.vectLast - wall.vectFirst + 1));
  EXPECT_TRUE(sameAs(calls[2], &edges[size_t(wall.edgeFirst - 1)], 20 * size_t(wall.edgeLast - wall.edgeFirst + 1)));
  EXPECT_EQ(calls[3].size(), 4 * size_t(wall.pedgLast - wall.pedgFirst + 1));
  for (int32_t k = 0; k < pgons; ++k) {
    ModelPgon* gp = nullptr;
    const ModelPgon want = *GetPgon(&gp, wall.pgonFirst + k);
    ASSERT_EQ(calls[size_t(4 + k)].size(), 28u);
    ModelPgon got{};
    std::memcpy(&got, calls[size_t(4 + k)].data(), 28);
    EXPECT_EQ(got.iumat, 3) << "the wall's material 1 made from material attribute 3";
    EXPECT_EQ(got.extra, 0) << "polygon 1 holds a side-table index of the store's";
    EXPECT_EQ(got.ivect, want.ivect);
    EXPECT_EQ(got.pedgLast, want.pedgLast);
  }
  // The slab's textured top: its material (made from nothing) and its texture leave as 0.
  calls.clear();
  ASSERT_EQ(StreamModelRanges(1, 0, 1, 0, 1, 0, 1, 0, slab.pgonFirst + 1, 1, keep), 0);
  ASSERT_EQ(calls.size(), 1u);
  ModelPgon top{};
  std::memcpy(&top, calls[0].data(), 28);
  EXPECT_EQ(top.iumat, 0);
  EXPECT_EQ(top.irtxt, 0);
  int seen = 0;
  EXPECT_EQ(StreamModelRanges(1, 2, 1, 2, 1, 1, 1, 1, 1, 3, [&](int32_t, const void*) -> int16_t {
              return ++seen == 2 ? int16_t{-36} : int16_t{0};
            }), -36);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(StreamModelRanges(1, 0, 1, 0, 1, 0, 1, 0, GetPgonNum(), 2, keep), -1111);
}

// The memory the model's arrays hold is what they can take (capacity), not what they use: it covers
// every record in use, and room reserved for more vertices adds to it; the memory the writing needs
// beside the file includes it.
TEST_F(ModelFile, TheArraysMemoryCountsTheirCapacity) {
  const int64_t inUse = int64_t{GetBodyNum()} * 76 + int64_t{GetPgonNum()} * 28 + int64_t{GetPedgNum()} * 4 +
                        int64_t{GetEdgeNum()} * 20 + (int64_t{GetVertNum()} + GetVectNum()) * 24 +
                        int64_t{GetBextNum()} * 36;
  const int64_t before = m3d::GetModelArrMem();
  EXPECT_GE(before, inUse);
  int64_t extra = 0;
  EstimateModelFileSize(&extra, false);
  EXPECT_GE(extra, before);
  BigArray* verts = m3d::PrimArr(m3d::kArrVert);
  ASSERT_NE(verts, nullptr);
  const int32_t room = verts->capacity - verts->count;
  ASSERT_EQ(ReserveBigArr(verts, room + 5000, false), 0);
  EXPECT_GE(m3d::GetModelArrMem(), before + int64_t{5000} * 24);
  int64_t extraAfter = 0;
  EstimateModelFileSize(&extraAfter, false);
  EXPECT_GE(extraAfter, extra + int64_t{5000} * 24) << "the reserved room is memory the writing cannot use";
}

// A user break before the binary model's first piece stops the writing with -2222 after the three
// small sections; the model is kept, and without the break the same file is written whole.
TEST_F(ModelFile, AUserBreakStopsTheBinaryModelsWriting) {
  NewFile("stopped.mv3");
  SetInterrupted();
  EXPECT_EQ(WriteModelFile(ref_, false, false), -2222);
  ClearInterrupted();
  ASSERT_EQ(CloseFileRef(ref_), 0);
  EXPECT_EQ(GetBodyNum(), 2) << "the model is kept";
  const std::vector<char> stopped = Bytes("stopped.mv3");
  NewFile("whole.mv3");
  ASSERT_EQ(WriteModelFile(ref_, false, false), 0);
  ASSERT_EQ(CloseFileRef(ref_), 0);
  const std::vector<char> whole = Bytes("whole.mv3");
  // The stopped file ends with the BREP head: no byte of the model's counts record.
  const size_t brepHead = 10 + 712 + 10 + 596 + 10 + 2 + 10;
  EXPECT_EQ(stopped.size(), brepHead);
  ASSERT_GT(whole.size(), brepHead);
  EXPECT_EQ(std::string(whole.data() + brepHead - 4, 4), "BREP");
}

TEST_F(ModelFile, TheEnvironmentSectionReadsBackAndAWrongLengthIsSkipped) {
  NewFile("env.bin");
  CurEnv3D()->view0.method = 13;
  ASSERT_EQ(WriteEnvSect(ref_), 0);
  // The record without its path: the head's length 460 reads as payload 456.
  ASSERT_EQ(WriteSectHead(ref_, kSectEnv, kEnv3DRecSize, "ENV5"), 0);
  ASSERT_EQ(WriteFileRef(ref_, kEnv3DRecSize, Env3DRecBytes()), 0);
  // A length the reader does not know, then a marker behind it.
  const std::vector<char> junk(100, 'x');
  ASSERT_EQ(WriteSectHead(ref_, kSectEnv, 100, "ENV5"), 0);
  ASSERT_EQ(WriteFileRef(ref_, 100, junk.data()), 0);
  const int32_t marker = 0x12345678;
  ASSERT_EQ(WriteFileRef(ref_, 4, &marker), 0);
  std::vector<uint8_t> written(Env3DRecBytes(), Env3DRecBytes() + kEnv3DRecSize);
  ASSERT_EQ(SetFileRefPos(ref_, 0), 0);
  ResetEnv3D();
  ASSERT_NE(CurEnv3D()->view0.method, 13);
  ASSERT_EQ(ReadEnvSect(ref_, 0, false), 0);
  EXPECT_EQ(CurEnv3D()->view0.method, 13);
  EXPECT_EQ(std::memcmp(Env3DRecBytes(), written.data(), kEnv3DRecSize), 0);
  ResetEnv3D();
  int32_t at = 0;
  GetFileRefPos(ref_, &at);
  EXPECT_EQ(at, 10 + 712);
  ASSERT_EQ(ReadEnvSect(ref_, 0, false), 0);
  EXPECT_EQ(CurEnv3D()->view0.method, 13);
  // The wrong length resets the environment and leaves the file behind the payload.
  ASSERT_EQ(ReadEnvSect(ref_, 0, false), 0);
  EXPECT_NE(CurEnv3D()->view0.method, 13);
  int32_t behind = 0;
  ASSERT_EQ(ReadFileRef(ref_, 4, &behind), 0);
  EXPECT_EQ(behind, marker);
}

// The older environment record (380 bytes, the projection numbers as floats; 636 with the picture's
// path) in a model file's section 303 is converted into the environment, and the reader is left
// behind its payload.
TEST_F(ModelFile, AnOlderEnvironmentRecordIsConvertedIntoTheEnvironment) {
  CurEnv3D()->view0.method = 13;
  CurEnv3D()->hiddenLineParam = 7;
  std::vector<uint8_t> own(Env3DRecBytes(), Env3DRecBytes() + kEnv3DRecSize);
  std::vector<uint8_t> older(380, 0);
  std::memcpy(older.data(), own.data(), 68);
  for (int i = 0; i < 18; ++i) {
    double wide = 0;
    std::memcpy(&wide, own.data() + 72 + 8 * i, 8);
    const float narrow = static_cast<float>(wide);
    std::memcpy(older.data() + 68 + 4 * i, &narrow, 4);
  }
  std::memcpy(older.data() + 140, own.data() + 216, 240);
  for (const int32_t length : {380, 636}) {
    NewFile(("older" + std::to_string(length) + ".bin").c_str());
    std::vector<uint8_t> payload = older;
    payload.resize(static_cast<size_t>(length), 'p');
    ASSERT_EQ(WriteSectHead(ref_, kSectEnv, length, "3DEV"), 0);
    ASSERT_EQ(WriteFileRef(ref_, length, payload.data()), 0);
    const int32_t marker = 0x12345678;
    ASSERT_EQ(WriteFileRef(ref_, 4, &marker), 0);
    ASSERT_EQ(SetFileRefPos(ref_, 0), 0);
    ResetEnv3D();
    ASSERT_NE(CurEnv3D()->view0.method, 13);
    ASSERT_EQ(ReadEnvSect(ref_, 0, false), 0) << length;
    EXPECT_EQ(CurEnv3D()->view0.method, 13) << length;
    EXPECT_EQ(CurEnv3D()->hiddenLineParam, 7) << length;
    int32_t behind = 0;
    ASSERT_EQ(ReadFileRef(ref_, 4, &behind), 0);
    EXPECT_EQ(behind, marker) << length;
  }
  ResetEnv3D();
}

// A record of the other byte order (this one's swapped) reads back as this one's, with the
// background picture's file reference cleared: it names a place of the other machine.
TEST_F(ModelFile, AnEnvironmentOfTheOtherByteOrderIsSwappedAndLosesItsPictureReference) {
  NewFile("swapped.bin");
  CurEnv3D()->view0.method = 13;
  CurEnv3D()->hiddenLineParam = 7;
  CurEnv3D()->reportOption = 2;
  const uint8_t pictureRef[7] = {0xFF, 0xFE, 0, 0, 0, 42, 3};
  SetEnv3DRecRange(366, 7, pictureRef);
  // The record as written (its date stamp renewed), then the same record in the other byte order.
  uint8_t section[kEnvSectionSize];
  PackEnvSection(section);
  std::vector<uint8_t> own(section + 4, section + 4 + kEnv3DRecSize);
  std::vector<uint8_t> other = own;
  SwapEnv3DRec(other.data());
  int16_t method = 0;
  std::memcpy(&method, other.data() + 220, 2);
  EXPECT_EQ(method, 13 << 8) << "the method's two bytes change places";
  ASSERT_EQ(WriteSectHead(ref_, kSectEnv, kEnv3DRecSize, "ENV5"), 0);
  ASSERT_EQ(WriteFileRef(ref_, kEnv3DRecSize, other.data()), 0);
  ASSERT_EQ(SetFileRefPos(ref_, 0), 0);
  ResetEnv3D();
  ASSERT_EQ(ReadEnvSect(ref_, 0, true), 0);
  EXPECT_EQ(CurEnv3D()->view0.method, 13);
  EXPECT_EQ(CurEnv3D()->hiddenLineParam, 7);
  EXPECT_EQ(CurEnv3D()->reportOption, 2);
  std::vector<uint8_t> expected = own;
  std::fill(expected.begin() + 366, expected.begin() + 373, 0);
  EXPECT_EQ(std::vector<uint8_t>(Env3DRecBytes(), Env3DRecBytes() + kEnv3DRecSize), expected);
  int32_t at = 0;
  GetFileRefPos(ref_, &at);
  EXPECT_EQ(at, 10 + kEnv3DRecSize) << "behind the payload";
}

TEST_F(ModelFile, SectionHeadsThatDoNotFitAreRefusedWhereTheyStand) {
  NewFile("heads.bin");
  struct Case {
    const char* what;
    int16_t id;
    int32_t length;  // as stored
    int16_t want;
  } cases[] = {
      {"another id", 302, 20, -1111},
      {"a length below 4", 303, 3, -1111},
      {"a negative length", 303, -8, -1111},
      {"a length past the file", 303, 5000, -1111},
      {"a sound head", 303, 20, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetFileRefEOF(ref_, 0), 0);
    ASSERT_EQ(SetFileRefPos(ref_, 0), 0);
    unsigned char head[10] = {};
    std::memcpy(head, &c.id, 2);
    std::memcpy(head + 2, &c.length, 4);
    std::memcpy(head + 6, "ENV5", 4);
    ASSERT_EQ(WriteFileRef(ref_, 10, head), 0);
    const std::vector<char> rest(16, 0);
    ASSERT_EQ(WriteFileRef(ref_, 16, rest.data()), 0);
    ASSERT_EQ(SetFileRefPos(ref_, 0), 0);
    int32_t len = -5;
    EXPECT_EQ(ReadSectHead(ref_, 303, &len), c.want) << c.what;
    int32_t at = -1;
    GetFileRefPos(ref_, &at);
    EXPECT_EQ(at, c.want == 0 ? 10 : 0) << c.what;
    EXPECT_EQ(len, c.want == 0 ? 16 : 0) << c.what;
  }
}

}  // namespace

}  // namespace bin_model_test
