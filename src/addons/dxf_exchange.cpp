#include "addons/dxf_exchange.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "addons/drawing_import_driver.h"
#include "addons/dxf_collector.h"
#include "addons/exchange_sinks.h"
#include "addons/exchange_text_sinks.h"
#include "addons/elem_cut_services.h"
#include "attributes/attr_store.h"
#include "base/draw_modes.h"
#include "base/file_layer.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/pen_colours.h"
#include "base/string_lists.h"
#include "base/user_break.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "dialogs/alerts.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "geom/elem_record_fields.h"
#include "geom/wall_geometry.h"
#include "library/drawing_import.h"
#include "library/lib_part_data.h"
#include "library/lib_part_names.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"
#include "library/out2d_collector.h"
#include "library/par_lists.h"
#include "output/font_registry.h"
#include "plandraw/draw_target.h"
#include "plandraw/lib_part_symbols.h"
#include "plandraw/line_types.h"
#include "plandraw/plan_primitives.h"
#include "plandraw/story_tests.h"
#include "plandraw/symbol_draw.h"
#include "planfile/plan_new.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/types.h"
#include "tools/arc_tool.h"
#include "walls/wall_gaps.h"
#include "tools/line_services.h"
#include "tools/tool_records.h"
#include "windows/extent_services.h"
#include "windows/view_lists.h"
#include "windows/window_list.h"
#include "windows/window_close.h"
#include "windows/zoom_history.h"

