// Window and door dimension texts beside their openings, level and elevation dimension texts, and
// turning Notes upright.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/locale_settings.h"
#include "base/number_texts.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_heap.h"
#include "database/stories.h"
#include "database/plan_db.h"
#include "database/record_store.h"
#include "dimensions/dim_markers.h"
#include "dimensions/dim_services.h"
#include "dimensions/dim_texts.h"
#include "dimensions/level_dims.h"
#include "dimensions/win_dims.h"
#include "geom/wall_geometry.h"
#include "geom/geom_tolerances.h"
#include "support/fake_lib_part_geom.h"
#include "platform/toolbox/misc.h"
#include "support/database_fixture.h"
#include "tools/coord_input.h"
#include "database/window_services.h"

namespace marker_dims_test {

namespace {

// Each test builds a few linked records, runs one update function and reads texts, angles and
// anchors back from the tables. Records refer to each other by index, with 0 for none. Text and
// marker sizes are paper millimetres, which the drawing scale's factor turns into metres, so
// expected positions are mostly products with kPf. InitWinDim has to fill a window dimension
// before its texts can be renewed, unless the test fills the record by hand. The scale, the
// dimension standard, the defaults and the coordinate input are shared state that the fixture sets
// up and puts back.
constexpr double kPf = 0.1;  // metres of one paper millimetre at 1:100

template <typename T>
T* Rec(ElemTypeCode type, int32_t ind) {
  // The pointer leads into the table itself, so writing through it changes the stored record.
  // Nothing checks that T matches the type code; the caller has to pair them correctly.
  return reinterpret_cast<T*>(GetElemRec(type, ind));
}

// The length is bounded by the field, so a text that fills it without a terminator is still read
// correctly.
std::string Text(const Note* n) { return std::string(n->text, strnlen(n->text, sizeof n->text)); }

// The norm picks the notation: 1.2 m is written "1.20" with norm 1 and two decimals, and "120"
// with norm 2 and none. Fields not given here stay zero.
DimUnitFmt Fmt(int16_t norm, int16_t decimals, uint8_t show0Whole = 0) {
  DimUnitFmt f{};
  f.norm = norm;
  f.lenDecimals = decimals;
  f.show0Whole = show0Whole;
  return f;
}

class MarkerDims : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    InitNumberTexts();
    ResetLocaleSettings();
    ResetWinDimDefaults();
    ResetCoordInput();
    ClearLibPartGeoms();
    // Saved before it is overwritten on the next line; the teardown restores it, so that later
    // tests do not inherit the 1:100 scale.
    savedScale_ = CurDrawScale();
    CurDrawScale() = {100, kPf};
    GetCurDimStandard(&savedStd_);
  }
  void TearDown() override {
    SetCurDimStandard(savedStd_);
    CurDrawScale() = savedScale_;
    ResetWinDimDefaults();
    ResetCoordInput();
    ClearLibPartGeoms();
    DatabaseFixture::TearDown();
  }

  static int32_t AddNote(float size = 2.0f) {
    const int32_t n = AddRecord(kNoteType, 1);
    Note* note = Rec<Note>(kNoteType, n);
    note->size = size;
    note->slant = static_cast<float>(kHalfPi);
    // Texts in this font are expected to measure one text size per character: "120" at size 3 is 9
    // wide. The width checks below depend on that.
    note->font = -1;
    return n;
  }
  static int32_t AddNode(Coord p) {
    const int32_t n = AddRecord(kNodeType, 1);
    Rec<Node>(kNodeType, n)->pos = p;
    return n;
  }
  // A wall from a to b (thickness 0.3, its first face on the reference line) holding one opening at
  // 2 m from its begin; a WinDim on the opening with four Notes.
  void MakeOpening(Coord a, Coord b, double arcAngle, bool window) {
    wall_ = AddRecord(kWallType, 1);
    const int32_t n1 = AddNode(a), n2 = AddNode(b);
    Wall* w = Rec<Wall>(kWallType, wall_);
    w->begNode = n1;
    w->endNode = n2;
    w->thick = 0.3;
    w->offset = 0.0;
    w->arcAngle = arcAngle;
    // Comes after both end nodes are linked, since a direction needs the two ends.
    UpdWallDir(w);  // the direction the wall geometry keeps in the record
    const ElemTypeCode type = window ? kWindType : kDoorType;
    opening_ = AddRecord(type, 1);
    Wind* o = Rec<Wind>(type, opening_);
    // An opening names its wall by the negated index; the tests break this link later to make the
    // wall impossible to find.
    o->ownerLink = -wall_;
    // The same index is given to SetLibPartGeom below, which ties the opening to a part whose
    // first size is 0.1. That size is taken off the sill value when its text is written: 0.9
    // becomes 0.80.
    o->libInd = 3;
    o->pos = 2.0;
    o->width = 1.2;
    o->height = 1.5;  // height
    o->sillHeight = 0.9;
    dim_ = AddRecord(kWinDimType, 1);
    WinDim* d = Rec<WinDim>(kWinDimType, dim_);
    d->note1 = AddNote();
    d->note2 = AddNote();
    d->note3 = AddNote();
    d->note4 = AddNote();
    LibPartGeom g{};
    g.sizes[0] = 0.1;
    SetLibPartGeom(3, g);
  }

