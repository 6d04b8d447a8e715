// The column listing: a column with a veneer is shown as three lines or rows (the whole column, its
// core and its veneer), one without as one; then its properties (the core's, then the veneer's).
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "database/element_tables.h"
#include "listing/list_cells.h"
#include "listing/list_output.h"
#include "listing/list_run.h"
#include "listing/lister_parts.h"
#include "listing/story_listing.h"
#include "listing/story_values.h"

namespace {

constexpr int16_t kClExportCells = 509;
constexpr int16_t kClNames = 510;
constexpr int16_t kClSigns = 511;
// A veneer of this thickness or less counts as none, and the column is listed as a plain one.
constexpr double kClVeneerMin = 0.0001;

// Line and row kinds.
constexpr int16_t kClPlain = 1;
// Plain and whole lines carry the values that belong to the column itself, such as count, layer,
// height and ID; core and veneer lines leave them out.
constexpr int16_t kClWhole = 2;
constexpr int16_t kClCore = 3;
constexpr int16_t kClVeneer = 4;

// Positions of the columns on the line. In the optional fields from pen to label, 0 means that the
// column is not shown, which the heading and the lines test with > 0; rule is the length of the
// ruled lines.
struct ClTabs {
  int16_t count, surface, volume;
  int16_t pen, layer, height, fill, size, id, unId, label;
  int16_t rule;
};
// Set by WriteColuHeading and read by PutColuLine, so a heading must come before the first line.
// Rows written to a file do not use it.
ClTabs gClTabs{};

bool ClHasVeneer(const Colu& c) { return std::fabs(c.veneerThick) > kClVeneerMin; }

// An index without a record gives zeros; its key 0 then gives an empty column from ClColu, whose
// indices start at 1.
ColuVals ClVals(int32_t i) {
  ColuVals v{};
  if (const void* p = ValRecAt(kColuValArr, i, static_cast<int32_t>(sizeof(ColuVals)))) std::memcpy(&v, p, sizeof v);
  return v;
}

Colu ClColu(int32_t ind) {
  Colu c{};
  if (ind >= 1 && ind <= GetElemCount(kColuType, nullptr, false)) std::memcpy(&c, GetElemRec(kColuType, ind), sizeof c);
  return c;
}

// Adds up the column widths from left to right, a tenth of each entry at a time, so the order of
// the steps is the order on the page. With entries 400, 100 and 200 and the count shown, the count
// is at 50 and the surface at 70; without the count the surface moves to 60.
void ClComputeTabs() {
  const int16_t* c = CurListRun()->columns[kColuCols];
  ClTabs t{};
  int16_t pos = static_cast<int16_t>(c[0] / 10);
  if (ListRunFlag(58)) {
    t.count = static_cast<int16_t>(pos + c[1] / 10);
    pos = t.count;
  }
  t.surface = static_cast<int16_t>(pos + c[2] / 10);
  t.volume = static_cast<int16_t>(t.surface + c[3] / 10);
  pos = t.volume;
  if (ListRunFlag(21)) t.pen = NextColumnPos(c[4], &pos);
  if (ListRunFlag(29)) t.layer = NextColumnPos(c[5], &pos);
  if (ListRunFlag(37)) t.height = NextColumnPos(c[6], &pos);
  if (ListRunFlag(44)) t.fill = NextColumnPos(c[7], &pos);
  if (ListRunFlag(49)) t.size = NextColumnPos(c[8], &pos);
  if (ListRunFlag(7)) t.id = NextColumnPos(c[9], &pos);
  if (ListRunFlag(56)) {
    pos = static_cast<int16_t>(pos + c[10] / 10);
    t.unId = pos;
  }
  if (ListRunFlag(60) || ListRunFlag(61)) t.label = NextColumnPos(c[11], &pos);
  t.rule = static_cast<int16_t>(pos + 1);
  // The positions are built in a zeroed copy, so a column switched off since the last heading does
  // not keep its old place.
  gClTabs = t;
}

// The values of a line or row kind.
double ClSurface(int16_t kind, const ColuVals& v) {
  // The whole column shows the veneer's surface, not a sum: CalcColuQty measures that surface
  // around the outside. A 0.3 x 0.3 core 3 high with a 0.05 veneer has 3.6 for the core and 4.8
  // for both other lines.
  return kind == kClPlain || kind == kClCore ? v.coreSurface : v.veneerSurface;
}
double ClVolume(int16_t kind, const ColuVals& v) {
  // Volumes do add up, since the veneer's excludes the core: in the same example 0.27 + 0.21 =
  // 0.48.
  if (kind == kClWhole) return v.coreVolume + v.veneerVolume;
  return kind == kClVeneer ? v.veneerVolume : v.coreVolume;
}
int16_t ClPen(int16_t kind, const Colu& c) {
  if (kind == kClCore) return c.coreFillPen;
  if (kind == kClVeneer) return c.veneerFillPen;
  return c.head.state;
}
// Size 1 and size 2 (the record's order), grown by the veneer on both sides for the whole column.
double ClSize1(int16_t kind, const Colu& c) { return c.coreSizeY + (kind == kClWhole ? 2 * c.veneerThick : 0.0); }
double ClSize2(int16_t kind, const Colu& c) { return c.coreSizeX + (kind == kClWhole ? 2 * c.veneerThick : 0.0); }

}  // namespace

