// The roof listing: the new roofs, then the roofs of stacked levels, under one table heading; one
// block per value record in the list window, one spreadsheet row per record in an exported file.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/string_lists.h"
#include "database/element_tables.h"
#include "listing/list_cells.h"
#include "listing/list_output.h"
#include "listing/list_run.h"
#include "listing/lister_parts.h"
#include "listing/story_listing.h"
#include "listing/story_values.h"

namespace {

constexpr int16_t kRlNames = 510;
constexpr int16_t kRlSigns = 511;
// Caps the level count read from a roof record, so that OldRoofHeight reads no further than index
// 4 of levelHeights whatever count the record holds.
constexpr int32_t kRlMaxLevels = 5;

struct RlTabs {
  int16_t count, area, volume;
  int16_t pen, layer, height, fill, slope, id, unId, label;
  int16_t rule;
};
// Set by RlComputeTabs while the heading is written and read by the block writers afterwards, so a
// heading has to come before the first block. A tab of 0 means that its column is switched off,
// which is why the optional columns test for a value above 0.
RlTabs gRlTabs{};

// Takes a 1-based index and copies the record out of the element table. An index outside 1 to the
// count gives a zeroed record, so callers need no null test.
template <typename T>
T RlRec(ElemTypeCode type, int32_t ind) {
  T r{};
  if (ind >= 1 && ind <= GetElemCount(type, nullptr, false)) std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

// Counts from 0, unlike RlRec. When ValRecAt has no record the result is zeroed, and its key of 0
// then makes RlRec return a zeroed roof as well.
template <typename T>
T RlVals(int32_t arr, int32_t i) {
  T v{};
  if (const void* p = ValRecAt(arr, i, static_cast<int32_t>(sizeof(T)))) std::memcpy(&v, p, sizeof v);
  return v;
}

// Adds up column widths, divided by 10 with the remainder dropped, into tab positions. With the
// count column off, c[0] = 200, c[2] = 150 and c[3] = 120 give area 35 and volume 47. The sums go
// into a fresh RlTabs, so a column switched off since the last heading falls back to 0.
void RlComputeTabs() {
  const int16_t* c = CurListRun()->columns[kRoofCols];
  RlTabs t{};
  int16_t pos = static_cast<int16_t>(c[0] / 10);
  // The count column shifts what follows only when it is on: with c[0] = 200, c[1] = 80 and c[2] =
  // 150 the area tab is 43 with it and 35 without it.
  if (ListRunFlag(58)) {
    t.count = static_cast<int16_t>(pos + c[1] / 10);
    pos = t.count;
  }
  t.area = static_cast<int16_t>(pos + c[2] / 10);
  t.volume = static_cast<int16_t>(t.area + c[3] / 10);
  pos = t.volume;
  if (ListRunFlag(26)) t.pen = NextColumnPos(c[4], &pos);
  if (ListRunFlag(34)) t.layer = NextColumnPos(c[5], &pos);
  if (ListRunFlag(42)) t.height = NextColumnPos(c[6], &pos);
  if (ListRunFlag(46)) t.fill = NextColumnPos(c[7], &pos);
  // Height and slope hang on the same flag but have the fill column between them, so the order of
  // these lines is the order of the columns on the page.
  if (ListRunFlag(42)) t.slope = NextColumnPos(c[8], &pos);
  if (ListRunFlag(7)) t.id = NextColumnPos(c[9], &pos);
  if (ListRunFlag(56)) {
    pos = static_cast<int16_t>(pos + c[10] / 10);
    t.unId = pos;
  }
  if (ListRunFlag(60) || ListRunFlag(61)) t.label = NextColumnPos(c[11], &pos);
  // The rule ends one position past the last column in use, so it has to be computed after the
  // optional columns have moved pos.
  t.rule = static_cast<int16_t>(pos + 1);
  gRlTabs = t;
}

// The number is turned into text inside the callback because the decimals of the layout entry
// apply there; the unit is appended afterwards. The volume argument picks the formatter and
// nothing else.
void RlQuantity(int16_t entry, int16_t tab, double value, bool volume, const char* unit) {
  char buf[kListTextSize];
  WithEntryDecimals(entry, [&] {
    if (volume) ListVolumeStr(buf, value);
    else ListAreaStr(buf, value);
  });
  AppendListUnit(buf, unit);
  PutListTextRight(tab, buf, false);
}

void RlCount(int32_t count, int16_t tab) {
  if (!ListRunFlag(58)) return;
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId32, count);
  PutListTextRight(tab, text, false);
}

// The ID field is 16 bytes and may fill them without a terminator. The zeroed 17th byte of the
// copy ends the string.
void RlIdCentre(const char* idText) {
  if (gRlTabs.id <= 0) return;
  char id[17] = {};
  std::memcpy(id, idText, 16);
  PutListTextCentre(gRlTabs.id, id, false);
}

}  // namespace

