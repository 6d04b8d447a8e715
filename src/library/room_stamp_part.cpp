#include "library/room_stamp_part.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/handle_utils.h"
#include "base/string_compare.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/record_layouts.h"
#include "library/lib_symbols.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "library/prop_par_lists.h"
#include "database/par_records.h"
#include "dimensions/dim_texts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"
#include "settings/default_settings.h"
#include "tools/room_tool.h"

namespace {

constexpr int16_t kStampDrawingList = 3400;  // the built-in stamp: its name, then its drawing
constexpr int16_t kStampTextsList = 538;     // 4: the default room name, 5: the default number
constexpr int16_t kDefRoomNameItem = 4;
constexpr int16_t kDefRoomNumberItem = 5;
constexpr size_t kMaxStampLines = 65;        // the name and at most 64 items
constexpr size_t kMaxParamName = 31;
constexpr double kMaxStampCoord = 1000.0;
constexpr int16_t kStampPen = 1;

// The built-in part's drawing and its place in the loaded library (0: not entered).
RoomStampDrawing gDrawing;
bool gDrawingRead = false;
bool gDrawingOk = false;
int32_t gBuiltInPart = 0;


bool ReadNumber(const std::string& word, double* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (end == word.c_str() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > kMaxStampCoord) return false;
  *out = v;
  return true;
}

bool ParamNameOk(const std::string& name) {
  if (name.empty() || name.size() > kMaxParamName) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A parameter that holds an area (its name ends in "_AREA"): shown with its unit.
bool IsAreaParam(const std::string& name) {
  static constexpr char kAreaEnd[] = "_AREA";
  constexpr size_t n = sizeof kAreaEnd - 1;
  return name.size() > n && name.compare(name.size() - n, n, kAreaEnd) == 0;
}

// The text a parameter shows: a text as it is, an area with its unit in the plan's current dimension
// standard, another number with two decimals; false when the list lacks it or its text is empty.
bool ParamText(tb::Handle params, const std::string& name, char* out, size_t outSize) {
  if (params == nullptr || *params == nullptr) return false;
  const int32_t len = static_cast<int32_t>(tb::GetHandleSize(params));
  const int32_t off = FindParOffset(*params, len, name.c_str());
  if (off < 0) return false;
  int16_t type = 0;
  double value = 0.0;
  char text[256] = {};
  if (!ReadParRecord(*params, len, off, &type, &value, nullptr, text)) return false;
  text[sizeof text - 1] = '\0';
  if (type == kParString) {
    std::snprintf(out, outSize, "%s", text);
  } else {
    if (!std::isfinite(value)) return false;
    if (IsAreaParam(name)) {
      std::snprintf(out, outSize, "%s", AreaWithUnitText(value).c_str());
    } else {
      std::snprintf(out, outSize, "%.2f", value);
    }
  }
  return out[0] != '\0';
}

// The built-in stamp of one room: the drawing with the values of the room's own parameters.
tb::Handle DrawBuiltInStamp(int16_t kind, int32_t elemInd) {
  // Rooms are element kind 6, the number of the room-stamp part kind.
  if (kind != kLibKindRoomStamp || !gDrawingOk) return nullptr;
  if (elemInd < 1 || elemInd > GetElemCount(kRoomType, nullptr, false)) return nullptr;
  Room room;
  std::memcpy(&room, GetElemRec(kRoomType, elemInd), sizeof room);
  tb::Handle params = nullptr;
  int32_t count = 0;
  if (room.addPar > 0 && !GetAddParMemo(room.addPar, &params, &count, false)) params = nullptr;
  tb::Handle symbol = MakeRoomStampSymbol(gDrawing, params);
  KillHandle(&params);
  return symbol;
}

void ReadBuiltInDrawing() {
  if (gDrawingRead) return;
  gDrawingRead = true;
  std::vector<std::string> lines;
  for (int16_t i = 1; i <= static_cast<int16_t>(kMaxStampLines) + 1; ++i) {
    char item[256] = {};
    tb::getindstring(item, kStampDrawingList, i);
    if (item[0] == '\0') break;
    lines.emplace_back(item);
  }
  std::string error;
  gDrawingOk = ParseRoomStampDrawing(lines, &gDrawing, &error);
  if (!gDrawingOk) std::fprintf(stderr, "murvidax: the built-in room stamp does not read: %s\n", error.c_str());
}

// The room tool's category: its own when it names a live room category, else the first live one
// (0 when there is none).
int16_t ValidRoomCategory(int16_t category) {
  if (category > 0 && GetAttrRec(kAttrRoomCat, category) != nullptr) return category;
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrRoomCat, &max) != 0) return 0;
  for (int16_t i = 1; i <= max; ++i) {
    if (GetAttrRec(kAttrRoomCat, i) != nullptr) return i;
  }
  return 0;
}

