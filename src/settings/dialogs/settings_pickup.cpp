/*
 * Copies the settings of a clicked element into the defaults of the tool that makes such elements,
 * or hands the click on to the settings command for the opposite direction. A hit kind is mapped
 * to an element type, the record is copied out of its table if it is live, and its fields go into
 * ToolDefaults or a tool's own settings block. The pick-up functions answer with a tool code,
 * where 0 means that nothing was picked up. PickUpElemSettings starts the chain from CursorHit and
 * uses that code to switch the tool or to refresh the palettes.
 */
#include "settings/dialogs/settings_pickup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/cursors.h"
#include "base/layer_checks.h"
#include "base/sounds.h"
#include "base/standin_calls.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/record_layouts.h"
#include "database/sel_item.h"
#include "geom/elem_record_fields.h"
#include "plandraw/symbol_draw.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/default_settings.h"
#include "settings/dialogs/apply/sel_settings.h"
#include "settings/elem_settings.h"
#include "settings/lib_default_recs.h"
#include "tools/fill_tool.h"
#include "tools/hotspot_tool.h"
#include "tools/lin_dim_tool.h"
#include "tools/line_services.h"
#include "tools/spline_tool.h"
#include "tools/text_tool.h"
#include "tools/tool_dispatch.h"
#include "windows/info_box.h"
#include "windows/loop_windows.h"
#include "windows/palettes.h"
#include "windows/toolbox_pal.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

namespace ef = elemfields;

constexpr int16_t kOptionsMenu = 131;
constexpr int16_t kCommandSound = 0;

constexpr int16_t kPictTool = 2;
constexpr int16_t kWallTool = 3;
constexpr int16_t kColuTool = 4;
constexpr int16_t kWindowTool = 5;
constexpr int16_t kDoorTool = 6;
constexpr int16_t kObjectTool = 7;
constexpr int16_t kLampTool = 8;
constexpr int16_t kSlabTool = 9;
constexpr int16_t kOldRoofTool = 10;
constexpr int16_t kNewRoofTool = 11;
constexpr int16_t kLinDimTool = 12;
constexpr int16_t kTextToolCode = 17;
constexpr int16_t kFillToolCode = 20;
constexpr int16_t kLineToolCode = 21;
constexpr int16_t kArcToolCode = 22;
constexpr int16_t kSplineToolCode = 23;
constexpr int16_t kHotToolCode = 24;
// An answer of PickUpWall2 that PickUpElemSettings turns into kWallTool before it compares or
// switches tools.
constexpr int16_t kWall2Code = 410;
constexpr int16_t kFloorPlanWinKind = 20;

// The live record of a table, copied out; false for an index outside 1 .. count or a record whose
// state byte does not pass (positive, or exactly 1 where exact).
template <typename Rec>
bool ReadLive(ElemTypeCode type, int32_t index, Rec* out, bool exactlyOne = false) {
  // Indexes are 1-based, so with a count of 5 both 0 and 6 are refused. The caller must pair the
  // type code with the record struct of that table, because the copy below takes sizeof Rec bytes.
  if (index < 1 || index > GetElemCount(type, nullptr, false)) return false;
  const ElemHead* head = GetElemRec(type, index);
  if (head == nullptr) return false;
  // The caller works on a copy and holds no pointer into the table. The copy is made before the
  // state is tested, so *out may be used only after a true result.
  std::memcpy(out, head, sizeof *out);
  return exactlyOne ? out->head.state == 1 : out->head.state > 0;
}

// When the layer is refused, the tool keeps the default layer it had.
void TakeLayer(int16_t* dest, int16_t layer) {
  if (GetLayerMode(layer)) *dest = layer;
}

// The element's story level less the current story's: what a story-relative elevation gains when it
// is used on the current story.
double StoryRebase(int16_t story) { return GetViewStoryLevel(story) - GetCurStoryLevel(); }

