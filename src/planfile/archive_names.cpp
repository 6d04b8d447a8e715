/*
 * Turns the names stored in an archive into names for the disk and remembers each answer, so that
 * a repeated folder leads to the same place. gMap is a tree whose entries are linked by index,
 * with entry 0 as the library folder. MapArchivePathName searches the children of the current
 * folder; on a miss it builds a name with MakeWinFileName, has MakeUniqueSiblingName settle
 * clashes and appends an entry. A path is mapped from its outermost folder down to the file,
 * because each folder moves *current one level deeper. ResetArchiveNameMap drops the tree, and
 * folder indexes obtained before it no longer apply.
 */
#include "planfile/archive_names.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/code_pages.h"
#include "base/file_layer.h"
#include "base/platform_helpers.h"
#include "platform/toolbox/resources.h"

namespace {

constexpr int16_t kFixedNamesList = 542;       // this platform's settings and macro file names
constexpr int16_t kOtherFixedNamesList = 543;  // the other platform's
constexpr uint16_t kOwnWord = 0x5757;          // 'WW'
constexpr size_t kMapNameBytes = 32;

struct TypeName {
  const char* type;
  int16_t kind;      // file kind of the extension (0: none, -1: ".esm")
  int16_t fixedItem; // item of the fixed-name list, 0: the file's own name
};

// Fixed items 1 to 5 belong to the settings files and 6 to 10 to the macro files; MapMacroFileName
// relies on that split. A fixed item wins over the kind when MakeWinFileName builds a name.
constexpr TypeName kTypes[] = {
    {".CPS", 71, 10}, {".FPS", 74, 9},  {".RPS", 73, 8},  {".SPS", 72, 7},  {".WPS", 70, 6},
    {"DSYM", 23, 0},  {"ESYM", -1, 0},  {"GSYM", 22, 0},  {"LSYM", 25, 0},  {"MSYM", 27, 0},
    {"RSYM", 26, 0},  {"WSYM", 24, 0},  {"TEXT", 28, 0},  {"DODA", 28, 0},  {"TIFF", 52, 0},
    {"JPEG", 53, 0},  {"GIFF", 54, 0},  {"WALL", 0, 1},   {"CEIL", 0, 2},   {"ROOF", 0, 3},
    {"HATC", 0, 4},   {"COLU", 0, 5},
};

// Packs the first character into the highest byte whatever the machine's byte order: "TEXT" gives
// 0x54455854. The casts to uint8_t keep a character above 0x7F from spreading its sign bit over
// the others.
tb::OSType TypeOf(const char* t) {
  return (static_cast<tb::OSType>(static_cast<uint8_t>(t[0])) << 24) |
         (static_cast<tb::OSType>(static_cast<uint8_t>(t[1])) << 16) |
         (static_cast<tb::OSType>(static_cast<uint8_t>(t[2])) << 8) | static_cast<uint8_t>(t[3]);
}

const TypeName* FindType(tb::OSType type) {
  for (const TypeName& t : kTypes) {
    if (TypeOf(t.type) == type) return &t;
  }
  return nullptr;
}

std::string FromP(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void ToP(const std::string& s, unsigned char* p) {
  // The length must fit the one leading byte, so anything past 255 characters is cut.
  const size_t n = s.size() < 255 ? s.size() : 255;
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, s.data(), n);
}

std::string FixedName(int16_t list, int16_t item) {
  unsigned char p[256] = {};
  tb::GetIndString(p, list, item);
  return FromP(p);
}

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The extension (with its dot, at most four characters after it) of a name; empty when none.
std::string ExtOf(const std::string& s) {
  // A name whose last dot comes first has no extension, and neither has one with more than four
  // characters after the dot: "a.tiff" gives ".tiff", "notes.draft" gives nothing.
  const size_t dot = s.rfind('.');
  if (dot == std::string::npos || dot == 0 || s.size() - dot - 1 > 4) return "";
  return s.substr(dot);
}

std::string CleanChars(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '*') out += '#';
    else if (c >= 0x20 && c != '/' && c != '\\' && c != ':' && IsFileNameChar(c)) out += static_cast<char>(c);
  }
  return out;
}

// Links are indexes into gMap, so they stay valid when the vector moves as it grows; -1 ends a
// chain. Both names are zero-terminated and so hold at most 31 characters.
struct MapEntry {
  int16_t firstChild;
  int16_t nextSibling;
  char archiveName[kMapNameBytes];
  char diskName[kMapNameBytes];
};
static_assert(sizeof(MapEntry) == 68);

std::vector<MapEntry> gMap;

// Entry 0 must exist before any lookup, since it is the parent to fall back on.
void EnsureRoot() {
  if (gMap.empty()) gMap.push_back(MapEntry{-1, -1, {}, {}});
}

}  // namespace