namespace {

constexpr int16_t kExchFailed = -1111;
constexpr int16_t kExchCancelled = -2222;
constexpr int16_t kExchBadRun = -5057;
constexpr double kExchPi = 3.14159265358979323846;
constexpr double kUnixJulianDay = 2440587.5;  // the Julian day of 1970-01-01 00:00 UTC

const DXFExchFuncs* gExportFuncs = nullptr;
// Set for a save that goes on without its template drawing after the add-on could not use it.
bool gWithoutTemplate = false;

// Whether the save's options ask for the template drawing (it serves only a save with the plan's
// layers), and whether the save uses it: asked, and the user did not choose to go on without it.
bool TemplateAsked() {
  const DXFExportOptions& o = ExchExportOptions();
  return o.useTemplate != 0 && o.templateRef != 0 && o.layerMode == 1;
}
bool TemplateInUse() { return !gWithoutTemplate && TemplateAsked(); }
int16_t gExportDocument = 0;
bool gExportDwg = false;
DXFImportCounts gImportCounts;

bool ExportGoesOn() { return gExportFuncs != nullptr && DXFRunResult() == 0; }
void KeepExported(int16_t r) { SetDXFRunResult(r); }

// One element of an element-type writer: the progress advances, and a user break stops the save
// (the run's result then is the interrupted run's).
constexpr int16_t kInterruptedRun = -5057;
bool ElementStep() {
  if (!ExportGoesOn()) return false;
  LongOpAddValue(1);
  if (CheckInterrupt(false)) {
    KeepExported(kInterruptedRun);
    return false;
  }
  return true;
}

// The unit of the save that runs (metres per drawing unit), taken when it begins; the reading's.
double gSaveUnit = 1.0;
double gReadUnit = 1.0;
DXFImportOptions gReadOpts;

double ToDrawingUnits(double metres) { return metres / gSaveUnit; }

// A new insert of a block on a layer: line type and colour by block, as every insert the save writes.
void NewBlockInsert(DXFEntity* ins, int16_t layer, int32_t block) {
  gExportFuncs->ExchNewEntity(ins, MX_DXF_INSERT);
  ins->kind = MX_DXF_INSERT;
  ins->layer = layer;
  ins->lineType = -4;
  ins->colour = 256;
  ins->u.insert.block = block;
}

double PaperFactor() { return std::max<int32_t>(CurDrawScale().denom, 1) / 1000.0; }

void BeginSection(int16_t code) {
  if (ExportGoesOn()) KeepExported(gExportFuncs->ExchBeginSection(code));
}
void EndSection() {
  if (ExportGoesOn()) KeepExported(gExportFuncs->ExchEndSection());
}

int16_t AddEntry(DXFTableEntry* e) {
  int16_t number = -1;
  if (ExportGoesOn()) KeepExported(gExportFuncs->ExchAddTableEntry(e, &number));
  return number;
}

void NewEntry(DXFTableEntry* e, int16_t kind, const char* name) {
  gExportFuncs->ExchNewTableEntry(e, kind);
  e->kind = kind;
  std::memset(e->name, 0, sizeof e->name);
  MakeDXFSymbolName(name, e->name);
}

// The drawing extent with the sizes a view needs (half sizes below 0.0001: width 1, height 0.7).
void ViewOfExtent(double* cx, double* cy, double* width, double* height) {
  Box ext{};
  GetDrawingExtent(false, &ext);
  double hw = (ext.xMax - ext.xMin) / 2.0, hh = (ext.yMax - ext.yMin) / 2.0;
  if (!(ext.xMax >= ext.xMin) || !(ext.yMax >= ext.yMin)) hw = hh = 0.0;
  *cx = ToDrawingUnits(ext.xMin + hw);
  *cy = ToDrawingUnits(ext.yMin + hh);
  if (hw < 0.0001) hw = 0.5 * gSaveUnit;
  if (hh < 0.0001) hh = hw * 0.7;
  *width = ToDrawingUnits(2.0 * hw);
  *height = ToDrawingUnits(2.0 * hh);
}

// The groups of the save by id: bit 1 the group holds an exported element of a groupable type, bit 2
// it is written as an external reference. Ids come from the plan file and may be as large as 2^31 - 1,
// so they are looked up, not indexed. The layer of each group's first such element places its insert.
constexpr uint8_t kGroupHasMember = 1, kGroupIsRef = 2;
std::unordered_map<int32_t, uint8_t> gGroupFlags;
std::unordered_map<int32_t, int16_t> gGroupLayers;

// The element types a group written as an external reference stands for: they are left out of the
// save. Library-part elements keep their blocks (a reference only shows what its drawing holds).
bool LeftOutInRefGroup(ElemTypeCode type) {
  switch (type) {
    case kWallType: case kColuType: case kDimType: case kLevDimType: case kRadDimType: case kAngDimType:
    case kElDimType: case kHatchType: case kLineType: case kArcType: case kCircType: case kSplineType:
    case kWordType: case kHotType:
      return true;
    default:
      return false;
  }
}

bool InRefGroup(const ElemHead* h) { return IsInExtSymbolGroup(h->group) || IsInExtSymbolGroup(h->topGroup); }

// The element is exported: live, on a shown layer and on the current story; a window or door only
// with its wall; none that a group written as an external reference stands for.
const ElemHead* Exportable(ElemTypeCode type, int32_t index) {
  const ElemHead* h = GetElemRec(type, index);
  if (h == nullptr || h->state <= 0) return nullptr;
  if (IsLayerHiddenFor(h->layer, type)) return nullptr;
  if (LeftOutInRefGroup(type) && InRefGroup(h)) return nullptr;
  if (type == kWindType || type == kDoorType) {
    const int32_t wall = type == kWindType ? GetWindWall(index) : GetDoorWall(index);
    return wall > 0 && Exportable(kWallType, wall) != nullptr ? h : nullptr;
  }
  if (type == kLabelType) return IsLabelOnStory(index, UndoCurStory()) ? h : nullptr;
  if (h->story != UndoCurStory()) return nullptr;
  return h;
}

constexpr int16_t kPartKindList = 420;
constexpr int16_t kNoStampItem = 8;

// Parts whose 2D symbol is stored (no 2D script) draw alike for every element (a room's stamp too):
// their elements share one block per part, "P_" for elements drawn in their own pen (the block's primitives by block, the
// insert takes the colour) and "S_" for those in the symbol's pens, made on first use and placed by
// each element's insert. By library part index; the numbers of all of them, for their inserts.
std::unordered_map<int32_t, int32_t> gPartPBlocks, gPartSBlocks;
// The blocks of external symbols by the index of their symbol-image data.
std::unordered_map<int32_t, int32_t> gExtSymBlocks;
std::unordered_set<int32_t> gSharedBlocks;

void ForgetSharedBlocks() {
  gPartPBlocks.clear();
  gPartSBlocks.clear();
  gExtSymBlocks.clear();
  gSharedBlocks.clear();
}

// Whether the part was made by the drawing import from a block of a drawing: bit 0 of the import
// flags of its parameter list. Its objects' shared block takes the part's own name again.
bool ImportMadePart(int32_t libInd) {
  const LibPartData* data = GetLibPartDataSlot(libInd);
  if (data == nullptr || data->params == nullptr || *data->params == nullptr) return false;
  if (tb::GetHandleSize(data->params) < kParListHeaderSize) return false;
  return (reinterpret_cast<const ParListHeader*>(*data->params)->importFlags & 1) != 0;
}

// The library part's name as a block's second name, cut to 31 characters.
void PartSecondName(int32_t libInd, char out[32]) {
  char title[256] = "";
  if (!GetLibPartTitle(libInd, title)) title[0] = '\0';
  MakeDXFSymbolName(title, out);
}

bool OwnPenOf(ElemTypeCode type, const void* rec) {
  const int offset = type == kWindType || type == kDoorType ? elemfields::kOpeningPenUse : elemfields::kSymbPenUse;
  return elemfields::Read<uint8_t>(rec, offset) != 0;
}

int16_t LibKindOfElemType(ElemTypeCode type) {
  switch (type) {
    case kDoorType: return kLibElemDoor;
    case kWindType: return kLibElemWind;
    case kSymbType: return kLibElemSymb;
    case kLightType: return kLibElemLight;
    case kRoomType: return kLibElemRoom;
    default: return 0;
  }
}

int32_t LibIndOf(ElemTypeCode type, const void* rec) {
  if (type == kWindType || type == kDoorType) return static_cast<const Wind*>(rec)->libInd;
  if (type == kRoomType) return static_cast<const Room*>(rec)->libInd;
  return static_cast<const Symb*>(rec)->libInd;
}

// The shared block of the element's part (MakeLibPartPBlock / MakeLibPartSBlock), made when the part
// has none yet: its number, 0 when the element gets a block of its own (a part drawn by its 2D
// script, a missing part, a room drawn from the default stamp), or when the run stopped (loading the
// part failed).
int32_t SharedPartBlock(ElemTypeCode type, int32_t index) {
  const int16_t kind = LibKindOfElemType(type);
  const void* rec = GetElemRec(type, index);
  if (kind == 0 || rec == nullptr) return 0;
  const int32_t libInd = LibIndOf(type, rec);
  if (libInd < 1) return 0;
  const int16_t loaded = LoadLibPartData(libInd);
  if (loaded != 0) {
    KeepExported(loaded);
    return 0;
  }
  if ((GetLibPartFlags(libInd) & (kLibPartMissing | kLibPartScripted)) != 0) return 0;
  const bool ownPen = OwnPenOf(type, rec);
  std::unordered_map<int32_t, int32_t>& table = ownPen ? gPartPBlocks : gPartSBlocks;
  const auto known = table.find(libInd);
  if (known != table.end()) return known->second;
  tb::Handle symbol = CopyLibPartSymbol(libInd);
  if (symbol == nullptr) return 0;
  char title[256] = "";
  if (!GetLibPartTitle(libInd, title) || title[0] == '\0') std::snprintf(title, sizeof title, "PART");
  char name[40], out[32], second[32];
  PartSecondName(libInd, second);
  if (!ownPen && type == kSymbType && ImportMadePart(libInd)) {
    // An object of a part made from a drawing's block, in the symbol's pens: the block is named as
    // the part, as the drawing named it.
    std::snprintf(name, sizeof name, "%.31s", title);
  } else {
    title[29] = '\0';
    std::snprintf(name, sizeof name, "%s%s", ownPen ? "P_" : "S_", title);
  }
  MakeDXFSymbolName(name, out);
  SetDXFElemLayer(0);
  SetDXFColourOverride(ownPen ? 0 : -1);
  SetDXFElemBlock(out, Coord{0.0, 0.0}, second);
  ClearDXFAttribDefs();
  BegExpElem(false, true);
  Transf identity;
  InitTransf(&identity);
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  // The records in their own pens, in the part's coordinates; each insert places them.
  DrwSymbolRecs(port, symbol, &identity, SnapRef{0, 0, 0, 0}, 0, 1, true, false, kind, 0);
  EndExpElem();
  DisposeHdl(symbol);
  SetDXFColourOverride(-1);
  ClearDXFAttribDefs();
  if (!ExportGoesOn()) return 0;
  // Never negated: an insert of a shared block has no attributes of its own.
  const int32_t number = LastDXFBlockNumber();
  table.emplace(libInd, number);
  gSharedBlocks.insert(number);
  return number;
}

constexpr int16_t kExtSymBlockItem = 25;
bool BlockName(int16_t item, int32_t index, char* out);

// The block of an external symbol (a section's stand-in for an element it shows): its symbol-image
// data drawn in the data's own coordinates into "EXTSYM_" and the data's index, made once per data
// block and placed by the insert of every symbol that shows it; negated when an attribute
// definition went into it. 0 when the run stopped: a symbol without its data, or a block name list
// without the name.
int32_t ExtSymbolBlock(int32_t index) {
  const auto* v = reinterpret_cast<const VirtSy*>(GetElemRec(kVirtSyType, index));
  if (v == nullptr) return 0;
  const int32_t data = v->symbImage;
  const auto known = gExtSymBlocks.find(data);
  if (known != gExtSymBlocks.end()) return known->second;
  tb::Handle image = nullptr;
  if (data <= 0 || !GetSymbImMemo(data, &image) || image == nullptr) {
    KeepExported(kExchFailed);
    return 0;
  }
  char name[32];
  if (!BlockName(kExtSymBlockItem, data, name)) {
    DisposeHdl(image);
    KeepExported(kExchFailed);
    return 0;
  }
  SetDXFElemLayer(0);
  SetDXFColourOverride(-1);
  SetDXFElemBlock(name, Coord{0.0, 0.0});
  ClearDXFAttribDefs();
  BegExpElem(false, true);
  Transf identity;
  InitTransf(&identity);
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  DrwSymbolRecs(port, image, &identity, SnapRef{0, 0, 0, 0}, 0, 1, true, false, kLibElemVirtSy, 0);
  EndExpElem();
  DisposeHdl(image);
  const int32_t number = ExportGoesOn() ? DXFLibPartBlockNumber() : 0;
  ClearDXFAttribDefs();
  if (number == 0) return 0;
  gExtSymBlocks.emplace(data, number);
  gSharedBlocks.insert(number);
  return number;
}

// Where an element of a shared block places it: the transform its symbol drawer places the part's
// stored symbol by.
bool SharedBlockPlacement(int16_t kind, int32_t index, Transf* tr) {
  return GetLibElemSymbol(kind, index, 0, tr, nullptr, nullptr, nullptr, nullptr, nullptr, false);
}

// The block name of a library-part element: its part's name cut to 24 characters, "_" and the
// element's index; its second name the part's name (a room drawn from the default stamp: the block's
// name again).
bool PartBlockName(ElemTypeCode type, int32_t index, char* out, char* second) {
  const void* rec = GetElemRec(type, index);
  if (rec == nullptr) return false;
  int32_t libInd = 0;
  if (type == kWindType || type == kDoorType) {
    libInd = static_cast<const Wind*>(rec)->libInd;
  } else if (type == kRoomType) {
    libInd = static_cast<const Room*>(rec)->libInd;
    // A room without a stamp part, or whose part is missing, is drawn from the default stamp: its
    // block is named after that ("No room stamp_3").
    if (libInd <= 0 || (GetLibPartFlags(libInd) & kLibPartMissing) != 0) {
      char stamp[256] = "";
      if (!GetIndStr(stamp, kPartKindList, kNoStampItem) || stamp[0] == '\0') return false;
      char name[300];
      std::snprintf(name, sizeof name, "%s_%d", stamp, static_cast<int>(index));
      MakeDXFSymbolName(name, out);
      std::memcpy(second, out, 32);
      return true;
    }
  } else {
    libInd = static_cast<const Symb*>(rec)->libInd;
  }
  char title[256] = "";
  if (!GetLibPartTitle(libInd, title) || title[0] == '\0') std::snprintf(title, sizeof title, "PART");
  title[24] = '\0';
  char name[64];
  std::snprintf(name, sizeof name, "%s_%d", title, static_cast<int>(index));
  MakeDXFSymbolName(name, out);
  PartSecondName(libInd, second);
  return true;
}

// The element types of the export in the order of the entity pass: those with a block name (item of
// string list 10041) are written as blocks in the block pass and inserted in the entity pass; the
// others are drawn directly. arg is the drawer's pass argument.
// Library-part elements (blockName kPartBlock) get a block named after their part and index. Doors
// and windows are drawn by their wall's drawer, so their symbols are in the wall's block.
constexpr int16_t kPartBlock = -1;
// External symbols (blockName kExtSymBlock) get a block of their symbol-image data.
constexpr int16_t kExtSymBlock = -2;
struct ExportType {
  ElemTypeCode type;
  int16_t arg;
  int16_t blockName;  // 0: drawn directly
  int16_t typeLayer;  // the item of string list 10040 naming its layer in layer mode 3
};
constexpr ExportType kExportTypes[] = {
    {kHatchType, kHatchFillFlag, 18, 18}, {kRoomType, kRoomFillPass | kRoomStampPass, kPartBlock, 17},
    {kWallType, 0, 1, 1},                 {kColuType, 0, 2, 2},
    {kSymbType, 0, kPartBlock, 5},        {kLightType, 0, kPartBlock, 6},
    {kVirtSyType, 0, kExtSymBlock, 25},
    {kCeilType, 0, 7, 7},                 {kOldRoofType, 0, 8, 8},  {kNewRoofType, 0, 9, 9},
    {kDimType, 0, 10, 10},                {kLevDimType, 0, 12, 12}, {kRadDimType, 0, 11, 11},
    {kAngDimType, 0, 14, 14},             {kElDimType, 0, 13, 13},  {kHotType, 0, 0, 22},
    {kLineType, 0, 0, 19},                {kArcType, 0, 0, 20},     {kCircType, 0, 0, 20},
    {kSplineType, 0, 0, 21},              {kWordType, 0, 0, 15},    {kLabelType, 0, 0, 16},
};
constexpr int16_t kBlockNameList = 10041;
constexpr int16_t kTypeLayerList = 10040;
constexpr int16_t kTypeLayerCount = 25;
// Layer mode 3: the layer entry of each item of list 10040 (index 0 unused).
std::vector<int16_t> gTypeLayers;
// Layer mode 1: the layer entries of the add-on's extra layers for doors (0) and windows (1), -1 none.
int16_t gExtraLayers[2] = {-1, -1};

// The layer entry of an element of the export type: its type's layer in layer mode 3, else its own.
int16_t ExportLayerOf(const ExportType& et, int16_t layer) {
  if (ExchExportOptions().layerMode == 3) {
    return et.typeLayer > 0 && static_cast<size_t>(et.typeLayer) < gTypeLayers.size()
               ? std::max<int16_t>(gTypeLayers[static_cast<size_t>(et.typeLayer)], 0)
               : 0;
  }
  return DXFLayerOf(layer);
}
constexpr int16_t kNoString = -192;

int16_t LibKindOfType(ElemTypeCode type) {
  return type == kSymbType     ? kLibElemSymb
         : type == kLightType  ? kLibElemLight
         : type == kVirtSyType ? kLibElemVirtSy
                               : kLibElemRoom;
}

// The save's drawing space: paper space when the add-on chose it (model space otherwise).
bool gPaperSpace = false;

// One view entry per stored view of the floor plan window when the plan is saved; the list's blocks
// are checked whole first (a damaged list gives no views, as it gives none on the screen).
void PutDXFViews() {
  // The views are places of the plan's drawing: a save of another window's drawing (a section's)
  // has none of them.
  if (DbWinKind() != kFloorPlanWinKind) return;
  tb::WindowPtr plan = FindWin(20);
  QuickViewBlock block;
  if (plan == nullptr || !GetQuickView(plan, 0, &block) || block.count <= kFixedViews || block.boxes == nullptr ||
      block.offsets == nullptr || block.names == nullptr) {
    return;
  }
  auto bytes = [](tb::Handle h) { return reinterpret_cast<const uint8_t*>(*h); };
  std::vector<StoredView> views;
  if (!ReadQuickViewBlocks(block.count, kFixedViews, bytes(block.boxes), tb::GetHandleSize(block.boxes), bytes(block.offsets),
                           tb::GetHandleSize(block.offsets), bytes(block.names), tb::GetHandleSize(block.names), &views)) {
    return;
  }
  for (const StoredView& v : views) {
    if (!ExportGoesOn()) return;
    if (v.name.empty() || !(v.box.xMax >= v.box.xMin) || !(v.box.yMax >= v.box.yMin)) continue;
    DXFTableEntry e;
    NewEntry(&e, MX_DXF_VIEW, v.name.c_str());
    e.u.view.width = ToDrawingUnits(v.box.xMax - v.box.xMin);
    e.u.view.height = ToDrawingUnits(v.box.yMax - v.box.yMin);
    e.u.view.centre[0] = ToDrawingUnits((v.box.xMin + v.box.xMax) / 2.0);
    e.u.view.centre[1] = ToDrawingUnits((v.box.yMin + v.box.yMax) / 2.0);
    e.u.view.dir[0] = e.u.view.dir[1] = 0.0;
    e.u.view.dir[2] = 1.0;
    e.u.view.lens = 50.0;
    AddEntry(&e);
  }
}

// The block numbers of the elements of each block type, by element index (0: no block).
std::vector<std::vector<int32_t>> gBlockNumbers;
// The blocks of labels and of window and door dimensions, by element index (0: none), which their
// drawers insert wherever they are drawn: with their owner element, or on their own.
std::vector<int32_t> gLabelBlocks, gWinDimBlocks;
constexpr int16_t kLabelBlockItem = 16, kWinDimBlockItem = 24;
constexpr int16_t kLabelTypeLayer = 16, kWinDimTypeLayer = 24;
constexpr int16_t kWindowTypeLayer = 3, kDoorTypeLayer = 4;

// The label and opening-dimension blocks belong to one save: until its block pass makes them the
// drawers draw those elements' contents, and after it no insert names a block of another save.
// The blocks of doors (0) and windows (1) by element index (0: none), which their wall's drawer
// inserts once they are made: while they are drawn the symbol drawer draws their contents.
std::vector<int32_t> gOpeningBlocks[2];
bool gOpeningInserts = false;
// Objects drawn by a block of the template drawing: the template's block named after the object's
// library part (index: the object; 0 none), placed where the object stands.
std::vector<int32_t> gTemplateObjects;

void ForgetOwnBlocks() {
  gTemplateObjects.clear();
  ForgetSharedBlocks();
  DxfExportOpts().labels = 0;
  DxfExportOpts().dimensions = 0;
  gLabelBlocks.clear();
  gWinDimBlocks.clear();
  gOpeningBlocks[0].clear();
  gOpeningBlocks[1].clear();
  gOpeningInserts = false;
}

// The doors' and windows' own blocks, named after their part and index, each drawn from the opening's
// symbol where it stands in its wall; only openings whose wall is exported, and whose symbol the plan
// shows.
void PutDXFOpeningBlocks() {
  gOpeningInserts = false;
  for (int pass = 0; pass < 2 && ExportGoesOn(); ++pass) {
    const ElemTypeCode type = pass == 0 ? kDoorType : kWindType;
    const int16_t kind = pass == 0 ? kLibElemDoor : kLibElemWind;
    std::vector<int32_t>& numbers = gOpeningBlocks[pass];
    numbers.assign(static_cast<size_t>(std::max(GetElemCount(type, nullptr, false), 0)) + 1, 0);
    if (OpeningDispMode() <= 0) continue;
    for (size_t i = 1; i < numbers.size() && ElementStep(); ++i) {
      const auto index = static_cast<int32_t>(i);
      if (Exportable(type, index) == nullptr) continue;
      if (reinterpret_cast<const Wind*>(GetElemRec(type, index))->libInd < 1) continue;
      const int32_t shared = SharedPartBlock(type, index);
      if (!ExportGoesOn()) break;
      if (shared != 0) {
        numbers[i] = shared;
        continue;
      }
      char name[32], second[32];
      if (!PartBlockName(type, index, name, second)) {
        KeepExported(kExchFailed);
        break;
      }
      const int32_t wall = type == kWindType ? GetWindWall(index) : GetDoorWall(index);
      SetDXFElemLayer(0);
      SetDXFColourOverride(-1);
      SetDXFElemBlock(name, Coord{0.0, 0.0}, second);
      ClearDXFAttribDefs();
      BegExpElem(false, true);
      DrwLibPartSymbol(kind, index, wall, 0, 0, nullptr, nullptr, nullptr);
      EndExpElem();
      if (ExportGoesOn()) numbers[i] = DXFLibPartBlockNumber();
      ClearDXFAttribDefs();
    }
  }
  gOpeningInserts = true;
}

int16_t TypeLayerEntry(int16_t item) {
  return item > 0 && static_cast<size_t>(item) < gTypeLayers.size() ? std::max<int16_t>(gTypeLayers[static_cast<size_t>(item)], 0) : 0;
}

// A block's name: the list's format with its "%d" replaced by the element index (the format's only
// conversion; anything else in it is kept as it stands), cut to 31 characters.
bool BlockName(int16_t item, int32_t index, char* out) {
  char format[256] = "";
  if (!GetIndStr(format, kBlockNameList, item) || format[0] == '\0') return false;
  std::string name = format;
  const size_t at = name.find("%d");
  if (at != std::string::npos) name.replace(at, 2, std::to_string(index));
  MakeDXFSymbolName(name.c_str(), out);
  return true;
}

// The group's reference: its information block read whole and checked.
bool GroupRefOf(const Group* g, DXFGroupRef* ref, char path[256]) {
  if (g == nullptr || g->grInfo <= 0) return false;
  tb::Handle info = nullptr;
  if (!GetGrInMemo(g->grInfo, &info) || info == nullptr) return false;
  const bool ok = ReadDXFGroupRef(*info, tb::GetHandleSize(info), ref, path);
  tb::DisposeHandle(info);
  return ok;
}

// The group flags of the save (MakeDXFGroupFlags): the groups of every live element of a groupable
// type on a shown layer of the current story, then those of them whose information names a reference.
void MakeDXFGroupFlags() {
  gGroupFlags.clear();
  gGroupLayers.clear();
  const int16_t story = UndoCurStory();
  for (ElemTypeCode type = 10; type <= 45; ++type) {
    if (type == kGroupType || !IsGroupableType(type)) continue;
    const int32_t n = GetElemCount(type, nullptr, false);
    for (int32_t i = 1; i <= n; ++i) {
      const ElemHead* h = GetElemRec(type, i);
      if (h == nullptr || h->state <= 0 || h->story != story || IsLayerHiddenFor(h->layer, type)) continue;
      for (const int32_t id : {h->group, h->topGroup}) {
        if (id <= 0) continue;
        gGroupFlags[id] |= kGroupHasMember;
        gGroupLayers.emplace(id, h->layer);
      }
    }
  }
  const int32_t groups = GetElemCount(kGroupType, nullptr, false);
  for (int32_t i = 1; i <= groups; ++i) {
    const auto* g = reinterpret_cast<const Group*>(GetElemRec(kGroupType, i));
    if (g == nullptr || g->head.state <= 0) continue;
    const auto it = gGroupFlags.find(g->head.group);
    DXFGroupRef ref;
    char path[256];
    if (it != gGroupFlags.end() && GroupRefOf(g, &ref, path)) it->second |= kGroupIsRef;
  }
}

// The external-reference blocks of the save by Group record index (0: none), made in the block pass.
std::vector<int32_t> gGroupBlocks;

// The live Group record index of each reference group id, the first of each id.
std::vector<int32_t> RefGroupRecords() {
  std::vector<int32_t> records;
  std::unordered_map<int32_t, bool> seen;
  const int32_t groups = GetElemCount(kGroupType, nullptr, false);
  for (int32_t i = 1; i <= groups; ++i) {
    const auto* g = reinterpret_cast<const Group*>(GetElemRec(kGroupType, i));
    if (g == nullptr || g->head.state <= 0 || !IsInExtSymbolGroup(g->head.group)) continue;
    if (seen.emplace(g->head.group, true).second) records.push_back(i);
  }
  return records;
}

// The group's block name: its own name, else "GROUP_" and its id.
void GroupBlockName(const Group* g, char out[32]) {
  char name[64];
  if (g->name[0] != '\0') std::snprintf(name, sizeof name, "%.*s", static_cast<int>(strnlen(g->name, sizeof g->name)), g->name);
  else std::snprintf(name, sizeof name, "GROUP_%d", static_cast<int>(g->head.group));
  MakeDXFSymbolName(name, out);
}

bool TemplateUsed();

// Block pass: one external-reference block per group name (a template block of the name, or the
// block of an earlier group of that name, serves again), its record naming the referenced drawing.
void PutDXFGroupBlocks() {
  gGroupBlocks.assign(static_cast<size_t>(std::max(GetElemCount(kGroupType, nullptr, false), 0)) + 1, 0);
  std::unordered_map<std::string, int32_t> byName;
  for (const int32_t i : RefGroupRecords()) {
    if (!ExportGoesOn()) return;
    const auto* g = reinterpret_cast<const Group*>(GetElemRec(kGroupType, i));
    DXFGroupRef ref;
    char path[256];
    if (!GroupRefOf(g, &ref, path)) continue;
    char name[32];
    GroupBlockName(g, name);
    int32_t& block = byName[name];
    if (block == 0 && TemplateUsed()) block = std::max<int32_t>(gExportFuncs->ExchFindTemplateBlock(name), 0);
    if (block == 0) block = PutDXFExtRefBlock(name, path);
    gGroupBlocks[static_cast<size_t>(i)] = block;
  }
}

// Entity pass: each reference group inserted once, placed by its information.
void PutDXFGroupInserts() {
  for (const int32_t i : RefGroupRecords()) {
    if (!ExportGoesOn()) return;
    if (static_cast<size_t>(i) >= gGroupBlocks.size() || gGroupBlocks[static_cast<size_t>(i)] <= 0) continue;
    const auto* g = reinterpret_cast<const Group*>(GetElemRec(kGroupType, i));
    DXFGroupRef ref;
    char path[256];
    if (!GroupRefOf(g, &ref, path)) continue;
    const auto layerIt = gGroupLayers.find(g->head.group);
    const int16_t layer = ExchExportOptions().layerMode == 1 && layerIt != gGroupLayers.end() ? DXFLayerOf(layerIt->second) : 0;
    DXFEntity ins;
    NewBlockInsert(&ins, layer, gGroupBlocks[static_cast<size_t>(i)]);
    ins.u.insert.pt[0] = ToDrawingUnits(ref.x);
    ins.u.insert.pt[1] = ToDrawingUnits(ref.y);
    ins.u.insert.pt[2] = ToDrawingUnits(ref.elevation);
    ins.u.insert.scale[0] = ref.mirror < 0.0 ? -ref.scaleX : ref.scaleX;
    ins.u.insert.scale[1] = ref.scaleY;
    ins.u.insert.scale[2] = 1.0;
    ins.u.insert.rotation = ref.rotation;
    if (gExportFuncs->ExchPrepareEntity != nullptr) gExportFuncs->ExchPrepareEntity(&ins.u);
    KeepExported(gExportFuncs->ExchAddEntity(&ins));
  }
}

}  // namespace

