/*
 * Gathers the names of things a plan uses but cannot find, and turns them into a text report in a
 * window. The checks for material textures, room stamps and the background picture run from
 * CheckMissingItems, and AddMissingItem merges repeats into one shared list, gItems.
 * ShowMissingReport raises an alert, has BuildMissingReport write the list out grouped by kind,
 * empties the list and hands the text to the report window. A quiet request made while a library
 * copy is in use is put off: the list stays and a flag records it. The picture search by name over
 * the library folders also lives here.
 */
#include "library/missing_parts.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "base/memory_blocks.h"
#include "database/window_services.h"
#include "library/lib_copy.h"
#include "library/lib_load.h"
#include "library/lib_lookup.h"
#include "library/room_stamp_part.h"
#include "library/script_sources.h"
#include "M/store/env_record.h"
#include "platform/emulation/paths.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "windows/doc_titles.h"
#include "windows/text_win_doc.h"
#include "windows/window_create.h"
#include "windows/window_list.h"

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
  // Counts the repeats after the first entry, so a name added three times has 2 here. It stops at
  // INT16_MAX instead of wrapping.
  int16_t refCount;
  char name[32];
};

// Within one kind the items stay sorted by name without regard to case, but different kinds may be
// interleaved. Readers that want one kind must filter the whole list, as BuildMissingReport does.
std::vector<Item> gItems;

// The string list that holds the report's texts. BuildMissingReport takes items 1, 2, 3, 6 and 7
// by number and kHeadings takes 8 to 30, so the list's order and these numbers must change
// together.
constexpr int16_t kReportList = 421;
constexpr int16_t kMissingAlert = 837;
constexpr WinKind kMissingReportWinKind = 41;
constexpr char kLineEnd = '\r';
constexpr char kIndent[] = "     ";

// The kinds in report order with their heading items (one item, several items).
struct KindHeading {
  int16_t kind;
  int16_t one;
  int16_t several;
  const char* name;
};
// An item whose kind has no row here still counts in gItems but gets no line in the report, so a
// new kind needs a row as well as its heading items.
constexpr KindHeading kHeadings[] = {{1, 8, 9, "Doors"},
                                     {2, 10, 11, "Windows"},
                                     {3, 12, 13, "Objects"},
                                     {4, 14, 15, "Lamps"},
                                     {6, 16, 17, "Room stamps"},
                                     {kMissingTexture, 18, 19, "Textures"},
                                     {kMissingBackground, 20, 20, "Background picture"},
                                     {8, 21, 22, "Wall properties"},
                                     {9, 23, 24, "Column properties"},
                                     {10, 25, 26, "Slab properties"},
                                     {11, 27, 28, "Roof properties"},
                                     {12, 29, 30, "Fill properties"}};
// Set when a quiet report is put off. ShowMissingReport never clears it, not even when it later
// shows the report; that is left to SetMissingWithCopy.
bool gMissingWithCopy = false;

std::string ListText(int16_t item) {
  char text[256] = {};
  if (!GetIndStr(text, kReportList, item)) text[0] = '\0';
  return text;
}

void AddReportLine(std::string* out, const std::string& text) {
  *out += text;
  *out += kLineEnd;
}

// The heading of a kind from its format item. The item comes from the localised resources: it is
// formatted only when it has no conversion or its one conversion is a %d (%% aside), as the
// background picture's heading, which has no number; any other gives the kind's name.
std::string Heading(const KindHeading& h, int32_t count) {
  const std::string format = ListText(count == 1 ? h.one : h.several);
  int numbers = 0;
  bool other = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // Both characters of %% are skipped together, so that "%%d" counts as plain text and not as a
    // number. A conversion with a width such as "%3d", or a lone % at the end, falls to the last
    // branch and rejects the format.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
    } else if (i + 1 < format.size() && format[i + 1] == 'd') {
      ++numbers;
      ++i;
    } else {
      other = true;
    }
  }
  if (other || numbers > 1) return h.name;
  char text[512];
  std::snprintf(text, sizeof text, format.c_str(), static_cast<int>(count));
  return text;
}

