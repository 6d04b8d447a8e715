// The cut facts of elements and composite skins: a composite wall cut across gives its skins' far
// edges along the cut from the face of its first skin (reversed when its skins are flipped, scaled on
// an oblique cut), nothing for a line that misses a face; border pens take the wider neighbour; a
// composite slab's skins fall from its top; the layers by index (a deleted one empty); an element's
// cut facts (an opening gives its wall's; a slab or roof without a fill is filled solid); the id
// texts of string list 10101, cut to 31 characters.
#include "M/elem_cut_info.h"
#include "addons/elem_cut_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/solid_fill.h"
#include "platform/emulation/run_folder.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "support/stories_fixture.h"
#include "walls/wall_fixture.h"

namespace elem_cut_services_test {

namespace {

class ElemCutServices : public StoriesFixture {
 protected:
  void SetUp() override {
    StoriesFixture::SetUp();
    MakeStories(0, 1);
  }

  static int32_t Node(Coord p) {
    const int32_t n = AddRecord(kNodeType, 1);
    R<::Node>(kNodeType, n)->pos = p;
    return n;
  }
  // A live wall from b to e with its first face on the reference line, filled with the composite.
  static int32_t CompositeWall(Coord b, Coord e, int16_t composite, uint8_t skinOrder, double arc = 0.0) {
    const int32_t w = AddRecord(kWallType, 1);
    Wall* wall = R<Wall>(kWallType, w);
    wall->begNode = Node(b);
    wall->endNode = Node(e);
    wall->thick = 0.35;
    wall->height = 3.0;
    wall->arcAngle = arc;
    wall->fillInd = static_cast<int16_t>(-composite);
    wall->compPens = 1;
    wall->skinOrder = skinOrder;
    wall->head.unId = 300 + w;
    std::memcpy(wall->idText, "W-7", 4);
    return w;
  }
  static int16_t Pen(float width) {
    PenRec pen{};
    pen.width = width;
    static int serial = 0;
    const std::string name = "Pen " + std::to_string(++serial);
    int16_t index = 0;
    EXPECT_EQ(AddAttrWith(kAttrPen, name.c_str(), 0, reinterpret_cast<const char*>(&pen) + kAttrHeadSize,
                          static_cast<int32_t>(sizeof pen - kAttrHeadSize), &index),
              0);
    return index;
  }
  // Skins 0.10, 0.20 and 0.05 thick with fills 11, 12, 13.
  static int16_t ThreeSkins() { return AddComposite({{11, 0.10f}, {12, 0.20f}, {13, 0.05f}}); }
};

TEST_F(ElemCutServices, ACompositeWallCutAcrossGivesItsSkinsFarEdges) {
  const int16_t comp = ThreeSkins();
  struct Case {
    const char* what;
    uint8_t skinOrder;
    double a, b, offset;
    std::vector<double> positions;
    std::vector<int16_t> fills;
  } cases[] = {
      {"at right angles", 1, 1, 0, 2, {0.10, 0.30, 0.35}, {11, 12, 13}},
      {"flipped", 0, 1, 0, 2, {0.05, 0.25, 0.35}, {13, 12, 11}},
      {"at 45 degrees", 1, 1, -1, 2, {0.10 * M_SQRT2, 0.30 * M_SQRT2, 0.35 * M_SQRT2}, {11, 12, 13}},
  };
  for (const Case& c : cases) {
    const int32_t wall = CompositeWall({0, 0}, {4, 0}, comp, c.skinOrder);
    SkinCut cut;
    ASSERT_TRUE(CutWallSkins(1, wall, c.a, c.b, c.offset, &cut)) << c.what;
    ASSERT_EQ(cut.count, 3) << c.what;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(cut.positions[k], c.positions[k], 1e-6) << c.what << " " << k;
      EXPECT_EQ(cut.fills[k], c.fills[k]) << c.what << " " << k;
    }
    EXPECT_EQ(cut.flags, kCutComposite) << c.what;
  }
}

TEST_F(ElemCutServices, ALineMissingAFaceOrAnotherKindGivesNothing) {
  const int16_t comp = ThreeSkins();
  const int32_t wall = CompositeWall({0, 0}, {4, 0}, comp, 1);
  const int32_t plain = CompositeWall({0, 5}, {4, 5}, comp, 1);
  R<Wall>(kWallType, plain)->fillInd = 3;
  SkinCut cut;
  EXPECT_FALSE(CutWallSkins(1, wall, 1, 0, 5, &cut)) << "beyond the wall's end";
  EXPECT_FALSE(CutWallSkins(1, wall, 0, 1, 0.2, &cut)) << "along the wall";
  EXPECT_FALSE(CutWallSkins(1, wall, 1, -10, -1, &cut)) << "across one face's line beyond its end only";
  EXPECT_EQ(cut.count, 0);
  EXPECT_FALSE(CutWallSkins(6, wall, 1, 0, 2, &cut)) << "not a wall's kind";
  EXPECT_FALSE(CutWallSkins(1, plain, 1, 0, 2, &cut)) << "no composite";
  EXPECT_FALSE(CutWallSkins(1, 99, 1, 0, 2, &cut)) << "outside the table";
}

TEST_F(ElemCutServices, ACurvedCompositeWallIsCutWhereTheLineCrossesItsArcs) {
  const int16_t comp = ThreeSkins();
  // A quarter circle of radius 4 about the origin from (4, 0) to (0, 4); the line y = x crosses it
  // in the middle, radially.
  const int32_t wall = CompositeWall({4, 0}, {0, 4}, comp, 1, M_PI / 2);
  SkinCut cut;
  ASSERT_TRUE(CutWallSkins(1, wall, 1, -1, 0, &cut));
  ASSERT_EQ(cut.count, 3);
  EXPECT_NEAR(cut.positions[2], 0.35, 1e-6) << "radially the cut is the thickness";
  EXPECT_NEAR(cut.positions[0], 0.10, 1e-6);
  EXPECT_FALSE(CutWallSkins(1, wall, 1, 1, -1, &cut)) << "a line away from the arc";
}

TEST_F(ElemCutServices, BorderPensTakeTheWiderNeighbour) {
  const int16_t thin = Pen(0.18f), wide = Pen(0.5f), mid = Pen(0.25f);
  CompVariation var{};
  var.nSkins = 3;
  const int16_t pens[3] = {thin, wide, mid};
  for (int k = 0; k < 3; ++k) var.skins[k].framePen = pens[k];
  int16_t border[kMaxSkins + 1] = {};
  SkinBorderPens(var, border);
  EXPECT_EQ(border[0], thin);
  EXPECT_EQ(border[1], wide) << "between the thin and the wide skin";
  EXPECT_EQ(border[2], wide) << "between the wide and the middle skin";
  EXPECT_EQ(border[3], mid) << "after the last skin";
}

TEST_F(ElemCutServices, ACompositeSlabsSkinsFallFromItsTop) {
  const int16_t comp = AddComposite({{21, 0.05f}, {22, 0.20f}});
  const int32_t slab = AddOn(kCeilType, 1);
  Ceil* c = R<Ceil>(kCeilType, slab);
  c->elev = 0.2;
  c->poly.fillOrComp = static_cast<int16_t>(-comp);
  SkinCut cut;
  ASSERT_DOUBLE_EQ(Level(1), 3.0);
  ASSERT_TRUE(CutSlabSkins(6, slab, &cut));
  ASSERT_EQ(cut.count, 2);
  EXPECT_NEAR(cut.positions[0], 3.15, 1e-6);
  EXPECT_NEAR(cut.positions[1], 2.95, 1e-6);
  EXPECT_EQ(cut.fills[0], 21);
  EXPECT_FALSE(CutSlabSkins(1, slab, &cut)) << "not a slab's kind";
  c->poly.fillOrComp = 4;
  EXPECT_FALSE(CutSlabSkins(6, slab, &cut)) << "a plain fill";
}

TEST_F(ElemCutServices, LayersByIndexADeletedOneEmpty) {
  int16_t index = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Facade", 0, nullptr, 0, &index), 0);
  EXPECT_GE(GetLayerCount(), index);
  char name[32] = "x";
  EXPECT_EQ(GetLayerNameOrEmpty(index, name), 0);
  EXPECT_STREQ(name, "Facade");
  ASSERT_EQ(DeleteAttr(kAttrLayer, index), 0);
  std::strcpy(name, "x");
  EXPECT_EQ(GetLayerNameOrEmpty(index, name), 0);
  EXPECT_STREQ(name, "");
}

TEST_F(ElemCutServices, AnElementsCutFactsAndAnOpeningsAreItsWalls) {
  int16_t layer = 0;
  ASSERT_EQ(AddAttrWith(kAttrLayer, "Walls", 0, nullptr, 0, &layer), 0);
  const int16_t comp = ThreeSkins();
  const int32_t wall = CompositeWall({0, 0}, {4, 0}, comp, 1);
  R<Wall>(kWallType, wall)->head.state = 5;
  const int32_t door = AddRecord(kDoorType, 1, 901);
  MakeOpening(wall, door, 1.0, 0.9, 1);
  ElemCutInfo info;
  ASSERT_TRUE(GetElemCutInfo(layer, 1, wall, 0, &info));
  EXPECT_STREQ(info.idText, "W-7");
  EXPECT_STREQ(info.layerName, "Walls");
  EXPECT_EQ(info.fill, 11) << "the composite's first skin";
  EXPECT_EQ(info.flags, kCutComposite);
  EXPECT_EQ(info.penByte, 5);
  ASSERT_TRUE(GetElemCutInfo(layer, 3, door, 0, &info));
  EXPECT_EQ(info.fill, 11) << "the door gives its wall's";
  R<Wall>(kWallType, wall)->fillInd = 7;
  ASSERT_TRUE(GetElemCutInfo(layer, 1, wall, 0, &info));
  EXPECT_EQ(info.fill, 7);
  EXPECT_EQ(info.flags, 0);
  EXPECT_FALSE(GetElemCutInfo(layer, 7, wall, 0, &info)) << "a kind without cut facts";
  EXPECT_FALSE(GetElemCutInfo(layer, 1, wall + 1, 0, &info)) << "outside the table";
  R<Wall>(kWallType, wall)->head.state = 0;
  EXPECT_FALSE(GetElemCutInfo(layer, 1, wall, 0, &info)) << "a dead wall";
}

// A slab or roof filled whole takes its own cut fill, else its fill; one that names neither is filled
// solid in its pen (the plan's solid fill, added when the plan has none), not with fill 0.
TEST_F(ElemCutServices, ASlabOrRoofWithoutAFillIsFilledSolidInItsPen) {
  struct Case {
    const char* what;
    int16_t fillOrComp, fill;
    int16_t want;  // 0: the solid fill
  };
  const Case cases[] = {{"its cut fill", 4, 9, 4}, {"its fill", 0, 9, 9}, {"no fill", 0, 0, 0}};
  for (const int16_t kind : {int16_t{6}, int16_t{9}}) {
    const ElemTypeCode type = kind == 6 ? kCeilType : kNewRoofType;
    const int32_t elem = AddOn(type, 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (kind == 6 ? " slab" : " roof"));
      PolySubRec* poly = kind == 6 ? &R<Ceil>(type, elem)->poly : &R<NewRoof>(type, elem)->poly;
      poly->fillOrComp = c.fillOrComp;
      poly->fill = c.fill;
      poly->pen = 17;
      ElemCutInfo info;
      ASSERT_TRUE(GetElemCutInfo(0, kind, elem, 0, &info));
      EXPECT_EQ(info.fillPen, 17);
      EXPECT_EQ(info.flags & kCutComposite, 0);
      if (c.want != 0) {
        EXPECT_EQ(info.fill, c.want);
        continue;
      }
      ASSERT_GT(info.fill, 0) << "not fill 0";
      const char* rec = GetAttrRec(kAttrFill, info.fill);
      ASSERT_NE(rec, nullptr);
      int32_t length = 0;
      std::memcpy(&length, rec, sizeof length);
      EXPECT_TRUE(IsSolidFillRec(rec, length)) << "the solid fill";
    }
  }
}