  DrawScaleRec savedScale_{};
  DimStandard savedStd_{};
  int32_t wall_ = 0, opening_ = 0, dim_ = 0;
};

TEST_F(MarkerDims, SetNoteUprightTurnsTextThatWouldReadUpsideDown) {
  struct Case {
    double angle;
    bool turned;
  };
  // Vertical text at pi / 2 stays, and so does an excess of 0.00005, which keeps rounding from
  // flipping it. From pi / 2 + 0.0001 on the text is turned; 3 pi / 2 still lies inside the band,
  // 3 pi / 2 + 0.0002 no longer does.
  const Case cases[] = {{0.0, false},           {kHalfPi, false},          {kHalfPi + 0.00005, false},
                        {kHalfPi + 0.0001, true}, {kPi, true},             {3 * kHalfPi, true},
                        {3 * kHalfPi + 0.0002, false}, {kTwoPi - 0.1, false}};
  for (const Case& c : cases) {
    const int32_t n = AddNote(2.5f);
    Note* note = Rec<Note>(kNoteType, n);
    note->width = 10.0f;
    // Zeroed so that the last check of the loop notices any time stamp written while the text is
    // placed.
    note->head.modTime = 0;
    SetNoteUpright(note, Coord{1.0, 2.0}, c.angle);
    if (!c.turned) {
      EXPECT_DOUBLE_EQ(note->angle, c.angle);
      EXPECT_DOUBLE_EQ(note->pos.x, 1.0);
      EXPECT_DOUBLE_EQ(note->pos.y, 2.0);
    } else {
      // Half a turn more, brought back below 2 pi: pi becomes 0, and 3 pi / 2 becomes pi / 2.
      const double a = std::fmod(c.angle + kPi, kTwoPi);
      EXPECT_NEAR(note->angle, a, 1e-12) << c.angle;
      // The far corner of the text box is now its anchor: the box stays where it was.
      const double W = 10.0 * kPf, S = 2.5 * kPf;
      // At an angle of pi the box runs from (1, 2) to the left by W = 1.0 and down by S = 0.25.
      // Read at angle 0, the same box starts at (0, 1.75), which is what the two formulas give.
      EXPECT_NEAR(note->pos.x, 1.0 - W * std::cos(a) + S * std::sin(a), 1e-12) << c.angle;
      EXPECT_NEAR(note->pos.y, 2.0 - W * std::sin(a) - S * std::cos(a), 1e-12) << c.angle;
    }
    EXPECT_TRUE(IsElemCheckSumOK(note));
    EXPECT_EQ(note->head.modTime, 0u) << "placing a text is not an edit";
  }
}

