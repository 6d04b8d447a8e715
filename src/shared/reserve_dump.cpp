/*
 * Writes reservation records as readable lines, either into a caller's string or to standard
 * error. DumpMemberReservations walks a list and hands each matching record to DumpReservation,
 * which reads it through ReadReserveView and prints its lists with WriteList. Ids become names on
 * the way: stories and layers through lookups, sections and camera paths by searching the live
 * elements, so the names reflect the project as it stands when the text is written.
 */
#include "shared/reserve_dump.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "attributes/attr_store.h"
#include "base/story_lookups.h"
#include "base/string_lists.h"
#include "database/element_tables.h"
#include "database/record_layouts.h"
#include "shared/cohortix_records.h"
#include "shared/member_names.h"
#include "shared/reserve_conflicts.h"

namespace {

constexpr int16_t kDumpTexts = 560;
constexpr int16_t kDumpHeading = 7, kDumpStories = 8, kDumpLayers = 9, kDumpArea = 10, kDumpHasArea = 11,
                  kDumpNoArea = 12, kDumpSections = 13, kDumpPaths = 14, kDumpAll = 15, kDumpNone = 16,
                  kDumpNoLayer = 19;

std::string DumpText(int16_t item) {
  char text[256] = {};
  GetIndStr(text, kDumpTexts, item);
  return text;
}

// The line writer: leading tabs become blanks, then the line goes to the text or the diagnostics.
void WriteLine(std::string* text, const std::string& line) {
  std::string shown = line;
  // The two-tab case must come first, since such a line also begins with one tab.
  if (shown.compare(0, 2, "\t\t") == 0) shown = std::string(10, ' ') + shown.substr(2);
  else if (!shown.empty() && shown[0] == '\t') shown = std::string(5, ' ') + shown.substr(1);
  if (text != nullptr) *text += shown + "\r";
  else std::fprintf(stderr, "%s\n", shown.c_str());
}

std::string StoryText(int32_t story) {
  char name[256] = {};
  // An id outside 16 bits would be narrowed to another story's, 65537 to 1 for instance, so it
  // gets an empty name instead.
  if (story >= INT16_MIN && story <= INT16_MAX) GetStoryName(static_cast<int16_t>(story), name, nullptr);
  return name;
}

std::string LayerText(int32_t layer) {
  char name[256] = {};
  // The range test comes first for the same narrowing; an id out of range and a failed lookup both
  // show the no-layer text.
  if (layer < 1 || layer > INT16_MAX || GetAttrName(kAttrLayer, static_cast<int16_t>(layer), name) != 0) {
    return DumpText(kDumpNoLayer);
  }
  return name;
}

// The name of the live element of the type with that unique id ("" when none has it).
template <typename Rec>
std::string NameByUnId(ElemTypeCode type, int32_t unId, char (Rec::*field)[32]) {
  for (int32_t i = 1, n = GetElemCount(type, nullptr, false); i <= n; ++i) {
    const ElemHead* h = GetElemRec(type, i);
    // Only entries with a state above 0 count as live; indices run from 1.
    if (h == nullptr || h->state <= 0 || h->unId != unId) continue;
    Rec r;
    std::memcpy(&r, h, sizeof r);
    // The name field may fill all 32 bytes without a terminator, so its length is bounded by the
    // field.
    return std::string(r.*field, strnlen(r.*field, sizeof(r.*field)));
  }
  return {};
}

template <typename Namer>
void WriteList(std::string* text, int16_t title, const std::vector<int32_t>& ids, Namer name) {
  WriteLine(text, "\t" + DumpText(title));
  if (ids.empty()) WriteLine(text, "\t\t" + DumpText(kDumpNone));
  // The all value is replaced before the namer is called, so the namers never have to look it up.
  for (int32_t id : ids) WriteLine(text, "\t\t" + (id == kReserveAll ? DumpText(kDumpAll) : name(id)));
}

const char* MethodName(uint8_t method) {
  switch (method) {
    case kPolyBox: return "PolyBox";
    case kHorBox: return "HorBox";
    case kRotBox: return "RotBox";
    default: return "### ILLEGAL ###";
  }
}

}  // namespace

void DumpReservation(std::string* text, const char* rec, int32_t size) {
  ReserveView v;
  if (rec == nullptr || !ReadReserveView(rec, size, &v)) return;
  if (text != nullptr) {
    // Nothing has been appended yet at this point, so a skipped record leaves no heading behind.
    if (v.head.owner <= 0) return;
    WriteLine(text, DumpText(kDumpHeading));
  } else {
    char line[128];
    std::snprintf(line, sizeof line, "By owner #%d:", v.head.owner);
    WriteLine(nullptr, line);
    std::snprintf(line, sizeof line, "marki %c, method %s, nCoords %d", v.head.hasArea != 0 ? 'Y' : 'N',
                  MethodName(v.head.method), static_cast<int>(v.points.size()));
    WriteLine(nullptr, line);
  }
  WriteList(text, kDumpStories, v.stories, StoryText);
  WriteList(text, kDumpLayers, v.layers, LayerText);
  // Only the text form needs these lines; the diagnostics already gave the area in the marki line.
  if (text != nullptr) {
    WriteLine(text, "\t" + DumpText(kDumpArea));
    WriteLine(text, "\t\t" + DumpText(v.head.hasArea != 0 ? kDumpHasArea : kDumpNoArea));
  }
  WriteList(text, kDumpSections, v.cutPlanes,
            [](int32_t id) { return NameByUnId<CutPlane>(kCutPlaneType, id, &CutPlane::text); });
  WriteList(text, kDumpPaths, v.camSets, [](int32_t id) { return NameByUnId<CamSet>(kCamSetType, id, &CamSet::name); });
}

void DumpMemberReservations(std::string* text, const char* reserves, int32_t size, int16_t member) {
  int32_t at = 0;
  // The remaining bytes are compared with the fixed part before the record is examined, and the
  // step below relies on a size that ReserveRecIsSound accepted. The first unsound record ends the
  // walk.
  while (reserves != nullptr && size - at >= kReserveRecFixed && ReserveRecIsSound(reserves + at, size - at)) {
    ReserveRec r;
    std::memcpy(&r, reserves + at, sizeof r);
    // The comparison is exact, so a record with a negated owner is not found under the positive
    // id.
    if (r.owner == member) DumpReservation(text, reserves + at, size - at);
    at += r.size;
  }
}