// The cut mark of a wall: one of its live doors or windows is a plain cut with its hole outlined
// (the outline flag "no part" sets). The opening gives its wall's mark; a dead outlined opening and
// a chain that links back to itself end the walk without marking.
TEST_F(ElemCutServices, AWallWithAnOutlinedOpeningCarriesTheCutMark) {
  const int32_t wall = CompositeWall({0, 0}, {6, 0}, ThreeSkins(), 1);
  const int32_t door = AddRecord(kDoorType, 1, 911);
  const int32_t win = AddRecord(kWindType, 1, 912);
  const int32_t win2 = AddRecord(kWindType, 1, 913);
  MakeOpening(wall, door, 1.0, 0.9, 1);
  MakeOpening(wall, win, 3.0, 1.2, 2);
  MakeOpening(wall, win2, 5.0, 0.6, 2);
  // The windows' chain runs win2, then win.
  ASSERT_EQ(R<Wall>(kWallType, wall)->firstWind, win2);
  struct Case {
    const char* what;
    int32_t doorFlag, winFlag, win2Flag;
    int8_t win2State;
    bool loop;  // the chain's last window links back to its first
    bool marked;
  };
  const Case cases[] = {
      {"no opening outlined", 0, 0, 0, 1, false, false},
      {"the door outlined", 1, 0, 0, 1, false, true},
      {"the window at the chain's end outlined", 0, 1, 0, 1, false, true},
      {"other bits of the word are no outline", 6, 2, 4, 1, false, false},
      {"a dead window outlined", 0, 0, 1, 0, false, false},
      {"the first window dead, the next outlined", 0, 1, 0, 0, false, true},
      {"a chain looping on an unmarked window", 0, 0, 0, 1, true, false},
  };
  for (const Case& c : cases) {
    R<Wind>(kDoorType, door)->rsv80 = c.doorFlag;
    R<Wind>(kWindType, win)->rsv80 = c.winFlag;
    R<Wind>(kWindType, win)->nextLink = c.loop ? win2 : 0;
    R<Wind>(kWindType, win2)->rsv80 = c.win2Flag;
    R<Wind>(kWindType, win2)->head.state = c.win2State;
    ElemCutInfo info;
    ASSERT_TRUE(GetElemCutInfo(0, 1, wall, 0, &info)) << c.what;
    EXPECT_EQ((info.flags & kCutOutlinedOpening) != 0, c.marked) << c.what;
    EXPECT_NE(info.flags & kCutComposite, 0) << c.what << ": the composite flag stays";
    ASSERT_TRUE(GetElemCutInfo(0, 3, door, 0, &info)) << c.what;
    EXPECT_EQ((info.flags & kCutOutlinedOpening) != 0, c.marked) << c.what << ": the door gives its wall's";
  }
}