bool IsInExtSymbolGroup(int32_t groupId) {
  if (groupId <= 0) return false;
  const auto it = gGroupFlags.find(groupId);
  return it != gGroupFlags.end() && (it->second & kGroupIsRef) != 0;
}

bool ReadDXFGroupRef(const char* block, int32_t size, DXFGroupRef* ref, char path[256]) {
  if (block == nullptr || ref == nullptr || path == nullptr || size <= kDXFGroupRefBytes) return false;
  double v[7];
  std::memcpy(v, block, sizeof v);
  for (const double d : v) {
    if (!std::isfinite(d)) return false;
  }
  const int32_t room = std::min<int32_t>(size - kDXFGroupRefBytes, 256);
  const char* text = block + kDXFGroupRefBytes;
  const size_t n = strnlen(text, static_cast<size_t>(room));
  if (n == 0 || n >= static_cast<size_t>(room)) return false;
  std::memcpy(path, text, n);
  path[n] = '\0';
  ref->x = v[0];
  ref->y = v[1];
  ref->elevation = v[2];
  ref->mirror = v[3] < 0.0 ? -1.0 : 1.0;
  ref->rotation = v[4];
  ref->scaleX = v[5] != 0.0 ? std::fabs(v[5]) : 1.0;
  ref->scaleY = v[6] != 0.0 ? std::fabs(v[6]) : 1.0;
  return true;
}

bool IsDXFFile(int32_t fileType, const char* fileName) {
  const char* dot = fileName != nullptr ? std::strrchr(fileName, '.') : nullptr;
  auto ext = [dot](const char* e) { return dot != nullptr && strcasecmp(dot + 1, e) == 0; };
  if (ext("DWG")) return false;
  for (tb::OSType type : {tb::FourCC("TEXT"), tb::FourCC("????"), tb::FourCC("BINA")}) {
    if (fileType == static_cast<int32_t>(type)) return true;
  }
  return ext("DXF");
}

bool IsDWGFile(int32_t fileType, const char* fileName) {
  const char* dot = fileName != nullptr ? std::strrchr(fileName, '.') : nullptr;
  auto ext = [dot](const char* e) { return dot != nullptr && strcasecmp(dot + 1, e) == 0; };
  if (ext("DXF")) return false;
  if (fileType == static_cast<int32_t>(tb::FourCC("DWG "))) return true;
  return ext("DWG");
}


