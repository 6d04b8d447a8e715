/*
 * Lists the elements of a story and writes the cells, headings, property lines and component
 * summary that the element listers share. ListStoryElems sorts the value arrays, runs the listers
 * once, or once per listed ID, and closes with WriteCompSummary if anything was listed. The
 * settings, value arrays, column layouts and component sums come from the current run record, and
 * text goes out through the list output channel, as lines for the window or cells for a file.
 * Output can move memory, so records are copied out of their handles before use.
 */
#include "listing/story_listing.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "base/number_texts.h"
#include "base/story_lookups.h"
#include "base/string_compare.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/stories.h"
#include "library/loaded_lib.h"
#include "listing/list_cells.h"
#include "listing/list_items.h"
#include "listing/list_output.h"
#include "listing/list_run.h"
#include "listing/list_settings.h"
#include "listing/list_val_arrays.h"
#include "listing/lister_parts.h"
#include "listing/story_values.h"
#include "platform/toolbox/memory.h"

namespace {

constexpr int16_t kSlHeadings = 523;
constexpr int16_t kSlExportCells = 509;
constexpr int16_t kSlNames = 510;
constexpr int16_t kSlSigns = 511;
constexpr int16_t kSlUnits = 513;

// Without a run every flag reads as off, so callers need no test of their own.
bool SlFlag(int16_t item) {
  const ListRun* run = CurListRun();
  return run != nullptr && GetListFlag(run->sets, item);
}

bool SlStopped() { return ListOut().stopped != 0 || ListOut().breakFlag != 0; }

// A missing item gives an empty text, and the buffer is returned so that the call can stand inside
// an argument list. Two calls in one expression need two buffers.
char* SlStr(int16_t list, int16_t item, char* text) {
  if (!GetIndStr(text, list, item)) text[0] = '\0';
  return text;
}

// Changes the working units for everyone, so the caller has to put the old decimals back, as
// WriteCompSummary does.
void SlSetDecimals(int16_t d) {
  UnitPrefs u = GetWorkingUnits();
  u.lengthDecimals = d;
  SetWorkingUnits(u);
}

// The prefix of a heading or a story cell: the ID and two blanks when listed by ID.
void SlPrefix(const char* id, bool withId, char* out) {
  out[0] = '\0';
  if (withId && id != nullptr) std::snprintf(out, kListTextSize, "%.200s  ", id);
}

// Pair loading that leaves the outs empty on an error.
bool SlLoadPair(int32_t position, ListItem* a, ListItem* b) {
  // On failure nothing is handed over, so ListItemProps returns without disposing of the pair.
  if (position <= 0 || LoadItemPair(position, a, b) != 0) return false;
  return true;
}

// 0 on either side matches everything; otherwise the codes must be equal.
bool SlCodeMatches(int16_t entryCode, int16_t code) { return entryCode == code || entryCode == 0 || code == 0; }

// Returns a static buffer that the next call overwrites, so a name that must last has to be
// copied. An unknown part has an empty name.
const char* SlPartName(int32_t libInd) {
  static char name[kListTextSize];
  LoadedLibPartInfo info{};
  name[0] = '\0';
  if (GetLoadedLibPart(libInd, &info)) {
    std::strncpy(name, info.title, sizeof name - 1);
    name[sizeof name - 1] = '\0';
  }
  return name;
}

// A stable sort of one of the value arrays by the library part names of its records.
template <typename Rec>
void SlSortByPartName(int32_t arr) {
  ListRun* run = CurListRun();
  if (run == nullptr || run->vals[arr].data == nullptr) return;
  ListValArray& a = run->vals[arr];
  // The count is held to what the handle really contains, so a count that is too high cannot read
  // past its end.
  const int32_t n = std::min<int32_t>(a.count, GetHdlSize(a.data) / static_cast<int32_t>(sizeof(Rec)));
  std::vector<Rec> recs(static_cast<size_t>(n));
  if (n > 0) std::memcpy(recs.data(), *a.data, static_cast<size_t>(n) * sizeof(Rec));
  // The names are fetched once per record, as copies, so the many comparisons of the sort need no
  // library lookups.
  std::vector<std::string> names;
  names.reserve(recs.size());
  for (const Rec& r : recs) names.emplace_back(SlPartName(r.libInd));
  // Only the index order is sorted. The records are then written back from the copy in `recs`, so
  // no record is overwritten before it has been read.
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
    return CompareStrNoCase(names[static_cast<size_t>(x)].c_str(), names[static_cast<size_t>(y)].c_str()) < 0;
  });
  for (int32_t i = 0; i < n; ++i)
    std::memcpy(*a.data + static_cast<size_t>(i) * sizeof(Rec), &recs[static_cast<size_t>(order[static_cast<size_t>(i)])],
                sizeof(Rec));
}

