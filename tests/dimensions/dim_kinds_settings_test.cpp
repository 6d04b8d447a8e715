// Settings applied to angle, radial, level and elevation dimensions and to section markers: each
// changed dimension is a new record with a new text naming it, the old one removed undoably; the
// outer-angle switch; the second text of level dimensions by the marker code; the range rule of
// section markers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "database/elem_index_maps.h"
#include "database/elem_links.h"
#include "database/selection.h"
#include "dim_chain_fixture.h"
#include "edit/edit_dim_procs.h"
#include "edit/undo_redo.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/misc.h"
#include "settings/dialogs/apply/dim_kinds_apply.h"
#include "settings/dialogs/apply/draft_apply.h"
#include "settings/dialogs/apply/sel_prep.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "tools/dim_tool_hooks.h"
#include "tools/lev_el_dim_tool.h"
#include "tools/tool_dispatch.h"

namespace dim_kinds_settings_test {

namespace {

constexpr double kTwoPi = 6.283185307179586;
int gLevTexts = 0;
int gElGeoms = 0;
int gWidths = 0;
int gLevPlacings = 0;

class DimKindSettings : public DimChainFixture {
 protected:
  void SetUp() override {
    DimChainFixture::SetUp();
    savedProcs_ = GetEditDimProcs();
    EditDimProcs procs = savedProcs_;
    procs.calcNoteWidth = [](Note* n) {
      ++gWidths;
      n->width = n->size * 4.0f;
    };
    SetEditDimProcs(procs);
    savedHooks_ = DimToolRoutines();
    DimToolRoutines().updLevDimText = [](int32_t) { ++gLevTexts; };
    DimToolRoutines().updElDimGeom = [](int32_t) { ++gElGeoms; };
    DimToolRoutines().placeLevDimNotes = [](int32_t) { ++gLevPlacings; };
    gLevTexts = gElGeoms = gWidths = gLevPlacings = 0;
    savedLev_ = LevDimDefaults();
    ASSERT_TRUE(NewElemIndexMaps());
  }
  void TearDown() override {
    SetEditDimProcs(savedProcs_);
    DimToolRoutines() = savedHooks_;
    LevDimDefaults() = savedLev_;
    SelPenLayerChange() = PenLayerChange{};
    CursorHit() = SelItem{};
    DimChainFixture::TearDown();
  }
  static int32_t AddText(int32_t owner, uint8_t ownerKind, uint8_t part) {
    const int32_t n = AddRecord(kNoteType, 1, NextId());
    Note* r = R<Note>(kNoteType, n);
    r->owner = owner;
    r->ownerKind = ownerKind;
    r->ownerSubKind = part;
    r->size = 2.5f;
    std::strcpy(r->text, part == 2 ? "+" : "1.00");
    return n;
  }
  static int32_t AddAngDim(double angle) {
    const int32_t d = AddRecord(kAngDimType, 1, NextId());
    AngDim* r = R<AngDim>(kAngDimType, d);
    r->head.layer = 1;
    r->angle = angle;
    r->belowPi = 1;
    r->leg1Sense = 1;
    r->leg2Sense = 0;
    r->noteInd = AddText(d, 5, 1);
    return d;
  }
  static int32_t AddLevDim(uint8_t code) {
    const int32_t d = AddRecord(kLevDimType, 1, NextId());
    LevDim* r = R<LevDim>(kLevDimType, d);
    r->head.layer = 1;
    r->style = code;
    r->note1 = AddText(d, 1, 1);
    r->note2 = code > 7 ? AddText(d, 1, 2) : 0;
    return d;
  }
  template <class T>
  static int32_t Live(ElemTypeCode type) {
    int32_t found = 0;
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
      if (GetElemRec(type, i)->state > 0) found = found == 0 ? i : -1;
    }
    return found;
  }
  // The live record of a type with the unique id (0: none).
  static int32_t LiveWithId(ElemTypeCode type, int32_t unId) {
    for (int32_t i = 1; i <= GetElemCount(type, nullptr, false); ++i) {
      if (GetElemRec(type, i)->state > 0 && GetElemRec(type, i)->unId == unId) return i;
    }
    return 0;
  }
  static SettingsOverride LayerAndSize(int16_t layer, double size) {
    SettingsOverride ovr{};
    ovr.setLayer = true;
    ovr.layer = layer;
    ovr.setBottom = true;
    ovr.bottom = size;
    return ovr;
  }
  EditDimProcs savedProcs_{};
  DimToolHooks savedHooks_{};
  LevDimSettings savedLev_{};
};

// The outer-angle switch: 1 rad becomes 2 pi - 1 with both senses flipped; an angle taken from an
// arc, or a switch to what is already measured, changes nothing.
TEST_F(DimKindSettings, TheOuterAngleSwitch) {
  struct Case {
    uint8_t arcMode, belowPi;
    bool outer, switched;
    double angle;
  } cases[] = {
      {0, 1, true, true, kTwoPi - 1.0},
      {0, 0, false, true, kTwoPi - 1.0},
      {1, 1, true, false, 1.0},
      {0, 1, false, false, 1.0},
  };
  for (const Case& c : cases) {
    AngDim d{};
    d.angle = 1.0;
    d.arcMode = c.arcMode;
    d.belowPi = c.belowPi;
    d.leg1Sense = 1;
    d.leg2Sense = 0;
    EXPECT_EQ(SwitchAngDimOuter(&d, nullptr, c.outer), c.switched) << int(c.arcMode) << int(c.belowPi);
    EXPECT_NEAR(d.angle, c.angle, 1e-12);
    EXPECT_EQ(d.leg1Sense, c.switched ? 0 : 1);
    EXPECT_EQ(d.leg2Sense, c.switched ? 1 : 0);
    if (c.switched) {
      EXPECT_EQ(d.belowPi, c.outer ? 0 : 1);
    }
  }
}

// An angle dimension reached through its text: one new dimension and one new text naming each other,
// the layer and text size taken, the width recomputed; a radial dimension's text selected too does
// not count for angle dimensions. Undo brings the old records back.
TEST_F(DimKindSettings, AnAngleDimensionThroughItsTextIsRenewedOnce) {
  const int32_t d = AddAngDim(1.0);
  const int32_t text = R<AngDim>(kAngDimType, d)->noteInd;
  const int32_t rad = AddRecord(kRadDimType, 1, NextId());
  R<RadDim>(kRadDimType, rad)->note = AddText(rad, 6, 1);
  ASSERT_EQ(AppendSelEntry(36, text, 1), 0);
  ASSERT_EQ(AppendSelEntry(19, d, 1), 0);
  ASSERT_EQ(AppendSelEntry(36, R<RadDim>(kRadDimType, rad)->note, 1), 0);
  int16_t code = 16, undoCode = 16;
  int32_t count = 0, editable = 0;
  CountSelOfType(&code, &undoCode, 0, &count, &editable);
  const SettingsOverride ovr = LayerAndSize(6, 3.5);
  BegUndoStep(516);
  EXPECT_TRUE(ChAngDim_Elem(1, 1, d, &ovr, nullptr));
  EndUndoStep(516);
  EXPECT_EQ(LastSettingsMask(), 0xA00u);
  const int32_t copy = Live<AngDim>(kAngDimType);
  ASSERT_GT(copy, 0) << "exactly one live angle dimension";
  EXPECT_NE(copy, d);
  const AngDim* r = R<AngDim>(kAngDimType, copy);
  EXPECT_EQ(r->head.layer, 6);
  EXPECT_EQ(r->head.unId, GetElemRec(kAngDimType, d)->unId) << "the unique id is kept";
  ASSERT_NE(r->noteInd, text);
  const Note* n = NoteRec(r->noteInd);
  EXPECT_GT(n->head.state, 0);
  EXPECT_EQ(n->owner, copy);
  EXPECT_EQ(n->ownerKind, 5);
  EXPECT_FLOAT_EQ(n->size, 3.5f);
  EXPECT_FLOAT_EQ(n->width, 14.0f);
  EXPECT_LE(State(kNoteType, text), 0) << "the old text went with the old dimension";
  EXPECT_GT(State(kRadDimType, rad), 0);
  EXPECT_EQ(Live<RadDim>(kRadDimType), rad) << "the radial dimension is untouched";
  int32_t pos = CurUndoLog().position;
  DoUndoRedo(-1, &pos);
  EXPECT_EQ(Live<AngDim>(kAngDimType), d);
  EXPECT_GT(State(kNoteType, text), 0);
  EXPECT_FLOAT_EQ(NoteRec(text)->size, 2.5f);
}

// The tool's marker code injected into a level dimension: from 9 to 3 the second text goes, from 3
// to 9 an empty second text (part 2) is made; the texts are written again either way.
TEST_F(DimKindSettings, TheSecondTextOfALevelDimensionFollowsTheMarkerCode) {
  struct Case {
    uint8_t from, to;
    bool second;
  } cases[] = {{9, 3, false}, {3, 9, true}, {8, 9, true}, {2, 5, false}};
  for (const Case& c : cases) {
    const int32_t d = AddLevDim(c.from);
    const int32_t oldSecond = R<LevDim>(kLevDimType, d)->note2;
    LevDimDefaults().markerKind = c.to;
    CursorHit() = SelItem{35, 0, 1, d};
    gLevTexts = 0;
    BegUndoStep(514);
    EXPECT_TRUE(ChLevDim_Elem(0, 0, d, nullptr, nullptr));
    EndUndoStep(514);
    const int32_t copy = LiveWithId(kLevDimType, GetElemRec(kLevDimType, d)->unId);
    ASSERT_GT(copy, 0);
    ASSERT_NE(copy, d);
    const LevDim* r = R<LevDim>(kLevDimType, copy);
    EXPECT_EQ(r->style, c.to);
    EXPECT_EQ(gLevTexts, 1);
    if (!c.second) {
      EXPECT_EQ(r->note2, 0) << int(c.from) << "->" << int(c.to);
      continue;
    }
    ASSERT_GT(r->note2, 0) << int(c.from) << "->" << int(c.to);
    EXPECT_NE(r->note2, oldSecond);
    const Note* s = NoteRec(r->note2);
    EXPECT_EQ(s->owner, copy);
    EXPECT_EQ(s->ownerKind, 1);
    EXPECT_EQ(s->ownerSubKind, 2);
    if (oldSecond == 0) {
      EXPECT_STREQ(s->text, "") << "a new second text starts empty";
    } else {
      EXPECT_STREQ(s->text, "+") << "an existing second text is copied";
    }
  }
}

// The pen and layer change of a level dimension with two texts: both texts take the pen.
TEST_F(DimKindSettings, ThePenAndLayerChangeReachesBothTextsOfALevelDimension) {
  const int32_t d = AddLevDim(9);
  SelPenLayerChange() = PenLayerChange{7, 4, false, false};
  BegUndoStep(1001);
  EXPECT_TRUE(ChLevDim_Elem(-1, 0, d, nullptr, nullptr));
  EndUndoStep(1001);
  const int32_t copy = Live<LevDim>(kLevDimType);
  ASSERT_GT(copy, 0);
  const LevDim* r = R<LevDim>(kLevDimType, copy);
  EXPECT_EQ(r->head.state, 7);
  EXPECT_EQ(r->head.layer, 4);
  ASSERT_GT(r->note1, 0);
  ASSERT_GT(r->note2, 0);
  EXPECT_EQ(NoteRec(r->note1)->head.state, 7);
  EXPECT_EQ(NoteRec(r->note2)->head.state, 7);
  EXPECT_EQ(r->style, 9) << "the pen and layer change keeps the marker";
}

// A new text size on a level dimension places its texts again only for the markers whose value
// text stands by the text's size (codes 5 and up); the texts are not written again while the second
// text stays as it was.
TEST_F(DimKindSettings, ATextSizePlacesTheLevelTextsByTheMarkerCode) {
  const struct {
    uint8_t code;
    int placings;
  } cases[] = {{3, 0}, {4, 0}, {5, 1}, {6, 1}, {9, 1}};
  for (const auto& c : cases) {
    const int32_t d = AddLevDim(c.code);
    ClearSelList();
    ASSERT_EQ(AppendSelEntry(35, d, 1), 0);
    gLevTexts = gLevPlacings = 0;
    const SettingsOverride ovr = LayerAndSize(1, 4.0);
    BegUndoStep(514);
    EXPECT_TRUE(ChLevDim_Elem(1, 1, d, &ovr, nullptr));
    EndUndoStep(514);
    EXPECT_EQ(LastSettingsMask(), 0x20u | 0x200u);
    EXPECT_EQ(gLevPlacings, c.placings) << int(c.code);
    EXPECT_EQ(gLevTexts, 0) << int(c.code);
  }
}

// A new text size on an elevation dimension: its text's width and its geometry are recomputed;
// without an override record the settings dialog opens, and cancelled it changes nothing.
TEST_F(DimKindSettings, ATextSizeOnAnElevationDimensionRedoesItsGeometry) {
  const int32_t d = AddRecord(kElDimType, 1, NextId());
  R<ElDim>(kElDimType, d)->note = AddText(d, 2, 1);
  ASSERT_EQ(AppendSelEntry(50, d, 1), 0);
  tb::ClearModalLog();
  tb::AnswerModal(1210, {tb::ClickItem(2)});
  EXPECT_FALSE(ChElDim_Elem(1, 1, d, nullptr, nullptr));
  ASSERT_FALSE(tb::GetModalLog().empty());
  EXPECT_EQ(tb::GetModalLog().front().id, 1210);
  EXPECT_EQ(Live<ElDim>(kElDimType), d);
  SettingsOverride ovr{};
  ovr.setBottom = true;
  ovr.bottom = 4.0;
  BegUndoStep(515);
  EXPECT_TRUE(ChElDim_Elem(1, 1, d, &ovr, nullptr));
  EndUndoStep(515);
  const int32_t copy = Live<ElDim>(kElDimType);
  ASSERT_GT(copy, 0);
  ASSERT_NE(copy, d);
  const Note* n = NoteRec(R<ElDim>(kElDimType, copy)->note);
  EXPECT_FLOAT_EQ(n->size, 4.0f);
  EXPECT_FLOAT_EQ(n->width, 16.0f);
  EXPECT_EQ(gElGeoms, 1);
}

// The range rule of section markers: a bottom not below the top switches the range off with its top
// at the bottom; a good range from the override switches it on; a good range from the dialog keeps
// the flag it has.
TEST_F(DimKindSettings, TheVerticalRangeOfASectionMarker) {
  struct Case {
    double bottom, top;
    uint8_t onBefore;
    bool fromOverride;
    uint8_t on;
    double topAfter;
  } cases[] = {
      {1.0, 3.0, 0, true, 1, 3.0},
      {3.0, 2.0, 1, true, 0, 3.0},
      {2.0, 2.00005, 1, false, 0, 2.0},
      {1.0, 3.0, 0, false, 0, 3.0},
  };
  for (const Case& c : cases) {
    CutPlane rec{};
    rec.bytes60[5] = c.onBefore;
    CutPlaneSettings s{};
    s.rangeBottom = c.bottom;
    s.rangeTop = c.top;
    ApplyCutPlaneSettings(&rec, s, 0x60000, c.fromOverride);
    EXPECT_EQ(rec.bytes60[5], c.on) << c.bottom << " " << c.top;
    EXPECT_DOUBLE_EQ(rec.rsv304, c.topAfter);
    EXPECT_DOUBLE_EQ(rec.elev, c.bottom);
  }
}

// A section marker selected under both of its kinds changes once; its settings come back from the
// record as they went in.
TEST_F(DimKindSettings, ASectionMarkerSelectedTwiceChangesOnce) {
  const int32_t m = AddRecord(kCutPlaneType, 1, NextId());
  CutPlane* r = R<CutPlane>(kCutPlaneType, m);
  r->head.layer = 1;
  std::strcpy(r->text, "Section A");
  std::strcpy(r->text2, "A");
  r->elev = 0.0;
  r->rsv304 = 1.0;
  const CutPlaneSettings s = GetCutPlaneSettings(*r);
  EXPECT_STREQ(s.name, "Section A");
  EXPECT_STREQ(s.idText, "A");
  ASSERT_EQ(AppendSelEntry(6, m, 1), 0);
  ASSERT_EQ(AppendSelEntry(37, m, 1), 0);
  SettingsOverride ovr{};
  ovr.setLayer = true;
  ovr.layer = 3;
  ovr.setTop = true;
  ovr.top = 6.0;
  ovr.setBottom = true;
  ovr.bottom = 2.0;
  SetSectionMarkersChanged(false);
  BegUndoStep(525);
  EXPECT_TRUE(ChCutPlane_Elem(2, 2, m, &ovr, nullptr));
  EndUndoStep(525);
  const int32_t copy = Live<CutPlane>(kCutPlaneType);
  ASSERT_GT(copy, 0) << "one live marker";
  EXPECT_NE(copy, m);
  const CutPlane* c = R<CutPlane>(kCutPlaneType, copy);
  EXPECT_EQ(c->head.layer, 3);
  EXPECT_DOUBLE_EQ(c->elev, 2.0);
  EXPECT_DOUBLE_EQ(c->rsv304, 6.0);
  EXPECT_EQ(c->bytes60[5], 1);
  EXPECT_STREQ(c->text, "Section A");
  EXPECT_TRUE(SectionMarkersChanged());
}

}  // namespace

}  // namespace dim_kinds_settings_test
