#include "tools/fill_tool.h"

#include <cstring>

#include "attributes/attr_store.h"
#include "base/layer_checks.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "dimensions/poly_area.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "plandraw/feedback_lines.h"
#include "plandraw/plan_draw_services.h"
#include "plandraw/text_draw.h"
#include "settings/default_settings.h"
#include "shell/point_input.h"
#include "tools/elem_labels.h"
#include "tools/input_services.h"
#include "tools/lin_dim_tool.h"
#include "tools/poly_input.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kFillTool = 20;
constexpr int16_t kPromptList = 520;
constexpr int16_t kVertexPrompt = 5;
constexpr int16_t kRectPrompt = 21;
constexpr int16_t kRotRectPrompt = 20;
constexpr int16_t kVectorEndPrompt = 25;
constexpr int16_t kFirstVertexPrompt = 30;
constexpr int16_t kFirstCornerPrompt = 31;
constexpr int16_t kAreaTextPrompt = 32;
// The field code that links a fill to its area text.
constexpr int16_t kAreaTextField = 1206;
// Note owner kind of a fill's area text.
constexpr uint8_t kFillNoteKind = 3;
// The slant of upright text.
constexpr float kUpright = 1.5707963f;

FillSettings gSettings;
// The vector line while it is shown.
bool gVectorShown = false;
Coord gVectorEnds[2]{};

bool SamePixel(const Coord& a, const Coord& b) {
  const tb::Point pa = CoordToPt(a), pb = CoordToPt(b);
  return pa.h == pb.h && pa.v == pb.v;
}

// The windows of symbols, sections and calculations get neither labels nor area texts.
bool ShowsAreas() {
  const int16_t kind = CurWinKind();
  return kind != 21 && kind != 23 && kind != 24;
}

bool LayerHidden(int16_t layer) { return (GetLayerFlags(layer) & kLayerHidden) != 0; }

// Takes a fill that was drawn but whose area text was not placed off the screen and frees it with its
// polygon block and its label, so that nothing of it is left.
void DropNewFill(int32_t ind) {
  Hatch* rec = reinterpret_cast<Hatch*>(GetHatchRec(ind));
  const int32_t label = rec->label;
  const int32_t poly = rec->poly.poly;
  const uint8_t savedErase = EraseMode();
  EraseMode() = 1;
  if (!LayerHidden(rec->head.layer)) DrwElem(kHatchType, ind);
  if (label > 0 && label <= GetElemCount(kLabelType, nullptr, false)) {
    DrwElem(kLabelType, label);
    GetElemRec(kLabelType, label)->state = 0;
  }
  EraseMode() = savedErase;
  rec = reinterpret_cast<Hatch*>(GetHatchRec(ind));
  rec->head.state = 0;
  if (poly != 0) DisposePolyMemo(poly);
}

// Makes the fill's area text at pt: a Note of the dimension text settings owned by the fill, linked
// to it and holding its area. False when no Note can be had.
bool MakeAreaText(int32_t fillInd, Coord pt) {
  const int32_t noteInd = NewNoteInd();
  if (noteInd <= 0) return false;
  const Hatch* fill = reinterpret_cast<const Hatch*>(GetHatchRec(fillInd));
  const LinDimSettings& text = LinDimDefaults();
  Note note;
  std::memset(&note, 0, sizeof note);
  note.head.state = static_cast<int8_t>(text.textPen);
  note.head.layer = fill->head.layer;
  note.head.story = fill->head.story;
  note.head.unId = GetNewUnId();
  note.pos = pt;
  note.size = static_cast<float>(text.textSize);
  note.slant = kUpright;
  note.font = text.font;
  note.owner = fillInd;
  note.ownerKind = kFillNoteKind;
  PutNoteRec(noteInd, &note);
  SetHatchField(fillInd, kAreaTextField, &noteInd);
  Hatch copy;
  std::memcpy(&copy, GetHatchRec(fillInd), sizeof copy);
  copy.textPt = pt;
  UpdHatchBox(&copy);
  PutHatchRec(fillInd, &copy);
  UpdHatchAreaText(fillInd);
  return true;
}

}  // namespace

FillSettings& FillDefaults() { return gSettings; }
void ResetFillDefaults() { gSettings = FillSettings{}; }