// Returns a copy, all zeros when the entry lies beyond the handle. The last byte of both texts is
// forced to zero so they can be used as C strings.
CompSum SlCompSum(int32_t i) {
  CompSum e{};
  const ListRun* run = CurListRun();
  if (run != nullptr && run->compSums.data != nullptr &&
      (static_cast<int64_t>(i) + 1) * static_cast<int64_t>(sizeof(CompSum)) <= GetHdlSize(run->compSums.data))
    std::memcpy(&e, *run->compSums.data + static_cast<size_t>(i) * sizeof(CompSum), sizeof e);
  e.name[31] = e.unit[31] = '\0';
  return e;
}

// The sort is stable: entries with equal keys keep the order they had before.
template <typename Less>
void SlSortCompSums(Less less) {
  ListRun* run = CurListRun();
  if (run == nullptr || run->compSums.data == nullptr) return;
  const int32_t n =
      std::min<int32_t>(run->compSums.count, GetHdlSize(run->compSums.data) / static_cast<int32_t>(sizeof(CompSum)));
  std::vector<CompSum> all(static_cast<size_t>(n));
  if (n > 0) std::memcpy(all.data(), *run->compSums.data, static_cast<size_t>(n) * sizeof(CompSum));
  std::stable_sort(all.begin(), all.end(), less);
  if (n > 0) std::memcpy(*run->compSums.data, all.data(), static_cast<size_t>(n) * sizeof(CompSum));
}

}  // namespace

// ---- What the listers share ----

bool ListRunFlag(int16_t item) { return SlFlag(item); }

char* ListStrItem(int16_t list, int16_t item, char* text) { return SlStr(list, item, text); }

// When the run does not list by ID (flag 55 off), every element matches. The ID field is 16 bytes
// and may fill them without a terminator, hence the 17 byte copy. A null `id` is compared as an
// empty one.
bool ListIdMatches(const char* idText, const char* id) {
  if (!SlFlag(55)) return true;
  char own[17] = {};
  std::memcpy(own, idText, 16);
  return SameStrNoCase(own, id != nullptr ? id : "") != 0;
}

// Runs the four listers of placed parts in the caller's mode. Whether they listed anything is not
// passed on.
void ListPlacedPartsInMode(int16_t story, const char* id, int16_t mode) {
  bool dummy = false;
  ListDoors(story, id, &dummy, mode);
  ListWindows(story, id, &dummy, mode);
  ListObjects(story, id, &dummy, mode);
  ListLamps(story, id, &dummy, mode);
}

// ---- The story and its shared cells ----

char* GetLayerName(int16_t layer, char* text) {
  text[0] = '\0';
  // Layer 1 takes its name from the string list and not from the attributes. For other layers the
  // text stays empty if the attribute cannot be read.
  if (layer == 1) return SlStr(kSlNames, 13, text);
  char name[32] = {};
  if (GetAttrName(kAttrLayer, layer, name) == 0) {
    std::snprintf(text, 32, "%.31s", name);
  }
  return text;
}