// An arrow record into a tool's arrow block: a missing arrow switches the tool's arrows off; a
// missing pen of one end takes the other end's.
void TakeArrowBlock(Arrow* block, int32_t arrowInd) {
  Arrow arrow;
  // Without a live arrow record just the state is cleared; the kinds and pens of the block stay as
  // they were for the next time arrows are switched on.
  if (arrowInd <= 0 || !ReadLive(kArrowType, arrowInd, &arrow)) {
    block->head.state = 0;
    return;
  }
  *block = arrow;
  // The bytes are tested as signed values, so 0 and 128 to 255 count as missing. With end1 at 0
  // and end2 at 3 both ends become 3; when both are missing, neither gains a usable kind.
  if (static_cast<int8_t>(block->end1.kind) <= 0) block->end1.kind = block->end2.kind;
  if (static_cast<int8_t>(block->end2.kind) <= 0) block->end2.kind = block->end1.kind;
}

// The text style group shared by the dimension tools and the label tool.
void TakeTextStyle(int8_t pen, double size, double slant, int16_t font) {
  // The style is written to two blocks, the linear dimension defaults and the shared dimension
  // text, so that they agree. The slant goes into the second block alone.
  LinDimSettings& dim = LinDimDefaults();
  dim.textPen = pen;
  dim.textSize = size;
  dim.font = font;
  DimTextSettings& text = ToolDefaults().dimText;
  text.textPen = pen;
  text.textSize = size;
  text.textSlant = slant;
  text.textFont = font;
}

// The state byte of a note doubles as its pen. ReadLive lets just positive states through, so a
// pen taken this way lies in 1 .. 127; splines, labels, lines, arcs, texts and hotspots are read
// in the same manner.
void TakeNoteStyle(const Note& note) { TakeTextStyle(note.head.state, note.size, note.slant, note.font); }

int16_t PickUpWall(int32_t index) {
  Wall wall;
  if (!ReadLive(kWallType, index, &wall)) return 0;
  GetWallSettings(&ToolDefaults().wall, wall, false);
  // The switch may still be on from an earlier pick-up of a Wall2; left on, the wall tool would go
  // on making walls of the second type.
  SetWall2Switch(0);
  return kWallTool;
}

// Walls of the second type are made by the wall tool with its type switch on.
int16_t PickUpWall2(int32_t index) {
  Wall2 wall;
  if (!ReadLive(kWall2Type, index, &wall)) return 0;
  GetWall2Settings(&ToolDefaults().wall2, wall, false);
  SetWall2Switch(1);
  return kWall2Code;
}

int16_t PickUpVirtSy(int32_t index, int16_t sub) {
  VirtSy vs;
  if (!ReadLive(kVirtSyType, index, &vs)) return 0;
  const ElemTypeCode source = static_cast<ElemTypeCode>(vs.vsTypeCode);
  // A virtual symbol stands for an element on the floor plan, and the settings are taken from that
  // element. A source that is itself a virtual symbol is refused, which keeps PickUpConstrSettings
  // and this function from calling each other without end.
  if (source == kVirtSyType || source < kFirstElemType || source > kLastElemType) return 0;
  int32_t ind = 0;
  ElemHead* found = FindPlanElemByUnId(source, vs.head.unId, &ind);
  // The source is looked up by its unId, and ind receives the index that the pick-up below needs.
  if (found == nullptr || found->state <= 0 || ind <= 0) return 0;
  tb::WindowPtr plan = FindWin(kFloorPlanWinKind);
  if (plan == nullptr) return 0;
  tb::WindowPtr front = CurWin();
  // The part that was hit belongs to the symbol, not to its source, so 0 is passed in place of
  // sub.
  if (front == plan) return PickUpConstrSettings(source, ind, 0);
  // The index found above belongs to the floor plan, so the plan's context has to be loaded while
  // the source record is read. The front window's context is stored first and loaded again
  // afterwards; a return added between these calls would leave the wrong window's context in
  // place.
  StoreWinContext(front);
  LoadWinContext(plan, true);
  const int16_t tool = PickUpConstrSettings(source, ind, 0);
  (void)sub;
  StoreWinContext(plan);
  LoadWinContext(front, true);
  return tool;
}

