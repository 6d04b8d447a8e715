// The BINARY command: library part files written by the test into a temporary folder carry "3DBN"
// sections of stored bodies, which a 3D script's BINARY (or MakeBinary directly) appends to the model
// at the script's transformation, with the pen and material its mode asks for. Truncated or lying
// sections fail without appending anything.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "M/store/attr_bridge.h"
#include "M/store/bin_model.h"
#include "M/store/body_ranges.h"
#include "M/store/model_arrays.h"
#include "M/store/model_lights.h"
#include "M/store/model_textures.h"
#include "M/store/model_store.h"
#include "attributes/attr_layouts.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "geom/transformations.h"
#include "library/lib_bin_sections.h"
#include "library/lib_part_file.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "render/gif_reader.h"
#include "render/picture_files.h"
#include "script/engine.h"
#include "scripthost/binary_replay.h"
#include "scripthost/body_sharing.h"
#include "scripthost/run_drivers.h"
#include "support/recording_host.h"

namespace binary_replay_test {

namespace {

// The stored pen 2 and material 7 differ from the pens 1 and 5 and the material 3 that the tests
// pass in, so a check can tell which side won.
constexpr int16_t kStoredPen = 2;
constexpr int16_t kStoredMaterialId = 7;

// Appends the raw bytes of a record, so the in-memory layout of the structs is the stored layout,
// and the order of the calls is the order of the section.
void Put(std::vector<unsigned char>* out, const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  out->insert(out->end(), b, b + n);
}

// A section of n unit squares in the plane z = 0, square k moved by k along x (same: every square
// at the origin): 4 vertices, 4 edges of pen 2, one polygon of stored material 1 (own id 7) whose
// normal points up. floats writes the older layout (version 4008).
std::vector<unsigned char> SquaresSection(int32_t n, bool same = false, bool floats = false) {
  // The counts come first and must match what is appended below. The damage test patches this
  // record by byte offset: version at 0, bodies at 8, vertices at 24.
  m3d::CountsRec h{};
  h.kind = floats ? 4008 : 4012;
  h.body = n;
  h.pgon = n;
  h.pedg = 4 * n;
  h.edge = 4 * n;
  h.vert = 4 * n;
  h.vect = n;
  h.umat = 1;
  std::vector<unsigned char> out;
  Put(&out, &h, sizeof h);
  // Body ranges are one-based, inclusive and run over the whole section. For k = 1 the polygon is
  // 2, and the polygon edges, edges and vertices are each 5 to 8.
  for (int32_t k = 0; k < n; ++k) {
    ModelBody b{};
    b.color = kStoredPen;
    b.iumat = 1;
    b.pgonFirst = b.pgonLast = k + 1;
    b.pedgFirst = 4 * k + 1;
    b.pedgLast = 4 * k + 4;
    b.edgeFirst = 4 * k + 1;
    b.edgeLast = 4 * k + 4;
    b.vertFirst = 4 * k + 1;
    b.vertLast = 4 * k + 4;
    b.vectFirst = b.vectLast = k + 1;
    Put(&out, &b, sizeof b);
  }
  for (int32_t k = 0; k < n; ++k) {
    // Indices inside a polygon are relative to its body, so the record is the same for each
    // square. That sameness is what lets a later body share the polygon of an earlier one.
    ModelPgon g{};
    g.iumat = 1;
    g.ivect = 1;
    g.pedgFirst = 0;
    g.pedgLast = 3;
    Put(&out, &g, sizeof g);
  }
  for (int32_t k = 0; k < n; ++k) {
    // Edge references are one-based within the body because their sign carries the direction: a
    // mirrored polygon holds them negated, which a zero could not express.
    const int32_t refs[4] = {1, 2, 3, 4};
    Put(&out, refs, sizeof refs);
  }
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t e = 0; e < 4; ++e) {
      ModelEdge ed{};
      ed.color = kStoredPen;
      // Unlike the references, vertex numbers here are zero-based within the body. The remainder
      // closes the outline: edge 3 runs from vertex 3 back to vertex 0.
      ed.v1 = e;
      ed.v2 = (e + 1) % 4;
      ed.pgon1 = 0;
      ed.pgon2 = -1;
      Put(&out, &ed, sizeof ed);
    }
  }
  const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int32_t k = 0; k < n; ++k) {
    for (const auto& c : corners) {
      // With same set the squares coincide fully. Otherwise square k covers x from k to k + 1, so
      // the second vertex of the second square has x = 2.
      const double x = c[0] + (same ? 0 : k), y = c[1];
      if (floats) {
        const float v[3] = {static_cast<float>(x), static_cast<float>(y), 0};
        Put(&out, v, sizeof v);
      } else {
        const double v[3] = {x, y, 0};
        Put(&out, v, sizeof v);
      }
    }
  }
  for (int32_t k = 0; k < n; ++k) {
    if (floats) {
      const float v[3] = {0, 0, 1};
      Put(&out, v, sizeof v);
    } else {
      const double v[3] = {0, 0, 1};
      Put(&out, v, sizeof v);
    }
  }
  // The material record is 70 bytes in the float layout and 100 in the double one, but the id sits
  // at byte 66 in both. All else stays zero.
  std::vector<unsigned char> mat(floats ? 70 : 100, 0);
  std::memcpy(mat.data() + 66, &kStoredMaterialId, 2);
  Put(&out, mat.data(), mat.size());
  return out;
}

