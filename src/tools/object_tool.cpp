#include "tools/object_tool.h"

#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "base/tools_typesets.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "geom/angles_arcs.h"
#include "geom/elem_extents.h"
#include "geom/points_boxes.h"
#include "settings/lib_default_recs.h"
#include "tools/coord_lock.h"
#include "tools/elem_labels.h"
#include "tools/input_feedback.h"
#include "tools/input_services.h"
#include "tools/input_steps.h"
#include "tools/loop_tools.h"
#include "tools/object_tool_box.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kObjectTool = 7;
constexpr int16_t kLampTool = 8;
constexpr int16_t kObjectKind = 3;
constexpr int16_t kLampKind = 4;
constexpr int16_t kObjectToolId = 3;
constexpr int16_t kLampToolId = 4;
constexpr double kObjectEps = 0.0001;
// Methods: placed at the click; placed, then the box's opposite corner; direction, then the corner.
constexpr int16_t kMethodAtClick = 1;
constexpr int16_t kMethodBox = 3;
constexpr int16_t kMethodTurnBox = 4;
constexpr int16_t kMethodTurn = 2;
// The point input kinds of the direction: a line from the click (the box corner follows), or the
// line with the element's outline as the figure.
constexpr int16_t kKindLine = 0;
constexpr int16_t kKindFigure = 2;
// The prompts of the direction point.
constexpr int16_t kObjPromptList = 522;
constexpr int16_t kObjPromptItem = 15;
constexpr int16_t kLampPromptList = 527;
constexpr int16_t kLampPromptItem = 1;

ElemTypeCode TypeOf(int16_t kind) { return kind == kLampKind ? kLightType : kSymbType; }

Coord Turned(const Coord& v, double angle) {
  Coord out{};
  RotVect(&v, &out, std::sin(angle), std::cos(angle));
  return out;
}

// The record as the table holds it.
Symb ReadSymb(int32_t ind, int16_t kind) {
  Symb rec;
  std::memcpy(&rec, GetElemRec(TypeOf(kind), ind), sizeof rec);
  return rec;
}

// The stored record's state byte.
void SetStoredState(int32_t ind, int16_t kind, int8_t state) {
  Symb rec = ReadSymb(ind, kind);
  rec.head.state = state;
  PutSymbKindRec(ind, &rec, kind);
}

// The tool's default part and its parameters. A part whose parameters are only its sizes (A and B)
// gives an empty block: its objects keep no parameters of their own and are placed all the same; only
// a tool without a default part and parameters has nothing to place.
bool GetPlaceableDefault(int16_t toolId, tb::Handle* defPars, int32_t* part) {
  *defPars = nullptr;
  *part = 0;
  if (!GetLibDefault(toolId, defPars, part, nullptr)) return false;
  return *part > 0 || (*defPars != nullptr && GetHdlSize(*defPars) > 0);
}

}  // namespace

void InstallObjectTool() { ToolRoutines().inputSymbLight = InputSymbLight; }

SymbSettings* SymbToolSettings(int16_t toolId) {
  if (toolId == kObjectToolId) return &ToolDefaults().obj[0];
  if (toolId == kLampToolId) return &ToolDefaults().obj[1];
  // An add-on tool's part kind keeps its settings in its own default record.
  return LibDefaultSymbSettings(toolId);
}

int16_t SymbToolId(int16_t tool) {
  if (tool == kObjectTool) return kObjectToolId;
  if (tool == kLampTool) return kLampToolId;
  return ToolLibPartKind(tool);
}

void FreeSymbLight(int32_t ind, int16_t kind) { FreeSymbKind(ind, kind); }

bool MakeSymbFromDefault(Symb* rec, Coord click, int16_t kind, int16_t toolId) {
  const SymbSettings* set = SymbToolSettings(toolId);
  tb::Handle defPars = nullptr;
  int32_t part = 0;
  if (rec == nullptr || set == nullptr || !GetPlaceableDefault(toolId, &defPars, &part)) return false;
  std::memset(rec, 0, sizeof *rec);
  rec->head.story = GetCurStory();
  LibElemFromSettings(rec, *set, true);
  rec->kind = static_cast<uint8_t>(kind == kLampKind ? kLampKind : kObjectKind);
  rec->libInd = part;
  rec->pos = Coord{click.x - set->anchorOffs.x, click.y - set->anchorOffs.y};
  rec->head.unId = GetNewUnId();
  const bool hasPars = defPars != nullptr && GetHdlSize(defPars) > 0;
  if (hasPars) StoreHandleMemo(&rec->addPar, defPars);
  return !hasPars || rec->addPar != 0;
}