// The stamp part's name that the category gives (empty without a category or a name).
std::string CategoryStampName(int16_t category) {
  const char* rec = category > 0 ? GetAttrRec(kAttrRoomCat, category) : nullptr;
  if (rec == nullptr) return std::string();
  RoomCatRec cat;
  std::memcpy(&cat, rec, sizeof cat);
  return std::string(cat.stampName, strnlen(cat.stampName, sizeof cat.stampName));
}

// The part the tool's stamp is named by: the category's stamp name, the built-in stamp's without one.
std::string ToolStampName(int16_t category) {
  std::string name = CategoryStampName(category);
  ReadBuiltInDrawing();
  if (name.empty() && gDrawingOk) name = gDrawing.partName;
  return name;
}

// The room-stamp part of a title: a present part of the library, else the built-in stamp when the
// title is its name, else the title's missing entry (entered when there is none). 0 for an empty
// title or one too long for an entry.
int32_t RoomStampPartByName(const std::string& name) {
  if (name.empty()) return 0;
  int32_t part = FindLibPartByName(name.c_str(), kLibKindRoomStamp, false);
  ReadBuiltInDrawing();
  if (part == 0 && gDrawingOk && EqualStrNoCase(name.c_str(), gDrawing.partName.c_str())) {
    part = BuiltInRoomStampPart();
  }
  // A name the library lacks: a missing entry, so that its rooms show the missing part's stamp.
  if (part == 0) part = FindOrAddLibPart(name.c_str(), kLibKindRoomStamp, false);
  return part;
}

// The default room's name and number as a stamp shows them: its own, else the program's defaults.
void DefaultRoomName(char* out, size_t size) {
  const DefaultRoomRec& room = ToolDefaults().defaultRoom;
  std::snprintf(out, size, "%.*s", static_cast<int>(strnlen(room.name, sizeof room.name)), room.name);
  if (out[0] == '\0') tb::getindstring(out, kStampTextsList, kDefRoomNameItem);
}
void DefaultRoomNumber(char* out, size_t size) {
  const RoomSettings& set = RoomToolSettings();
  std::snprintf(out, size, "%.*s", static_cast<int>(strnlen(set.numberText, sizeof set.numberText)), set.numberText);
  if (out[0] == '\0') tb::getindstring(out, kStampTextsList, kDefRoomNumberItem);
}

// The default room's numbers and the stamp parameters that hold them.
struct RoomValueField {
  const char* name;
  double DefaultRoomRec::*field;
};
constexpr RoomValueField kRoomValueFields[] = {
    {"ROOM_BASELEV", &DefaultRoomRec::baseLevel},
    {"ROOM_HEIGHT", &DefaultRoomRec::height},
    {"ROOM_FL_THICK", &DefaultRoomRec::floorThick},
    {"ROOM_LSIZE", &DefaultRoomRec::labelSize},
};

bool HasRecords(tb::Handle list) { return list != nullptr && *list != nullptr && tb::GetHandleSize(list) > 0; }

}  // namespace

bool ParseRoomStampDrawing(const std::vector<std::string>& lines, RoomStampDrawing* out, std::string* error) {
  *out = RoomStampDrawing{};
  const auto fail = [&](size_t line, const char* why) {
    *error = "line " + std::to_string(line + 1) + ": " + why;
    *out = RoomStampDrawing{};
    return false;
  };
  if (lines.empty() || lines[0].empty() || lines[0].size() > static_cast<size_t>(kLibTitleMax)) {
    return fail(0, "the part's name is missing or too long");
  }
  if (lines.size() > kMaxStampLines) return fail(kMaxStampLines, "more than 64 items");
  out->partName = lines[0];
  bool haveBox = false;
  for (size_t n = 1; n < lines.size(); ++n) {
    std::istringstream in(lines[n]);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.empty()) return fail(n, "an empty line");
    const std::string& what = w[0];
    const size_t want = what == "box" || what == "line" ? 5 : what == "hotspot" ? 3 : what == "text" ? 5 : 0;
    if (want == 0) return fail(n, "not box, hotspot, line or text");
    if (w.size() != want) return fail(n, "a value missing or too many");
    const size_t numbers = what == "text" ? 3 : want - 1;
    double v[4] = {};
    for (size_t i = 0; i < numbers; ++i) {
      if (!ReadNumber(w[i + 1], &v[i])) return fail(n, "not a number within 1000");
    }
    RoomStampItem item;
    if (what == "box") {
      if (v[0] >= v[2] || v[1] >= v[3]) return fail(n, "a box without area");
      out->box = Box{v[0], v[1], v[2], v[3]};
      haveBox = true;
      continue;
    }
    if (what == "hotspot") {
      item.kind = RoomStampItem::kHotspot;
      item.a = Coord{v[0], v[1]};
    } else if (what == "line") {
      item.kind = RoomStampItem::kLine;
      item.a = Coord{v[0], v[1]};
      item.b = Coord{v[2], v[3]};
    } else {
      if (v[2] < 0.5 || v[2] > 50.0) return fail(n, "a text size outside 0.5 to 50");
      if (!ParamNameOk(w[4])) return fail(n, "not a parameter name");
      item.kind = RoomStampItem::kText;
      item.a = Coord{v[0], v[1]};
      item.size = v[2];
      item.param = w[4];
    }
    out->items.push_back(item);
  }
  if (!haveBox) return fail(lines.size() - 1, "no box");
  return true;
}

