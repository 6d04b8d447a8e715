#include "tools/room_tool.h"

#include <cstring>

#include "base/cursors.h"
#include "base/handle_utils.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/memo_handles.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dimensions/room_from_walls.h"
#include "dimensions/room_quant.h"
#include "geom/elem_extents.h"
#include "geom/elem_record_fields.h"
#include "geom/points_boxes.h"
#include "geom/wall_geometry.h"
#include "database/par_records.h"
#include "platform/toolbox/memory.h"
#include "shell/editor_hooks.h"
#include "tools/input_services.h"
#include "tools/point_in_poly.h"
#include "tools/poly_input.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/info_box.h"
#include "windows/prompt_stack.h"

namespace {

constexpr int16_t kRoomTool = 19;
constexpr int16_t kPolyPromptList = 545;
constexpr int16_t kPolyPromptItem = 23;
constexpr int16_t kInRoomCaution = 1027;
constexpr int16_t kOutsideRoomCaution = 1028;
// The drawn polygon is entered vertex by vertex.
constexpr int16_t kFreeVertices = 1;
constexpr int8_t kLayerHiddenFlag = 1;

tb::Handle gParList = nullptr;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool RoomLayerHidden(int16_t layer) { return (GetLayerFlags(layer) & kLayerHiddenFlag) != 0; }

bool AskCautionStr(int16_t strId) {
  char text[256] = {};
  GetCStr(text, strId);
  return AskCaution(text);
}

// The size of the parameter list, 0 without one.
int32_t ParListSize() { return gParList != nullptr ? static_cast<int32_t>(tb::GetHandleSize(gParList)) : 0; }

// The polygon sub-record of a new room as its header reads before the counts.
void InitRoomPolySub(PolySubRec* poly) {
  poly->pen = 0;
  poly->pen2 = 101;
  poly->contourLineType = 1;
  poly->fill = 256;
  poly->fillOrComp = 1;
}

// The cleared record of a new room from the settings, without its polygon and memos.
void RoomFromSettings(Room* rec, const RoomSettings& set) {
  std::memset(rec, 0, sizeof *rec);
  rec->head.state = static_cast<int8_t>(set.pen);
  rec->head.layer = set.layer;
  rec->byte112 = set.penUse;
  CopyStrMax(rec->idText, set.idText, sizeof rec->idText);
  rec->angle = 0.0;
  rec->elev = 0.0;
  rec->sizeX = 1.0;
  rec->sizeY = 1.0;
  rec->head.unId = GetNewUnId();
  rec->head.story = GetCurStory();
  rec->libInd = set.stampPart;
  // The room belongs to the tool's room category, which gives its fill colour.
  elemfields::Write<int16_t>(rec, elemfields::kRoomCategory, ToolDefaults().roomCategory);
  InitRoomPolySub(&rec->poly);
}

}  // namespace

RoomSettings& RoomToolSettings() { return ToolDefaults().room; }
tb::Handle& RoomParList() { return gParList; }

void ResetRoomTool() {
  ToolDefaults().room = FactoryRoomSettings();
  ToolDefaults().defaultRoom = FactoryDefaultRoom();
  KillHandle(&gParList);
}

void InstallRoomTool() { ToolRoutines().inputRoom = InputRoom; }

void IncRoomNumber(char* text, int32_t maxLen) {
  if (text == nullptr || maxLen <= 0) return;
  const void* end = std::memchr(text, 0, static_cast<size_t>(maxLen));
  if (end == nullptr) return;  // no terminator within the field: nothing to count
  const int32_t len = static_cast<int32_t>(static_cast<const char*>(end) - text);
  if (len == 0 || !IsDigit(text[len - 1])) return;
  int32_t i = len - 1;
  for (; i >= 0 && IsDigit(text[i]); --i) {
    if (text[i] != '9') {
      ++text[i];
      return;
    }
    text[i] = '0';
  }
  // Every digit was a nine: a 1 goes before them when the longer text still fits.
  if (len + 2 > maxLen) return;
  const int32_t first = i + 1;
  std::memmove(text + first + 1, text + first, static_cast<size_t>(len - first + 1));
  text[first] = '1';
}

bool CheckClickInRoom(Coord click) {
  const int16_t story = GetCurStory();
  const int32_t count = GetElemCount(kRoomType, nullptr, false);
  for (int32_t i = 1; i <= count; ++i) {
    const ElemHead* head = GetElemRec(kRoomType, i);
    if (head == nullptr || head->state <= 0 || head->story != story || RoomLayerHidden(head->layer)) continue;
    Room room;
    std::memcpy(&room, head, sizeof room);
    if (PtInPolyRef(&room.poly, click, nullptr) != 0) return AskCautionStr(kInRoomCaution);
  }
  return true;
}