// Builds a Pascal string: a length byte and then the characters, so a name may have at most 255 of
// them.
std::string PName(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }
// The result points into the string passed in, which therefore has to outlive the call. The tests
// keep it in a local for that reason.
const unsigned char* P(const std::string& pn) { return reinterpret_cast<const unsigned char*>(pn.c_str()); }

// The tag defaults to a stored-body section, so the picture tests name theirs as a third value.
struct Section {
  uint8_t subIndex;
  std::vector<unsigned char> data;
  uint32_t tag = kSect3DBN;
};

// Gives each test a fresh folder, an empty model and a running script engine. The model and the
// engine are shared by the whole process, so TearDown resets them as well.
class BinaryReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, which needs a writable array rather than a
    // pointer to a literal.
    char templ[] = "/tmp/mxbinXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    // The file calls take a volume and a directory number instead of a path, so the folder is
    // translated once here and both forms are kept.
    ASSERT_EQ(tb::HostPathToDirID(root_, &vol_, &dir_), tb::noErr);
    ResetModel3D();
    InstallBinSectionLookup();
    ASSERT_EQ(StartQZLEngine(HostGetStrfText), 0);
  }
  void TearDown() override {
    StopQZLEngine(1);
    SetBinaryPartHooks(nullptr);
    ResetModel3D();
    emu::RemoveHostTree(root_);
  }

  // A part file of the object kind with a 3D script and the sections; its spec.
  tb::FSSpec WritePart(const std::string& name, const std::string& script, const std::vector<Section>& sections) {
    const std::string pn = PName(name);
    // A test may write the same name repeatedly, as the damaged sections do with Bad.mpo. The
    // result is ignored because the first time there is nothing to delete.
    tb::HDelete(vol_, dir_, P(pn));
    EXPECT_EQ(tb::HCreate(vol_, dir_, P(pn), tb::FourCC("MVDX"), tb::FourCC("GSYM")), tb::noErr);
    int16_t ref = 0;
    EXPECT_EQ(tb::HOpenDF(vol_, dir_, P(pn), tb::fsRdWrPerm, &ref), tb::noErr);
    LibPartFileHeader header{};
    tb::Handle directory = nullptr;
    EXPECT_EQ(InitLibPartHeader(&header, &directory, name.c_str(), 3, 0), 0);
    // Room for the header and a full directory is reserved at the start of the file, and the
    // sections are appended behind it.
    const int32_t first = kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize;
    EXPECT_EQ(tb::SetEOF(ref, first), tb::noErr);
    EXPECT_EQ(tb::SetFPos(ref, tb::fsFromStart, first), tb::noErr);
    EXPECT_EQ(AddLibSectFromBytes(ref, kSect3DSC, 0, script.data(), static_cast<int32_t>(script.size()), &header,
                                  directory),
              0);
    for (const Section& s : sections) {
      EXPECT_EQ(AddLibSectFromBytes(ref, s.tag, s.subIndex, s.data.data(), static_cast<int32_t>(s.data.size()),
                                    &header, directory),
                0);
    }
    // The directory goes in last: each added section is first entered in the header and directory
    // held in memory, and this call puts them into the reserved room.
    EXPECT_EQ(WriteLibPartDir(ref, &header, directory), 0);
    DisposeHdl(directory);
    tb::FSClose(ref);
    tb::FSSpec spec{};
    EXPECT_EQ(tb::FSMakeFSSpec(vol_, dir_, P(pn), &spec), tb::noErr);
    return spec;
  }

  // Runs the script of the part through the 3D driver; the run's result.
  int16_t Run(const tb::FSSpec& part, const std::string& script) {
    // The text that runs is the argument, not the section in the part, so one part can serve
    // several scripts. The mirror test runs a plain ADDX script against the part written for MULX.
    tb::Handle text = NewHdl(static_cast<int32_t>(script.size()));
    std::memcpy(*text, script.data(), script.size());
    double letters[52] = {};
    const int16_t r = RunQZL3D(&part, text, tb::FourCC("GSYM"), letters, nullptr, 0, nullptr, 1, 0, false, nullptr, 1,
                               false, "Binary Part");
    DisposeHdl(text);
    return r;
  }

  // The same temporary folder as a host path and as volume and directory numbers; TearDown removes
  // it with its contents.
  std::string root_;
  int16_t vol_ = 0;
  int32_t dir_ = 0;
};

// Returns a copy, so the record stays usable after the store grows or is reset. Bodies count from
// 1.
ModelBody Body(int32_t i) {
  ModelBody* p = nullptr;
  return *GetBody(&p, i);
}

// The polygon-edge entries of polygon i of body b.
std::vector<int32_t> PgonRefs(const ModelBody& b, int32_t i) {
  // The polygon number counts over the whole model, but its edge range is relative to the body.
  // With pedgFirst 5 and a range of 0 to 3, entries 5 to 8 are read.
  ModelPgon* pp = nullptr;
  const ModelPgon g = *GetPgon(&pp, i);
  std::vector<int32_t> out;
  for (int32_t k = g.pedgFirst; k <= g.pedgLast; ++k) {
    int32_t* v = nullptr;
    out.push_back(*GetPedg(&v, b.pedgFirst + k));
  }
  return out;
}