int16_t PickUpSpline(int32_t index) {
  Spline spline;
  if (!ReadLive(kSplineType, index, &spline)) return 0;
  SplineSettings& s = SplineToolSets();
  s.pen = static_cast<uint8_t>(spline.head.state);
  TakeLayer(&s.layer, spline.head.layer);
  s.value = spline.lineType;
  ToolDefaults().closedSplineOpt = spline.bytes104[0];
  ToolDefaults().splineKind = spline.bytes104[1];
  // The field is cleared and then filled up to its last byte but one, so the text ends with a zero
  // even when the element's text fills its field.
  std::memset(s.idText, 0, sizeof s.idText);
  std::memcpy(s.idText, spline.text, sizeof s.idText - 1);
  TakeArrowBlock(&ToolDefaults().splineArrow, spline.arrow);
  return kSplineToolCode;
}

int16_t PickUpLabel(int32_t index) {
  Label label;
  if (!ReadLive(kLabelType, index, &label)) return 0;
  // A label shares its text style with the dimension tools, so picking one up changes their text
  // defaults too.
  TakeTextStyle(label.head.state, label.size, label.slant, label.font);
  LabelSettings& s = ToolDefaults().label;
  s.pen = static_cast<uint8_t>(label.head.state);
  TakeLayer(&s.layer, label.head.layer);
  s.leaderPen = label.pen2;
  s.markerPen = label.markerPen;
  s.markerType = label.markerType;
  s.markerSize = label.markerSize;
  s.frame = label.frame;
  s.leaderKind = label.leaderKind;
  // A mode of 0 or below, read as a signed byte, leaves the tool's text mode unchanged.
  if (static_cast<int8_t>(label.textMode) > 0) s.textMode = label.textMode;
  return 18;
}

// A dimension note: the owner's kind chooses the tool; its text style goes into the defaults.
int16_t PickUpNote(int32_t index) {
  Note note;
  if (!ReadLive(kNoteType, index, &note)) return 0;
  // A note without an owner cannot name a tool. The current tool's code is returned after the
  // beep, so the caller treats the click as a pick-up for that tool and no defaults change.
  if (note.owner == 0) {
    Beep(1);
    return ToolCode();
  }
  int16_t tool = 0;
  switch (note.ownerKind) {
    case 0: tool = kLinDimTool; break;
    case 1: tool = 14; break;
    case 2: tool = 15; break;
    case 3: tool = kFillToolCode; break;
    case 4: tool = kTextToolCode; break;
    default: Beep(1); return ToolCode();
  }
  TakeNoteStyle(note);
  return tool;
}

// Turns the kind of the hit into the matching pick-up. The drafting kinds are read here and handed
// over as records, because their Set...Defaults functions take a record and do no check of its
// state; the construction and library kinds pass the index on and are read further down.
int16_t PickUpByKind(const SelItem& hit) {
  const int32_t i = hit.index;
  switch (hit.kind) {
    case 1: case 2: case 3: return PickUpConstrSettings(kWallType, i, hit.part);
    case 21: case 55: case 56: return PickUpConstrSettings(kWall2Type, i, hit.part);
    case 52: return PickUpConstrSettings(kColuType, i, hit.part);
    case 11: case 12: return PickUpConstrSettings(kCeilType, i, hit.part);
    case 13: case 14: return PickUpConstrSettings(kOldRoofType, i, hit.part);
    case 15: case 16: case 17: return PickUpConstrSettings(kNewRoofType, i, hit.part);
    case 4: case 5: return PickUpConstrSettings(kWindType, i, hit.part);
    case 7: case 8: return PickUpLibPartSettings(1, i, hit.part);
    case 10: return PickUpLibPartSettings(3, i, hit.part);
    case 39: return PickUpLibPartSettings(4, i, hit.part);
    case 45: return PickUpConstrSettings(kVirtSyType, i, hit.part);
    case 9: case 44: return PickUpSpline(i);
    case 22: case 23: {
      Hatch fill;
      if (!ReadLive(kHatchType, i, &fill)) return 0;
      SetHatchDefaults(&fill);
      return kFillToolCode;
    }
    case 25: case 26: {
      Line line;
      if (!ReadLive(kLineType, i, &line)) return 0;
      SetLineDefaults(&line);
      return kLineToolCode;
    }
    case 27: case 28: {
      Arc arc;
      if (!ReadLive(kArcType, i, &arc)) return 0;
      SetArcDefaults(&arc);
      return kArcToolCode;
    }
    case 29: case 30: {
      Circ circ;
      if (!ReadLive(kCircType, i, &circ)) return 0;
      SetCircDefaults(&circ);
      return kArcToolCode;
    }
    case 54: {
      Word word;
      if (!ReadLive(kWordType, i, &word)) return 0;
      SetWordDefaults(&word);
      return kTextToolCode;
    }
    case 32: {
      Hot hot;
      if (!ReadLive(kHotType, i, &hot)) return 0;
      SetHotDefaults(&hot);
      return kHotToolCode;
    }
    case 31: {
      PictObj pict;
      if (!ReadLive(kPictObjType, i, &pict)) return 0;
      TakeLayer(&ToolDefaults().pictLayer, pict.head.layer);
      return kPictTool;
    }
    case 40: return PickUpLabel(i);
    case 36: return PickUpNote(i);
    // A camera set copies nothing: the toolbox and the Info box are refreshed for the current tool.
    case 51: return ToolCode();
    default:
      // Section markers, cameras, rooms and the dimension kinds keep their tools' defaults for now.
      RecordStandInCall("PickUpElemSettings", hit.kind);
      return 0;
  }
}

}  // namespace

