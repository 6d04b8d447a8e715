// The fill and slab listings, in the wall listing's pattern: a table heading without a title line,
// one block per value record in the list window (a slab's composite skins under it, then the
// properties), or one spreadsheet row per record (and per skin) in an exported file. Fills read
// everything from their value records; slabs read their record from the table.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/number_texts.h"
#include "base/story_lookups.h"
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

// List 509 gives the kind cell of skin rows, 510 the kind names (7 fill, 8 slab) and 511 the
// column titles. The list heading takes its texts from 511 as well.
constexpr int16_t kKsExportCells = 509;
constexpr int16_t kKsNames = 510;
constexpr int16_t kKsSigns = 511;

// Drops the entry's last digit to get the width, so 125 gives 12. WithEntryDecimals is handed the
// whole entry.
int16_t KsWidth(int16_t entry) { return static_cast<int16_t>(entry / 10); }

// Returns a copy, so changes to it do not reach the array. If ValRecAt gives no record, the result
// is all zeros.
template <typename T>
T KsVals(int32_t arr, int32_t i) {
  T v{};
  if (const void* p = ValRecAt(arr, i, static_cast<int32_t>(sizeof(T)))) std::memcpy(&v, p, sizeof v);
  return v;
}

// The tabs of a table: the count, the first quantity, the second (slabs' volume), and the centres
// of the optional columns in their order (0: not shown); the unique id right-aligned at the end of
// its column.
struct KsTabs {
  // Positions along the line. second stays 0 for fills, which have a single quantity.
  int16_t count, first, second;
  int16_t opt[5];
  int16_t id, unId, label, rule;
};
// Filled by the heading functions and read by the block functions, so a table's heading must be
// written before its first block. File rows do not use them.
KsTabs gKsFillTabs{}, gKsSlabTabs{};

// entries: kind name, count, quantities..., then the optional columns, the element ID, the unique id
// and the label; on: whether each optional column is shown.
KsTabs KsComputeTabs(const int16_t* entries, int16_t quantities, const bool* on, int16_t optionals) {
  // Adds up widths from left to right. With entries 120, 50 and 92 the name takes 12, the count
  // ends at 17 and the first quantity at 26; with item 58 off, count stays 0 and the first
  // quantity ends at 21.
  KsTabs t{};
  int16_t pos = KsWidth(entries[0]);
  if (ListRunFlag(58)) {
    t.count = static_cast<int16_t>(pos + KsWidth(entries[1]));
    pos = t.count;
  }
  t.first = static_cast<int16_t>(pos + KsWidth(entries[2]));
  pos = t.first;
  if (quantities > 1) {
    t.second = static_cast<int16_t>(pos + KsWidth(entries[3]));
    pos = t.second;
  }
  // The optional entries follow the quantities: from 3 for fills, from 4 for slabs. e moves on
  // even past a hidden column, which keeps later entries in step while pos stays put.
  int16_t e = static_cast<int16_t>(2 + quantities);
  for (int16_t k = 0; k < optionals; ++k, ++e) {
    if (on[k]) t.opt[k] = NextColumnPos(entries[e], &pos);
  }
  if (ListRunFlag(7)) t.id = NextColumnPos(entries[e], &pos);
  ++e;
  if (ListRunFlag(56)) {
    // Right-aligned, so its tab is the column's end; NextColumnPos is for the centred columns and
    // moves pos itself.
    pos = static_cast<int16_t>(pos + KsWidth(entries[e]));
    t.unId = pos;
  }
  ++e;
  if (ListRunFlag(60) || ListRunFlag(61)) t.label = NextColumnPos(entries[e], &pos);
  // The rule reaches one position beyond the last column shown.
  t.rule = static_cast<int16_t>(pos + 1);
  return t;
}

// The entry's decimals apply while the number becomes text. The unit is appended afterwards, and
// the whole text is right-aligned at tab.
void KsQuantity(int16_t entry, int16_t tab, double value, bool volume, const char* unit) {
  char buf[kListTextSize];
  WithEntryDecimals(entry, [&] {
    if (volume) ListVolumeStr(buf, value);
    else ListAreaStr(buf, value);
  });
  AppendListUnit(buf, unit);
  PutListTextRight(tab, buf, false);
}

void KsCount(int16_t tab, int32_t count) {
  // The same switch gives the count its tab in KsComputeTabs; with it off the tab is 0 and nothing
  // may be put there.
  if (!ListRunFlag(58)) return;
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId32, count);
  PutListTextRight(tab, text, false);
}