TEST_F(BinaryReplay, SubIndexZeroAppendsTheBodiesOfEverySection) {
  const std::string script = "BINARY 0, 0\n";
  // One square in section 1 and two in section 2 give three bodies, so sub-index 0 has to visit
  // both sections.
  const tb::FSSpec part = WritePart("Two Sections.mpo", script, {{1, SquaresSection(1)}, {2, SquaresSection(2)}});
  ASSERT_EQ(Run(part, script), 0);
  ASSERT_EQ(GetBodyNum(), 3);
  EXPECT_EQ(GetBextNum(), 3);
  EXPECT_EQ(GetVocaNum(), 3);
  EXPECT_EQ(GetVertNum(), 12);
  // The second square of section 2 repeats the first one's polygon and edges (only its vertices
  // differ), so it shares them.
  EXPECT_EQ(GetPgonNum(), 2);
  // Three squares would need 12 edges; sharing within section 2 leaves 2 x 4 = 8. Section 1 does
  // not take part in that sharing.
  EXPECT_EQ(GetEdgeNum(), 8);
  EXPECT_EQ(Body(3).pgonFirst, Body(2).pgonFirst);
  for (int32_t i = 1; i <= 3; ++i) {
    const ModelBody b = Body(i);
    EXPECT_EQ(b.status & kBodyDeleted, 0);
    // Vertices are stored per body and without gaps: body 2 has 5 to 8 and body 3 has 9 to 12.
    EXPECT_EQ(b.vertFirst, 4 * i - 3) << i;
    EXPECT_EQ(b.vertLast, 4 * i) << i;
    // box[0] and box[3] are the lowest and highest x, so their difference is the width of the unit
    // square.
    EXPECT_FLOAT_EQ(b.box[3] - b.box[0], 1.0f) << i;
  }
  EXPECT_FLOAT_EQ(Body(3).box[0], 1.0f) << "the second square of section 2 lies one along x";
}

TEST_F(BinaryReplay, OneSubIndexReplaysOnlyThatSectionAndItsFirstCountBodies) {
  const tb::FSSpec part = WritePart("Pick.mpo", "", {{1, SquaresSection(1)}, {2, SquaresSection(3)}});
  BodyBuildState st{};
  st.modelKind = 2;
  Transf unit{};
  InitTransf(&unit);
  // After the mode 1 come the sub-index 2 and the body count 2. A count of 0, as the other calls
  // pass, replays all bodies of the section.
  ASSERT_EQ(MakeBinary(0, 1, 0, &part, 1, 2, 2, 0, &unit, &st), 0);
  EXPECT_EQ(GetBodyNum(), 2) << "two of the three squares of section 2";
  EXPECT_EQ(GetVertNum(), 8) << "only the items they use";
  EXPECT_EQ(GetEdgeNum(), 4) << "the second square shares the edges of the first";
  EXPECT_EQ(MakeBinary(0, 1, 0, &part, 1, 5, 0, 0, &unit, &st), -6000) << "no section 5";
  const tb::FSSpec none = WritePart("None.mpo", "", {});
  // Sub-index 0 accepts whatever sections there are, yet finding none at all is still an error,
  // the same one as for a missing number.
  EXPECT_EQ(MakeBinary(0, 1, 0, &none, 1, 0, 0, 0, &unit, &st), -6000) << "a part without sections";
  // The two failed calls must leave the bodies of the earlier successful call as they were.
  EXPECT_EQ(GetBodyNum(), 2);
}