TEST_F(MarkerDims, WindowDimensionTakesTheOpeningAndTheDefaults) {
  MakeOpening({0, 0}, {10, 0}, 0.0, true);
  DimStandard standard{};
  // Width and height use one entry of the standard and the sill another, so "120" and "0.75" can
  // come from a single dimension. The last argument of the sill's format keeps the zero before the
  // point.
  standard.entries[kDimUseOpeningSize] = Fmt(2, 0);
  standard.entries[kDimUseOpeningSill] = Fmt(1, 2, 1);
  SetCurDimStandard(standard);
  // Starts from the present defaults and changes some fields, so what is not set here keeps its
  // value; display[1] is checked for that below.
  WinDimDefaults d = GetWinDimDefaults(true);
  d.pen = 7;
  d.byte2 = 9;
  d.side = 1;
  d.display[0] = 0;
  d.labelOff = 3.0;
  d.value16 = 4.5;
  d.sizeTextOff = 1.5;
  d.sillTextOff = 2.5;
  d.labelBand = 6.0;
  d.sillCorr = 0.05;
  // Four bytes, so the terminator is copied with the three letters.
  std::memcpy(d.label, "W12", 4);
  SetWinDimDefaults(true, d);
  // The texts take their pen and size from here, not from the dimension's defaults: the Notes get
  // pen 5 while the dimension itself gets 7.
  SetTextDefaults({5, 3.0, kHalfPi, -1});

  // Copies the defaults into the record, takes width, height and sill from the opening, then
  // writes the four texts. Field names differ between the two structures: sizeTextOff arrives in
  // circleSize, sillTextOff in rsv136, labelOff in value213, labelBand and sillCorr in rsv160.
  InitWinDim(dim_, opening_, kChangeWindow);
  const WinDim* w = Rec<WinDim>(kWinDimType, dim_);
  EXPECT_EQ(w->head.state, 7);
  EXPECT_EQ(w->byte103, 9);
  EXPECT_EQ(w->byte177, 1);
  EXPECT_EQ(w->display[0], 0);
  EXPECT_EQ(w->display[1], 1);
  EXPECT_EQ(w->opening, opening_);
  EXPECT_EQ(w->openingKind, 1);
  EXPECT_DOUBLE_EQ(w->widthVal, 1.2);
  EXPECT_DOUBLE_EQ(w->heightVal, 1.5);
  // The record keeps the opening's full sill height; the part size and the correction are taken
  // off in the text alone.
  EXPECT_DOUBLE_EQ(w->sillVal, 0.9);
  EXPECT_DOUBLE_EQ(w->circleSize, 1.5);
  EXPECT_DOUBLE_EQ(w->rsv136, 2.5);
  EXPECT_DOUBLE_EQ(w->value214, 4.5);
  EXPECT_DOUBLE_EQ(w->value213, 3.0);
  EXPECT_DOUBLE_EQ(w->rsv160[0], 6.0);
  EXPECT_DOUBLE_EQ(w->rsv160[1], 0.05);
  EXPECT_TRUE(IsElemCheckSumOK(w));

  struct Expect {
    int32_t note;
    const char* text;
  };
  // The sill value less the part's first nominal size (0.1) and the correction (0.05).
  const Expect texts[] = {{w->note1, "W12"}, {w->note2, "120"}, {w->note3, "150"}, {w->note4, "0.75"}};
  for (const Expect& e : texts) {
    const Note* n = Rec<Note>(kNoteType, e.note);
    EXPECT_EQ(Text(n), e.text);
    EXPECT_EQ(n->head.state, 5) << "the text pen";
    EXPECT_FLOAT_EQ(n->size, 3.0f);
    EXPECT_EQ(n->ownerKind, 4);
    EXPECT_FLOAT_EQ(n->width, static_cast<float>(std::strlen(e.text) * 3.0));
  }

  // A door takes the door defaults; a Note index of 0 or past the table is skipped.
  const int32_t door = AddRecord(kDoorType, 1);
  Rec<Wind>(kDoorType, door)->ownerLink = -wall_;
  const int32_t dd = AddRecord(kWinDimType, 1);
  const int32_t label = AddNote();
  Rec<WinDim>(kWinDimType, dd)->note1 = label;
  // An index past the Note table; note3 and note4 of this dimension are still 0, so both ways of
  // having no text occur in one call.
  Rec<WinDim>(kWinDimType, dd)->note2 = label + 50;
  InitWinDim(dd, door, kChangeDoor);
  EXPECT_EQ(Rec<WinDim>(kWinDimType, dd)->openingKind, 0);
  // The window defaults set above must not show here: the label has to come from the door's own
  // set.
  EXPECT_EQ(Text(Rec<Note>(kNoteType, label)), std::string(GetWinDimDefaults(false).label));
  // An opening index past its table changes nothing.
  Rec<WinDim>(kWinDimType, dd)->widthVal = 99.0;
  // The 99 written just before would be replaced by the opening's width if the call got as far as
  // copying values.
  InitWinDim(dd, door + 5, kChangeDoor);
  EXPECT_EQ(Rec<WinDim>(kWinDimType, dd)->widthVal, 99.0);
}

struct Placed {
  Coord pos;
  double angle;
};