tb::Handle MakeRoomStampSymbol(const RoomStampDrawing& drawing, tb::Handle params) {
  SymbolBuilder b(drawing.box);
  for (const RoomStampItem& item : drawing.items) {
    switch (item.kind) {
      case RoomStampItem::kHotspot: b.AddHotspot(item.a); break;
      case RoomStampItem::kLine: b.AddLine(item.a, item.b, kStampPen); break;
      case RoomStampItem::kText: {
        char text[256] = {};
        if (ParamText(params, item.param, text, sizeof text)) b.AddText(item.a, text, item.size, 0.0, kStampPen);
        break;
      }
    }
  }
  return b.ToHandle();
}

int32_t BuiltInRoomStampPart() {
  ReadBuiltInDrawing();
  if (!gDrawingOk) return 0;
  LoadedLibPartInfo info{};
  // Still entered, under its name, and with its drawing (a new scan of the library clears both).
  if (gBuiltInPart > 0 && GetLoadedLibPart(gBuiltInPart, &info) && info.kind == kLibKindRoomStamp &&
      info.fileName[0] == '\0' && EqualStrNoCase(info.title, gDrawing.partName.c_str()) &&
      LoadLibPartData(gBuiltInPart) == 0) {
    return gBuiltInPart;
  }
  std::memset(&info, 0, sizeof info);
  std::snprintf(info.title, sizeof info.title, "%s", gDrawing.partName.c_str());
  info.kind = kLibKindRoomStamp;
  info.searchKind = kLibKindRoomStamp;
  info.tool = DefaultToolOfKind(kLibKindRoomStamp);
  gBuiltInPart = AppendLoadedLibPart(info);
  // Drawn for each room, with its values.
  SetLibPartInstanceDrawer(gBuiltInPart, DrawBuiltInStamp);
  return gBuiltInPart;
}

int32_t BuiltInStampOfTitle(const char* title) {
  if (title == nullptr || title[0] == '\0') return 0;
  ReadBuiltInDrawing();
  if (!gDrawingOk || !EqualStrNoCase(title, gDrawing.partName.c_str())) return 0;
  if (FindLibPartByName(title, kLibKindRoomStamp, false) > 0) return 0;
  return BuiltInRoomStampPart();
}

tb::Handle NewDefRoomStampParams() {
  // The room properties' fixed parameters, shared with the properties lists.
  tb::Handle list = nullptr;
  size_t count = 0;
  const FixedParDef* defs = FixedParTable(6, &count);
  for (size_t i = 0; i < count; ++i) {
    const FixedParDef& p = defs[i];
    if (AppendParRecord(&list, nullptr, p.name, p.type, p.value, p.type == kParString ? "" : nullptr, nullptr) != 0) {
      KillHandle(&list);
      return nullptr;
    }
  }
  return list;
}

void SetRoomStampParams(tb::Handle list) {
  if (list == nullptr || *list == nullptr) return;
  int32_t length = static_cast<int32_t>(tb::GetHandleSize(list));
  const int32_t nameAt = FindParOffset(*list, length, "ROOM_NAME");
  char text[256] = {};
  int16_t type = 0;
  if (nameAt >= 0 && ReadParRecord(*list, length, nameAt, &type, nullptr, nullptr, text) && type == kParString &&
      text[0] == '\0') {
    char name[256] = {};
    DefaultRoomName(name, sizeof name);
    SetParValue(list, &length, -1, "ROOM_NAME", 0.0, name, true, nullptr);
  }
  char number[256] = {};
  DefaultRoomNumber(number, sizeof number);
  length = static_cast<int32_t>(tb::GetHandleSize(list));
  SetParValue(list, &length, -1, "ROOM_NUMBER", 0.0, number, true, nullptr);
}