TEST_F(BinaryReplay, AMirroringTransformationReversesTheReplayedPolygons) {
  const std::string script = "MULX -1\nBINARY 0, 1\n";
  const tb::FSSpec part = WritePart("Mirror.mpo", script, {{1, SquaresSection(1)}});
  ASSERT_EQ(Run(part, script), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  const ModelBody b = Body(1);
  // Reversing flips both the order and the signs. The stored outline runs over vertices 0, 1, 2,
  // 3, 0; edge 4 taken backwards starts it as 0, 3, 2, 1, 0.
  EXPECT_EQ(PgonRefs(b, b.pgonFirst), (std::vector<int32_t>{-4, -3, -2, -1}));
  ModelPgon* pp = nullptr;
  // A negative vector index means the vector is used negated. The moved normal has z = -1, so the
  // face ends up with +1, as stored.
  EXPECT_EQ(GetPgon(&pp, b.pgonFirst)->ivect, -1);
  // The moved normal points down and the reversed polygon takes it negated: the face still looks up.
  ModelVect* v = nullptr;
  EXPECT_DOUBLE_EQ(GetVect(&v, b.vectFirst)->z, -1.0);
  // The square covered x from 0 to 1, so mirrored it covers -1 to 0, and the box has to be in
  // ascending order again.
  EXPECT_FLOAT_EQ(b.box[0], -1.0f);
  EXPECT_FLOAT_EQ(b.box[3], 0.0f);
  // Without the mirror the stored order stays.
  ResetModel3D();
  const std::string plain = "ADDX 3\nBINARY 0, 1\n";
  ASSERT_EQ(Run(part, plain), 0);
  const ModelBody c = Body(1);
  EXPECT_EQ(PgonRefs(c, c.pgonFirst), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(c.box[0], 3.0f);
}

// Material attributes 3 and 7 for the engine's attribute table.
int16_t CopyMaterial3Or7(int16_t kind, int16_t index, tb::Ptr* copy) {
  // Stands in for the attribute table: it knows materials 3 and 7 and answers -1 for other kinds
  // or indices. The copy is a new block handed out through the pointer.
  if (kind != m3d::kBridgeMaterial || (index != 3 && index != 7)) return -1;
  MaterialRec m{};
  m.head.length = sizeof m;
  m.head.index = index;
  m.mtype = 2;
  *copy = NewBlock(sizeof m);
  std::memcpy(*copy, &m, sizeof m);
  return 0;
}

TEST_F(BinaryReplay, TheModeDecidesWhetherThePenAndMaterialReplaceTheStoredOnes) {
  m3d::AttrAccessProcs procs{};
  procs.recordCopy = CopyMaterial3Or7;
  m3d::RegisterAttrAccess(&procs);
  const tb::FSSpec part = WritePart("Modes.mpo", "", {{1, SquaresSection(1)}});
  Transf unit{};
  InitTransf(&unit);
  constexpr int16_t kPen = 5, kMaterial = 3;
  struct Case {
    int16_t mode;
    int16_t edgePen;
    int32_t materialKey;
  } cases[] = {{0, kPen, kMaterial}, {1, kStoredPen, kStoredMaterialId}, {2, kStoredPen, kMaterial}};
  for (const Case& c : cases) {
    // Starting from an empty model makes the result body 1 in each round and keeps materials of
    // the previous mode out of the table.
    ResetModel3D();
    BodyBuildState st{};
    st.modelKind = 2;
    ASSERT_EQ(MakeBinary(0, kPen, kMaterial, &part, c.mode, 1, 0, 0, &unit, &st), 0) << c.mode;
    ASSERT_EQ(GetBodyNum(), 1);
    const ModelBody b = Body(1);
    ModelEdge* e = nullptr;
    EXPECT_EQ(GetEdge(&e, b.edgeFirst)->color, c.edgePen) << c.mode;
    ModelPgon* g = nullptr;
    // iumat is a position in the model's own material table, not the attribute number; genfrom
    // tells which attribute the entry came from.
    const int16_t m = GetPgon(&g, b.pgonFirst)->iumat;
    ASSERT_GT(m, 0) << c.mode;
    EXPECT_EQ(m3d::GetUMAT(nullptr, m)->genfrom, c.materialKey) << c.mode;
    // The body carries a material of its own besides those of its polygons, and the mode has to
    // apply to both.
    EXPECT_EQ(m3d::GetUMAT(nullptr, b.iumat)->genfrom, c.materialKey) << c.mode;
  }
  m3d::RegisterAttrAccess(nullptr);
}

TEST_F(BinaryReplay, ARepeatedBodySharesThePolygonsOfTheOneBefore) {
  // The second argument puts all three squares at the origin, so the bodies match in their
  // vertices as well as in their polygons and edges.
  const tb::FSSpec part = WritePart("Repeat.mpo", "", {{1, SquaresSection(3, true)}});
  BodyBuildState st{};
  st.modelKind = 2;
  Transf mirror{};
  InitTransf(&mirror);
  mirror.m11 = -1;
  // The matrix was edited by hand after InitTransf, so its status has to be worked out again
  // before the transformation is used.
  CalcTransfStatus3D(&mirror);
  ASSERT_EQ(MakeBinary(0, 1, 0, &part, 1, 1, 0, 0, &mirror, &st), 0);
  ASSERT_EQ(GetBodyNum(), 3);
  EXPECT_EQ(GetPgonNum(), 1) << "one polygon for the three";
  EXPECT_EQ(GetEdgeNum(), 4);
  EXPECT_EQ(GetVertNum(), 12) << "every body keeps its own vertices";
  // The first body of the group is marked with 0x1000, and the two that share its polygon with
  // 0x2000.
  EXPECT_NE(Body(1).status & 0x1000, 0);
  for (int32_t i = 2; i <= 3; ++i) {
    const ModelBody b = Body(i);
    EXPECT_NE(b.status & 0x2000, 0) << i;
    EXPECT_EQ(b.pgonFirst, Body(1).pgonFirst) << i;
    EXPECT_EQ(b.vertFirst, 4 * (i - 1) + 1) << i;
  }
  // The shared polygon was reversed once, not once per body.
  EXPECT_EQ(PgonRefs(Body(1), 1), (std::vector<int32_t>{-4, -3, -2, -1}));
}

TEST_F(BinaryReplay, TheOlderFloatLayoutIsRead) {
  const std::vector<unsigned char> bytes = SquaresSection(2, false, true);
  BinModelData d;
  ASSERT_EQ(ParseBinModel(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 2, &d), 0);
  ASSERT_EQ(d.verts.size(), 8u);
  // Vertex 5 is the second corner of the second square: x = 1 plus the shift of 1.
  EXPECT_DOUBLE_EQ(d.verts[5].x, 2.0);
  EXPECT_EQ(d.materials, (std::vector<int16_t>{kStoredMaterialId}));
}

TEST_F(BinaryReplay, ASectionThatDoesNotHoldWhatItsCountsSayFailsAndAppendsNothing) {
  // Counts larger than the bytes, negative counts, an unknown version, a body naming items beyond
  // the stored ones: each is refused before anything reaches the model.
  std::vector<unsigned char> good = SquaresSection(2);
  // Each call patches a fresh copy of the good section, so a case contains exactly one wrong
  // value.
  auto patched = [&](size_t offset, int32_t value) {
    std::vector<unsigned char> b = good;
    std::memcpy(b.data() + offset, &value, 4);
    return b;
  };
  // The counts record takes 60 bytes, which gives the offset into the first body in the fourth
  // case and makes the last case, 59 bytes, one short of it.
  const std::vector<unsigned char> bad[] = {
      patched(8, 1000000),                         // bodies
      patched(24, -1),                             // vertices
      patched(0, 4010),                            // version
      patched(60 + 36 + 4, 50),                    // the first body's last polygon
      std::vector<unsigned char>(good.begin(), good.begin() + 59),
  };
  for (size_t k = 0; k < std::size(bad); ++k) {
    BinModelData d;
    // The bytes are parsed directly and also replayed through a file, because the two differ for
    // the short section: the parser refuses it while the replay returns 0.
    const int16_t parsed = ParseBinModel(bad[k].data(), static_cast<int32_t>(bad[k].size()), 0, 2, &d);
    // Empties the model, so the zero counts checked below speak for this case alone.
    ResetModel3D();
    const tb::FSSpec part = WritePart("Bad.mpo", "", {{1, bad[k]}});
    BodyBuildState st{};
    st.modelKind = 2;
    Transf unit{};
    InitTransf(&unit);
    const int16_t r = MakeBinary(0, 1, 0, &part, 1, 1, 0, 0, &unit, &st);
    // A section too short for its counts record ends the replay without an error.
    if (k == 4) { EXPECT_EQ(r, 0); }
    else EXPECT_NE(r, 0) << k;
    EXPECT_EQ(GetBodyNum(), 0) << k;
    EXPECT_EQ(GetVertNum(), 0) << k;
    EXPECT_EQ(GetPgonNum(), 0) << k;
    // The reader itself refuses each, the body's range past the polygons too.
    EXPECT_EQ(parsed, -1111) << k;
  }
}

TEST_F(BinaryReplay, ASectionLongerThanItsFileIsNotRead) {
  // The file is cut short behind the section's head: its size word is larger than the file.
  const tb::FSSpec part = WritePart("Cut.mpo", "", {{1, SquaresSection(4)}});
  int16_t ref = 0;
  ASSERT_EQ(tb::FSpOpenDF(&part, tb::fsRdWrPerm, &ref), tb::noErr);
  int32_t eof = 0;
  ASSERT_EQ(tb::GetEOF(ref, &eof), tb::noErr);
  // The section is the last thing in the file, so cutting 200 bytes takes them from its data while
  // the directory and the section's head still state the full length.
  ASSERT_EQ(tb::SetEOF(ref, eof - 200), tb::noErr);
  tb::FSClose(ref);
  int16_t flags = 0;
  int32_t offset = 0, length = 0;
  // The lookup itself compares the stated length with the file, so the damage is found before any
  // body is read.
  EXPECT_NE(FindPartSection(&part, kSect3DBN, 1, &flags, &offset, &length), 0);
  BodyBuildState st{};
  st.modelKind = 2;
  Transf unit{};
  InitTransf(&unit);
  EXPECT_NE(MakeBinary(0, 1, 0, &part, 1, 1, 0, 0, &unit, &st), 0);
  EXPECT_EQ(GetBodyNum(), 0);
}


// A GIF of w x h pixels of the four colours black, red, green, blue with the given colour indices
// (rows from the top), written by giflib's encoder.
std::vector<unsigned char> EncodeGif(int w, int h, const std::vector<uint8_t>& indices, bool interlace,
                                     int transparent) {
  std::vector<unsigned char> out;
  int err = 0;
  // The callback has no captures, as a C function pointer requires, so the output vector travels
  // in UserData. Returning fewer bytes than were given would count as a write error in giflib.
  GifFileType* g = EGifOpen(&out, [](GifFileType* f, const GifByteType* b, int n) {
    auto* o = static_cast<std::vector<unsigned char>*>(f->UserData);
    o->insert(o->end(), b, b + n);
    return n;
  }, &err);
  EXPECT_NE(g, nullptr);
  const GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Selects GIF89a, which the transparency extension needs. It has to come before the screen
  // descriptor, because that call writes the signature.
  EGifSetGifVersion(g, true);
  EXPECT_EQ(EGifPutScreenDesc(g, w, h, 2, 0, map), GIF_OK);
  // The control block applies to the image that follows it, so it is written before the image
  // descriptor. A negative value means no transparent colour.
  if (transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EXPECT_EQ(EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext), GIF_OK);
  }
  EXPECT_EQ(EGifPutImageDesc(g, 0, 0, w, h, interlace, nullptr), GIF_OK);
  std::vector<int> rows;
  if (interlace) {
    // giflib's encoder does not reorder interlaced rows, so they are handed over in pass order.
    // For 10 rows that is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p) {
      for (int r = start[p]; r < h; r += step[p]) rows.push_back(r);
    }
  } else {
    for (int r = 0; r < h; ++r) rows.push_back(r);
  }
  for (int r : rows) {
    // The row is copied because EGifPutLine takes a writable pointer and may mask the pixels in
    // place.
    std::vector<GifPixelType> line(indices.begin() + r * w, indices.begin() + (r + 1) * w);
    EXPECT_EQ(EGifPutLine(g, line.data(), w), GIF_OK);
  }
  // Closing writes the trailer and frees the encoder, so the output is complete only from here on.
  EXPECT_EQ(EGifCloseFile(g, &err), GIF_OK);
  GifFreeMapObject(map);
  return out;
}