void CutBeforeDigit(const char* text, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return;
  // The result is an empty text from here on, so a null source still leaves a valid string in out.
  out[0] = 0;
  if (text == nullptr) return;
  int32_t cut = 0;
  while (cut < 8 && text[cut] != 0 && !(text[cut] >= '0' && text[cut] <= '9')) ++cut;
  // The minus sign is dropped just when a digit stopped the scan: "AB-7" gives "AB", while "AB-"
  // stays whole. A digit in the ninth place is not looked at, so "ABCDEFGH1" gives "ABCDEFGH".
  if (cut > 0 && cut < 8 && text[cut] >= '0' && text[cut] <= '9' && text[cut - 1] == '-') --cut;
  // The cut is limited last, which leaves room for the terminator: with size 4 at most 3
  // characters are copied.
  if (cut > size - 1) cut = size - 1;
  std::memcpy(out, text, static_cast<size_t>(cut));
  out[cut] = 0;
}

int16_t PickUpConstrSettings(int16_t typeCode, int32_t index, int16_t sub) {
  ToolDefaultsRec& d = ToolDefaults();
  switch (typeCode) {
    case kWallType: return PickUpWall(index);
    case kWall2Type: return PickUpWall2(index);
    case kColuType: {
      Colu colu;
      if (!ReadLive(kColuType, index, &colu)) return 0;
      GetColuSettings(&d.colu, colu, false);
      return kColuTool;
    }
    case kCeilType: {
      Ceil ceil;
      // Slabs and new roofs must have a state of exactly 1; other positive states are refused
      // here, though they pass for the other types.
      if (!ReadLive(kCeilType, index, &ceil, true)) return 0;
      GetCeilSettings(&d.ceil, ceil, false);
      // Set after GetCeilSettings so that the rebased value is the one that remains. A slab at 0.5
      // on a story at 3.0, picked up on a story at 6.0, gives 0.5 + 3.0 - 6.0 = -2.5.
      d.ceil.topOffset = ceil.elev + StoryRebase(ceil.head.story);
      return kSlabTool;
    }
    case kOldRoofType: {
      OldRoof roof;
      if (!ReadLive(kOldRoofType, index, &roof)) return 0;
      GetOldRoofSettings(&d.oldRoof, roof, false);
      d.oldRoof.pivotElev = roof.pivotElev + StoryRebase(roof.head.story);
      return kOldRoofTool;
    }
    case kNewRoofType: {
      NewRoof roof;
      if (!ReadLive(kNewRoofType, index, &roof, true)) return 0;
      GetNewRoofSettings(&d.newRoof, roof, false);
      d.newRoof.pivotHeight = roof.pivotHeight + StoryRebase(roof.head.story);
      // Just 0 and 1 are taken over; with another byte word4 keeps what GetNewRoofSettings left in
      // it.
      if (roof.rsv228[0] == 0 || roof.rsv228[0] == 1) d.newRoof.word4 = roof.rsv228[0];
      return kNewRoofTool;
    }
    case kWindType: return PickUpLibPartSettings(2, index, sub);
    case kVirtSyType: return PickUpVirtSy(index, sub);
    default: return 0;
  }
}