bool CheckClickInNewRoom(Coord click, const PolySubRec* poly) {
  if (poly != nullptr && PtInPolyRef(poly, click, nullptr) != 0) return true;
  return AskCautionStr(kOutsideRoomCaution);
}

bool InputRoomPoly(Coord click, PolySubRec* poly, std::vector<RoomDataEntry>* refs) {
  if (poly == nullptr || refs == nullptr) return false;
  refs->clear();
  RoomVertexHits().clear();
  PushPrompt(kPolyPromptList, kPolyPromptItem, 0);
  Coord start = click;
  const bool drawn = AppendPolyContour(&start, poly, false, kFreeVertices);
  PopPrompt();
  if (!drawn) {
    RoomVertexHits().clear();
    return false;
  }
  const bool ok = RoomVertexRefs(poly, 0, refs);
  RoomVertexHits().clear();
  if (!ok) {
    DisposePolyMemo(poly->poly);
    poly->poly = 0;
    refs->clear();
  }
  return ok;
}

void InputRoom(Coord click) {
  RoomSettings& set = RoomToolSettings();
  if (!CheckToolLayer(set.layer, kRoomTool)) return;
  GetEditorHooks().checkRoomStampPart();
  if (set.stampPart == 0 || ParListSize() <= kMinRoomParListSize) {
    Beep(1);
    return;
  }

  Room rec;
  RoomFromSettings(&rec, set);
  const int32_t ind = NewRoomInd();
  if (ind == 0) return;
  const int32_t dataInd = NewRoomDataMemoInd();
  if (dataInd == 0) return;
  // The reserved room slot stays free until the record is stored; the data index is given back on
  // every way out before that.
  const auto giveUp = [&](bool polyMade) {
    if (polyMade) DisposePolyMemo(rec.poly.poly);
    DisposeRoomDataMemo(dataInd);
  };

  const bool drawMethod = GetToolMethods().roomMethod == 0;
  std::vector<RoomDataEntry> refs;
  tb::Handle foundData = nullptr;
  if (drawMethod) {
    if (!InputRoomPoly(click, &rec.poly, &refs)) return giveUp(false);
  } else {
    if (!CheckClickInRoom(click)) return giveUp(false);
    if (!MakeRoomPolyFromWalls(&click, &rec.poly, &foundData)) return giveUp(false);
    InitRoomPolySub(&rec.poly);
    if (!CheckClickInNewRoom(click, &rec.poly)) {
      KillHandle(&foundData);
      return giveUp(true);
    }
  }
  InitRoomPolySub(&rec.poly);

  // The stamp sits on the box centre of a drawn polygon and on the click of a found one; the record
  // keeps the stamp's offset from the box centre.
  Coord centre{};
  GetPolyBoxCenter(&rec.poly, &centre);
  rec.pos = drawMethod ? centre : click;
  SubVect(&rec.stampOffset, rec.pos, centre);

  // The room data must hold an entry for every polygon point and entry 0.
  bool stored = false;
  if (drawMethod) {
    const size_t want = static_cast<size_t>(rec.poly.pointCount) + 1;
    stored = refs.size() == want && PutRoomDataMemoFrom(dataInd, refs.data(), rec.poly.pointCount);
  } else {
    const size_t want = (static_cast<size_t>(rec.poly.pointCount) + 1) * sizeof(RoomDataEntry);
    stored = foundData != nullptr && static_cast<size_t>(tb::GetHandleSize(foundData)) == want &&
             PutRoomDataMemo(dataInd, &foundData);
    KillHandle(&foundData);
  }
  if (stored) {
    StoreHandleMemo(&rec.addPar, gParList);
    stored = rec.addPar != 0;
  }
  if (!stored) {
    if (rec.addPar != 0) DisposeAddParMemo(rec.addPar);
    return giveUp(true);
  }
  rec.roomData = dataInd;

  uint8_t changed = 0;
  UpdRoomWallParams(rec.roomData, &rec.poly, &changed);
  if (changed != 0) UpdMemoCheckSum(rec.roomData);
  CalcRoomWallSurf(&rec);
  PutRoomRec(ind, &rec);
  UpdRoomExtent(ind, nullptr);
  DrawNewElem(kRoomType, ind);

  LogOneChangeStep(kRoomChange, ind);
  if (std::memchr(set.idText, 0, sizeof set.idText) != nullptr) IncElemIdText(set.idText);
  IncRoomNumber(set.numberText, kRoomNumberLen);
  int32_t length = ParListSize();
  SetParValue(gParList, &length, -1, "ROOM_NUMBER", 0.0, set.numberText, true, nullptr);
}
