#include "addons/addon_services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "addons/addon_manager.h"
#include "addons/figure_services.h"
#include "addons/model_interface.h"
#include "addons/service_entries.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/file_layer.h"
#include "base/memory_blocks.h"
#include "base/story_lookups.h"
#include "base/text_measure.h"
#include "database/edit_rights.h"
#include "database/groups.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_utils.h"
#include "edit/split_at_point.h"
#include "geom/elem_extents.h"
#include "M/model_facades.h"
#include "M/store/body_ranges.h"
#include "M/store/env_record.h"
#include "M/store/model_lights.h"
#include "M/store/model_store.h"
#include "murvidax_addon.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "planfile/plan_new.h"
#include "database/change_notify.h"
#include "tools/input_feedback.h"
#include "tools/marquee_services.h"
#include "settings/dialogs/settings_pickup.h"
#include "shell/menu_state.h"
#include "shell/point_input.h"
#include "tools/input_feedback.h"
#include "tools/input_services.h"
#include "tools/tool_dispatch.h"
#include "windows/info_box.h"
#include "windows/palettes.h"
#include "windows/toolbox_pal.h"
#include "windows/view_contexts.h"
#include "windows/window_list.h"
#include "base/core_hooks.h"
#include "tools/line_services.h"
#include "tools/tool_records.h"