void WriteColuHeading(int16_t story, const char* id, bool byId) {
  WriteStoryHeading(story, id, byId);
  // Must come before the local reference is used for the column titles and the rule length.
  ClComputeTabs();
  const ClTabs& t = gClTabs;
  const bool lengthUnit = CurListRun()->unitLength[0] != '\0';
  char text[kListTextSize];
  PutListRule(1, t.rule);
  SetListLine(ListStrItem(kClSigns, 45, text));
  if (ListRunFlag(58)) PutListTextRight(t.count, ListStrItem(kClSigns, 23, text), false);
  PutListTextRight(t.surface, ListStrItem(kClSigns, 29, text), false);
  AppendColMarks(nullptr, 1);
  PutListTextRight(t.volume, ListStrItem(kClSigns, 15, text), false);
  AppendColMarks(nullptr, 1);
  if (t.pen > 0) PutListTextCentre(t.pen, ListStrItem(kClSigns, 16, text), false);
  if (t.layer > 0) PutListTextCentre(t.layer, ListStrItem(kClSigns, 17, text), false);
  if (t.height > 0) {
    PutListTextCentre(t.height, ListStrItem(kClSigns, 18, text), false);
    // One mark more when lengths have a unit, as PutColuLine also counts for a height it leaves
    // out, so that heading and lines step alike.
    if (lengthUnit) AppendColMarks(nullptr, 1);
  }
  if (t.fill > 0) PutListTextCentre(t.fill, ListStrItem(kClSigns, 19, text), false);
  if (t.size > 0) {
    PutListTextCentre(t.size, ListStrItem(kClSigns, 27, text), false);
    AppendColMarks(nullptr, lengthUnit ? 3 : 2);
  }
  if (t.id > 0) PutListTextCentre(t.id, ListStrItem(kClSigns, 33, text), false);
  if (t.unId > 0) PutListTextRight(t.unId, ListStrItem(kClSigns, 42, text), false);
  if (t.label > 0) PutListTextCentre(t.label, ListStrItem(kClSigns, 43, text), false);
  PutListLine();
  PutListRule(1, t.rule);
}