TEST_F(MarkerDims, WindowTextsStandBesideTheOpeningOnEitherSide) {
  MakeOpening({0, 0}, {10, 0}, 0.0, true);
  WinDim* w = Rec<WinDim>(kWinDimType, dim_);
  // The record is filled by hand instead of by InitWinDim, so the Note widths below are free
  // choices and do not depend on measured texts.
  w->openingKind = 1;
  w->opening = opening_;
  w->circleSize = 1.5;  // width and height texts from the wall face
  w->rsv136 = 2.5;      // sill text from the other face
  w->value213 = 3.0;    // label distance
  w->rsv160[0] = 4.0;   // label band
  const float widths[4] = {4.0f, 6.0f, 8.0f, 10.0f};
  const int32_t notes[4] = {w->note1, w->note2, w->note3, w->note4};
  for (int i = 0; i < 4; ++i) Rec<Note>(kNoteType, notes[i])->width = widths[i];
  // Half the width of each text in metres, used to centre it on the opening; S is the text height,
  // 0.2.
  const double S = 2.0 * kPf, half[4] = {2.0 * kPf, 3.0 * kPf, 4.0 * kPf, 5.0 * kPf};
  // The wall starts at the origin and runs along x, so its thickness is directly the y of the
  // second face and the opening's position directly an x.
  const double faceOut = 0.3, along = 2.0;

  // Dimension on the other side than the opening: texts 1 to 3 beyond the second face (y above 0.3),
  // the sill text beyond the first (y below 0). The width and height texts would run downwards:
  // they change places and are turned to read upwards.
  w->byte177 = 1;  // the opening's side byte is 0
  UpdWinDim(dim_);
  {
    // The label is centred in its band. The band starts 3.0 beyond the face and is 4.0 deep, so
    // its middle is at 5.0; half the text height less gives 4.0, which is y = 0.3 + 0.4 = 0.7. The
    // sill text starts at y = -0.25 and, being 0.2 high, ends below the wall.
    const Placed expect[4] = {
        {{along - half[0], faceOut + (3.0 + 2.0 - 1.0) * kPf}, 0.0},
        {{along - 3 * (S / 2) + S, faceOut + 1.5 * kPf - 2 * half[1]}, kHalfPi},
        {{along + S / 2 + S, faceOut + 1.5 * kPf - 2 * half[2]}, kHalfPi},
        {{along - half[3], -2.5 * kPf}, 0.0},
    };
    for (int i = 0; i < 4; ++i) {
      const Note* n = Rec<Note>(kNoteType, notes[i]);
      EXPECT_NEAR(n->pos.x, expect[i].pos.x, 1e-12) << "other side, text " << i + 1;
      EXPECT_NEAR(n->pos.y, expect[i].pos.y, 1e-12) << "other side, text " << i + 1;
      EXPECT_NEAR(n->angle, expect[i].angle, 1e-12) << "other side, text " << i + 1;
      EXPECT_TRUE(IsElemCheckSumOK(n));
    }
  }

  // On the opening's side: texts 1 to 3 beyond the first face, the sill beyond the second; the label
  // and sill texts would read upside down and are turned in place, the others stay as they are.
  w->byte177 = 0;
  UpdWinDim(dim_);
  {
    // The label and sill rows spell out the turn: the anchor first lies half a width to the right,
    // then goes back by the full width and down by the height. The label thus ends at x = 2.0 +
    // 0.2 - 0.4 = 1.8 and y = -0.4 - 0.2 = -0.6.
    const Placed expect[4] = {
        {{along + half[0] - 2 * half[0], -(3.0 + 2.0 - 1.0) * kPf - S}, 0.0},
        {{along - S / 2, -1.5 * kPf}, kHalfPi},
        {{along + 3 * (S / 2), -1.5 * kPf}, kHalfPi},
        {{along + half[3] - 2 * half[3], faceOut + 2.5 * kPf - S}, 0.0},
    };
    for (int i = 0; i < 4; ++i) {
      const Note* n = Rec<Note>(kNoteType, notes[i]);
      EXPECT_NEAR(n->pos.x, expect[i].pos.x, 1e-12) << "same side, text " << i + 1;
      EXPECT_NEAR(n->pos.y, expect[i].pos.y, 1e-12) << "same side, text " << i + 1;
      EXPECT_NEAR(n->angle, expect[i].angle, 1e-12) << "same side, text " << i + 1;
    }
  }

  // A missing wall or opening, or a Note index past the table, places nothing.
  const Coord before = Rec<Note>(kNoteType, notes[0])->pos;
  // Points past the wall table, so the opening is found but its wall is not.
  Rec<Wind>(kWindType, opening_)->ownerLink = -(wall_ + 3);
  // With this side the label would go from y = -0.6 to 0.7, so an unchanged y proves that nothing
  // was placed.
  w->byte177 = 1;
  UpdWinDim(dim_);
  EXPECT_EQ(Rec<Note>(kNoteType, notes[0])->pos.y, before.y);
  Rec<Wind>(kWindType, opening_)->ownerLink = -wall_;
  w = Rec<WinDim>(kWinDimType, dim_);
  // Spoils one Note index only; the label next to it still has to reach y = 0.7.
  w->note2 = 999;
  UpdWinDim(dim_);
  EXPECT_NEAR(Rec<Note>(kNoteType, notes[0])->pos.y, faceOut + 4.0 * kPf, 1e-12) << "the other texts are still placed";
}

TEST_F(MarkerDims, CurvedWallsGiveTheirTangentInTheirOwnSense) {
  struct Case {
    Coord beg, end;
    double arc, t, expected;
  };
  // The second argument is a length along the arc. On the unit circle pi / 4 turns the tangent by
  // pi / 4, from pi / 2 to 3 pi / 4. In the last row the radius is 2, so a length of 2 pi turns it
  // by pi, to 3 pi / 2. A negative arc angle runs clockwise and the tangent turns backwards.
  const Case cases[] = {
      {{1, 0}, {0, 1}, kHalfPi, 0.0, kHalfPi},             // counter-clockwise from the east point
      {{1, 0}, {0, 1}, kHalfPi, kPi / 4, 3 * kPi / 4},
      {{0, 1}, {1, 0}, -kHalfPi, 0.0, 0.0},                // clockwise from the north point
      {{0, 1}, {1, 0}, -kHalfPi, kPi / 4, 7 * kPi / 4},
      {{2, 0}, {-2, 0}, kPi, 2 * kPi, 3 * kPi / 2},        // past the end wraps into [0, 2 pi)
  };
  for (const Case& c : cases) {
    // A local wall with just its nodes and arc angle set, which is all the tangent is worked out
    // from here.
    Wall w{};
    w.begNode = AddNode(c.beg);
    w.endNode = AddNode(c.end);
    w.arcAngle = c.arc;
    const double a = WallTangentAng(&w, c.t);
    // The remainder folds a difference of a full turn to 0, so rounding near 0 or 2 pi cannot fail
    // the comparison; the range itself is checked separately below.
    EXPECT_NEAR(std::remainder(a - c.expected, kTwoPi), 0.0, 1e-9) << c.arc << " " << c.t;
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, kTwoPi);
  }
}