void MakeDXFSymbolName(const char* name, char* out) {
  if (out == nullptr) return;
  std::string s = name != nullptr ? name : "";
  const size_t bar = s.find('|');
  if (bar != std::string::npos) s = s.substr(0, bar) + "$0$" + s.substr(bar + 1);
  if (s.size() > 31) s.resize(31);
  std::memset(out, 0, 32);
  std::memcpy(out, s.data(), s.size());
}

double ScaleDXFDash(double length, bool paper) {
  // Paper lengths are millimetres on the printed plan: the model length at the plan's scale.
  double d = length * (paper ? PaperFactor() : 1.0);
  if (std::fabs(d) < 0.0001) d = std::copysign(0.0001, d);
  return ToDrawingUnits(d);
}

bool PutDXFLineTypePattern(const char* rec, int32_t size, DXFTableEntry* entry) {
  if (rec == nullptr || entry == nullptr) return false;
  LineTypeDef def{};
  if (!CheckLineTypeRec(rec, size, &def)) return false;
  std::snprintf(entry->u.ltype.description, sizeof entry->u.ltype.description, "%s", entry->name);
  entry->u.ltype.count = 0;
  entry->u.ltype.length = 0.0;
  // A solid or symbol line type, and one whose items do not hold (drawn solid on the plan), is
  // written without dashes: continuous.
  double dashes[12];
  const int32_t n = GetLineTypeDashes(rec, size, dashes, 12);
  if (n <= 0 || !(def.linePeriod > 0.0) || !std::isfinite(def.linePeriod)) return true;
  const bool paper = def.lineFlags == 1;
  double total = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    // Dashes are drawn (positive), the gaps after them left out (negative).
    const double d = ScaleDXFDash(dashes[i], paper);
    entry->u.ltype.dashes[i] = (i % 2 == 0) ? std::fabs(d) : -std::fabs(d);
    total += std::fabs(d);
  }
  entry->u.ltype.count = n;
  // The pattern's length is the sum of its items, as readers check; the period of a pattern cut
  // at twelve items is what those items span.
  entry->u.ltype.length = total;
  return true;
}

double DXFJulianDay(uint32_t seconds) { return seconds / 86400.0 + kUnixJulianDay; }

int16_t BeginDXFExport(const DXFExchFuncs* funcs, int16_t document, bool dwg) {
  ForgetOwnBlocks();
  MakeDXFGroupFlags();
  gExportFuncs = funcs;
  gExportDocument = document;
  gExportDwg = dwg;
  if (funcs == nullptr || funcs->ExchBegin == nullptr || funcs->ExchNewEntity == nullptr ||
      funcs->ExchAddEntity == nullptr || funcs->ExchNewTableEntry == nullptr || funcs->ExchAddTableEntry == nullptr ||
      funcs->ExchBeginSection == nullptr || funcs->ExchEndSection == nullptr || funcs->ExchWriteHeader == nullptr ||
      funcs->ExchBeginBlock == nullptr || funcs->ExchEndBlock == nullptr || funcs->ExchEnd == nullptr) {
    gExportFuncs = nullptr;
    return kExchFailed;
  }
  const DXFExportOptions& o = ExchExportOptions();
  gSaveUnit = o.unit.unitSize > 0.0 && std::isfinite(o.unit.unitSize) ? o.unit.unitSize : 1.0;
  const int16_t format = dwg ? MX_DWG : o.binary != 0 ? MX_DXF_BINARY : MX_DXF_TEXT;
  // The template drawing serves only a save with the plan's layers, and not once the user chose to
  // go on without it.
  const bool withTemplate = TemplateInUse();
  // The add-on reads the template whole in ExchBegin: it is open for reading only during that call.
  int16_t r = withTemplate ? OpenFileRef(o.templateRef, 1) : 0;
  if (r == 0) {
    r = funcs->ExchBegin(document, withTemplate ? o.templateRef : 0, format, withTemplate ? 3 : 2, gSaveUnit);
    if (withTemplate) CloseFileRef(o.templateRef);
  }
  DXFCollectorRun run;
  run.funcs = funcs;
  run.unitSize = gSaveUnit;
  run.paperFactor = PaperFactor();
  run.layerMode = o.layerMode;
  BeginDXFCollector(run);
  SetDXFRunResult(r);
  return r;
}

int16_t EndDXFExport() {
  ForgetOwnBlocks();
  gGroupFlags.clear();
  gGroupLayers.clear();
  gGroupBlocks.clear();
  if (gExportFuncs == nullptr) return 0;
  const int16_t r = gExportFuncs->ExchEnd();
  EndDXFCollector();
  return r;
}

void PutDXFHeader() {
  BeginSection(MX_DXF_HEADER);
  if (!ExportGoesOn()) return;
  uint32_t now = 0;
  tb::GetDateTime(&now);
  DXFHeaderRec h;
  std::memset(&h, 0, sizeof h);
  h.version = 12;
  h.value8 = h.value32 = h.value36 = 1;
  h.unitFactor = 1.0;
  h.created = DXFJulianDay(now);
  h.createdDay = std::floor(h.created);
  // With the template drawing its header gives the version, the unit factor and the header values.
  if (TemplateInUse() && gExportFuncs->ExchGetTemplateHeader != nullptr) {
    DXFHeaderRec t;
    std::memset(&t, 0, sizeof t);
    t.version = 12;
    t.unitFactor = 1.0;
    const int16_t r = gExportFuncs->ExchGetTemplateHeader(&t);
    if (r != 0) {
      KeepExported(r);
      return;
    }
    h.version = t.version;
    h.value8 = t.value8;
    h.value32 = static_cast<int16_t>(t.value32);
    h.value36 = t.value36;
    if (t.unitFactor > 0.0 && std::isfinite(t.unitFactor)) h.unitFactor = t.unitFactor;
    if (t.createdDay > 0.0 && std::isfinite(t.createdDay)) h.createdDay = std::round(t.createdDay);
  }
  const int16_t space = gExportFuncs->ExchSpaceChoice != nullptr ? gExportFuncs->ExchSpaceChoice() : 1;
  h.space = space == 2 ? 0 : 1;
  gPaperSpace = space == 2;
  if (gExportFuncs->ExchLog != nullptr) {
    gExportFuncs->ExchLog(13, nullptr);
    gExportFuncs->ExchLog(h.space == 1 ? 15 : 14, nullptr);
  }
  Box ext{};
  GetDrawingExtent(false, &ext);
  if (!(ext.xMax >= ext.xMin) || !(ext.yMax >= ext.yMin)) ext = Box{};
  h.insBase[0] = h.extLow[0] = h.paperBase[0] = h.paperLow[0] = ToDrawingUnits(ext.xMin);
  h.insBase[1] = h.extLow[1] = h.paperBase[1] = h.paperLow[1] = ToDrawingUnits(ext.yMin);
  h.extMin[0] = h.limMin[0] = ToDrawingUnits(ext.xMin);
  h.extMin[1] = h.limMin[1] = ToDrawingUnits(ext.yMin);
  h.extMax[0] = h.limMax[0] = ToDrawingUnits(ext.xMax);
  h.extMax[1] = h.limMax[1] = ToDrawingUnits(ext.yMax);
  h.value128 = 1;
  KeepExported(gExportFuncs->ExchWriteHeader(&h));
  EndSection();
}

void PutDXFTables() {
  BeginSection(MX_DXF_TABLES);
  if (!ExportGoesOn()) return;
  DXFCollectorRun run;
  run.funcs = gExportFuncs;
  run.unitSize = gSaveUnit;
  run.paperFactor = PaperFactor();
  const DXFExportOptions& o = ExchExportOptions();
  run.layerMode = o.layerMode;
  // 1. Pen colours: the file's nearest colours to the pens' when the options ask, else the pens'
  // numbers.
  run.penColours.assign(100, 7);
  run.penLayers.assign(100, -1);
  for (int16_t pen = 1; pen <= 99; ++pen) {
    int16_t colour = static_cast<int16_t>(pen % 255);
    if (o.unit.firstFlag != 0 && gExportFuncs->ExchNearestColor != nullptr) {
      tb::RGBColor rgb{};
      if (GetPenColor(pen, &rgb) == 0) colour = gExportFuncs->ExchNearestColor(rgb.red, rgb.green, rgb.blue);
    }
    run.penColours[static_cast<size_t>(pen)] = colour;
  }
  run.penWidths.assign(100, 0.0);
  for (int16_t pen = 1; pen <= 99; ++pen) run.penWidths[static_cast<size_t>(pen)] = GetPenWidthMM(pen);
  // 3. The viewport of the drawing.
  DXFTableEntry e;
  NewEntry(&e, MX_DXF_VPORT, "*ACTIVE");
  double cx = 0, cy = 0, w = 1, h = 1;
  ViewOfExtent(&cx, &cy, &w, &h);
  e.u.vport.centre[0] = cx;
  e.u.vport.centre[1] = cy;
  e.u.vport.height = h;
  e.u.vport.aspect = w / h;
  e.u.vport.snap[0] = e.u.vport.snap[1] = 1.0;
  e.u.vport.grid1 = e.u.vport.grid3 = 1.0;
  AddEntry(&e);
  // 4. Line types: the solid one, then every line type of the plan with its dash pattern.
  NewEntry(&e, MX_DXF_LTYPE, gExportFuncs->ExchSpecialName != nullptr ? gExportFuncs->ExchSpecialName(1) : "CONTINUOUS");
  std::snprintf(e.u.ltype.description, sizeof e.u.ltype.description, "Solid line");
  const int16_t solid = AddEntry(&e);
  int16_t maxLineType = 1;
  if (GetAttrMaxInd(kAttrLineType, &maxLineType) != 0 || maxLineType < 1) maxLineType = 1;
  run.lineTypeMap.assign(static_cast<size_t>(maxLineType) + 1, -1);
  run.lineTypeMap[1] = solid;
  for (int16_t lt = 2; lt <= maxLineType && ExportGoesOn(); ++lt) {
    const char* rec = GetAttrRec(kAttrLineType, lt);
    if (rec == nullptr) continue;  // a deleted line type
    char name[32] = "";
    if (GetAttrName(kAttrLineType, lt, name) != 0) {
      KeepExported(kExchFailed);
      return;
    }
    name[sizeof name - 1] = '\0';
    if (name[0] == '\0') continue;
    int32_t length = 0;
    std::memcpy(&length, rec, sizeof length);
    NewEntry(&e, MX_DXF_LTYPE, name);
    if (!PutDXFLineTypePattern(rec, length, &e)) {
      KeepExported(kExchBadRun);
      return;
    }
    run.lineTypeMap[static_cast<size_t>(lt)] = AddEntry(&e);
  }
  // 5. Layers: layer 0, then by the layer mode the plan's layers (with the pens that want a layer of
  // their own), a layer per pen, or a layer per element type.
  if (o.layerMode < 1 || o.layerMode > 3) {
    KeepExported(kExchBadRun);
    return;
  }
  NewEntry(&e, MX_DXF_LAYER, "0");
  e.u.layer.colour = 7;
  e.u.layer.lineType = solid;
  AddEntry(&e);
  const int16_t count = GetLayerCount();
  run.layerMap.assign(static_cast<size_t>(std::max<int16_t>(count, 1)) + 1, -1);
  gTypeLayers.assign(kTypeLayerCount + 1, -1);
  if (o.layerMode == 3) {
    // Every name is read before the first is written: a list without one stops the save with no
    // type layer in the table.
    std::vector<std::string> names;
    for (int16_t item = 1; item <= kTypeLayerCount; ++item) {
      char name[256] = "";
      if (!GetIndStr(name, kTypeLayerList, item) || name[0] == '\0') {
        KeepExported(kNoString);
        return;
      }
      names.emplace_back(name);
    }
    for (int16_t item = 1; item <= kTypeLayerCount && ExportGoesOn(); ++item) {
      NewEntry(&e, MX_DXF_LAYER, names[static_cast<size_t>(item - 1)].c_str());
      e.u.layer.colour = 7;
      e.u.layer.lineType = solid;
      gTypeLayers[static_cast<size_t>(item)] = AddEntry(&e);
    }
  }
  for (int16_t layer = 1; layer <= count && ExportGoesOn() && o.layerMode == 1; ++layer) {
    char name[64] = "";
    if (GetLayerNameOrEmpty(layer, name) != 0 || name[0] == '\0') continue;
    const int16_t flags = GetLayerFlags(layer);
    NewEntry(&e, MX_DXF_LAYER, name);
    e.u.layer.colour = (flags & 1) != 0 ? -7 : 7;
    e.u.layer.lineType = solid;
    e.flags = (flags & 2) != 0 ? 4 : 0;
    run.layerMap[static_cast<size_t>(layer)] = AddEntry(&e);
  }
  // The extra layers the add-on asks for, after the plan's: the doors' and the windows' inserts.
  gExtraLayers[0] = gExtraLayers[1] = -1;
  for (int slot = 0; slot < 2 && ExportGoesOn() && o.layerMode == 1; ++slot) {
    int16_t (*extra)(char*) = slot == 0 ? gExportFuncs->ExchExtraLayer1 : gExportFuncs->ExchExtraLayer2;
    char name[64] = "";
    if (extra == nullptr || extra(name) == 0) continue;
    name[31] = '\0';
    if (name[0] == '\0') continue;
    NewEntry(&e, MX_DXF_LAYER, name);
    e.u.layer.colour = 7;
    e.u.layer.lineType = solid;
    gExtraLayers[slot] = AddEntry(&e);
  }
  // Layers of pens: every pen's in mode 2, in mode 1 those the add-on marks as wanting one.
  for (int16_t pen = 1; pen <= 99 && ExportGoesOn() && o.layerMode != 3; ++pen) {
    char name[16];
    std::snprintf(name, sizeof name, "PEN_%d", pen);
    NewEntry(&e, MX_DXF_LAYER, name);
    if (gExportFuncs->ExchPenLayer != nullptr) gExportFuncs->ExchPenLayer(pen, &e);
    if (o.layerMode == 1 && e.ownLayer != 1) continue;
    e.u.layer.colour = run.penColours[static_cast<size_t>(pen)];
    e.u.layer.lineType = solid;
    run.penLayers[static_cast<size_t>(pen)] = AddEntry(&e);
  }
  // 6. Text styles: the default one, then the add-on's, one entry each.
  NewEntry(&e, MX_DXF_STYLE, "STANDARD");
  AddEntry(&e);
  PutDXFTextStyles();
  // 7. Views, in model space only: the views the user stored for the floor plan window (its list's
  // entries after the current and the base view), each by its name, its box's size and centre.
  if (!gPaperSpace) PutDXFViews();
  // 8. The application entry.
  NewEntry(&e, MX_DXF_APPID, gExportFuncs->ExchSpecialName != nullptr ? gExportFuncs->ExchSpecialName(16) : "ACAD");
  AddEntry(&e);
  if (!ExportGoesOn()) return;
  // The maps go to the collector, which keeps the run's result.
  const int16_t r = DXFRunResult();
  BeginDXFCollector(run);
  SetDXFRunResult(r);
  EndSection();
}