// Completes a line that the caller has begun with SetListLine and the part's name, then puts it
// out. Where a core or veneer line has no value of its own, column marks take the cell's place so
// that the later values stay in their columns.
void PutColuLine(int16_t kind, int32_t valueIndex, const Colu* colu) {
  const ListRun* run = CurListRun();
  const ColuVals v = ClVals(valueIndex);
  const int16_t* c = run->columns[kColuCols];
  const ClTabs& t = gClTabs;
  const bool own = kind == kClPlain || kind == kClWhole;
  const bool lengthUnit = run->unitLength[0] != '\0';
  char text[kListTextSize], buf[kListTextSize];
  if (ListRunFlag(58)) {
    if (own) {
      std::snprintf(text, sizeof text, "%" PRId32, v.count);
      PutListTextRight(t.count, text, true);
    } else {
      AppendColMarks(nullptr, 1);
    }
  }
  // The entry that gives the column its width in ClComputeTabs is also the one that gives the
  // decimals here.
  WithEntryDecimals(c[2], [&] { ListAreaStr(buf, ClSurface(kind, v)); });
  AppendListUnit(buf, run->unitArea);
  PutListTextRight(t.surface, buf, true);
  WithEntryDecimals(c[3], [&] { ListVolumeStr(buf, ClVolume(kind, v)); });
  AppendListUnit(buf, run->unitVolume);
  PutListTextRight(t.volume, buf, true);
  if (t.pen > 0) {
    std::snprintf(text, sizeof text, "%d", ClPen(kind, *colu));
    PutListTextCentre(t.pen, text, true);
  }
  if (t.layer > 0) {
    if (own) PutListTextCentre(t.layer, GetLayerName(colu->head.layer, text), false);
    else AppendColMarks(nullptr, 1);
  }
  if (t.height > 0) {
    if (own) {
      WithEntryDecimals(c[6], [&] { ListLengthStr(run->unitLength, buf, colu->height); });
      PutListTextCentre(t.height, buf, true);
    } else {
      AppendColMarks(nullptr, lengthUnit ? 2 : 1);
    }
  }
  if (t.fill > 0) {
    // The whole column has two fills, the core's and the veneer's, so its cell stays empty; a
    // plain column shows the core's.
    if (kind == kClWhole) AppendColMarks(nullptr, 1);
    else PutListTextCentre(t.fill, listing::GetFillName(kind == kClVeneer ? colu->veneerFill : colu->coreFill, text), false);
  }
  if (t.size > 0) {
    WithEntryDecimals(c[8], [&] {
      if (kind == kClVeneer) {
        // A veneer has one measure, its thickness, in place of the two sides.
        ListLengthStr(nullptr, buf, colu->veneerThick);
      } else {
        char second[kListTextSize];
        // The x size comes first, then the y size. Both are formatted without a unit, because the
        // unit is added once after the pair.
        ListLengthStr(nullptr, buf, ClSize2(kind, *colu));
        AppendTimesSep(buf);
        ListLengthStr(nullptr, second, ClSize1(kind, *colu));
        // The limit counts what the buffer already holds and keeps one byte for the closing zero.
        std::strncat(buf, second, kListTextSize - 1 - std::strlen(buf));
      }
    });
    AppendListUnit(buf, run->unitLength);
    PutListTextCentre(t.size, buf, true);
  }
  // These are the last columns, so core and veneer lines can end before them without marks.
  if (own) {
    if (t.id > 0) {
      // The record's ID may fill all 16 bytes without a closing zero; the 17th byte supplies it.
      char id[17] = {};
      std::memcpy(id, colu->idText, 16);
      PutListTextCentre(t.id, id, true);
    }
    PutIdColumns(colu->head.unId, colu->label, t.unId, t.label);
  }
  PutListLine();
}

void ListColuBlock(int32_t valueIndex, const Colu* colu) {
  ListRun* run = CurListRun();
  char text[kListTextSize];
  const bool veneer = ClHasVeneer(*colu);
  if (veneer) {
    SetListLine(ListStrItem(kClNames, 15, text));
    PutColuLine(kClWhole, valueIndex, colu);
    SetListLine(ListStrItem(kClNames, 16, text));
    PutColuLine(kClCore, valueIndex, colu);
    SetListLine(ListStrItem(kClNames, 17, text));
    PutColuLine(kClVeneer, valueIndex, colu);
  } else {
    SetListLine(ListStrItem(kClNames, 15, text));
    PutColuLine(kClPlain, valueIndex, colu);
  }
  // Properties are listed only when all three flags are set.
  if (ListRunFlag(3) && ListRunFlag(44) && ListRunFlag(21)) {
    const ColuVals v = ClVals(valueIndex);
    // coluCore is 1 while the core's properties are listed and 0 during the veneer's. It is set
    // back to 1 so that the veneer's setting does not stay on for whatever the run lists next.
    run->coluCore = 1;
    ListItemProps(10, 10, v.corePairPos);
    if (veneer) {
      run->coluCore = 0;
      ListItemProps(10, 10, v.veneerPairPos);
      run->coluCore = 1;
    }
    PutListLine();
  }
}