namespace listing {

char* GetFillName(int16_t index, char* text) {
  text[0] = '\0';
  char name[32] = {};
  // The sign picks the attribute type: 5 is fill 5, while -3 is composite 3. An attribute that is
  // absent or has no name falls through to the substitute name below.
  const int16_t err = index <= 0 ? GetAttrName(kAttrComposite, static_cast<int16_t>(-index), name)
                                 : GetAttrName(kAttrFill, index, name);
  if (err == 0 && name[0] != '\0') {
    std::snprintf(text, 32, "%.31s", name);
    return text;
  }
  return SlStr(kSlNames, 12, text);
}

}  // namespace listing

void WriteListFileHeader() {
  ClearListLine();
  char text[kListTextSize];
  // The first column's title follows what PutStoryCell puts there: the story number alone, the ID
  // with the number, or the ID alone when flag 54 drops the number.
  const int16_t first = !SlFlag(55) ? 1 : !SlFlag(54) ? 2 : 3;
  AppendListLine(SlStr(kSlHeadings, first, text));
  AppendCellSep();
  for (int16_t n = 2; n <= 19; ++n) {
    AppendListLine(SlStr(kSlExportCells, n, text));
    AppendCellSep();
  }
  EndListLine();
}

void WriteStoryHeading(int16_t story, const char* id, bool withId) {
  if (ListOut().stopped != 0) return;
  char prefix[kListTextSize], sign[kListTextSize], line[kListLineSize];
  SlPrefix(id, withId, prefix);
  const StoryInfo& info = CurStoryInfo();
  // A story of the plan gets its display number and name. Any other key is a summary key and gets
  // a fixed title, with item 5 kept for the all-stories key.
  if (story >= info.first && story <= info.last) {
    char name[256] = "", num[256] = "";
    GetStoryName(story, name, num);
    std::snprintf(line, sizeof line, "\r\r%s%d%s%.255s", prefix, StoryDispNum(story), SlStr(kSlSigns, 4, sign), name);
  } else {
    std::snprintf(line, sizeof line, "\r\r%s%s", prefix, SlStr(kSlSigns, story == kAllStoriesKey ? 5 : 11, sign));
  }
  SetListLine(line);
  PutListLine();
}

void PutStoryCell(int16_t story, const char* id, bool withId) {
  char prefix[kListTextSize], cell[kListTextSize + 16];
  SlPrefix(id, withId, prefix);
  // With flag 54 the story number is left out, so the cell holds the ID prefix or nothing.
  if (SlFlag(54)) std::snprintf(cell, sizeof cell, "%s", prefix);
  else std::snprintf(cell, sizeof cell, "%s%d", prefix, StoryDispNum(story));
  PutListCell(cell, 0);
}

void PutIdCells(int32_t unId, int32_t labelInd) {
  char text[kListTextSize];
  if (SlFlag(56)) {
    std::snprintf(text, sizeof text, "%" PRId32, unId);
    PutListCell(text, 16);
  }
  if (SlFlag(60) || SlFlag(61)) {
    // Starts at 255 so that only a label reported with 0 passes as such. Flag 61 lists every label
    // that has a text, flag 60 alone just those with autoByte 0.
    uint8_t autoByte = 255;
    GetLabelTextOf(labelInd, &autoByte, text);
    if (text[0] != '\0' && (SlFlag(61) || autoByte == 0)) PutListCell(text, 17);
  }
}

void PutIdColumns(int32_t unId, int32_t labelInd, int16_t unIdTab, int16_t labelCentre) {
  char text[kListTextSize];
  // The window form of PutIdCells, with the same choice of labels. A column position of 0 or less
  // leaves that column out.
  if (SlFlag(56) && unIdTab > 0) {
    std::snprintf(text, sizeof text, "%" PRId32, unId);
    PutListTextRight(unIdTab, text, false);
  }
  if ((SlFlag(60) || SlFlag(61)) && labelCentre > 0) {
    uint8_t autoByte = 255;
    GetLabelTextOf(labelInd, &autoByte, text);
    if (text[0] != '\0' && (SlFlag(61) || autoByte == 0)) PutListTextCentre(labelCentre, text, false);
  }
}

