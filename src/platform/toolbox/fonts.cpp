// The font registry.
#include "platform/toolbox/fonts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/toolbox/quickdraw_glyphs.h"

namespace tb {
namespace {

// A family stays registered even when no file was found for it. An empty regular path hides it
// from the listing and makes FontFileFor fall back to the application font.
struct Family {
  int16_t number;
  std::string name;
  std::string regular;  // resolved paths; empty when missing
  std::string bold;
};

struct BuiltIn {
  int16_t number;
  const char* name;
  const char* kind;  // "sans", "serif" or "mono"
  bool metricMatch;  // served by the metric-compatible family when it is installed
};

constexpr BuiltIn kBuiltIns[] = {
    {systemFont, "System", "sans", false},
    {applFont, "Application", "sans", false},
    {kFontIDNewYork, "New York", "serif", false},
    {kFontIDGeneva, "Geneva", "sans", false},
    {kFontIDMonaco, "Monaco", "mono", false},
    {kFontIDTimes, "Times", "serif", true},
    {kFontIDHelvetica, "Helvetica", "sans", true},
    {kFontIDCourier, "Courier", "mono", true},
    {1024, "Arial", "sans", true},
    {1025, "Times New Roman", "serif", true},
    {1026, "Courier New", "mono", true},
    {1027, "MS Sans Serif", "sans", false},
    {1028, "MS Serif", "serif", false},
    {1029, "DejaVu Sans", "sans", false},
    {1030, "DejaVu Serif", "serif", false},
    {1031, "DejaVu Sans Mono", "mono", false},
};

// Lies above 1031, the last number the table gives out, so families added at run time do not
// collide with 1024 to 1031.
constexpr int16_t kFirstFreeNumber = 1100;
// The font folder's files looked at, at most.
constexpr size_t kMaxFolderFiles = 512;
// Plans name their fonts; a damaged or hostile plan may name thousands. Substitutes beyond this
// many are refused (the text keeps the font the reader maps it to otherwise).
constexpr int32_t kMaxSubstituteFamilies = 1000;
// Raised by AddSubstituteFamily only after a successful append and never lowered, so the limit
// holds for the whole run.
int32_t gSubstituteFamilies = 0;

// The find functions return pointers into this vector. An append may move its elements, so such a
// pointer must not be kept across one.
std::vector<Family> gFamilies;
bool gFamiliesReady = false;
bool gFractEnable = false;
bool gOutlinePreferred = false;

// Order is priority: FindFontFile takes the first hit, so a file in MX_FONT_DIR wins over a system
// file of the same name.
std::vector<std::string> FontDirs() {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("MX_FONT_DIR"); env != nullptr && *env != '\0') dirs.emplace_back(env);
  dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
  dirs.emplace_back("/usr/share/fonts/truetype/liberation2");
  dirs.emplace_back("/usr/share/fonts/truetype/liberation");
  return dirs;
}

// Gives the full path of an existing regular file, or an empty string. An absolute path is checked
// as it stands and never searched for; the error code overloads turn file system failures into
// "not found" instead of exceptions.
std::string FindFontFile(const char* file) {
  if (file == nullptr || *file == '\0') return {};
  std::error_code ec;
  std::filesystem::path p(file);
  if (p.is_absolute()) return std::filesystem::is_regular_file(p, ec) ? p.string() : std::string{};
  // A bare file name only: no name from outside may reach beyond the font folders.
  if (p.has_parent_path()) return {};
  for (const std::string& dir : FontDirs()) {
    std::filesystem::path full = std::filesystem::path(dir) / p;
    if (std::filesystem::is_regular_file(full, ec)) return full.string();
  }
  return {};
}

// Any kind other than "serif" or "mono" gets the sans files. The regular file decides which set is
// used: once the Liberation one is found, bold comes from Liberation too, even if that leaves it
// empty, so the two weights are never mixed from different designs.
void FilesOfKind(const char* kind, bool metricMatch, std::string* regular, std::string* bold) {
  struct Files {
    const char* regular;
    const char* bold;
  };
  Files dejavu{}, liberation{};
  if (std::strcmp(kind, "serif") == 0) {
    dejavu = {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"};
    liberation = {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf"};
  } else if (std::strcmp(kind, "mono") == 0) {
    dejavu = {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"};
    liberation = {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf"};
  } else {
    dejavu = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
    liberation = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"};
  }
  if (metricMatch) {
    *regular = FindFontFile(liberation.regular);
    if (!regular->empty()) {
      *bold = FindFontFile(liberation.bold);
      return;
    }
  }
  *regular = FindFontFile(dejavu.regular);
  *bold = FindFontFile(dejavu.bold);
}

void EnsureFamilies() {
  if (gFamiliesReady) return;
  // Must be set before the work below: AddFontFolderFamilies calls EnsureFamilies again, and with
  // the flag still clear that would recurse without end.
  gFamiliesReady = true;
  for (const BuiltIn& b : kBuiltIns) {
    Family f{b.number, b.name, {}, {}};
    FilesOfKind(b.kind, b.metricMatch, &f.regular, &f.bold);
    gFamilies.push_back(std::move(f));
  }
  // The folder has already served as a search place for the built-in files; here its remaining
  // fonts become families of their own. The built-in ones come first so that they keep their names
  // and numbers.
  if (const char* env = std::getenv("MX_FONT_DIR"); env != nullptr && *env != '\0') AddFontFolderFamilies(env);
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Takes a length instead of relying on a terminator, so the bytes of a Pascal string can be
// compared in place. Only A to Z are folded; other bytes must match exactly.
bool SameName(const std::string& a, const char* b, size_t n) {
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

Family* FindNumber(int16_t number) {
  EnsureFamilies();
  for (Family& f : gFamilies) {
    if (f.number == number) return &f;
  }
  return nullptr;
}

// The first number from kFirstFreeNumber on that no family has; 0 when none is left.
int16_t NextFreeNumber() {
  // The counter is wider than the numbers it tries, since an int16_t could never exceed INT16_MAX
  // and the loop would not end.
  for (int32_t next = kFirstFreeNumber; next <= INT16_MAX; ++next) {
    if (FindNumber(static_cast<int16_t>(next)) == nullptr) return static_cast<int16_t>(next);
  }
  return 0;
}

// Unlike FindNumber, this does not build the registry, so the caller must have run EnsureFamilies.
// With duplicate names the earliest entry wins.
Family* FindName(const std::string& name) {
  for (Family& f : gFamilies) {
    if (SameName(f.name, name.c_str(), name.size())) return &f;
  }
  return nullptr;
}

}  // namespace

void InitFonts() { EnsureFamilies(); }

// Registers the fonts lying directly in the folder, grouping regular and bold files by the family
// name read from each, and returns how many families were new. A folder that cannot be read adds
// none.
int16_t AddFontFolderFamilies(const char* folder) {
  if (folder == nullptr || *folder == '\0') return 0;
  EnsureFamilies();
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (files.size() >= kMaxFolderFiles) break;
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  // Directory order is arbitrary; sorting makes the numbers handed out and the choice between
  // competing files repeatable. The file limit applies before the sort, so in a larger folder the
  // set looked at still depends on directory order.
  std::sort(files.begin(), files.end());
  // The families this folder adds, by their place in the list.
  const size_t first = gFamilies.size();
  for (const std::filesystem::path& p : files) {
    std::string family;
    bool isBold = false, isItalic = false;
    // Italic files are passed over because a family has slots for regular and bold only.
    if (!qdraw::ReadFontFileFamily(p.string(), &family, &isBold, &isItalic) || isItalic) continue;
    Family* f = FindName(family);
    if (f == nullptr) {
      const int16_t number = NextFreeNumber();
      if (number == 0) break;
      gFamilies.push_back(Family{number, family, {}, {}});
      f = &gFamilies.back();
    }
    // A family known before (a built-in one, or one of another folder) keeps its files.
    if (static_cast<size_t>(f - gFamilies.data()) < first) continue;
    // The first file in path order fills a slot, and later ones of the same weight are ignored.
    std::string& slot = isBold ? f->bold : f->regular;
    if (slot.empty()) slot = p.string();
  }
  // A family with only a bold file draws with it.
  for (size_t i = first; i < gFamilies.size(); ++i) {
    if (gFamilies[i].regular.empty()) gFamilies[i].regular = gFamilies[i].bold;
  }
  const auto added = static_cast<int16_t>(gFamilies.size() - first);
  return added;
}

// An unknown or null name leaves 0 in familyID.
void GetFNum(ConstStringPtr name, int16_t* familyID) {
  if (familyID == nullptr) return;
  *familyID = 0;
  if (name == nullptr) return;
  EnsureFamilies();
  const size_t n = name[0];
  for (const Family& f : gFamilies) {
    if (SameName(f.name, reinterpret_cast<const char*>(name + 1), n)) {
      *familyID = f.number;
      return;
    }
  }
}

void GetFontName(int16_t familyID, StringPtr name) {
  if (name == nullptr) return;
  name[0] = 0;
  const Family* f = FindNumber(familyID);
  if (f == nullptr) return;
  // The length byte of a Pascal string holds at most 255, so a longer name is cut.
  const size_t n = f->name.size() > 255 ? 255 : f->name.size();
  name[0] = static_cast<unsigned char>(n);
  std::memcpy(name + 1, f->name.data(), n);
}

// A family without fixed strike sizes counts as real at every positive size; one with them only at
// the sizes listed.
Boolean RealFont(int16_t fontNum, int16_t size) {
  const Family* f = FindNumber(fontNum);
  if (f == nullptr || f->regular.empty() || size <= 0) return kFalse;
  const std::vector<int16_t> strikes = qdraw::FixedStrikeSizes(fontNum);
  return strikes.empty() || std::find(strikes.begin(), strikes.end(), size) != strikes.end() ? kTrue : kFalse;
}

bool IsBitmapFont(int16_t fontNum) {
  const Family* f = FindNumber(fontNum);
  return f != nullptr && !f->regular.empty() && !qdraw::FixedStrikeSizes(fontNum).empty();
}

void SetFractEnable(Boolean fractEnable) { gFractEnable = fractEnable != 0; }
bool GetFractEnable() { return gFractEnable; }
void SetOutlinePreferred(Boolean outlinePreferred) { gOutlinePreferred = outlinePreferred != 0; }
Boolean GetOutlinePreferred() { return gOutlinePreferred ? kTrue : kFalse; }

// Returns the number the family ends up with, or 0 when the regular file is not found. A known
// name keeps its old number whatever was asked for, but its files are replaced, including the bold
// one if none was found now.
int16_t RegisterFontFamily(const char* name, const char* regularFile, const char* boldFile, int16_t number) {
  if (name == nullptr || *name == '\0') return 0;
  EnsureFamilies();
  Family f{number, name, FindFontFile(regularFile), FindFontFile(boldFile)};
  if (f.regular.empty()) return 0;
  for (Family& old : gFamilies) {
    if (SameName(old.name, name, std::strlen(name))) {
      f.number = old.number;
      old = std::move(f);
      return old.number;
    }
  }
  // A requested number already in use is not shared: a new name asking for 1024, which Arial
  // holds, gets the first free number from 1100 on.
  if (f.number == 0 || FindNumber(f.number) != nullptr) {
    f.number = NextFreeNumber();
    if (f.number == 0) return 0;
  }
  gFamilies.push_back(std::move(f));
  return gFamilies.back().number;
}

int16_t AddSubstituteFamily(const char* name) {
  // The length limit lets GetFontName return the name whole.
  if (name == nullptr || *name == '\0' || std::strlen(name) > 255) return 0;
  if (gSubstituteFamilies >= kMaxSubstituteFamilies) return 0;
  EnsureFamilies();
  Family f{0, name, {}, {}};
  FilesOfKind("sans", false, &f.regular, &f.bold);
  if (f.regular.empty()) return 0;
  const int16_t next = NextFreeNumber();
  if (next == 0) return 0;
  f.number = next;
  gFamilies.push_back(std::move(f));
  ++gSubstituteFamilies;
  return next;
}

// The pointer returned belongs to the registry entry, so use or copy it before families are added
// or replaced. An unknown family, or one without a regular file, is drawn with the application
// font; null means that one is missing as well.
const char* FontFileFor(int16_t familyID, Style face, bool* syntheticBold) {
  const Family* f = FindNumber(familyID);
  if (f == nullptr || f->regular.empty()) f = FindNumber(applFont);
  if (syntheticBold != nullptr) *syntheticBold = false;
  if (f == nullptr || f->regular.empty()) return nullptr;
  if (face & bold) {
    if (!f->bold.empty()) return f->bold.c_str();
    // No bold file exists, so the regular one is returned and the caller is told to thicken it.
    if (syntheticBold != nullptr) *syntheticBold = true;
  }
  return f->regular.c_str();
}

namespace {
// The system and application entries are left out of the listing. Counting and indexing both rely
// on this test, which keeps their positions in step.
bool Listed(const Family& f) { return f.number != systemFont && f.number != applFont && !f.regular.empty(); }
}  // namespace

int16_t CountFontFamilies() {
  EnsureFamilies();
  int16_t n = 0;
  for (const Family& f : gFamilies) n = static_cast<int16_t>(n + (Listed(f) ? 1 : 0));
  return n;
}

bool GetIndFontFamily(int16_t index, int16_t* familyID, StringPtr name) {
  EnsureFamilies();
  int16_t n = 0;
  for (const Family& f : gFamilies) {
    // Unlisted families are skipped before n advances, so positions start at 1 and have no gaps:
    // index 1 is New York when its file was found. An index of 0 or below matches nothing.
    if (!Listed(f) || ++n != index) continue;
    if (familyID != nullptr) *familyID = f.number;
    if (name != nullptr) GetFontName(f.number, name);
    return true;
  }
  return false;
}

}  // namespace tb