bool InputSymbDirection(Symb* rec, Coord click, bool* turned, int32_t ind, int16_t* method, const SymbSettings& set,
                        int16_t kind) {
  if (turned != nullptr) *turned = false;
  if (rec == nullptr) return false;
  // The click is the anchor: the offset is kept in the settings' orientation, in which the element
  // starts.
  rec->pos = Coord{click.x - set.anchorOffs.x, click.y - set.anchorOffs.y};
  PutSymbKindRec(ind, rec, kind);

  Coord corners[4];
  const bool hasBox = GetLibElemBox2D(ind, rec, kind, corners);
  if (method != nullptr && *method == kMethodTurnBox && !hasBox) *method = kMethodTurn;
  const bool boxNext = method != nullptr && *method == kMethodTurnBox;
  // The outline turning with the cursor: the box corners, or the anchor alone.
  if (AllocCoordBuf(hasBox ? 4 : 1)) {
    if (hasBox) PutCoordBuf(4, corners);
    else PutCoordBuf(1, &rec->pos);
  }
  PointInputKind() = boxNext ? kKindLine : kKindFigure;
  if (kind == kLampKind) PushPrompt(kLampPromptList, kLampPromptItem, 0);
  else PushPrompt(kObjPromptList, kObjPromptItem, 0);
  const Coord radiusPt{click.x + 1.0, click.y};
  Coord dirPt = click;
  const bool done = InputArcEnd(&click, &radiusPt, &dirPt, nullptr, nullptr, false);
  PopPrompt();
  FreeCoordBuf();
  PointInputKind() = 0;
  if (!done) return false;

  if (std::fabs(dirPt.x - click.x) > kObjectEps || std::fabs(dirPt.y - click.y) > kObjectEps) {
    const double angle = CalcAng(&click, &dirPt);
    const Coord offs = Turned(set.anchorOffs, angle - set.angle);
    rec->angle = angle;
    rec->pos = Coord{click.x - offs.x, click.y - offs.y};
    if (turned != nullptr) *turned = true;
  }
  return true;
}

void InputSymbLight(Coord click, int16_t tool) {
  const int16_t winKind = CurWinKind();
  if (winKind == kWinKind3D) return;
  const int16_t base = BaseTool(tool);
  const int16_t kind = base == kLampTool ? kLampKind : kObjectKind;
  if (kind == kLampKind ? winKind != kWinKindPlan : GetWinClass(winKind) != 1) return;
  const int16_t toolId = SymbToolId(tool);
  SymbSettings* settings = SymbToolSettings(toolId);
  tb::Handle defPars = nullptr;
  int32_t part = 0;
  if (settings == nullptr || !GetPlaceableDefault(toolId, &defPars, &part)) return;
  if (!CheckToolLayer(settings->layer, tool) || !CheckAutoLabelLayer(kAutoLabelObjects)) return;

  SetCoordLock(0);
  const int32_t ind = kind == kLampKind ? NewLightInd() : NewSymbInd();
  if (ind == 0) return;
  Symb rec;
  if (!MakeSymbFromDefault(&rec, click, kind, toolId)) return;
  const SymbSettings set = *settings;
  const int8_t liveState = rec.head.state;
  rec.head.state = 0;

  int16_t method = GetToolMethods().objectMethod;
  if (method != kMethodAtClick && method != kMethodBox) {
    bool turned = false;
    if (!InputSymbDirection(&rec, click, &turned, ind, &method, set, kind)) {
      PutSymbKindRec(ind, &rec, kind);
      FreeSymbLight(ind, kind);
      return;
    }
  }
  rec.head.state = liveState;
  UpdObjExtent(0, &rec, kind);
  PutSymbKindRec(ind, &rec, kind);

  if (method == kMethodBox || method == kMethodTurnBox) {
    Coord corners[4];
    if (GetLibElemBox2D(ind, nullptr, kind, corners)) {
      SetStoredState(ind, kind, 0);
      Coord corner{};
      if (!InputLibElemBoxCorner(ind, kind, click, &corner)) {
        FreeSymbLight(ind, kind);
        return;
      }
      // A box of no size keeps the element as it was placed.
      ResizeLibElemToBox(ind, kind, click, corner);
      rec = ReadSymb(ind, kind);
      rec.head.state = liveState;
      UpdObjExtent(0, &rec, kind);
      PutSymbKindRec(ind, &rec, kind);
    }
  }

  if (AutoLabelOn(kAutoLabelObjects)) LabelSymbLight(ind, kind);
  DrawNewElem(TypeOf(kind), ind);
  // A name that fills its whole field has no terminator to count up to.
  if (std::memchr(settings->name.text, 0, sizeof settings->name.text) != nullptr) IncElemIdText(settings->name.text);
  LogOneChangeStep(kind == kLampKind ? kLightChange : kSymbChange, ind);
}
