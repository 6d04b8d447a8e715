// The QZL 3D text writers: settings written only when they change, transformations with their DEL,
// polygon lines, bodies and the material table.
#include "scripthost/qzl_text_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/memory_blocks.h"
#include "script/engine.h"
#include "script/host_env.h"
#include "script/keywords.h"

namespace qzl_text_writer_test {

namespace {

// Calls the script text writers and compares the text they leave in a shared buffer. The writer
// remembers the last pen, model, resolution, material and transformation across calls, so the
// output of a call depends on what earlier calls in the same test wrote. Text() takes the written
// text away but leaves those settings in force, which is why later expectations lack lines already
// seen. The body state st_ carries the item counters and status bits from call to call until a
// body is closed. SetUp begins the text and resets both for each test, and TearDown ends it.
class QZLTextWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(BeginQZLText(), 0);
    ResetQZLText();
    ResetQZLBody(&st_);
    st_.modelKind = 2;
  }
  void TearDown() override { EndQZLText(); }
  // The text written since the last call.
  static std::string Text() {
    // The caller owns the handle it takes and must dispose of it; null means nothing was written.
    // The text ends with a zero byte, which is checked and left out of the string.
    tb::Handle h = TakeQZLText();
    if (h == nullptr) return "";
    std::string s(*h, static_cast<size_t>(GetHdlSize(h) - 1));
    EXPECT_EQ((*h)[GetHdlSize(h) - 1], 0);
    DisposeHdl(h);
    return s;
  }
  static size_t Count(const std::string& text, const std::string& word) {
    size_t n = 0;
    // A plain search for characters, not for whole words: "DEL" is also found inside "MODEL".
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  }
  BodyBuildState st_{};
};

TEST_F(QZLTextWriter, ATransformationIsWrittenOnceAndTakenBackWithDelBeforeTheNext) {
  Transf a{}, b{};
  MakeTranslTransf(&a, 1, 2, 0);
  MakeTranslTransf(&b, 0, 0, 3);
  ASSERT_EQ(QZLTextVert(&a, 0, 0, 0, &st_), 0);
  ASSERT_EQ(QZLTextVert(&a, 1, 0, 0, &st_), 0);
  std::string t = Text();
  EXPECT_EQ(Count(t, "ADD\t1, 2, 0\n"), 1u) << t;
  // The shift is written as two commands, ADD and a MUL of ones, which is why DEL later takes back
  // 2. The second vertex uses the same transformation and adds neither again.
  EXPECT_EQ(Count(t, "MUL\t1, 1, 1\n"), 1u) << t;
  EXPECT_EQ(Count(t, "DEL"), 0u) << t;
  EXPECT_NE(t.find("BASE\t\nVERT\t0, 0, 0\t\t! #1\n"), std::string::npos) << t;
  EXPECT_NE(t.find("VERT\t1, 0, 0\t\t! #2\n"), std::string::npos) << t;
  ASSERT_EQ(QZLTextVert(&b, 2, 0, 0, &st_), 0);
  t = Text();
  // DEL with the two commands of the first, then the new ones, then the vertex.
  EXPECT_EQ(t.find("DEL\t2\n"), 0u) << t;
  // If the ADD line were missing, find would return npos, the largest value, and this would fail
  // as well.
  EXPECT_LT(t.find("ADD\t0, 0, 3\n"), t.find("VERT\t2, 0, 0"));
}