void SortOpeningsByName() { SlSortByPartName<OpeningVals>(kOpeningValArr); }
void SortObjectsByName() { SlSortByPartName<ObjectVals>(kObjectValArr); }

void ListStoryElems(int16_t story) {
  ListRun* run = CurListRun();
  if (run == nullptr) return;
  // Sorting comes before the first pass, so that every ID's pass finds the arrays in name order.
  if (ListOut().breakFlag == 0) {
    if (SlFlag(51) || SlFlag(52)) SortOpeningsByName();
    if (SlFlag(53)) SortObjectsByName();
  }
  if (run->toFile != 0 && ListOut().breakFlag == 0) WriteListFileHeader();
  bool listed = false;
  // One run over all element types for one ID. The stop test stands before each lister, so a break
  // or a stop ends the pass at the next type. `listed` is shared by all passes and decides on the
  // summary at the end.
  auto pass = [&](const char* id) {
    if (!SlStopped()) ListWalls(story, id, &listed);
    if (!SlStopped()) ListColumns(story, id, &listed);
    if (!SlStopped()) ListDoors(story, id, &listed, 2);
    if (!SlStopped()) ListWindows(story, id, &listed, 3);
    if (!SlStopped()) ListObjects(story, id, &listed, 4);
    if (!SlStopped()) ListLamps(story, id, &listed, 5);
    if (!SlStopped()) ListFills(story, id, &listed);
    if (!SlStopped()) ListSlabs(story, id, &listed);
    if (!SlStopped()) ListRoofs(story, id, &listed);
  };
  if (!SlFlag(55)) {
    pass("");
  } else if (run->idList != nullptr) {
    // The list holds the IDs end to end, each closed by a zero byte. With "A1" and "B2" `used` is
    // 6 and `at` goes 0, 3, 6. The smaller of the stored length and the handle's size bounds the
    // walk.
    const int32_t used = std::min<int32_t>(run->idUsed, GetHdlSize(run->idList));
    int32_t at = 0;
    for (int32_t n = 0; n < run->idCount && at < used && !SlStopped(); ++n) {
      // A copy: the listers may move memory.
      const size_t len = strnlen(*run->idList + at, static_cast<size_t>(used - at));
      // No zero byte before the end means a cut-off last ID, which is not listed.
      if (len >= static_cast<size_t>(used - at)) break;
      // An ID too long for the buffer is skipped, but `at` still moves past it to the next one.
      if (len < 256) {
        char id[256];
        std::memcpy(id, *run->idList + at, len + 1);
        pass(id);
      }
      at += static_cast<int32_t>(len) + 1;
    }
  }
  if (listed && !SlStopped()) WriteCompSummary(story, false);
}

// ---- Properties under an element ----

char* UnitKindName(int16_t unitKind, char* text) {
  // Length units from 5 up count as imperial and choose the other set of names. Kind 1 has the
  // same name in both, and an unknown kind gives an empty text.
  const bool imperial = GetWorkingUnits().lengthUnit >= 5;
  switch (unitKind) {
    case 1: return SlStr(kSlUnits, 5, text);
    case 2: return SlStr(kSlUnits, imperial ? 8 : 1, text);
    case 4: return SlStr(kSlUnits, imperial ? 10 : 7, text);
    case 3:
    case 5:
    case 6: return SlStr(kSlUnits, imperial ? 9 : 6, text);
    default: text[0] = '\0'; return text;
  }
}