namespace {

constexpr int16_t kChangeCmd = 1050;
constexpr int16_t kServicePlanKind = 20;
constexpr int32_t kMaxApiData = 16 * 1024 * 1024;
constexpr int16_t kUnsupported = MX_API_UNSUPPORTED;

// The table's state: the open change, the selection walk (a full entry index) and its restart mark.
bool gChangeOpen = false;
int32_t gWalkPos = 0;
void** gDataHandle = nullptr;

// The host table of an API type (0 none).
ElemTypeCode HostType(int32_t apiType) {
  static const ElemTypeCode kTypes[27] = {0,           kWallType,    kColuType,   kWindType,  kDoorType,  kSymbType,
                                          kLightType,  kCeilType,    kOldRoofType, kNewRoofType, kDimType, kRadDimType,
                                          kLevDimType, kElDimType,   kAngDimType, kWordType,  kLabelType, kRoomType,
                                          kHatchType,  kLineType,    kArcType,    kCircType,  kSplineType, kHotType,
                                          0,           kCameraType,  kGroupType};
  return apiType >= 1 && apiType <= 26 ? kTypes[apiType] : 0;
}

// The size of an API type's record (0 for a type the element services do not read or make).
int32_t ApiRecordSize(int32_t apiType) {
  switch (apiType) {
    case MX_API_SLAB: return sizeof(ApiSlab);
    case MX_API_TEXT: return sizeof(ApiText);
    case MX_API_FILL: return sizeof(ApiFill);
    case MX_API_LINE: return sizeof(ApiLine);
    case MX_API_ARC: return sizeof(ApiArc);
    case MX_API_CIRCLE: return sizeof(ApiCircle);
    case MX_API_HOTSPOT: return sizeof(ApiHotspot);
    case MX_API_GROUP: return sizeof(ApiGroup);
    default: return 0;
  }
}

bool Finite(const ApiCoord& c) { return std::isfinite(c.x) && std::isfinite(c.y); }

// ---- Information ----

int16_t ApiStoryInfoOf(ApiStoryInfo* info) {
  if (info == nullptr) return MX_API_NULL;
  const StoryInfo& s = PlanStoryInfo();
  *info = ApiStoryInfo{s.first, s.last, s.current};
  return 0;
}

int16_t ApiUnsupportedOf(void* p) { return p == nullptr ? MX_API_NULL : kUnsupported; }

int16_t ApiCountsOf(ApiCounts* counts) {
  if (counts == nullptr) return MX_API_NULL;
  std::memset(counts, 0, sizeof *counts);
  for (int32_t t = 1; t <= 26; ++t) {
    const ElemTypeCode type = HostType(t);
    if (type != 0) counts->count[t - 1] = std::max(0, GetElemCount(type, nullptr, true));
  }
  return 0;
}

// The selected-part code of a selection item kind.
int32_t PartCode(uint8_t kind) {
  static const int8_t kCodes[57] = {
      0,  1,  2,  3,  8,  9,  44, 10, 11, 41, 12, 14, 15, 0,  0,  16, 17, 18, 31, 26, 21, 5,  32, 33, 0,  34, 35, 36, 37,
      38, 39, 0,  42, 30, 0,  23, 0,  43, 45, 13, 28, 0,  0,  0,  40, 0,  25, 29, 19, 20, 24, 0,  7,  22, 27, 4,  6};
  return kind < 57 ? kCodes[kind] : 0;
}

int16_t ApiSelectionOf(ApiSelection* sel) {
  if (sel == nullptr) return MX_API_NULL;
  std::memset(sel, 0, sizeof *sel);
  int32_t editable = 0;
  const int32_t used = CountSelEntries(&editable);
  if (used > 0) {
    sel->kind = 1;
    sel->count = used;
    sel->editable = editable;
    gWalkPos = 0;
    return 0;
  }
  // Without a selection, the plan window's marquee when the plan is in front and the marquee is
  // drawn (not being input): a polygon (its points in a block of the add-on's), a rectangle, or a
  // rotated rectangle (its box in the turned frame and the turn).
  const MarqueeRec& m = CurMarquee();
  if (FrontWinKind() != kServicePlanKind || m.area.empty != 0 || !IsMarqueeEnabled()) return 0;
  const AreaShape& a = m.area;
  if (a.kind == 0) {
    // The points handle is the tools' own: its size must hold the count it claims.
    const int32_t n = a.count;
    if (n < 3 || n > INT32_MAX / static_cast<int32_t>(sizeof(ApiCoord)) || a.points == nullptr ||
        tb::GetHandleSize(a.points) < static_cast<tb::Size>(n) * static_cast<tb::Size>(sizeof(Coord))) {
      return 0;
    }
    tb::Ptr block = NewBlock(n * static_cast<int32_t>(sizeof(ApiCoord)));
    if (block == nullptr) return MX_API_NO_MEMORY;
    const Coord* pts = reinterpret_cast<const Coord*>(*a.points);
    ApiCoord* out = reinterpret_cast<ApiCoord*>(block);
    for (int32_t i = 0; i < n; ++i) out[i] = ApiCoord{pts[i].x, pts[i].y};
    sel->kind = 2;
    sel->points = n;
    sel->u.polygon = out;
  } else if (a.kind == 1 || a.kind == 2) {
    sel->kind = a.kind == 1 ? 3 : 4;
    sel->u.corners[0] = ApiCoord{a.box.xMin, a.box.yMin};
    sel->u.corners[1] = ApiCoord{a.box.xMax, a.box.yMax};
    if (a.kind == 2) std::memcpy(sel->rotation, &a.angle, sizeof sel->rotation);
  }
  return 0;
}

int16_t ApiStoryOf(ApiStory* story) {
  if (story == nullptr) return MX_API_NULL;
  const int16_t n = story->story;
  const StoryInfo& s = PlanStoryInfo();
  if (n < s.first || n > s.last) return MX_API_RANGE;
  std::memset(story, 0, sizeof *story);
  story->story = static_cast<int16_t>(n - s.first);
  char name[256] = "", number[64] = "";
  GetStoryName(n, name, number);
  std::snprintf(story->name, sizeof story->name, "%s", name);
  story->level = GetStoryLevel(n);
  return 0;
}

int16_t ApiAttrOf(ApiAttr* attr) {
  if (attr == nullptr) return MX_API_NULL;
  if (attr->type != 1) return MX_API_NO_TYPE;
  const int16_t index = attr->index;
  const auto* pen = reinterpret_cast<const PenRec*>(GetAttrRec(kAttrPen, index));
  if (pen == nullptr) return MX_API_RANGE;
  std::memset(attr, 0, sizeof *attr);
  attr->type = 1;
  attr->size = sizeof *attr;
  std::snprintf(attr->name, sizeof attr->name, "%.31s", pen->head.name);
  attr->index = index;
  attr->flags = pen->head.flags;
  std::memcpy(attr->rgb, pen->rgb, sizeof attr->rgb);
  attr->width = pen->width;
  return 0;
}

int16_t ApiBeginChange() {
  if (gChangeOpen) return MX_API_NO_CHANGE;
  BegUndoStep(kChangeCmd);
  gChangeOpen = true;
  return 0;
}

int16_t ApiEndChange() {
  if (!gChangeOpen) return MX_API_NO_CHANGE;
  EndUndoStep(kChangeCmd);
  gChangeOpen = false;
  return 0;
}

int16_t ApiNextSelItem(ApiSelItem* item, int16_t editableOnly) {
  if (item == nullptr) return MX_API_NULL;
  const int32_t pos = NextSelInd(gWalkPos + 1, editableOnly != 0);
  SelItem entry{};
  if (pos <= 0 || !GetSelItem(pos, &entry)) {
    gWalkPos = 0;
    return MX_API_NO_MORE;
  }
  std::memset(item, 0, sizeof *item);
  item->part = PartCode(entry.kind);
  item->index = entry.index;
  item->entryWord = entry.part;
  item->entryByte = entry.inHole;
  gWalkPos = pos;
  return 0;
}

int16_t ApiPutData(const void* data, int32_t length) {
  if (gDataHandle == nullptr) return kUnsupported;
  auto h = static_cast<tb::Handle>(*gDataHandle);
  if (length <= 0) {
    if (h != nullptr) tb::DisposeHandle(h);
    *gDataHandle = nullptr;
    return MX_API_DATA_REMOVED;
  }
  if (data == nullptr) return MX_API_NULL;
  if (length > kMaxApiData) return MX_API_SYS_NO_MEMORY;
  if (h == nullptr) {
    h = tb::NewHandle(length);
  } else {
    tb::SetHandleSize(h, length);
    if (tb::GetHandleSize(h) != length) return MX_API_SYS_NO_MEMORY;
  }
  if (h == nullptr || *h == nullptr) return MX_API_SYS_NO_MEMORY;
  std::memcpy(*h, data, static_cast<size_t>(length));
  *gDataHandle = h;
  return 0;
}

// ---- Elements ----

// The element id text of the records that have one (all at offset 48 after the two id words).
constexpr size_t kIdTextAt = 48;
bool HasIdText(int32_t apiType) {
  return apiType == MX_API_SLAB || apiType == MX_API_FILL || apiType == MX_API_LINE || apiType == MX_API_ARC ||
         apiType == MX_API_CIRCLE;
}

void FillHead(ApiElemHead* out, int32_t apiType, int32_t index, const ElemHead& h) {
  const int32_t size = ApiRecordSize(apiType);
  std::memset(out, 0, static_cast<size_t>(size));
  out->type = apiType;
  out->size = size;
  out->status = 1;
  out->layer = h.layer;
  out->story = h.story;
  out->unId = h.unId;
  out->group = h.group;
  out->topGroup = h.topGroup;
  out->index = index;
  if (HasIdText(apiType)) {
    std::memcpy(out->idText, reinterpret_cast<const char*>(&h) + kIdTextAt, sizeof out->idText);
    out->idText[sizeof out->idText - 1] = '\0';
  }
}

void FillPolyRef(ApiPolyRef* out, const PolySubRec& p, bool fill) {
  out->memo = p.poly;
  out->contourPen = fill ? p.pen2 : p.pen;
  out->fillPen = fill ? p.pen : p.pen;
  out->one8 = 1;
  out->fillIndex = p.fill;
  out->one12 = 1;
  out->points = p.pointCount;
  out->ends = p.contourCount;
  out->arcs = p.arcCount;
}

double ApiModelPerMM();

// A text element into the add-on's record: its sizes back in model units at the plan's scale, its
// characters (lines ending in CR, as stored) in a new block ending in a zero, which the add-on hands
// back with DisposeBlock. -108 when the block cannot be had (the record then has no text).
int16_t ReadApiText(const Word& w, ApiText* out) {
  const double perMM = ApiModelPerMM();
  out->anchor = ApiCoord{w.anchor.x, w.anchor.y};
  out->width = w.blockWidth * perMM;
  out->charHeight = w.textSize * perMM;
  out->spacing = w.spacing;
  out->angle = w.angle;
  out->slant = w.slant;
  out->font = w.font;
  out->justify = w.just;
  out->lines = w.lineCount;
  out->byLines = w.byte124 != 0 ? 1 : 0;
  out->face = w.face;
  out->anchorPos = w.anchorCode >= 1 && w.anchorCode <= 9 ? w.anchorCode : 1;
  out->text = nullptr;
  const char* chars = GetTextMemoStr(w.text);
  const int32_t length = chars != nullptr ? std::max(0, GetTextMemoLength(w.text)) : 0;
  tb::Ptr block = NewBlock(length + 1);
  if (block == nullptr) return MX_API_SYS_NO_MEMORY;
  if (length > 0) std::memcpy(block, chars, static_cast<size_t>(length));
  block[length] = '\0';
  out->text = block;
  return 0;
}

// Checks the record's head: null 3, a type without host table 1, a size short of the type's record
// or a type the services do not serve 1 or 2, an index outside the table 2. The host type on success.
int16_t CheckElemArg(const ApiElemHead* rec, bool indexed, ElemTypeCode* type) {
  if (rec == nullptr) return MX_API_NULL;
  *type = HostType(rec->type);
  const int32_t size = ApiRecordSize(rec->type);
  if (*type == 0 || size == 0) return MX_API_NO_TYPE;
  if (rec->size < size) return MX_API_RANGE;
  if (indexed && (rec->index < 1 || rec->index > GetElemCount(*type, nullptr, false))) return MX_API_RANGE;
  return 0;
}

int16_t ApiGetElem(ApiElemHead* rec) {
  ElemTypeCode type = 0;
  if (const int16_t err = CheckElemArg(rec, true, &type); err != 0) return err;
  const int32_t index = rec->index;
  const int32_t apiType = rec->type;
  const ElemHead* h = GetElemRec(type, index);
  if (h == nullptr || h->state <= 0) return MX_API_DELETED;
  FillHead(rec, apiType, index, *h);
  switch (apiType) {
    case MX_API_SLAB: {
      const auto* c = reinterpret_cast<const Ceil*>(h);
      auto* out = reinterpret_cast<ApiSlab*>(rec);
      FillPolyRef(&out->poly, c->poly, false);
      out->thickness = c->thick;
      out->topOffset = c->elev;
      out->showAll = c->bytes178[0];
      out->showAbove = c->bytes178[1];
      out->showBelow = c->bytes178[2];
      return 0;
    }
    case MX_API_TEXT: return ReadApiText(*reinterpret_cast<const Word*>(h), reinterpret_cast<ApiText*>(rec));
    case MX_API_FILL: FillPolyRef(&reinterpret_cast<ApiFill*>(rec)->poly, reinterpret_cast<const Hatch*>(h)->poly, true); return 0;
    case MX_API_LINE: {
      const auto* l = reinterpret_cast<const Line*>(h);
      auto* out = reinterpret_cast<ApiLine*>(rec);
      out->head.lineType = l->lineType;
      out->begin = ApiCoord{l->beg.x, l->beg.y};
      out->end = ApiCoord{l->end.x, l->end.y};
      return 0;
    }
    case MX_API_ARC:
    case MX_API_CIRCLE: {
      const auto* a = reinterpret_cast<const Arc*>(h);
      rec->lineType = a->lineType;
      if (apiType == MX_API_ARC) {
        auto* out = reinterpret_cast<ApiArc*>(rec);
        out->centre = ApiCoord{a->centre.x, a->centre.y};
        out->radius = a->radius, out->axisAngle = a->axisAngle, out->axisRatio = a->axisRatio;
        out->begAngle = a->begAng, out->endAngle = a->endAng;
      } else {
        auto* out = reinterpret_cast<ApiCircle*>(rec);
        out->centre = ApiCoord{a->centre.x, a->centre.y};
        out->radius = a->radius, out->axisAngle = a->axisAngle, out->axisRatio = a->axisRatio;
      }
      return 0;
    }
    case MX_API_HOTSPOT: {
      const auto* hot = reinterpret_cast<const Hot*>(h);
      reinterpret_cast<ApiHotspot*>(rec)->pos = ApiCoord{hot->pt.x, hot->pt.y};
      return 0;
    }
    case MX_API_GROUP: {
      const auto* g = reinterpret_cast<const Group*>(h);
      auto* out = reinterpret_cast<ApiGroup*>(rec);
      std::memcpy(out->name, g->name, sizeof out->name);
      out->name[31] = '\0';
      return 0;
    }
    default: return MX_API_NO_TYPE;
  }
}

// Whether a live group has the id.
bool LiveGroupId(int32_t id) {
  if (id <= 0) return false;
  const int32_t n = GetElemCount(kGroupType, nullptr, false);
  for (int32_t i = 1; i <= n; ++i) {
    const ElemHead* g = GetGroupRec(i);
    if (g != nullptr && g->state > 0 && g->group == id) return true;
  }
  return false;
}

bool LayerExists(int16_t layer) { return layer >= 1 && GetAttrRec(kAttrLayer, layer) != nullptr; }

// The host head of a new element from the API head (status, layer, story and group rules).
ElemHead NewHead(const ApiElemHead& in, bool newId = true) {
  ElemHead h{};
  h.state = static_cast<int8_t>(in.status >= 1 && in.status <= 99 ? in.status : 1);
  h.layer = LayerExists(in.layer) ? in.layer : 1;
  const StoryInfo& s = CurStoryInfo();
  h.story = in.story >= s.first && in.story <= s.last ? in.story : s.current;
  // Every new element has its own unique id; the add-on's own value is no id of this plan.
  if (newId) h.unId = GetNewUnId();
  if (LiveGroupId(in.group) && LiveGroupId(in.topGroup)) {
    h.group = in.group;
    h.topGroup = in.topGroup;
  }
  return h;
}

// The polygon arrays against the counts: ends ascending from 0, the last one the number of points,
// each contour closed by at least 3 points, fewer arcs than points, arcs inside the points, and
// every coordinate finite.
bool PolygonSound(const ApiPolyRef& p, const ApiCoord* coords, const int32_t* ends, const ApiPolyArc* arcs) {
  if (coords == nullptr || ends == nullptr || p.points < 4 || p.ends < 1 || p.arcs < 0) return false;
  if (p.points > 1000000 || p.ends > p.points || p.arcs >= p.points || (p.arcs > 0 && arcs == nullptr)) return false;
  if (ends[0] != 0 || ends[p.ends] != p.points) return false;
  for (int32_t i = 1; i <= p.ends; ++i) {
    if (ends[i] < ends[i - 1] + 4) return false;
  }
  for (int32_t i = 1; i <= p.points; ++i) {
    if (!Finite(coords[i])) return false;
  }
  for (int32_t i = 0; i < p.arcs; ++i) {
    if (arcs[i].begin < 1 || arcs[i].begin > p.points || arcs[i].end < 1 || arcs[i].end > p.points ||
        !std::isfinite(arcs[i].angle)) {
      return false;
    }
  }
  return true;
}

int16_t Pen(int16_t pen) { return pen >= 1 && pen <= 99 ? pen : 1; }

void SetIdText(void* rec, const ApiElemHead& in) {
  char* at = static_cast<char*>(rec) + kIdTextAt;
  std::memcpy(at, in.idText, sizeof in.idText);
  at[sizeof in.idText - 1] = '\0';
}

// ---- Texts ----

// The longest text an add-on may hand in: the line-start table holds 16-bit offsets.
constexpr int32_t kMaxApiTextLen = tb::kTEMaxLength;
// Bounds of a text's sizes on paper (millimetres): its character height and its block width.
constexpr double kMaxTextHeightMM = 1000.0;
constexpr double kMaxTextWidthMM = 100000.0;

// Model units of one paper millimetre at the plan's scale.
double ApiModelPerMM() {
  const double f = CurDrawScale().factor;
  return f > 0.0 && std::isfinite(f) ? f : 1.0;
}

// A text's characters with every line end (CR, LF or CR LF) made the host's CR, and the start of
// each line with one entry after the last.
struct ApiTextLines {
  std::vector<char> chars;
  std::vector<int16_t> starts;
};

ApiTextLines SplitApiText(const char* text, int32_t length) {
  ApiTextLines t;
  t.chars.reserve(static_cast<size_t>(length));
  t.starts.push_back(0);
  for (int32_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
      t.chars.push_back('\r');
      if (i + 1 < length) t.starts.push_back(static_cast<int16_t>(t.chars.size()));
    } else {
      t.chars.push_back(c);
    }
  }
  t.starts.push_back(static_cast<int16_t>(t.chars.size()));
  return t;
}

