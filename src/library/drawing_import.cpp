/*
 * Turns an imported drawing into library parts, placed objects, layers, line types, a grid and
 * views. BeginDrawingImport creates the one shared ImportState, tied to the current output depth,
 * and EndDrawingImport releases it; routines that go through Live() see the state only at that
 * depth. A part is built between BeginImportPart and SaveImportPart: drawing output is collected
 * as a symbol while AddImportPartText adds script lines and parameters, and the save joins them
 * into a file. PlaceImportObject finds parts by title, so a part must be saved before it is
 * placed. Grid and views are gathered first and handed to the window by ApplyImportGrid and
 * StoreImportViews.
 */
#include "library/drawing_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "M/store/script_attr_defs.h"
#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/solid_fill.h"
#include "base/core_hooks.h"
#include "base/file_layer.h"
#include "base/kind_file_name.h"
#include "base/layer_checks.h"
#include "base/memory_blocks.h"
#include "base/quoting.h"
#include "base/string_lists.h"
#include "database/elem_links.h"
#include "database/element_tables.h"
#include "database/memo_handles.h"
#include "database/par_records.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "dialogs/alerts.h"
#include "dialogs/files/folder_dialogs.h"
#include "geom/elem_extents.h"
#include "library/lib_copy.h"
#include "library/lib_load.h"
#include "library/lib_part_file.h"
#include "library/lib_tool_defaults.h"
#include "library/loaded_lib.h"
#include "library/missing_parts.h"
#include "library/out2d_collector.h"
#include "library/par_lists.h"
#include "library/prop_par_lists.h"
#include "library/sym2d_data.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/windows.h"
#include "plandraw/window_redraw.h"
#include "script/tokens.h"
#include "settings/lib_default_recs.h"
#include "tools/input_services.h"
#include "windows/crit_script.h"
#include "windows/info_box.h"
#include "windows/view_contexts.h"
#include "windows/view_lists.h"
#include "windows/window_list.h"

namespace drawing_import {

constexpr int16_t kNoMemory = -108;
constexpr int16_t kFailed = -1111;
constexpr int16_t kNotMade = -19;
constexpr int16_t kObjectKind = 3;
constexpr int16_t kObjectFileKind = 22;
constexpr int16_t kObjectToolId = 3;
constexpr int16_t kObjectSaveFolder = 22;
constexpr int16_t kParNumber = 2;
constexpr int16_t kParText = 12;
constexpr int16_t kItemText = 706;     // the stop alert of an item that could not be taken
constexpr int16_t kScaleDescList = 2050;
constexpr int16_t kScaleDescItem = 26;
// Lengths, angles and sizes below this are treated as zero, which keeps them out of the divisions
// in the script and in PlaceImportObject.
constexpr double kMinSize = 0.0001;
constexpr double kDegrees = 57.29577951308232;
constexpr int32_t kMaxDashPairs = 6;
constexpr int32_t kGridRecSize = 88;
constexpr int32_t kMaxSubFolderTries = 10000;
// The one error of CreateSubDirRef after which NextSubFolder goes on to the next number.
constexpr int16_t kDupFolder = -48;
constexpr WinKind kPlanWinKind = 20;

// The state owns its handles: ClearPart frees those of the part under way, EndDrawingImport also
// the view lists and the subfolder reference.
struct ImportState {
  int depth = 0;  // the output context the import runs in
  bool folderChosen = false;
  int16_t subFolder = 0;
  int32_t subFolderNo = 0;
  // Starts as full, so that the first SaveImportPart opens a subfolder.
  int32_t partsInFolder = kImportPartsPerFolder;
  // The part under way.
  bool inPart = false;
  tb::Handle script = nullptr;
  // Kept equal to the number of names in parNames; it also supplies the style number of the next
  // text.
  int32_t parCount = 0;
  tb::Handle parRecords = nullptr;
  tb::Handle parDescs = nullptr;
  std::vector<std::string> parNames;
  // The plan settings.
  bool hasGrid = false;
  uint8_t grid[kGridRecSize] = {};
  // Once views exist this includes the two empty entries that AddImportView puts in front.
  int32_t viewCount = 0;
  tb::Handle viewBoxes = nullptr, viewOffsets = nullptr, viewNames = nullptr;
};

// Null outside an import, which is how BeginDrawingImport knows that none is running.
drawing_import::ImportState* gImport = nullptr;

// While a nested output context is open the depth differs and the import is hidden, so calls made
// there cannot write into the outer part.
drawing_import::ImportState* Live() { return gImport != nullptr && Out2DDepth() == gImport->depth ? gImport : nullptr; }

// The pointer is nulled after the release, so a second call on the same handle does nothing.
void Kill(tb::Handle* h) {
  if (*h != nullptr) DisposeHdl(*h);
  *h = nullptr;
}

// Drops a part whether finished or half built. The subfolder, its count and the views belong to
// the whole import and stay.
void ClearPart(drawing_import::ImportState* s) {
  Kill(&s->script);
  Kill(&s->parRecords);
  Kill(&s->parDescs);
  s->parCount = 0;
  s->parNames.clear();
  s->inPart = false;
}

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: toupper has no defined result for a negative char, which accented letters
    // can be.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The tilde is allowed so that the mark set in front of a name survives the replacement in
// MakeImportParName.
bool IsNameChar(unsigned char c) { return std::isalnum(c) != 0 || c == '_' || c == '~'; }

// The name a text of the part takes: its tag, "~" in front of a keyword, a tag that begins with a
// digit and the names A, B and V_SCALE, made unique among the part's names.
std::string UniqueParName(const drawing_import::ImportState& s, const char* tag) {
  char base[kImportParNameRoom + 1] = "";
  MakeImportParName(tag, base);
  std::string name = base;
  for (int n = 1; n < 10000; ++n) {
    bool taken = false;
    // The names include V_SCALE, which BeginImportPart enters first. Three texts tagged "Width"
    // become "Width", "Width~1" and "Width~2".
    for (const std::string& other : s.parNames) taken = taken || SameNoCase(other, name);
    if (!taken) return name;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "~%d", n);
    // The number is always put on the base, not on the last try, and a long base gives up
    // characters for it; otherwise cutting the name could remove the very part that makes it
    // unique.
    name = std::string(base).substr(0, kImportParNameRoom - std::strlen(suffix)) + suffix;
  }
  return name;
}