// Where a file of the library folders lies: its folder and its name as it is on disk.
struct LibFileLoc {
  int16_t vRefNum;
  int32_t dirID;
  std::string name;
};

// The picture files in the library folders and their subfolders by their names upper-cased, with and
// without their extensions; the first picture found keeps a name. Files of other types are passed
// over, so that a text of a picture's title does not stand in for it.
void CollectLibPictures(int16_t vRefNum, int32_t dirID, int32_t depth, std::set<std::pair<int16_t, int32_t>>* seen,
                     std::map<std::string, LibFileLoc>* files) {
  // The depth is tested first, so a folder that lies too deep is not marked as seen and can still
  // be scanned when another path reaches it higher up. The seen set keeps a folder reached twice
  // from being scanned again.
  if (depth >= kLibScanDepth || !seen->insert({vRefNum, dirID}).second) return;
  for (int16_t index = 1; index > 0; ++index) {
    unsigned char name[256] = {};
    // The block is built anew for each index because the call writes its results, such as a
    // subfolder's ID, into the same block that carries the request.
    tb::CInfoPBRec pb{};
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = vRefNum;
    pb.hFileInfo.ioDirID = dirID;
    pb.hFileInfo.ioFDirIndex = index;
    // Asking for an index past the last entry fails, which is the normal end of the scan; any
    // other error ends this folder as well.
    if (tb::PBGetCatInfoSync(&pb) != tb::noErr) return;
    const std::string onDisk(reinterpret_cast<const char*>(name + 1), name[0]);
    if ((pb.hFileInfo.ioFlAttrib & tb::kioFlAttribDirMask) != 0) {
      CollectLibPictures(vRefNum, pb.dirInfo.ioDrDirID, depth + 1, seen, files);
      continue;
    }
    if (!IsPictureFileType(pb.hFileInfo.ioFlFndrInfo.fdType)) continue;
    std::string item = onDisk;
    for (char& c : item) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const LibFileLoc loc{vRefNum, dirID, onDisk};
    files->emplace(item, loc);
    const size_t dot = item.rfind('.');
    // "Brick.jpg" is entered as "BRICK.JPG" and "BRICK", and "a.b.jpg" as "A.B.JPG" and "A.B". A
    // name whose only dot comes first gets no second key, which would be empty. As emplace never
    // replaces, a later "Brick.png" adds "BRICK.PNG" but leaves "BRICK" with the first file.
    if (dot != std::string::npos && dot > 0) files->emplace(item.substr(0, dot), loc);
  }
}

// One seen set and one map serve all the folders, so the order of the active library list decides
// which file keeps a name. Nothing is cached: each call walks the folders on disk again.
std::map<std::string, LibFileLoc> LibPictures() {
  std::map<std::string, LibFileLoc> files;
  std::set<std::pair<int16_t, int32_t>> seen;
  tb::Handle list = ActiveLibList();
  const int32_t folders = CountDirList(list);
  for (int32_t i = 0; i < folders; ++i) {
    int32_t dirID = 0;
    int16_t vRefNum = 0;
    if (GetDirListItem(list, i, nullptr, &dirID, &vRefNum, nullptr, nullptr) && dirID != 0) {
      CollectLibPictures(vRefNum, dirID, 0, &seen, &files);
    }
  }
  return files;
}

// Must fold case exactly as CollectLibPictures does for its keys, or lookups in the map fail. The
// cast to unsigned char is needed because toupper is undefined for negative values.
std::string UpperName(const char* name) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// The plan's file name; its window's title for a plan that has no file yet.
std::string PlanWindowName() {
  // Without a plan window the name is empty, and BuildMissingReport then leaves out the plan's
  // lines.
  tb::WindowPtr plan = FindWin(kFloorPlanWinKind);
  if (plan == nullptr) return {};
  char fileName[256] = {};
  GetWinFileName(plan, fileName, nullptr);
  if (fileName[0] != '\0') return fileName;
  unsigned char title[256] = {};
  tb::GetWTitle(plan, title);
  return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

}  // namespace

