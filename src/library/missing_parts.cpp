#include "library/missing_parts.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/date_texts.h"
#include "dialogs/error_alerts.h"
#include "base/folder_lists.h"
#include "base/string_compare.h"
#include "base/string_lists.h"
#include "dialogs/alerts.h"
#include "library/loaded_lib.h"
#include "platform/toolbox/datetime.h"

namespace {

struct Item {
  int16_t kind;
  int16_t refCount;
  char name[32];
};

std::vector<Item> gItems;

constexpr int16_t kReportList = 421;
constexpr int16_t kMissingAlert = 837;
constexpr char kLineEnd = '\r';
constexpr char kIndent[] = "     ";

// The kinds in report order with their heading items (one item, several items).
struct KindHeading {
  int16_t kind;
  int16_t one;
  int16_t several;
};
constexpr KindHeading kHeadings[] = {{1, 8, 9},     {2, 10, 11},   {3, 12, 13},   {4, 14, 15},
                                     {6, 16, 17},   {kMissingTexture, 18, 19}, {kMissingBackground, 20, 20},
                                     {8, 21, 22},   {9, 23, 24},   {10, 25, 26},  {11, 27, 28},
                                     {12, 29, 30}};

std::string ListItem(int16_t item) {
  char text[256] = {};
  if (!GetIndStr(text, kReportList, item)) text[0] = '\0';
  return text;
}

void Line(std::string* out, const std::string& text) {
  *out += text;
  *out += kLineEnd;
}

// The heading of a kind: the format item with its first %d filled with the count (the text comes
// from the localised resources, so no other conversion is let through).
std::string Heading(const KindHeading& h, int32_t count) {
  const std::string format = ListItem(count == 1 ? h.one : h.several);
  std::string out;
  bool filled = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == 'd' && !filled) {
        out += std::to_string(count);
        filled = true;
      } else if (format[i + 1] == '%') {
        out += '%';
      }
      ++i;
      continue;
    }
    out += format[i];
  }
  return out;
}

}  // namespace

void AddMissingItem(int16_t kind, const char* name) {
  if (name == nullptr || name[0] == '\0' || EqualStrNoCase(name, kNoPartTitle)) return;
  Item item{kind, 0, {}};
  std::strncpy(item.name, name, sizeof item.name - 1);
  size_t at = gItems.size();
  bool kindSeen = false;
  for (size_t i = 0; i < gItems.size(); ++i) {
    if (gItems[i].kind != kind) continue;
    const int16_t cmp = CompareStrNoCase(gItems[i].name, item.name);
    if (cmp == 0) {
      if (gItems[i].refCount < INT16_MAX) ++gItems[i].refCount;
      return;
    }
    if (cmp > 0 && !kindSeen) {
      at = i;
      kindSeen = true;
    }
  }
  gItems.insert(gItems.begin() + static_cast<std::ptrdiff_t>(at), item);
}

int32_t CountMissingItems() { return static_cast<int32_t>(gItems.size()); }

bool GetMissingItem(int32_t index, int16_t* kind, int16_t* refCount, char* name) {
  if (index < 0 || index >= CountMissingItems()) return false;
  const Item& item = gItems[static_cast<size_t>(index)];
  if (kind != nullptr) *kind = item.kind;
  if (refCount != nullptr) *refCount = item.refCount;
  if (name != nullptr) std::memcpy(name, item.name, sizeof item.name);
  return true;
}

void ClearMissingItems() { gItems.clear(); }
void ClearMissingParts() { ClearMissingItems(); }
int32_t CountMissingParts() { return CountMissingItems(); }

std::string BuildMissingReport(const char* planName) {
  std::string out;
  uint32_t now = 0;
  tb::GetDateTime(&now);
  char date[256] = {}, time[256] = {};
  GetDateTimeStr(now, 1, date, time);
  Line(&out, std::string(date) + "  " + time);
  Line(&out, ListItem(1));
  if (planName != nullptr && planName[0] != '\0') {
    Line(&out, ListItem(3));
    Line(&out, std::string(kIndent) + planName);
    Line(&out, "");
  }
  tb::Handle folders = LibFolderList();
  const int32_t folderCount = CountDirList(folders);
  if (folderCount > 0) {
    Line(&out, ListItem(folderCount == 1 ? 6 : 7));
    for (int32_t i = 0; i < folderCount; ++i) {
      char name[kDirListNameBytes] = {};
      if (GetDirListItem(folders, i, nullptr, nullptr, nullptr, name, nullptr)) Line(&out, std::string(kIndent) + name);
    }
    Line(&out, "");
  }
  Line(&out, ListItem(2));
  Line(&out, "");
  for (const KindHeading& h : kHeadings) {
    int32_t count = 0;
    for (const Item& item : gItems) count += item.kind == h.kind ? 1 : 0;
    if (count == 0) continue;
    Line(&out, Heading(h, count));
    for (const Item& item : gItems) {
      if (item.kind == h.kind) Line(&out, std::string(kIndent) + item.name);
    }
    Line(&out, "");
  }
  Line(&out, ListItem(1));
  Line(&out, "");
  return out;
}

void ReportMissingParts(const char* planName) {
  if (gItems.empty()) return;
  CautionAlertId(kMissingAlert);
  const std::string text = BuildMissingReport(planName);
  ClearMissingItems();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(kLineEnd, start);
    if (end == std::string::npos) end = text.size();
    PutReportWinLine(text.substr(start, end - start).c_str());
    start = end + 1;
  }
}