// Appends bytes to a handle; -108 when it cannot grow.
int16_t AppendBytes(tb::Handle h, const char* bytes, size_t n) {
  const int32_t size = GetHdlSize(h);
  // Tested by subtraction because size + n could overflow before it was compared.
  if (n > static_cast<size_t>(INT32_MAX - size)) return kNoMemory;
  const int32_t want = size + static_cast<int32_t>(n);
  if (SetHdlSize(h, want) != want) return kNoMemory;
  // The handle is dereferenced only after the resize, which may have moved its block; a pointer
  // taken earlier could be stale. For the same reason bytes must not point into h.
  std::memcpy(*h + size, bytes, n);
  return 0;
}

std::string Line(const char* text) { return std::string(text) + "\r\n"; }

std::string Fmt(const char* format, double v) {
  // The largest double prints 309 digits before the point with %lf, so 512 bytes hold it together
  // with the short formats used here.
  char buf[512];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The string of a script line between the quote the text does not hold.
std::string Quoted(const char* text) {
  std::string s(text, strnlen(text, 255));
  const char q = ChooseQuoteChar(&s);
  return std::string(1, q) + s + q;
}

// The plan's scale denominator, 100 when it holds none.
double ScaleDenominator() {
  const int32_t d = CurDrawScale().denom;
  return d > 0 ? static_cast<double>(d) : 100.0;
}

// The name of an attribute record of the kind, folded for comparison; empty for a free index.
std::string FoldedAttrName(AttrKind kind, int16_t index) {
  char name[32] = "";
  if (GetAttrName(kind, index, name) != 0) return "";
  // Makes sure the name ends inside the buffer before it is folded in place.
  name[31] = 0;
  UpperNoAccents(name);
  return name;
}

// The index of the live record of the kind whose folded name is the folded name; 0 when none.
int16_t FindFolded(AttrKind kind, const char* name) {
  char wanted[32] = "";
  std::memcpy(wanted, name, strnlen(name, 31));
  UpperNoAccents(wanted);
  int16_t max = 0;
  // -1 is not 0, so callers that test for "not 0" pass this failure on as their own result instead
  // of adding a record.
  if (GetAttrMaxInd(kind, &max) != 0) return -1;
  for (int16_t i = 1; i <= max; ++i) {
    if (CheckAttrInd(kind, i) != 0) continue;
    if (FoldedAttrName(kind, i) == wanted) return i;
  }
  return 0;
}

// The A and B values of PARD data (the first two records).
bool ParListAB(tb::Handle list, double* a, double* b) {
  // Records have varying lengths: each starts with its own length as four bytes and holds its
  // number at byte 8. The walk therefore has to step over the first record to reach the second.
  // When it fails, *a and *b keep what the caller put there.
  if (list == nullptr || GetHdlSize(list) < kParListHeaderSize + 2 * kParRecordMin) return false;
  const int32_t size = GetHdlSize(list);
  int32_t at = kParListHeaderSize;
  double values[2] = {};
  for (double& v : values) {
    int32_t length = 0;
    if (at + kParRecordMin > size) return false;
    std::memcpy(&length, *list + at, sizeof length);
    // The length comes from the data, so it must cover the number read below and stay inside the
    // handle before it is used as a step.
    if (length < kParRecordMin || length > size - at) return false;
    std::memcpy(&v, *list + at + 8, sizeof v);
    at += length;
  }
  *a = values[0];
  *b = values[1];
  return std::isfinite(*a) && std::isfinite(*b);
}

}  // namespace drawing_import

int16_t BeginDrawingImport() {
  // There is a single state, so imports do not nest, and without an output context there is no
  // depth to tie it to.
  if (drawing_import::gImport != nullptr || Out2DDepth() == 0) return drawing_import::kFailed;
  drawing_import::gImport = new drawing_import::ImportState;
  drawing_import::gImport->depth = Out2DDepth();
  return 0;
}

void EndDrawingImport() {
  // Taken from gImport, not from Live(), so the state is freed even when the output depth has
  // changed. Without an import the call does nothing.
  drawing_import::ImportState* s = drawing_import::gImport;
  if (s == nullptr) return;
  drawing_import::ClearPart(s);
  if (s->subFolder != 0) FreeDirRef(s->subFolder);
  drawing_import::Kill(&s->viewBoxes);
  drawing_import::Kill(&s->viewOffsets);
  drawing_import::Kill(&s->viewNames);
  delete s;
  drawing_import::gImport = nullptr;
}

bool DrawingImportOpen() { return drawing_import::Live() != nullptr; }

void MakeImportParName(const char* tag, char* out) {
  std::string t(tag != nullptr ? tag : "", tag != nullptr ? strnlen(tag, 255) : 0);
  // A tag longer than the buffer is cut first, leaving room for the mark and a number.
  if (t.size() > 31) t.resize(31);
  std::string upper = t;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool digit = !t.empty() && std::isdigit(static_cast<unsigned char>(t[0])) != 0;
  // A and B are the sizes that the script's scale lines divide, and V_SCALE is the parameter made
  // by BeginImportPart; a text under one of these names would clash with them.
  const bool reserved = upper == "A" || upper == "B" || upper == "V_SCALE";
  const bool keyword = !upper.empty() && FindKeyword(upper.c_str()) >= 1;
  // The tests look at the tag as given, before its characters are replaced. "2x" becomes "~2x",
  // "a" becomes "~a" and "door width" becomes "door_width".
  if (digit || reserved || keyword) t = "~" + t;
  for (char& c : t) {
    if (!drawing_import::IsNameChar(static_cast<unsigned char>(c))) c = '_';
  }
  // out must have kImportParNameRoom bytes, the closing zero included. A null or empty tag gives
  // an empty name.
  const size_t n = std::min<size_t>(t.size(), kImportParNameRoom - 1);
  std::memcpy(out, t.data(), n);
  out[n] = 0;
}