int16_t PickUpLibPartSettings(int16_t partKind, int32_t index, int16_t sub) {
  if (partKind < 1 || partKind > 4) return 0;
  const ElemTypeCode type = partKind == 1 ? kDoorType : partKind == 2 ? kWindType : partKind == 3 ? kSymbType : kLightType;
  if (partKind <= 2) {
    // Doors and windows share one record layout, so the Wind struct serves both tables.
    Wind op;
    if (!ReadLive(type, index, &op)) return 0;
    int16_t tool = partKind == 1 ? kDoorTool : kWindowTool;
    TypeCodeToTool(type, &op, &tool);
    OpeningSettings def{};
    // The block starts from the tool's present defaults, and SetLibDefault writes it back as a
    // whole below. Fields the opening gives no value for, such as insetDepth when it has no
    // offset, therefore survive.
    GetLibDefault(partKind, nullptr, nullptr, &def);
    const int32_t part = op.libInd;
    def.width = op.width;
    def.height = op.height;
    def.sill = op.sillHeight;
    def.jambStep = op.jambStep;
    def.mirror = ef::Read<uint8_t>(&op, ef::kOpeningMirror);
    def.side = ef::Read<uint8_t>(&op, ef::kOpeningSide);
    def.reveal = ef::Read<uint8_t>(&op, ef::kOpeningReveal);
    // A reveal is the tool's shaped inset with the reveal's three depths.
    TakeOpeningReveal(op, &def.insetShaped, &def.insetV1, &def.insetV2, &def.insetH);
    def.revealSide = ef::Read<uint8_t>(&op, ef::kOpeningRevealSide);
    // The copy reads sizeof def.id bytes from the element, so the build stops if the source field
    // ever becomes the shorter one.
    static_assert(sizeof def.id <= sizeof op.idText);
    std::memcpy(def.id, op.idText, sizeof def.id);
    def.id[sizeof def.id - 1] = 0;
    // The offset choice as the Info box keeps it: none for an opening without an offset (the tool's
    // distance stays), else from the reference face or the other one with the opening's distance.
    uint8_t& placement = ToolDefaults().openingPlacement[partKind == 2 ? 0 : 1];
    // An offset under 0.0001 counts as none. An offset of 0.1 gives placement 2 when the reveal
    // side byte is set, else 1, and the tool's distance becomes 0.1.
    if (std::fabs(op.revealDepth) < 0.0001) {
      placement = 0;
    } else {
      placement = ef::Read<uint8_t>(&op, ef::kOpeningRevealSide) != 0 ? 2 : 1;
      def.insetDepth = op.revealDepth;
    }
    // Mode 2 belongs to a shaped inset. If it is left over from an earlier shaped opening, a plain
    // one puts it back to 0 or 1 by its offset; a mode other than 2 is left alone.
    if (def.insetShaped != 0) def.insetMode = 2;
    else if (def.insetMode == 2) def.insetMode = std::fabs(op.revealDepth) < 0.0001 ? 0 : 1;
    TakeLayer(&def.layer, op.head.layer);
    SetLibDefault(partKind, nullptr, &part, &def);
    PickUpOpeningDimSettings(op.winDim);
    return tool;
  }
  Symb symb;
  if (!ReadLive(type, index, &symb)) return 0;
  const int16_t toolId = partKind;  // 3 the object tool, 4 the lamp tool
  int16_t tool = partKind == 3 ? kObjectTool : kLampTool;
  TypeCodeToTool(type, &symb, &tool);
  SymbSettings& set = ToolDefaults().obj[partKind == 3 ? 0 : 1];
  GetSymbSettings(&set, symb, false);
  const int32_t part = symb.libInd;
  tb::Handle params = nullptr;
  CopyMemoToHandle(symb.addPar, &params);
  // The parameters are this function's own copy and are disposed right after the call, so
  // SetLibDefault must not hold on to the handle.
  if (params != nullptr) {
    SetLibDefault(toolId, params, &part, nullptr);
    tb::DisposeHandle(params);
  } else {
    SetLibDefault(toolId, nullptr, &part, nullptr);
    // The element has no parameters, so the tool's list is emptied too; otherwise the new part
    // would be paired with the parameters of the one before.
    SetLibDefaultPars(toolId, nullptr, 0);
  }
  // The anchor: the hotspot that was hit (s < 0 the part's own point -s, s > 0 the element's fixed
  // point s, after the five box points), else the element's position.
  set.anchorOffs = Coord{0.0, 0.0};
  if (sub != 0) {
    tb::Handle points = tb::NewHandle(0);
    int32_t count = 0, second = 0;
    if (points != nullptr) {
      // Fills the points handle with the symbol's hotspots, from which the one that was hit is
      // then looked up.
      DrwLibPartSymbol(partKind, index, 0, 1, 0, &count, &second, points);
      // The place in the list is 1-based: sub = -3 is entry 3, and sub = 2 is entry 7, after the
      // five box points.
      const int64_t at = sub < 0 ? -static_cast<int64_t>(sub) : static_cast<int64_t>(sub) + 5;
      const int32_t held = static_cast<int32_t>(tb::GetHandleSize(points) / static_cast<int32_t>(sizeof(Coord)));
      // Both the reported count and the bytes really in the handle limit the place, so the copy
      // cannot read past the list. A place outside leaves the offset at 0, 0.
      if (at >= 1 && at <= std::min(count, held)) {
        Coord pt{};
        std::memcpy(&pt, *points + (at - 1) * static_cast<int64_t>(sizeof(Coord)), sizeof pt);
        // The offset is measured from the element's position: a hotspot at (5, 3) on a part at (4,
        // 1) gives (1, 2).
        set.anchorOffs = Coord{pt.x - symb.pos.x, pt.y - symb.pos.y};
      }
      tb::DisposeHandle(points);
    }
  }
  return tool;
}