TEST_F(MarkerDims, LevelTextsWithTheirSigns) {
  DimStandard standard{};
  standard.entries[kDimUseLevel] = Fmt(1, 2);  // a value below 1 still gets its leading zero
  SetCurDimStandard(standard);
  struct Case {
    const char* what;
    uint8_t style;
    uint8_t showSign;
    double level;
    std::string value;
    const char* sign;  // nullptr: no sign text
  };
  // The character put before a zero level comes from the locale settings, so the expected text is
  // built from them and not written out.
  const std::string zero(1, GetLocaleChars().zeroSign);
  // Up to style 7 the sign stands in the value text; styles 8 and 9 put it into the second Note
  // and leave the value bare. Without the sign option a negative value still shows its minus. A
  // level of 0.00009 counts as zero, so its sign is the plus-minus and not a plus.
  const Case cases[] = {
      {"signed", 0, 1, 1.2, "+1.20", nullptr},
      {"signed below zero", 3, 1, -0.35, "-0.35", nullptr},
      {"signed zero", 5, 1, 0.0, zero + "0.00", nullptr},
      {"unsigned", 0, 0, 1.2, "1.20", nullptr},
      {"unsigned small", 7, 0, -0.35, "-0.35", nullptr},
      {"a separate plus", 8, 1, 1.2, "1.20", "+"},
      {"a separate minus", 9, 1, -0.35, "-0.35", "-"},
      {"a separate plus-minus", 8, 1, 0.00009, "0.00", "\xB1"},
  };
  for (const Case& c : cases) {
    const int32_t d = AddRecord(kLevDimType, 1);
    LevDim* dim = Rec<LevDim>(kLevDimType, d);
    dim->note1 = AddNote();
    dim->note2 = c.sign != nullptr ? AddNote() : 0;
    dim = Rec<LevDim>(kLevDimType, d);
    // Leftover text, so that the comparison shows the whole content is replaced and not added to.
    std::strcpy(Rec<Note>(kNoteType, dim->note1)->text, "\xFFold");
    dim->style = c.style;
    // Despite its name, this field decides here whether the sign is shown.
    dim->frame = c.showSign;
    dim->level = c.level;
    dim->pt = {1, 2};
    dim->markerSize = 2.0;
    UpdLevDimText(d);
    EXPECT_EQ(Text(Rec<Note>(kNoteType, dim->note1)), c.value) << c.what;
    if (c.sign != nullptr) {
      const Note* s = Rec<Note>(kNoteType, dim->note2);
      EXPECT_EQ(Text(s), c.sign) << c.what;
      EXPECT_FLOAT_EQ(s->width, 2.0f) << c.what;
    }
  }

  // Feet and inches are written as the standard says: no feet part of 0 is forced in.
  standard.entries[kDimUseLevel] = Fmt(8, 1);
  SetCurDimStandard(standard);
  const int32_t d = AddRecord(kLevDimType, 1);
  const int32_t note = AddNote();
  Rec<LevDim>(kLevDimType, d)->note1 = note;
  // Six inches in metres, 0.1524, is written as 6.0" with no feet before it.
  Rec<LevDim>(kLevDimType, d)->level = 6 * 0.0254;
  UpdLevDimText(d);
  EXPECT_EQ(Text(Rec<Note>(kNoteType, note)), "6.0\"");
}

TEST_F(MarkerDims, LevelWithoutItsSignTextBeepsAndStays) {
  const int32_t d = AddRecord(kLevDimType, 1);
  const int32_t note = AddNote();
  LevDim* dim = Rec<LevDim>(kLevDimType, d);
  dim->note1 = note;
  dim->note2 = 0;
  // A style that needs a separate sign text, which this dimension does not have.
  dim->style = 8;
  dim->level = 1.0;
  dim->pt = {5, 5};
  // Far from the marker point (5, 5), so any placing would change it.
  Rec<Note>(kNoteType, note)->pos = {-1, -1};
  // The beep count is shared and keeps adding up, so it is reset here once and has to reach 2
  // after the second failing call.
  tb::ResetSysBeepCount();
  UpdLevDimText(d);
  EXPECT_EQ(tb::GetSysBeepCount(), 1);
  EXPECT_EQ(Rec<Note>(kNoteType, note)->pos.x, -1.0) << "not placed";
  Rec<LevDim>(kLevDimType, d)->note2 = note + 10;  // past the table: the same
  UpdLevDimText(d);
  EXPECT_EQ(tb::GetSysBeepCount(), 2);
  EXPECT_EQ(Rec<Note>(kNoteType, note)->pos.x, -1.0);
}