int16_t ChooseImportLibFolder() {
  drawing_import::ImportState* s = drawing_import::Live();
  if (s == nullptr) return drawing_import::kFailed;
  // The old subfolder lies under the earlier choice. Numbering restarts and the count is set to
  // full, so that the next save opens a subfolder under the new one; this holds even when the
  // choice is cancelled.
  if (s->subFolder != 0) FreeDirRef(s->subFolder);
  s->subFolder = 0;
  s->subFolderNo = 0;
  s->partsInFolder = kImportPartsPerFolder;
  char name[32] = "";
  std::memcpy(name, Out2DContextName(), strnlen(Out2DContextName(), 31));
  if (ChooseLibFolder(Out2DFolderKind(), name, nullptr) == 0) return -1;
  name[31] = 0;
  SetOut2DContextName(name);
  s->folderChosen = true;
  // The parts go into the chosen folder itself, not into a copy of the library.
  SetLibCopyInUse(false);
  SetLibCopyFolder(0, 0);
  LibExtraFolder() = LibExtraFolderRec{};
  // Loading comes after the copy and extra folders are reset, and the check for missing items
  // after the load, so that each works on the new setting.
  LoadLibraries(nullptr);
  CheckMissingItems(true, false);
  return 0;
}

int16_t BeginImportPart() {
  drawing_import::ImportState* s = drawing_import::Live();
  if (s == nullptr) return drawing_import::kFailed;
  // A part that was begun but never saved is dropped here, not joined with the new one.
  drawing_import::ClearPart(s);
  // From here on drawing output goes into the symbol. Each failure below has to switch this off
  // again, or later output would still be collected.
  if (!SetOut2DCollect(true)) return drawing_import::kFailed;
  s->script = NewHdl(0);
  if (s->script == nullptr) {
    SetOut2DCollect(false);
    return drawing_import::kNoMemory;
  }
  // Must be set before V_SCALE is added, since AddImportPartParam refuses to work outside a part.
  s->inPart = true;
  char desc[256] = "";
  GetIndStr(desc, drawing_import::kScaleDescList, drawing_import::kScaleDescItem);
  desc[31] = 0;
  // As the first parameter it brings parCount to 1, so the style numbers of the texts begin at 1.
  const int16_t err = AddImportPartParam("V_SCALE", drawing_import::kParNumber, 1.0, nullptr, desc);
  if (err != 0) {
    drawing_import::ClearPart(s);
    SetOut2DCollect(false);
  }
  return err;
}

int16_t AddImportPartParam(const char* name, int16_t type, double value, const char* text, const char* description) {
  drawing_import::ImportState* s = drawing_import::Live();
  if (s == nullptr || !s->inPart || name == nullptr) return drawing_import::kFailed;
  const int16_t err = AppendParRecord(&s->parRecords, &s->parDescs, name, type, value, text, description);
  if (err != 0) return err;
  // Name and count follow only after the record is in, so a failed append leaves them in step with
  // the records.
  s->parNames.emplace_back(name);
  ++s->parCount;
  return 0;
}

int16_t AppendImportScript(const char* text) {
  drawing_import::ImportState* s = drawing_import::Live();
  // Without a part the text is dropped and the result is 0, as for success.
  if (s == nullptr || s->script == nullptr || text == nullptr) return 0;
  const int16_t err = drawing_import::AppendBytes(s->script, text, std::strlen(text));
  // The alert is raised here, so callers only pass the error on.
  if (err != 0) AlertOut2DError(err);
  return err;
}

int16_t PrependImportScale(double a, double b) {
  drawing_import::ImportState* s = drawing_import::Live();
  if (s == nullptr || s->script == nullptr) return drawing_import::kFailed;
  // For a part 2 wide the line reads "as = A/2.000000": placed with A = 4 it draws at twice its
  // size. A size near zero gets the fixed factor 1.0 instead of a division by zero. The DEFINE
  // STYLE lines of AddImportPartText use bs, so these lines have to stand in front of them.
  std::string lines = std::fabs(a) <= drawing_import::kMinSize ? drawing_import::Line("as = 1.0")
                                                               : drawing_import::Line(drawing_import::Fmt("as = A/%lf", a).c_str());
  lines += std::fabs(b) <= drawing_import::kMinSize ? drawing_import::Line("bs = 1.0")
                                                    : drawing_import::Line(drawing_import::Fmt("bs = B/%lf", b).c_str());
  lines += drawing_import::Line("MUL2 as,bs");
  lines += drawing_import::Line("");
  const int32_t size = GetHdlSize(s->script);
  const int32_t want = size + static_cast<int32_t>(lines.size());
  if (SetHdlSize(s->script, want) != want) return drawing_import::kNoMemory;
  // The old text moves up within the same block, so the ranges overlap and memcpy would not do.
  // The pointer is read after the resize, which may move the block.
  std::memmove(*s->script + lines.size(), *s->script, static_cast<size_t>(size));
  std::memcpy(*s->script, lines.data(), lines.size());
  return 0;
}

