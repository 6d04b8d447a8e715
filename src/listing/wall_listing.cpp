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
#include "listing/lister_parts.h"
#include "listing/story_listing.h"
#include "listing/story_values.h"

namespace {

constexpr int16_t kWlExportCells = 509;
constexpr int16_t kWlNames = 510;
constexpr int16_t kWlSigns = 511;

// The tabs of the window table, worked out when the heading is written.
struct WlTabs {
  // Right edges of the quantity columns; the count stays 0 when flag 58 is off.
  int16_t count, surfA, surfB, volume;
  // These hold 0 while their column is switched off, and the writers test for > 0 instead of
  // asking the flags again. All are column centres except unId, which is a right edge.
  int16_t pen, layer, height, fill, thick, id, unId, label;
  int16_t rule;
};
// Filled by WriteWallHeading and read by ListWallBlock, so a heading has to be written before the
// first block. The export rows do not use it.
WlTabs gWlTabs{};

// Drops the last decimal digit of a column entry: 124 gives a width of 12. The whole entry is what
// WithEntryDecimals receives when the column's numbers are formatted.
int16_t WlWidth(int16_t entry) { return static_cast<int16_t>(entry / 10); }

// Walks the columns from left to right with pos as the running right edge, starting after the name
// column. The result is built in a local and stored at the end, so columns switched off since the
// last heading go back to 0.
void WlComputeTabs() {
  const int16_t* c = CurListRun()->columns[kWallCols];
  WlTabs t{};
  int16_t pos = WlWidth(c[0]);
  if (ListRunFlag(58)) {
    t.count = static_cast<int16_t>(pos + WlWidth(c[1]));
    pos = t.count;
  }
  t.surfA = static_cast<int16_t>(pos + WlWidth(c[2]));
  t.surfB = static_cast<int16_t>(t.surfA + WlWidth(c[3]));
  t.volume = static_cast<int16_t>(t.surfB + WlWidth(c[4]));
  pos = t.volume;
  // A column that is off takes no space and leaves its tab at 0. With pos 50 and entry 82 the
  // width is 8, so the centre is 54 and pos moves on to 58.
  auto optional = [&](bool on, int16_t entry, int16_t* centre) {
    if (!on) return;
    *centre = static_cast<int16_t>(pos + WlWidth(entry) / 2);
    pos = static_cast<int16_t>(pos + WlWidth(entry));
  };
  optional(ListRunFlag(20), c[5], &t.pen);
  optional(ListRunFlag(28), c[6], &t.layer);
  optional(ListRunFlag(36), c[7], &t.height);
  optional(ListRunFlag(43), c[8], &t.fill);
  optional(ListRunFlag(48), c[9], &t.thick);
  optional(ListRunFlag(7), c[10], &t.id);
  // The unique id is right-aligned at the end of its column, the label centred on its column.
  if (ListRunFlag(56)) {
    pos = static_cast<int16_t>(pos + WlWidth(c[11]));
    t.unId = pos;
  }
  optional(ListRunFlag(60) || ListRunFlag(61), c[12], &t.label);
  // The rule ends one unit past the last column that is switched on.
  t.rule = static_cast<int16_t>(pos + 1);
  gWlTabs = t;
}

// Returns a copy of the wall at a 1-based index. An index outside the table gives an all-zero
// wall, so callers need no check of their own.
Wall WlWall(int32_t ind) {
  Wall w{};
  if (ind >= 1 && ind <= GetElemCount(kWallType, nullptr, false)) std::memcpy(&w, GetElemRec(kWallType, ind), sizeof w);
  return w;
}

// Returns a copy of the value record, all zeros when the array does not hold index i.
WallVals WlVals(int32_t i) {
  WallVals v{};
  if (const void* p = ValRecAt(kWallValArr, i, static_cast<int32_t>(sizeof(WallVals)))) std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// A negative fill index refers to a composite: -3 is composite attribute 3. The output is cleared
// first, so after a false return it has no skins.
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
  // Bounds the loop over the skins array. A count of 0 passes and gives a composite without skins.
  if (var.nSkins < 0 || var.nSkins > kMaxSkins) return false;
  out->count = var.nSkins;
  out->total = comp.totalThick;
  for (int16_t i = 0; i < var.nSkins; ++i) {
    out->fill[i] = var.skins[i].fillID;
    out->thick[i] = var.skins[i].fillThick;
  }
  return true;
}

// Works with running totals: the volume from the first side to the far face of this skin, less the
// volume already given out. The caller starts both sums at 0 and passes the skins in ascending
// order, once each, with the same two variables.
double SkinVolume(int32_t valueIndex, int16_t skin, const ListComposite& comp, double* thickSum, double* volSum) {
  const WallVals v = WlVals(valueIndex);
  // The last skin takes whatever the earlier ones left of the record's volume, including any
  // difference between that volume and the formula below. If the composite has no total thickness,
  // this is the whole volume.
  if (skin >= comp.count - 1) return v.volume - *volSum;
  *thickSum += comp.thick[skin];
  // A composite of no thickness has no skins to share its volume: each but the last gets 0.
  if (!(comp.total > 0.0)) return 0.0;
  const double t = *thickSum, sa = v.sideSurface1, sb = v.sideSurface2;
  // The surface is taken to change evenly from sa to sb across the thickness, and the mean of the
  // two faces is multiplied by the depth t. With sa 10, sb 8 and total 0.4, a first skin of 0.1
  // gives 0.1 * (10 + 9.5) / 2 = 0.975; a second of 0.2 reaches depth 0.3 and 2.775, so it gets
  // 1.8.
  const double vol = t * (sa + (sa - (sa - sb) / comp.total * t)) * 0.5;
  const double result = vol - *volSum;
  *volSum = vol;
  return result;
}

void WriteWallHeading(int16_t story, const char* id, bool byId) {
  WriteStoryHeading(story, id, byId);
  // Must come before any tab is used, here or in the blocks that follow.
  WlComputeTabs();
  const WlTabs& t = gWlTabs;
  const ListRun* run = CurListRun();
  const bool lengthUnit = run->unitLength[0] != '\0';
  char text[kListTextSize];
  PutListRule(1, t.rule);
  SetListLine(ListStrItem(kWlSigns, 12, text));
  if (ListRunFlag(58)) PutListTextRight(t.count, ListStrItem(kWlSigns, 23, text), false);
  PutListTextRight(t.surfA, ListStrItem(kWlSigns, 13, text), false);
  AppendColMarks(nullptr, 1);
  PutListTextRight(t.surfB, ListStrItem(kWlSigns, 14, text), false);
  AppendColMarks(nullptr, 1);
  PutListTextRight(t.volume, ListStrItem(kWlSigns, 15, text), false);
  AppendColMarks(nullptr, 1);
  if (t.pen > 0) PutListTextCentre(t.pen, ListStrItem(kWlSigns, 16, text), false);
  if (t.layer > 0) PutListTextCentre(t.layer, ListStrItem(kWlSigns, 17, text), false);
  if (t.height > 0) {
    PutListTextCentre(t.height, ListStrItem(kWlSigns, 18, text), false);
    if (lengthUnit) AppendColMarks(nullptr, 1);
  }
  if (t.fill > 0) PutListTextCentre(t.fill, ListStrItem(kWlSigns, 19, text), false);
  if (t.thick > 0) {
    PutListTextCentre(t.thick, ListStrItem(kWlSigns, 20, text), false);
    if (lengthUnit) AppendColMarks(nullptr, 1);
  }
  if (t.id > 0) PutListTextCentre(t.id, ListStrItem(kWlSigns, 33, text), false);
  if (t.unId > 0) PutListTextRight(t.unId, ListStrItem(kWlSigns, 42, text), false);
  if (t.label > 0) PutListTextCentre(t.label, ListStrItem(kWlSigns, 43, text), false);
  PutListLine();
  PutListRule(1, t.rule);
}

// The quantities come from the value record and cover its whole group, while pen, layer, height,
// fill, thickness and ID are read from the one wall passed in. The tabs are those of the last
// heading.
void ListWallBlock(int32_t valueIndex, const Wall* wall) {
  const ListRun* run = CurListRun();
  const WallVals v = WlVals(valueIndex);
  const int16_t* c = run->columns[kWallCols];
  const WlTabs& t = gWlTabs;
  char text[kListTextSize], buf[kListTextSize];
  SetListLine(ListStrItem(kWlNames, 1, text));
  if (ListRunFlag(58)) {
    std::snprintf(text, sizeof text, "%" PRId32, v.count);
    PutListTextRight(t.count, text, false);
  }
  // The number is formatted inside WithEntryDecimals so that the column's entry applies to it; the
  // unit is appended afterwards.
  auto quantity = [&](int16_t entry, int16_t tab, double value, bool volume, const char* unit) {
    WithEntryDecimals(entry, [&] {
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
    WithEntryDecimals(c[7], [&] { ListLengthStr(run->unitLength, buf, wall->height); });
    PutListTextCentre(t.height, buf, false);
  }
  if (t.fill > 0) PutListTextCentre(t.fill, listing::GetFillName(wall->fillInd, text), false);
  if (t.thick > 0) {
    WithEntryDecimals(c[9], [&] { ListLengthStr(run->unitLength, buf, wall->thick); });
    PutListTextCentre(t.thick, buf, false);
  }
  if (t.id > 0) {
    // One byte longer than the ID field, so the text stays terminated even when the ID fills all
    // 16 characters.
    char id[17] = {};
    std::memcpy(id, wall->idText, 16);
    PutListTextCentre(t.id, id, false);
  }
  PutIdColumns(wall->head.unId, wall->label, t.unId, t.label);
  PutListLine();
  ListComposite comp{};
  // A wall with a plain fill has an index of 0 or more and gets no skin lines.
  if (ListRunFlag(5) && wall->fillInd < 0 && GetListComposite(wall->fillInd, &comp)) {
    double ts = 0.0, vs = 0.0;
    for (int16_t i = 0; i < comp.count; ++i) {
      // Skipping a skin without thickness leaves the running sums right, since it would add
      // nothing to the depth. The index still counts it, so the last skin is recognised by its
      // place in the composite.
      if (!(comp.thick[i] > 0.0)) continue;
      char line[kListTextSize + 8];
      std::snprintf(line, sizeof line, " - %s", listing::GetFillName(comp.fill[i], text));
      SetListLine(line);
      // Moves past the columns before the volume: two marks for each surface, as in the heading,
      // and one more when the count column is on.
      AppendColMarks(nullptr, ListRunFlag(58) ? 5 : 4);
      const double sv = SkinVolume(valueIndex, i, comp, &ts, &vs);
      WithEntryDecimals(c[4], [&] { ListVolumeStr(buf, sv); });
      AppendListUnit(buf, run->unitVolume);
      PutListTextRight(t.volume, buf, false);
      if (ListRunFlag(48)) {
        // Counts the marks between volume and thickness. Height takes two when a length unit is
        // set, matching the extra mark in the heading; pen and height with a unit give 3.
        int16_t marks = 0;
        if (t.pen > 0) ++marks;
        if (t.layer > 0) ++marks;
        if (t.fill > 0) ++marks;
        if (t.height > 0) marks = static_cast<int16_t>(marks + (run->unitLength[0] != '\0' ? 2 : 1));
        AppendColMarks(nullptr, marks);
        WithEntryDecimals(c[9], [&] { ListLengthStr(run->unitLength, buf, comp.thick[i]); });
        PutListTextCentre(t.thick, buf, false);
      }
      PutListLine();
    }
  }
  // Properties are listed only when flag 3 is on together with the pen and fill columns.
  if (ListRunFlag(3) && ListRunFlag(20) && ListRunFlag(43)) {
    ListItemProps(1, 1, v.pairPos);
    PutListLine();
  }
}

// Cells have fixed numbers, so an option that is off leaves its cell out without moving the
// others. Units are not appended to the numbers here.
void PutWallRow(int32_t valueIndex, int16_t story, const Wall* wall) {
  const ListRun* run = CurListRun();
  const WallVals v = WlVals(valueIndex);
  const int16_t* c = run->columns[kWallCols];
  char text[kListTextSize], buf[kListTextSize], id[17] = {};
  std::memcpy(id, wall->idText, 16);
  PutStoryCell(story, id, ListRunFlag(55));
  PutListCell(ListStrItem(kWlNames, 1, text), 1);
  if (ListRunFlag(43)) PutListCell(listing::GetFillName(wall->fillInd, text), 2);
  // Written whatever flag 58 says, unlike the count column in the window.
  std::snprintf(text, sizeof text, "%" PRId32, v.count);
  PutListCell(text, 3);
  WithEntryDecimals(c[2], [&] { PutListCell(ListAreaStr(buf, v.surfaceA), 4); });
  WithEntryDecimals(c[3], [&] { PutListCell(ListAreaStr(buf, v.surfaceB), 5); });
  WithEntryDecimals(c[4], [&] { PutListCell(ListVolumeStr(buf, v.volume), 6); });
  if (ListRunFlag(20)) {
    std::snprintf(text, sizeof text, "%d", wall->head.state);
    PutListCell(text, 7);
  }
  if (ListRunFlag(28)) PutListCell(GetLayerName(wall->head.layer, text), 8);
  // The group's length from the value record; the window table has no such column, and no column
  // entry sets its decimals.
  PutListCell(ListLengthStr(nullptr, buf, v.length), 10);
  if (ListRunFlag(36)) WithEntryDecimals(c[7], [&] { PutListCell(ListLengthStr(nullptr, buf, wall->height), 11); });
  if (ListRunFlag(43)) PutListCell(listing::GetFillName(wall->fillInd, text), 13);
  if (ListRunFlag(48)) WithEntryDecimals(c[9], [&] { PutListCell(ListLengthStr(nullptr, buf, wall->thick), 14); });
  if (ListRunFlag(7)) PutListCell(id, 15);
  PutIdCells(wall->head.unId, wall->label);
  // An empty closing cell, written for wall rows and skin rows alike, so both end at the same
  // cell.
  PutListCell("", 19);
  EndListLine();
  ListComposite comp{};
  if (!ListRunFlag(5) || wall->fillInd >= 0) return;
  if (!GetListComposite(wall->fillInd, &comp)) return;
  double ts = 0.0, vs = 0.0;
  for (int16_t i = 0; i < comp.count; ++i) {
    if (!(comp.thick[i] > 0.0)) continue;
    const double sv = SkinVolume(valueIndex, i, comp, &ts, &vs);
    // A skin row repeats the story and ID cells of its wall, but leaves count, surfaces, layer and
    // length unwritten, as these belong to the wall as a whole.
    PutStoryCell(story, id, ListRunFlag(55));
    PutListCell(ListStrItem(kWlExportCells, 22, text), 1);
    // The skin's fill is written here even with flag 43 off, because it is what tells the skin
    // rows apart.
    PutListCell(listing::GetFillName(comp.fill[i], text), 2);
    WithEntryDecimals(c[4], [&] { PutListCell(ListVolumeStr(buf, sv), 6); });
    if (ListRunFlag(20)) {
      std::snprintf(text, sizeof text, "%d", wall->head.state);
      PutListCell(text, 7);
    }
    if (ListRunFlag(36)) WithEntryDecimals(c[7], [&] { PutListCell(ListLengthStr(nullptr, buf, wall->height), 11); });
    if (ListRunFlag(43)) PutListCell(listing::GetFillName(comp.fill[i], text), 13);
    if (ListRunFlag(48)) WithEntryDecimals(c[9], [&] { PutListCell(ListLengthStr(nullptr, buf, comp.thick[i]), 14); });
    PutListCell("", 19);
    EndListLine();
  }
}

// An id narrows the listing to the records whose wall matches it. The break flag is tested before
// each record, so a user break ends the listing between two walls.
void ListWalls(int16_t story, const char* id, bool* listed) {
  ListRun* run = CurListRun();
  if (run == nullptr || ListOut().breakFlag != 0 || !ListRunFlag(12)) return;
  const int32_t count = run->vals[kWallValArr].count;
  // Set as soon as wall records exist, before the ID filter is applied. It is never reset here, so
  // a true from an earlier call survives.
  if (count > 0 && listed != nullptr) *listed = true;
  if (run->toFile == 0) {
    // The heading waits for the first matching wall, whose ID it shows; if none matches, no
    // heading is written.
    bool headed = false;
    for (int32_t i = 0; i < run->vals[kWallValArr].count && ListOut().breakFlag == 0; ++i) {
      const Wall w = WlWall(WlVals(i).key);
      if (!ListIdMatches(w.idText, id)) continue;
      if (!headed) {
        char own[17] = {};
        std::memcpy(own, w.idText, 16);
        WriteWallHeading(story, own, ListRunFlag(55));
        headed = true;
      }
      ListWallBlock(i, &w);
    }
    // Window listing only, after the last wall block and whether or not a heading was written.
    ListPlacedPartsInMode(story, id, 1);
  } else {
    for (int32_t i = 0; i < run->vals[kWallValArr].count && ListOut().breakFlag == 0; ++i) {
      const Wall w = WlWall(WlVals(i).key);
      if (!ListIdMatches(w.idText, id)) continue;
      PutWallRow(i, story, &w);
    }
  }
}