// Adds the level heights from the second level on, leaving out the first. Three levels of 2, 3 and
// 4 give 3 + 4 = 7; a count of 0 or 1 gives 0.
double OldRoofHeight(const OldRoof& roof) {
  double z = 0.0;
  const int32_t levels = roof.rsv176[6];
  for (int32_t k = 2; k <= levels && k <= kRlMaxLevels; ++k) z += roof.levelHeights[k - 1];
  return z;
}

// Adds the whole array, the first level included, without looking at the level count: 2, 3, 4 and
// zeros give 9, where OldRoofHeight gives 7.
double OldRoofThickness(const OldRoof& roof) {
  double t = 0.0;
  for (double h : roof.levelHeights) t += h;
  return t;
}

// The tabs are computed here, before the first rule is drawn, since the titles and the blocks that
// follow are placed by them. The title tests use the same tabs as the blocks, so both show the
// same columns.
void WriteRoofHeading(int16_t story, const char* id, bool byId) {
  WriteStoryHeading(story, id, byId);
  RlComputeTabs();
  const RlTabs& t = gRlTabs;
  // Without a length unit the height title gets no extra column mark.
  const bool lengthUnit = CurListRun()->unitLength[0] != '\0';
  char text[kListTextSize];
  PutListRule(1, t.rule);
  SetListLine(ListStrItem(kRlSigns, 31, text));
  if (ListRunFlag(58)) PutListTextRight(t.count, ListStrItem(kRlSigns, 23, text), false);
  PutListTextRight(t.area, ListStrItem(kRlSigns, 29, text), false);
  AppendColMarks(nullptr, 1);
  PutListTextRight(t.volume, ListStrItem(kRlSigns, 15, text), false);
  AppendColMarks(nullptr, 1);
  if (t.pen > 0) PutListTextCentre(t.pen, ListStrItem(kRlSigns, 16, text), false);
  if (t.layer > 0) PutListTextCentre(t.layer, ListStrItem(kRlSigns, 17, text), false);
  if (t.height > 0) {
    PutListTextCentre(t.height, ListStrItem(kRlSigns, 30, text), false);
    if (lengthUnit) AppendColMarks(nullptr, 1);
  }
  if (t.fill > 0) PutListTextCentre(t.fill, ListStrItem(kRlSigns, 19, text), false);
  if (t.slope > 0) {
    PutListTextCentre(t.slope, ListStrItem(kRlSigns, 32, text), false);
    AppendColMarks(nullptr, 1);
  }
  if (t.id > 0) PutListTextCentre(t.id, ListStrItem(kRlSigns, 33, text), false);
  if (t.unId > 0) PutListTextRight(t.unId, ListStrItem(kRlSigns, 42, text), false);
  if (t.label > 0) PutListTextCentre(t.label, ListStrItem(kRlSigns, 43, text), false);
  PutListLine();
  PutListRule(1, t.rule);
}

// Quantities come from the value record at the 0-based valueIndex, attributes from the roof record
// the caller has already fetched. WriteRoofHeading must have set the tabs before this runs.
void ListNewRoofBlock(int32_t valueIndex, const NewRoof* roof) {
  const ListRun* run = CurListRun();
  const NewRoofVals v = RlVals<NewRoofVals>(kNewRoofValArr, valueIndex);
  const int16_t* c = run->columns[kRoofCols];
  const RlTabs& t = gRlTabs;
  char text[kListTextSize], buf[kListTextSize];
  SetListLine(ListStrItem(kRlNames, 11, text));
  RlCount(v.count, t.count);
  RlQuantity(c[2], t.area, v.area, false, run->unitArea);
  RlQuantity(c[3], t.volume, v.volume, true, run->unitVolume);
  if (t.pen > 0) {
    std::snprintf(text, sizeof text, "%d", roof->poly.pen);
    PutListTextCentre(t.pen, text, false);
  }
  if (t.layer > 0) PutListTextCentre(t.layer, GetLayerName(roof->head.layer, text), false);
  if (t.height > 0) {
    WithEntryDecimals(c[6], [&] { ListLengthStr(run->unitLength, buf, roof->pivotHeight); });
    PutListTextCentre(t.height, buf, false);
  }
  if (t.fill > 0) PutListTextCentre(t.fill, listing::GetFillName(roof->poly.fillOrComp, text), false);
  if (t.slope > 0) {
    WithEntryDecimals(c[8], [&] { RealToStrCur(buf, roof->slopeAngle); });
    AppendListUnit(buf, run->unitAngle);
    PutListTextCentre(t.slope, buf, false);
  }
  RlIdCentre(roof->idText);
  PutIdColumns(roof->head.unId, roof->label, t.unId, t.label);
  PutListLine();
  // The property line needs the pen and fill columns switched on as well as flag 3.
  // ListOldRoofBlock asks for no fill flag, as it prints no fill.
  if (ListRunFlag(3) && ListRunFlag(26) && ListRunFlag(46)) {
    ListItemProps(9, 9, v.pairPos);
    PutListLine();
  }
}