// Makes the text a parameter of the part and writes script lines that print that parameter, so
// each placed object can show its own value. Calls that cannot give a text, such as one without a
// tag, return 0 and leave the part as it was.
int16_t AddImportPartText(int16_t pen, int16_t anchor, int16_t face, int16_t fontNumber, double x, double y,
                          double size, double angle, double secondAngle, const char* tag, const char* description,
                          const char* value, bool invisible) {
  drawing_import::ImportState* s = drawing_import::Live();
  if (s == nullptr || !s->inPart || !Out2DCollecting() || tag == nullptr || tag[0] == 0) return 0;
  // Infinities and NaN would be printed into the script as words, not numbers.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(size) || !std::isfinite(angle)) return 0;
  // A part holds at most so many parameters: a text past them stays a plain text of the symbol.
  if (s->parCount >= kImportMaxPars) {
    if (invisible || value == nullptr || value[0] == 0) return 0;
    return Out2DText(static_cast<uint8_t>(pen >= 1 && pen <= 255 ? pen : 1), 1, static_cast<uint8_t>(anchor), 0,
                     static_cast<uint8_t>(face), fontNumber, x, y, size, size, angle, 1.5707963267948966, value, 0);
  }
  char font[256] = "";
  const auto getName = GetCoreHooks().getFontNameById;
  // The top bit of the font number is passed as a flag and the low 15 bits as the id: 0x8005 gives
  // true and 5. A font without a name drops the text.
  if (getName == nullptr || !getName((fontNumber & 0x8000) != 0, static_cast<int16_t>(fontNumber & 0x7fff), font)) return 0;
  // The model height becomes a paper height in thousandths: 0.25 at 1:100 gives 0.25 / 100 * 1000
  // = 2.5.
  if (Out2DPaperUnits()) size = size / drawing_import::ScaleDenominator() * 1000.0;
  const std::string name = drawing_import::UniqueParName(*s, tag);
  // Read before the parameter is added. Each text that succeeds raises the count, so no two texts
  // of a part share a style.
  const int32_t style = s->parCount;
  char line[400];
  // Every value is written with its own format; the font's name goes between a quote it does not hold.
  std::snprintf(line, sizeof line, "DEFINE STYLE \"%d\" %s, bs*%lf, %d, %d\r\n", static_cast<int>(style),
                drawing_import::Quoted(font).c_str(), size, static_cast<int>(anchor), static_cast<int>(face));
  int16_t err = AppendImportScript(line);
  (void)secondAngle;
  if (err == 0) {
    std::snprintf(line, sizeof line, "SET STYLE \"%d\"\r\nPEN %d\r\n", static_cast<int>(style), static_cast<int>(pen));
    err = AppendImportScript(line);
  }
  // In the script an exclamation mark starts a comment: an invisible text is not drawn but still
  // gets its parameter.
  const char* bang = invisible ? "! " : "";
  if (err == 0) {
    // A turned text is drawn at the origin after a move and a rotation. DEL 2 takes both back;
    // without it every later line of the script would be shifted and turned as well.
    if (std::fabs(angle) >= drawing_import::kMinSize) {
      std::snprintf(line, sizeof line, "ADD2 %lf, %lf\r\nROT2 %lf\r\n%sTEXT2 0.0, 0.0, %s\r\nDEL 2\r\n\r\n", x, y,
                    angle * drawing_import::kDegrees, bang, name.c_str());
    } else {
      std::snprintf(line, sizeof line, "%sTEXT2 %lf, %lf, %s\r\n\r\n", bang, x, y, name.c_str());
    }
    err = AppendImportScript(line);
  }
  // Comes last, so a text whose script lines could not be stored adds no parameter. The name must
  // be the one printed in those lines.
  if (err == 0) err = AddImportPartParam(name.c_str(), drawing_import::kParText, 0.0, value != nullptr ? value : "", description);
  return err;
}

namespace drawing_import {

// The next numbered subfolder of the object save folder; a number whose folder exists already (an
// earlier import into the same library) is passed over, so that no earlier part is replaced.
int16_t NextSubFolder(drawing_import::ImportState* s) {
  if (s->subFolder != 0) FreeDirRef(s->subFolder);
  s->subFolder = 0;
  for (int tries = 0; tries < kMaxSubFolderTries; ++tries) {
    // The number is kept in the state and goes on from call to call: with part_1 already on disk
    // the first call makes part_2, and the next one starts at part_3.
    ++s->subFolderNo;
    char name[32];
    std::snprintf(name, sizeof name, "part_%d", static_cast<int>(s->subFolderNo));
    int16_t ref = 0;
    const int16_t err = CreateSubDirRef(kObjectSaveFolder, name, &ref);
    if (err == 0) {
      s->subFolder = ref;
      // The new folder takes kImportPartsPerFolder parts before SaveImportPart calls here again.
      s->partsInFolder = 0;
      return 0;
    }
    // An error other than an existing folder would probably meet the next number too, so the
    // search ends at once.
    if (err != kDupFolder) return err;
  }
  return kFailed;
}

}  // namespace drawing_import

