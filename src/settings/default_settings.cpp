/*
 * Keeps one program-wide record of the tools' default settings, filled with factory values at
 * start-up and rebuilt the same way by a reset. Callers reach it by reference, by pointers to
 * single fields or through small accessors, some of which choose between the two wall records by
 * asking Wall2Switch at each call. A reset assigns into the same object, so pointers into it stay
 * valid while the values under them change. The record checks at the end work only on the record
 * passed in and leave the shared defaults alone.
 */
#include "settings/default_settings.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/tools_typesets.h"

namespace {

// The arrow block of a tool: both ends a filled marker of 2 paper millimetres.
void InitArrowBlock(Arrow* a) {
  // Zeroing also sets head.state to 0, so the tools start with no arrow although both ends already
  // have a marker.
  std::memset(a, 0, sizeof *a);
  a->end1.kind = 1;
  a->end2.kind = 1;
  a->end1.vals[0] = 2.0;
  a->end2.vals[0] = 2.0;
}

RoomSettings FactoryRoom() {
  RoomSettings r;
  std::memset(&r, 0, sizeof r);
  r.pen = 1;
  r.layer = 1;
  r.penUse = 1;
  // The zeroed bytes behind it terminate the text.
  r.numberText[0] = '1';
  return r;
}

// Clears the whole record first, so each field not set below starts at 0: the walls' reference
// kinds and offsets, the automatic label switches, the ID texts. A new field whose factory value
// is not 0 needs a line here.
ToolDefaultsRec FactoryDefaults() {
  ToolDefaultsRec d;
  std::memset(&d, 0, sizeof d);
  WallSettings& w = d.wall;
  w.pen = 1;
  w.fillPen = 1;
  w.layer = 1;
  w.height = 2.7;
  w.thick = 0.3;
  w.fill = 1;
  Wall2Settings& w2 = d.wall2;
  w2.pen = 1;
  w2.fillPen = 1;
  w2.layer = 1;
  w2.height = 2.7;
  w2.begThick = 0.3;
  w2.endThick = 0.3;
  w2.fill = 1;
  InitArrowBlock(&d.lineArrow);
  InitArrowBlock(&d.arcArrow);
  InitArrowBlock(&d.splineArrow);
  ColuSettings& c = d.colu;
  c.pen = 1;
  c.coreFillPen = 1;
  c.coreFill = 1;
  c.layer = 1;
  c.coreSizeX = 0.3;
  c.coreSizeY = 0.3;
  c.height = 2.7;
  for (SymbSettings& o : d.obj) {
    o.pen = 1;
    o.layer = 1;
    o.sizeX = 1.0;
    o.sizeY = 1.0;
  }
  d.ceil.pen = 1;
  d.ceil.layer = 1;
  d.ceil.fillOrComp = 1;
  d.ceil.thick = 0.2;
  d.newRoof.pen = 1;
  d.newRoof.layer = 1;
  d.newRoof.fillOrComp = 1;
  d.newRoof.thick = 0.2;
  d.newRoof.slope = 30.0;
  d.newRoof.pivotHeight = 2.7;
  d.oldRoof.pen = 1;
  d.oldRoof.layer = 1;
  d.oldRoof.levels = 1;
  // Element 0 is the base and element 1 the single level; the higher levels keep height 0.
  d.oldRoof.levelHeights[0] = 0.2;
  d.oldRoof.levelHeights[1] = 1.5;
  d.oldRoof.pivotElev = 2.7;
  LabelSettings& l = d.label;
  l.pen = 1;
  l.layer = 1;
  l.textMode = 1;
  l.leaderKind = 1;
  l.leaderPen = 1;
  l.markerPen = 1;
  l.markerType = 20;
  l.markerSize = 2.0;
  d.arc.pen = 1;
  d.arc.lineType = 1;
  d.arc.layer = 1;
  d.room = FactoryRoom();
  d.roomCategory = 1;
  d.defaultRoom = FactoryDefaultRoom();
  d.dimText = DimTextSettings{1, 0, 2.0, 1.5707963267948966};
  d.pictLayer = 1;
  d.labelSlant = 1.5707963267948966;
  d.labelAngle = 0.0;
  return d;
}

// Initialisers of static objects in other source files may run before this one, so they cannot
// count on these values.
ToolDefaultsRec gDefaults = FactoryDefaults();

// Gives a pointer into the live record; the accessors below turn the null for other tools into
// kind 0, an ignored change or a null result.
Arrow* ArrowBlockOf(int16_t tool) {
  switch (tool) {
    case 21: return &gDefaults.lineArrow;
    case 22: return &gDefaults.arcArrow;
    case 23: return &gDefaults.splineArrow;
    default: return nullptr;
  }
}

}  // namespace