// The colour of pixel (x, y from the top) of a 32-bit bitmap picture as 0xRRGGBB.
uint32_t PixelAt(tb::Handle pict, int x, int y) {
  w32::BITMAPINFOHEADER info{};
  std::memcpy(&info, *pict + emu::kPictHeaderSize, sizeof info);
  // A positive height means the rows are stored bottom up: with height 10, y = 9 is stored row 0.
  // A negative height means top down.
  const int row = info.biHeight > 0 ? info.biHeight - 1 - y : y;
  const auto* p = reinterpret_cast<const uint8_t*>(*pict + emu::kDIBPictValue) + (row * info.biWidth + x) * 4;
  // The bytes of a pixel lie in the order blue, green, red, and 32-bit rows need no padding.
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

TEST_F(BinaryReplay, AModelWrittenAsThePartsBinarySectionIsReplayedAsItWas) {
  // The moves add up: the second block stands at x = 5 and the cylinder at x = 5, y = 4. The BODY
  // -1 lines separate the shapes into three bodies.
  const std::string built = "BLOCK 1, 2, 3\nBODY -1\nADDX 5\nBLOCK 1, 1, 1\nBODY -1\nADDY 4\nCYLIND 2, 0.5\n";
  const tb::FSSpec source = WritePart("Source.mpo", built, {});
  ASSERT_EQ(Run(source, built), 0);
  ASSERT_EQ(GetBodyNum(), 3);
  const int32_t bodies = GetBodyNum(), verts = GetVertNum(), pgons = GetPgonNum(), edges = GetEdgeNum();
  // Copies of the records and of the material origins are taken now, because the store is emptied
  // before the replay they are compared with.
  std::vector<ModelBody> was;
  std::vector<int16_t> origins;
  for (int32_t i = 1; i <= bodies; ++i) {
    was.push_back(Body(i));
    const m3d::UmatRec* u = m3d::GetUMAT(nullptr, was.back().iumat);
    origins.push_back(u != nullptr ? u->genfrom : INT16_MIN);
  }
  // The part file of the model: its 3D script and its binary section, written by the part writer.
  const std::string pn = PName("Made.mpo");
  ASSERT_EQ(tb::HCreate(vol_, dir_, P(pn), tb::FourCC("MVDX"), tb::FourCC("GSYM")), tb::noErr);
  int16_t ref = 0;
  ASSERT_EQ(tb::HOpenDF(vol_, dir_, P(pn), tb::fsRdWrPerm, &ref), tb::noErr);
  LibPartFileHeader header{};
  tb::Handle directory = nullptr;
  ASSERT_EQ(InitLibPartHeader(&header, &directory, "Made", 3, 0), 0);
  const int32_t first = kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize;
  ASSERT_EQ(tb::SetEOF(ref, first), tb::noErr);
  ASSERT_EQ(tb::SetFPos(ref, tb::fsFromStart, first), tb::noErr);
  const std::string script = "BINARY 1, 1\n";
  // The text handle includes the closing zero here, unlike in Run; the check further down expects
  // the writer to leave it out of the section.
  tb::Handle text = NewHdl(static_cast<int32_t>(script.size()) + 1);
  std::memcpy(*text, script.c_str(), script.size() + 1);
  ASSERT_EQ(WritePart3DSection(ref, &header, directory, text), 0);
  // Without a text the same writer stores the current model as the binary section, so this has to
  // happen before ResetModel3D.
  ASSERT_EQ(WritePart3DSection(ref, &header, directory, nullptr), 0);
  ASSERT_EQ(WriteLibPartDir(ref, &header, directory), 0);
  DisposeHdl(text);
  DisposeHdl(directory);
  tb::Handle stored = nullptr;
  ASSERT_EQ(ReadLibSectData(ref, kSect3DSC, &stored, 0), 0);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::string(*stored, static_cast<size_t>(GetHdlSize(stored))), script) << "the text without its zero";
  DisposeHdl(stored);
  tb::FSClose(ref);
  tb::FSSpec made{};
  ASSERT_EQ(tb::FSMakeFSSpec(vol_, dir_, P(pn), &made), tb::noErr);
  ResetModel3D();
  ASSERT_EQ(Run(made, script), 0);
  ASSERT_EQ(GetBodyNum(), bodies);
  EXPECT_EQ(GetVertNum(), verts);
  EXPECT_EQ(GetPgonNum(), pgons);
  EXPECT_EQ(GetEdgeNum(), edges);
  for (int32_t i = 1; i <= bodies; ++i) {
    const ModelBody b = Body(i);
    const ModelBody& w = was[static_cast<size_t>(i - 1)];
    // Positions can be compared directly because both the original run and the replay began with
    // an empty model.
    EXPECT_EQ(b.pgonFirst, w.pgonFirst) << i;
    EXPECT_EQ(b.vertLast, w.vertLast) << i;
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(b.box[k], w.box[k]) << i << " " << k;
    ASSERT_GT(b.iumat, 0) << i;
    ASSERT_GT(w.iumat, 0) << i;
    EXPECT_EQ(m3d::GetUMAT(nullptr, b.iumat)->genfrom, origins[static_cast<size_t>(i - 1)])
        << i << ": the stored material keeps its origin";
  }
}