// Each step runs only while err is 0, and every path past the first checks reaches the common end,
// where the handles are freed, the part is cleared and collecting stops. A failed save therefore
// loses the part but leaves the import ready for the next one.
int16_t SaveImportPart(const char* name) {
  drawing_import::ImportState* s = drawing_import::Live();
  if (s == nullptr) return drawing_import::kFailed;
  if (!s->inPart) {
    SetOut2DCollect(false);
    return drawing_import::kFailed;
  }
  // From here this routine owns the collected symbol and has to dispose of it.
  tb::Handle sym2D = TakeOut2DData(false);
  tb::Handle list = nullptr;
  char title[32] = "";
  if (name != nullptr) std::memcpy(title, name, strnlen(name, 31));
  char fileName[32] = "";
  int16_t err = sym2D == nullptr ? drawing_import::kNoMemory : 0;
  // A name that gives no file name of one path component is not written.
  if (err == 0 && (title[0] == 0 || !MakeKindFileName(title, drawing_import::kObjectFileKind, fileName))) {
    err = drawing_import::kFailed;
  }
  if (err == 0 && s->partsInFolder >= kImportPartsPerFolder) err = drawing_import::NextSubFolder(s);
  // The symbol is closed before the parameter list is made, because NewObjectParList is given it.
  if (err == 0) err = CloseSym2D(sym2D);
  // Only texts write script lines, so a part without any stays a plain symbol. With a script, the
  // script has to draw the collected symbol itself, hence the FRAGMENT2 line.
  const bool hasScript = err == 0 && GetHdlSize(s->script) > 0;
  if (hasScript) err = AppendImportScript("FRAGMENT2 1,1\r\n");
  if (err == 0) err = NewObjectParList(drawing_import::kObjectKind, s->parRecords, s->parDescs, sym2D, &list);
  if (err == 0) (*list)[6] = static_cast<char>((*list)[6] | 1);
  // A and B are known only from the finished list, so the scale lines are put in front of the
  // script this late.
  if (err == 0 && hasScript) {
    double a = 0.0, b = 0.0;
    drawing_import::ParListAB(list, &a, &b);
    if (PrependImportScale(a, b) != 0) StopAlertInd(0, drawing_import::kItemText, nullptr, false);
  }
  int16_t volume = 0;
  int32_t folderId = 0;
  if (err == 0) {
    GetDirRefLoc(s->subFolder, &volume, &folderId);
    unsigned char pname[32];
    // The writer takes the name with its length in byte 0. fileName has at most 31 characters, so
    // both fit in 32 bytes.
    pname[0] = static_cast<unsigned char>(std::strlen(fileName));
    std::memcpy(pname + 1, fileName, pname[0]);
    err = WriteLibPartFile(drawing_import::kObjectFileKind, sym2D, s->script, list, title, volume, folderId, pname);
  }
  if (err == 0) {
    // The file now takes up a place in the folder, so it is counted before the library entry,
    // which may still fail.
    ++s->partsInFolder;
    // The library reads the part from its file when it is first drawn.
    if (EnterLibPartFile(title, fileName, volume, folderId, drawing_import::kObjectKind,
                         static_cast<uint32_t>(std::time(nullptr))) == 0) {
      err = drawing_import::kNoMemory;
    }
  }
  if (sym2D != nullptr) DisposeHdl(sym2D);
  if (list != nullptr) DisposeHdl(list);
  drawing_import::ClearPart(s);
  SetOut2DCollect(false);
  return err;
}

int16_t EndImportParts() {
  drawing_import::ImportState* s = drawing_import::Live();
  if (s != nullptr && s->subFolder != 0) {
    // The reference is zeroed after its release so that EndDrawingImport does not free it a second
    // time.
    FreeDirRef(s->subFolder);
    s->subFolder = 0;
  }
  FixLibDefaultsAfterLoad();
  return 0;
}

// Places a saved part as an object: it copies the part's parameter list, fills in the texts, then
// builds the record and stores it. A missing name, a number that is not finite or an unknown part
// is passed over with result 0, so one bad item does not stop the import.
int16_t PlaceImportObject(int16_t pen, int16_t layer, const char* partName, double x, double y, double angle,
                          double elevation, double a, double b, int32_t valueCount, const char* const* valueTexts) {
  if (partName == nullptr || partName[0] == 0) return 0;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle) || !std::isfinite(elevation) ||
      !std::isfinite(a) || !std::isfinite(b)) {
    return 0;
  }
  // Parts are titled by at most 31 characters of their block's name, as SaveImportPart wrote them.
  char title[32] = "";
  // The same cut as in SaveImportPart; a longer name would not match the stored title.
  std::memcpy(title, partName, strnlen(partName, 31));
  const int32_t part = FindLibPartByName(title, drawing_import::kObjectKind, false);
  if (part <= 0) return 0;
  const int32_t ind = NewSymbInd();
  if (ind <= 0) {
    StopAlertInd(0, drawing_import::kItemText, nullptr, false);
    return drawing_import::kNotMade;
  }
  tb::Handle pars = nullptr;
  GetLibPartParList(part, nullptr, false, &pars, nullptr, nullptr, false);
  if (pars == nullptr) pars = NewHdl(0);
  if (pars == nullptr) return drawing_import::kNoMemory;
  // The part's own A and B (the first two records of its list with them).
  double partA = 0.0, partB = 0.0;
  {
    char parName[256] = "";
    int16_t parType = 0;
    GetLibPartParByIndex(part, 1, parName, &parType, &partA, nullptr, nullptr);
    GetLibPartParByIndex(part, 2, parName, &parType, &partB, nullptr, nullptr);
  }
  // The list's sizes are used as divisors below, so a sign is dropped and an unusable value
  // becomes 0, which selects the scale 1.0.
  partA = std::isfinite(partA) ? std::fabs(partA) : 0.0;
  partB = std::isfinite(partB) ? std::fabs(partB) : 0.0;
  int32_t position = 0;
  const int32_t count = CountPars(nullptr, pars, 0);
  // Texts fill the parameters in order and position never goes back. If a numeric V_SCALE refuses
  // "oak", the same text tries the next parameter, and the following text starts after the one
  // that took it. Texts left when the parameters run out are ignored.
  for (int32_t i = 0; i < valueCount && valueTexts != nullptr; ++i) {
    const char* text = valueTexts[i] != nullptr ? valueTexts[i] : "";
    for (;;) {
      if (position >= count) break;
      int16_t why = 0;
      const int16_t err = SetParValue(pars, nullptr, position, nullptr, 0.0, text, true, &why);
      ++position;
      if (err == 0) break;
      if (why == -1) continue;  // a numeric parameter: the text tries the next one
      // Any other refusal ends the placement, and the list, still owned here, is freed.
      DisposeHdl(pars);
      return err;
    }
  }
  SetLibDefault(drawing_import::kObjectToolId, pars, &part, nullptr);
  Symb rec;
  std::memset(&rec, 0, sizeof rec);
  // state carries the pen in a signed byte, hence the limit of 127. It must be above 0, because
  // AnyElemOnHiddenLayer takes an object with state 0 or less for a deleted one.
  rec.head.state = static_cast<int8_t>(pen >= 1 && pen <= 127 ? pen : 1);
  rec.head.layer = layer >= 1 ? layer : 1;
  rec.head.story = CurStoryInfo().current;
  rec.head.unId = GetNewUnId();
  rec.head.group = rec.head.topGroup = Out2DGroupId();
  rec.kind = static_cast<uint8_t>(drawing_import::kObjectKind);
  rec.pos = Coord{x, y};
  rec.angle = angle;
  rec.elev = elevation;
  // An object's sizes are the scales of the part's own A and B (what its script is given as A and
  // B is their product), so the sizes asked for are taken relative to the part's.
  rec.sizeX = partA > drawing_import::kMinSize ? std::fabs(a) / partA : 1.0;
  rec.sizeY = partB > drawing_import::kMinSize ? std::fabs(b) / partB : 1.0;
  rec.mirror = a < 0.0 ? 1 : 0;
  rec.libInd = part;
  StoreHandleMemo(&rec.addPar, pars);
  // A zero addPar is acceptable only for an empty list. Otherwise the parameters were not stored,
  // and the object would stand in the plan without its values.
  const bool kept = rec.addPar != 0 || GetHdlSize(pars) == 0;
  DisposeHdl(pars);
  if (!kept) {
    // Gives back the index taken by NewSymbInd, since no record will be put there.
    FreeSymbKind(ind, drawing_import::kObjectKind);
    StopAlertInd(708, 4, nullptr, 2, false);
    return drawing_import::kFailed;
  }
  // Takes the record by address, so it runs before the record is stored.
  UpdObjExtent(0, &rec, drawing_import::kObjectKind);
  PutSymbKindRec(ind, &rec, drawing_import::kObjectKind);
  IncrLibDefaultId(drawing_import::kObjectToolId);
  return 0;
}

