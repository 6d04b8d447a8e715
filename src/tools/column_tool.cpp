#include "tools/column_tool.h"

#include <cmath>
#include <cstring>

#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "geom/elem_extents.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "settings/default_settings.h"
#include "tools/elem_labels.h"
#include "tools/input_feedback.h"
#include "tools/input_services.h"
#include "tools/input_steps.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kColuTool = 4;
constexpr double kColumnEps = 0.0001;
// The prompt that asks for the direction of a rotated column.
constexpr int16_t kDirPromptList = 522;
constexpr int16_t kDirPromptItem = 37;
// The point input kind of the direction: the rubber line with the figure of the feedback flags.
constexpr int16_t kKindFigure = 2;

uint8_t gTurning = 0;

// Asks for the point the column is turned towards, with the column's corners in the coordinate
// buffer for the rubber figure. False when the buffer cannot be had or the input is cancelled.
bool InputColuDirection(const Colu& rec, Coord* dirPt) {
  if (!AllocCoordBuf(4)) return false;
  Coord corners[4];
  CalcColuCorners(&rec, corners, nullptr);
  PutCoordBuf(4, corners);
  gTurning = 1;
  PointInputKind() = kKindFigure;
  // The rubber arc starts at the middle of the column's side in its standard direction; a column of
  // no length still gets a circle to sweep.
  const double half = rec.coreSizeX / 2.0;
  const Coord radiusPt{rec.centre.x + (half > kColumnEps ? half : 1.0), rec.centre.y};
  PushPrompt(kDirPromptList, kDirPromptItem, 0);
  *dirPt = rec.centre;
  const bool done = InputArcEnd(&rec.centre, &radiusPt, dirPt, nullptr, nullptr, false);
  PopPrompt();
  FreeCoordBuf();
  gTurning = 0;
  PointInputKind() = 0;
  return done;
}

}  // namespace

uint8_t& ColuTurnFeedback() { return gTurning; }

void InstallColuTool() { ToolRoutines().inputColu = InputColu; }

void MakeNewColuRec(Colu* rec, Coord centre) {
  std::memset(rec, 0, sizeof *rec);
  ColuFromSettings(rec, ToolDefaults().colu, true);
  rec->head.story = GetCurStory();
  rec->centre = centre;
  rec->head.unId = GetNewUnId();
  rec->rotCos = 1.0;
  rec->rotSin = 0.0;
}

void TurnColuTowards(Colu* rec, Coord dirPt) {
  const Coord v{dirPt.x - rec->centre.x, dirPt.y - rec->centre.y};
  if (!(std::fabs(v.x) > kColumnEps || std::fabs(v.y) > kColumnEps)) return;
  Coord unit{};
  NormCoord(&unit, &v);
  rec->rotCos = unit.x;
  rec->rotSin = unit.y;
}

void InputColu(Coord click) {
  if (CurWinKind() != kWinKindPlan) return;
  const ColuSettings& set = ToolDefaults().colu;
  if (!CheckToolLayer(set.layer, kColuTool) || !CheckAutoLabelLayer(kAutoLabelColumns)) return;
  Colu rec;
  MakeNewColuRec(&rec, click);
  if (GetToolMethods().coluMethod == kColuRotatedMethod) {
    Coord dirPt{};
    if (!InputColuDirection(rec, &dirPt)) return;
    TurnColuTowards(&rec, dirPt);
  }
  const int32_t ind = NewColuInd();
  if (ind == 0) return;
  UpdColuExtent(&rec);
  PutColuRec(ind, &rec);
  if (AutoLabelOn(kAutoLabelColumns)) LabelColu(ind);
  LogOneChangeStep(kColuChange, ind);
  DrawNewElem(kColuType, ind);
  IncElemIdText(ToolDefaults().colu.idText);
}
