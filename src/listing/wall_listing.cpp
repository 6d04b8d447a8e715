// The wall listing: a table heading, then one block per wall value record in the list window (its
// line, one line per skin of a composite wall, its properties), or one spreadsheet row per record in
// an exported file with a row per skin.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/number_texts.h"
#include "base/string_compare.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "listing/list_cells.h"
#include "listing/list_output.h"
#include "listing/list_run.h"
#include "listing/list_settings.h"
#include "listing/listing_seams.h"
#include "listing/story_listing.h"
#include "listing/story_values.h"

namespace {

constexpr int16_t kWlExportCells = 509;
constexpr int16_t kWlNames = 510;
constexpr int16_t kWlSigns = 511;

bool WlFlag(int16_t item) {
  const ListRun* run = CurListRun();
  return run != nullptr && GetListFlag(run->sets, item);
}

char* WlStr(int16_t list, int16_t item, char* text) {
  if (!GetIndStr(text, list, item)) text[0] = '\0';
  return text;
}

// The tabs of the window table, worked out when the heading is written.
struct WlTabs {
  int16_t count, surfA, surfB, volume;
  int16_t pen, layer, height, fill, thick, id, unId, label;
  int16_t rule;
};
WlTabs gWlTabs{};

int16_t WlWidth(int16_t entry) { return static_cast<int16_t>(entry / 10); }
int16_t WlDecimals(int16_t entry) { return static_cast<int16_t>(entry % 10); }

void WlComputeTabs() {
  const int16_t* c = CurListRun()->columns[kWallCols];
  WlTabs t{};
  int16_t pos = WlWidth(c[0]);
  if (WlFlag(58)) {
    t.count = static_cast<int16_t>(pos + WlWidth(c[1]));
    pos = t.count;
  }
  t.surfA = static_cast<int16_t>(pos + WlWidth(c[2]));
  t.surfB = static_cast<int16_t>(t.surfA + WlWidth(c[3]));
  t.volume = static_cast<int16_t>(t.surfB + WlWidth(c[4]));
  pos = t.volume;
  auto optional = [&](bool on, int16_t entry, int16_t* centre) {
    if (!on) return;
    *centre = static_cast<int16_t>(pos + WlWidth(entry) / 2);
    pos = static_cast<int16_t>(pos + WlWidth(entry));
  };
  optional(WlFlag(20), c[5], &t.pen);
  optional(WlFlag(28), c[6], &t.layer);
  optional(WlFlag(36), c[7], &t.height);
  optional(WlFlag(43), c[8], &t.fill);
  optional(WlFlag(48), c[9], &t.thick);
  optional(WlFlag(7), c[10], &t.id);
  // The unique id is right-aligned at the end of its column, the label centred on its column.
  if (WlFlag(56)) {
    pos = static_cast<int16_t>(pos + WlWidth(c[11]));
    t.unId = pos;
  }
  optional(WlFlag(60) || WlFlag(61), c[12], &t.label);
  t.rule = static_cast<int16_t>(pos + 1);
  gWlTabs = t;
}

// A value text with the entry's decimals (the current decimals are put back after).
template <typename Fn>
void WlWithDecimals(int16_t entry, Fn fn) {
  UnitPrefs u = GetWorkingUnits();
  const int16_t saved = u.lengthDecimals;
  u.lengthDecimals = WlDecimals(entry);
  SetWorkingUnits(u);
  fn();
  u.lengthDecimals = saved;
  SetWorkingUnits(u);
}

Wall WlWall(int32_t ind) {
  Wall w{};
  if (ind >= 1 && ind <= GetElemCount(kWallType, nullptr, false)) std::memcpy(&w, GetElemRec(kWallType, ind), sizeof w);
  return w;
}

bool WlIdMatches(const Wall& w, const char* id) {
  if (!WlFlag(55)) return true;
  char own[17] = {};
  std::memcpy(own, w.idText, 16);
  return SameStrNoCase(own, id != nullptr ? id : "") != 0;
}

WallVals WlVals(int32_t i) {
  WallVals v{};
  if (const void* p = ValRecAt(kWallValArr, i, static_cast<int32_t>(sizeof(WallVals)))) std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

bool GetListComposite(int16_t fillInd, ListComposite* out) {
  *out = ListComposite{};
  if (fillInd >= 0) return false;
  const char* rec = GetAttrRec(kAttrComposite, static_cast<int16_t>(-fillInd));
  if (rec == nullptr) return false;
  CompositeRec comp{};
  std::memcpy(&comp, rec, sizeof comp);
  // Only the skins the record holds.
  if (comp.nVariation < 1 || comp.head.length < static_cast<int32_t>(sizeof comp + sizeof(CompVariation))) return false;
  CompVariation var{};
  std::memcpy(&var, rec + sizeof comp, sizeof var);
  if (var.nSkins < 0 || var.nSkins > kMaxSkins) return false;
  out->count = var.nSkins;
  out->total = comp.totalThick;
  for (int16_t i = 0; i < var.nSkins; ++i) {
    out->fill[i] = var.skins[i].fillID;
    out->thick[i] = var.skins[i].fillThick;
  }
  return true;
}

double SkinVolume(int32_t valueIndex, int16_t skin, const ListComposite& comp, double* thickSum, double* volSum) {
  const WallVals v = WlVals(valueIndex);
  if (skin >= comp.count - 1) return v.volume - *volSum;
  *thickSum += comp.thick[skin];
  // A composite of no thickness has no skins to share its volume: each but the last gets 0.
  if (!(comp.total > 0.0)) return 0.0;
  const double t = *thickSum, sa = v.sideSurface1, sb = v.sideSurface2;
  const double vol = t * (sa + (sa - (sa - sb) / comp.total * t)) * 0.5;
  const double result = vol - *volSum;
  *volSum = vol;
  return result;
}

void WriteWallHeading(int16_t story, const char* id, bool byId) {
  WriteStoryHeading(story, id, byId);
  WlComputeTabs();
  const WlTabs& t = gWlTabs;
  const ListRun* run = CurListRun();
  const bool lengthUnit = run->unitLength[0] != '\0';
  char text[kListTextSize];
  PutListRule(1, t.rule);
  SetListLine(WlStr(kWlSigns, 12, text));
  if (WlFlag(58)) PutListTextRight(t.count, WlStr(kWlSigns, 23, text), false);
  PutListTextRight(t.surfA, WlStr(kWlSigns, 13, text), false);
  AppendColMarks(nullptr, 1);
  PutListTextRight(t.surfB, WlStr(kWlSigns, 14, text), false);
  AppendColMarks(nullptr, 1);
  PutListTextRight(t.volume, WlStr(kWlSigns, 15, text), false);
  AppendColMarks(nullptr, 1);
  if (t.pen > 0) PutListTextCentre(t.pen, WlStr(kWlSigns, 16, text), false);
  if (t.layer > 0) PutListTextCentre(t.layer, WlStr(kWlSigns, 17, text), false);
  if (t.height > 0) {
    PutListTextCentre(t.height, WlStr(kWlSigns, 18, text), false);
    if (lengthUnit) AppendColMarks(nullptr, 1);
  }
  if (t.fill > 0) PutListTextCentre(t.fill, WlStr(kWlSigns, 19, text), false);
  if (t.thick > 0) {
    PutListTextCentre(t.thick, WlStr(kWlSigns, 20, text), false);
    if (lengthUnit) AppendColMarks(nullptr, 1);
  }
  if (t.id > 0) PutListTextCentre(t.id, WlStr(kWlSigns, 33, text), false);
  if (t.unId > 0) PutListTextRight(t.unId, WlStr(kWlSigns, 42, text), false);
  if (t.label > 0) PutListTextCentre(t.label, WlStr(kWlSigns, 43, text), false);
  PutListLine();
  PutListRule(1, t.rule);
}

void ListWallBlock(int32_t valueIndex, const Wall* wall) {
  const ListRun* run = CurListRun();
  const WallVals v = WlVals(valueIndex);
  const int16_t* c = run->columns[kWallCols];
  const WlTabs& t = gWlTabs;
  char text[kListTextSize], buf[kListTextSize];
  SetListLine(WlStr(kWlNames, 1, text));
  if (WlFlag(58)) {
    std::snprintf(text, sizeof text, "%" PRId32, v.count);
    PutListTextRight(t.count, text, false);
  }
  auto quantity = [&](int16_t entry, int16_t tab, double value, bool volume, const char* unit) {
    WlWithDecimals(entry, [&] {
      if (volume) ListVolumeStr(buf, value);
      else ListAreaStr(buf, value);
    });
    AppendListUnit(buf, unit);
    PutListTextRight(tab, buf, false);
  };
  quantity(c[2], t.surfA, v.surfaceA, false, run->unitArea);
  quantity(c[3], t.surfB, v.surfaceB, false, run->unitArea);
  quantity(c[4], t.volume, v.volume, true, run->unitVolume);
  if (t.pen > 0) {
    std::snprintf(text, sizeof text, "%d", wall->head.state);
    PutListTextCentre(t.pen, text, false);
  }
  if (t.layer > 0) PutListTextCentre(t.layer, GetLayerName(wall->head.layer, text), false);
  if (t.height > 0) {
    WlWithDecimals(c[7], [&] { ListLengthStr(run->unitLength, buf, wall->height); });
    PutListTextCentre(t.height, buf, false);
  }
  if (t.fill > 0) PutListTextCentre(t.fill, listing::GetFillName(wall->fillInd, text), false);
  if (t.thick > 0) {
    WlWithDecimals(c[9], [&] { ListLengthStr(run->unitLength, buf, wall->thick); });
    PutListTextCentre(t.thick, buf, false);
  }
  if (t.id > 0) {
    char id[17] = {};
    std::memcpy(id, wall->idText, 16);
    PutListTextCentre(t.id, id, false);
  }
  PutIdColumns(wall->head.unId, wall->label, t.unId, t.label);
  PutListLine();
  ListComposite comp{};
  if (WlFlag(5) && wall->fillInd < 0 && GetListComposite(wall->fillInd, &comp)) {
    double ts = 0.0, vs = 0.0;
    for (int16_t i = 0; i < comp.count; ++i) {
      if (!(comp.thick[i] > 0.0)) continue;
      char line[kListTextSize + 8];
      std::snprintf(line, sizeof line, " - %s", listing::GetFillName(comp.fill[i], text));
      SetListLine(line);
      AppendColMarks(nullptr, WlFlag(58) ? 5 : 4);
      const double sv = SkinVolume(valueIndex, i, comp, &ts, &vs);
      WlWithDecimals(c[4], [&] { ListVolumeStr(buf, sv); });
      AppendListUnit(buf, run->unitVolume);
      PutListTextRight(t.volume, buf, false);
      if (WlFlag(48)) {
        int16_t marks = 0;
        if (t.pen > 0) ++marks;
        if (t.layer > 0) ++marks;
        if (t.fill > 0) ++marks;
        if (t.height > 0) marks = static_cast<int16_t>(marks + (run->unitLength[0] != '\0' ? 2 : 1));
        AppendColMarks(nullptr, marks);
        WlWithDecimals(c[9], [&] { ListLengthStr(run->unitLength, buf, comp.thick[i]); });
        PutListTextCentre(t.thick, buf, false);
      }
      PutListLine();
    }
  }
  if (WlFlag(3) && WlFlag(20) && WlFlag(43)) {
    ListItemProps(1, 1, v.pairPos);
    PutListLine();
  }
}

void PutWallRow(int32_t valueIndex, int16_t story, const Wall* wall) {
  const ListRun* run = CurListRun();
  const WallVals v = WlVals(valueIndex);
  const int16_t* c = run->columns[kWallCols];
  char text[kListTextSize], buf[kListTextSize], id[17] = {};
  std::memcpy(id, wall->idText, 16);
  PutStoryCell(story, id, WlFlag(55));
  PutListCell(WlStr(kWlNames, 1, text), 1);
  if (WlFlag(43)) PutListCell(listing::GetFillName(wall->fillInd, text), 2);
  std::snprintf(text, sizeof text, "%" PRId32, v.count);
  PutListCell(text, 3);
  WlWithDecimals(c[2], [&] { PutListCell(ListAreaStr(buf, v.surfaceA), 4); });
  WlWithDecimals(c[3], [&] { PutListCell(ListAreaStr(buf, v.surfaceB), 5); });
  WlWithDecimals(c[4], [&] { PutListCell(ListVolumeStr(buf, v.volume), 6); });
  if (WlFlag(20)) {
    std::snprintf(text, sizeof text, "%d", wall->head.state);
    PutListCell(text, 7);
  }
  if (WlFlag(28)) PutListCell(GetLayerName(wall->head.layer, text), 8);
  PutListCell(ListLengthStr(nullptr, buf, v.length), 10);
  if (WlFlag(36)) WlWithDecimals(c[7], [&] { PutListCell(ListLengthStr(nullptr, buf, wall->height), 11); });
  if (WlFlag(43)) PutListCell(listing::GetFillName(wall->fillInd, text), 13);
  if (WlFlag(48)) WlWithDecimals(c[9], [&] { PutListCell(ListLengthStr(nullptr, buf, wall->thick), 14); });
  if (WlFlag(7)) PutListCell(id, 15);
  PutIdCells(wall->head.unId, wall->label);
  PutListCell("", 19);
  EndListLine();
  ListComposite comp{};
  if (!WlFlag(5) || wall->fillInd >= 0) return;
  if (!GetListComposite(wall->fillInd, &comp)) return;
  double ts = 0.0, vs = 0.0;
  for (int16_t i = 0; i < comp.count; ++i) {
    if (!(comp.thick[i] > 0.0)) continue;
    const double sv = SkinVolume(valueIndex, i, comp, &ts, &vs);
    PutStoryCell(story, id, WlFlag(55));
    PutListCell(WlStr(kWlExportCells, 22, text), 1);
    PutListCell(listing::GetFillName(comp.fill[i], text), 2);
    WlWithDecimals(c[4], [&] { PutListCell(ListVolumeStr(buf, sv), 6); });
    if (WlFlag(20)) {
      std::snprintf(text, sizeof text, "%d", wall->head.state);
      PutListCell(text, 7);
    }
    if (WlFlag(36)) WlWithDecimals(c[7], [&] { PutListCell(ListLengthStr(nullptr, buf, wall->height), 11); });
    if (WlFlag(43)) PutListCell(listing::GetFillName(comp.fill[i], text), 13);
    if (WlFlag(48)) WlWithDecimals(c[9], [&] { PutListCell(ListLengthStr(nullptr, buf, comp.thick[i]), 14); });
    PutListCell("", 19);
    EndListLine();
  }
}

void ListWalls(int16_t story, const char* id, bool* listed) {
  ListRun* run = CurListRun();
  if (run == nullptr || ListOut().breakFlag != 0 || !WlFlag(12)) return;
  const int32_t count = run->vals[kWallValArr].count;
  if (count > 0 && listed != nullptr) *listed = true;
  if (run->toFile == 0) {
    bool headed = false;
    for (int32_t i = 0; i < run->vals[kWallValArr].count && ListOut().breakFlag == 0; ++i) {
      const Wall w = WlWall(WlVals(i).key);
      if (!WlIdMatches(w, id)) continue;
      if (!headed) {
        char own[17] = {};
        std::memcpy(own, w.idText, 16);
        WriteWallHeading(story, own, WlFlag(55));
        headed = true;
      }
      ListWallBlock(i, &w);
    }
    bool dummy = false;
    ListDoors(story, id, &dummy, 1);
    ListWindows(story, id, &dummy, 1);
    ListObjects(story, id, &dummy, 1);
    ListLamps(story, id, &dummy, 1);
  } else {
    for (int32_t i = 0; i < run->vals[kWallValArr].count && ListOut().breakFlag == 0; ++i) {
      const Wall w = WlWall(WlVals(i).key);
      if (!WlIdMatches(w, id)) continue;
      PutWallRow(i, story, &w);
    }
  }
}