void ListOldRoofBlock(int32_t valueIndex, const OldRoof* roof) {
  const ListRun* run = CurListRun();
  const OldRoofVals v = RlVals<OldRoofVals>(kOldRoofValArr, valueIndex);
  const int16_t* c = run->columns[kRoofCols];
  const RlTabs& t = gRlTabs;
  char text[kListTextSize], buf[kListTextSize];
  SetListLine(ListStrItem(kRlNames, 10, text));
  RlCount(v.count, t.count);
  RlQuantity(c[2], t.area, v.area, false, run->unitArea);
  // No volume in the window.
  AppendColMarks(nullptr, 2);
  if (t.pen > 0) {
    // For this roof kind the pen column is filled from head.state, whereas new roofs take it from
    // poly.pen.
    std::snprintf(text, sizeof text, "%d", roof->head.state);
    PutListTextCentre(t.pen, text, false);
  }
  if (t.layer > 0) PutListTextCentre(t.layer, GetLayerName(roof->head.layer, text), false);
  if (t.height > 0) {
    WithEntryDecimals(c[6], [&] { ListLengthStr(run->unitLength, buf, OldRoofHeight(*roof)); });
    PutListTextCentre(t.height, buf, false);
  }
  // These marks stand in for the fill and slope cells, which stay blank for this roof kind. Slope
  // takes two because its title is also followed by a mark of its own.
  if (t.fill > 0) AppendColMarks(nullptr, 1);
  if (t.slope > 0) AppendColMarks(nullptr, 2);
  RlIdCentre(roof->idText);
  PutIdColumns(roof->head.unId, roof->label, t.unId, t.label);
  PutListLine();
  if (ListRunFlag(3) && ListRunFlag(26)) {
    ListItemProps(8, 8, v.pairPos);
    PutListLine();
  }
}

namespace {

// The cells both roof kinds share; fillName (cell 2, new roofs only) is written in its place, as cells
// are written in their order.
void RlRowStart(int16_t story, const char* idText, int32_t count, double area, int16_t areaEntry,
                const char* fillName) {
  char text[kListTextSize], buf[kListTextSize], id[17] = {};
  std::memcpy(id, idText, 16);
  PutStoryCell(story, id, ListRunFlag(55));
  PutListCell(ListStrItem(kRlNames, 9, text), 1);
  if (fillName != nullptr) PutListCell(fillName, 2);
  std::snprintf(text, sizeof text, "%" PRId32, count);
  PutListCell(text, 3);
  WithEntryDecimals(areaEntry, [&] { PutListCell(ListAreaStr(buf, area), 4); });
}

// Ends the row that RlRowStart began; the caller writes the cells between 4 and 15 in rising order
// before calling it.
void RlRowEnd(const char* idText, int32_t unId, int32_t label) {
  char id[17] = {};
  std::memcpy(id, idText, 16);
  if (ListRunFlag(7)) PutListCell(id, 15);
  PutIdCells(unId, label);
  PutListCell("", 19);
  EndListLine();
}

}  // namespace