// Whether a line spacing is one the host knows: single, one and a half or double of the font's
// line height, or a gap in paper millimetres.
bool SpacingSound(double s) { return s == -1.0 || s == -1.5 || s == -2.0 || (s >= 0.0 && s <= kMaxTextHeightMM); }

// The text record's fields into a host text record (no text block yet): its sizes in model units
// stored in paper millimetres at the plan's scale, justification and anchor outside their values
// as left and 1. 2 when a coordinate, size, spacing or angle is no number or out of bounds.
int16_t ApiTextToWord(const ApiText& in, const ElemHead& head, Word* w) {
  const double perMM = ApiModelPerMM();
  const double sizeMM = in.charHeight / perMM, widthMM = in.width / perMM;
  if (!Finite(in.anchor) || !std::isfinite(sizeMM) || !(sizeMM > 0.0) || sizeMM > kMaxTextHeightMM ||
      !std::isfinite(widthMM) || widthMM < 0.0 || widthMM > kMaxTextWidthMM || !SpacingSound(in.spacing) ||
      !std::isfinite(in.angle) || !std::isfinite(in.slant)) {
    return MX_API_RANGE;
  }
  std::memset(w, 0, sizeof *w);
  w->head = head;
  w->anchor = Coord{in.anchor.x, in.anchor.y};
  w->blockWidth = widthMM;
  w->textSize = sizeMM;
  w->spacing = in.spacing;
  w->angle = in.angle;
  w->slant = in.slant;
  w->font = in.font;
  w->just = in.justify == -1 || in.justify == 1 ? in.justify : 0;
  w->face = in.face;
  w->anchorCode = in.anchorPos >= 1 && in.anchorPos <= 9 ? in.anchorPos : 1;
  w->byte124 = in.byLines != 0 ? 1 : 0;
  return 0;
}