ToolDefaultsRec& ToolDefaults() { return gDefaults; }

void ResetToolDefaults() { gDefaults = FactoryDefaults(); }

RoomSettings FactoryRoomSettings() { return FactoryRoom(); }

DefaultRoomRec FactoryDefaultRoom() {
  DefaultRoomRec r;
  std::memset(&r, 0, sizeof r);
  r.labelSize = 3.0;
  return r;
}

double DefaultStoryHeight() {
  // With the factory values this gives 2.7 + 0.2 = 2.9 for either wall type.
  const double wall = Wall2Switch() != 0 ? gDefaults.wall2.height : gDefaults.wall.height;
  return wall + gDefaults.ceil.thick;
}

namespace {

// The changed composite a fill field names; 0 when it names none.
int16_t ChangedComposite(int16_t fill, const uint8_t* changed, int32_t count) {
  // Only negative fills name a composite, so c is at least 1 below and a result of 0 is free to
  // mean none.
  if (fill >= 0 || changed == nullptr) return 0;
  const int32_t c = -int32_t{fill};
  // For fill -3, changed[3] decides if count is at least 4; an index beyond the array counts as
  // unchanged.
  return c < count && changed[c] != 0 ? static_cast<int16_t>(c) : 0;
}

}  // namespace

// Treats the three records independently. When the probe fails, only the fill field is replaced
// and the old thickness stays. The probe is called without a null test, so it must be valid
// whenever a record names a changed composite.
void UpdDefaultsForComposites(const uint8_t* changed, int32_t count, CompositeThicknessProbe thickness,
                              int16_t fallbackFill) {
  double t = 0.0;
  if (int16_t c = ChangedComposite(gDefaults.wall.fill, changed, count); c != 0) {
    if (thickness(c, &t)) {
      gDefaults.wall.thick = t;
      // The offset is only ever lowered: 0.3 becomes 0.2 when the new thickness is 0.2, but stays
      // 0.3 when it is 0.4.
      if (gDefaults.wall.offset > t) gDefaults.wall.offset = t;
    } else {
      gDefaults.wall.fill = fallbackFill;
    }
  }
  if (int16_t c = ChangedComposite(gDefaults.wall2.fill, changed, count); c != 0) {
    if (thickness(c, &t)) {
      gDefaults.wall2.begThick = t;
      gDefaults.wall2.endThick = t;
      if (gDefaults.wall2.offset > t) gDefaults.wall2.offset = t;
    } else {
      gDefaults.wall2.fill = fallbackFill;
    }
  }
  if (int16_t c = ChangedComposite(gDefaults.ceil.fillOrComp, changed, count); c != 0) {
    if (thickness(c, &t)) {
      gDefaults.ceil.thick = t;
      // A top as high as the slab is thick puts the slab's underside at the story level.
      gDefaults.ceil.topOffset = t;
    } else {
      gDefaults.ceil.fillOrComp = fallbackFill;
    }
  }
}

uint8_t CurWallRefKind() { return Wall2Switch() != 0 ? gDefaults.wall2.refKind : gDefaults.wall.refKind; }

void SetCurWallRefKind(uint8_t kind) {
  if (Wall2Switch() != 0) {
    gDefaults.wall2.refKind = kind;
  } else {
    gDefaults.wall.refKind = kind;
  }
}

uint8_t GetToolArrowKind(int16_t tool) {
  const Arrow* a = ArrowBlockOf(tool);
  return a != nullptr ? static_cast<uint8_t>(a->head.state) : 0;
}

void SetToolArrowKind(int16_t tool, uint8_t kind) {
  // A kind above 3 or a tool without an arrow block is ignored, and the previous kind remains.
  if (Arrow* a = ArrowBlockOf(tool); a != nullptr && kind <= 3) a->head.state = static_cast<int8_t>(kind);
}

const Arrow* GetToolArrowBlock(int16_t tool) { return ArrowBlockOf(tool); }

bool AutoLabelOn(AutoLabelKind kind) {
  // The enum is int-based, so a cast can bring in any number; kAutoLabelKinds is the array's
  // length and not a valid kind.
  return kind >= 0 && kind < kAutoLabelKinds && gDefaults.autoLabel[kind] != 0;
}