// The slab's own elevation is relative to its story: a level of 3.0 and an elevation of -0.2 give
// 2.8.
double KsSlabElevation(const Ceil& s) { return GetStoryLevel(s.head.story) + s.elev; }

// Indexes start at 1. One outside the table gives a zeroed slab instead of reading past the
// records.
Ceil KsSlab(int32_t ind) {
  Ceil s{};
  if (ind >= 1 && ind <= GetElemCount(kCeilType, nullptr, false)) std::memcpy(&s, GetElemRec(kCeilType, ind), sizeof s);
  return s;
}

}  // namespace

// ---- Fills ----

void WriteFillHeading(int16_t story, const char* id, bool byId) {
  WriteStoryHeading(story, id, byId);
  // Pen, layer, fill: this order must match the entries in the column layout, the titles below and
  // the opt indexes in ListFillBlock.
  const bool on[3] = {ListRunFlag(27), ListRunFlag(35), ListRunFlag(47)};
  gKsFillTabs = KsComputeTabs(CurListRun()->columns[kFillCols], 1, on, 3);
  const KsTabs& t = gKsFillTabs;
  char text[kListTextSize];
  PutListRule(1, t.rule);
  // No title: the line starts with a column mark.
  ClearListLine();
  AppendColMarks(nullptr, 1);
  if (ListRunFlag(58)) PutListTextRight(t.count, ListStrItem(kKsSigns, 23, text), false);
  PutListTextRight(t.first, ListStrItem(kKsSigns, 29, text), false);
  AppendColMarks(nullptr, 1);
  const int16_t titles[3] = {16, 17, 19};
  // A tab of 0 marks a hidden column, which therefore gets no title.
  for (int k = 0; k < 3; ++k) {
    if (t.opt[k] > 0) PutListTextCentre(t.opt[k], ListStrItem(kKsSigns, titles[k], text), false);
  }
  if (t.id > 0) PutListTextCentre(t.id, ListStrItem(kKsSigns, 33, text), false);
  if (t.unId > 0) PutListTextRight(t.unId, ListStrItem(kKsSigns, 42, text), false);
  if (t.label > 0) PutListTextCentre(t.label, ListStrItem(kKsSigns, 43, text), false);
  PutListLine();
  PutListRule(1, t.rule);
}

// Writes one record at the tabs WriteFillHeading has set. Values the columns hide are skipped by
// their zero tabs, so the block agrees with its heading.
void ListFillBlock(int32_t valueIndex) {
  const ListRun* run = CurListRun();
  const FillVals v = KsVals<FillVals>(kFillValArr, valueIndex);
  const int16_t* c = run->columns[kFillCols];
  const KsTabs& t = gKsFillTabs;
  char text[kListTextSize];
  SetListLine(ListStrItem(kKsNames, 7, text));
  KsCount(t.count, v.count);
  KsQuantity(c[2], t.first, v.area, false, run->unitArea);
  if (t.opt[0] > 0) {
    std::snprintf(text, sizeof text, "%d", v.pen);
    PutListTextCentre(t.opt[0], text, false);
  }
  if (t.opt[1] > 0) PutListTextCentre(t.opt[1], GetLayerName(v.layer, text), false);
  if (t.opt[2] > 0) PutListTextCentre(t.opt[2], listing::GetFillName(v.fillInd, text), false);
  if (t.id > 0) PutListTextCentre(t.id, v.idText, false);
  PutIdColumns(v.unId, v.labelInd, t.unId, t.label);
  PutListLine();
  // Properties need item 3 and also both the pen (27) and the fill (47) column; with either of
  // those off, none follow.
  if (ListRunFlag(3) && ListRunFlag(47) && ListRunFlag(27)) {
    ListItemProps(6, 6, v.pairPos);
    PutListLine();
  }
}

