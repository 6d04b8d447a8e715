/*
 * Keeps the list of installed fonts, a record of what is known about them, and the table that says
 * how a font is replaced in plotted text. A first query lists the system's families through
 * EnsureFonts; InitFonts does so outright and also fills the font menus. Stored fonts are mapped
 * to listed numbers by name, or added to the list. Kinds and cap heights are worked out at first
 * use and kept in the records, and text is measured at 48 and scaled by cap height. The
 * substitution table is either in its default state or explicit, and can be saved, restored, read
 * and written.
 */
#include "output/font_registry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_pages.h"
#include "base/glyph_outlines.h"
#include "base/platform_helpers.h"
#include "base/system_utils.h"
#include "base/text_measure.h"
#include "output/outline_text.h"
#include "platform/emulation/font_attribs.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/script_text.h"
#include "platform/toolbox/text.h"

namespace {

constexpr tb::OSType kSubsType = tb::FourCC("SUBS");
constexpr tb::OSType kPrefFileType = tb::FourCC("CVFP");
constexpr int16_t kPrefFileNameStr = 10001;
constexpr int16_t kPlaceholderFamily = 0x7E00;
constexpr int16_t kUnknownCapHeight = 36;
// 'SUBS' resources hold a few bytes and two names; anything larger is not one.
constexpr int32_t kMaxSubsSize = 8 + 2 * 256;

// Lookups by name try menuName first; faceName is the fallback and may be empty.
struct InstalledFont {
  int16_t id;
  std::string menuName;
  std::string faceName;
};

std::vector<InstalledFont> gInstalled;  // menu order
std::vector<FontRec> gFontRecs;         // fonts without bit 15, in the same order
int16_t gStartupCount = 0;
// While this is false, EnsureFonts lists the families before a query is answered.
bool gFontsReady = false;

std::vector<FontSubstRec> gSubst;
bool substDefaults = true;  // the table holds the defaults: set at start and when it is cleared
std::vector<FontSubstRec> gSavedSubst;
bool gSavedDefaults = true;
bool gSubstSaved = false;

constexpr int16_t kCapMeasureSize = 48;
double gCapTextSize = 0.0;  // the size SetTextSizeByCap remembered

void NoScan() {}
// 1 is not negative, so AddInstalledFont takes it as "no vector font" and chooses outline text.
int16_t NoVectFontForName(const char*, int16_t) { return 1; }
double DefaultWidthFactor(int16_t, int16_t) { return 0.75; }
bool NoVectFontByName(const char*, int16_t*) { return false; }
bool NoVectFontName(int16_t, char* name) {
  if (name != nullptr) name[0] = '\0';
  return false;
}
bool NoPolygonFill() { return false; }

constexpr VectFontHooks kDefaultVectHooks{NoScan, NoVectFontForName, DefaultWidthFactor, NoVectFontByName,
                                          NoVectFontName, NoPolygonFill};
VectFontHooks gVect = kDefaultVectHooks;

void CopyName(const std::string& from, char* to) {
  if (to == nullptr) return;
  // Names are cut at 255 bytes, so a buffer of 256 is enough.
  const size_t n = from.size() < 255 ? from.size() : 255;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// Font names compare under the system's rules for its script: case and diacritics do not count.
bool SameFontName(const char* a, const char* b) {
  // At most 255 bytes of a name take part; the comparison gives 0 for equal names.
  const size_t la = strnlen(a, 255), lb = strnlen(b, 255);
  return tb::IUMagIDPString(a, b, static_cast<int16_t>(la), static_cast<int16_t>(lb), tb::GetIntlResource(2)) == 0;
}

FontRec* FindRec(int16_t id) {
  for (FontRec& r : gFontRecs) {
    if (r.fontId == id) return &r;
  }
  return nullptr;
}

const InstalledFont* FindInstalled(int16_t id) {
  for (const InstalledFont& f : gInstalled) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

// Without a current port the answer is 0, the system font's number.
int16_t PortFont() {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  return port != nullptr ? port->txFont : 0;
}

// Whether row y of a one-bit image has ink: first at column *col, else at any column 0..w (the
// black column found becomes *col).
bool RowHasInk(const uint8_t* base, int rowBytes, int y, int w, int x0, int* col) {
  const uint8_t* row = base + y * rowBytes;
  auto black = [row](int x) { return (row[x >> 3] & (0x80 >> (x & 7))) != 0; };
  // Trying the last column first makes a straight stem cost one test a row; a column beyond w
  // falls back to x0.
  if (*col > w) *col = x0;
  if (black(*col)) return true;
  for (int x = 0; x <= w; ++x) {
    if (black(x)) {
      *col = x;
      return true;
    }
  }
  return false;
}

// Replaces a measurement that failed: the ascent's share of the line height, times n. With n = 48,
// ascent 45, descent 12 and leading 3 it gives 48 * 45 / 60 = 36; without metrics, 48 * 0.7 rounds
// to 34. It reads the font of the current port, so it must run while the measuring world is
// current.
int16_t EstimateCapHeight(int16_t n) {
  tb::FontInfo info{};
  tb::TextFace(tb::normal);
  tb::TextSize(n);
  tb::GetFontInfo(&info);
  const int32_t sum = int32_t{info.ascent} + info.descent + info.leading;
  const long h = sum != 0 ? std::lround(double(n) * info.ascent / sum) : std::lround(n * 0.7);
  return static_cast<int16_t>(h < 1 ? 1 : h);
}

// Keeps one record a font: a second one for the same font replaces the first in its place.
void AddSubstRec(const FontSubstRec& rec) {
  for (FontSubstRec& r : gSubst) {
    if (r.fontId == rec.fontId) {
      r = rec;
      return;
    }
  }
  gSubst.push_back(rec);
}

// The preference file's place: the preferences folder and string resource 10001.
bool PrefFileLoc(int16_t* volume, int32_t* folderId, tb::Str255 name) {
  tb::StringHandle s = tb::GetString(kPrefFileNameStr);
  if (s == nullptr || (*s)[0] == 0) return false;
  // A Pascal string: the length byte and that many characters.
  std::memcpy(name, *s, static_cast<size_t>((*s)[0]) + 1);
  return GetPrefsFolder(volume, folderId) == 0;
}

// The registry lists the system's families when it is first asked, should that come before the
// start-up's InitFonts.
void ListSystemFonts();
void EnsureFonts() {
  if (!gFontsReady) ListSystemFonts();
}

}  // namespace

// A null hook gets its default, so callers of gVect need no test. Fonts already listed keep the
// vector font found for them, so new hooks count fully only when they are set before the listing.
void SetVectFontHooks(const VectFontHooks& hooks) {
  gVect.scanVectFonts = hooks.scanVectFonts ? hooks.scanVectFonts : kDefaultVectHooks.scanVectFonts;
  gVect.findVectFontForName = hooks.findVectFontForName ? hooks.findVectFontForName : kDefaultVectHooks.findVectFontForName;
  gVect.getVectWidthFactor = hooks.getVectWidthFactor ? hooks.getVectWidthFactor : kDefaultVectHooks.getVectWidthFactor;
  gVect.findVectFontByName = hooks.findVectFontByName ? hooks.findVectFontByName : kDefaultVectHooks.findVectFontByName;
  gVect.vectFontName = hooks.vectFontName ? hooks.vectFontName : kDefaultVectHooks.vectFontName;
  gVect.driverFillsPolygons = hooks.driverFillsPolygons ? hooks.driverFillsPolygons : kDefaultVectHooks.driverFillsPolygons;
}

namespace {

void ListSystemFonts() {
  // Set first: AddInstalledFont and CountInstalledFonts below call EnsureFonts, which would
  // otherwise start the listing again without end.
  gFontsReady = true;
  gInstalled.clear();
  gFontRecs.clear();
  // The scan comes before the families because AddInstalledFont asks for the vector font of those
  // it adds.
  gVect.scanVectFonts();
  // The system font's family first, as the Font Manager's family list holds it; the application
  // font is another number for one of the families and is not listed.
  std::vector<int16_t> families{tb::systemFont};
  for (int16_t i = 1; i <= tb::CountFontFamilies(); ++i) {
    int16_t num = 0;
    if (tb::GetIndFontFamily(i, &num, nullptr)) families.push_back(num);
  }
  for (int16_t num : families) {
    if (num == kPlaceholderFamily) continue;
    tb::Str255 pname;
    tb::GetFontName(num, pname);
    if (pname[0] == 0) continue;
    char menuName[256], face[256];
    tb::CopyPascalStringToC(pname, menuName);
    int16_t charset = 0;
    emu::GetWindowsFontAttribs(num, face, &charset);
    AddInstalledFont(num, menuName, charset, face);
  }
  gStartupCount = CountInstalledFonts();
}

}  // namespace

void InitFonts() {
  // Emptying the table first puts it in its default state, in which AddInstalledFont makes no
  // substitution records for the families listed. A table read earlier is lost, so the preference
  // file must be read after this call.
  gSubst.clear();
  substDefaults = true;
  gSavedSubst.clear();
  gSubstSaved = false;
  ListSystemFonts();
  // The font menus list the fonts known at start-up.
  std::vector<int16_t> ids;
  for (const InstalledFont& f : gInstalled) ids.push_back(f.id);
  // Fonts added later join the list but not the menus.
  SetFontMenuFonts(ids.data(), static_cast<int16_t>(ids.size()));
}

// The registry can be used again afterwards: the next query lists the families anew, but the menus
// stay empty until InitFonts. The vector font hooks stay as they are.
void DisposeFonts() {
  // Faces may be registered anew: outline text fetches their glyphs again.
  ClearOutlineTextCache();
  gInstalled.clear();
  gFontRecs.clear();
  gSubst.clear();
  gSavedSubst.clear();
  gSubstSaved = false;
  substDefaults = true;
  gStartupCount = 0;
  gFontsReady = false;
  SetFontMenuFonts(nullptr, 0);
}

// Appends a font to the list and, unless its number is negative, to the records. There, -1 and '-'
// mark a cap height and a kind not worked out yet. Numbers are not checked for duplicates; lookups
// by number take the first entry.
void AddInstalledFont(int16_t id, const char* menuName, int16_t charset, const char* faceName) {
  EnsureFonts();
  // Counts and slots are int16_t, so the list stops at 32767 entries.
  if (gInstalled.size() >= 0x7FFF) return;
  gInstalled.push_back({id, menuName != nullptr ? menuName : "", faceName != nullptr ? faceName : ""});
  if (id < 0) return;
  const int16_t vect = gVect.findVectFontForName(faceName != nullptr ? faceName : "", id);
  gFontRecs.push_back({id, -1, '-', vect, charset});
  // An explicit table gives a font it does not hold the plotter's own font, so a new font needs a
  // record here. A negative vect is a vector font's number.
  if (!substDefaults) {
    if (vect < 0) SetFontSubst(id, kSubstVectorFont, vect, 5.0, true);
    else SetFontSubst(id, kSubstOutlineText, kDefaultFontId, 5.0, true);
  }
}

// Takes back the last entry of the list. A negative number has no record, so the last record goes
// only when its number matches.
void RemoveLastInstalledFont() {
  if (gInstalled.empty()) return;
  const int16_t id = gInstalled.back().id;
  gInstalled.pop_back();
  if (id >= 0 && !gFontRecs.empty() && gFontRecs.back().fontId == id) gFontRecs.pop_back();
}

int16_t CountInstalledFonts() {
  EnsureFonts();
  return static_cast<int16_t>(gInstalled.size());
}
// Stays at the count of the listing; slots above it are fonts added since.
int16_t CountStartupFonts() { return gStartupCount; }

// Slots count from 1, so slot 1 is gInstalled[0]. The 0 for a slot outside the list is also the
// system font's number.
int16_t InstalledFontId(int16_t slot) {
  EnsureFonts();
  if (slot < 1 || slot > CountInstalledFonts()) return 0;
  return gInstalled[static_cast<size_t>(slot - 1)].id;
}

// Steps through the menu names: start with *cursor at 0 and call until the result is false. The
// cursor moves only when a name was given.
bool NextFontName(int32_t* cursor, char* name) {
  EnsureFonts();
  if (cursor == nullptr || *cursor < 0 || *cursor >= CountInstalledFonts()) return false;
  CopyName(gInstalled[static_cast<size_t>(*cursor)].menuName, name);
  ++*cursor;
  return true;
}

// Menu names come first. Face names are tried only when HasNewShell holds, first those whose
// character set belongs to the system script, then those of script 0, so a face present in both
// resolves to the system script's font. When no installed font matches, *id is left alone.
bool FindFontByName(bool vectorList, const char* name, int16_t* id) {
  EnsureFonts();
  if (name == nullptr || id == nullptr) return false;
  if (vectorList) return gVect.findVectFontByName(name, id);
  for (const InstalledFont& f : gInstalled) {
    if (SameFontName(f.menuName.c_str(), name)) {
      *id = f.id;
      return true;
    }
  }
  if (!HasNewShell()) return false;
  const int16_t scripts[2] = {static_cast<int16_t>(tb::GetScriptManagerVariable(tb::smSysScript)), 0};
  for (int16_t script : scripts) {
    for (const InstalledFont& f : gInstalled) {
      const FontRec* rec = FindRec(f.id);
      if (f.faceName.empty() || rec == nullptr || CharsetToScript(static_cast<uint8_t>(rec->charset)) != script) continue;
      if (SameFontName(f.faceName.c_str(), name)) {
        *id = f.id;
        return true;
      }
    }
  }
  return false;
}

bool FindFontNameById(bool vectorList, int16_t id, char* name) {
  EnsureFonts();
  if (name != nullptr) name[0] = '\0';
  if (vectorList) return gVect.vectFontName(id, name);
  const InstalledFont* f = FindInstalled(id);
  if (f == nullptr) return false;
  CopyName(f->menuName, name);
  return true;
}

bool IsInstalledFont(int16_t id) {
  EnsureFonts();
  return FindInstalled(id) != nullptr;
}

// Both results are set even when the font has no record: character set 0 and an empty name.
bool GetFontFaceName(int16_t id, int16_t* charset, char* faceName) {
  EnsureFonts();
  const FontRec* rec = FindRec(id);
  if (charset != nullptr) *charset = rec != nullptr ? rec->charset : 0;
  if (faceName != nullptr) {
    const InstalledFont* f = rec != nullptr ? FindInstalled(id) : nullptr;
    CopyName(f != nullptr ? f->faceName : std::string{}, faceName);
  }
  return rec != nullptr;
}

// The pointer leads into gFontRecs, so it must not be kept across a call that adds or removes
// fonts or lists them anew.
const FontRec* GetFontRec(int16_t id) {
  EnsureFonts();
  return FindRec(id);
}

// In the default state the answer is worked out at the call: outline text with threshold 0 when
// the driver fills polygons, else the vector font in the font's record, with the width factor
// asked afresh. An explicit record comes back as stored, with the width factor of the time it was
// set.
void GetFontSubst(int16_t font, int16_t* kind, int16_t* substFont, double* fillThreshold, bool* smooth,
                  double* widthFactor) {
  FontSubstRec r{font, kSubstPlotterFont, kDefaultFontId, 1, 5.0, 0.75};
  if (substDefaults) {
    if (gVect.driverFillsPolygons()) {
      r.kind = kSubstOutlineText;
      r.fillThreshold = 0.0;
    } else {
      const FontRec* rec = FindRec(font);
      r.kind = kSubstVectorFont;
      r.substFont = rec != nullptr ? rec->vectSubst : kDefaultFontId;
    }
    r.widthFactor = gVect.getVectWidthFactor(font, r.substFont);
  } else {
    // A font the table does not hold is drawn with the plotter's own font.
    for (const FontSubstRec& s : gSubst) {
      if (s.fontId == font) {
        r = s;
        break;
      }
    }
  }
  if (kind != nullptr) *kind = r.kind;
  if (substFont != nullptr) *substFont = r.substFont;
  if (fillThreshold != nullptr) *fillThreshold = r.fillThreshold;
  if (smooth != nullptr) *smooth = r.smooth != 0;
  if (widthFactor != nullptr) *widthFactor = r.widthFactor;
}

// The first call ends the default state for the whole table. If one font of 20 is set, the other
// 19 then get the plotter's own font, so a caller that leaves the defaults must set every font it
// wants replaced otherwise.
void SetFontSubst(int16_t font, int16_t kind, int16_t substFont, double fillThreshold, bool smooth) {
  substDefaults = false;
  AddSubstRec({font, kind, substFont, static_cast<uint8_t>(smooth ? 1 : 0), fillThreshold,
               gVect.getVectWidthFactor(font, substFont)});
}

void ClearFontSubst() {
  gSubst.clear();
  substDefaults = true;
}

bool IsDefaultFontSubst() { return substDefaults; }
int32_t CountFontSubst() { return static_cast<int32_t>(gSubst.size()); }

// There is one copy: a second call before EndFontSubstEdit overwrites the first.
void SaveFontSubst() {
  gSavedSubst = gSubst;
  gSavedDefaults = substDefaults;
  gSubstSaved = true;
}

// With how 2 the saved table and its default state come back; another value keeps the edits. The
// copy is dropped either way, so a further call does nothing until SaveFontSubst runs again.
void EndFontSubstEdit(int16_t how) {
  if (!gSubstSaved) return;
  if (how == 2) {
    gSubst = gSavedSubst;
    substDefaults = gSavedDefaults;
  }
  gSavedSubst.clear();
  gSubstSaved = false;
}

// Replaces the table with the file's records. It is cleared first, so a missing file or one
// without a usable record leaves the defaults; an accepted record goes through SetFontSubst, which
// ends them. A bad record is passed over and the reading goes on.
void ReadFontSubstFileAt(int16_t volume, int32_t folderId, const unsigned char* name) {
  ClearFontSubst();
  // Opening a resource file makes it the current one, so the earlier file is noted before and put
  // back at the end.
  const int16_t saved = tb::CurResFile();
  const int16_t ref = tb::HOpenResFile(volume, folderId, name, tb::fsRdPerm);
  if (ref == -1) return;
  tb::UseResFile(ref);
  const int16_t count = tb::Count1Resources(kSubsType);
  for (int16_t i = 1; i <= count; ++i) {
    tb::Handle h = tb::Get1IndResource(kSubsType, i);
    if (h == nullptr) continue;
    const int32_t size = tb::GetHandleSize(h);
    std::vector<char> bytes;
    // Ten bytes are the least: eight fixed ones and two empty names. Working on a copy lets the
    // resource be released at once, before the checks below that may skip to the next record.
    if (size >= 10 && size <= kMaxSubsSize) bytes.assign(*h, *h + size);
    tb::ReleaseResource(h);
    if (bytes.empty()) continue;
    // Two zero-terminated names from offset 8, both ending inside the resource.
    const char* first = bytes.data() + 8;
    const void* end1 = std::memchr(first, 0, bytes.size() - 8);
    if (end1 == nullptr) continue;
    const char* second = static_cast<const char*>(end1) + 1;
    // With "Arial" and "Roman" in 20 bytes, second starts at 14 and 6 bytes are left: five letters
    // and the zero. If the first name ends on the last byte, nothing is left and the record is
    // skipped.
    const size_t left = bytes.size() - static_cast<size_t>(second - bytes.data());
    if (left == 0 || std::memchr(second, 0, left) == nullptr) continue;
    float threshold = 0;
    std::memcpy(&threshold, bytes.data(), 4);
    int16_t kind = static_cast<uint8_t>(bytes[4]);
    const bool smooth = bytes[5] != 0;
    // A kind the plot run does not know is no substitution record.
    if (kind < kSubstPlotterFont || kind > kSubstOutlineText) continue;
    int16_t font = 0, subst = 0;
    // Records carry names, not numbers; one whose font is not installed is passed over.
    if (!FindFontByName(false, first, &font)) continue;
    // Only a vector font substitution needs its vector font; the others keep their kind.
    if (!FindFontByName(true, second, &subst)) {
      if (kind == kSubstVectorFont) kind = kSubstOutlineText;
      subst = kDefaultFontId;
    }
    // An infinite or NaN threshold becomes 5.0. The width factor is not in the file; SetFontSubst
    // asks for it again.
    SetFontSubst(font, kind, subst, std::isfinite(threshold) ? threshold : 5.0, smooth);
  }
  tb::CloseResFile(ref);
  tb::UseResFile(saved);
}

// Writes the table in the layout ReadFontSubstFileAt expects. The old file is deleted even in the
// default state, so that a later read finds none and gives the defaults. When the new file cannot
// be created or opened, what there is of it is deleted too.
void WriteFontSubstFileAt(int16_t volume, int32_t folderId, const unsigned char* name) {
  tb::HDelete(volume, folderId, name);
  if (substDefaults) return;
  tb::FSSpec spec{};
  tb::FSMakeFSSpec(volume, folderId, name, &spec);
  tb::FSpCreateResFile(&spec, kPrefFileType, kPrefFileType, 0);
  if (tb::ResError() != tb::noErr) {
    tb::HDelete(volume, folderId, name);
    return;
  }
  const int16_t saved = tb::CurResFile();
  const int16_t ref = tb::HOpenResFile(volume, folderId, name, tb::fsRdWrPerm);
  if (ref == -1) {
    tb::HDelete(volume, folderId, name);
    return;
  }
  tb::UseResFile(ref);
  int16_t resId = 0;
  for (const FontSubstRec& r : gSubst) {
    char fontName[256], substName[256];
    // FindFontNameById empties the buffer first, so a number without a name is written as an empty
    // name and not as stale bytes.
    FindFontNameById(false, r.fontId, fontName);
    FindFontNameById(true, r.substFont, substName);
    // Bytes 0 to 3 hold the threshold as a float in memory order, 4 the kind and 5 the smooth
    // flag; 6 and 7 stay zero.
    std::string bytes(8, '\0');
    const float threshold = static_cast<float>(r.fillThreshold);
    std::memcpy(bytes.data(), &threshold, 4);
    bytes[4] = static_cast<char>(r.kind);
    bytes[5] = static_cast<char>(r.smooth);
    bytes += fontName;
    bytes.push_back('\0');
    bytes += substName;
    bytes.push_back('\0');
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
    if (h == nullptr) continue;
    std::memcpy(*h, bytes.data(), bytes.size());
    const unsigned char empty[1] = {0};
    // The handle now belongs to the resource file, which releases it on closing, so it must not be
    // disposed here.
    tb::AddResource(h, kSubsType, resId++, empty);
  }
  tb::CloseResFile(ref);
  tb::UseResFile(saved);
  tb::FlushVol(nullptr, volume);
}

void ReadFontSubstFile() {
  int16_t volume = 0;
  int32_t folder = 0;
  tb::Str255 name;
  // Without a place for the file the table still goes to its defaults, as it does when the file is
  // missing.
  if (!PrefFileLoc(&volume, &folder, name)) return ClearFontSubst();
  ReadFontSubstFileAt(volume, folder, name);
}

void WriteFontSubstFile() {
  int16_t volume = 0;
  int32_t folder = 0;
  tb::Str255 name;
  if (PrefFileLoc(&volume, &folder, name)) WriteFontSubstFileAt(volume, folder, name);
}

// A negative number means the current port's font. The kind is looked up at the first question and
// kept in the record: 'T' when FindTTFont finds something, else 'B'. A font without a record
// counts as 'T'.
int16_t GetFontKind(int16_t font) {
  EnsureFonts();
  if (font <= -1) font = PortFont();
  FontRec* rec = FindRec(font);
  if (rec == nullptr) return 'T';
  if (rec->kind == '-') {
    int16_t rest = 0;
    rec->kind = FindTTFont(font, 0, &rest) != 0 ? 'T' : 'B';
  }
  return rec->kind;
}

// Draws an 'I' off screen and counts the rows of its stem. Sizes above 128 are measured at 48 and
// scaled up: 34 rows at 48 make 34 * 200 / 48, rounded to 142, for size 200. The result is never
// less than s / 8, which is also the answer, or 1 if larger, when no world can be made.
int16_t MeasureCapHeight(int16_t font, int16_t s) {
  const int16_t n = s > 128 ? 48 : (s < 1 ? 1 : s);
  const tb::Rect bounds{0, 0, static_cast<int16_t>(n + 4), static_cast<int16_t>(n + 1)};
  tb::GWorldPtr world = nullptr;
  if (tb::NewGWorld(&world, 1, &bounds, nullptr, nullptr, 0) != tb::noErr || world == nullptr) {
    return static_cast<int16_t>(s / 8 > 1 ? s / 8 : 1);
  }
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::EraseRect(&bounds);
  tb::TextFont(font);
  tb::TextFace(tb::normal);
  tb::TextSize(n);
  const int height = n + 4;
  // The baseline lies three rows above the image's end: for n = 48 the rows are 0 to 51 and the
  // baseline is 49, so a letter standing on it has its lowest ink in row 48.
  tb::MoveTo(0, static_cast<int16_t>(height - 3));
  tb::DrawChar('I');
  const int lastCol = n;  // the image is n + 1 pixels wide
  int w = tb::CharWidth('I');
  // RowHasInk tests columns up to and including w, so w must not pass the last column of the
  // image.
  if (w > lastCol) w = lastCol;
  if (w < 0) w = 0;
  const int x0 = std::max(0, static_cast<int>(w * 0.5 - 1));
  const tb::PixMap& pm = **tb::GetGWorldPixMap(world);
  const int rowBytes = pm.rowBytes & tb::kRowBytesMask;
  const auto* base = reinterpret_cast<const uint8_t*>(pm.baseAddr);
  int col = x0;
  int bottom = -1;
  // Goes up from below to the first row with ink, then on up for as long as the rows have ink.
  for (int y = height - 2; y >= 0 && bottom < 0; --y) {
    if (RowHasInk(base, rowBytes, y, w, x0, &col)) bottom = y;
  }
  // Ink in rows 15 to 48 ends with bottom 48 and top 15, a height of 34.
  int top = bottom;
  while (top > 0 && RowHasInk(base, rowBytes, top - 1, w, x0, &col)) --top;
  int16_t measured = 0;
  // There was no ink, or it reaches row 0, where the letter may be cut off. The estimate needs the
  // world and its font, so it comes before the port is put back.
  if (bottom < 0 || top <= 0) {
    measured = EstimateCapHeight(n);
  } else {
    // The first row without ink lies just above the stem.
    measured = static_cast<int16_t>(bottom - (top - 1));
  }
  tb::SetGWorld(savedPort, savedDevice);
  tb::DisposeGWorld(world);
  const long scaled = std::lround(double(measured) * s / n);
  const long least = s / 8;
  return static_cast<int16_t>(scaled > least ? scaled : least);
}

// Height of the capitals at 48, measured once a font and kept in its record; a negative number
// means the port's font. A font without a record takes font 0's height, or 36 when font 0 has no
// record either. The inner call cannot go deeper, as font 0's record was just found. A measured
// height is at least 48 / 8 = 6, so callers may divide by the result.
int16_t GetCapHeight(int16_t font) {
  EnsureFonts();
  if (font < 0) font = PortFont();
  FontRec* rec = FindRec(font);
  if (rec == nullptr) {
    FontRec* zero = font != 0 ? FindRec(0) : nullptr;
    return zero != nullptr ? GetCapHeight(0) : kUnknownCapHeight;
  }
  if (rec->capHeight < 0) {
    rec->capHeight = MeasureCapHeight(font, 48);
  }
  return rec->capHeight;
}

// Text size for one unit of cap height in the port's font: a height of 36 gives 48 / 36, about
// 1.33.
double CapHeightRatio() {
  return static_cast<double>(kCapMeasureSize) / GetCapHeight(-1);
}

// Picks the size at which the capitals are h high: with a cap height of 36 at 48, h = 12 gives
// size 16. TextWidthAtCap uses h as given here, before rounding and limits, and it is remembered
// even without a port.
void SetTextSizeByCap(double h) {
  gCapTextSize = h;
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr) return;
  double size = h * CapHeightRatio();
  if (!(size >= 1.0)) size = 1.0;  // also NaN
  if (size > 32767.0) size = 32767.0;
  tb::TextSize(static_cast<int16_t>(std::lround(size)));
}

double CurrentCapTextSize() { return gCapTextSize; }

// Scales the width at 48 to the height SetTextSizeByCap remembered: a width of 360 with cap height
// 36 and h = 12 gives 120. Before the first such call that height is 0, and so is the result. The
// port's font, face and space extra count as they stand.
int32_t TextWidthAtCap(const char* text, int16_t length) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr || text == nullptr || length <= 0) return 0;
  const int16_t savedSize = port->txSize;
  // Widths at 48 are taken with fractional widths so that they scale to any size; the plan's own
  // setting is left alone when it already has them on.
  const bool changed = !PlanFractFonts() && SetFractFonts(true);
  tb::TextSize(kCapMeasureSize);
  const double w = tb::TextWidth(text, 0, length);
  const double scaled = w / GetCapHeight(-1) * gCapTextSize;
  if (changed) SetFractFonts(false);
  tb::TextSize(savedSize);
  // Written as a negation so that NaN also gives 0; converting a value outside the range of
  // int32_t would be undefined.
  if (!(std::fabs(scaled) < 2147483647.0)) return 0;
  return static_cast<int32_t>(scaled);
}