// The add-on's text styles. It is first shown the font of every text the plan will write (texts,
// labels and the dimensions' notes: their first text of each font), so that it can make a style for
// each; then every style it lists becomes an entry of the style table, whose number goes back into
// the style record for the texts that name it.
void PutDXFTextStyles() {
  if (gExportFuncs->ExchStyleCount == nullptr || gExportFuncs->ExchGetStyle == nullptr) return;
  if (gExportFuncs->ExchTextStyle != nullptr) {
    std::vector<int16_t> fonts;
    for (const ElemTypeCode type : {kWordType, kLabelType, kNoteType}) {
      const int32_t count = GetElemCount(type, nullptr, false);
      for (int32_t i = 1; i <= count && ExportGoesOn(); ++i) {
        const ElemHead* h = Exportable(type, i);
        if (h == nullptr) continue;
        const int16_t font = type == kWordType    ? reinterpret_cast<const Word*>(h)->font
                             : type == kLabelType ? reinterpret_cast<const Label*>(h)->font
                                                  : reinterpret_cast<const Note*>(h)->font;
        if (std::find(fonts.begin(), fonts.end(), font) != fonts.end()) continue;
        fonts.push_back(font);
        int16_t style = 0;
        double width = 1.0, oblique = 0.0, descent = 0.0;
        gExportFuncs->ExchTextStyle("", font, 1.0, &style, &width, &oblique, &descent);
      }
    }
  }
  const int16_t count = gExportFuncs->ExchStyleCount();
  if (count > 0 && gExportFuncs->ExchLog != nullptr) gExportFuncs->ExchLog(16, nullptr);
  for (int16_t i = 1; i <= count && ExportGoesOn(); ++i) {
    auto* rec = static_cast<DXFStyleRec*>(gExportFuncs->ExchGetStyle(0, i));
    if (rec == nullptr) continue;
    DXFTableEntry e;
    gExportFuncs->ExchNewTableEntry(&e, MX_DXF_STYLE);
    std::memcpy(reinterpret_cast<uint8_t*>(&e) + 8, rec, 600);
    e.kind = MX_DXF_STYLE;
    e.name[sizeof e.name - 1] = '\0';
    rec->entry = AddEntry(&e);
    if (gExportFuncs->ExchLog != nullptr) {
      char line[400];
      char font[sizeof rec->fontName + 1];
      std::memcpy(font, rec->fontName, sizeof rec->fontName);
      font[sizeof rec->fontName] = '\0';
      std::snprintf(line, sizeof line, "    %s <- %s\n", e.name, font);
      gExportFuncs->ExchLog(-1, line);
    }
  }
}

namespace {

bool TemplateUsed() {
  return TemplateInUse() && gExportFuncs->ExchFindTemplateBlock != nullptr;
}

// Whether the template drawing has a block of the object's part (its name cut to 31 characters as a
// block name); the add-on then copies it into the file and the object is inserted by it. Only parts
// the drawing import made from a drawing's blocks are looked up: their name is a block's name, which
// the template may define again; any other part keeps the block of its own symbol.
bool TemplateObjectBlock(int32_t index) {
  if (!TemplateUsed()) return false;
  const auto* symb = reinterpret_cast<const Symb*>(GetElemRec(kSymbType, index));
  char title[256] = "";
  // The part's parameter list tells (a part that cannot be loaded is told by the steps after this).
  if (symb == nullptr || symb->libInd < 1 || LoadLibPartData(symb->libInd) != 0 || !ImportMadePart(symb->libInd)) {
    return false;
  }
  if (!GetLibPartTitle(symb->libInd, title) || title[0] == '\0') return false;
  char name[32];
  MakeDXFSymbolName(title, name);
  const int32_t block = gExportFuncs->ExchFindTemplateBlock(name);
  if (block <= 0) return false;
  if (gTemplateObjects.size() <= static_cast<size_t>(index)) gTemplateObjects.resize(static_cast<size_t>(index) + 1, 0);
  gTemplateObjects[static_cast<size_t>(index)] = block;
  return true;
}

// The insert of an object drawn by a template block: at the object's position, turned by its angle,
// mirrored in x when the object is.
bool PutTemplateObjectInsert(int32_t index, int16_t layer) {
  if (index < 0 || static_cast<size_t>(index) >= gTemplateObjects.size() || gTemplateObjects[static_cast<size_t>(index)] <= 0) {
    return false;
  }
  const auto* symb = reinterpret_cast<const Symb*>(GetElemRec(kSymbType, index));
  if (symb == nullptr) return false;
  DXFEntity ins;
  NewBlockInsert(&ins, layer, gTemplateObjects[static_cast<size_t>(index)]);
  ins.u.insert.pt[0] = ToDrawingUnits(symb->pos.x);
  ins.u.insert.pt[1] = ToDrawingUnits(symb->pos.y);
  ins.u.insert.scale[0] = symb->mirror != 0 ? -1.0 : 1.0;
  ins.u.insert.scale[1] = ins.u.insert.scale[2] = 1.0;
  ins.u.insert.rotation = std::isfinite(symb->angle) ? symb->angle : 0.0;
  if (gExportFuncs->ExchPrepareEntity != nullptr) gExportFuncs->ExchPrepareEntity(&ins.u);
  KeepExported(gExportFuncs->ExchAddEntity(&ins));
  return true;
}

}  // namespace

void PutDXFBlocks() {
  BeginSection(MX_DXF_BLOCKS);
  if (!ExportGoesOn()) return;
  gBlockNumbers.assign(std::size(kExportTypes), {});
  ForgetSharedBlocks();
  // The writer brackets each element as one block; brackets the drawers open themselves, and the
  // anonymous blocks of fills, go into it.
  uint8_t& bracket = DxfElemBracket();
  const uint8_t savedBracket = bracket;
  bracket = 0;
  SetDXFBlockMode(true);
  // Groups written as external references first.
  PutDXFGroupBlocks();
  // Labels and window and door dimensions next: each becomes a block of its contents (drawn while
  // their drawers' insert switch is off), which the elements drawn after them insert. With the
  // libraries-only option they are drawn where they stand instead.
  DxfExportOptsRec& opts = DxfExportOpts();
  opts.labels = 0;
  opts.dimensions = 0;
  gLabelBlocks.assign(static_cast<size_t>(std::max(GetElemCount(kLabelType, nullptr, false), 0)) + 1, 0);
  gWinDimBlocks.assign(static_cast<size_t>(std::max(GetElemCount(kWinDimType, nullptr, false), 0)) + 1, 0);
  if (ExchExportOptions().libsOnly == 0) {
    for (int pass = 0; pass < 2 && ExportGoesOn(); ++pass) {
      const ElemTypeCode type = pass == 0 ? kLabelType : kWinDimType;
      std::vector<int32_t>& numbers = pass == 0 ? gLabelBlocks : gWinDimBlocks;
      for (size_t i = 1; i < numbers.size() && ElementStep(); ++i) {
        const auto index = static_cast<int32_t>(i);
        if (Exportable(type, index) == nullptr) continue;
        char name[32];
        if (!BlockName(pass == 0 ? kLabelBlockItem : kWinDimBlockItem, index, name)) {
          KeepExported(kNoString);
          break;
        }
        Coord base{0.0, 0.0};
        if (pass == 1) CalcWinDimCoord(index, 1, &base);
        SetDXFElemLayer(0);
        SetDXFColourOverride(-1);
        SetDXFElemBlock(name, base);
        BegExpElem(false, false);
        DrawElem(type, index, 0);
        EndExpElem();
        if (ExportGoesOn()) numbers[i] = LastDXFBlockNumber();
      }
      if (pass == 0) {
        opts.labels = 1;
      } else {
        opts.dimensions = 1;
      }
    }
  }
  // Doors and windows before the walls whose blocks insert them.
  PutDXFOpeningBlocks();
  for (size_t t = 0; t < std::size(kExportTypes) && ExportGoesOn(); ++t) {
    const ExportType& et = kExportTypes[t];
    if (et.blockName == 0) continue;
    // With the libraries-only option only library-part elements and external symbols become blocks.
    if (ExchExportOptions().libsOnly != 0 && et.blockName != kPartBlock && et.blockName != kExtSymBlock) continue;
    const int32_t count = GetElemCount(et.type, nullptr, false);
    gBlockNumbers[t].assign(static_cast<size_t>(std::max(count, 0)) + 1, 0);
    for (int32_t i = 1; i <= count && ElementStep(); ++i) {
      const ElemHead* h = Exportable(et.type, i);
      if (h == nullptr) continue;
      if (et.blockName == kExtSymBlock) {
        gBlockNumbers[t][static_cast<size_t>(i)] = ExtSymbolBlock(i);
        continue;
      }
      char name[32], second[32] = "";
      if (et.blockName == kPartBlock ? !PartBlockName(et.type, i, name, second) : !BlockName(et.blockName, i, name)) {
        KeepExported(et.blockName == kPartBlock ? kExchFailed : kNoString);
        break;
      }
      if (et.type == kSymbType && TemplateObjectBlock(i)) continue;
      if (et.blockName == kPartBlock) {
        const int32_t shared = SharedPartBlock(et.type, i);
        if (!ExportGoesOn()) break;
        if (shared != 0) {
          gBlockNumbers[t][static_cast<size_t>(i)] = shared;
          continue;
        }
      }
      SetDXFElemLayer(0);
      SetDXFColourOverride(-1);
      SetDXFElemBlock(name, Coord{0.0, 0.0}, second);
      // A library-part block that receives an attribute definition keeps a negated number: its insert
      // is followed by the attributes.
      ClearDXFAttribDefs();
      BegExpElem(false, true);
      DrawElem(et.type, i, et.arg);
      EndExpElem();
      if (ExportGoesOn()) {
        gBlockNumbers[t][static_cast<size_t>(i)] = et.blockName == kPartBlock ? DXFLibPartBlockNumber() : LastDXFBlockNumber();
      }
      ClearDXFAttribDefs();
    }
  }
  SetDXFBlockMode(false);
  bracket = savedBracket;
  EndSection();
}