TEST_F(MarkerDims, LevelTextPlacesByMarkerKind) {
  const double u = 2.0 * kPf, S = 2.5 * kPf, W = 10.0 * kPf;
  struct Case {
    uint8_t style;
    double angle;
    Coord offset;  // from the marker point, before the turn by the angle
  };
  // With u = 0.2, S = 0.25 and W = 1.0, style 0 puts the text at (0.2, 0.2) from the marker and
  // style 4 at (0.325, 0.05). Styles 6 and 7 centre it on the point both ways; 8 and 9 centre it
  // sideways and hang it below.
  const Case cases[] = {
      {0, 0.0, {u, u}},         {3, 0.0, {u, u}},           {4, 0.0, {S / 2 + u, 0.2 * S}},
      {5, 0.0, {S / 2 + u, -S / 2}}, {6, 0.0, {-W / 2, -S / 2}}, {7, 0.0, {-W / 2, -S / 2}},
      {8, 0.0, {-W / 2, -S}},   {9, 0.0, {-W / 2, -S}},     {0, kHalfPi, {u, u}},
      {4, kHalfPi, {S / 2 + u, 0.2 * S}},
  };
  for (const Case& c : cases) {
    const int32_t d = AddRecord(kLevDimType, 1);
    const int32_t note = AddNote(2.5f), sign = AddNote(2.0f);
    Rec<Note>(kNoteType, note)->width = 10.0f;
    Rec<Note>(kNoteType, sign)->width = 1.5f;
    LevDim* dim = Rec<LevDim>(kLevDimType, d);
    dim->note1 = note;
    dim->note2 = sign;
    dim->style = c.style;
    dim->angle = c.angle;
    dim->pt = {1, 2};
    dim->markerSize = 2.0;
    // Only places the Notes: the widths set above are used as they are and no text is written.
    PlaceLevDimNotes(d);
    const double cs = std::cos(c.angle), sn = std::sin(c.angle);
    const Note* n = Rec<Note>(kNoteType, note);
    // The offset is turned about the marker point: at pi / 2, (0.2, 0.2) becomes (-0.2, 0.2) and
    // the text starts at (0.8, 2.2).
    EXPECT_NEAR(n->pos.x, 1 + c.offset.x * cs - c.offset.y * sn, 1e-12) << int(c.style) << " " << c.angle;
    EXPECT_NEAR(n->pos.y, 2 + c.offset.x * sn + c.offset.y * cs, 1e-12) << int(c.style) << " " << c.angle;
    EXPECT_DOUBLE_EQ(n->angle, c.angle);
    const Note* s = Rec<Note>(kNoteType, sign);
    // The sign is centred on the marker point by its own width and raised a little, to (-0.075,
    // 0.06), whatever the style.
    const double sx = -1.5 * kPf / 2, sy = 0.3 * 2.0 * kPf;
    EXPECT_NEAR(s->pos.x, 1 + sx * cs - sy * sn, 1e-12);
    EXPECT_NEAR(s->pos.y, 2 + sx * sn + sy * cs, 1e-12);
  }

  // A marker turned half round: the texts are turned upright, their boxes staying in place.
  const int32_t d = AddRecord(kLevDimType, 1);
  const int32_t note = AddNote(2.5f);
  Rec<Note>(kNoteType, note)->width = 10.0f;
  LevDim* dim = Rec<LevDim>(kLevDimType, d);
  dim->note1 = note;
  dim->style = 0;
  dim->angle = kPi;
  dim->pt = {1, 2};
  dim->markerSize = 2.0;
  PlaceLevDimNotes(d);
  const Note* n = Rec<Note>(kNoteType, note);
  EXPECT_NEAR(n->angle, 0.0, 1e-12);
  // Turned by pi, the anchor would be (0.8, 1.8). Making the text upright moves it by the full
  // width and height, to (-0.2, 1.55).
  EXPECT_NEAR(n->pos.x, 1 - u - W, 1e-12);
  EXPECT_NEAR(n->pos.y, 2 - u - S, 1e-12);
}

TEST_F(MarkerDims, ElevationTextShowsTheHeightAboveTheUserOrigin) {
  DimStandard standard{};
  standard.entries[kDimUseElevation] = Fmt(1, 2);
  SetCurDimStandard(standard);
  // Just the y of the origin counts for the height: 3.5 - 0.5 gives "3.00", and 0.25 - 0.5 gives
  // "-0.25". The x of 7.0 would show up if it were used by mistake.
  CoordInput().userOrigin = {7.0, 0.5, 0.0};
  struct Case {
    double y;
    uint8_t showSign;
    const char* text;
  };
  const Case cases[] = {{3.5, 0, "3.00"}, {3.5, 1, "+3.00"}, {0.25, 0, "-0.25"}, {0.5, 1, nullptr}};
  for (const Case& c : cases) {
    const int32_t d = AddRecord(kElDimType, 1);
    const int32_t note = AddNote();
    ElDim* dim = Rec<ElDim>(kElDimType, d);
    dim->note = note;
    dim->pt = {1, c.y};
    // The sign switch of an elevation dimension; a value below zero gets its minus without it.
    dim->fill = c.showSign;
    UpdElDimText(d);
    const std::string expected = c.text ? c.text : std::string(1, GetLocaleChars().zeroSign) + "0.00";
    EXPECT_EQ(Text(Rec<Note>(kNoteType, note)), expected) << c.y;
  }
}