TEST_F(QZLTextWriter, AnIdentityAfterAResetWritesNothingAndAnEmptyBodyNoBody) {
  Transf unit{};
  InitTransf(&unit);
  // After a reset the identity is already in force, and a null transformation stands for the
  // identity too.
  ASSERT_EQ(PutQZLTransf(&unit), 0);
  ASSERT_EQ(PutQZLTransf(nullptr), 0);
  ASSERT_EQ(PutQZLBody(&st_), 0);
  EXPECT_EQ(Text(), "");
  ASSERT_EQ(QZLTextVert(nullptr, 0, 0, 0, &st_), 0);
  // Only the bits of 0x67 reach the BODY line: 0xFF & 0x67 = 64 + 32 + 4 + 2 + 1 = 103.
  st_.status = 0x00FF;
  ASSERT_EQ(PutQZLBody(&st_), 0);
  std::string t = Text();
  EXPECT_NE(t.find("BODY\t103\n"), std::string::npos) << "the status bits 0x67: " << t;
  EXPECT_EQ(st_.vertFirst, 0);
  EXPECT_EQ(st_.bodyType, 30900);
  ASSERT_EQ(PutQZLBody(&st_), 0);
  EXPECT_EQ(Text(), "") << "the counters were reset: nothing to close";
  // With autoStatus set, BODY gets -1 instead of the status bits.
  st_.autoStatus = 1;
  ASSERT_EQ(QZLTextVect(nullptr, 0, 0, 1, &st_), 0);
  ASSERT_EQ(QZLTextVert(nullptr, 0, 0, 0, &st_), 0);
  ASSERT_EQ(PutQZLBody(&st_), 0);
  t = Text();
  EXPECT_EQ(t.find("BASE\t\nVECT"), 0u) << t;
  EXPECT_NE(t.find("\nVERT\t0, 0, 0"), std::string::npos) << "no BASE for the vertices after a vector: " << t;
  EXPECT_NE(t.find("BODY\t-1\n"), std::string::npos) << t;
}

TEST_F(QZLTextWriter, APolygonOfTwentyReferencesBreaksAfterTheSixteenth) {
  int32_t edges[20];
  for (int32_t i = 0; i < 20; ++i) edges[i] = i + 1;
  ASSERT_EQ(QZLTextPgon(1, 0, 20, edges, 0, 0, &st_), 0);
  const std::string t = Text();
  const size_t at = t.find("PGON\t20, 0, 0,\t");
  ASSERT_NE(at, std::string::npos) << t;
  EXPECT_NE(t.find(" 16, \n\t 17, "), std::string::npos) << t;
  EXPECT_NE(t.find(" 20\t\t! #1\n"), std::string::npos) << t;
  // Exactly one line break inside the polygon: 16 references on the first line and the last 4 on
  // the second.
  EXPECT_EQ(Count(t, "\n\t"), 1u) << t;
  // A negative count is refused.
  EXPECT_EQ(QZLTextPgon(1, 0, -1, edges, 0, 0, &st_), -1111);
}

TEST_F(QZLTextWriter, ACylinderOrConeOfNegativeHeightStandsOnItsShiftedBase) {
  ASSERT_EQ(QZLTextCone(1, 0, -2, 0.5, 12, nullptr, &st_), 0);
  std::string t = Text();
  // Height -2 becomes a shift down by 2 followed by a cone of height 2.
  EXPECT_NE(t.find("ADDZ\t-2\nCONE\t2, 0.500000, 0, 90, 90\n"), std::string::npos) << t;
  EXPECT_NE(t.find("RESOL\t12\n"), std::string::npos) << t;
  EXPECT_EQ(st_.status & 0x2, 0x2);
  ASSERT_EQ(QZLTextCylinder(1, 0, 0, 0.5, 12, nullptr, &st_), 0);
  t = Text();
  EXPECT_NE(t.find("CIRCLE\t0.500000\n"), std::string::npos) << "a height of 0 is a circle: " << t;
  // Resolution 12 is still in force from the cone, although its text has been taken away.
  EXPECT_EQ(t.find("RESOL"), std::string::npos) << "the resolution is written only when it changes";
}