void InstallFillTool() { ToolRoutines().inputHatch = InputHatch; }

void EraseFillVectorLine() {
  if (!gVectorShown) return;
  DrawTempLine(true, &gVectorEnds[0], &gVectorEnds[1]);
  gVectorShown = false;
}

bool InputFillVector(FillVector* vector, Coord* click, bool rect) {
  const Coord origin = *click;
  Coord second = origin;
  SnapInfo snap{};
  PushPrompt(kPromptList, kVectorEndPrompt, 0);
  const bool got = InputPointFrom(origin, &second, SnapInfo{}, &snap, nullptr) != 0;
  PopPrompt();
  if (!got || SamePixel(origin, second)) return false;
  vector->origin = origin;
  vector->angle = CalcAng(&origin, &second);
  gVectorEnds[0] = origin;
  gVectorEnds[1] = second;
  SetTempLinePen(gSettings.outlinePen);
  DrawTempLine(false, &gVectorEnds[0], &gVectorEnds[1]);
  gVectorShown = true;

  Coord first = origin;
  PushPrompt(kPromptList, rect ? kFirstCornerPrompt : kFirstVertexPrompt, 0);
  const bool gotFirst = GetInputPoint(&first, &snap) != 0;
  PopPrompt();
  if (!gotFirst) {
    EraseFillVectorLine();
    return false;
  }
  *click = first;
  return true;
}

void InputHatch(Coord click) {
  const bool areas = ShowsAreas();
  const bool labelled = areas && AutoLabelOn(kAutoLabelFills);
  if (!CheckToolLayer(gSettings.layer, kFillTool)) return;
  if (labelled && !CheckAutoLabelLayer(kAutoLabelFills)) return;
  const int32_t ind = NewHatchInd();
  if (ind <= 0) return;
  Hatch rec;
  std::memset(&rec, 0, sizeof rec);
  rec.head.state = 1;
  rec.poly.pen = gSettings.pen;
  rec.poly.pen2 = gSettings.outlinePen;
  rec.poly.fill = gSettings.pattern;

  const int16_t method = GetToolMethods().fillMethod;
  const bool rect = method == kPolyMethodRect || method == kPolyMethodRotRect;
  Coord start = click;
  if (gSettings.vectorGiven == 0) {
    // The Hatch record has no field for the vector yet: it is asked and checked, not kept.
    FillVector vector;
    if (!InputFillVector(&vector, &start, rect)) return;
  }
  int pushed = 1;
  if (rect) {
    PushPrompt(kPromptList, kRectPrompt, 0);
    if (method == kPolyMethodRotRect) {
      PushPrompt(kPromptList, kRotRectPrompt, 0);
      pushed = 2;
    }
  } else {
    PushPrompt(kPromptList, kVertexPrompt, 0);
  }
  const bool made = AppendPolyContour(&start, &rec.poly, false, method);
  for (int i = 0; i < pushed; ++i) PopPrompt();
  EraseFillVectorLine();
  if (!made) return;

  rec.head.layer = gSettings.layer;
  rec.head.story = GetCurStory();
  rec.head.unId = GetNewUnId();
  CopyStrMax(rec.idText, gSettings.idText, sizeof rec.idText);
  rec.hideArea = areas && ToolDefaults().fillAreaOff == 0 ? 0 : 1;
  UpdHatchBox(&rec);
  PutHatchRec(ind, &rec);
  if (labelled) LabelHatch(ind);
  DrawNewElem(kHatchType, ind);

  if (rec.hideArea == 0) {
    PushPrompt(kPromptList, kAreaTextPrompt, 0);
    Coord pt = start;
    SnapInfo snap{};
    const bool got = GetInputPoint(&pt, &snap) != 0;
    PopPrompt();
    if (!got || !MakeAreaText(ind, pt)) {
      DropNewFill(ind);
      return;
    }
    const int32_t note = reinterpret_cast<const Hatch*>(GetHatchRec(ind))->areaNote;
    if (!LayerHidden(rec.head.layer)) DrwDimNote(note);
  }
  IncElemIdText(gSettings.idText);
  LogOneChangeStep(kHatchChange, ind);
}