// Works like TextWidthAtCap, but takes font, face and height from the caller and keeps the
// fraction. The port's settings are noted before the first change and put back at the end.
double MeasureTextAtCap(const char* text, int16_t font, uint8_t face, double h) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr || text == nullptr) return 0.0;
  const int16_t savedFont = port->txFont, savedSize = port->txSize;
  const tb::Style savedFace = port->txFace;
  const tb::Fixed savedExtra = port->spExtra;
  const bool changed = !PlanFractFonts() && SetFractFonts(true);
  tb::TextFont(font);
  tb::TextFace(face);
  tb::TextSize(kCapMeasureSize);
  // Otherwise the port's own extra would widen the spaces and be scaled along with the text.
  tb::SpaceExtra(0);
  const size_t len = std::strlen(text);
  // TextWidth takes a 16-bit count, so bytes past 32767 are not measured.
  const auto count = static_cast<int16_t>(len > 32767 ? 32767 : len);
  const double w = tb::TextWidth(text, 0, count);
  const double result = w / GetCapHeight(font) * h;
  if (changed) SetFractFonts(false);
  tb::TextFont(savedFont);
  tb::TextFace(savedFace);
  tb::TextSize(savedSize);
  tb::SpaceExtra(savedExtra);
  return result;
}

void DrawTextRun(const char* text, int16_t length) {
  if (text == nullptr || length <= 0) return;
  emu::MDrawText(text, 0, length);
}