TEST_F(QZLTextWriter, OneMaterialDefinedTwiceIsWrittenOnce) {
  const uint16_t surface[3] = {65535, 0, 32768};
  const uint16_t specular[3] = {65535, 65535, 65535};
  const double coefficients[5] = {50, 60, 0, 0, 20};
  const int32_t a = QZLTextMaterial("Brick", 2, surface, coefficients, specular);
  const int32_t b = QZLTextMaterial("Brick", 2, surface, coefficients, specular);
  // Materials are numbered -1, -2 and so on as they are defined; an identical definition returns
  // the number it already has.
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, a);
  // A null name and an empty one both count as unnamed. The written name is made from the
  // material's number, so -2 becomes IMPORT_MATERIAL_2.
  const int32_t c = QZLTextMaterial(nullptr, 0, surface, coefficients, specular);
  const int32_t d = QZLTextMaterial("", 0, surface, coefficients, specular);
  EXPECT_EQ(c, -2);
  EXPECT_EQ(d, c) << "unnamed: found by its definition";
  std::string t = Text();
  EXPECT_EQ(Count(t, "DEFINE\tMATERIAL\t"), 2u) << t;
  // Colour parts are divided by 65535 (32768 gives 0.500008) and the coefficients by 100 (50 gives
  // 0.500000). Whole numbers are written without decimals.
  EXPECT_NE(t.find("\"Brick\" 2,\n1, 0, 0.500008,\n0.500000, 0.600000, 0, 0, 0.200000, 1,\n1, 1, 1,\n0, 0, 0,\n0\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("\"IMPORT_MATERIAL_2\" 0,"), std::string::npos) << t;
  // Using the entry writes SET MATERIAL with its name, once.
  ASSERT_EQ(QZLTextBlock(1, a, 1, 1, 1, nullptr, &st_), 0);
  ASSERT_EQ(QZLTextBlock(1, a, 2, 1, 1, nullptr, &st_), 0);
  t = Text();
  EXPECT_EQ(Count(t, "SET\tMATERIAL\t\"Brick\"\n"), 1u) << t;
  EXPECT_EQ(Count(t, "BLOCK\t"), 2u) << t;
}

TEST_F(QZLTextWriter, SettingsAreWrittenOnlyWhenTheyChange) {
  ASSERT_EQ(PutQZLPen(3), 0);
  ASSERT_EQ(PutQZLPen(3), 0);
  // Model 2 is what the text starts with after a reset, so no line is written for it; the change
  // to 0 writes WIRE.
  ASSERT_EQ(PutQZLModel(2), 0);
  ASSERT_EQ(PutQZLModel(0), 0);
  ASSERT_EQ(PutQZLResol(1), 0);
  ASSERT_EQ(PutQZLResol(3), 0);
  ASSERT_EQ(PutQZLMaterial(0), 0);
  ASSERT_EQ(PutQZLMaterial(4), 0);
  const double rot[1] = {0.5};
  // So close to 1 that it counts as no scaling: no MULX line appears.
  const double mul[1] = {1.0000001};
  ASSERT_EQ(PutQZLXform(kwROTZ, rot), 0);
  ASSERT_EQ(PutQZLXform(kwMULX, mul), 0);
  EXPECT_EQ(Text(), "PEN\t3\nMODEL\tWIRE\t\nRESOL\t3\nSET\tMATERIAL\t4\nROTZ\t0.500000\n");
  // The single command is taken back when the same full transformation comes again.
  ASSERT_EQ(PutQZLTransf(nullptr), 0);
  EXPECT_EQ(Text(), "DEL\t1\n");
  // An arc: ADDX and ADDY of its centre, then ARC in degrees; a full turn is a circle.
  ASSERT_EQ(QZLTextArc(1, 0, 1, 2, 0.5, 0, M_PI / 2, 12, nullptr, &st_), 0);
  // Pen 3 and the wire model were in force, so both are changed first; the model now comes from
  // the body state, where SetUp put 2. The end angle of pi / 2 is written as 90.
  EXPECT_EQ(Text(), "PEN\t1\nMODEL\tSOLID\t\nRESOL\t12\nADDX\t1\nADDY\t2\nARC\t0.500000, 0, 90\n");
  ASSERT_EQ(QZLTextArc(1, 0, 0, 0, 0.5, 1, 1 + 2 * M_PI, 12, nullptr, &st_), 0);
  // DEL takes back ADDX and ADDY of the previous arc. The new centre is the origin, so no shift
  // follows, and the turn from 1 to 1 + 2 pi is whole although it does not start at 0.
  EXPECT_EQ(Text(), "DEL\t2\nCIRCLE\t0.500000\n");
}