// The id texts' formats from a resource file of the test's own (the program's list has the same
// forms), open while the texts are made.
TEST_F(ElemCutServices, IdTextsFromTheirListCutTo31Characters) {
  char templ[] = "/tmp/mxidtextsXXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string root = templ;
  int16_t vol = 0;
  int32_t dir = 0;
  ASSERT_EQ(tb::HostPathToDirID(root, &vol, &dir), tb::noErr);
  const unsigned char name[] = "\x05texts";
  tb::HCreateResFile(vol, dir, name);
  const int16_t res = tb::HOpenResFile(vol, dir, name, tb::fsRdWrPerm);
  ASSERT_GT(res, 0);
  const std::vector<std::string> items = {"Wall %d (%d)",     "Door %d of wall %d", "Window %d of wall %d",
                                          "Opening %d of wall %d", "Object %d (%d)", "Slab %d (%d)",
                                          "Roof %d, plane %d", "Roof %d (%d)",     "Roof %d (%d)",
                                          "Lamp %d (%d)",     "Model",              "Bad %s (%d)"};
  std::string list(2, '\0');
  list[1] = static_cast<char>(items.size());
  for (const std::string& item : items) list += static_cast<char>(item.size()) + item;
  tb::Handle h = tb::NewHandle(static_cast<tb::Size>(list.size()));
  std::memcpy(*h, list.data(), list.size());
  tb::AddResource(h, tb::FourCC("STR#"), 10101, nullptr);

  char text[32] = {};
  FormatElemIdText(17, 2, 5, 7, text);
  EXPECT_STREQ(text, "Door 5 of wall 7") << "two numbers";
  FormatElemIdText(17, 1, 5, 7, text);
  EXPECT_STREQ(text, "Wall 5 (17)") << "a number and the index";
  FormatElemIdText(17, 11, 5, 7, text);
  EXPECT_STREQ(text, "Model") << "as it stands";
  FormatElemIdText(17, 4, 2147483647, 2147483647, text);
  EXPECT_EQ(std::strlen(text), 31u);
  EXPECT_EQ(std::string(text), std::string("Opening 2147483647 of wall 2147483647").substr(0, 31));
  FormatElemIdText(17, 12, 5, 7, text);
  EXPECT_STREQ(text, "Bad %s (%d)") << "a conversion other than a number's is not formatted";
  FormatElemIdText(17, 40, 5, 7, text);
  EXPECT_STREQ(text, "") << "no such item";

  tb::CloseResFile(res);
  emu::RemoveHostTree(root);
}

}  // namespace

}  // namespace elem_cut_services_test