// Cells go out in rising number order, and the numbers name fixed spreadsheet columns shared with
// the slab rows: 4 area, 7 pen, 8 layer, 13 fill. A value switched off has its cell left out
// without renumbering the others.
void PutFillRow(int32_t valueIndex, int16_t story) {
  const ListRun* run = CurListRun();
  const FillVals v = KsVals<FillVals>(kFillValArr, valueIndex);
  const int16_t* c = run->columns[kFillCols];
  char text[kListTextSize], buf[kListTextSize];
  PutStoryCell(story, v.idText, ListRunFlag(55));
  PutListCell(ListStrItem(kKsNames, 7, text), 1);
  if (ListRunFlag(47)) PutListCell(listing::GetFillName(v.fillInd, text), 2);
  std::snprintf(text, sizeof text, "%" PRId32, v.count);
  PutListCell(text, 3);
  WithEntryDecimals(c[2], [&] { PutListCell(ListAreaStr(buf, v.area), 4); });
  if (ListRunFlag(27)) {
    std::snprintf(text, sizeof text, "%d", v.pen);
    PutListCell(text, 7);
  }
  if (ListRunFlag(35)) PutListCell(GetLayerName(v.layer, text), 8);
  if (ListRunFlag(47)) PutListCell(listing::GetFillName(v.fillInd, text), 13);
  if (ListRunFlag(7)) PutListCell(v.idText, 15);
  PutIdCells(v.unId, v.labelInd);
  // An empty last cell closes the row, so fill, slab and skin rows end at the same column.
  PutListCell("", 19);
  EndListLine();
}

void ListFills(int16_t story, const char* id, bool* listed) {
  ListRun* run = CurListRun();
  if (run == nullptr || ListOut().breakFlag != 0 || !ListRunFlag(19) || run->vals[kFillValArr].count == 0) return;
  // Set before the records are compared with id, so it tells that the story has fill records, not
  // that one of them was written.
  if (listed != nullptr) *listed = true;
  bool headed = false;
  for (int32_t i = 0; i < run->vals[kFillValArr].count && ListOut().breakFlag == 0; ++i) {
    const FillVals v = KsVals<FillVals>(kFillValArr, i);
    if (!ListIdMatches(v.idText, id)) continue;
    if (run->toFile != 0) {
      PutFillRow(i, story);
      continue;
    }
    // The heading waits for the first matching record, so a table without matches gets none. It
    // carries that record's ID.
    if (!headed) {
      WriteFillHeading(story, v.idText, ListRunFlag(55));
      headed = true;
    }
    ListFillBlock(i);
  }
  // Runs once after the blocks, even if no ID matched. The early return above skips it when there
  // are no fill records.
  if (run->toFile == 0) ListPlacedPartsInMode(story, id, 6);
}

// ---- Slabs ----

double SlabSkinVolume(int32_t valueIndex, int16_t skin, const ListComposite& comp, double* thickSum, double* volSum) {
  // Works with running sums, which must start at 0, with the skins passed in ascending order. For
  // area 10, thicknesses 0.1, 0.2 and 0.05 and a record volume of 3.6: the first skin gets 1.0,
  // the second 0.3 * 10 - 1.0 = 2.0, and the last what is left, 0.6. The last skin thus takes up
  // any difference between thickness times area and the recorded volume.
  const SlabVals v = KsVals<SlabVals>(kSlabValArr, valueIndex);
  if (skin >= comp.count - 1) return v.volume - *volSum;
  *thickSum += comp.thick[skin];
  const double vol = *thickSum * v.area;
  const double result = vol - *volSum;
  *volSum = vol;
  return result;
}

void WriteSlabHeading(int16_t story, const char* id, bool byId) {
  WriteStoryHeading(story, id, byId);
  // Pen, layer, elevation, fill, thickness: the titles and ListSlabBlock's opt indexes follow this
  // order. With two quantities before them, their layout entries are 4 to 8.
  const bool on[5] = {ListRunFlag(25), ListRunFlag(33), ListRunFlag(41), ListRunFlag(45), ListRunFlag(50)};
  gKsSlabTabs = KsComputeTabs(CurListRun()->columns[kSlabCols], 2, on, 5);
  const KsTabs& t = gKsSlabTabs;
  const bool lengthUnit = CurListRun()->unitLength[0] != '\0';
  char text[kListTextSize];
  PutListRule(1, t.rule);
  ClearListLine();
  AppendColMarks(nullptr, 1);
  if (ListRunFlag(58)) PutListTextRight(t.count, ListStrItem(kKsSigns, 23, text), false);
  PutListTextRight(t.first, ListStrItem(kKsSigns, 29, text), false);
  AppendColMarks(nullptr, 1);
  PutListTextRight(t.second, ListStrItem(kKsSigns, 15, text), false);
  AppendColMarks(nullptr, 1);
  const int16_t titles[5] = {16, 17, 30, 19, 20};
  for (int k = 0; k < 5; ++k) {
    if (t.opt[k] <= 0) continue;
    PutListTextCentre(t.opt[k], ListStrItem(kKsSigns, titles[k], text), false);
    // Elevation and thickness are the two lengths here; their titles get the column mark only when
    // a length unit is in use.
    if ((k == 2 || k == 4) && lengthUnit) AppendColMarks(nullptr, 1);
  }
  if (t.id > 0) PutListTextCentre(t.id, ListStrItem(kKsSigns, 33, text), false);
  if (t.unId > 0) PutListTextRight(t.unId, ListStrItem(kKsSigns, 42, text), false);
  if (t.label > 0) PutListTextCentre(t.label, ListStrItem(kKsSigns, 43, text), false);
  PutListLine();
  PutListRule(1, t.rule);
}