int16_t ClearImportAttrs() {
  for (AttrKind kind : {kAttrLayer, kAttrLineType}) {
    int16_t max = 0;
    if (GetAttrMaxInd(kind, &max) != 0) continue;
    // Index 1 of each kind is kept. A kAttrDeleted result means a free index and does not stop the
    // loop.
    for (int16_t i = 2; i <= max; ++i) {
      const int16_t err = DeleteAttr(kind, i);
      if (err != 0 && err != kAttrDeleted) return err;
    }
  }
  return 0;
}

int16_t GetImportLayer(const char* name, int16_t flags) {
  if (name == nullptr) return -1;
  char cut[32] = "";
  std::memcpy(cut, name, strnlen(name, 31));
  const int16_t found = drawing_import::FindFolded(kAttrLayer, cut);
  // A positive result is an existing layer, whose flags are left as they are; -1 is a failed
  // search. Either way no layer is added.
  if (found != 0) return found;
  tb::Ptr rec = NewBlockClear(kAttrHeadSize);
  if (rec == nullptr) return -1;
  AttrRecHeader head{};
  head.length = kAttrHeadSize;
  std::memcpy(head.name, cut, sizeof head.name);
  // Only the hidden and locked bits are taken over; other bits of flags are dropped.
  head.flags = static_cast<uint16_t>(flags & (kLayerHidden | kLayerLocked));
  std::memcpy(rec, &head, sizeof head);
  int16_t result = -1;
  if (AddAttr(kAttrLayer, rec) == 0) {
    // The index is read back from the block after AddAttr has succeeded; the local head was filled
    // before and does not hold it.
    std::memcpy(&head, rec, sizeof head);
    result = head.index;
  }
  DisposeBlock(rec);
  return result;
}

namespace drawing_import {

// The dash pattern as pairs (dash, gap), every value positive: leading gaps make the start offset.
int32_t DashPairs(int32_t count, const double* values, double* start, double* pairs) {
  *start = 0.0;
  // Negative values are gaps, zero and positive ones dashes. Neighbours of the same sort are added
  // up: -1, 2, 3, -0.5, 4 gives start 1 and the pairs (5, 0.5) and (4, 0). Values past the sixth
  // pair are ignored.
  int32_t i = 0;
  while (i < count && values[i] < 0.0) *start += -values[i++];
  int32_t n = 0;
  while (i < count && n < kMaxDashPairs) {
    double dash = 0.0, gap = 0.0;
    while (i < count && values[i] >= 0.0) dash += values[i++];
    while (i < count && values[i] < 0.0) gap += -values[i++];
    pairs[2 * n] = dash;
    pairs[2 * n + 1] = gap;
    ++n;
  }
  return n;
}

// The measured items appended to a line type record as blocks of item kinds 9 (lines), 11
// (circles) and 12 (arcs). The new record, or nil when it cannot be had (rec is then kept).
tb::Ptr AppendMeasuredBlocks(tb::Ptr rec) {
  const std::vector<double>* arrays[3] = {};
  // Ownership follows the result: a new block means rec has been disposed of, rec itself means
  // nothing was measured, and null leaves rec to the caller.
  GetOut2DMeasured(&arrays[0], &arrays[1], &arrays[2]);
  static constexpr int16_t kKinds[3] = {9, 11, 12};
  int32_t length = 0;
  std::memcpy(&length, rec, sizeof length);
  int32_t grown = length;
  int16_t blocks = 0;
  for (const auto* a : arrays) {
    if (a == nullptr || a->empty()) continue;
    // LineItem stores the number of values in 16 signed bits, so a longer array could not be
    // described.
    if (a->size() > 0x7fff) return nullptr;
    grown += static_cast<int32_t>(sizeof(LineItem) + a->size() * sizeof(double));
    ++blocks;
  }
  if (blocks == 0) return rec;
  tb::Ptr out = NewBlockClear(grown);
  if (out == nullptr) return nullptr;
  std::memcpy(out, rec, static_cast<size_t>(length));
  LineTypeRec head;
  std::memcpy(&head, out, sizeof head);
  int32_t at = length;
  for (int k = 0; k < 3; ++k) {
    const auto* a = arrays[k];
    if (a == nullptr || a->empty()) continue;
    const LineItem item{0, kKinds[k], static_cast<int16_t>(a->size())};
    std::memcpy(out + at, &item, sizeof item);
    std::memcpy(out + at + sizeof item, a->data(), a->size() * sizeof(double));
    // Offsets count from the start of the record, and the slot is chosen by the item kind; at must
    // advance by header and values together to stay right for the next block.
    head.longOffs[kKinds[k]] = static_cast<uint32_t>(at);
    at += static_cast<int32_t>(sizeof item + a->size() * sizeof(double));
  }
  head.head.length = grown;
  head.lineHeight = 2.0 * GetOut2DMeasExtent();
  head.lineType = 3;
  head.numberOfLItems = static_cast<int16_t>(head.numberOfLItems + blocks);
  std::memcpy(out, &head, sizeof head);
  // Runs once the blocks and the updated head are in place, since it gets nothing but the finished
  // record.
  if (!SetLineTypeSums(out)) {
    DisposeBlock(out);
    return nullptr;
  }
  // The old record is given up only after the last step that can fail.
  DisposeBlock(rec);
  return out;
}

}  // namespace drawing_import