// A new text element from the add-on's record: its fields converted, its text laid into lines, a
// new text block holding them. The index, or an error.
int16_t NewApiText(const ApiText& in, const ElemHead& head, int32_t* outInd) {
  if (in.text == nullptr) return MX_API_NULL;
  // The text must end in a zero within the longest text the host keeps; no byte past it is read.
  const int32_t length = static_cast<int32_t>(strnlen(in.text, static_cast<size_t>(kMaxApiTextLen) + 1));
  if (length > kMaxApiTextLen) return MX_API_RANGE;
  Word w;
  if (const int16_t err = ApiTextToWord(in, head, &w); err != 0) return err;
  ApiTextLines lines;
  try {
    lines = SplitApiText(in.text, length);
  } catch (const std::bad_alloc&) {
    return MX_API_SYS_NO_MEMORY;
  }
  const int32_t memo = NewTextMemoInd();
  if (memo <= 0) return MX_API_SYS_NO_MEMORY;
  if (!PutTextMemoData(memo, lines.chars.data(), lines.starts.data(), static_cast<int32_t>(lines.chars.size()),
                       static_cast<int32_t>(lines.starts.size() * sizeof(int16_t)))) {
    FreeMemoInd(memo);
    return MX_API_SYS_NO_MEMORY;
  }
  const int32_t ind = NewWordInd();
  if (ind <= 0) {
    FreeMemoInd(memo);
    return MX_API_NO_FREE_RECORD;
  }
  w.text = memo;
  w.lineCount = static_cast<int32_t>(lines.starts.size()) - 1;
  if (w.byte124 != 0) {
    // Lines only at the line ends: the block is as high as its lines, as wide as given.
    double lineHeight = 0.0, baseline = 0.0;
    MeasureTextLine(w.font, w.face, w.slant, w.textSize, w.spacing, &lineHeight, &baseline);
    const bool endsWithReturn = !lines.chars.empty() && lines.chars.back() == '\r';
    w.blockHeight = (w.lineCount + (endsWithReturn ? 1 : 0)) * lineHeight;
  } else {
    // Laid out and wrapped in the block's width as the text tool lays out a text block.
    RecalcWordBox(&w);
  }
  PutWordRec(ind, &w);
  *outInd = ind;
  return 0;
}