void PutNewRoofRow(int32_t valueIndex, int16_t story, const NewRoof* roof) {
  const int16_t* c = CurListRun()->columns[kRoofCols];
  const NewRoofVals v = RlVals<NewRoofVals>(kNewRoofValArr, valueIndex);
  char text[kListTextSize], buf[kListTextSize];
  // The fill name sits in this function's text buffer while RlRowStart formats into its own, so
  // the name is still intact when it is written to cell 2. It appears again in cell 13.
  RlRowStart(story, roof->idText, v.count, v.area, c[2],
             ListRunFlag(46) ? listing::GetFillName(roof->poly.fillOrComp, text) : nullptr);
  WithEntryDecimals(c[3], [&] { PutListCell(ListVolumeStr(buf, v.volume), 6); });
  if (ListRunFlag(26)) {
    std::snprintf(text, sizeof text, "%d", roof->poly.pen);
    PutListCell(text, 7);
  }
  if (ListRunFlag(34)) PutListCell(GetLayerName(roof->head.layer, text), 8);
  if (ListRunFlag(42)) {
    WithEntryDecimals(c[6], [&] { PutListCell(ListLengthStr(nullptr, buf, roof->pivotHeight), 11); });
    WithEntryDecimals(c[8], [&] { PutListCell(RealToStrCur(buf, roof->slopeAngle), 12); });
  }
  if (ListRunFlag(46)) PutListCell(listing::GetFillName(roof->poly.fillOrComp, text), 13);
  if (ListRunFlag(42)) PutListCell(ListLengthStr(nullptr, buf, roof->thick), 14);
  RlRowEnd(roof->idText, roof->head.unId, roof->label);
}

void PutOldRoofRow(int32_t valueIndex, int16_t story, const OldRoof* roof) {
  const int16_t* c = CurListRun()->columns[kRoofCols];
  const OldRoofVals v = RlVals<OldRoofVals>(kOldRoofValArr, valueIndex);
  char text[kListTextSize], buf[kListTextSize];
  RlRowStart(story, roof->idText, v.count, v.area, c[2], nullptr);
  // The volume is worked out here as area times total thickness: an area of 20 and a thickness of
  // 0.3 give 6. The window block leaves this figure out.
  WithEntryDecimals(c[3], [&] { PutListCell(ListVolumeStr(buf, v.area * OldRoofThickness(*roof)), 6); });
  if (ListRunFlag(26)) {
    std::snprintf(text, sizeof text, "%d", roof->head.state);
    PutListCell(text, 7);
  }
  if (ListRunFlag(34)) PutListCell(GetLayerName(roof->head.layer, text), 8);
  if (ListRunFlag(42)) {
    WithEntryDecimals(c[6], [&] { PutListCell(ListLengthStr(nullptr, buf, OldRoofHeight(*roof)), 11); });
    PutListCell(ListLengthStr(nullptr, buf, OldRoofThickness(*roof)), 14);
  }
  RlRowEnd(roof->idText, roof->head.unId, roof->label);
}

// Runs through new roofs, placed parts in mode 9, stacked roofs and placed parts in mode 8, in
// that order. In file mode the parts and the heading are skipped and a matching roof becomes one
// row.
void ListRoofs(int16_t story, const char* id, bool* listed) {
  ListRun* run = CurListRun();
  if (run == nullptr || ListOut().breakFlag != 0 || !ListRunFlag(18)) return;
  if (run->vals[kNewRoofValArr].count == 0 && run->vals[kOldRoofValArr].count == 0) return;
  // Set as soon as there are roof values, before the ID filter, so it can be true although no roof
  // matches the given ID.
  if (listed != nullptr) *listed = true;
  bool headed = false;
  // Called for a matching roof in either loop, but writes the heading once, with the ID of the
  // first match. If nothing matches, no heading appears.
  auto heading = [&](const char* idText) {
    if (headed) return;
    char own[17] = {};
    std::memcpy(own, idText, 16);
    WriteRoofHeading(story, own, ListRunFlag(55));
    headed = true;
  };
  // The break flag is tested again before each record, so an interrupted listing stops between two
  // blocks and not inside one.
  for (int32_t i = 0; i < run->vals[kNewRoofValArr].count && ListOut().breakFlag == 0; ++i) {
    const NewRoof r = RlRec<NewRoof>(kNewRoofType, RlVals<NewRoofVals>(kNewRoofValArr, i).key);
    if (!ListIdMatches(r.idText, id)) continue;
    if (run->toFile != 0) {
      PutNewRoofRow(i, story, &r);
      continue;
    }
    heading(r.idText);
    ListNewRoofBlock(i, &r);
  }
  if (run->toFile == 0) ListPlacedPartsInMode(story, id, 9);
  for (int32_t i = 0; i < run->vals[kOldRoofValArr].count && ListOut().breakFlag == 0; ++i) {
    const OldRoof r = RlRec<OldRoof>(kOldRoofType, RlVals<OldRoofVals>(kOldRoofValArr, i).key);
    if (!ListIdMatches(r.idText, id)) continue;
    if (run->toFile != 0) {
      PutOldRoofRow(i, story, &r);
      continue;
    }
    heading(r.idText);
    ListOldRoofBlock(i, &r);
  }
  if (run->toFile == 0) ListPlacedPartsInMode(story, id, 8);
}