int16_t GetImportLineType(const char* name, int32_t count, const double* dashValues, double symbolScale) {
  int16_t result = -1;
  char cut[32] = "";
  if (name != nullptr) std::memcpy(cut, name, strnlen(name, 31));
  // An empty name is not looked up: it counts as -1 and ends the call as a failure.
  const int16_t found = cut[0] != 0 ? drawing_import::FindFolded(kAttrLineType, cut) : -1;
  if (found != 0) {
    // The measuring is ended on each way out, also when the existing type makes the measured items
    // needless.
    EndOut2DMeasure();
    return found;
  }
  double start = 0.0, pairs[2 * drawing_import::kMaxDashPairs] = {};
  int32_t n = 0;
  bool finite = std::isfinite(symbolScale);
  if (dashValues != nullptr && count > 0) {
    // At most 64 values are looked at. One that is not finite stops the record from being made,
    // and the result stays -1.
    const int32_t used = std::min<int32_t>(count, 64);
    for (int32_t i = 0; i < used; ++i) finite = finite && std::isfinite(dashValues[i]);
    if (finite) n = drawing_import::DashPairs(used, dashValues, &start, pairs);
  }
  if (finite) {
    // The record takes single values, not pairs, hence 2 * n. Without dashes n is 0, and the type
    // consists of the measured items alone, if there are any.
    tb::Ptr rec = m3d::NewLineTypeRec(pairs, 0, start, 2 * n, 0, cut, 2, drawing_import::ScaleDenominator(),
                                      symbolScale != 0.0 ? symbolScale : 1.0);
    if (rec != nullptr) {
      tb::Ptr full = drawing_import::AppendMeasuredBlocks(rec);
      // After this rec is the one block still owned, whether it was replaced, kept or could not be
      // extended, so a single release below is right.
      if (full != nullptr) rec = full;
      if (full != nullptr && AddAttr(kAttrLineType, rec) == 0) {
        AttrRecHeader head;
        std::memcpy(&head, rec, sizeof head);
        result = head.index;
      }
      DisposeBlock(rec);
    }
  }
  EndOut2DMeasure();
  return result;
}

int16_t GetImportSolidFill() { return GetSolidFillInd(); }

int16_t SetImportGrid(uint8_t flag1, uint8_t flag2, double originX, double originY, double value1, double value2,
                      double spacingX, double spacingY) {
  drawing_import::ImportState* s = drawing_import::Live();
  if (s == nullptr) return drawing_import::kFailed;
  // The first grid of an import wins; later ones are ignored without an error.
  if (s->hasGrid) return 0;
  const double values[] = {originX, originY, value1, value2, spacingX, spacingY};
  for (double v : values) {
    if (!std::isfinite(v)) return 0;
  }
  // The origin is taken modulo the spacing: a spacing that is not above 0 makes no grid.
  if (!(spacingX > 0.0) || !(spacingY > 0.0)) return 0;
  // The record is filled by byte offset, with memcpy so that no alignment is needed.
  // ApplyImportGrid relies on this layout: display grid at the front, snap grid from byte 48, the
  // two flags at 80 and 81. Note that value2 is stored before value1.
  uint8_t* g = s->grid;
  std::memset(g, 0, sizeof s->grid);
  g[0] = g[1] = g[2] = g[3] = 1;
  const int16_t one = 1;
  std::memcpy(g + 4, &one, 2);
  std::memcpy(g + 8, &value2, 8);
  std::memcpy(g + 24, &value1, 8);
  std::memcpy(g + 40, &one, 2);
  // floor, unlike fmod, brings a negative origin into the first cell too: -3.5 with spacing 2
  // gives -3.5 + 4 = 0.5.
  const double ox = originX - spacingX * std::floor(originX / spacingX);
  const double oy = originY - spacingY * std::floor(originY / spacingY);
  std::memcpy(g + 48, &ox, 8);
  std::memcpy(g + 56, &oy, 8);
  std::memcpy(g + 64, &spacingX, 8);
  std::memcpy(g + 72, &spacingY, 8);
  g[80] = flag1;
  g[81] = flag2;
  s->hasGrid = true;
  return 0;
}