// A part's binary section carries the model's lights and textures: placed moved by 10 in x, the
// light stands moved with it and the textured polygon takes a texture of the same picture, size and
// pixels in the placing model.
TEST_F(BinaryReplay, ThePartsLightsAndTexturesComeAlongWithItsBodies) {
  const std::string built = "BLOCK 1, 2, 3\n";
  const tb::FSSpec source = WritePart("Lit.mpo", built, {});
  ASSERT_EQ(Run(source, built), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  m3d::LightRec light{};
  light.type = m3d::kLightPoint;
  light.pos[0] = 1.0f;
  light.pos[2] = 2.5f;
  light.dir[0] = 1.0f;
  ASSERT_EQ(m3d::AddLGHT(&light), 1);
  // Makes sure that the default texture exists, so the one added below gets a number above 1 and
  // cannot be confused with it.
  if (m3d::GetRTXTNum() == 0) {
    ASSERT_EQ(m3d::AddDefaultRtxt(), 0);
  }
  tb::FSSpec pic{};
  pic.name[0] = 4;
  std::memcpy(pic.name + 1, "Wood", 4);
  const int32_t t = m3d::AddRtxtRec(2, 1, 0.5f, 0.25f, &pic, 0);
  ASSERT_GT(t, 1);
  // Two pixels of 4 bytes each. The marked byte 5 lies in the second pixel, so the check covers
  // more than the start of the data.
  tb::Handle px = NewHdlClear(8);
  (*px)[5] = 77;
  m3d::GetRtxtRec(t)->pixels = px;
  // The pixels were set by hand, so the mark that they still have to be read is cleared.
  m3d::GetRtxtRec(t)->status = static_cast<int16_t>(m3d::GetRtxtRec(t)->status & ~m3d::kRtxtNotRead);
  const ModelBody body = Body(1);
  ModelPgon* g = nullptr;
  // One polygon alone gets the texture; the first one keeps the default or none and is compared
  // afterwards.
  GetPgon(&g, body.pgonFirst + 2)->irtxt = t;
  const int32_t plain = GetPgon(&g, body.pgonFirst)->irtxt;
  ASSERT_LE(plain, 1);
  const std::string pn = PName("LitMade.mpo");
  ASSERT_EQ(tb::HCreate(vol_, dir_, P(pn), tb::FourCC("MVDX"), tb::FourCC("GSYM")), tb::noErr);
  int16_t ref = 0;
  ASSERT_EQ(tb::HOpenDF(vol_, dir_, P(pn), tb::fsRdWrPerm, &ref), tb::noErr);
  LibPartFileHeader header{};
  tb::Handle directory = nullptr;
  ASSERT_EQ(InitLibPartHeader(&header, &directory, "LitMade", 3, 0), 0);
  const int32_t first = kLibHeaderSize + kLibNewDirEntries * kLibDirEntrySize;
  ASSERT_EQ(tb::SetEOF(ref, first), tb::noErr);
  ASSERT_EQ(tb::SetFPos(ref, tb::fsFromStart, first), tb::noErr);
  ASSERT_EQ(WritePart3DSection(ref, &header, directory, nullptr), 0);
  ASSERT_EQ(WriteLibPartDir(ref, &header, directory), 0);
  DisposeHdl(directory);
  tb::FSClose(ref);
  tb::FSSpec made{};
  ASSERT_EQ(tb::FSMakeFSSpec(vol_, dir_, P(pn), &made), tb::noErr);
  ResetModel3D();
  ASSERT_EQ(Run(made, "ADDX 10\nBINARY 1, 1\n"), 0);
  ASSERT_EQ(GetBodyNum(), 1);
  ASSERT_EQ(m3d::GetLGHTNum(), 1);
  // The position moves from 1 to 1 + 10 = 11 in x and keeps its z, while the direction is
  // unchanged by a pure shift.
  EXPECT_FLOAT_EQ(m3d::GetLGHT(1)->pos[0], 11.0f);
  EXPECT_FLOAT_EQ(m3d::GetLGHT(1)->pos[2], 2.5f);
  EXPECT_FLOAT_EQ(m3d::GetLGHT(1)->dir[0], 1.0f);
  const ModelBody placed = Body(1);
  // The texture may have another number in the new model, so it is found through the polygon and
  // recognised by name, size and pixels.
  const int32_t k = GetPgon(&g, placed.pgonFirst + 2)->irtxt;
  ASSERT_GT(k, 1);
  ASSERT_LE(k, m3d::GetRTXTNum());
  const m3d::RtxtRec* r = m3d::GetRtxtRec(k);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->picture.name + 1), r->picture.name[0]), "Wood");
  EXPECT_FLOAT_EQ(r->width, 0.5f);
  int16_t w = 0, h = 0;
  tb::Handle got = m3d::GetRtxtPixels(k, &w, &h);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ((*got)[5], 77);
  EXPECT_EQ(GetPgon(&g, placed.pgonFirst)->irtxt, plain) << "the other polygons keep the default or none";
}