TEST_F(MarkerDims, ElevationTextPlacesByMarkerKind) {
  const double M = 2.0 * kPf, S = 2.5 * kPf, W = 10.0 * kPf;
  struct Case {
    uint8_t kind, align, below;
    double markerSize;
    Coord offset;
  };
  // Above the marker the text starts 1.2 M up for kinds 0, 1 and 4. Below it the height is taken
  // off as well: -0.24 - 0.25 = -0.49, so the gap lies between the marker and the top of the text.
  // For kinds 2 and 3 sizeSel changes the sideways distance. Kind 1 is centred on the point.
  const Case cases[] = {
      {0, 0, 0, 2.0, {0, 1.2 * M}},
      {1, 0, 0, 2.0, {-W / 2, 1.2 * M}},
      {2, 0, 0, 2.0, {(0.58 + 0.5) * M, 0.2 * M}},
      {2, 1, 0, 2.0, {1.5 * M, 0.2 * M}},
      {3, 2, 0, 2.0, {(2 * 1.73 + 0.2) * M, 2.2 * M}},
      {4, 0, 0, 2.0, {0.5 * M, 1.2 * M}},
      {0, 0, 1, 2.0, {0, -1.2 * M - S}},
      {3, 1, 1, 2.0, {2.2 * M, -2.2 * M - S}},
      {1, 0, 0, 0.0, {-W / 2, 0.0}},  // no marker: the text still centred, never divided by 0
  };
  for (const Case& c : cases) {
    const int32_t d = AddRecord(kElDimType, 1);
    const int32_t note = AddNote(2.5f);
    Rec<Note>(kNoteType, note)->width = 10.0f;
    // Any angle other than 0 would do: the expected offsets are not turned by it, and it has to
    // survive the call.
    Rec<Note>(kNoteType, note)->angle = 0.3;
    ElDim* dim = Rec<ElDim>(kElDimType, d);
    dim->note = note;
    dim->markerKind = c.kind;
    dim->sizeSel = c.align;
    dim->markerDir = c.below;
    dim->markerSize = c.markerSize;
    dim->pt = {1, 2};
    UpdElDimGeom(d);
    const Note* n = Rec<Note>(kNoteType, note);
    EXPECT_NEAR(n->pos.x, 1 + c.offset.x, 1e-12) << int(c.kind) << " " << int(c.align) << " " << int(c.below);
    EXPECT_NEAR(n->pos.y, 2 + c.offset.y, 1e-12) << int(c.kind) << " " << int(c.align) << " " << int(c.below);
    EXPECT_DOUBLE_EQ(n->angle, 0.3) << "the angle stays";
  }
}

TEST_F(MarkerDims, RenewedWindowTextsKeepTheirLook) {
  MakeOpening({0, 0}, {10, 0}, 0.0, true);
  DimStandard standard{};
  standard.entries[kDimUseOpeningSize] = Fmt(2, 0);
  standard.entries[kDimUseOpeningSill] = Fmt(1, 2, 1);
  SetCurDimStandard(standard);
  InitWinDim(dim_, opening_, kChangeWindow);
  const WinDim* w = Rec<WinDim>(kWinDimType, dim_);
  Rec<Note>(kNoteType, w->note2)->size = 4.0f;  // the user made the width text larger
  std::strcpy(Rec<Note>(kNoteType, w->note1)->text, "A1");
  // A changed copy; the stored opening keeps its width of 1.2, so "135" can come only from the
  // record that is passed in.
  Wind opening = *Rec<Wind>(kWindType, opening_);
  opening.width = 1.35;
  opening.sillHeight = 1.0;

  // The three flags ask for the label, the width and height, and the sill, in that order. Here the
  // sizes alone are renewed, so the sill text stays "0.80" although the copy already says 1.0.
  UpdWinDimTexts(dim_, &opening, false, true, false);
  w = Rec<WinDim>(kWinDimType, dim_);
  EXPECT_EQ(Text(Rec<Note>(kNoteType, w->note2)), "135");
  EXPECT_FLOAT_EQ(Rec<Note>(kNoteType, w->note2)->size, 4.0f);
  // Measured again at the enlarged size, three characters of 4.0.
  EXPECT_FLOAT_EQ(Rec<Note>(kNoteType, w->note2)->width, 3 * 4.0f);
  EXPECT_EQ(Text(Rec<Note>(kNoteType, w->note1)), "A1") << "the label was not asked for";
  EXPECT_EQ(Text(Rec<Note>(kNoteType, w->note4)), "0.80") << "nor the sill (0.9 less the part size 0.1)";
  EXPECT_DOUBLE_EQ(w->widthVal, 1.35);

  // Now the other two: the sill becomes 1.0 - 0.1 = "0.90".
  UpdWinDimTexts(dim_, &opening, true, false, true);
  EXPECT_EQ(Text(Rec<Note>(kNoteType, w->note1)), "A1") << "a renewed label keeps its text";
  EXPECT_EQ(Text(Rec<Note>(kNoteType, w->note4)), "0.90");
  EXPECT_NE(Rec<Note>(kNoteType, w->note4)->pos.y, 0.0) << "and the texts are placed";
}