void MakeWinFileName(const unsigned char* name, tb::OSType type, unsigned char* out) {
  const TypeName* t = FindType(type);
  // Types with a fixed name ignore the archive's name altogether.
  if (t != nullptr && t->fixedItem > 0) {
    ToP(FixedName(kFixedNamesList, t->fixedItem), out);
    return;
  }
  std::string ext;
  if (t != nullptr && t->kind > 0) {
    char e[64] = {};
    if (GetFileKindExt(t->kind, e)) ext = e;
  } else if (t != nullptr && t->kind < 0) {
    ext = ".esm";
  }
  std::string base = FromP(name);
  const std::string have = ExtOf(base);
  const bool picture = type == TypeOf("TIFF") || type == TypeOf("GIFF");
  if (type == kFolderType) {
    // A folder keeps its extension, cleaned like the rest.
  } else if (!have.empty() && !ext.empty() && SameNoCase(have, ext) && !picture) {
    // The extension is cut here because it is added again at the end: "door.esm" of type ESYM
    // stays "door.esm" instead of gaining a second one.
    base.resize(base.size() - have.size());
  }
  base = CleanChars(base);
  // The cut comes before the extension is added: 27 characters and an extension such as ".esm"
  // make 31, the most a map entry holds.
  if (base.size() > static_cast<size_t>(kArchiveNameMax)) base.resize(kArchiveNameMax);
  // Cleaning can remove every character, and a file needs some name before its extension.
  if (base.empty()) base = "OBJ-0000";
  ToP(base + ext, out);
}

void MakeUniqueSiblingName(int32_t count, const std::vector<std::string>& siblings, unsigned char* name) {
  const std::string whole = FromP(name);
  const std::string ext = ExtOf(whole);
  const std::string base = whole.substr(0, whole.size() - ext.size());
  const int32_t n = count < static_cast<int32_t>(siblings.size()) ? count : static_cast<int32_t>(siblings.size());
  auto taken = [&](const std::string& candidate) {
    for (int32_t i = 0; i < n; ++i) {
      if (SameNoCase(siblings[static_cast<size_t>(i)], candidate)) return true;
    }
    return false;
  };
  std::string candidate = whole;
  for (int32_t k = 0; k < 1000 && taken(candidate); ++k) {
    const int32_t number = k + 1;
    // The base gives way to the digits so that both together stay within 27 characters for numbers
    // up to 999: 26 + 1, 25 + 2 or 24 + 3. If "Window.lbk" is taken, "Window1.lbk" is tried, then
    // "Window2.lbk".
    const size_t room = number < 10 ? 26 : number < 100 ? 25 : 24;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
    candidate = base.substr(0, room) + digits + ext;
  }
  ToP(candidate, name);
}

void MapMacroFileName(const unsigned char* name, unsigned char* out, tb::OSType type, uint16_t target) {
  const TypeName* t = FindType(type);
  // This copy is the answer for the early returns below: types without a macro name and files that
  // do not bear the other platform's fixed name keep their name.
  std::memcpy(out, name, static_cast<size_t>(name[0]) + 1);
  if (t == nullptr || t->fixedItem < 6) return;
  const bool ownTarget = target == kOwnWord;
  const std::string other = FixedName(ownTarget ? kOtherFixedNamesList : kFixedNamesList, t->fixedItem);
  if (other.empty() || !SameNoCase(FromP(name), other)) return;
  std::string mine = FixedName(ownTarget ? kFixedNamesList : kOtherFixedNamesList, t->fixedItem);
  if (ownTarget) {
    const std::string ext = ExtOf(mine);
    mine.resize(mine.size() - ext.size());
  }
  ToP(mine, out);
}

void ResetArchiveNameMap() {
  gMap.clear();
  EnsureRoot();
}

int16_t MapArchivePathName(unsigned char* name, tb::OSType type, int16_t* current) {
  EnsureRoot();
  // An index outside the map is treated as the library folder.
  const int16_t parent = current != nullptr && *current >= 0 && *current < static_cast<int16_t>(gMap.size()) ? *current : 0;
  const std::string archiveName = FromP(name).substr(0, kMapNameBytes - 1);
  std::vector<std::string> siblings;
  int16_t last = -1;
  for (int16_t e = gMap[static_cast<size_t>(parent)].firstChild; e >= 0; e = gMap[static_cast<size_t>(e)].nextSibling) {
    const MapEntry& m = gMap[static_cast<size_t>(e)];
    // The archive's name is the key, while clashes are judged by the names on disk, which the walk
    // gathers on its way. last ends as the tail to which a new entry is linked.
    if (SameNoCase(m.archiveName, archiveName)) {
      ToP(m.diskName, name);
      if (type == kFolderType && current != nullptr) *current = e;
      return 0;
    }
    siblings.emplace_back(m.diskName);
    last = e;
  }
  // Entries are numbered with int16_t, so the map stops growing at 0x7FFF of them.
  if (gMap.size() >= 0x7FFF) return -1;
  unsigned char disk[256] = {};
  MakeWinFileName(name, type, disk);
  MakeUniqueSiblingName(static_cast<int32_t>(siblings.size()), siblings, disk);
  MapEntry m{-1, -1, {}, {}};
  std::memcpy(m.archiveName, archiveName.data(), archiveName.size());
  const size_t n = disk[0] < kMapNameBytes - 1 ? disk[0] : kMapNameBytes - 1;
  std::memcpy(m.diskName, disk + 1, n);
  const auto index = static_cast<int16_t>(gMap.size());
  gMap.push_back(m);
  // The entry is linked only after it is in the vector, by index, because push_back may have moved
  // the entries.
  if (last < 0) gMap[static_cast<size_t>(parent)].firstChild = index;
  else gMap[static_cast<size_t>(last)].nextSibling = index;
  ToP(m.diskName, name);
  if (type == kFolderType && current != nullptr) *current = index;
  return 0;
}