bool ScriptPatchAvailable() { return tb::GetScriptManagerVariable(tb::smVersion) > 0x70F; }

// True when the Script Manager's version is 0x710 or later, the script has the text-run flag and
// the font belongs to that script; script 0 is ruled out from the start.
bool DrawsByScriptRuns(int16_t script, int16_t fontNumber) {
  if (script == 0 || !ScriptPatchAvailable()) return false;
  if ((tb::GetScriptVariable(script, tb::smScriptFlags) & tb::smsfTextRuns) == 0) return false;
  return tb::FontToScript(fontNumber) == script;
}

namespace {

// The current port's text settings, set for measuring at 48 (plain, no space extra, fractional
// widths) and put back when done. Without a current port, a one-pixel port made for the while.
class FRAt48Port {
 public:
  explicit FRAt48Port(int16_t font) {
    tb::GetPort(&port_);
    if (port_ == nullptr) {
      tb::GetGWorld(&savedPort_, &savedDevice_);
      const tb::Rect unit{0, 0, 1, 1};
      // port_ is still null here, so ok() is false and the destructor has nothing to put back;
      // users must ask ok() before they draw or measure.
      if (tb::NewGWorld(&own_, 1, &unit, nullptr, nullptr, 0) != tb::noErr || own_ == nullptr) return;
      tb::SetGWorld(own_, nullptr);
      port_ = own_;
    }
    font_ = port_->txFont;
    size_ = port_->txSize;
    face_ = port_->txFace;
    extra_ = port_->spExtra;
    // True only when this object switched fractional widths on; otherwise the destructor leaves
    // them alone.
    fract_ = !PlanFractFonts() && SetFractFonts(true);
    tb::TextFont(font);
    tb::TextFace(0);
    tb::TextSize(kCapMeasureSize);
    tb::SpaceExtra(0);
  }
  ~FRAt48Port() {
    if (port_ == nullptr) return;
    if (fract_) SetFractFonts(false);
    // Written straight into the noted port, so the settings return to it even if another port has
    // become current meanwhile.
    port_->txFont = font_;
    port_->txSize = size_;
    port_->txFace = face_;
    port_->spExtra = extra_;
    if (own_ != nullptr) {
      tb::SetGWorld(savedPort_, savedDevice_);
      tb::DisposeGWorld(own_);
    }
  }
  // A copy would put the settings back twice and dispose the same world twice.
  FRAt48Port(const FRAt48Port&) = delete;
  FRAt48Port& operator=(const FRAt48Port&) = delete;
  bool ok() const { return port_ != nullptr; }