TEST_F(QZLTextWriter, FacesAreWrittenWholeWhenPlaneAndSplitOtherwise) {
  const Coord3D flat[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // A bit in the mask clears the flag of the edge that starts at the point of that number: 0x2
  // clears the one at point 1.
  ASSERT_EQ(QZLTextFace4(1, 0, flat, false, 0x2, nullptr, &st_), 0);
  std::string t = Text();
  EXPECT_NE(t.find("PLANE_\t4,\n\t\t0, 0, 0, 1,\n\t\t1, 0, 0, 0,\n\t\t1, 1, 0, 1,\n\t\t0, 1, 0, 1\n"), std::string::npos)
      << t;
  EXPECT_EQ(st_.status & 0x2, 0);
  const Coord3D bent[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
  ASSERT_EQ(QZLTextFace4(1, 0, bent, false, 0, nullptr, &st_), 0);
  t = Text();
  // The last corner is 1 above the plane of the others, so the face is split along the diagonal
  // from point 0 to point 2. The second triangle is points 0, 2 and 3.
  EXPECT_EQ(Count(t, "PLANE_\t3,"), 2u) << t;
  EXPECT_NE(t.find("0, 0, 0, 1,\n\t\t1, 1, 0, 1,\n\t\t0, 1, 1, 1\n"), std::string::npos) << t;
  EXPECT_EQ(st_.status & 0x2, 0x2);
  ASSERT_EQ(QZLTextFace4(1, 0, bent, true, 0, nullptr, &st_), 0);
  EXPECT_EQ(Count(Text(), "PLANE_\t4,"), 1u) << "kept whole when asked";
  const Coord3D degenerate[4] = {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // Two equal corners make the call write nothing, yet it still returns 0.
  ASSERT_EQ(QZLTextFace4(1, 0, degenerate, false, 0, nullptr, &st_), 0);
  EXPECT_EQ(Text(), "");
  ASSERT_EQ(QZLTextFace3(1, 0, flat, 0x5, nullptr, &st_), 0);
  // 0x5 has bits 0 and 2 set, so the first and third flags are 0 and the second is 1.
  EXPECT_EQ(Text(), "PLANE_\t3,\n\t\t0, 0, 0, 0,\n\t\t1, 0, 0, 1,\n\t\t1, 1, 0, 0\n");
}

TEST_F(QZLTextWriter, ThickArcsAreArcsCylindersOrRevolvedBands) {
  ASSERT_EQ(QZLTextThickArc(1, 0, 1, 2, 0.5, 2, 0, M_PI / 2, 36, nullptr, &st_), 0);
  std::string t = Text();
  // The profile has two points, (0, 2) and (0.5, 2): position along the axis, then radius. ROTY
  // and ROTX stand that axis upright at the centre (1, 2), and the quarter turn is written as 90
  // degrees.
  EXPECT_NE(t.find("ADDX\t1\nADDY\t2\nROTY\t-90\nROTX\t270\nREVOLVE\t2, 90, 48, 0, 2, 1, 0.500000, 2, 1\n"),
            std::string::npos)
      << t;
  EXPECT_EQ(st_.status & 0x2, 0x2);
  ASSERT_EQ(QZLTextThickArc(1, 0, 0, 0, 0, 2, 0, M_PI / 2, 36, nullptr, &st_), 0);
  t = Text();
  EXPECT_NE(t.find("ARC\t2, 0, 90\n"), std::string::npos) << "no height: the arc. " << t;
  ASSERT_EQ(QZLTextThickArc(1, 0, 0, 0, -1, 2, 1, 1 + 2 * M_PI, 36, nullptr, &st_), 0);
  t = Text();
  // As with the cone, a height of -1 becomes a shift down and a positive height.
  EXPECT_NE(t.find("ADDZ\t-1\nCYLIND\t1, 2\n"), std::string::npos) << "a whole turn: the cylinder. " << t;
}

TEST_F(QZLTextWriter, WideArcsAreTheirOutlineFlatOrSweptUp) {
  // A quarter at resolution 4: one segment, two points on each edge; the width from 0.4 to 0.8.
  ASSERT_EQ(QZLTextWideArc(1, 0, 0, 0, 0.25, 2, 0, M_PI / 2, 0.4, 0.8, 4, nullptr, &st_), 0);
  std::string t = Text();
  // Half the width is laid on both sides of radius 2: 2.2 and 1.8 at the start, 2.4 and 1.6 at the
  // end. The outline follows the outer edge forward and the inner edge back. The zeros with
  // decimals come from the cosine of pi / 2, which is not exactly 0 in floating point.
  EXPECT_NE(t.find("SWEEP\t 4, 2, 0, 1, 55,\n\t\t2.200000, 0, 1,\n\t\t0.000000, 2.400000, 1,\n"
                   "\t\t0.000000, 1.600000, 1,\n\t\t1.800000, 0, 1,\n\t\t0, 0, 0,  0, 0, 0.250000\n"),
            std::string::npos)
      << t;
  ASSERT_EQ(QZLTextWideArc(1, 0, 0, 0, 0, 2, 0, M_PI / 2, 0.4, 0.8, 4, nullptr, &st_), 0);
  t = Text();
  EXPECT_NE(t.find("POLY_\t 4,\n\t\t2.200000, 0, 1,\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\t\t1.800000, 0, 1\n"), std::string::npos) << "the last point ends the line. " << t;
  // Half the width is 0.2 and the radius 0.1, so the inner edge would have a negative radius. The
  // call still returns 0.
  ASSERT_EQ(QZLTextWideArc(1, 0, 0, 0, 0.25, 0.1, 0, M_PI / 2, 0.4, 0.4, 4, nullptr, &st_), 0);
  EXPECT_EQ(Text(), "") << "a half width beyond the radius writes nothing";
  // At 36 segments a turn this sweep would need about 5.7e12 of them, far more than a 32-bit count
  // holds.
  EXPECT_EQ(QZLTextWideArc(1, 0, 0, 0, 0.25, 2, 0, 1e12, 0.4, 0.4, 36, nullptr, &st_), -1111)
      << "a sweep of countless turns";
}

TEST_F(QZLTextWriter, PrismsStandOnTheirBaseOrLieFlat) {
  double x[4] = {0, 1, 1, 0}, y[4] = {0, 0, 1, 1}, z[4] = {0.5, 0.5, 0.5, 0.5};
  int16_t status[4] = {15, 15, 0, 15};
  const int16_t mats[3] = {1, 2, 3};
  ASSERT_EQ(QZLTextPrism(1, mats, 4, x, y, z, status, 2, nullptr, &st_), 0);
  std::string t = Text();
  // The common level 0.5 becomes the ADDZ, the three materials come first, and 4 and 2 are the
  // point count and the thickness.
  EXPECT_NE(t.find("ADDZ\t0.500000\nCPRISM_\t1, 2, 3, 4, 2,\n\t\t0, 0, 15,\n\t\t1, 0, 15,\n\t\t1, 1, 0,\n"
                   "\t\t0, 1, 15\n"),
            std::string::npos)
      << t;
  // Null levels mean level 0 and null statuses mean 15 at each point; with no thickness the prism
  // becomes a flat polygon.
  ASSERT_EQ(QZLTextPrism(1, mats, 4, x, y, nullptr, nullptr, 0, nullptr, &st_), 0);
  t = Text();
  EXPECT_NE(t.find("PLANE_\t4,\n\t\t0, 0, 0, 15,\n"), std::string::npos) << "flat, statuses 15. " << t;
  // A base tilted about the x axis: turned into its plane on its first point.
  double tz[4] = {0, 0, 1, 1};
  // The level rises by 1 as y goes from 0 to 1, a tilt of 45 degrees about the x axis.
  ASSERT_EQ(QZLTextPrism(1, mats, 4, x, y, tz, nullptr, 1, nullptr, &st_), 0);
  t = Text();
  EXPECT_NE(t.find("ROTX\t"), std::string::npos) << t;
  EXPECT_NE(t.find("CPRISM_\t1, 2, 3, 4, 1,\n"), std::string::npos) << t;
  EXPECT_EQ(QZLTextPrism(1, mats, 2, x, y, z, status, 2, nullptr, &st_), -1111) << "two points are no prism";
  z[3] = NAN;
  EXPECT_EQ(QZLTextPrism(1, mats, 4, x, y, z, status, 2, nullptr, &st_), -1111) << "a level that is no number";
  // Both refused calls left the text empty, so the values are checked before anything is written.
  EXPECT_EQ(Text(), "");
}

}  // namespace

}  // namespace qzl_text_writer_test