int16_t ApiNewElem(ApiElemHead* rec, const ApiCoord* coords, const int32_t* ends, const ApiPolyArc* arcs) {
  if (!gChangeOpen) return MX_API_NO_CHANGE;
  ElemTypeCode type = 0;
  if (const int16_t err = CheckElemArg(rec, false, &type); err != 0) return err;
  if (rec->type == MX_API_SLAB) return MX_API_NO_TYPE;
  const ElemHead head = NewHead(*rec);
  if (CheckEditRight(head.layer, GetCoreHooks().curMemberId(), 0, type, false, false, false) != kEditRightOk) return MX_API_NO_RIGHT;
  int32_t ind = 0;
  int16_t change = 0;
  switch (rec->type) {
    case MX_API_LINE: {
      const auto* in = reinterpret_cast<const ApiLine*>(rec);
      if (!Finite(in->begin) || !Finite(in->end)) return MX_API_RANGE;
      if ((ind = NewLineInd()) <= 0) return MX_API_NO_FREE_RECORD;
      Line l;
      std::memset(&l, 0, sizeof l);
      l.head = head;
      SetIdText(&l, *rec);
      l.beg = Coord{in->begin.x, in->begin.y};
      l.end = Coord{in->end.x, in->end.y};
      l.lineType = rec->lineType >= 1 ? rec->lineType : 1;
      PutLineRec(ind, &l);
      change = kLineChange;
      break;
    }
    case MX_API_ARC:
    case MX_API_CIRCLE: {
      const bool circle = rec->type == MX_API_CIRCLE;
      const auto* in = reinterpret_cast<const ApiCircle*>(rec);
      const double beg = circle ? 0.0 : reinterpret_cast<const ApiArc*>(rec)->begAngle;
      const double end = circle ? 2 * M_PI : reinterpret_cast<const ApiArc*>(rec)->endAngle;
      if (!Finite(in->centre) || !std::isfinite(in->radius) || !(in->radius > 0) || !std::isfinite(in->axisAngle) ||
          !std::isfinite(in->axisRatio) || !(in->axisRatio > 0) || !std::isfinite(beg) || !std::isfinite(end)) {
        return MX_API_RANGE;
      }
      if ((ind = circle ? NewCircInd() : NewArcInd()) <= 0) return MX_API_NO_FREE_RECORD;
      Arc a;
      std::memset(&a, 0, sizeof a);
      a.head = head;
      SetIdText(&a, *rec);
      a.centre = Coord{in->centre.x, in->centre.y};
      a.radius = in->radius;
      a.axisAngle = in->axisAngle;
      a.axisRatio = in->axisRatio;
      a.elliptic = std::fabs(in->axisRatio - 1.0) > 0.0001 ? 1 : 0;
      a.lineType = rec->lineType >= 1 ? rec->lineType : 1;
      a.begAng = beg;
      a.endAng = end;
      const double r = in->radius, q = in->axisRatio;
      a.beg = Coord{in->centre.x + r * std::cos(beg), in->centre.y + r * q * std::sin(beg)};
      a.end = Coord{in->centre.x + r * std::cos(end), in->centre.y + r * q * std::sin(end)};
      if (circle) {
        a.wholeFigure = 1;
        const double reach = r * std::max(1.0, q);
        a.box = Box{in->centre.x - reach, in->centre.y - reach, in->centre.x + reach, in->centre.y + reach};
        PutCircRec(ind, &a);
        change = kCircChange;
      } else {
        UpdArcBox(&a);
        PutArcRec(ind, &a);
        change = 22;
      }
      break;
    }
    case MX_API_TEXT: {
      if (const int16_t err = NewApiText(*reinterpret_cast<const ApiText*>(rec), head, &ind); err != 0) return err;
      change = kWordChange;
      break;
    }
    case MX_API_HOTSPOT: {
      const auto* in = reinterpret_cast<const ApiHotspot*>(rec);
      if (!Finite(in->pos)) return MX_API_RANGE;
      if ((ind = NewHotInd()) <= 0) return MX_API_NO_FREE_RECORD;
      Hot h;
      std::memset(&h, 0, sizeof h);
      h.head = head;
      h.pt = Coord{in->pos.x, in->pos.y};
      PutHotRec(ind, &h);
      change = kHotChange;
      break;
    }
    case MX_API_FILL: {
      auto* in = reinterpret_cast<ApiFill*>(rec);
      if (!PolygonSound(in->poly, coords, ends, arcs)) return MX_API_RANGE;
      const int32_t memo = NewPolyMemoInd();
      if (memo <= 0) return MX_API_SYS_NO_MEMORY;
      static_assert(sizeof(ApiCoord) == sizeof(Coord) && sizeof(ApiPolyArc) == sizeof(PolyArc));
      if (!WritePolyMemoFromPtrs(memo, reinterpret_cast<const Coord*>(coords), ends,
                                 reinterpret_cast<const PolyArc*>(arcs), in->poly.points, in->poly.ends, in->poly.arcs)) {
        FreeMemoInd(memo);
        return MX_API_SYS_NO_MEMORY;
      }
      if ((ind = NewHatchInd()) <= 0) {
        FreeMemoInd(memo);
        return MX_API_NO_FREE_RECORD;
      }
      Hatch f;
      std::memset(&f, 0, sizeof f);
      f.head = head;
      f.head.state = 1;  // a fill's first byte is 1: its pens are in the polygon sub-record
      SetIdText(&f, *rec);
      f.poly.poly = memo;
      f.poly.pen = static_cast<uint8_t>(Pen(in->poly.fillPen));
      f.poly.pen2 = static_cast<uint8_t>(Pen(in->poly.contourPen));
      f.poly.contourLineType = 1;
      f.poly.fill = GetAttrRec(kAttrFill, in->poly.fillIndex) != nullptr ? in->poly.fillIndex : 1;
      f.poly.fillOrComp = f.poly.fill;
      f.poly.pointCount = in->poly.points;
      f.poly.contourCount = in->poly.ends;
      f.poly.arcCount = in->poly.arcs;
      f.hideArea = 1;
      UpdHatchBox(&f);
      PutHatchRec(ind, &f);
      in->poly.memo = memo;
      change = kHatchChange;
      break;
    }
    case MX_API_GROUP: {
      if ((ind = NewGroupInd()) <= 0) return MX_API_NO_FREE_RECORD;
      Group g;
      std::memset(&g, 0, sizeof g);
      g.head.state = 1;
      g.head.layer = 1;
      const int32_t id = GetMaxGroupId() + 1;
      g.head.group = g.head.topGroup = id;
      std::memcpy(g.name, reinterpret_cast<const ApiGroup*>(rec)->name, sizeof g.name);
      g.name[31] = '\0';
      PutGroupRec(ind, &g);
      change = 409;
      break;
    }
    default: return MX_API_NO_TYPE;
  }
  const ElemHead* stored = GetElemRec(type, ind);
  rec->index = ind;
  rec->unId = stored != nullptr ? stored->unId : 0;
  if (rec->type != MX_API_GROUP) DrawNewElem(type, ind);
  LogElemChange(change, ind);
  return 0;
}