int16_t PutDXFLibPartInsert(int32_t index, int16_t kind, const Transf* tr) {
  if (!ExportGoesOn()) return -1;
  if (kind == kLibElemDoor || kind == kLibElemWind) {
    // A door or window is inserted where its wall's drawer draws it: into the wall's block (or, with
    // the libraries-only option, into the drawing), on the block's layer or its type layer.
    const size_t pass = kind == kLibElemDoor ? 0 : 1;
    const ElemTypeCode type = kind == kLibElemDoor ? kDoorType : kWindType;
    if (!gOpeningInserts || index < 1 || static_cast<size_t>(index) >= gOpeningBlocks[pass].size()) return -1;
    const int32_t block = gOpeningBlocks[pass][static_cast<size_t>(index)];
    const ElemHead* h = Exportable(type, index);
    if (block == 0 || h == nullptr) return -1;
    const int16_t mode = ExchExportOptions().layerMode;
    // With the plan's layers an opening goes on the add-on's extra layer of its kind when it asked for one.
    const int16_t extra = mode == 1 ? gExtraLayers[pass] : -1;
    const int16_t layer = mode == 3    ? TypeLayerEntry(kind == kLibElemDoor ? kDoorTypeLayer : kWindowTypeLayer)
                          : extra >= 0 ? extra
                          : DXFBlockMode() ? 0
                                           : DXFLayerOf(h->layer);
    const void* rec = GetElemRec(type, index);
    const int16_t ownPen = elemfields::Read<uint8_t>(rec, elemfields::kOpeningPenUse) != 0 ? h->state : 0;
    Transf placed;
    if (tr == nullptr && gSharedBlocks.count(block) != 0) {
      if (!SharedBlockPlacement(kind, index, &placed)) return -1;
      tr = &placed;
    }
    return PutDXFLibInsert(block, layer, ownPen, tr) ? 1 : 0;
  }
  if (DXFBlockMode()) return -1;
  ElemTypeCode type = 0;
  switch (kind) {
    case kLibElemSymb: type = kSymbType; break;
    case kLibElemLight: type = kLightType; break;
    case kLibElemRoom: type = kRoomType; break;
    case kLibElemVirtSy: type = kVirtSyType; break;
    default: return -1;
  }
  size_t t = 0;
  while (t < std::size(kExportTypes) &&
         !(kExportTypes[t].type == type && (kExportTypes[t].blockName == kPartBlock || kExportTypes[t].blockName == kExtSymBlock))) {
    ++t;
  }
  if (t >= std::size(kExportTypes) || t >= gBlockNumbers.size() || index < 1 ||
      static_cast<size_t>(index) >= gBlockNumbers[t].size()) {
    return -1;
  }
  const int32_t block = gBlockNumbers[t][static_cast<size_t>(index)];
  const ElemHead* h = Exportable(type, index);
  if (block == 0 || h == nullptr) return -1;
  // The element's own pen colours the insert when its own-pen flag is set.
  const void* rec = GetElemRec(type, index);
  const int16_t ownPen = elemfields::Read<uint8_t>(rec, elemfields::kSymbPenUse) != 0 ? h->state : 0;
  Transf placed;
  if (tr == nullptr && gSharedBlocks.count(block) != 0) {
    if (!SharedBlockPlacement(kind, index, &placed)) return -1;
    tr = &placed;
  }
  return PutDXFLibInsert(block, ExportLayerOf(kExportTypes[t], h->layer), ownPen, tr) ? 1 : 0;
}

void PutDXFLabelInsert(int32_t labelIndex) {
  if (!ExportGoesOn() || labelIndex < 1 || static_cast<size_t>(labelIndex) >= gLabelBlocks.size()) return;
  const int32_t block = gLabelBlocks[static_cast<size_t>(labelIndex)];
  const ElemHead* h = Exportable(kLabelType, labelIndex);
  if (block == 0 || h == nullptr) return;
  const int16_t mode = ExchExportOptions().layerMode;
  const int16_t layer = mode == 3 ? TypeLayerEntry(kLabelTypeLayer) : mode == 1 ? DXFLayerOf(h->layer) : 0;
  PutDXFInsert(block, layer, Coord{0.0, 0.0}, -4, 0);
}

void PutDXFWinDimInsert(int32_t winDimIndex) {
  if (!ExportGoesOn() || winDimIndex < 1 || static_cast<size_t>(winDimIndex) >= gWinDimBlocks.size()) return;
  const int32_t block = gWinDimBlocks[static_cast<size_t>(winDimIndex)];
  if (block == 0 || Exportable(kWinDimType, winDimIndex) == nullptr) return;
  const int16_t layer = ExchExportOptions().layerMode == 3 ? TypeLayerEntry(kWinDimTypeLayer) : 0;
  Coord at{0.0, 0.0};
  CalcWinDimCoord(winDimIndex, 1, &at);
  PutDXFInsert(block, layer, at, -4, 0);
}

void PutDXFEntities() {
  BeginSection(MX_DXF_ENTITIES);
  SetDXFBlockMode(false);
  if (ExportGoesOn()) PutDXFGroupInserts();
  for (size_t t = 0; t < std::size(kExportTypes) && ExportGoesOn(); ++t) {
    const ExportType& et = kExportTypes[t];
    const int32_t count = GetElemCount(et.type, nullptr, false);
    for (int32_t i = 1; i <= count && ElementStep(); ++i) {
      const ElemHead* h = Exportable(et.type, i);
      if (h == nullptr) continue;
      if (et.type == kLabelType) {
        // A label of an element goes with its owner (inside the owner's block); the row draws the
        // free ones only.
        const auto* label = reinterpret_cast<const Label*>(h);
        if (label->ownerKind != 9 && label->owner > 0) continue;
      }
      const int16_t layer = ExportLayerOf(et, h->layer);
      if (et.type == kSymbType && PutTemplateObjectInsert(i, layer)) continue;
      if (et.blockName == kPartBlock || et.blockName == kExtSymBlock) {
        if (et.type == kRoomType && t < gBlockNumbers.size() && static_cast<size_t>(i) < gBlockNumbers[t].size() &&
            gSharedBlocks.count(gBlockNumbers[t][static_cast<size_t>(i)]) != 0) {
          // A room whose stamp is its part's shared block: the block holds the stamp alone, so the
          // room's polygon is drawn here, on the room's layer.
          SetDXFElemLayer(layer);
          SetDXFColourOverride(-1);
          DrawElem(kRoomType, i, kRoomFillPass);
        }
        // The symbol drawer inserts the element's block (PutDXFLibPartInsert) and writes the
        // attributes that follow it.
        DrwLibPartSymbol(LibKindOfType(et.type), i, 0, 0, 0, nullptr, nullptr, nullptr);
        continue;
      }
      const bool drawnDirectly = ExchExportOptions().libsOnly != 0;
      if (et.blockName != 0 && !drawnDirectly) {
        // The element's block, placed where its contents were drawn (base point and insertion point
        // at the origin).
        const int32_t block = t < gBlockNumbers.size() && static_cast<size_t>(i) < gBlockNumbers[t].size()
                                  ? gBlockNumbers[t][static_cast<size_t>(i)]
                                  : 0;
        if (block == 0) continue;
        DXFEntity ins;
        NewBlockInsert(&ins, layer, block < 0 ? -block : block);
        ins.u.insert.scale[0] = ins.u.insert.scale[1] = ins.u.insert.scale[2] = 1.0;
        if (gExportFuncs->ExchPrepareEntity != nullptr) gExportFuncs->ExchPrepareEntity(&ins.u);
        KeepExported(gExportFuncs->ExchAddEntity(&ins));
        continue;
      }
      SetDXFElemLayer(layer);
      SetDXFColourOverride(-1);
      DrawElem(et.type, i, et.arg);
    }
  }
  EndSection();
}

namespace {

constexpr int16_t kTemplateDamaged = -5059, kTemplateErrorsEnd = -5050;

}  // namespace

namespace {

constexpr int16_t kExportTitle = 75;
constexpr int16_t kExportPhaseText = 77;

// The progress window and the break section of one save or reading; a progress already shown (a
// longer run that saves or reads a drawing) gets the run as a part of its own.
class ExchangeProgress {
 public:
  ExchangeProgress(int16_t title, int32_t phases) : nested_(LongOpIsShown()) {
    if (nested_) {
      LongOpBeginSub(title, phases);
    } else {
      LongOpStart(title, phases, 600);
    }
    ClearInterrupted();
    BeginInterruptible(true);
  }
  ~ExchangeProgress() {
    EndInterruptible(false);
    ClearInterrupted();
    if (nested_) {
      LongOpEndSub();
    } else {
      LongOpStop();
    }
  }
  ExchangeProgress(const ExchangeProgress&) = delete;
  ExchangeProgress& operator=(const ExchangeProgress&) = delete;