void AddMissingItem(int16_t kind, const char* name) {
  if (name == nullptr || name[0] == '\0' || EqualStrNoCase(name, kNoPartTitle)) return;
  Item item{kind, 0, {}};
  // The name is cut to 31 characters before it is compared, so longer names that agree that far
  // become one item. The zeroed struct supplies the terminator.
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
    // Remembers the first item of this kind that sorts after the new name, but the loop goes on to
    // look for an equal one. With "Chair" and "Sofa" present, "Lamp" goes in before "Sofa";
    // "Table" finds no larger name and goes to the end of the whole list.
    if (cmp > 0 && !kindSeen) {
      at = i;
      kindSeen = true;
    }
  }
  gItems.insert(gItems.begin() + static_cast<std::ptrdiff_t>(at), item);
}

int32_t CountMissingItems() { return static_cast<int32_t>(gItems.size()); }

// The index starts at 0. Any output pointer may be null, a name buffer must hold 32 bytes, and
// nothing is written when the index is outside the list.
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
  AddReportLine(&out, std::string(date) + "  " + time);
  AddReportLine(&out, ListText(1));
  if (planName != nullptr && planName[0] != '\0') {
    AddReportLine(&out, ListText(3));
    AddReportLine(&out, std::string(kIndent) + planName);
    AddReportLine(&out, "");
  }
  tb::Handle folders = ActiveLibList();
  const int32_t folderCount = CountDirList(folders);
  if (folderCount > 0) {
    AddReportLine(&out, ListText(folderCount == 1 ? 6 : 7));
    for (int32_t i = 0; i < folderCount; ++i) {
      char name[kDirListNameBytes] = {};
      // A folder known by its name shows it; one kept by its path shows the path as paths are shown.
      if (GetDirListItem(folders, i, nullptr, nullptr, nullptr, name, nullptr)) {
        AddReportLine(&out, std::string(kIndent) + emu::PathForDisplay(name));
      }
    }
    AddReportLine(&out, "");
  }
  AddReportLine(&out, ListText(2));
  AddReportLine(&out, "");
  for (const KindHeading& h : kHeadings) {
    int32_t count = 0;
    // Counts different names, not uses: "Sofa" added three times and "Chair" once give 2, so
    // heading item 13 is used, followed by one line for each name.
    for (const Item& item : gItems) count += item.kind == h.kind ? 1 : 0;
    if (count == 0) continue;
    AddReportLine(&out, Heading(h, count));
    for (const Item& item : gItems) {
      if (item.kind == h.kind) AddReportLine(&out, std::string(kIndent) + item.name);
    }
    AddReportLine(&out, "");
  }
  AddReportLine(&out, ListText(1));
  AddReportLine(&out, "");
  return out;
}

void ShowMissingReport(bool quiet, const char* planName) {
  if (gItems.empty()) return;
  // The items are kept here, so a later call can still report them.
  if (quiet && LibCopyInUse()) {
    gMissingWithCopy = true;
    return;
  }
  CautionAlertId(kMissingAlert);
  // A null planName means the open plan's name is looked up, while an empty string leaves the plan
  // out of the report.
  const std::string name = planName != nullptr ? std::string(planName) : PlanWindowName();
  const std::string text = BuildMissingReport(name.c_str());
  // The list is emptied once its text is built, so the next check starts afresh; it stays empty
  // even if the memory or the window cannot be had.
  ClearMissingItems();
  tb::Handle h = NewHdl(static_cast<int32_t>(text.size()));
  if (h == nullptr) return;
  std::memcpy(*h, text.data(), text.size());
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  // The single missing-items window takes the text as its contents.
  SetPendingWinText(h);
  // The pending text has to be set before the window is opened. If opening fails, the text is
  // withdrawn and the handle disposed here; otherwise the window keeps it.
  if (OpenWinOfKind(nullptr, nullptr, kMissingReportWinKind, nullptr) == nullptr) {
    SetPendingWinText(nullptr);
    DisposeHdl(h);
  }
  if (port != nullptr) tb::SetPort(port);
}