int16_t ApiDeleteElem(ApiElemHead* rec) {
  if (!gChangeOpen) return MX_API_NO_CHANGE;
  ElemTypeCode type = 0;
  if (const int16_t err = CheckElemArg(rec, true, &type); err != 0) return err;
  const ElemHead* h = GetElemRec(type, rec->index);
  if (h == nullptr || h->state <= 0) return MX_API_DELETED;
  if (CheckElemEditRight(type, rec->index, 0, false) != kEditRightOk) return MX_API_NO_RIGHT;
  switch (rec->type) {
    case MX_API_TEXT: RmveWord(rec->index); return 0;
    case MX_API_FILL: RmveHatch(rec->index); return 0;
    case MX_API_LINE: RmveLine(rec->index); return 0;
    case MX_API_ARC: RmveArc(rec->index); return 0;
    case MX_API_CIRCLE: RmveCirc(rec->index); return 0;
    case MX_API_HOTSPOT: RmveHot(rec->index); return 0;
    default: return MX_API_NO_TYPE;
  }
}

// The toolbox codes of the tools of the types an add-on may place.
constexpr int16_t kPlaceTextTool = 17, kPlaceFillTool = 20, kPlaceLineTool = 21, kPlaceArcTool = 22,
                  kPlaceHotTool = 24;

// The record converted as for creating and set as the defaults of its type's tool: the tool's code,
// 0 when the record is refused (a type without a tool, a short record, a value that is no number,
// a layer the current member may not change).
int16_t SetApiToolDefaults(const ApiElemHead* rec) {
  ElemTypeCode type = 0;
  if (CheckElemArg(rec, false, &type) != 0) return 0;
  const ElemHead head = NewHead(*rec, false);
  if (CheckEditRight(head.layer, GetCoreHooks().curMemberId(), 0, type, false, false, false) != kEditRightOk) return 0;
  switch (rec->type) {
    case MX_API_TEXT: {
      Word w;
      if (ApiTextToWord(*reinterpret_cast<const ApiText*>(rec), head, &w) != 0) return 0;
      SetWordDefaults(&w);
      return kPlaceTextTool;
    }
    case MX_API_FILL: {
      const auto* in = reinterpret_cast<const ApiFill*>(rec);
      Hatch f;
      std::memset(&f, 0, sizeof f);
      f.head = head;
      f.head.state = 1;
      f.poly.pen = static_cast<uint8_t>(Pen(in->poly.fillPen));
      f.poly.pen2 = static_cast<uint8_t>(Pen(in->poly.contourPen));
      f.poly.contourLineType = 1;
      f.poly.fill = GetAttrRec(kAttrFill, in->poly.fillIndex) != nullptr ? in->poly.fillIndex : 1;
      f.poly.fillOrComp = f.poly.fill;
      f.hideArea = 1;
      SetIdText(&f, *rec);
      SetHatchDefaults(&f);
      return kPlaceFillTool;
    }
    case MX_API_LINE: {
      Line l;
      std::memset(&l, 0, sizeof l);
      l.head = head;
      l.lineType = rec->lineType >= 1 ? rec->lineType : 1;
      SetIdText(&l, *rec);
      SetLineDefaults(&l);
      return kPlaceLineTool;
    }
    case MX_API_ARC:
    case MX_API_CIRCLE: {
      const auto* in = reinterpret_cast<const ApiCircle*>(rec);
      if (!std::isfinite(in->axisRatio) || !(in->axisRatio > 0) || !std::isfinite(in->axisAngle)) return 0;
      Arc a;
      std::memset(&a, 0, sizeof a);
      a.head = head;
      a.lineType = rec->lineType >= 1 ? rec->lineType : 1;
      a.axisAngle = in->axisAngle;
      a.axisRatio = in->axisRatio;
      a.elliptic = std::fabs(in->axisRatio - 1.0) > 0.0001 ? 1 : 0;
      SetIdText(&a, *rec);
      if (rec->type == MX_API_CIRCLE) {
        a.wholeFigure = 1;
        SetCircDefaults(&a);
      } else {
        SetArcDefaults(&a);
      }
      return kPlaceArcTool;
    }
    case MX_API_HOTSPOT: {
      Hot h;
      std::memset(&h, 0, sizeof h);
      h.head = head;
      SetHotDefaults(&h);
      return kPlaceHotTool;
    }
    default: return 0;
  }
}

// Places an element as the user would with the tool of its type: the tool takes the record as its
// defaults and is chosen, the plan window comes to the front, and the point the user gives is
// clicked with the tool there. Nothing happens without an open change, for a null record or one
// refused.
void ApiPlaceElem(ApiElemHead* rec) {
  if (!gChangeOpen || rec == nullptr) return;
  const int16_t tool = SetApiToolDefaults(rec);
  if (tool == 0) return;
  if (BringPlanWin() == nullptr) return;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  if (tb::WindowPtr box = PaletteWin(kToolboxPaletteNumber)) tb::SetPort(box);
  SwitchToolButton(tool);
  tb::SetPort(saved);
  SetupInfoBoxCtls(0, 0, false);
  UpdInfoBox(0);
  UpdMenusForWindow(false);
  KillMarquee();
  SetInputIndicators(0, 1);
  Coord pt{};
  SnapInfo snap{};
  const bool given = GetInputPoint(&pt, &snap) != 0;
  SetInputIndicators(0, 0);
  if (given) DoToolClick(pt);
}