 private:
  const bool nested_;
};

// The steps of the save's progress (its export weight): three for each library-part element, group
// and external symbol, and (unless only library parts become blocks) for each element of the block
// types, less one for each opening and window dimension, which go inside other blocks; one for each
// element drawn directly; 35 for the header and the tables.
int32_t ExportWeight() {
  auto n = [](ElemTypeCode type) { return std::max<int32_t>(GetElemCount(type, nullptr, false), 0); };
  int64_t s = n(kWindType) + n(kGroupType) + n(kDoorType) + n(kSymbType) + n(kRoomType) + n(kLightType) + n(kVirtSyType);
  if (ExchExportOptions().libsOnly == 0) {
    for (const ElemTypeCode type : {kCeilType, kWallType, kAngDimType, kOldRoofType, kHatchType, kElDimType, kNewRoofType,
                                    kWinDimType, kColuType, kLevDimType, kRadDimType, kLabelType, kDimType, kCutPlaneType}) {
      s += n(type);
    }
  }
  const int64_t weight = 3 * s - n(kWindType) - n(kDoorType) - n(kWinDimType) + n(kCircType) + n(kWordType) +
                         n(kSplineType) + n(kLineType) + n(kHotType) + n(kArcType) + 35;
  return static_cast<int32_t>(std::clamp<int64_t>(weight, 0, INT32_MAX));
}

}  // namespace

int16_t ExportDXFDWG(const ExchAddOnCall* call) {
  if (call == nullptr || call->getExported == nullptr || call->setImported == nullptr) return kExchFailed;
  const bool dwg = call->kind == 61;
  // The user confirms the options first; a cancel calls nothing of the add-on.
  if (!AskDXFExportOptions(call->document, dwg)) return kExchCancelled;
  DXFExchFuncs funcs;
  std::memset(&funcs, 0, sizeof funcs);
  int16_t r = call->getExported(&funcs);
  if (r == 0) {
    DXFExchFuncs empty;
    std::memset(&empty, 0, sizeof empty);
    r = call->setImported(&empty);
  }
  if (r != 0) return r;
  uint8_t& target = gDrawTarget();
  const uint8_t savedTarget = target;
  target = kTargetExport;
  gWithoutTemplate = false;
  // The user may stop the save: the writers poll for a break after each element. With the template
  // the add-on's reading of it is a phase of its own.
  std::optional<ExchangeProgress> progress;
  progress.emplace(kExportTitle, TemplateInUse() ? 2 : 1);
  r = BeginDXFExport(&funcs, call->document, dwg);
  // A template the add-on could not use (-5059 damaged, -5050 ... -5058 not read): the user may save
  // without it; the add-on's begun run is ended first and a new one begun.
  if (r >= kTemplateDamaged && r <= kTemplateErrorsEnd && TemplateAsked()) {
    if (AskCaution258(r == kTemplateDamaged)) {
      EndDXFExport();
      gWithoutTemplate = true;
      r = BeginDXFExport(&funcs, call->document, dwg);
    } else {
      r = kExchCancelled;
    }
  }
  if (r == 0) {
    LongOpNextPhase(kExportPhaseText, ExportWeight());
    PutDXFHeader();
    PutDXFTables();
    if (dwg) {
      PutDXFEntities();
      PutDXFBlocks();
    } else {
      PutDXFBlocks();
      PutDXFEntities();
    }
    r = DXFRunResult();
  }
  const int16_t end = EndDXFExport();
  if (r == 0) r = end;
  if (r == 0 && IsInterrupted()) r = kInterruptedRun;
  progress.reset();
  target = savedTarget;
  gExportFuncs = nullptr;
  gWithoutTemplate = false;
  if (funcs.ExchFinish != nullptr) r = funcs.ExchFinish(call->document, 0, r);
  return r;
}

// ---- reading ----