void PickUpOpeningDimSettings(int32_t winDimIndex) {
  if (winDimIndex == 0) return;
  WinDim dim;
  if (!ReadLive(kWinDimType, winDimIndex, &dim)) return;
  Note note;
  // The marker's first note is followed for its text style; a marker without a live first note
  // changes nothing.
  if (dim.note1 > 0 && ReadLive(kNoteType, dim.note1, &note)) TakeNoteStyle(note);
}

void SetWordDefaults(const Word* word) {
  if (word == nullptr) return;
  WordSettings& s = WordToolSets();
  s.pen = static_cast<uint8_t>(word->head.state);
  TakeLayer(&s.layer, word->head.layer);
  s.face = word->face;
  s.textSize = word->textSize;
  s.angle = word->angle;
  s.slant = word->slant;
  s.spacing = word->spacing;
  s.font = word->font;
  // Codes outside 1 .. 9 are not taken over, and the tool keeps the anchor it had.
  s.anchorCode = word->anchorCode >= 1 && word->anchorCode <= 9 ? word->anchorCode : s.anchorCode;
  ToolDefaults().textJust = word->just;
}

void SetHatchDefaults(const Hatch* fill) {
  if (fill == nullptr) return;
  FillSettings& s = FillDefaults();
  // The pens of a fill come from its polygon data, not from the state byte as with lines and
  // texts.
  s.pen = fill->poly.pen;
  s.outlinePen = fill->poly.pen2;
  s.pattern = fill->poly.fill;
  TakeLayer(&s.layer, fill->head.layer);
  std::memset(s.idText, 0, sizeof s.idText);
  std::memcpy(s.idText, fill->idText, sizeof s.idText - 1);
  Note note;
  if (fill->areaNote > 0 && ReadLive(kNoteType, fill->areaNote, &note)) TakeNoteStyle(note);
}

