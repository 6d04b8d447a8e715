/*
 * Reads a polygon in the floor plan and stores it as a Ceil record that also becomes the current
 * story's slab. InputCeil reserves an index, lets the polygon input fill the contour, then adds
 * settings and extent and writes the record. Labelling, MarkStorySlab, drawing and logging take
 * just the index, so they have to follow PutCeilRec.
 */
#include "tools/slab_tool.h"

#include <cstring>

#include "base/layer_checks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "geom/elem_extents.h"
#include "plandraw/plan_draw_services.h"
#include "settings/default_settings.h"
#include "tools/elem_labels.h"
#include "tools/input_services.h"
#include "tools/poly_input.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"

namespace {

constexpr int16_t kSlabTool = 9;
// The prompts of the polygon input: the rectangle's corners, the rotated rectangle's first edge, the
// free vertices.
constexpr int16_t kPromptList = 520;
constexpr int16_t kRectPrompt = 19;
constexpr int16_t kRotRectPrompt = 18;
constexpr int16_t kVertexPrompt = 6;

}  // namespace

// Returns how many prompts were pushed, and the caller has to pop that many: 2 for the rotated
// rectangle, else 1.
int PushSlabPrompts(int16_t method) {
  if (method == kPolyMethodRect || method == kPolyMethodRotRect) {
    PushPrompt(kPromptList, kRectPrompt, 0);
    if (method != kPolyMethodRotRect) return 1;
    PushPrompt(kPromptList, kRotRectPrompt, 0);
    return 2;
  }
  PushPrompt(kPromptList, kVertexPrompt, 1);
  return 1;
}

void InstallSlabTool() { ToolRoutines().slab = InputCeil; }

void MarkStorySlab(int32_t ind) {
  StoryInfo& info = PlanStoryInfo();
  StoryEntry e{};
  if (!GetStoryEntry(info, info.current, &e) || e.slab == ind) return;
  const int32_t old = e.slab;
  const bool oldLive = old > 0 && old <= GetElemCount(kCeilType, nullptr, false) && GetElemRec(kCeilType, old) != nullptr &&
                       GetElemRec(kCeilType, old)->state > 0;
  const uint8_t savedErase = EraseMode();
  if (oldLive) {
    // The old slab is erased while the story entry still names it and drawn again once the entry
    // has changed, so what is removed is its look under the old entry.
    EraseMode() = 1;
    DrwElem(kCeilType, old);
  }
  e.slab = ind;
  PutStoryEntry(info, info.current, e);
  if (oldLive) {
    EraseMode() = 0;
    DrwElem(kCeilType, old);
  }
  EraseMode() = savedErase;
}

void InputCeil(Coord click) {
  if (CurWinKind() != kWinKindPlan) return;
  CeilSettings& set = ToolDefaults().ceil;
  const bool labelled = AutoLabelOn(kAutoLabelSlabs);
  // Both layers are checked before an index is reserved, so a refusal leaves nothing behind.
  if (!CheckToolLayer(set.layer, kSlabTool) || !CheckAutoLabelLayer(kAutoLabelSlabs)) return;
  const int32_t ind = NewCeilInd();
  if (ind <= 0) return;
  Ceil rec;
  std::memset(&rec, 0, sizeof rec);
  rec.poly.pen = set.pen;
  rec.poly.contourLineType = 1;
  rec.poly.fillOrComp = set.fillOrComp;

  const int16_t method = GetToolMethods().slabMethod;
  const int pushed = PushSlabPrompts(method);
  Coord start = click;
  const bool made = AppendPolyContour(&start, &rec.poly, false, method);
  // The prompts go before the result is looked at, so a cancelled contour leaves none on the
  // stack.
  for (int i = 0; i < pushed; ++i) PopPrompt();
  // A cancelled or degenerate contour leaves the reserved slot free.
  if (!made) return;

  CeilFromSettings(&rec, set, true);
  rec.head.state = 1;
  rec.head.story = GetCurStory();
  rec.head.unId = GetNewUnId();
  // The extent needs the finished contour and has to be in the record before it is stored.
  UpdCeilExtent(&rec);
  PutCeilRec(ind, &rec);
  if (labelled) LabelCeil(ind);

  MarkStorySlab(ind);
  DrawNewElem(kCeilType, ind);
  // The ID text moves on after the settings were copied into this slab, so the new text is for the
  // next one.
  IncElemIdText(set.idText);
  LogOneChangeStep(kCeilChange, ind);
}