// Adds the picture writers and the file references to the base fixture, whose SetUp runs first.
class PartPictures : public BinaryReplay {
 protected:
  void SetUp() override {
    BinaryReplay::SetUp();
    InstallPictFileWriters();
    ASSERT_EQ(InitFileRefs(), 0);
  }
};

TEST_F(PartPictures, AGifOfAPictureSectionIsDecodedAtItsSize) {
  // 3 x 10: column 0 red, 1 green, 2 blue, row 9 black; interlaced, so the rows come in four passes.
  std::vector<uint8_t> idx(30);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 3; ++x) idx[static_cast<size_t>(y * 3 + x)] = static_cast<uint8_t>(y == 9 ? 0 : x + 1);
  }
  const tb::FSSpec part = WritePart("Pictured.mpo", "", {{2, EncodeGif(3, 10, idx, true, -1), kSectQZLP}});
  tb::Handle pict = nullptr;
  ASSERT_EQ(ReadPartGIF(&part, 2, &pict), 0);
  ASSERT_NE(pict, nullptr);
  tb::Rect frame{};
  ASSERT_TRUE(emu::GetDIBPictFrame(pict, &frame));
  EXPECT_EQ(frame.right - frame.left, 3);
  EXPECT_EQ(frame.bottom - frame.top, 10);
  EXPECT_EQ(PixelAt(pict, 0, 0), 0xFF0000u);
  EXPECT_EQ(PixelAt(pict, 1, 4), 0x00FF00u);
  EXPECT_EQ(PixelAt(pict, 2, 7), 0x0000FFu);
  EXPECT_EQ(PixelAt(pict, 2, 9), 0x000000u);
  DisposeHdl(pict);
  EXPECT_EQ(ReadPartGIF(&part, 3, &pict), -6000) << "no section 3";
  // The handle was disposed above, so the failing read has to clear the variable rather than leave
  // the old value in it.
  EXPECT_EQ(pict, nullptr);
  // The whole part file read as a picture file is no picture.
  EXPECT_NE(ReadPartPicture(&part, &pict), 0);
  EXPECT_EQ(pict, nullptr);
}