// Count, area and volume come from the value record, which may stand for several slabs; pen,
// layer, elevation, thickness and ID come from the one slab passed in. Needs the tabs set by
// WriteSlabHeading.
void ListSlabBlock(int32_t valueIndex, const Ceil* slab) {
  const ListRun* run = CurListRun();
  const SlabVals v = KsVals<SlabVals>(kSlabValArr, valueIndex);
  const int16_t* c = run->columns[kSlabCols];
  const KsTabs& t = gKsSlabTabs;
  char text[kListTextSize], buf[kListTextSize];
  SetListLine(ListStrItem(kKsNames, 8, text));
  KsCount(t.count, v.count);
  KsQuantity(c[2], t.first, v.area, false, run->unitArea);
  KsQuantity(c[3], t.second, v.volume, true, run->unitVolume);
  if (t.opt[0] > 0) {
    std::snprintf(text, sizeof text, "%d", slab->poly.pen);
    PutListTextCentre(t.opt[0], text, false);
  }
  if (t.opt[1] > 0) PutListTextCentre(t.opt[1], GetLayerName(slab->head.layer, text), false);
  if (t.opt[2] > 0) {
    // Entry 6 is the elevation column's and entry 8 the thickness column's, counted from the first
    // optional entry, 4.
    WithEntryDecimals(c[6], [&] { ListLengthStr(run->unitLength, buf, KsSlabElevation(*slab)); });
    PutListTextCentre(t.opt[2], buf, false);
  }
  if (t.opt[3] > 0) PutListTextCentre(t.opt[3], listing::GetFillName(slab->poly.fillOrComp, text), false);
  if (t.opt[4] > 0) {
    WithEntryDecimals(c[8], [&] { ListLengthStr(run->unitLength, buf, slab->thick); });
    PutListTextCentre(t.opt[4], buf, false);
  }
  if (t.id > 0) {
    // The ID field may fill its 16 bytes without a closing zero; the zeroed 17th byte ends the
    // text.
    char id[17] = {};
    std::memcpy(id, slab->idText, 16);
    PutListTextCentre(t.id, id, false);
  }
  PutIdColumns(slab->head.unId, slab->label, t.unId, t.label);
  PutListLine();
  ListComposite comp{};
  // A negative fillOrComp refers to a composite, any other value to a plain fill. Skins are listed
  // only with item 5 and the fill column (45) on, and if the composite can be read.
  if (ListRunFlag(5) && ListRunFlag(45) && slab->poly.fillOrComp < 0 && GetListComposite(slab->poly.fillOrComp, &comp)) {
    double ts = 0.0, vs = 0.0;
    for (int16_t i = 0; i < comp.count; ++i) {
      // A skin without thickness gets no line and leaves the running sums alone.
      if (!(comp.thick[i] > 0.0)) continue;
      // Eight bytes more than the name's buffer leave room for the " - " in front and the closing
      // zero.
      char line[kListTextSize + 8];
      std::snprintf(line, sizeof line, " - %s", listing::GetFillName(comp.fill[i], text));
      SetListLine(line);
      const double sv = SlabSkinVolume(valueIndex, i, comp, &ts, &vs);
      KsQuantity(c[3], t.second, sv, true, run->unitVolume);
      if (ListRunFlag(50) && t.opt[4] > 0) {
        WithEntryDecimals(c[8], [&] { ListLengthStr(run->unitLength, buf, comp.thick[i]); });
        PutListTextCentre(t.opt[4], buf, false);
      }
      PutListLine();
    }
  }
  // As for fills, the properties depend on the pen (25) and fill (45) columns as well as on item
  // 3.
  if (ListRunFlag(3) && ListRunFlag(25) && ListRunFlag(45)) {
    ListItemProps(7, 7, v.pairPos);
    PutListLine();
  }
}