 private:
  tb::GrafPtr port_ = nullptr;
  tb::GWorldPtr own_ = nullptr;
  tb::CGrafPtr savedPort_ = nullptr;
  tb::GDHandle savedDevice_ = nullptr;
  int16_t font_ = 0, size_ = 0;
  tb::Style face_ = 0;
  tb::Fixed extra_ = 0;
  bool fract_ = false;
};

int16_t FRByteCount(size_t length) { return static_cast<int16_t>(length > 32767 ? 32767 : length); }

}  // namespace

// proc is in place for this one DrawScriptText call, with the port set to 48. The former proc goes
// back first, then at48 restores the port on return.
void DrawByScriptRuns(int16_t script, int16_t fontNumber, const char* text, size_t length,
                      tb::ScriptTextProcPtr proc) {
  if (text == nullptr || length == 0 || proc == nullptr) return;
  const FRAt48Port at48(fontNumber);
  if (!at48.ok()) return;
  const tb::ScriptTextProcPtr old = tb::SetScriptTextProc(script, proc);
  tb::DrawScriptText(text, FRByteCount(length));
  tb::SetScriptTextProc(script, old);
}

// The width is not scaled; 0 also stands for a port that could not be had.
double TextWidthAt48(const char* text, size_t length, int16_t font) {
  if (text == nullptr || length == 0) return 0.0;
  const FRAt48Port at48(font);
  return at48.ok() ? tb::TextWidth(text, 0, FRByteCount(length)) : 0.0;
}