TEST_F(MarkerDims, StoryUpdateRenewsTextsAndPlacesThemForANewScale) {
  MakeOpening({0, 0}, {10, 0}, 0.0, true);
  DimStandard standard{};
  standard.entries[kDimUseOpeningSize] = Fmt(2, 0);
  standard.entries[kDimUseElevation] = Fmt(1, 2);
  standard.entries[kDimUseArea] = Fmt(1, 1);
  SetCurDimStandard(standard);
  InitWinDim(dim_, opening_, kChangeWindow);
  Rec<WinDim>(kWinDimType, dim_)->circleSize = 1.0;

  const int32_t elDim = AddRecord(kElDimType, 1);
  const int32_t elNote = AddNote();
  Rec<ElDim>(kElDimType, elDim)->note = elNote;
  Rec<ElDim>(kElDimType, elDim)->pt = {1, 2.5};
  Rec<ElDim>(kElDimType, elDim)->markerSize = 2.0;
  // The last argument puts this dimension on story 3, out of reach of the updates for story 0.
  const int32_t otherStory = AddRecord(kElDimType, 1, 0, 3);
  const int32_t otherNote = AddNote();
  Rec<ElDim>(kElDimType, otherStory)->note = otherNote;
  Rec<ElDim>(kElDimType, otherStory)->pt = {0, 1.0};

  // The heap has to exist before the polygon below is written into it.
  InitMemoHeap();
  // Entry 0 is a filler: the contour starts at index 1 and repeats its first corner at index 5,
  // which is the end index given below. The area is 2 * 2 = 4.
  const Coord square[6] = {{0, 0}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
  const int32_t ends[2] = {0, 5};
  const int32_t poly = NewPolyMemoInd();
  ASSERT_TRUE(WritePolyMemoFromPtrs(poly, square, ends, nullptr, 5, 1, 0));
  const int32_t hatch = AddRecord(kHatchType, 1);
  const int32_t areaNote = AddNote();
  Rec<Hatch>(kHatchType, hatch)->poly.poly = poly;
  Rec<Hatch>(kHatchType, hatch)->areaNote = areaNote;

  // The same scale and no new texts: nothing to do.
  const int32_t scale = CurDrawScale().denom;
  // The second argument asks for new texts, the third for the dimension kinds tested here, the
  // fourth is the scale to compare with the current one and the last limits the update to a story.
  UpdStoryDims(0, 0, 1, scale, 0);
  EXPECT_EQ(Text(Rec<Note>(kNoteType, elNote)), "");
  EXPECT_EQ(Rec<Note>(kNoteType, elNote)->pos.y, 0.0);
  // Only the passes of the other kinds: nothing either.
  UpdStoryDims(0, 1, 0, scale, 0);
  EXPECT_EQ(Text(Rec<Note>(kNoteType, elNote)), "");

  // New texts on story 0.
  UpdStoryDims(0, 1, 1, scale, 0);
  EXPECT_EQ(Text(Rec<Note>(kNoteType, elNote)), "2.50");
  // Writing new texts also places them: 2.5 + 1.2 * 0.2 = 2.74.
  EXPECT_NEAR(Rec<Note>(kNoteType, elNote)->pos.y, 2.5 + 1.2 * 2.0 * kPf, 1e-12);
  EXPECT_EQ(Text(Rec<Note>(kNoteType, otherNote)), "") << "another story";
  // Compared only up to the blank, because the text goes on after the number.
  EXPECT_EQ(Text(Rec<Note>(kNoteType, areaNote)).substr(0, 4), "4.0 ");
  // The computed area is also stored in the hatch's polygon, not just written as text.
  EXPECT_DOUBLE_EQ(Rec<Hatch>(kHatchType, hatch)->poly.area, 4.0);
  const WinDim* w = Rec<WinDim>(kWinDimType, dim_);
  const Coord widthAt = Rec<Note>(kNoteType, w->note2)->pos;

  // A new drawing scale places the texts again without rewriting them.
  Rec<ElDim>(kElDimType, elDim)->pt = {1, 3.0};
  // The call below still passes the old denominator, 100, and the difference from 200 is what
  // makes it place the texts. The text stays "2.50" although the marker is now at 3.0, and its y
  // becomes 3.0 + 1.2 * 0.4 = 3.48.
  CurDrawScale() = {200, 0.2};
  UpdStoryDims(0, 0, 1, scale, kNoStory);
  EXPECT_EQ(Text(Rec<Note>(kNoteType, elNote)), "2.50");
  EXPECT_NEAR(Rec<Note>(kNoteType, elNote)->pos.y, 3.0 + 1.2 * 2.0 * 0.2, 1e-12);
  EXPECT_NE(Rec<Note>(kNoteType, w->note2)->pos.y, widthAt.y);
  EXPECT_NE(Rec<Note>(kNoteType, otherNote)->pos.y, 0.0) << "every story";

  // Window kinds without dimensions (3D-type windows) are left alone.
  SetDbWinKind(21);
  Rec<ElDim>(kElDimType, elDim)->pt = {1, 4.0};
  // New texts are asked for on every story, so an unchanged "2.50" with the marker at 4.0 can come
  // only from the window kind.
  UpdStoryDims(0, 1, 1, 200, kNoStory);
  // Put back before the check, because the window kind is shared with whatever runs next.
  SetDbWinKind(kFloorPlanWinKind);
  EXPECT_EQ(Text(Rec<Note>(kNoteType, elNote)), "2.50");
}

}  // namespace

}  // namespace marker_dims_test