// Puts n blanks before each line and a CR after the last, changing the handle itself. "a", CR, "b"
// with n = 2 grows from 3 to 3 + 1 + 2 * 2 = 8 bytes. *size always tells the length the text has
// on return, also when it could not grow.
void IndentLines(tb::Handle text, int16_t n, int32_t* size) {
  if (size != nullptr) *size = 0;
  if (text == nullptr) return;
  int32_t len = GetHdlSize(text);
  if (size != nullptr) *size = len;
  // An empty text or an n outside 1 to 255 leaves the text as it is, without the closing CR.
  if (len == 0 || n < 1 || n > 255) return;
  // Lines are what precedes each CR: one more CR closes the last line.
  int32_t lines = 1;
  for (int32_t i = 0; i < len; ++i) {
    if ((*text)[i] == '\r') ++lines;
  }
  const int64_t grown = static_cast<int64_t>(len) + 1 + static_cast<int64_t>(lines) * n;
  if (grown > INT32_MAX) return;
  // Built in a separate buffer, because the text gets longer and shifting it in place would
  // overwrite characters not yet read.
  std::vector<char> out;
  out.reserve(static_cast<size_t>(grown));
  out.insert(out.end(), static_cast<size_t>(n), ' ');
  for (int32_t i = 0; i < len; ++i) {
    const char c = (*text)[i];
    out.push_back(c);
    if (c == '\r') out.insert(out.end(), static_cast<size_t>(n), ' ');
  }
  out.push_back('\r');
  tb::SetHandleSize(text, static_cast<tb::Size>(out.size()));
  if (tb::MemError() != 0) return;
  std::memcpy(*text, out.data(), out.size());
  if (size != nullptr) *size = static_cast<int32_t>(out.size());
}

// Indents the given handle, so callers pass a copy of any text they want to keep.
void WriteDescrText(tb::Handle text) {
  const ListRun* run = CurListRun();
  if (text == nullptr || run == nullptr || ListOut().breakFlag != 0) return;
  int32_t size = 0;
  IndentLines(text, static_cast<int16_t>(run->columns[kPropLineCols][2] / 10), &size);
  if (size == 0 || ListOut().breakFlag != 0) return;
  if (ListOut().toFile == 0) {
    // A text too big for the window moves the whole output to a file, and the text then follows it
    // there. If the output is still bound to the window after that, the text is dropped.
    if (ListWinHasRoom(size)) {
      AppendListWin(*text, size);
      return;
    }
    SpillListToFile();
    if (ListOut().toFile == 0) return;
  }
  // Locked because a bare pointer into the block is handed to the file write.
  tb::HLock(text);
  WriteListBytes(&ListOut().fileRef, *text, size);
  tb::HUnlock(text);
}

void WriteCompLines(int16_t code, int32_t count, tb::Handle components) {
  const ListRun* run = CurListRun();
  if (run == nullptr || components == nullptr) return;
  const int16_t* prop = run->columns[kPropLineCols];
  // Layout values carry the column width in their tens. With prop[3] to prop[6] of 40, 200, 60 and
  // 80 the name starts at column 5, the quantity ends at 5 + 20 + 6 = 31 and the unit at 39.
  const int16_t first = static_cast<int16_t>(prop[3] / 10 + 1);
  const int16_t qtyTab = static_cast<int16_t>(first + prop[4] / 10 + prop[5] / 10);
  const int16_t unitTab = static_cast<int16_t>(qtyTab + prop[6] / 10);
  const int32_t n = std::min<int32_t>(count, GetHdlSize(components) / kPropCompSize);
  for (int32_t i = 0; i < n && !SlStopped(); ++i) {
    // Copied out because writing a line may move the block.
    ListComponent c;
    std::memcpy(&c, *components + static_cast<size_t>(i) * kPropCompSize, sizeof c);
    if (!SlCodeMatches(c.keyCode, code)) continue;
    c.name[31] = c.unit[31] = c.quantity[31] = '\0';
    char name[kListTextSize], unit[kListTextSize], qty[kListTextSize], kindName[kListTextSize];
    TrimBlanks(c.name, name);
    TrimBlanks(c.unit, unit);
    TrimBlanks(c.quantity, qty);
    // A component whose quantity is blank gets no line.
    if (qty[0] == '\0') continue;
    ClearListLine();
    if (prop[3] >= 10) FillListLine(' ', static_cast<int16_t>(prop[3] / 10));
    AppendListLine(name);
    PutListTextRight(qtyTab, qty, false);
    PutListTextRight(unitTab, unit[0] != '\0' ? unit : " ", false);
    AppendListLine("/");
    AppendListLine(UnitKindName(c.propCode, kindName));
    PutListLine();
  }
}