void CheckMissingItems(bool clearFirst, bool show) {
  if (clearFirst) ClearMissingItems();
  CheckMaterialTextures();
  CheckZoneStamps();
  CheckBackgroundPicture();
  // Without show the checks still run for their side effects, such as the library entries
  // CheckZoneStamps may add, but the whole list is dropped, including items gathered before this
  // call.
  if (!show) ClearMissingItems();
  if (!gItems.empty()) ShowMissingReport(false);
}

void CheckMaterialTextures() {
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrMaterial, &max) != 0 || max < 1) return;
  for (int16_t i = 1; i <= max; ++i) {
    const char* rec = GetAttrRec(kAttrMaterial, i);
    if (rec == nullptr) continue;
    // One byte longer than the record's field, so that a name filling the whole field is still
    // terminated.
    char tex[sizeof(MaterialRec::texName) + 1] = {};
    std::memcpy(tex, rec + offsetof(MaterialRec, texName), sizeof(MaterialRec::texName));
    if (tex[0] == '\0') continue;
    // The texture is one of the library's picture files (by its file name, or its title without the
    // extension); a file of that name that is no picture does not serve either.
    tb::FSSpec location{};
    int16_t status = 0;
    if (FindPictureSource(tex, &location, &status) != 0) AddMissingItem(kMissingTexture, tex);
  }
}

// Matches the name with or without its extension, in any case. The result is a length-prefixed
// name without a closing zero, so fileName needs room for 256 bytes; the outputs are left alone on
// false.
bool FindTextureFile(const char* name, int16_t* vRefNum, int32_t* dirID, unsigned char* fileName) {
  if (name == nullptr || name[0] == '\0') return false;
  const std::map<std::string, LibFileLoc> files = LibPictures();
  const auto at = files.find(UpperName(name));
  if (at == files.end() || at->second.name.size() > 255) return false;
  *vRefNum = at->second.vRefNum;
  *dirID = at->second.dirID;
  fileName[0] = static_cast<unsigned char>(at->second.name.size());
  std::memcpy(fileName + 1, at->second.name.data(), at->second.name.size());
  return true;
}

void CheckZoneStamps() {
  // The program's own stamp is entered first (it has no file), so that a category naming it finds it.
  CheckRoomStampPart();
  int16_t max = 0;
  if (GetAttrMaxInd(kAttrRoomCat, &max) != 0 || max < 1) return;
  for (int16_t i = 1; i <= max; ++i) {
    const char* rec = GetAttrRec(kAttrRoomCat, i);
    if (rec == nullptr) continue;
    char stamp[sizeof(RoomCatRec::stampName) + 1] = {};
    std::memcpy(stamp, rec + offsetof(RoomCatRec, stampName), sizeof(RoomCatRec::stampName));
    // A stamp the library lacks is appended there as a missing entry, so this check can lengthen
    // the loaded part list.
    if (stamp[0] != '\0') FindOrAddLibPart(stamp, kLibKindRoomStamp, true);
  }
}

void CheckBackgroundPicture() {
  EnvSettings env{};
  GetEnvSettings(&env);
  if (env.bkgPict == 0) return;
  int16_t volume = 0;
  int32_t folderId = 0;
  unsigned char name[32] = {};
  GetBackgroundSpec(&volume, &folderId, name);
  if (name[0] == 0 || name[0] > 31) return;
  tb::FInfo info{};
  // A folder ID of 0 counts as missing without asking the disk, since the file call would take 0
  // to mean a default folder and might find another file of that name.
  if (folderId != 0 && tb::HGetFInfo(volume, folderId, name, &info) == tb::noErr) return;
  const std::string fileName(reinterpret_cast<const char*>(name + 1), name[0]);
  AddMissingItem(kMissingBackground, fileName.c_str());
}

void SetMissingWithCopy(bool value) { gMissingWithCopy = value; }
bool IsMissingWithCopy() { return gMissingWithCopy; }
