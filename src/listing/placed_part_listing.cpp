// The listings of placed library parts: doors and windows, objects and lamps, with the values of
// their library part parameters. Each lists its table and rows only in its own list mode (doors 2,
// windows 3, objects 4, lamps 5); called in another kind's mode it writes only the properties its
// elements give for that kind (the components a door gives its wall appear under the walls). In its
// own mode it then runs the other three in that mode.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/memory_blocks.h"
#include "base/number_texts.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/par_records.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "listing/elem_props.h"
#include "listing/list_cells.h"
#include "listing/list_output.h"
#include "listing/list_run.h"
#include "listing/lister_parts.h"
#include "listing/story_listing.h"
#include "listing/story_values.h"
#include "platform/toolbox/memory.h"

namespace {

// String list with the kinds' plain names: item 2 for a door, 4 for a window, 6 for an object and
// 14 for a lamp.
constexpr int16_t kPpNames = 510;
constexpr int16_t kPpSigns = 511;
// Bounds both the table of description offsets and the walk over the records, so a longer list is
// shown only up to its 64th parameter.
constexpr int32_t kPpMaxPars = 64;
// Lamps leave out their first five parameters, but the numbering still counts them: in row form
// the first parameter cell of a lamp is column 23, not 18.
constexpr int16_t kPpLampSkipped = 5;

// Column positions of one table. Zero means that the column is not shown, and the row writers test
// for that instead of asking for the list options again, so headings and rows cannot disagree.
struct PpTabs {
  int16_t count, side, pen, layer, width, height, extra, thick, size, id, unId, label, rule;
};
// Set by the heading writers and read by the block writers, so a heading must come before the
// first block in a kind's own mode. Doors share one set with windows, and objects share the other
// with lamps.
PpTabs gPpOpeningTabs{}, gPpObjectTabs{};

template <typename T>
T PpVals(int32_t arr, int32_t i) {
  // Starts zeroed, so a missing record reads as kind 0 and count 0. The caller gets a copy and
  // holds no pointer into the array.
  T v{};
  if (const void* p = ValRecAt(arr, i, static_cast<int32_t>(sizeof(T)))) std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
T PpRec(ElemTypeCode type, int32_t ind) {
  T r{};
  // Element indices count from 1. An index of 0 or beyond the table gives a zeroed record, and T
  // must be the record type that belongs to the type code, since sizeof r bytes are copied.
  if (ind >= 1 && ind <= GetElemCount(type, nullptr, false)) std::memcpy(&r, GetElemRec(type, ind), sizeof r);
  return r;
}

// Continues from the position the caller's last column reached and moves it on, so it has to run
// after the other columns are laid out. The rule's end is taken last, one past the final column.
void PpIdTabs(const int16_t* c, int16_t* pos, PpTabs* t) {
  if (ListRunFlag(7)) t->id = NextColumnPos(c[10], pos);
  if (ListRunFlag(56)) {
    *pos = static_cast<int16_t>(*pos + c[11] / 10);
    // This column is right-aligned, so its tab is the right edge reached after adding the width.
    // The width is the layout entry without its last digit: an entry of 82 moves the position 8
    // columns.
    t->unId = *pos;
  }
  if (ListRunFlag(60) || ListRunFlag(61)) t->label = NextColumnPos(c[12], pos);
  t->rule = static_cast<int16_t>(*pos + 1);
}

void PpIdHeadings(const PpTabs& t) {
  char text[kListTextSize];
  if (t.id > 0) PutListTextCentre(t.id, ListStrItem(kPpSigns, 33, text), false);
  if (t.unId > 0) PutListTextRight(t.unId, ListStrItem(kPpSigns, 42, text), false);
  if (t.label > 0) PutListTextCentre(t.label, ListStrItem(kPpSigns, 43, text), false);
}

void PpIdColumns(const PpTabs& t, const char* idText, int32_t unId, int32_t label) {
  if (t.id > 0) {
    // The record's ID is a field of 16 bytes that need not end in a zero; the seventeenth byte
    // supplies the terminator.
    char id[17] = {};
    std::memcpy(id, idText, 16);
    PutListTextCentre(t.id, id, true);
  }
  PutIdColumns(unId, label, t.unId, t.label);
}

// A length text without unit with the decimals of a layout entry.
char* PpLength(int16_t entry, double value, char* buf) {
  WithEntryDecimals(entry, [&] { ListLengthStr(nullptr, buf, value); });
  return buf;
}

bool PpPartMissing(int32_t libInd) {
  LoadedLibPartInfo info{};
  // The lookup comes first, because the flags and the volume number mean something only when it
  // succeeded.
  return !GetLoadedLibPart(libInd, &info) || (info.flags & kLibPartMissing) != 0 || info.vRefNum == 0;
}

// A later record of the kind code in the array.
template <typename Rec>
bool PpMoreFollow(int32_t arr, int32_t i, int16_t kindCode) {
  const ListRun* run = CurListRun();
  for (int32_t k = i + 1; k < run->vals[arr].count; ++k) {
    if (PpVals<Rec>(arr, k).kindCode == kindCode) return true;
  }
  return false;
}

// The number of a parameter record as the listing shows it: value + 0.5 truncated, in the int32 range.
int32_t PpWhole(double value) {
  double w = std::trunc(value + 0.5);
  // Written as a negated comparison so that NaN, which fails every comparison, also ends up at the
  // lower limit; casting NaN to an integer would be undefined. An ordinary value such as 2.5
  // becomes 3.
  if (!(w >= INT32_MIN)) w = INT32_MIN;
  if (w > INT32_MAX) w = INT32_MAX;
  return static_cast<int32_t>(w);
}

}  // namespace

// ---- Parameter lines ----

void ListLibPartPars(int32_t libInd, int32_t memo, bool rowForm, int16_t kindCode) {
  // Reads the element's stored parameters, fits them to the library part's present list, then
  // walks the variable-length records. Row form writes one cell per parameter into the open row;
  // otherwise each parameter gets a line of its own with description and value. The handles
  // gathered on the way are released at the end.
  tb::Handle elem = nullptr;
  int32_t count = 0;
  if (memo <= 0 || !GetAddParMemo(memo, &elem, &count, false) || elem == nullptr) return;
  int32_t size = GetHdlSize(elem);
  // Only the element's handle exists at this point, so it is the only one to release before
  // leaving.
  if (size <= 0 || count <= 0) {
    DisposeHdl(elem);
    return;
  }
  tb::Handle part = nullptr, descs = nullptr;
  int32_t offsets[kPpMaxPars] = {};
  // Also brings the description texts and, for each parameter, the place of its description in
  // them.
  GetLibPartParList(libInd, nullptr, false, &part, offsets, &descs, false);
  const int32_t partSize = part != nullptr ? GetHdlSize(part) : 0;
  const int32_t partCount = partSize > 0 ? CountPars(nullptr, part, partSize) : 0;
  // Without a list from the library part there is nothing to compare with, and the element's own
  // records are listed as stored.
  if (partCount > 0) {
    bool filled = false;
    // The descriptions are found by parameter index in the part's order. When the stored layout
    // differs from the part's, the two lists are merged first, so that an index means the same
    // parameter in both.
    if (!SameParLayout(*part, partCount, partSize, *elem, count, size, &filled)) {
      tb::Handle merged = nullptr;
      MergeParLists(*part, partCount, partSize, *elem, count, size, &merged);
      if (merged != nullptr) {
        // The old list is released before its handle is replaced. If the merge gives nothing, the
        // stored list stays in use.
        DisposeHdl(elem);
        elem = merged;
        // The walk below is bounded by size and count, so both must describe the merged list from
        // here on.
        size = GetHdlSize(elem);
        count = CountPars(nullptr, elem, size);
      }
    }
  }
  const ListRun* run = CurListRun();
  const int16_t* prop = run->columns[kPropLineCols];
  char indent[kListTextSize], prefix[kListTextSize];
  ListStrItem(kPpSigns, 36, indent);
  ListStrItem(kPpSigns, 35, prefix);
  AppendColMarks(prefix, 1);
  // Values start one column past the indent and the description's width: an indent of 4 characters
  // and an entry of 302 give 4 + 30 + 1 = 35.
  const auto valueCol = static_cast<int16_t>(std::strlen(indent) + prop[0] / 10 + 1);
  const int32_t descSize = descs != nullptr ? GetHdlSize(descs) : 0;
  int32_t visited = 0;
  // The byte position moves by each record's own length. Requiring the minimum record size to
  // remain keeps the reads of length, type and value inside the block.
  for (int32_t i = 0, at = 0; i < count && i < kPpMaxPars && at + kParRecordMin <= size; ++i) {
    const char* rec = *elem + at;
    int32_t len = 0;
    int16_t type = 0;
    double value = 0.0;
    std::memcpy(&len, rec, sizeof len);
    // A length below the minimum or past the block's end means the following records cannot be
    // located. With 100 bytes in all and 80 passed, a length of 24 stops the walk; what was
    // already written stays.
    if (len < kParRecordMin || len > size - at) break;
    std::memcpy(&type, rec + 4, sizeof type);
    std::memcpy(&value, rec + 8, sizeof value);
    const size_t nameLen = strnlen(rec + kParNameOffset, static_cast<size_t>(len - kParNameOffset));
    // The name must end inside its record, as the string value is found from the name's
    // terminator.
    if (nameLen >= static_cast<size_t>(len - kParNameOffset)) break;
    // Moved on before the skip below and before the row form's early continue, so those paths also
    // reach the next record.
    at += len;
    visited = i + 1;
    if (kindCode == kListLightCode && i < kPpLampSkipped) continue;
    // The value's text by its type.
    char text[kListTextSize] = "";
    // These types carry no value: row form writes an empty cell to keep the columns in step, and
    // line form shows the description alone.
    if (type == 1 || type > 13) {
      text[0] = '\0';
    } else if (type == 2 || type == 3 || type == 4 || type == 6) {
      WithEntryDecimals(prop[1], [&] { LengthToStr(type != 2, text, value); });
    } else if (type == kParString) {
      // A string value follows the name's terminator: after a name of 5 characters it begins 6
      // bytes from the name's start. The room left in the record limits the copy if the string has
      // no terminator.
      const char* str = rec + kParNameOffset + nameLen + 1;
      const size_t room = static_cast<size_t>(len - kParNameOffset) - nameLen - 1;
      std::snprintf(text, sizeof text, "%.*s", static_cast<int>(strnlen(str, room)), str);
      // A value's tabs and line ends would break the line's columns.
      for (char* c = text; *c != '\0'; ++c) {
        if (*c == '\t' || *c == '\r' || *c == '\n') *c = ' ';
      }
    } else {
      std::snprintf(text, sizeof text, "%" PRId32, PpWhole(value));
    }
    if (rowForm) {
      // The column follows the parameter's index, so the same parameter stands in the same column
      // on every row of a part: index 0 in 18, index 3 in 21.
      PutListCell(text, static_cast<int16_t>(18 + i));
      continue;
    }
    SetListLine(indent);
    // Offsets count from 1 and 0 means no description. The upper test keeps the start inside the
    // text block, and the copy below is limited to the bytes left in it.
    if (i < kPpMaxPars && offsets[i] > 0 && offsets[i] <= descSize) {
      const char* d = *descs + offsets[i] - 1;
      char desc[kListTextSize];
      std::snprintf(desc, sizeof desc, "%.*s", static_cast<int>(strnlen(d, static_cast<size_t>(descSize - offsets[i] + 1))), d);
      AppendListLine(desc);
    }
    if (!(type == 1 || type > 13)) {
      char shown[2 * kListTextSize];
      std::snprintf(shown, sizeof shown, "%s%s", prefix, text);
      WithEntryDecimals(prop[1], [&] { PutListText(valueCol, shown, true); });
    }
    PutListLine();
  }
  // An empty cell closes the parameter cells, one past the last record walked: three records fill
  // 18 to 20 and this goes to 21. Records skipped for a lamp count as walked.
  if (rowForm) PutListCell("", static_cast<int16_t>(visited > 0 ? 18 + visited : 19));
  // After a merge this is the merged list, since the stored one was released when it was replaced.
  DisposeHdl(elem);
  DisposeHdl(part);
  DisposeHdl(descs);
}

// ---- Doors and windows ----

void OpeningSizeTexts(char* widthOut, char* heightOut, double width, double height) {
  const int16_t* c = CurListRun()->columns[kOpeningCols];
  PpLength(c[5], width, widthOut);
  PpLength(c[6], height, heightOut);
}

void PutOpeningCounts(int32_t a, int32_t b) {
  const PpTabs& t = gPpOpeningTabs;
  // The three signs are arguments of a single snprintf, so each needs its own buffer.
  char text[kListTextSize], s1[kListTextSize], s2[kListTextSize], s3[kListTextSize];
  // Counts of 3 and 2 show as the total 5, right-aligned at the tab, followed by the 3 and the 2
  // set between the three signs.
  std::snprintf(text, sizeof text, "%" PRId32, a + b);
  PutListTextRight(t.count, text, true);
  std::snprintf(text, sizeof text, "%s%" PRId32 "%s%" PRId32 "%s", ListStrItem(kPpSigns, 39, s1), a,
                ListStrItem(kPpSigns, 40, s2), b, ListStrItem(kPpSigns, 41, s3));
  PutListText(t.side, text, true);
}

void WriteOpeningHeading(int16_t story, bool door, const char* id, bool byId) {
  WriteStoryHeading(story, id, byId);
  const int16_t* c = CurListRun()->columns[kOpeningCols];
  // Built up from zeros and stored only when complete, so a column left out this time does not
  // keep its position from an earlier table.
  PpTabs t{};
  t.count = static_cast<int16_t>(c[0] / 10 + c[1] / 10);
  t.side = t.count;
  int16_t pos = static_cast<int16_t>(t.count + c[2] / 10);
  // Width, height and thickness are switched together by one option. Windows add their sill height
  // between height and thickness.
  const bool sizes = ListRunFlag(door ? 39 : 38);
  if (ListRunFlag(door ? 23 : 22)) t.pen = NextColumnPos(c[3], &pos);
  if (ListRunFlag(door ? 31 : 30)) t.layer = NextColumnPos(c[4], &pos);
  if (sizes) {
    t.width = NextColumnPos(c[5], &pos);
    t.height = NextColumnPos(c[6], &pos);
    if (!door) t.extra = NextColumnPos(c[7], &pos);
    t.thick = NextColumnPos(c[8], &pos);
  }
  PpIdTabs(c, &pos, &t);
  gPpOpeningTabs = t;
  const bool lengthUnit = CurListRun()->unitLength[0] != '\0';
  char text[kListTextSize];
  PutListRule(1, t.rule);
  SetListLine(ListStrItem(kPpSigns, door ? 21 : 22, text));
  // The side column starts where the count ends, so this is its middle: with both tabs at 30 and a
  // width of 10 the heading is centred at (30 + 30 + 10) / 2 = 35.
  PutListTextCentre(static_cast<int16_t>((t.count + t.side + c[2] / 10) / 2), ListStrItem(kPpSigns, 38, text), false);
  AppendColMarks(nullptr, 1);
  if (t.pen > 0) PutListTextCentre(t.pen, ListStrItem(kPpSigns, 16, text), false);
  if (t.layer > 0) PutListTextCentre(t.layer, ListStrItem(kPpSigns, 17, text), false);
  auto sized = [&](int16_t tab, int16_t item) {
    if (tab <= 0) return;
    PutListTextCentre(tab, ListStrItem(kPpSigns, item, text), false);
    // One further column mark when a length unit is set, given only to columns that are shown.
    if (lengthUnit) AppendColMarks(nullptr, 1);
  };
  sized(t.width, 24);
  sized(t.height, 18);
  sized(t.extra, 25);
  sized(t.thick, 20);
  PpIdHeadings(t);
  PutListLine();
  PutListRule(1, t.rule);
}

void ListOpeningBlock(int32_t valueIndex, const Wind* opening, int16_t mode, bool door) {
  const ListRun* run = CurListRun();
  const OpeningVals v = PpVals<OpeningVals>(kOpeningValArr, valueIndex);
  const int16_t ownMode = door ? 2 : 3;
  const int16_t partItem = door ? 52 : 51;
  const PpTabs& t = gPpOpeningTabs;
  const int16_t* c = run->columns[kOpeningCols];
  char text[kListTextSize], buf[kListTextSize], h[kListTextSize];
  // In another kind's mode no heading was written for these tabs, so nothing here may use them;
  // only the properties further down apply.
  if (mode == ownMode) {
    ClearListLine();
    if (ListRunFlag(partItem)) GetLibPartListName(opening->libInd, door ? 1 : 2, text);
    else ListStrItem(kPpNames, door ? 2 : 4, text);
    SetListLine(text);
    PutOpeningCounts(v.count, v.countSide);
    if (t.pen > 0) {
      std::snprintf(text, sizeof text, "%d", opening->head.state);
      PutListTextCentre(t.pen, text, true);
    }
    // An opening shows the layer of its wall, carried in the value record, while objects show
    // their own layer.
    if (t.layer > 0) PutListTextCentre(t.layer, GetLayerName(v.wallLayer, text), false);
    // The width's tab stands for height and thickness too, as the heading sets them together; only
    // the sill height needs its own test.
    if (t.width > 0) {
      OpeningSizeTexts(buf, h, opening->width, opening->height);
      AppendListUnit(buf, run->unitLength);
      AppendListUnit(h, run->unitLength);
      PutListTextCentre(t.width, buf, true);
      PutListTextCentre(t.height, h, true);
      if (t.extra > 0) {
        WithEntryDecimals(c[7], [&] { ListLengthStr(run->unitLength, buf, opening->sillHeight); });
        PutListTextCentre(t.extra, buf, true);
      }
      WithEntryDecimals(c[8], [&] { ListLengthStr(run->unitLength, buf, v.wallThick); });
      PutListTextCentre(t.thick, buf, true);
    }
    PpIdColumns(t, opening->idText, opening->head.unId, opening->label);
    PutListLine();
    if (ListRunFlag(6) && opening->libInd > 0) ListLibPartPars(opening->libInd, opening->addPar, false, v.kindCode);
  }
  // Decides the blank line between two blocks: it is written only while another record of the same
  // kind follows, so the last block leaves none behind.
  const bool more = mode == ownMode && PpMoreFollow<OpeningVals>(kOpeningValArr, valueIndex, v.kindCode);
  // Properties are listed only when rows are split by library part. The branch below then has to
  // separate the blocks only when parameter lines were asked for.
  if (ListRunFlag(3) && ListRunFlag(partItem)) {
    ListItemProps(mode, ownMode, v.pairPos);
    if (more) PutListLine();
  } else if (more && ListRunFlag(6)) {
    PutListLine();
  }
}

void PutOpeningRow(int32_t valueIndex, int16_t story, const Wind* opening, bool door) {
  const ListRun* run = CurListRun();
  const OpeningVals v = PpVals<OpeningVals>(kOpeningValArr, valueIndex);
  const int16_t* c = run->columns[kOpeningCols];
  char text[kListTextSize], buf[kListTextSize], h[kListTextSize], id[17] = {};
  std::memcpy(id, opening->idText, 16);
  PutStoryCell(story, id, ListRunFlag(55));
  ListStrItem(kPpNames, door ? 2 : 4, text);
  PutListCell(text, 1);
  // With part names switched off, the second cell repeats the kind's name still held in text, so
  // text must not be reused before this point.
  if (ListRunFlag(door ? 52 : 51)) GetLibPartListName(opening->libInd, door ? 1 : 2, buf);
  else std::snprintf(buf, sizeof buf, "%s", text);
  PutListCell(buf, 2);
  std::snprintf(text, sizeof text, "%" PRId32, v.count + v.countSide);
  PutListCell(text, 3);
  // The area of one opening, not multiplied by the count in the cell before.
  PutListCell(ListAreaStr(buf, opening->width * opening->height), 4);
  if (ListRunFlag(door ? 23 : 22)) {
    std::snprintf(text, sizeof text, "%d", opening->head.state);
    PutListCell(text, 7);
  }
  if (ListRunFlag(door ? 31 : 30)) PutListCell(GetLayerName(v.wallLayer, text), 8);
  if (ListRunFlag(door ? 39 : 38)) {
    OpeningSizeTexts(buf, h, opening->width, opening->height);
    PutListCell(buf, 9);
    PutListCell(h, 11);
    PutListCell(PpLength(c[8], v.wallThick, buf), 14);
  }
  if (ListRunFlag(7)) PutListCell(id, 15);
  PutIdCells(opening->head.unId, opening->label);
  // Parameter cells go into the row that is still open, so they must come before the line is
  // ended.
  if (ListRunFlag(6) && opening->libInd > 0) ListLibPartPars(opening->libInd, opening->addPar, true, v.kindCode);
  EndListLine();
}

namespace {

void PpListOpenings(int16_t story, const char* id, bool* listed, int16_t mode, bool door) {
  ListRun* run = CurListRun();
  const int16_t kindCode = door ? kListDoorCode : kListWindCode;
  if (run == nullptr || ListOut().breakFlag != 0 || !ListRunFlag(door ? 15 : 14)) return;
  // The caller's flag is raised as soon as a record of the kind exists, whether or not its ID
  // matches later. It is never cleared here, so one flag can collect the result of several lists.
  bool any = false;
  for (int32_t i = 0; i < run->vals[kOpeningValArr].count && !any; ++i)
    any = PpVals<OpeningVals>(kOpeningValArr, i).kindCode == kindCode;
  if (!any) return;
  if (listed != nullptr) *listed = true;
  const ElemTypeCode type = door ? kDoorType : kWindType;
  const int16_t ownMode = door ? 2 : 3;
  bool headed = false;
  for (int32_t i = 0; i < run->vals[kOpeningValArr].count && ListOut().breakFlag == 0; ++i) {
    const OpeningVals v = PpVals<OpeningVals>(kOpeningValArr, i);
    if (v.kindCode != kindCode) continue;
    // The value record's key is the element's index in its own table; size, name and ID are read
    // from that element.
    const Wind op = PpRec<Wind>(type, v.key);
    if (!ListIdMatches(op.idText, id)) continue;
    // File output is plain rows: no heading, no property blocks, and the same in every mode.
    if (run->toFile != 0) {
      PutOpeningRow(i, story, &op, door);
      continue;
    }
    // The heading waits for the first matching element, since it shows that element's ID and an ID
    // without matches should leave no empty table.
    if (!headed && mode == ownMode) {
      char own[17] = {};
      std::memcpy(own, op.idText, 16);
      WriteOpeningHeading(story, door, own, ListRunFlag(55));
      headed = true;
    }
    ListOpeningBlock(i, &op, mode, door);
  }
  // This test also ends the mutual calls: doors in mode 2 run windows in mode 2, whose own mode is
  // 3, so windows write their properties and return here.
  if (run->toFile != 0 || mode != ownMode) return;
  // The other kinds report into a throwaway flag, so the caller hears only about the kind it asked
  // for.
  bool dummy = false;
  if (door) ListWindows(story, id, &dummy, mode);
  else ListDoors(story, id, &dummy, mode);
  ListObjects(story, id, &dummy, mode);
  ListLamps(story, id, &dummy, mode);
}

}  // namespace

void ListDoors(int16_t story, const char* id, bool* listed, int16_t mode) {
  PpListOpenings(story, id, listed, mode, true);
}

void ListWindows(int16_t story, const char* id, bool* listed, int16_t mode) {
  PpListOpenings(story, id, listed, mode, false);
}

// ---- Objects and lamps ----

void ObjectSizeTexts(char* widthOut, char* depthOut, double width, double depth, bool missing) {
  // A missing part or a size that is not finite gives a single space for both texts. Each buffer
  // must hold kListTextSize characters.
  if (missing || !std::isfinite(width) || !std::isfinite(depth)) {
    std::snprintf(widthOut, kListTextSize, " ");
    std::snprintf(depthOut, kListTextSize, " ");
    return;
  }
  const int16_t* c = CurListRun()->columns[kOpeningCols];
  PpLength(c[5], width, widthOut);
  PpLength(c[6], depth, depthOut);
}

void WriteObjectHeading(int16_t story, bool object, const char* id, bool byId) {
  WriteStoryHeading(story, id, byId);
  // Objects and lamps take their widths from the openings' layout and share the options for pen,
  // layer and size; only the title differs between them.
  const int16_t* c = CurListRun()->columns[kOpeningCols];
  PpTabs t{};
  t.count = static_cast<int16_t>(c[0] / 10 + c[1] / 10);
  int16_t pos = t.count;
  if (ListRunFlag(24)) t.pen = NextColumnPos(c[3], &pos);
  if (ListRunFlag(32)) t.layer = NextColumnPos(c[4], &pos);
  if (ListRunFlag(40)) t.size = NextColumnPos(c[9], &pos);
  PpIdTabs(c, &pos, &t);
  gPpObjectTabs = t;
  const bool lengthUnit = CurListRun()->unitLength[0] != '\0';
  char text[kListTextSize];
  PutListRule(1, t.rule);
  SetListLine(ListStrItem(kPpSigns, object ? 26 : 44, text));
  PutListTextRight(t.count, ListStrItem(kPpSigns, 23, text), false);
  if (t.pen > 0) PutListTextCentre(t.pen, ListStrItem(kPpSigns, 16, text), false);
  if (t.layer > 0) PutListTextCentre(t.layer, ListStrItem(kPpSigns, 17, text), false);
  if (t.size > 0) {
    PutListTextCentre(t.size, ListStrItem(kPpSigns, 27, text), false);
    // Width and depth share this one column, so it takes two marks, and a third when a length unit
    // is set.
    AppendColMarks(nullptr, lengthUnit ? 3 : 2);
  }
  PpIdHeadings(t);
  PutListLine();
  PutListRule(1, t.rule);
}

namespace {

// The name of a placed part: its part's name with item 53, else the kind's name.
char* PpObjectName(const Symb* elem, bool object, bool partName, char* out) {
  if (!partName) return ListStrItem(kPpNames, object ? 6 : 14, out);
  LoadedLibPartInfo info{};
  // The record starts zeroed, so a lookup that fills nothing passes kind 0 on to the name.
  GetLoadedLibPart(elem->libInd, &info);
  GetLibPartListName(elem->libInd, info.kind, out);
  return out;
}

}  // namespace

void ListObjectBlock(int32_t valueIndex, const Symb* elem, int16_t mode, bool object) {
  const ListRun* run = CurListRun();
  const ObjectVals v = PpVals<ObjectVals>(kObjectValArr, valueIndex);
  const int16_t ownMode = object ? 4 : 5;
  const PpTabs& t = gPpObjectTabs;
  char text[kListTextSize], buf[kListTextSize], d[kListTextSize];
  if (mode == ownMode) {
    SetListLine(PpObjectName(elem, object, ListRunFlag(53), text));
    std::snprintf(text, sizeof text, "%" PRId32, v.count);
    PutListTextRight(t.count, text, true);
    if (t.pen > 0) {
      std::snprintf(text, sizeof text, "%d", elem->head.state);
      PutListTextCentre(t.pen, text, true);
    }
    if (t.layer > 0) PutListTextCentre(t.layer, GetLayerName(elem->head.layer, text), false);
    if (t.size > 0) {
      // Width and depth come from the value record, not from the element. Both are joined in one
      // text with the separator between them and the unit once at the end.
      ObjectSizeTexts(buf, d, v.width, v.depth, PpPartMissing(elem->libInd));
      AppendTimesSep(buf);
      // The limit leaves one byte for the terminator: with 20 characters in buf, at most
      // kListTextSize - 21 more are added.
      std::strncat(buf, d, kListTextSize - 1 - std::strlen(buf));
      AppendListUnit(buf, run->unitLength);
      PutListTextCentre(t.size, buf, true);
    }
    PpIdColumns(t, elem->idText, elem->head.unId, elem->label);
    PutListLine();
    if (ListRunFlag(6) && elem->libInd > 0) ListLibPartPars(elem->libInd, elem->addPar, false, v.kindCode);
  }
  const bool more = mode == ownMode && PpMoreFollow<ObjectVals>(kObjectValArr, valueIndex, v.kindCode);
  if (ListRunFlag(3) && ListRunFlag(53)) {
    ListItemProps(mode, ownMode, v.pairPos);
    if (more) PutListLine();
  } else if (more && ListRunFlag(6)) {
    PutListLine();
  }
}

void PutObjectRow(int32_t valueIndex, int16_t story, const Symb* elem, bool object) {
  const ObjectVals v = PpVals<ObjectVals>(kObjectValArr, valueIndex);
  char text[kListTextSize], buf[kListTextSize], d[kListTextSize], id[17] = {};
  std::memcpy(id, elem->idText, 16);
  PutStoryCell(story, id, ListRunFlag(55));
  ListStrItem(kPpNames, object ? 6 : 14, text);
  PutListCell(text, 1);
  PutListCell(PpObjectName(elem, object, ListRunFlag(53), buf), 2);
  std::snprintf(text, sizeof text, "%" PRId32, v.count);
  PutListCell(text, 3);
  // Testing the product covers a bad width, a bad depth and an overflow at once; the cell is then
  // left out.
  if (std::isfinite(v.width * v.depth)) PutListCell(ListAreaStr(buf, v.width * v.depth), 4);
  if (ListRunFlag(24)) {
    std::snprintf(text, sizeof text, "%d", elem->head.state);
    PutListCell(text, 7);
  }
  if (ListRunFlag(32)) PutListCell(GetLayerName(elem->head.layer, text), 8);
  if (ListRunFlag(40)) {
    ObjectSizeTexts(buf, d, v.width, v.depth, PpPartMissing(elem->libInd));
    PutListCell(buf, 9);
    PutListCell(d, 10);
    // The height: the element's 3D extent.
    const double height = elem->box3D.zMax - elem->box3D.zMin;
    // An extent that is not finite is written as 0, so the height cell is always filled when sizes
    // are listed.
    PutListCell(ListLengthStr(nullptr, buf, std::isfinite(height) ? height : 0.0), 11);
  }
  if (ListRunFlag(7)) PutListCell(id, 15);
  PutIdCells(elem->head.unId, elem->label);
  if (ListRunFlag(6) && elem->libInd > 0) ListLibPartPars(elem->libInd, elem->addPar, true, v.kindCode);
  EndListLine();
}

namespace {

void PpListObjects(int16_t story, const char* id, bool* listed, int16_t mode, bool object) {
  ListRun* run = CurListRun();
  const int16_t kindCode = object ? kListSymbCode : kListLightCode;
  // One option switches objects and lamps together; the kind code tells their records apart in the
  // shared array.
  if (run == nullptr || ListOut().breakFlag != 0 || !ListRunFlag(16)) return;
  bool any = false;
  for (int32_t i = 0; i < run->vals[kObjectValArr].count && !any; ++i)
    any = PpVals<ObjectVals>(kObjectValArr, i).kindCode == kindCode;
  if (!any) return;
  if (listed != nullptr) *listed = true;
  const ElemTypeCode type = object ? kSymbType : kLightType;
  const int16_t ownMode = object ? 4 : 5;
  bool headed = false;
  for (int32_t i = 0; i < run->vals[kObjectValArr].count && ListOut().breakFlag == 0; ++i) {
    const ObjectVals v = PpVals<ObjectVals>(kObjectValArr, i);
    if (v.kindCode != kindCode) continue;
    const Symb s = PpRec<Symb>(type, v.key);
    if (!ListIdMatches(s.idText, id)) continue;
    if (run->toFile != 0) {
      PutObjectRow(i, story, &s, object);
      continue;
    }
    // As with openings, the heading waits for the first match and is written only in the kind's
    // own mode, which also sets the tabs its blocks read.
    if (!headed && mode == ownMode) {
      char own[17] = {};
      std::memcpy(own, s.idText, 16);
      WriteObjectHeading(story, object, own, ListRunFlag(55));
      headed = true;
    }
    ListObjectBlock(i, &s, mode, object);
  }
  // Objects in mode 4 and lamps in mode 5 go on to the other three kinds; called in a foreign
  // mode, the list stops here and the calls cannot circle.
  if (run->toFile != 0 || mode != ownMode) return;
  bool dummy = false;
  ListDoors(story, id, &dummy, mode);
  ListWindows(story, id, &dummy, mode);
  if (object) ListLamps(story, id, &dummy, mode);
  else ListObjects(story, id, &dummy, mode);
}

}  // namespace

void ListObjects(int16_t story, const char* id, bool* listed, int16_t mode) {
  PpListObjects(story, id, listed, mode, true);
}

void ListLamps(int16_t story, const char* id, bool* listed, int16_t mode) {
  PpListObjects(story, id, listed, mode, false);
}