int16_t ApiPolygonOf(int32_t memo, ApiCoord** coords, int32_t** ends, ApiPolyArc** arcs) {
  if (coords == nullptr || ends == nullptr || arcs == nullptr) return MX_API_NULL;
  *coords = nullptr, *ends = nullptr, *arcs = nullptr;
  if (memo < 1 || memo > MemoIndCount()) return MX_API_RANGE;
  std::vector<Coord> c;
  std::vector<int32_t> e;
  std::vector<PolyArc> a;
  if (!ReadPolyMemo(memo, &c, &e, &a)) return MX_API_SYS_NO_MEMORY;
  auto copy = [](const void* from, size_t bytes) -> void* {
    tb::Ptr p = tb::NewPtr(static_cast<tb::Size>(std::max<size_t>(bytes, 1)));
    if (p != nullptr && bytes > 0) std::memcpy(p, from, bytes);
    return p;
  };
  *coords = static_cast<ApiCoord*>(copy(c.data(), c.size() * sizeof(Coord)));
  *ends = static_cast<int32_t*>(copy(e.data(), e.size() * sizeof(int32_t)));
  *arcs = static_cast<ApiPolyArc*>(copy(a.data(), a.size() * sizeof(PolyArc)));
  if (*coords == nullptr || *ends == nullptr || *arcs == nullptr) {
    for (void* p : {static_cast<void*>(*coords), static_cast<void*>(*ends), static_cast<void*>(*arcs)}) {
      if (p != nullptr) tb::DisposePtr(static_cast<tb::Ptr>(p));
    }
    *coords = nullptr, *ends = nullptr, *arcs = nullptr;
    return MX_API_SYS_NO_MEMORY;
  }
  return 0;
}

// ---- Services of other parts ----

int16_t ApiLayerList(void* dialog, int16_t item, void** list, void** index) {
  if (list == nullptr) return MX_API_NULL;
  if (index != nullptr) *index = nullptr;
  SvcLayerListInDlg(static_cast<tb::GrafPtr>(dialog), item, 0, list);
  return *list != nullptr ? 0 : kUnsupported;
}

int16_t ApiFontPopup(void*, int16_t font, void* menu, int16_t* item, int16_t* added) {
  if (menu == nullptr || item == nullptr) return MX_API_NULL;
  const int16_t before = tb::CountMItems(static_cast<tb::MenuHandle>(menu));
  SvcFontPopup(static_cast<tb::MenuHandle>(menu), font, item);
  if (added != nullptr) *added = static_cast<int16_t>(tb::CountMItems(static_cast<tb::MenuHandle>(menu)) - before);
  return 0;
}

int16_t ApiFontMenuToId(int16_t item) { return SvcFontMenuToId(item); }
// The model's lights numbered first..last (cut to the lights there are); flag bit 0: only those
// that cast shadows. -1111 without a model.
int32_t ApiCountRenderLights(int16_t flag, int32_t first, int32_t last) {
  if (m3d::CurModel() == nullptr) return kUnsupported;
  const int32_t from = std::max(first, 1);
  const int32_t to = std::min(last, m3d::GetLGHTNum());
  int32_t n = 0;
  for (int32_t i = from; i <= to; ++i) {
    const m3d::LightRec* l = m3d::GetLGHT(i);
    if (l != nullptr && ((flag & 1) == 0 || (l->type & 1) != 0)) ++n;
  }
  return n;
}
AddOnRenderHooks gRenderHooks{};
// A picture rendered from the add-on's eye point: the point is read once and must be finite.
int16_t ApiRenderFromPoint(const double* point) {
  if (point == nullptr) return MX_API_NULL;
  const double x = point[0], y = point[1], z = point[2];
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return kUnsupported;
  if (gRenderHooks.renderFromPoint == nullptr) return kUnsupported;
  return gRenderHooks.renderFromPoint(x, y, z);
}
int16_t ApiClearBodyMarks() { return m3d::ClearBodyMarks(); }
int16_t ApiCutModelByPlane(const double* plane) {
  if (plane == nullptr) return MX_API_NULL;
  return CutModelByPlane(plane[0], plane[1], plane[2], plane[3]);
}
int16_t ApiWalkModelItems(int16_t (*proc)(int32_t, int32_t), int32_t value) {
  if (proc == nullptr) return MX_API_NULL;
  return m3d::WalkModelItems(proc, value);
}
int16_t ApiBuildPlanModel(int16_t options) { return SvcBuildPlanModel(options); }
int16_t ApiEndPlanModel() { return SvcEndPlanModel(); }
// The 3D environment's 116-byte settings block copied out.
int16_t ApiGetEnvSettings(void* block) {
  if (block == nullptr) return MX_API_NULL;
  static_assert(sizeof(EnvSettings) == 116);
  EnvSettings s;
  GetEnvSettings(&s);
  std::memcpy(block, &s, sizeof s);
  return 0;
}

// The add-on's settings block stored in the 3D environment. Its sizes, ranges and names drive the
// renderer's memory and loops: a block that is not sound as it stands is refused (2) and nothing
// changes.
int16_t ApiSetEnvSettings(const void* block) {
  if (block == nullptr) return MX_API_NULL;
  EnvSettings s;
  std::memcpy(&s, block, sizeof s);
  if (!SanitizeEnvSettings(&s)) return MX_API_RANGE;
  SetEnvSettings(s);
  return 0;
}

// The drawing procedure of a user item of the current dialog (other items keep theirs).
int16_t ApiSetDItemDrawProc(int16_t item, MXHostProc proc) {
  if (proc == nullptr) return MX_API_NULL;
  SetDItemDrawProc(item, reinterpret_cast<tb::UserItemProcPtr>(proc));
  return 0;
}