// Finds the number to use for a stored font by face name and character set: first in the list,
// then, for set 0, in the Font Manager, and last by adding the font. True means that *newId is to
// replace id. On false id stays, either because it is already right or because no font could be
// had.
bool MapStoredFont(int16_t id, int16_t charset, const char* menuName, const char* faceName, int16_t* newId) {
  EnsureFonts();
  if (newId == nullptr || faceName == nullptr) return false;
  for (const InstalledFont& f : gInstalled) {
    const FontRec* rec = FindRec(f.id);
    if (rec == nullptr || rec->charset != charset || !SameFontName(f.faceName.c_str(), faceName)) continue;
    if (f.id == id) return false;
    *newId = f.id;
    return true;
  }
  // A family of the ANSI set that the Font Manager knows by a number the menus do not list (the
  // application font).
  if (charset == 0) {
    tb::Str255 pname;
    tb::CopyCStringToPascal(faceName, pname);
    int16_t known = 0;
    tb::GetFNum(pname, &known);
    if (known != 0) {
      *newId = known;
      return known != id;
    }
  }
  const int16_t added = emu::AddSubstFont(faceName, charset);
  if (added == 0) return false;
  // Once listed, the font can be found by a later call in the loop above; without a menu name it
  // goes by its face name.
  AddInstalledFont(added, menuName != nullptr && *menuName != '\0' ? menuName : faceName, charset, faceName);
  *newId = added;
  return true;
}