const uint8_t* ImportGridRecord() {
  const drawing_import::ImportState* s = drawing_import::Live();
  // The pointer leads into the state itself and is good only until EndDrawingImport.
  return s != nullptr && s->hasGrid ? s->grid : nullptr;
}

int16_t AddImportView(const char* name, double x1, double y1, double x2, double y2) {
  drawing_import::ImportState* s = drawing_import::Live();
  if (s == nullptr) return drawing_import::kFailed;
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return 0;
  double w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
  // A view without any extent is skipped. One that is thin in a single direction becomes square by
  // taking over the other side: 5 by 0 becomes 5 by 5.
  if (w < drawing_import::kMinSize && h < drawing_import::kMinSize) return 0;
  if (w < drawing_import::kMinSize) w = h;
  if (h < drawing_import::kMinSize) h = w;
  // The first view sets up three parallel lists with two empty entries in front, named by the zero
  // bytes at offsets 0 and 4. All three handles must exist; if one fails, the others are freed so
  // that a later call starts again from nothing.
  if (s->viewBoxes == nullptr) {
    s->viewBoxes = NewHdl(2 * kViewBoxSize);
    s->viewOffsets = NewHdl(2 * 4);
    s->viewNames = NewHdl(8);
    if (s->viewBoxes == nullptr || s->viewOffsets == nullptr || s->viewNames == nullptr) {
      drawing_import::Kill(&s->viewBoxes);
      drawing_import::Kill(&s->viewOffsets);
      drawing_import::Kill(&s->viewNames);
      return drawing_import::kNoMemory;
    }
    std::memset(*s->viewBoxes, 0, 2 * kViewBoxSize);
    const int32_t offs[2] = {0, 4};
    std::memcpy(*s->viewOffsets, offs, sizeof offs);
    std::memset(*s->viewNames, 0, 8);
    s->viewCount = 2;
  }
  std::string n(name != nullptr ? name : "", name != nullptr ? strnlen(name, kMaxViewName) : 0);
  // Names are padded with zeros to a multiple of 4, with at least one zero to end them: 3
  // characters take 4 bytes, 4 take 8.
  const size_t padded = (n.size() / 4 + 1) * 4;
  n.resize(padded, '\0');
  // Read before the name is appended, so it is the place where the name will begin; the first real
  // view gets 8.
  const int32_t offset = GetHdlSize(s->viewNames);
  const double box[4] = {x1, y1, x1 + w, y1 + h};
  if (drawing_import::AppendBytes(s->viewNames, n.data(), n.size()) != 0 ||
      drawing_import::AppendBytes(s->viewOffsets, reinterpret_cast<const char*>(&offset), sizeof offset) != 0 ||
      drawing_import::AppendBytes(s->viewBoxes, reinterpret_cast<const char*>(box), sizeof box) != 0) {
    return drawing_import::kNoMemory;
  }
  ++s->viewCount;
  return 0;
}

int32_t GetImportViewList(tb::Handle* boxes, tb::Handle* offsets, tb::Handle* names) {
  const drawing_import::ImportState* s = drawing_import::Live();
  // The handles stay owned by the import, so callers must not dispose of them. Each out may be
  // null, and without a live import they are set to null.
  if (boxes != nullptr) *boxes = s != nullptr ? s->viewBoxes : nullptr;
  if (offsets != nullptr) *offsets = s != nullptr ? s->viewOffsets : nullptr;
  if (names != nullptr) *names = s != nullptr ? s->viewNames : nullptr;
  return s != nullptr ? s->viewCount : 0;
}

int32_t ImportSubFolderNo() {
  const drawing_import::ImportState* s = drawing_import::Live();
  return s != nullptr ? s->subFolderNo : 0;
}

void ApplyImportGrid() {
  const uint8_t* g = ImportGridRecord();
  if (g == nullptr) return;
  LiveView& v = GetLiveView();
  // While a part is being collected the grid belongs to the symbol, and the plan's own grid and
  // display option must stay untouched.
  if (Out2DCollecting()) {
    std::memcpy(v.symbolGrid, g, sizeof v.symbolGrid);
    std::memcpy(v.symbolSnapGrid, g + 48, sizeof v.symbolSnapGrid);
    return;
  }
  v.displayOption = g[80];
  std::memcpy(v.grid, g, sizeof v.grid);
  std::memcpy(v.snapGrid, g + 48, sizeof v.snapGrid);
  // The mode is switched after both grids have been copied, so it acts on the new values.
  ToggleGridMode(g[81] != 0 ? 2 : 3, false);
  UpdInfoBox(0);
}

void StoreImportViews() {
  tb::Handle boxes = nullptr, offsets = nullptr, names = nullptr;
  const int32_t count = GetImportViewList(&boxes, &offsets, &names);
  // The leading entries counted by kFixedViews are not imported views; with nothing beyond them
  // there is nothing to store.
  if (Out2DCollecting() || count <= kFixedViews || boxes == nullptr) return;
  StoreQuickViews(FindWin(drawing_import::kPlanWinKind), 0, count, kFixedViews, boxes, offsets, names);
}

bool AnyElemOnHiddenLayer() {
  static constexpr ElemTypeCode kTypes[] = {kHotType, kLineType, kSymbType, kLightType,
                                            kArcType, kCircType, kWordType, kHatchType};
  for (ElemTypeCode type : kTypes) {
    const int32_t n = GetElemCount(type, nullptr, false);
    for (int32_t i = 1; i <= n; ++i) {
      const ElemHead* h = GetElemRec(type, i);
      if (h == nullptr) continue;
      // A hatch is live only with state 1, the other types with any state above 0; a single test
      // for both would take some hatches for live ones.
      const bool live = type == kHatchType ? h->state == 1 : h->state > 0;
      if (live && (GetLayerFlags(h->layer) & kLayerHidden) != 0) return true;
    }
  }
  return false;
}