namespace {

// The reading's state: layers and line types by name as the import gave them, the line type of the
// entities that follow, and whether a block is being defined (its items then go into the block's
// symbol, on layer 1, in block coordinates).
struct DXFReading {
  std::unordered_map<std::string, int16_t> layers, lineTypes;
  int16_t lineType = 1;
  bool inBlock = false;
  int16_t fontNumber = 1;
  int32_t openGroups = 0;  // group begins of resolved inserts not ended yet
  // Read as a part's drawing (into the part editor's symbol): the plan's layers, line types, views
  // and groups are left alone, every entity goes on layer 1 in solid lines and the blocks' entities
  // are drawn where they are inserted.
  bool asPart = false;
};
DXFReading* gReading = nullptr;

// The reading's progress window (its title, one phase for the drawing and one before it for the
// blocks made parts) and its user break: every entity the add-on hands over first polls for a break,
// which ends the reading as a cancel does (the entities read so far stay).
constexpr int16_t kReadTitle = 78;
constexpr int16_t kReadBroken = kExchCancelled;

bool ReadGoesOn() {
  LongOpAddValue(1);
  return !CheckInterrupt(false);
}

template <auto F>
struct Polled;
template <typename... A, int16_t (*F)(A...)>
struct Polled<F> {
  static int16_t Call(A... a) { return ReadGoesOn() ? F(a...) : kReadBroken; }
};



Coord ModelPoint(const double p[3]) { return Coord{p[0] * gReadUnit, p[1] * gReadUnit}; }

bool AllFinite(const double* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

// The pen of a DXF colour: by layer, by block and the drawing colour (7) draw with pen 1.
uint8_t PenOf(int16_t colour) { return static_cast<uint8_t>(colour >= 1 && colour <= 99 && colour != 7 ? colour : 1); }

std::string NameOf(const char* name) { return std::string(name != nullptr ? name : "", name != nullptr ? strnlen(name, 255) : 0); }

// The plan layer of a layer name (a name the layer table did not list is added); 1 inside a block.
int16_t LayerOf(const char* name) {
  if (gReading->inBlock || gReading->asPart) return 1;
  const std::string key = NameOf(name);
  const auto it = gReading->layers.find(key);
  if (it != gReading->layers.end()) return it->second;
  const int16_t layer = std::max<int16_t>(GetImportLayer(key.c_str(), 0), 1);
  gReading->layers.emplace(key, layer);
  return layer;
}

int16_t ReadLayer(const char* name, int16_t, int32_t flags) {
  ++gImportCounts.layers;
  if (gReading->asPart) return 0;
  const std::string key = NameOf(name);
  gReading->layers[key] = std::max<int16_t>(GetImportLayer(key.c_str(), static_cast<int16_t>(flags & 3)), 1);
  return 0;
}

int16_t ReadLineType(const char* name, int32_t count, const double* dashes) {
  if (dashes == nullptr || count < 1 || count > 64 || gReading->asPart) return 0;
  // Dash lengths are drawing units: model metres on the plan.
  const int16_t index = GetImportLineType(name, count, dashes, gReadUnit);
  gReading->lineTypes[NameOf(name)] = std::max<int16_t>(index, 1);
  return 0;
}

int16_t ReadEntityLineType(const char* name) {
  const auto it = gReading->lineTypes.find(NameOf(name));
  gReading->lineType = it != gReading->lineTypes.end() ? it->second : 1;
  return 0;
}

int16_t AddLine(uint8_t pen, int16_t layer, Coord a, Coord b) {
  const int16_t r = Out2DLine(pen, gReading->lineType, layer, a.x, a.y, b.x, b.y);
  if (r == 0) ++gImportCounts.lines;
  return r;
}

int16_t ReadLine(const char* layer, int16_t colour, const double p1[3], const double p2[3]) {
  if (!AllFinite(p1, 2) || !AllFinite(p2, 2)) return 0;
  return AddLine(PenOf(colour), LayerOf(layer), ModelPoint(p1), ModelPoint(p2));
}

int16_t ReadArc(const char* layer, int16_t colour, const double c[3], double radius, double beg, double end, int16_t full) {
  if (!AllFinite(c, 2) || !std::isfinite(radius) || !std::isfinite(beg) || !std::isfinite(end) || !(radius > 0.0)) return 0;
  const Coord centre = ModelPoint(c);
  const double r = radius * gReadUnit;
  if (full != 0) {
    const int16_t err = Out2DCircle(PenOf(colour), gReading->lineType, LayerOf(layer), centre.x, centre.y, r);
    if (err == 0) ++gImportCounts.circles;
    return err;
  }
  const Coord from{centre.x + r * std::cos(beg), centre.y + r * std::sin(beg)};
  const Coord to{centre.x + r * std::cos(end), centre.y + r * std::sin(end)};
  const int16_t err = Out2DArc(PenOf(colour), gReading->lineType, LayerOf(layer), centre.x, centre.y, from, to);
  if (err == 0) ++gImportCounts.arcs;
  return err;
}

// A polyline as lines and arcs, one per segment.
int16_t ReadPolyline(const char* layerName, int16_t colour, int32_t n, const double* xyb, int16_t closed) {
  if (xyb == nullptr || n < 2) return 0;
  const uint8_t pen = PenOf(colour);
  const int16_t layer = LayerOf(layerName);
  const int32_t segments = closed != 0 ? n : n - 1;
  for (int32_t i = 0; i < segments; ++i) {
    const double* p = xyb + 3 * i;
    const double* q = xyb + 3 * ((i + 1) % n);
    if (!AllFinite(p, 3) || !AllFinite(q, 2)) continue;
    const Coord a{p[0] * gReadUnit, p[1] * gReadUnit}, b{q[0] * gReadUnit, q[1] * gReadUnit};
    const double bulge = p[2];
    if (std::fabs(bulge) < 1e-9) {
      if (const int16_t r = AddLine(pen, layer, a, b); r != 0) return r;
      continue;
    }
    // The arc through a and b whose angle is 4 atan(bulge), counter-clockwise for a positive bulge.
    const double angle = 4.0 * std::atan(bulge);
    const double dx = b.x - a.x, dy = b.y - a.y, chord = std::hypot(dx, dy);
    if (chord < 1e-12) continue;
    const double radius = chord / (2.0 * std::sin(std::fabs(angle) / 2.0));
    const double towards = std::sqrt(std::max(0.0, radius * radius - chord * chord / 4.0)) * (std::fabs(angle) > kExchPi ? -1.0 : 1.0);
    const double side = angle > 0.0 ? 1.0 : -1.0;
    const Coord centre{(a.x + b.x) / 2.0 - side * towards * dy / chord, (a.y + b.y) / 2.0 + side * towards * dx / chord};
    const bool ccw = angle > 0.0;
    const int16_t r = Out2DArc(pen, gReading->lineType, layer, centre.x, centre.y, ccw ? a : b, ccw ? b : a);
    if (r != 0) return r;
    ++gImportCounts.arcs;
  }
  return 0;
}

// The anchor of a text read: the left end of its base line.
constexpr uint8_t kTextAnchor = 7;

int16_t ReadText(const char* layer, int16_t colour, const double ins[3], double height, double rotation, const char* text) {
  if (text == nullptr || text[0] == '\0' || !AllFinite(ins, 2) || !std::isfinite(height) || !std::isfinite(rotation)) return 0;
  const std::string chars(text, strnlen(text, 255));
  const double size = std::clamp(height * gReadUnit / PaperFactor(), 0.1, 1000.0);  // paper millimetres
  double angle = std::fmod(rotation, 2.0 * kExchPi);
  if (angle < 0.0) angle += 2.0 * kExchPi;
  const Coord at = ModelPoint(ins);
  const int16_t r = Out2DText(PenOf(colour), LayerOf(layer), kTextAnchor, 0, 0, gReading->fontNumber, at.x, at.y, size,
                              size * 0.6 * static_cast<double>(chars.size()), angle, kExchPi / 2.0, chars.c_str(), 1);
  if (r == 0) ++gImportCounts.texts;
  return r;
}

// The entities an insert of the drawing places (a block not taken as a part) form one group named
// after the block; inserts inside it join that group.
int16_t ReadInsert(const char* block, int16_t depth) {
  if (depth == 1) ++gImportCounts.inserts;
  if (gReading->inBlock || gReading->asPart) return 0;
  const int32_t info[14] = {};
  const int16_t r = BeginOut2DGroup(block, "", info);
  if (r == 0) ++gReading->openGroups;
  return r;
}

// An external reference becomes a group named after its block whose information holds where it is
// placed and the drawing it references, with a hotspot at its insertion point as the group's member
// the plan shows and moves (the moves keep the information in step). Saved again, the group is the
// reference again. Inside a block being made a part, or with no path, it places nothing.
int16_t ReadXRefInsert(const char* layer, int16_t colour, const char* block, const char* path, const double ins[3],
                       double sx, double sy, double rotation) {
  if (gReading->inBlock || gReading->asPart || path == nullptr || path[0] == '\0' || !AllFinite(ins, 3) || !std::isfinite(sx) ||
      !std::isfinite(sy) || !std::isfinite(rotation)) {
    return 0;
  }
  const Coord at = ModelPoint(ins);
  double angle = std::fmod(rotation, 2.0 * kExchPi);
  if (angle < 0.0) angle += 2.0 * kExchPi;
  const double ref[7] = {at.x, at.y, ins[2] * gReadUnit, sx * sy < 0.0 ? -1.0 : 1.0, angle, std::fabs(sx), std::fabs(sy)};
  int32_t info[14];
  static_assert(sizeof info == sizeof ref && sizeof ref == kDXFGroupRefBytes);
  std::memcpy(info, ref, sizeof info);
  char text[256] = "";
  std::memcpy(text, path, strnlen(path, sizeof text - 1));
  int16_t r = BeginOut2DGroup(block, text, info);
  if (r != 0) return r;
  r = Out2DHotspot(PenOf(colour), LayerOf(layer), at.x, at.y);
  EndOut2DGroup();
  if (r == 0) ++gImportCounts.inserts;
  return r;
}

int16_t ReadInsertEnd(const char*, int16_t) {
  if (gReading->inBlock || gReading->asPart || gReading->openGroups == 0) return 0;
  EndOut2DGroup();
  --gReading->openGroups;
  return 0;
}

// Blocks become object parts: the folder is chosen once, before the first block. With the reading
// option that draws the blocks (or a cancelled folder choice) the add-on places the blocks' entities,
// one group per insert.
int16_t ReadBeginBlocks() {
  if (gReadOpts.firstChoice == 1 || gReading->asPart) return -1;
  return ChooseImportLibFolder() == 0 ? 0 : -1;
}

int16_t ReadBeginBlock(const char*) {
  const int16_t r = BeginImportPart();
  gReading->inBlock = r == 0;
  return r == 0 ? 0 : kExchFailed;
}

int16_t ReadAttribDef(const char* layer, int16_t colour, const char* tag, const char* prompt, const char* value,
                      const double ins[3], double height, double rotation, int16_t invisible) {
  if (!gReading->inBlock || !AllFinite(ins, 2) || !std::isfinite(height) || !std::isfinite(rotation)) return 0;
  // Attribute definitions that are no parameters: left out, or drawn as texts of their default
  // value or their tag.
  const DXFImportOptions& io = gReadOpts;
  if (io.firstChoice == 2) {
    if (io.secondChoice == 1) return 0;
    const char* shown = io.secondChoice == 4 ? tag : value;
    return ReadText(layer, colour, ins, height, rotation, shown != nullptr ? shown : "");
  }
  const Coord at = ModelPoint(ins);
  const double size = std::max(height * gReadUnit, 0.0001);
  const int16_t r = AddImportPartText(PenOf(colour), kTextAnchor, 0, gReading->fontNumber, at.x, at.y, size, rotation,
                                      0.0, tag, prompt, value, invisible != 0);
  return r == 0 ? 0 : kExchFailed;
}

int16_t ReadEndBlock(const char* name) {
  gReading->inBlock = false;
  return SaveImportPart(name) == 0 ? 0 : kExchFailed;
}

// The blocks are parts now: the drawing's own entities are the reading's next phase.
int16_t ReadEndBlocks() {
  const int16_t r = EndImportParts();
  LongOpNextPhase(kReadTitle, 0);
  return r;
}

int16_t ReadPlaceBlock(const char* layer, int16_t colour, const char* block, const double ins[3], double sx, double sy,
                       double rotation, int32_t count, const char* const* values) {
  if (gReading->asPart) return 0;
  if (!AllFinite(ins, 2) || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(rotation)) return 0;
  char title[32] = "";
  if (block != nullptr) std::memcpy(title, block, strnlen(block, 31));
  const int32_t part = FindLibPartByName(title, 3, false);
  if (part <= 0) return 0;
  // The object takes the part's size times the insert's scales; a negative product mirrors it.
  char name[256] = "";
  int16_t type = 0;
  double a = 0.0, b = 0.0;
  GetLibPartParByIndex(part, 1, name, &type, &a, nullptr, nullptr);
  GetLibPartParByIndex(part, 2, name, &type, &b, nullptr, nullptr);
  const bool mirrored = sx * sy < 0.0;
  const Coord at = ModelPoint(ins);
  // A mirrored insert is the part mirrored in x and turned by pi more.
  const double angle = mirrored ? rotation + kExchPi : rotation;
  const int16_t r = PlaceImportObject(PenOf(colour), LayerOf(layer), title, at.x, at.y, angle, 0.0,
                                      (mirrored ? -1.0 : 1.0) * std::fabs(a * sx), std::fabs(b * sy), count, values);
  return r == 0 || r == kExchFailed ? 0 : r;
}

int16_t ReadView(const char* name, double x1, double y1, double x2, double y2) {
  if (gReading->asPart) return 0;
  const double u = gReadUnit;
  return AddImportView(name, x1 * u, y1 * u, x2 * u, y2 * u) == 0 ? 0 : -108;
}

int16_t FetchFuncs(const ExchAddOnCall* call, DXFExchFuncs* funcs) {
  if (call == nullptr || call->getExported == nullptr || call->setImported == nullptr) return kExchFailed;
  std::memset(funcs, 0, sizeof *funcs);
  int16_t r = call->getExported(funcs);
  if (r == 0) {
    DXFExchFuncs empty;
    std::memset(&empty, 0, sizeof empty);
    r = call->setImported(&empty);
  }
  if (r == 0 && (funcs->ExchReadBegin == nullptr || funcs->ExchReadSetTable == nullptr ||
                 funcs->ExchReadConvert == nullptr || funcs->ExchReadEnd == nullptr))
    r = kExchFailed;
  return r;
}

// Hands the add-on the reading table and lets it convert the file it read: its entities go to the
// drawing context open (a new plan's, or the part editor's symbol when read as a part).
int16_t ReadDXFEntities(const DXFExchFuncs& funcs, bool asPart) {
  DXFReading reading;
  reading.asPart = asPart;
  // The texts take the first installed font family after the system font, else the system font.
  reading.fontNumber = CountInstalledFonts() > 0 ? InstalledFontId(1) : 1;
  for (int16_t slot = 1; slot <= CountInstalledFonts(); ++slot) {
    if (InstalledFontId(slot) >= 1) {
      reading.fontNumber = InstalledFontId(slot);
      break;
    }
  }
  gReading = &reading;
  DXFReadTable table{};
  table.ReadLayer = Polled<ReadLayer>::Call;
  table.ReadLine = Polled<ReadLine>::Call;
  table.ReadArc = Polled<ReadArc>::Call;
  table.ReadPolyline = Polled<ReadPolyline>::Call;
  table.ReadText = Polled<ReadText>::Call;
  table.ReadInsert = Polled<ReadInsert>::Call;
  table.tableSize = static_cast<int32_t>(sizeof table);
  table.ReadLineType = Polled<ReadLineType>::Call;
  table.ReadEntityLineType = ReadEntityLineType;
  table.ReadBeginBlocks = ReadBeginBlocks;
  table.ReadBeginBlock = ReadBeginBlock;
  table.ReadAttribDef = Polled<ReadAttribDef>::Call;
  table.ReadEndBlock = ReadEndBlock;
  table.ReadEndBlocks = ReadEndBlocks;
  table.ReadPlaceBlock = Polled<ReadPlaceBlock>::Call;
  table.ReadView = Polled<ReadView>::Call;
  table.ReadInsertEnd = ReadInsertEnd;
  table.ReadXRefInsert = Polled<ReadXRefInsert>::Call;
  int16_t r = funcs.ExchReadSetTable(&table);
  if (r == 0) {
    LongOpNextPhase(kReadTitle, 0);
    r = funcs.ExchReadConvert();
  }
  // A block left open by a failed reading is dropped; the context is in element mode again.
  if (reading.inBlock) SaveImportPart(nullptr);
  for (; reading.openGroups > 0; --reading.openGroups) EndOut2DGroup();
  gReading = nullptr;
  return r;
}

}  // namespace

const DXFImportCounts& LastDXFImportCounts() { return gImportCounts; }

int16_t ImportDXFDWG(const ExchAddOnCall* call) {
  // The drawing is read into a new plan by the drawing import, which runs this service.
  if (!DrawingImportOpen() || call == nullptr) return kExchFailed;
  if (!AskDXFImportOptions(call->document, call->kind == 61)) return kExchCancelled;
  // The reading's options, kept for the run (the new plan it opens resets the records).
  gReadOpts = ExchImportOptions();
  const DXFImportOptions& io = gReadOpts;
  gReadUnit = io.unit.unitSize > 0.0 && std::isfinite(io.unit.unitSize) ? io.unit.unitSize : 1.0;
  DXFExchFuncs funcs;
  int16_t r = FetchFuncs(call, &funcs);
  if (r != 0) return r;
  gImportCounts = DXFImportCounts{};
  // Blocks drawn where they are inserted: one phase; blocks made parts: theirs first.
  const ExchangeProgress progress(kReadTitle, io.firstChoice == 1 ? 1 : 2);
  // The add-on reads and checks the whole file before the open plan is touched: a damaged file
  // leaves it as it was.
  r = funcs.ExchReadBegin(call->document, call->kind == 61 ? 1 : 0);
  if (r == 0) r = OpenImportPlan();
  if (r == 0) r = ReadDXFEntities(funcs, false);
  const int16_t end = funcs.ExchReadEnd();
  return r != 0 ? r : end;
}

// The drawing read into the part editor (its Open of a DXF or DWG file): after the options, the
// add-on reads and checks the whole file, then its entities, the blocks' drawn where they are
// inserted, go into the drawing context the editor's import opened, which becomes the part's 2D
// symbol. In model metres by the options' unit; nothing of the plan changes.
int16_t ReadDXFDWGModel(const ExchAddOnCall* call) {
  if (call == nullptr) return kExchFailed;
  if (!AskDXFModelOptions(call->document, call->kind == 61)) return kExchCancelled;
  const DXFModelOptions& mo = ExchModelOptions();
  gReadUnit = mo.unit.unitSize > 0.0 && std::isfinite(mo.unit.unitSize) ? mo.unit.unitSize : 1.0;
  gReadOpts = DXFImportOptions{};
  DXFExchFuncs funcs;
  int16_t r = FetchFuncs(call, &funcs);
  if (r != 0) return r;
  gImportCounts = DXFImportCounts{};
  const ExchangeProgress progress(kReadTitle, 2);
  r = funcs.ExchReadBegin(call->document, call->kind == 61 ? 1 : 0);
  if (r == 0) r = ReadDXFEntities(funcs, true);
  const int16_t end = funcs.ExchReadEnd();
  return r != 0 ? r : end;
}