void SetAutoLabel(AutoLabelKind kind, bool on) {
  if (kind >= 0 && kind < kAutoLabelKinds) gDefaults.autoLabel[kind] = on ? 1 : 0;
}

// The pointer leads into the live record, so writing through it changes the default. For tool 3
// the wall record is chosen at the time of the call; a pointer kept while Wall2Switch changes
// still leads to the earlier one.
int16_t* ToolRecordLayer(int16_t tool) {
  switch (tool) {
    case 2: return &gDefaults.pictLayer;
    case 3: return Wall2Switch() != 0 ? &gDefaults.wall2.layer : &gDefaults.wall.layer;
    case 410: return &gDefaults.wall2.layer;
    case 4: return &gDefaults.colu.layer;
    case 7: return &gDefaults.obj[0].layer;
    case 8: return &gDefaults.obj[1].layer;
    case 9: return &gDefaults.ceil.layer;
    case 10: return &gDefaults.oldRoof.layer;
    case 11: return &gDefaults.newRoof.layer;
    case 18: return &gDefaults.label.layer;
    case 19: return &gDefaults.room.layer;
    case 22: return &gDefaults.arc.layer;
    default: return nullptr;
  }
}

namespace {

constexpr int16_t kMaxToolLayer = 8191;

bool LayerOk(int16_t layer) { return layer >= 1 && layer <= kMaxToolLayer; }
bool Finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}
bool Positive(std::initializer_list<double> values) {
  for (double v : values) {
    // Written as a negation so that a NaN fails too; an infinity passes, which is why the callers
    // also test Finite.
    if (!(v > 0.0)) return false;
  }
  return true;
}
// Takes the array by reference so that N is its real size; a 16-byte text keeps at most 15
// characters.
template <size_t N>
void Terminate(char (&text)[N]) {
  text[N - 1] = '\0';
}

}  // namespace

// As in the other overloads, the text is terminated before any test, so the record may be altered
// even when the answer is false. A zeroed record already fails on its layer.
bool CheckToolRecord(WallSettings* s) {
  Terminate(s->idText);
  return LayerOk(s->layer) && Finite({s->height, s->bottom, s->thick, s->offset}) && Positive({s->height, s->thick});
}

bool CheckToolRecord(Wall2Settings* s) {
  Terminate(s->idText);
  // Only the first thickness must be above 0: a wall from 0.3 down to 0 passes.
  return LayerOk(s->layer) && Finite({s->height, s->bottom, s->begThick, s->endThick, s->offset}) &&
         Positive({s->height, s->begThick}) && s->endThick >= 0.0;
}

bool CheckToolRecord(ColuSettings* s) {
  Terminate(s->idText);
  // Kind 0 must pass because the factory record has it; veneerKind is unsigned and needs no lower
  // bound.
  return LayerOk(s->layer) && Finite({s->coreSizeX, s->coreSizeY, s->height, s->bottom, s->veneerThick}) &&
         Positive({s->coreSizeX, s->coreSizeY, s->height}) && s->coluKind >= 0 && s->coluKind <= 3 &&
         s->veneerKind <= 1;
}

bool CheckToolRecord(CeilSettings* s) {
  Terminate(s->idText);
  return LayerOk(s->layer) && Finite({s->thick, s->topOffset}) && Positive({s->thick});
}

bool CheckToolRecord(NewRoofSettings* s) {
  Terminate(s->idText);
  return LayerOk(s->layer) && Finite({s->pivotHeight, s->thick, s->slope}) && Positive({s->thick});
}

bool CheckToolRecord(OldRoofSettings* s) {
  Terminate(s->idText);
  // All five heights are tested, including those above the level count in use.
  for (double h : s->levelHeights) {
    if (!std::isfinite(h)) return false;
  }
  // At most 4 levels plus the base keeps an index taken from levels inside the five heights.
  return LayerOk(s->layer) && Finite({s->pivotElev, s->value64}) && s->levels >= 0 && s->levels <= kOldRoofMaxLevels;
}

bool CheckToolRecord(RoomSettings* s) {
  Terminate(s->idText);
  Terminate(s->numberText);
  // The record holds no floating-point values, so the layer alone decides.
  return LayerOk(s->layer);
}

bool CheckToolRecord(CutPlaneSettings* s) {
  Terminate(s->name);
  Terminate(s->idText);
  return LayerOk(s->layer) && Finite({s->size1, s->size2, s->rangeBottom, s->rangeTop});
}