// Writes a row for the slab, then one for each composite skin that has a thickness. Lengths are
// asked for without a unit text, unlike in the window.
void PutSlabRows(int32_t valueIndex, int16_t story, const Ceil* slab) {
  const ListRun* run = CurListRun();
  const SlabVals v = KsVals<SlabVals>(kSlabValArr, valueIndex);
  const int16_t* c = run->columns[kSlabCols];
  char text[kListTextSize], buf[kListTextSize], id[17] = {};
  std::memcpy(id, slab->idText, 16);
  // Pen and elevation belong to the whole slab, so these two cells are shared by the slab's row
  // and its skin rows.
  auto penCell = [&] {
    if (!ListRunFlag(25)) return;
    std::snprintf(text, sizeof text, "%d", slab->poly.pen);
    PutListCell(text, 7);
  };
  auto elevationCell = [&] {
    if (ListRunFlag(41)) WithEntryDecimals(c[6], [&] { PutListCell(ListLengthStr(nullptr, buf, KsSlabElevation(*slab)), 11); });
  };
  PutStoryCell(story, id, ListRunFlag(55));
  PutListCell(ListStrItem(kKsNames, 8, text), 1);
  if (ListRunFlag(45)) PutListCell(listing::GetFillName(slab->poly.fillOrComp, text), 2);
  std::snprintf(text, sizeof text, "%" PRId32, v.count);
  PutListCell(text, 3);
  WithEntryDecimals(c[2], [&] { PutListCell(ListAreaStr(buf, v.area), 4); });
  WithEntryDecimals(c[3], [&] { PutListCell(ListVolumeStr(buf, v.volume), 6); });
  penCell();
  if (ListRunFlag(33)) PutListCell(GetLayerName(slab->head.layer, text), 8);
  elevationCell();
  if (ListRunFlag(45)) PutListCell(listing::GetFillName(slab->poly.fillOrComp, text), 13);
  if (ListRunFlag(50)) WithEntryDecimals(c[8], [&] { PutListCell(ListLengthStr(nullptr, buf, slab->thick), 14); });
  if (ListRunFlag(7)) PutListCell(id, 15);
  PutIdCells(slab->head.unId, slab->label);
  PutListCell("", 19);
  EndListLine();
  ListComposite comp{};
  // A plain fill, or a composite that cannot be read, ends with the slab's own row.
  if (!ListRunFlag(5) || !ListRunFlag(45) || slab->poly.fillOrComp >= 0 || !GetListComposite(slab->poly.fillOrComp, &comp)) return;
  double ts = 0.0, vs = 0.0;
  for (int16_t i = 0; i < comp.count; ++i) {
    if (!(comp.thick[i] > 0.0)) continue;
    const double sv = SlabSkinVolume(valueIndex, i, comp, &ts, &vs);
    // Skin rows repeat the story cell, so each can be placed without the row above. They carry the
    // skin's volume, but no count or area, which would add the slab's figures again in a column
    // sum.
    PutStoryCell(story, id, ListRunFlag(55));
    PutListCell(ListStrItem(kKsExportCells, 23, text), 1);
    PutListCell(listing::GetFillName(comp.fill[i], text), 2);
    WithEntryDecimals(c[3], [&] { PutListCell(ListVolumeStr(buf, sv), 6); });
    penCell();
    elevationCell();
    if (ListRunFlag(45)) PutListCell(listing::GetFillName(comp.fill[i], text), 13);
    if (ListRunFlag(50)) WithEntryDecimals(c[8], [&] { PutListCell(ListLengthStr(nullptr, buf, comp.thick[i]), 14); });
    PutListCell("", 19);
    EndListLine();
  }
}

void ListSlabs(int16_t story, const char* id, bool* listed) {
  ListRun* run = CurListRun();
  if (run == nullptr || ListOut().breakFlag != 0 || !ListRunFlag(17) || run->vals[kSlabValArr].count == 0) return;
  if (listed != nullptr) *listed = true;
  bool headed = false;
  for (int32_t i = 0; i < run->vals[kSlabValArr].count && ListOut().breakFlag == 0; ++i) {
    // The value record's key is the slab's index in the element table; the copy serves both the ID
    // test and the output.
    const Ceil s = KsSlab(KsVals<SlabVals>(kSlabValArr, i).key);
    if (!ListIdMatches(s.idText, id)) continue;
    if (run->toFile != 0) {
      PutSlabRows(i, story, &s);
      continue;
    }
    if (!headed) {
      char own[17] = {};
      // Copied for its closing zero, since the heading takes an ordinary string.
      std::memcpy(own, s.idText, 16);
      WriteSlabHeading(story, own, ListRunFlag(55));
      headed = true;
    }
    ListSlabBlock(i, &s);
  }
  if (run->toFile == 0) ListPlacedPartsInMode(story, id, 7);
}