void SetLineDefaults(const Line* line) {
  if (line == nullptr) return;
  LineSettings& s = LineToolSets();
  s.lineType = line->lineType;
  s.pen = static_cast<uint8_t>(line->head.state);
  TakeLayer(&s.layer, line->head.layer);
  char* id = ToolDefaults().lineIdText;
  // The size is taken from the array member, because id is a plain pointer and its sizeof would be
  // the size of a pointer.
  std::memset(id, 0, sizeof ToolDefaults().lineIdText);
  std::memcpy(id, line->text, sizeof ToolDefaults().lineIdText - 1);
  TakeArrowBlock(&ToolDefaults().lineArrow, line->arrow);
}

namespace {

void TakeArcFields(const Arc* arc) {
  // The part that arcs and circles have in common. The ID text goes into lineIdText, which the
  // line tool's pick-up fills as well, so the last one picked up sets it for both.
  ArcSettings& s = ToolDefaults().arc;
  s.pen = static_cast<uint8_t>(arc->head.state);
  s.lineType = arc->lineType;
  TakeLayer(&s.layer, arc->head.layer);
  char* id = ToolDefaults().lineIdText;
  std::memset(id, 0, sizeof ToolDefaults().lineIdText);
  std::memcpy(id, arc->text, sizeof ToolDefaults().lineIdText - 1);
}

}  // namespace

void SetArcDefaults(const Arc* arc) {
  if (arc == nullptr) return;
  TakeArcFields(arc);
  TakeArrowBlock(&ToolDefaults().arcArrow, arc->arrow);
}

void SetCircDefaults(const Circ* circ) {
  if (circ == nullptr) return;
  // Arrows are not touched here, so the arc tool keeps its arrow block after a circle is picked
  // up.
  TakeArcFields(circ);
}

void SetHotDefaults(const Hot* hot) {
  if (hot == nullptr) return;
  HotSettings& s = HotToolSets();
  TakeLayer(&s.layer, hot->head.layer);
  s.pen = static_cast<uint8_t>(hot->head.state);
}

void ElemOptionClick(int16_t state, const SelItem& hit) {
  // Both commands read the hit from CursorHit, so it must be stored before either is called.
  // States other than 12 and 13 just store it.
  CursorHit() = hit;
  if (state == 12) InjectSettingsByClick();
  else if (state == 13) PickUpElemSettings();
}

void InjectSettingsByClick() {
  const SelItem hit = CursorHit();
  const bool wall = hit.kind >= 1 && hit.kind <= 3;
  const bool wall2 = hit.kind == 21 || hit.kind == 55 || hit.kind == 56;
  // A hit on either wall type must name a live record; otherwise the click ends before the menu
  // title is lit and the sound is played.
  if (wall || wall2) {
    const ElemTypeCode type = wall ? kWallType : kWall2Type;
    if (hit.index < 1 || hit.index > GetElemCount(type, nullptr, false)) return;
    const ElemHead* head = GetElemRec(type, hit.index);
    if (head == nullptr || head->state <= 0) return;
  }
  const int16_t front = CurWinKind();
  if (front == 23 || front == 24) return;
  tb::HiliteMenu(kOptionsMenu);
  PlaySnd(kCommandSound);
  DoSelSettings(true, 0, 0);
  tb::HiliteMenu(0);
}

void PickUpElemSettings() {
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::HiliteMenu(kOptionsMenu);
  const int16_t old = ToolCode();
  int16_t tool = PickUpByKind(CursorHit());
  // Walls of the second type are made by the wall tool with its switch on.
  if (tool == kWall2Code) tool = kWallTool;
  if (tool != 0) {
    PlaySnd(kCommandSound);
    // The tool is already current, so there is no button to switch, but its defaults are new and
    // the palettes have to show them.
    if (tool == old) {
      UpdToolBox();
      UpdInfoBox(2);
      // The wall tool may have changed its type switch.
      if (tool == kWallTool) UpdInfoBox(0);
    } else {
      // The toolbox palette's port is current while the button is switched, and the port saved on
      // entry is set again before the Info box is rebuilt.
      if (tb::WindowPtr box = PaletteWin(kToolboxPaletteNumber)) tb::SetPort(box);
      SwitchToolButton(tool);
      tb::SetPort(saved);
      SetupInfoBoxCtls(0, 0, false);
      UpdInfoBox(0);
    }
  }
  tb::HiliteMenu(0);
  if (tool == 0) tb::SetPort(saved);
}