TEST_F(PartPictures, APictureFileIsReadAsTheKindItsBytesShow) {
  // The top row is red and black, the bottom row blue and green. Index 0 is declared transparent,
  // so the black pixel is expected to come out white.
  const std::vector<unsigned char> gif = EncodeGif(2, 2, {1, 0, 3, 2}, false, 0);
  const std::string host = root_ + "/Sky.gif";
  std::FILE* f = std::fopen(host.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(gif.data(), 1, gif.size(), f);
  std::fclose(f);
  tb::FSSpec spec{};
  const std::string pn = PName("Sky.gif");
  ASSERT_EQ(tb::FSMakeFSSpec(vol_, dir_, P(pn), &spec), tb::noErr);
  tb::Handle pict = nullptr;
  ASSERT_EQ(ReadPartPicture(&spec, &pict), 0);
  EXPECT_EQ(PixelAt(pict, 0, 0), 0xFF0000u);
  EXPECT_EQ(PixelAt(pict, 1, 0), 0xFFFFFFu) << "the transparent colour stays white";
  EXPECT_EQ(PixelAt(pict, 1, 1), 0x00FF00u);
  DisposeHdl(pict);
}

TEST_F(PartPictures, GifsThatAreCutShortOrTooLargeGiveNoPicture) {
  const std::vector<unsigned char> good = EncodeGif(4, 4, std::vector<uint8_t>(16, 1), false, -1);
  std::vector<unsigned char> huge = good;
  // Bytes 6 to 9 follow the 6-byte signature and hold the screen's width and height, two bytes
  // each.
  huge[6] = huge[7] = huge[8] = huge[9] = 0xFF;  // a screen of 65535 x 65535
  // 13 bytes are the signature and screen descriptor, and 12 are four colours of three bytes. With
  // the trailer added, the file ends properly but has no image.
  std::vector<unsigned char> noImage(good.begin(), good.begin() + 13 + 12);  // header and colours only
  noImage.push_back(';');
  const std::vector<unsigned char> cases[] = {
      std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(good.size()) - 8), huge, noImage,
      std::vector<unsigned char>{'G', 'I', 'F'}};
  for (size_t k = 0; k < std::size(cases); ++k) {
    tb::Handle pict = nullptr;
    // Besides the error, the handle has to stay null, so a caller has nothing to dispose of after
    // a failure.
    EXPECT_EQ(DecodeGIFBytes(cases[k].data(), static_cast<int32_t>(cases[k].size()), &pict), -1111) << k;
    EXPECT_EQ(pict, nullptr) << k;
  }
  // A section that says it holds more than the file has is not read.
  const tb::FSSpec part = WritePart("Short.mpo", "", {{1, good, kSectQZLP}});
  int16_t ref = 0;
  ASSERT_EQ(tb::FSpOpenDF(&part, tb::fsRdWrPerm, &ref), tb::noErr);
  int32_t eof = 0;
  ASSERT_EQ(tb::GetEOF(ref, &eof), tb::noErr);
  // Only 4 bytes are missing, but the length in the section's head no longer fits the file, and
  // the read fails.
  ASSERT_EQ(tb::SetEOF(ref, eof - 4), tb::noErr);
  tb::FSClose(ref);
  tb::Handle pict = nullptr;
  EXPECT_NE(ReadPartGIF(&part, 1, &pict), 0);
  EXPECT_EQ(pict, nullptr);
}

}  // namespace

}  // namespace binary_replay_test