AddOnServices MakeTable() {
  AddOnServices t;
  std::memset(&t, 0, sizeof t);
  t.GetApiStoryInfo = ApiStoryInfoOf;
  t.ApiUnsupported = ApiUnsupportedOf;
  t.GetApiCounts = ApiCountsOf;
  t.GetApiSelection = ApiSelectionOf;
  t.GetApiStory = ApiStoryOf;
  t.GetApiAttr = ApiAttrOf;
  t.BeginApiChange = ApiBeginChange;
  t.EndApiChange = ApiEndChange;
  t.GetApiElem = ApiGetElem;
  t.NewApiElem = ApiNewElem;
  t.DeleteApiElem = ApiDeleteElem;
  t.PlaceApiElem = ApiPlaceElem;
  t.GetApiPolygon = ApiPolygonOf;
  t.NextSelItem = ApiNextSelItem;
  t.PutAddOnDataCallBack = ApiPutData;
  t.NewLayerListInDlg = ApiLayerList;
  t.SetupFontPopup = ApiFontPopup;
  t.FontMenuToId = ApiFontMenuToId;
  t.CountRenderLights = ApiCountRenderLights;
  t.RenderFromPoint = ApiRenderFromPoint;
  t.ClearBodyMarks = ApiClearBodyMarks;
  t.CutModelByPlane = ApiCutModelByPlane;
  t.WalkModelItems = ApiWalkModelItems;
  t.BuildPlanModel = ApiBuildPlanModel;
  t.EndPlanModel = ApiEndPlanModel;
  t.SetIsectTolerances = ApiSetIsectTolerances;
  t.InitIsect = ApiInitIsect;
  t.FreeIsect = ApiFreeIsect;
  t.IsectFigures1 = ApiIsectFigures1;
  t.IsectFigures2 = ApiIsectFigures2;
  t.IsectFigures4 = ApiIsectFigures4;
  t.IsectFigures8 = ApiIsectFigures8;
  t.IsectFigures16 = ApiIsectFigures16;
  t.PointInFigure = ApiPointInFigure;
  t.FigureMeasure = ApiFigureMeasure;
  t.GetEnvSettings = ApiGetEnvSettings;
  t.SetEnvSettings = ApiSetEnvSettings;
  t.SetDItemDrawProc = ApiSetDItemDrawProc;
  t.DecompPolygon = ApiDecompPolygon;
  return t;
}

int16_t RunFileAddOnHook(void* call) { return RunFileAddOn(static_cast<FileAddOnCall*>(call)); }

}  // namespace

const AddOnServices* HostAddOnServices() {
  static const AddOnServices table = MakeTable();
  return &table;
}

bool ApiChangeIsOpen() { return gChangeOpen; }

void ResetApiServiceState() {
  gChangeOpen = false;
  gWalkPos = 0;
  gDataHandle = nullptr;
}

void SetAddOnRenderHooks(const AddOnRenderHooks* hooks) { gRenderHooks = hooks != nullptr ? *hooks : AddOnRenderHooks{}; }

void SetApiDataHandle(void** handle) { gDataHandle = handle; }

namespace {

// The add-on's entry points taken and the host's service table handed to it.
int16_t PassAddOnServices(ServiceAddOnCall* call, ServiceAddOnFuncs* funcs) {
  std::memset(funcs, 0, sizeof *funcs);
  const int16_t result = call->getExported(funcs);
  if (result != 0) return result;
  call->setImported(HostAddOnServices());
  return 0;
}

// Begin, run with the add-on's data (locked for the call) and end; the first failure is the result.
// A change the add-on left open is closed, so that the undo log stays whole.
int16_t RunServiceAddOn(ServiceAddOnCall* call, const ServiceAddOnFuncs& funcs) {
  int16_t result = funcs.ServiceBegin != nullptr ? funcs.ServiceBegin() : 0;
  if (result == 0 && funcs.ServiceRun != nullptr) {
    auto h = static_cast<tb::Handle>(call->data);
    if (h != nullptr) tb::HLock(h);
    result = funcs.ServiceRun(h != nullptr ? *h : nullptr);
    // The add-on may have replaced its data meanwhile: the handle now held is the one to unlock.
    if (auto now = static_cast<tb::Handle>(call->data); now != nullptr) tb::HUnlock(now);
  }
  const int16_t ended = funcs.ServiceEnd != nullptr ? funcs.ServiceEnd(result) : 0;
  if (result == 0) result = ended;
  ApiEndChange();
  return result;
}

}  // namespace

int16_t CallServiceAddOn(void* callArg, int16_t entry) {
  (void)entry;
  auto* call = static_cast<ServiceAddOnCall*>(callArg);
  if (call == nullptr || call->getExported == nullptr || call->setImported == nullptr) return kUnsupported;
  ServiceAddOnFuncs funcs;
  if (const int16_t err = PassAddOnServices(call, &funcs); err != 0) return err;
  // The services work on the plan's database whatever window is in front: the plan window's context
  // is made current for the run and its port is where new elements are drawn. Without a plan window
  // (the services used below the program) the run works on the live database as it stands.
  tb::WindowPtr plan = FindWin(kServicePlanKind);
  const bool entered = plan != nullptr && EnterPlanWinContext() == 0;
  if (plan != nullptr && !entered) return kUnsupported;
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  if (entered) tb::SetPort(plan);
  SetApiDataHandle(&call->data);
  // Tolerances the add-on sets for the polygon services are the program's own: they hold for its
  // run only.
  SaveFigureTolerances();
  const int16_t result = RunServiceAddOn(call, funcs);
  RestoreFigureTolerances();
  SetApiDataHandle(nullptr);
  // The port is put back only when its window is still open (the add-on may have closed it).
  if (entered && savedPort != nullptr && GetWinListIndex(reinterpret_cast<tb::WindowPtr>(savedPort)) >= 0) {
    tb::SetPort(savedPort);
  }
  if (entered) LeavePlanWinContext();
  return result;
}

void InstallAddOnInterfaces() {
  SetAddOnCallHooks(AddOnCallHooks{CallServiceAddOn, RunFileAddOnHook});
  SetAddOnFileKindProcs(AddOnFileKindInfo, AddOnTakesFile);
}