void PutRoomStampValues(tb::Handle list) {
  if (!HasRecords(list)) return;
  int32_t length = static_cast<int32_t>(tb::GetHandleSize(list));
  char text[256] = {};
  DefaultRoomName(text, sizeof text);
  SetParValue(list, &length, -1, "ROOM_NAME", 0.0, text, true, nullptr);
  DefaultRoomNumber(text, sizeof text);
  SetParValue(list, &length, -1, "ROOM_NUMBER", 0.0, text, true, nullptr);
  const DefaultRoomRec& room = ToolDefaults().defaultRoom;
  for (const RoomValueField& f : kRoomValueFields) {
    SetParValue(list, &length, -1, f.name, room.*f.field, nullptr, true, nullptr);
  }
}

void GetRoomStampValues(tb::Handle list) {
  if (!HasRecords(list)) return;
  DefaultRoomRec& room = ToolDefaults().defaultRoom;
  RoomSettings& set = RoomToolSettings();
  char text[256] = {};
  double value = 0.0;
  int16_t type = 0;
  // Texts only from text records and numbers only from numeric ones; a value that is not finite is
  // not taken.
  const auto read = [&](const char* name) {
    std::memset(text, 0, sizeof text);
    return GetParValueEx(&list, name, text, &value, &type, nullptr);
  };
  if (read("ROOM_NAME") && type == kParString) {
    std::memset(room.name, 0, sizeof room.name);
    std::memcpy(room.name, text, strnlen(text, sizeof room.name - 1));
  }
  if (read("ROOM_NUMBER") && type == kParString) {
    std::memset(set.numberText, 0, sizeof set.numberText);
    std::memcpy(set.numberText, text, strnlen(text, sizeof set.numberText - 1));
  }
  for (const RoomValueField& f : kRoomValueFields) {
    if (read(f.name) && type != kParString && std::isfinite(value)) room.*f.field = value;
  }
}

int32_t GetRoomCategoryStamp(int16_t category) {
  if (category < 1 || GetAttrRec(kAttrRoomCat, category) == nullptr) return 0;
  return RoomStampPartByName(CategoryStampName(category));
}

void UpdateRoomStampPars(bool force) {
  int16_t& category = ToolDefaults().roomCategory;
  category = ValidRoomCategory(category);
  const int32_t part = RoomStampPartByName(ToolStampName(category));
  RoomSettings& set = RoomToolSettings();
  tb::Handle& list = RoomParList();
  const bool haveList = list != nullptr && *list != nullptr && tb::GetHandleSize(list) > kMinRoomParListSize;
  if (!force && part == set.stampPart && haveList) return;
  TakeRoomStampPart(part);
}

void TakeRoomStampPart(int32_t part) {
  RoomToolSettings().stampPart = part;
  tb::Handle& list = RoomParList();
  tb::Handle records = nullptr;
  GetLibPartParList(part, nullptr, false, &records, nullptr, nullptr, true);
  if (records == nullptr || *records == nullptr || tb::GetHandleSize(records) <= kMinRoomParListSize) {
    KillHandle(&records);
    records = NewDefRoomStampParams();
  }
  // Memory short: the tool keeps the list it had.
  if (records == nullptr) return;
  PutRoomStampValues(records);
  KillHandle(&list);
  list = records;
}

void CheckRoomStampPart() {
  int16_t& category = ToolDefaults().roomCategory;
  category = ValidRoomCategory(category);
  const std::string name = ToolStampName(category);

  // The tool's part stands while it is a room-stamp part of the loaded library (the built-in one
  // entered again with its drawing when a scan dropped it); else the part the category names.
  int32_t part = RoomToolSettings().stampPart;
  LoadedLibPartInfo info{};
  if (part > 0 && part == gBuiltInPart) {
    part = BuiltInRoomStampPart();
  } else if (part <= 0 || !GetLoadedLibPart(part, &info) || info.kind != kLibKindRoomStamp) {
    part = 0;
  }
  if (part == 0) part = RoomStampPartByName(name);
  RoomToolSettings().stampPart = part;

  tb::Handle& list = RoomParList();
  if (list == nullptr || *list == nullptr || tb::GetHandleSize(list) <= kMinRoomParListSize) {
    KillHandle(&list);
    list = NewDefRoomStampParams();
    SetRoomStampParams(list);
  }
}

void UpdRoomToolPart() {
  CheckRoomStampPart();
  SetRoomStampParams(RoomParList());
}