// Does the same for a font stored with a name but no character set. Menu names are compared first,
// then, when HasNewShell holds, face names of one script: that of id when otherPlatform is set,
// else the system's. *newId is written whenever a font is found, and the result tells whether it
// differs from id.
bool MapStoredFontName(int16_t id, const char* name, bool otherPlatform, int16_t* newId) {
  EnsureFonts();
  if (newId == nullptr || name == nullptr || *name == '\0') return false;
  if (id < 0) return false;  // vector fonts and the plotter font keep their ids
  const int16_t script = otherPlatform ? FontToScript(id) : GetSystemScript();
  for (const InstalledFont& f : gInstalled) {
    if (!SameFontName(f.menuName.c_str(), name)) continue;
    *newId = f.id;
    return f.id != id;
  }
  if (HasNewShell()) {
    for (const InstalledFont& f : gInstalled) {
      const FontRec* rec = FindRec(f.id);
      if (rec == nullptr || f.faceName.empty() || CharsetToScript(static_cast<uint8_t>(rec->charset)) != script) continue;
      if (!SameFontName(f.faceName.c_str(), name)) continue;
      *newId = f.id;
      return f.id != id;
    }
  }
  // A family the Font Manager knows by another number than the menus list (the application font).
  tb::Str255 pname;
  tb::CopyCStringToPascal(name, pname);
  int16_t known = 0;
  tb::GetFNum(pname, &known);
  if (known != 0) {
    *newId = known;
    return known != id;
  }
  // No font goes by this name, so one of character set 0 is added, with the name as both menu and
  // face name.
  const int16_t added = emu::AddSubstFont(name, 0);
  if (added == 0) return false;
  AddInstalledFont(added, name, 0, name);
  *newId = added;
  return added != id;
}