void ListItemProps(int16_t code, int16_t ownCode, int32_t position) {
  ListItem a{}, b{};
  if (!SlLoadPair(position, &a, &b)) return;
  // The first item of the pair is listed only under its own code, and its components are then
  // written with code 0, which lets all of them through. The second item is filtered by `code`
  // entry by entry.
  if (code == ownCode) {
    if (a.descriptors != nullptr) {
      // A copy: indenting changes the text.
      tb::Handle work = nullptr;
      // With a descCount of 0 the block is one plain text and is written whole; the second item's
      // block is read as records when its count is above 0.
      if (a.descCount == 0) {
        work = tb::NewHandle(GetHdlSize(a.descriptors));
        if (work != nullptr) std::memcpy(*work, *a.descriptors, static_cast<size_t>(GetHdlSize(a.descriptors)));
      }
      if (work != nullptr) {
        WriteDescrText(work);
        tb::DisposeHandle(work);
      }
    }
    WriteCompLines(0, a.compCount, a.components);
  }
  if (b.descriptors != nullptr && b.descCount > 0) {
    const int32_t n = std::min<int32_t>(b.descCount, GetHdlSize(b.descriptors) / kPropDescrSize);
    for (int32_t i = 0; i < n && ListOut().breakFlag == 0; ++i) {
      ListDescriptor d;
      std::memcpy(&d, *b.descriptors + static_cast<size_t>(i) * kPropDescrSize, sizeof d);
      if (!SlCodeMatches(d.code, code)) continue;
      // A text that fills its field has no terminator, so the search is bounded by the field's
      // size.
      const size_t len = strnlen(d.text, sizeof d.text);
      tb::Handle work = tb::NewHandle(static_cast<tb::Size>(len));
      // Without memory the remaining descriptors are left out, but the components are still listed
      // and the pair is still disposed of.
      if (work == nullptr) break;
      std::memcpy(*work, d.text, len);
      WriteDescrText(work);
      tb::DisposeHandle(work);
    }
  }
  WriteCompLines(code, b.compCount, b.components);
  DisposeListItem(&a, &b);
}

// ---- The component summary ----

bool HasCompSum(int16_t story, bool allStories) {
  // For all stories any entry will do; otherwise one with that story's key must exist.
  // WriteCompSummary uses this to avoid a heading with no lines under it.
  const ListRun* run = CurListRun();
  if (run == nullptr) return false;
  if (allStories) return run->compSums.count > 0;
  for (int32_t i = 0; i < run->compSums.count; ++i) {
    if (SlCompSum(i).storyKey == story) return true;
  }
  return false;
}

void SortCompSumByName() {
  SlSortCompSums([](const CompSum& x, const CompSum& y) { return CompareStrNoCase(x.name, y.name) < 0; });
}

void SortCompSumByCode() {
  SlSortCompSums([](const CompSum& x, const CompSum& y) { return x.listCode < y.listCode; });
}

char* CompSumQtyText(double quantity, double tolerance, char* text) {
  // The whole number quantity + 0.5 truncated, kept inside the int32 range.
  double whole = std::trunc(quantity + 0.5);
  // Written as a negation so that NaN is caught as well, since casting it would be undefined.
  if (!(whole >= INT32_MIN)) whole = INT32_MIN;
  if (whole > INT32_MAX) whole = INT32_MAX;
  const auto n = static_cast<int32_t>(whole);
  // Within the tolerance the number is shown whole: 12.004 with 0.01 gives "12", while 12.02 goes
  // to RealToStrCur. With a tolerance of 0 the test cannot hold, so every quantity goes there.
  if (std::fabs(quantity - n) < tolerance) {
    std::snprintf(text, kListTextSize, "%" PRId32, n);
    return text;
  }
  return RealToStrCur(text, quantity);
}