// Writes one row of numbered cells for the file. The numbers are fixed, so leaving out an optional
// cell does not renumber the later ones; unlike the lines on the page, a row carries its story and
// ID itself and needs no heading.
void PutColuRow(int16_t kind, int32_t valueIndex, int16_t story, const Colu* colu) {
  const ListRun* run = CurListRun();
  const ColuVals v = ClVals(valueIndex);
  const int16_t* c = run->columns[kColuCols];
  const bool own = kind == kClPlain || kind == kClWhole;
  char text[kListTextSize], buf[kListTextSize], id[17] = {};
  std::memcpy(id, colu->idText, 16);
  PutStoryCell(story, id, ListRunFlag(55));
  if (own) PutListCell(ListStrItem(kClNames, 15, text), 1);
  else PutListCell(ListStrItem(kClExportCells, kind == kClCore ? 24 : 25, text), 1);
  const int16_t fill = kind == kClVeneer ? colu->veneerFill : colu->coreFill;
  if (ListRunFlag(44) && kind != kClWhole) PutListCell(listing::GetFillName(fill, text), 2);
  // Only the plain or whole row has the count, so a sum over these cells takes a column once. The
  // volumes have no such guard: the core and veneer rows repeat what the whole row contains.
  if (own) {
    std::snprintf(text, sizeof text, "%" PRId32, v.count);
    PutListCell(text, 3);
  }
  WithEntryDecimals(c[2], [&] { PutListCell(ListAreaStr(buf, ClSurface(kind, v)), 4); });
  WithEntryDecimals(c[3], [&] { PutListCell(ListVolumeStr(buf, ClVolume(kind, v)), 6); });
  if (ListRunFlag(21)) {
    std::snprintf(text, sizeof text, "%d", ClPen(kind, *colu));
    PutListCell(text, 7);
  }
  if (ListRunFlag(29) && own) PutListCell(GetLayerName(colu->head.layer, text), 8);
  if (ListRunFlag(49)) {
    WithEntryDecimals(c[8], [&] {
      // Cell 9 takes the x size and cell 10 the y size: a 0.3 x 0.4 core with a 0.05 veneer gives
      // 0.4 and 0.5 on the whole row. A veneer row puts its thickness in cell 9 and leaves out
      // cell 10.
      PutListCell(ListLengthStr(nullptr, buf, kind == kClVeneer ? colu->veneerThick : ClSize2(kind, *colu)), 9);
      if (kind != kClVeneer) PutListCell(ListLengthStr(nullptr, buf, ClSize1(kind, *colu)), 10);
    });
  }
  if (ListRunFlag(37) && own) WithEntryDecimals(c[6], [&] { PutListCell(ListLengthStr(nullptr, buf, colu->height), 11); });
  if (ListRunFlag(44) && kind != kClWhole) PutListCell(listing::GetFillName(fill, text), 13);
  if (ListRunFlag(49) && kind == kClVeneer)
    WithEntryDecimals(c[8], [&] { PutListCell(ListLengthStr(nullptr, buf, colu->veneerThick), 14); });
  if (own) {
    if (ListRunFlag(7)) PutListCell(id, 15);
    PutIdCells(colu->head.unId, colu->label);
  }
  PutListCell("", 19);
  EndListLine();
}

void PutColuRows(int32_t valueIndex, int16_t story, const Colu* colu) {
  if (ClHasVeneer(*colu)) {
    PutColuRow(kClWhole, valueIndex, story, colu);
    PutColuRow(kClCore, valueIndex, story, colu);
    PutColuRow(kClVeneer, valueIndex, story, colu);
  } else {
    PutColuRow(kClPlain, valueIndex, story, colu);
  }
}

// Goes through the run's column values and lists those whose ID matches, as rows for a file or as
// blocks under one heading. It does nothing without a run, after a break, or with flag 13 off.
void ListColumns(int16_t story, const char* id, bool* listed) {
  ListRun* run = CurListRun();
  if (run == nullptr || ListOut().breakFlag != 0 || !ListRunFlag(13)) return;
  // Set as soon as the run has column values, even if no ID matches below; it is not cleared here,
  // so an earlier true survives.
  if (run->vals[kColuValArr].count > 0 && listed != nullptr) *listed = true;
  bool headed = false;
  // The break flag is read again at each turn, so a stop takes effect between two columns.
  for (int32_t i = 0; i < run->vals[kColuValArr].count && ListOut().breakFlag == 0; ++i) {
    const Colu c = ClColu(ClVals(i).key);
    if (!ListIdMatches(c.idText, id)) continue;
    if (run->toFile != 0) {
      PutColuRows(i, story, &c);
      continue;
    }
    // The heading waits for the first match, so a list without matching columns gets none. It
    // carries that column's own ID, not the one asked for.
    if (!headed) {
      char own[17] = {};
      std::memcpy(own, c.idText, 16);
      WriteColuHeading(story, own, ListRunFlag(55));
      headed = true;
    }
    ListColuBlock(i, &c);
  }
  // On the page the placed parts follow even when no column matched.
  if (run->toFile == 0) ListPlacedPartsInMode(story, id, 10);
}