void WriteCompSummary(int16_t story, bool allStories) {
  ListRun* run = CurListRun();
  if (run == nullptr || SlStopped() || !SlFlag(4) || !HasCompSum(story, allStories)) return;
  // Kept for two uses: the tolerance here, and putting the working units back after the window
  // form has changed them.
  const int16_t decimals = GetWorkingUnits().lengthDecimals;
  const double tolerance = decimals <= 0 ? 0.0 : decimals == 1 ? 0.1 : decimals == 2 ? 0.01 : 0.001;
  char text[kListTextSize], qty[kListTextSize];
  if (run->toFile != 0) {
    // The file form goes by name and the window form by list code. Both reorder the run's own
    // table, which stays in that order afterwards.
    SortCompSumByName();
    char storyCell[kListTextSize];
    if (story == kRunSumKey) SlStr(kSlExportCells, 20, storyCell);
    else if (SlFlag(54)) storyCell[0] = '\0';
    // The story as its rows' story cells show it (the shown number), not its index with decimals.
    else std::snprintf(storyCell, sizeof storyCell, "%d", StoryDispNum(story));
    for (int32_t i = 0; i < run->compSums.count && ListOut().breakFlag == 0; ++i) {
      const CompSum e = SlCompSum(i);
      if (!allStories && e.storyKey != story) continue;
      PutListCell(storyCell, 0);
      PutListCell(SlStr(kSlExportCells, 21, text), 1);
      PutListCell(e.name, 2);
      PutListCell(CompSumQtyText(allStories ? e.totalQty : e.storyQty, tolerance, qty), 3);
      PutListCell("", 19);
      EndListLine();
    }
  } else {
    SortCompSumByCode();
    const int16_t* cols = run->columns[kCompSumCols];
    // This layout value holds two things: 122 means a width of 12 and 2 decimals. With 200 and 60
    // before it the unit ends at 20 + 6 = 26, the quantity's tab is 26 + 12 - 2 = 36, and the rule
    // is 2 + 36 + 1 = 39 long.
    const int16_t qtyDec = static_cast<int16_t>(cols[2] % 10);
    const auto unitTab = static_cast<int16_t>(cols[0] / 10 + cols[1] / 10);
    const auto qtyTab = static_cast<int16_t>(unitTab + cols[2] / 10 - qtyDec);
    const auto rule = static_cast<int16_t>(qtyDec + qtyTab + 1);
    if (allStories) {
      char line[kListTextSize + 4];
      std::snprintf(line, sizeof line, "\r\r%s", SlStr(kSlSigns, 6, text));
      SetListLine(line);
      PutListLine();
    } else {
      WriteStoryHeading(story, nullptr, false);
    }
    PutListRule(2, rule);
    SetListLine(SlStr(kSlSigns, 7, text));
    PutListTextRight(unitTab, SlStr(kSlSigns, 8, text), false);
    PutListTextRight(qtyTab, SlStr(kSlSigns, 9, text), false);
    PutListLine();
    PutListRule(2, rule);
    for (int32_t i = 0; i < run->compSums.count && ListOut().breakFlag == 0; ++i) {
      const CompSum e = SlCompSum(i);
      if (!allStories && e.storyKey != story) continue;
      // Set before the quantity's text is made, so that it is formatted with the column's decimals
      // and not the user's.
      SlSetDecimals(qtyDec);
      SetListLine(e.name);
      PutListTextRight(unitTab, e.unit, false);
      PutListNumber(qtyTab, CompSumQtyText(allStories ? e.totalQty : e.storyQty, tolerance, qty), false);
      PutListLine();
    }
    PutListRule(2, rule);
    // Reached after a break as well, since the loop simply ends, so the user's decimals are
    // restored either way.
    SlSetDecimals(decimals);
  }
  // Counts each summary begun in either form, even one cut short by a break; calls turned away at
  // the top do not count.
  ++run->storiesSummed;
}
