/*
 * Opens library parts for editing, either as an editor window over a LibEditRec or as one
 * stand-alone script text. The command entry gathers the parts of the selection, or lets the
 * dialog choose, and settles the file and the kind to open it as. NewEditorRec then builds a bare
 * record in gEdBuild, BuildEditorWin fills it from the file while it is the pending editor, gives
 * it to the window, and opens the subwindows over its texts. Failures travel back in
 * gEdLoadResult, and a gEdBuild still set tells the opener that no window has taken the record
 * yet.
 */
#include "library/editor/lib_part_open.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/cursors.h"
#include "base/file_layer.h"
#include "base/number_texts.h"
#include "base/string_compare.h"
#include "base/string_lists.h"
#include "base/tools_typesets.h"
#include "database/elem_ind_checks.h"
#include "database/element_tables.h"
#include "database/par_records.h"
#include "database/record_layouts.h"
#include "database/selection.h"
#include "dialogs/error_alerts.h"
#include "dialogs/files/file_dialogs.h"
#include "library/editor/ed_dialog.h"
#include "library/editor/ed_runs.h"
#include "library/editor/ed_save.h"
#include "library/editor/ed_sym_views.h"
#include "library/editor/ed_texts.h"
#include "library/editor/edit_par_list.h"
#include "library/editor/lib_sect_writers.h"
#include "library/lib_file_info.h"
#include "library/lib_part_data.h"
#include "library/loaded_lib.h"
#include "library/par_lists.h"
#include "platform/emulation/te_text.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "settings/lib_default_recs.h"
#include "tools/cursor_track.h"
#include "windows/activate_seams.h"
#include "windows/doc_titles.h"
#include "windows/model_windows.h"
#include "windows/text_win_doc.h"
#include "windows/window_activate.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_seams.h"

namespace {

// Alert numbers: 795 takes the name of a part that is already open, 829 the number of parts about
// to be opened. From list 708 this code uses item 6 for a part header that cannot be accepted, 7
// for memory, 8 for a failed read and 17 for too little free memory before the next part.
constexpr int16_t kEdAlertOpen = 795;
constexpr int16_t kEdAlertManyParts = 829;
constexpr int16_t kEdAlertSameKind = 1104;
constexpr int16_t kEdAlertList = 708;
constexpr int16_t kEdAlertHiddenSymbol = 702;
constexpr int16_t kEdUntitledList = 504;
constexpr int16_t kEdColumnTitles = 800;
// Size of the array that OpenLibPartCmd keeps on its stack. Once it is full, further selected
// parts are left out without a message.
constexpr int32_t kEdSelPartsMax = 256;
// The kind the Open dialog last ended with (it starts there next time).
int16_t gEdLastOpenKind = 22;
// Used when the last file was of a kind that is neither a part kind nor 28: such a kind cannot be
// an editor's own kind, so the dialog option falls back to this value.
int16_t gEdLastAsKind = 22;  // the kind the last file was opened as (the Open dialog's option)

// Ties a part's file kind to its default file type, its part kind, the dialog template of its
// editor window and the string list that holds its parameter descriptions.
struct EdFileKindRow {
  int16_t fileKind;
  uint32_t type;
  int16_t partKind;
  int16_t dialog;
  int16_t descList;
};
// File kinds and part kinds are both unique here, so a search by either one gives a single row.
// Part kind 5 has no row, and neither has file kind 28, the script text, so both count as not
// editable in an editor window.
constexpr EdFileKindRow kEdFileKinds[] = {
    {22, tb::FourCC("GSYM"), 3, 804, 2050}, {23, tb::FourCC("DSYM"), 1, 806, 2050}, {24, tb::FourCC("WSYM"), 2, 805, 2050}, {25, tb::FourCC("LSYM"), 4, 812, 2050},
    {26, tb::FourCC("RSYM"), 6, 813, 2050}, {27, tb::FourCC("MSYM"), 7, 804, 2050}, {70, tb::FourCC(".WPS"), 8, 850, 2051}, {71, tb::FourCC(".CPS"), 9, 851, 2052},
    {72, tb::FourCC(".SPS"), 10, 852, 2053}, {73, tb::FourCC(".RPS"), 11, 853, 2054}, {74, tb::FourCC(".FPS"), 12, 854, 2055},
};

const EdFileKindRow* RowOfFileKind(int16_t fileKind) {
  for (const EdFileKindRow& k : kEdFileKinds) {
    if (k.fileKind == fileKind) return &k;
  }
  return nullptr;
}

const EdFileKindRow* RowOfPartKind(int16_t partKind) {
  for (const EdFileKindRow& k : kEdFileKinds) {
    if (k.partKind == partKind) return &k;
  }
  return nullptr;
}

// The fixed parameters after A and B: name, type, value, description item (1-based).
struct EdFixedPar {
  const char* name;
  int16_t type;
  double value;
  int16_t descr;
};
constexpr EdFixedPar kLampPars[] = {{"C", 5, 1.0, 1}, {"D", 6, 1.0, 2}, {"E", 6, 1.0, 3}, {"F", 6, 1.0, 4}, {"G", 7, 100.0, 5}};
constexpr EdFixedPar kRoomPars[] = {
    {"ROOM_NAME", 12, 0, 9},       {"ROOM_NUMBER", 12, 0, 10},    {"ROOM_LSIZE", 4, 0, 11},    {"ROOM_AREA", 4, 0, 12},
    {"ROOM_PERIM", 2, 0, 13},      {"ROOM_HOLES_PRM", 2, 0, 14},  {"ROOM_WALLS_PRM", 2, 0, 15}, {"ROOM_CORNERS", 0, 0, 16},
    {"ROOM_CONCAVES", 0, 0, 17},   {"ROOM_WALLS_SURF", 4, 0, 18}, {"ROOM_DOORS_WID", 2, 0, 19}, {"ROOM_DOORS_SURF", 4, 0, 20},
    {"ROOM_WINDS_WID", 2, 0, 21},  {"ROOM_WINDS_SURF", 4, 0, 22}, {"ROOM_BASELEV", 2, 0, 23},  {"ROOM_FL_THICK", 2, 0, 24},
    {"ROOM_HEIGHT", 2, 0, 25}};
constexpr EdFixedPar kWallPars[] = {
    {"WALL_THICKNESS", 4, 0, 1},   {"WALL_HEIGHT", 4, 0, 2},      {"WALL_FILL", 10, 0, 3},       {"WALL_COMPS_FILL", 12, 0, 4},
    {"WALL_OUTLINE_PEN", 11, 0, 5}, {"WALL_FILL_PEN", 11, 0, 6},  {"WALL_ELEVATION", 2, 0, 7},   {"WALL_LENGTH_A", 2, 0, 8},
    {"WALL_LENGTH_B", 2, 0, 9},    {"WALL_SURFACE_A", 4, 0, 10},  {"WALL_SURFACE_B", 4, 0, 11},  {"WALL_VOLUME", 4, 0, 12},
    {"WALL_DOORS_NR", 0, 0, 13},   {"WALL_WINDS_NR", 0, 0, 14},   {"WALL_HOLES_NR", 0, 0, 15},   {"WALL_DOORS_SURF", 4, 0, 16},
    {"WALL_WINDS_SURF", 4, 0, 17}, {"WALL_HOLES_SURF", 4, 0, 18}, {"WALL_COLUMNS_NR", 0, 0, 19}, {"WALL_WRAP_A_FILL", 10, 0, 20},
    {"WALL_WRAP_B_FILL", 10, 0, 21}};
constexpr EdFixedPar kColumnPars[] = {
    {"COLU_CORE", 4, 0, 1},          {"COLU_HEIGHT", 4, 0, 2},          {"COLU_ELEVATION", 2, 0, 3},
    {"COLU_VENEER_WIDTH", 2, 0, 4},  {"COLU_CORE_FILL", 10, 0, 5},      {"COLU_VENEER_FILL", 10, 0, 6},
    {"COLU_OUTLINE_PEN", 11, 0, 7},  {"COLU_CORE_FILL_PEN", 11, 0, 8},  {"COLU_VENEER_FILL_PEN", 11, 0, 9},
    {"COLU_CORE_SURF", 4, 0, 10},    {"COLU_CORE_VOL", 4, 0, 11},       {"COLU_VENEER_SURF", 4, 0, 12},
    {"COLU_VENEER_VOL", 4, 0, 13}};
constexpr EdFixedPar kSlabPars[] = {
    {"SLAB_THICKNESS", 4, 0, 1}, {"SLAB_ELEVATION", 2, 0, 2},    {"SLAB_AREA", 4, 0, 3},      {"SLAB_PERIMETER", 2, 0, 4},
    {"SLAB_VOLUME", 4, 0, 5},    {"SLAB_SURFACE", 4, 0, 6},      {"SLAB_PEN", 11, 0, 7},      {"SLAB_FILL", 10, 0, 8},
    {"SLAB_SEGMENTS_NR", 0, 0, 9}, {"SLAB_HOLES_NR", 0, 0, 10}, {"SLAB_HOLES_AREA", 4, 0, 11}, {"SLAB_HOLES_PRM", 2, 0, 12}};
// ROOF_SURFACE shares ROOF_VOLUME's description: the roof list has no item of its own for it.
constexpr EdFixedPar kRoofPars[] = {
    {"ROOF_THICKNESS", 4, 0, 1},    {"ROOF_PIV_LINE_ELEV", 2, 0, 2}, {"ROOF_ANGLE", 3, 0, 3},        {"ROOF_BOTTOM_AREA", 4, 0, 4},
    {"ROOF_TOP_AREA", 4, 0, 5},     {"ROOF_PERIMETER", 2, 0, 6},     {"ROOF_VOLUME", 4, 0, 7},       {"ROOF_SURFACE", 4, 0, 7},
    {"ROOF_FILL", 10, 0, 8},        {"ROOF_PEN", 11, 0, 9},          {"ROOF_SEGMENTS_NR", 0, 0, 10}, {"ROOF_HOLES_NR", 0, 0, 11},
    {"ROOF_HOLES_AREA", 4, 0, 12},  {"ROOF_HOLES_PRM", 2, 0, 13}};
constexpr EdFixedPar kFillPars[] = {
    {"FILL_AREA", 4, 0, 1},     {"FILL_PERIMETER", 2, 0, 2}, {"FILL_OUTLINE_PEN", 11, 0, 3}, {"FILL_PEN", 11, 0, 4},
    {"FILL_SEGMENT_NR", 0, 0, 5}, {"FILL_HOLES_NR", 0, 0, 6}, {"FILL_HOLES_PRM", 2, 0, 7},   {"FILL_HOLES_AREA", 4, 0, 8},
    {"FILL_FILL", 10, 0, 9}};

// A view of one of the constant tables above; the count must agree with the table's length,
// because AddFixedPars loops by the count alone.
struct EdFixedSet {
  const EdFixedPar* pars;
  int16_t count;
};
// Doors, windows, objects and macros fall to the default and have no fixed parameters beyond A and
// B, which are made separately in NewEditorRec.
EdFixedSet FixedParsOf(int16_t partKind) {
  switch (partKind) {
    case 4: return {kLampPars, 5};
    case 6: return {kRoomPars, 17};
    case 8: return {kWallPars, 21};
    case 9: return {kColumnPars, 13};
    case 10: return {kSlabPars, 12};
    case 11: return {kRoofPars, 14};
    case 12: return {kFillPars, 9};
    default: return {nullptr, 0};
  }
}

// The record under construction, owned here from the end of NewEditorRec until BuildEditorWin
// gives it to a window or TakeBuildingEditorRec hands it out. At most one exists: starting another
// disposes of the one before.
LibEditHdl gEdBuild = nullptr;
// The functions below note their failure here, since several of them return nothing or just a
// bool. OpenLibPartInEditor sets it to kEdLoadOK before a build and again after it, so a value
// does not leak into the next open.
int16_t gEdLoadResult = kEdLoadOK;
// Counts up through NewUntitledName and returns to 0 when a part is opened while no editor or
// script text window exists, so the numbering starts at 1 again.
int32_t gEdUntitled = 0;

// The pointer leads into a relocatable block, so it holds only until something allocates or
// resizes memory. That is why the callers fetch it again after making a window, a list or a larger
// handle.
LibEditRec* OpenerRec() {
  LibEditHdl h = CurEdRec();
  return h != nullptr ? *h : nullptr;
}

bool IsPropScriptKind(int16_t kind) { return kind >= 8 && kind <= 12; }

// Makes a Pascal string: the length byte, then the characters without a terminator, so "AB"
// becomes 2, 'A', 'B'. The text is cut at 63 characters, so out needs at most 64 bytes.
void ToEdPStr(const char* s, unsigned char* out) {
  const size_t n = std::min<size_t>(std::strlen(s), 63);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, s, n);
}

std::string FromEdPStr(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void NoteEdAlertName(int16_t id, const char* name) {
  unsigned char p[256];
  ToEdPStr(name, p);
  tb::ParamText(p, nullptr, nullptr, nullptr);
  tb::NoteAlert(id, nullptr);
}

bool AnyEditorOrTextWin() { return FindWin(kEditorWinKind) != nullptr || FindWin(44) != nullptr; }

// Appends a record to pars (built aside) and gives the row its offset and description.
bool AppendFixedPar(LibEditRec* r, int16_t row, const char* name, int16_t type, double value, const char* descr) {
  char rec[300];
  // A string parameter is given an empty text to hold, the other types pass no text. The length
  // returned is what the record really takes, and it becomes the distance to the next record.
  const int32_t len = MakeParRecord(rec, sizeof rec, name, type, value, type == kParString ? "" : nullptr);
  if (len <= 0) return false;
  // The old size is the offset of the new record. Rows store offsets and not pointers, so they
  // stay right when pars moves while it grows.
  const int32_t at = tb::GetHandleSize(r->pars);
  tb::SetHandleSize(r->pars, at + len);
  if (tb::MemError() != tb::noErr) return false;
  std::memcpy(*r->pars + at, rec, static_cast<size_t>(len));
  r->rows[row].parOffset = at;
  std::snprintf(r->rows[row].descr, sizeof r->rows[row].descr, "%.31s", descr != nullptr ? descr : "");
  return true;
}

// Disposes of a record that has no window. DisposeEditor finds such a record through the pending
// pair, so the pair must be set to it first; the null window stands for the pending editor.
void DisposeBuild() {
  if (gEdBuild == nullptr) return;
  SetPendingEditor(gEdBuild, nullptr, 1);
  DisposeEditor(nullptr);
  gEdBuild = nullptr;
}

}  // namespace

int16_t PartKindOfFileKind(int16_t fileKind) {
  const EdFileKindRow* k = RowOfFileKind(fileKind);
  return k != nullptr ? k->partKind : 0;
}

int16_t EditorDialogOf(int16_t fileKind) {
  const EdFileKindRow* k = RowOfFileKind(fileKind);
  return k != nullptr ? k->dialog : 0;
}

bool IsLibPartKind(int16_t fileKind) { return RowOfFileKind(fileKind) != nullptr; }

int16_t FixedParCount(int16_t partKind) { return FixedParsOf(partKind).count; }

// Fills the rows from 2 on and leaves A and B alone. It appends to pars, so calling it twice on
// one record would double the fixed parameters. Kinds without fixed parameters succeed with
// nothing done.
bool AddFixedPars(LibEditRec* r) {
  if (r == nullptr) return false;
  const EdFileKindRow* k = RowOfPartKind(r->partKind);
  const EdFixedSet fixed = FixedParsOf(r->partKind);
  // A part kind outside the table has no description list to take texts from, which is acceptable
  // only as long as it has no fixed parameters either.
  if (k == nullptr) return fixed.count == 0;
  for (int16_t i = 0; i < fixed.count; ++i) {
    char descr[32] = "";
    GetShortIndStr(k->descList, fixed.pars[i].descr, descr);
    if (!AppendFixedPar(r, static_cast<int16_t>(2 + i), fixed.pars[i].name, fixed.pars[i].type, fixed.pars[i].value,
                        descr)) {
      return false;
    }
  }
  return true;
}

// Writes a zero length, formatted in the current unit settings, into the five 128-byte slots. A
// handle too small for 5 * 128 = 640 bytes is left untouched, as the slots are addressed without a
// further check.
void InitNominalTexts(LibEditRec* r) {
  if (r == nullptr || r->nominalTexts == nullptr ||
      tb::GetHandleSize(r->nominalTexts) < kEdNominalTexts * kEdNominalTextSize) {
    return;
  }
  char zero[64] = "";
  LengthToStr(false, zero, 0.0);
  for (int i = 0; i < kEdNominalTexts; ++i) {
    std::snprintf(*r->nominalTexts + i * kEdNominalTextSize, kEdNominalTextSize, "%s", zero);
  }
}

LibEditHdl BuildingEditorRec() { return gEdBuild; }
// Hands the record over: after this call the receiver must dispose of it, because DisposeBuild no
// longer knows it.
LibEditHdl TakeBuildingEditorRec() {
  LibEditHdl rec = gEdBuild;
  gEdBuild = nullptr;
  return rec;
}

// Searches the editor windows and the stand-alone script windows (kind 44) by file name, ignoring
// case. Unless quiet is set, a hit also shows the alert that names the part. An empty name matches
// nothing, so a window without a file name is not found by accident.
tb::WindowPtr FindOpenPartWin(const char* name, bool quiet) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  for (int32_t i = 0; i < CountWinList(); ++i) {
    tb::WindowPtr w = GetWinListWindow(i);
    const WinKind k = GetWinKind(w);
    if (k != kEditorWinKind && k != 44) continue;
    char fileName[32] = "";
    GetWinFileName(w, fileName, nullptr);
    if (!EqualStrNoCase(fileName, name)) continue;
    if (!quiet) NoteEdAlertName(kEdAlertOpen, name);
    return w;
  }
  return nullptr;
}

// Both results need room for 32 bytes. The title carries just the stem and the number, the file
// name carries the extension as well.
void NewUntitledName(int16_t fileKind, char* nameOut, char* titleOut) {
  char titleStem[256] = "", nameStem[256] = "";
  GetIndStr(titleStem, kEdUntitledList, 16);
  GetIndStr(nameStem, kEdUntitledList, 17);
  // Fallbacks for string lists that lack the item, so that an untitled part still gets a name.
  if (titleStem[0] == '\0') std::snprintf(titleStem, sizeof titleStem, "Untitled ");
  if (nameStem[0] == '\0') std::snprintf(nameStem, sizeof nameStem, "Untitled");
  char title[32] = "", name[32] = "";
  // The counter moves on even past a name that is in use, so a number is not offered again before
  // the counter is reset. The limit of 10000 tries makes sure the loop ends.
  for (int guard = 0; guard < 10000; ++guard) {
    ++gEdUntitled;
    std::snprintf(title, sizeof title, "%.20s%d", titleStem, static_cast<int>(gEdUntitled));
    std::snprintf(name, sizeof name, "%.20s%d", nameStem, static_cast<int>(gEdUntitled));
    if (FindOpenPartWin(name, true) == nullptr) break;
  }
  char ext[16] = "";
  GetFileKindExt(fileKind, ext);
  // The name is shortened to make room for the extension, not the other way round: with an
  // extension of 4 characters the name keeps at most 27, and both together stay within 31.
  std::snprintf(nameOut, 32, "%.*s%s", static_cast<int>(31 - std::min<size_t>(std::strlen(ext), 15)), name, ext);
  std::snprintf(titleOut, 32, "%s", title);
}

// Reads one section of a part file, or with tag 0 a whole plain text file, into *text. A refNum of
// 0 opens the file by spec and closes it again; any other reference stays open for the caller. A
// null *text is allocated here, so the caller must take the handle back afterwards. On failure
// after the file is open, the text is emptied and an alert names the file; a file that cannot be
// opened returns its error without an alert.
int16_t ReadPartSect(int16_t refNum, const tb::FSSpec* spec, uint32_t tag, uint8_t subIndex, tb::Handle* text,
                     LibSectDirEntry* entryOut) {
  if (entryOut != nullptr) *entryOut = LibSectDirEntry{};
  if (text == nullptr) return -1;
  int16_t ref = refNum;
  if (ref == 0) {
    if (spec == nullptr) return tb::paramErr;
    const tb::OSErr err = tb::HOpenDF(spec->vRefNum, spec->parID, spec->name, tb::fsRdPerm, &ref);
    if (err != tb::noErr) return err;
  }
  const std::string name = spec != nullptr ? FromEdPStr(spec->name) : std::string();
  int16_t item = 0;
  int16_t err = 0;
  int32_t offset = 0, length = 0;
  if (tag == 0) {
    err = tb::GetEOF(ref, &length);
    // Oversized files are refused before anything is allocated for them.
    if (err == 0 && length > kEdMaxTextSize) err = kLibPartBadFrame;
    if (err == 0) {
      // A leading document-name line, and a "!" line after it, are not part of the text.
      char start[256] = {};
      // Just the first 256 bytes are examined, so a document-name line that does not end within
      // them is kept as part of the text.
      int32_t n = std::min<int32_t>(length, 256);
      tb::SetFPos(ref, tb::fsFromStart, 0);
      err = tb::FSRead(ref, &n, start);
      static const char kDocLine[] = "! Document name: ";
      if (err == 0 && n > 0 && std::strncmp(start, kDocLine, sizeof kDocLine - 1) == 0) {
        const char* end = static_cast<const char*>(memmem(start, static_cast<size_t>(n), "\r\n", 2));
        if (end != nullptr) {
          int32_t skip = static_cast<int32_t>(end - start) + 2;
          // For "! Document name: X" the prefix takes 17 characters, X one and the line end two,
          // so skip is 20; a following "!" line adds 3, and the text starts at offset 23. The
          // length shrinks by the same amount, which keeps offset plus length at the end of the
          // file.
          if (skip + 3 <= n && std::strncmp(start + skip, "!\r\n", 3) == 0) skip += 3;
          offset = skip;
          length -= skip;
        }
      }
      if (err != 0) item = 8;
    } else {
      item = 8;
    }
  } else {
    // The request carries the tag and subindex in, and the header reader fills in the section's
    // offset and length.
    LibSectDirEntry req{};
    req.tag = tag;
    req.subIndex = subIndex;
    LibPartFileHeader header{};
    err = ReadLibPartHeader(ref, &header, 1, &req, true);
    // Item 6 is for a file whose header is damaged, cut short or refused, item 8 for the other
    // read errors.
    if (err == kLibPartBadFrame || err == kLibPartShort || err == kLibPartRefused) item = 6;
    else if (err != 0) item = 8;
    if (err == 0) {
      int32_t eof = 0;
      tb::GetEOF(ref, &eof);
      // The directory entry comes from the file, so it is checked against the real file size
      // before use. The length is compared with eof - offset, after offset is known to be within
      // the file, so the test cannot overflow as offset + length could.
      if (req.length < 0 || req.offset < 0 || req.offset > eof || req.length > eof - req.offset) {
        err = kLibPartBadFrame;
        item = 8;
      } else if (req.length > kEdMaxTextSize) {
        err = kLibPartBadFrame;
        item = 8;
      } else {
        offset = req.offset;
        length = req.length;
        if (entryOut != nullptr) *entryOut = req;
      }
    }
  }
  if (err == 0) {
    // An existing handle is resized and reused, which keeps handles that a record already holds
    // valid. The size is checked afterwards because resizing reports failure only indirectly.
    if (*text == nullptr) *text = tb::NewHandle(length);
    else tb::SetHandleSize(*text, length);
    if (*text == nullptr || tb::GetHandleSize(*text) != length) {
      err = kLibPartNoMemory;
      item = 7;
    }
  }
  if (err == 0 && length > 0) {
    err = tb::SetFPos(ref, tb::fsFromStart, offset);
    int32_t n = length;
    if (err == 0) err = tb::FSRead(ref, &n, **text);
    // A short read without an error code still counts as a failure, as the rest of the handle
    // would hold undefined bytes.
    if (err == 0 && n != length) err = tb::eofErr;
    if (err != 0) item = 8;
  }
  if (refNum == 0) tb::FSClose(ref);
  // Symbol, PROP and other data sections stay raw blocks; only the script and comment texts are
  // prepared for use as edit texts.
  const bool isText = tag == 0 || tag == kSect2DSC || tag == kSect3DSC || tag == kSectCTXT || tag == kSectPRSC ||
                      tag == kSectUISC || tag == kSectVLSC;
  if (err == 0 && isText && *text != nullptr) emu::MakeTEWHandle(*text);
  if (err != 0) {
    // Leaves an empty text rather than a half-filled one, so a caller that goes on does not use
    // partial data.
    if (*text != nullptr) tb::SetHandleSize(*text, 0);
    ErrorAlertFile(kEdAlertList, item != 0 ? item : 8, err, name.c_str());
  }
  return err;
}

// Builds a complete record for a new, still empty part of fileKind and leaves it in gEdBuild. Zero
// for the defaults kind, folder kind, type or creator means the value that belongs to fileKind.
// False means that nothing was kept; a failed small text handle is not a false result but is noted
// in gEdLoadResult, which the opener checks.
bool NewEditorRec(int16_t originKind, int16_t fileKind, int16_t defaultsKind, int16_t folderKind, uint32_t fileType,
                  uint32_t creator) {
  const EdFileKindRow* k = RowOfFileKind(fileKind);
  if (k == nullptr) return false;
  auto rec = reinterpret_cast<LibEditHdl>(tb::NewHandleClear(static_cast<tb::Size>(sizeof(LibEditRec))));
  if (rec == nullptr) {
    ErrorAlert(kEdAlertList, 7, tb::MemError());
    return false;
  }
  // The record is locked because r is used across many allocations, any of which could otherwise
  // move the block under the pointer.
  tb::HLock(reinterpret_cast<tb::Handle>(rec));
  LibEditRec* r = *rec;
  r->partFileKind = fileKind;
  r->originKind = originKind;
  r->partKind = k->partKind;
  r->defaultsKind = defaultsKind != 0 ? defaultsKind : k->partKind;
  r->folderKind = folderKind != 0 ? folderKind : fileKind;
  r->fileType = fileType != 0 ? fileType : k->type;
  r->creator = creator != 0 ? creator : kLibEdCreator;
  // parHeader holds the 96-byte list header followed by copies of the A and B records, 96 + 48 =
  // 144 bytes in all.
  ParListHeader head{};
  InitParListHeader(&head, k->partKind);
  std::memcpy(r->parHeader, &head, sizeof head);
  // A and B: 24-byte length records after the header.
  char ab[48] = {};
  // The two records are 24 bytes each, which fixes their offsets at 0 and 24. The copying code
  // further down relies on A and B taking exactly the first 48 bytes of pars.
  MakeParRecord(ab, 24, "A", 2, 1.0, nullptr);
  MakeParRecord(ab + 24, 24, "B", 2, 1.0, nullptr);
  std::memcpy(r->parHeader + 96, ab, sizeof ab);
  const int16_t fixedCount = FixedParCount(k->partKind);
  r->pars = tb::NewHandle(48);
  r->nominalTexts = tb::NewHandleClear(kEdNominalTexts * kEdNominalTextSize);
  bool ok = r->pars != nullptr && r->nominalTexts != nullptr;
  if (ok) {
    std::memcpy(*r->pars, ab, sizeof ab);
    for (ParRow& row : r->rows) row = ParRow{kParRowEmpty, 0, {}};
    r->rows[0].parOffset = 0;
    r->rows[1].parOffset = 24;
    const bool doorOrWindow = k->partKind == 1 || k->partKind == 2;
    GetShortIndStr(2050, 6, r->rows[0].descr);
    GetShortIndStr(2050, doorOrWindow ? 8 : 7, r->rows[1].descr);
    // The separator stands behind the fixed parameters and divides them from the part's own: row 2
    // for an object, 7 for a lamp (2 + 5), 19 for a room (2 + 17). It must be set before a part is
    // read, since CopyParsToEditor steps over this row.
    r->sepRow = static_cast<int16_t>(2 + fixedCount);
    r->rows[r->sepRow].parOffset = kParRowSeparator;
    ok = AddFixedPars(r);
    // The last fixed row, one before the separator. The separator is thus not shown until the part
    // has parameters of its own behind it.
    r->lastRow = static_cast<int16_t>(1 + fixedCount);
    InitNominalTexts(r);
  }
  if (ok) ok = InitLibPartHeader(&r->fileHeader, &r->sectDir, nullptr, k->partKind, 0) == 0;
  for (tb::Handle* h : {&r->script3D, &r->script2D, &r->scriptProp, &r->scriptUI, &r->scriptVL, &r->propSource,
                        &r->symbolData, &r->comment}) {
    *h = tb::NewHandle(0);
    if (*h == nullptr) gEdLoadResult = kEdLoadHandle;
  }
  // The block was cleared when allocated, so only the fields whose start value is not zero are set
  // from here on.
  r->view3DStale = 1;
  for (int16_t& f : r->symViewFlags) f = 1;
  r->view3DOption = EdView3DOptionDefault() ? 1 : 0;
  r->selRow = -1;
  tb::HUnlock(reinterpret_cast<tb::Handle>(rec));
  // A build that was left over is disposed of before the new one takes its place. From here on a
  // failure can go through DisposeBuild, which frees the handles together with the record.
  if (gEdBuild != nullptr) DisposeBuild();
  gEdBuild = rec;
  if (!ok) {
    ErrorAlert(kEdAlertList, 7, tb::MemError() != 0 ? tb::MemError() : kLibPartNoMemory);
    DisposeBuild();
    return false;
  }
  return true;
}

// Makes the record count and length in a PARD block agree with the records really there, by
// walking them from the end of the header. Later code copies recordLength bytes without further
// tests, so this has to run first.
void RecountParHeader(tb::Handle partData) {
  if (partData == nullptr) return;
  const int32_t size = tb::GetHandleSize(partData);
  if (size < kParListHeaderSize) return;
  ParListHeader h{};
  std::memcpy(&h, *partData, sizeof h);
  // The stated length is believed when it fits the block; otherwise the walk may use the whole
  // rest. With a block of 240 bytes and a 96-byte header, a stated 200 is too much, and the area
  // becomes 240 - 96 = 144 bytes.
  const int32_t areaEnd = h.recordLength > 0 && h.recordLength <= size - kParListHeaderSize
                              ? kParListHeaderSize + h.recordLength
                              : size;
  const char* records = *partData + kParListHeaderSize;
  const int32_t area = areaEnd - kParListHeaderSize;
  int32_t off = 0;
  int16_t count = 0;
  while (off < area) {
    const int32_t len = ParRecordLength(records, area, off);
    // A record without a valid length ends the walk; it and what follows it no longer count.
    if (len <= 0) break;
    off += len;
    ++count;
  }
  h.recordCount = count;
  h.recordLength = off;
  std::memcpy(*partData, &h, sizeof h);
}

namespace {

// A part's records appended behind a lamp's fixed ones: a record named by one of the lamp's letters
// C to G takes that letter with the first number 1 ... 64 that no record of the part has, so that
// the lamp's own letters stay unique. The records are rebuilt only where a name changes.
std::vector<char> RenameLampLetters(const std::vector<char>& part) {
  const int32_t size = static_cast<int32_t>(part.size());
  std::vector<std::string> names;
  for (int32_t off = 0; off < size;) {
    const int32_t len = ParRecordLength(part.data(), size, off);
    if (len <= 0) break;
    names.emplace_back(ParRecordName(part.data() + off));
    off += len;
  }
  auto taken = [&](const std::string& n) {
    for (const std::string& have : names) {
      if (CompareStrNoCase(have.c_str(), n.c_str()) == 0) return true;
    }
    return false;
  };
  std::vector<char> out;
  out.reserve(part.size() + 64);
  for (int32_t off = 0; off < size;) {
    const int32_t len = ParRecordLength(part.data(), size, off);
    if (len <= 0) break;
    const std::string name = ParRecordName(part.data() + off);
    // Only one-letter names can clash with the lamp's letters, and the test ignores case: "d"
    // counts as D. A and B lie outside the range and pass through unchanged, so the first two
    // records keep their size.
    const char letter = name.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))) : 0;
    std::string renamed;
    if (letter >= 'C' && letter <= 'G') {
      // A part with D and D1 gets D2 for its D. When all 64 numbers are taken, renamed stays empty
      // and the record is copied under its old name.
      for (int i = 1; i <= 64 && renamed.empty(); ++i) {
        char made[8];
        std::snprintf(made, sizeof made, "%c%d", letter, i);
        if (!taken(made)) renamed = made;
      }
    }
    if (renamed.empty()) {
      out.insert(out.end(), part.begin() + off, part.begin() + off + len);
    } else {
      int16_t type = 0;
      double value = 0;
      char text[kParTextMax + 1] = "";
      ReadParRecord(part.data(), size, off, &type, &value, nullptr, text);
      // The new name joins the list, so a second record with the same letter gets the next free
      // number.
      names.push_back(renamed);
      char made[kParTextMax * 2 + 64];
      const int32_t n = MakeParRecord(made, static_cast<int32_t>(sizeof made), renamed.c_str(), type, value,
                                      type == kParString ? text : nullptr);
      if (n > 0) {
        out.insert(out.end(), made, made + n);
      } else {
        // If the renamed record cannot be built, the old one is kept, so no parameter is lost.
        out.insert(out.end(), part.begin() + off, part.begin() + off + len);
      }
    }
    off += len;
  }
  return out;
}

}  // namespace

// Moves the records of a PARD block into the editor's pars and lays the list rows over them. With
// appendKind 0 the part's records replace those in pars; with 4 (lamp) or 6 (room) the fixed
// parameters stay and the part's own follow them. The block's header is corrected in place on the
// way. False comes from missing data, a block shorter than the header, or lack of memory.
bool CopyParsToEditor(tb::Handle partData, LibEditHdl rec, int16_t appendKind) {
  if (partData == nullptr || rec == nullptr) return false;
  const int32_t dataSize = tb::GetHandleSize(partData);
  if (dataSize < kParListHeaderSize) return false;
  RecountParHeader(partData);
  ParListHeader h{};
  std::memcpy(&h, *partData, sizeof h);
  // Works on a copy, so that renaming can change record sizes without touching the block, and the
  // descriptions can still be read from it at their original offsets.
  std::vector<char> part(*partData + kParListHeaderSize, *partData + kParListHeaderSize + h.recordLength);
  if (appendKind == 4) part = RenameLampLetters(part);
  const int32_t partLen = static_cast<int32_t>(part.size());
  // The descriptions, one string per record, walked inside the block.
  std::vector<std::string> descs;
  if (h.descLength > 0 && h.descOffset >= kParListHeaderSize && h.descOffset <= dataSize &&
      h.descLength <= dataSize - h.descOffset) {
    const char* p = *partData + h.descOffset;
    int32_t at = 0;
    while (at < h.descLength && static_cast<int32_t>(descs.size()) < h.recordCount) {
      const char* s = p + at;
      const size_t n = strnlen(s, static_cast<size_t>(h.descLength - at));
      // A text that runs to the end of the block without a terminator is dropped. From the 5 bytes
      // "ab", 0, "cd" only "ab" is taken: "cd" starts at 3, and 3 + 2 reaches the length of 5.
      if (at + static_cast<int32_t>(n) >= h.descLength) break;  // not terminated inside the block
      descs.emplace_back(s, n);
      at += static_cast<int32_t>(n) + 1;
    }
  }
  LibEditRec* r = *rec;
  const int32_t have = tb::GetHandleSize(r->pars);
  // The part's A and B are not appended a second time, hence the 48 bytes less. With 168 bytes of
  // fixed records and 96 bytes from the part, 168 + 96 - 48 = 216 are needed.
  const int32_t need = appendKind != 0 ? have + partLen - 48 : partLen;
  if (have >= need) {
    // The same layout: only the values.
    int32_t a = 0, b = 0;
    while (a < have && b < partLen) {
      const int32_t la = ParRecordLength(*r->pars, have, a);
      const int32_t lb = ParRecordLength(part.data(), partLen, b);
      if (la <= 0 || lb <= 0) break;
      // The value sits in the 8 bytes from offset 8 of a record; names, types, row offsets and
      // descriptions are left as the new record had them. The walk stops at the end of the shorter
      // side.
      std::memcpy(*r->pars + a + 8, part.data() + b + 8, 8);
      a += la;
      b += lb;
    }
    return true;
  }
  tb::SetHandleSize(r->pars, need);
  // Fetched again because growing pars may have moved the record, which is not locked here.
  r = *rec;
  if (tb::MemError() != tb::noErr || tb::GetHandleSize(r->pars) != need) {
    gEdLoadResult = kEdLoadRead;
    return false;
  }
  if (appendKind != 0) {
    if (partLen >= 48) {
      // When appending, the part's A and B give just their values to the A and B already in pars.
      // The rest of the part, from byte 48 on, goes behind the existing records.
      std::memcpy(*r->pars + 8, part.data() + 8, 8);
      std::memcpy(*r->pars + 24 + 8, part.data() + 24 + 8, 8);
    }
    std::memcpy(*r->pars + have, part.data() + 48, static_cast<size_t>(std::max(0, partLen - 48)));
  } else {
    std::memcpy(*r->pars, part.data(), static_cast<size_t>(partLen));
  }
  // Only the offsets are cleared. The descriptions of the fixed rows must survive, because they
  // are not taken from the part below.
  for (int16_t i = 0; i < kEdRowCount; ++i) {
    if (i != r->sepRow) r->rows[i].parOffset = kParRowEmpty;
  }
  int32_t off = 0;
  int16_t row = 0;
  // Records and rows go in step except at the separator, which takes a row but no record. For a
  // lamp the separator is row 7, so records 0 to 6 get rows 0 to 6 and record 7 gets row 8.
  while (off < need && row < kEdRowCount) {
    if (row == r->sepRow) {
      ++row;
      continue;
    }
    const int32_t len = ParRecordLength(*r->pars, need, off);
    if (len <= 0) break;
    r->rows[row].parOffset = off;
    off += len;
    ++row;
  }
  if (off < need) {
    // Records the rows cannot hold are cut off, so that every record has its row.
    tb::SetHandleSize(r->pars, off);
  }
  // Aligns the part's descriptions with its records. For a lamp the part's A and B fall on rows 5
  // and 6, the separator at 7 is stepped over, and the third text lands on row 8, where the third
  // record is. For a room, 17 and 18 lead past 19 to row 20 in the same way.
  int16_t first = appendKind == 4 ? 5 : appendKind == 6 ? 17 : 0;
  row = first;
  for (const std::string& d : descs) {
    if (row == r->sepRow) ++row;
    if (row >= kEdRowCount) break;
    // Rows before the separator keep the program's own descriptions, whatever the file says; their
    // texts are merely counted off.
    if (row > r->sepRow) std::snprintf(r->rows[row].descr, sizeof r->rows[row].descr, "%.31s", d.c_str());
    ++row;
  }
  return true;
}

// Reads the directory, scripts, comment, PROP data and preview of the record's partFile, so
// partFile must be set before. The first section that fails ends the reading and makes the whole
// load fail; what was read up to then stays in the record and is freed with it.
bool ReadEditorSects(LibEditHdl rec) {
  LibEditRec* r = *rec;
  // A copy, because its address is passed on while the allocations below may move the record.
  const tb::FSSpec spec = r->partFile;
  int16_t ref = 0;
  if (tb::HOpenDF(spec.vRefNum, spec.parID, spec.name, tb::fsRdPerm, &ref) != tb::noErr) {
    gEdLoadResult = kEdLoadRead;
    return false;
  }
  tb::Handle dir = nullptr;
  LibPartFileHeader header{};
  // The new directory replaces the empty one from NewEditorRec. If it cannot be read, the old
  // header and directory stay.
  if (ReadLibSectDirCopy(ref, &header, &dir) == 0 && dir != nullptr) {
    r = *rec;
    if (r->sectDir != nullptr) tb::DisposeHandle(r->sectDir);
    r->sectDir = dir;
    r->fileHeader = header;
  }
  const int16_t kind = (*rec)->partKind;
  const bool special = IsPropScriptKind(kind);
  struct Want {
    uint32_t tag;
    tb::Handle LibEditRec::*slot;
    bool skip;
  };
  // A room has no 3D script, and the property script kinds 8 to 12 read just their property
  // script, PROP data and comment. The skipped slots keep their empty handles from NewEditorRec.
  const Want wants[] = {
      {kSect3DSC, &LibEditRec::script3D, kind == 6 || special}, {kSect2DSC, &LibEditRec::script2D, special},
      {kSectPRSC, &LibEditRec::scriptProp, false},              {kSectUISC, &LibEditRec::scriptUI, special},
      {kSectVLSC, &LibEditRec::scriptVL, special},              {kSectPROP, &LibEditRec::propSource, false},
      {kSectCTXT, &LibEditRec::comment, false},
  };
  bool ok = true;
  for (const Want& w : wants) {
    if (w.skip) continue;
    // The handle goes through a local variable: the address of the field itself would point into a
    // block that may move during the read. It is stored back because ReadPartSect may have made a
    // new handle.
    tb::Handle h = (*rec)->*w.slot;
    if (ReadPartSect(ref, &spec, w.tag, 0, &h, nullptr) != 0) {
      ok = false;
      break;
    }
    (*rec)->*w.slot = h;
  }
  if (ok && !special) {
    tb::Handle pict = ReadLibPartPreview(ref, nullptr);
      if (pict != nullptr) (*rec)->previewPict = pict;
  }
  tb::FSClose(ref);
  r = *rec;
  // The tags stand in the order of EdScriptFlag, as the loop index serves for both. A script
  // without a directory entry keeps its flag at 0.
  const uint32_t flagTags[kEdScriptFlagCount] = {kSect2DSC, kSect3DSC, kSectPRSC, kSectUISC, kSectVLSC};
  for (int i = 0; i < kEdScriptFlagCount; ++i) {
    LibSectDirEntry e{};
    if (r->sectDir != nullptr && FindLibSect(flagTags[i], 0, r->sectDir, &e)) r->scriptFlags[i] = e.flags;
  }
  if (!ok) gEdLoadResult = kEdLoadRead;
  return ok;
}

namespace {

// The five nominal-size texts of a door or window from its PARD data: the value texts of its block
// where they are given (walked string by string inside the block), else the header's values as
// lengths in the current unit.
void NominalTextsFromPart(tb::Handle partData, LibEditHdl rec) {
  LibEditRec* r = *rec;
  if (r->nominalTexts == nullptr || partData == nullptr) return;
  const int32_t size = tb::GetHandleSize(partData);
  if (size < kParListHeaderSize) return;
  ParListHeader h{};
  std::memcpy(&h, *partData, sizeof h);
  // The order ties each text slot to its header value: nominal0 belongs to the first text,
  // nominal[0] to nominal[3] to the other four.
  const double values[kEdNominalTexts] = {h.nominal0, h.nominal[0], h.nominal[1], h.nominal[2], h.nominal[3]};
  std::vector<std::string> texts;
  if (h.nomTextLength > 0 && h.nomTextOffset >= kParListHeaderSize && h.nomTextOffset <= size &&
      h.nomTextLength <= size - h.nomTextOffset) {
    const char* p = *partData + h.nomTextOffset;
    int32_t at = 0;
    while (at < h.nomTextLength && static_cast<int32_t>(texts.size()) < kEdNominalTexts) {
      const size_t n = strnlen(p + at, static_cast<size_t>(h.nomTextLength - at));
      if (at + static_cast<int32_t>(n) >= h.nomTextLength) break;
      texts.emplace_back(p + at, n);
      at += static_cast<int32_t>(n) + 1;
    }
  }
  for (int i = 0; i < kEdNominalTexts; ++i) {
    char buf[300] = "";
    // Each slot decides for itself. An empty or overlong text falls back to the formatted number,
    // so a part with two given texts shows those two and three formatted values.
    if (i < static_cast<int>(texts.size()) && !texts[i].empty() && texts[i].size() < 256) {
      std::snprintf(buf, sizeof buf, "%s", texts[i].c_str());
    } else {
      LengthToStr(false, buf, values[i]);
    }
    std::snprintf(*(*rec)->nominalTexts + i * kEdNominalTextSize, kEdNominalTextSize, "%.127s", buf);
  }
}

}  // namespace

namespace {

bool IsOpeningFileKind(int16_t fileKind) { return fileKind == 23 || fileKind == 24; }

// A lamp's parameters kept by a part of another kind: its whole-number types 5 and 7 become plain
// whole numbers (0), its colour components (6) real numbers (4).
void ConvertLampParTypes(tb::Handle pars) {
  if (pars == nullptr) return;
  const int32_t size = tb::GetHandleSize(pars);
  for (int32_t off = 0; off < size;) {
    const int32_t len = ParRecordLength(*pars, size, off);
    if (len <= 0) break;
    char* type = *pars + off + 4;
    int16_t t = 0;
    std::memcpy(&t, type, sizeof t);
    if (t == 5 || t == 7 || t == 6) {
      t = t == 6 ? 4 : 0;
      std::memcpy(type, &t, sizeof t);
    }
    off += len;
  }
}

// What a part opened as another kind than its own changes: a lamp's types; the nominal sizes of
// kinds that have none; a door made a window (or a window a door) takes its new kind's default
// height as B and keeps A.
void AdaptPartToKind(LibEditHdl rec) {
  LibEditRec* r = *rec;
  const int16_t from = r->originKind;
  const int16_t to = r->partFileKind;
  if (from == 25) ConvertLampParTypes(r->pars);
  r = *rec;
  // The nominal values live in the header copy, which goes back as a block after the change; A and
  // B behind the header are not touched.
  if (!IsOpeningFileKind(to)) {
    ParListHeader h{};
    std::memcpy(&h, r->parHeader, sizeof h);
    h.nominal[0] = h.nominal[1] = h.nominal[2] = h.nominal[3] = 0;
    h.nominal0 = 0;
    std::memcpy(r->parHeader, &h, sizeof h);
  } else if (IsOpeningFileKind(from)) {
    OpeningSettings def{};
    // Row 1 is B. It is looked up by its row offset and changed in pars, and only if the kind has
    // a default record to take the height from.
    const int32_t bAt = r->rows[1].parOffset;
    if (bAt >= 0 && GetLibDefault(to == 23 ? 1 : 2, nullptr, nullptr, &def)) {
      int32_t size = tb::GetHandleSize(r->pars);
      SetParRecord(r->pars, &size, bAt, def.height, nullptr, true);
    }
  }
}

}  // namespace

// Fills the record from its partFile in a fixed order: header and parameters, symbol, adaptation
// to another kind, batch descriptions, then the sections. A false result always leaves a failure
// code in gEdLoadResult.
bool LoadPartIntoRec(LibEditHdl rec) {
  LibEditRec* r = *rec;
  // The kind to read with: a lamp's file as a lamp; a file of another kind opened as a lamp or a
  // room as an object, its records then appended behind the fixed parameters of the record's kind.
  const bool asOther = IsLibPartKind(r->originKind) && r->originKind != r->partFileKind;
  int16_t readKind = r->partKind;
  int16_t appendKind = 0;
  if (asOther && r->originKind == 25) {
    readKind = 4;
  } else if (asOther && (r->partKind == 4 || r->partKind == 6)) {
    readKind = 3;
    appendKind = r->partKind;
  }
  tb::Handle symbol = tb::NewHandle(0);
  tb::Handle params = tb::NewHandle(0);
  if (symbol == nullptr || params == nullptr) {
    if (symbol != nullptr) tb::DisposeHandle(symbol);
    if (params != nullptr) tb::DisposeHandle(params);
    gEdLoadResult = kEdLoadRead;
    return false;
  }
  const std::string fileName = FromEdPStr(r->partFile.name);
  const int16_t err = ReadLibPartSections(readKind, symbol, params, nullptr, fileName.c_str(), r->partFile.vRefNum,
                                          r->partFile.parID, nullptr, nullptr);
  bool ok = err == 0 && tb::GetHandleSize(params) >= kParListHeaderSize;
  if (ok) {
    r = *rec;
    // The first 144 bytes of the block are the header with A and B. A shorter block leaves zeros
    // behind it, because the area is cleared first.
    const int32_t n = std::min<int32_t>(tb::GetHandleSize(params), kEdParHeaderSize);
    std::memset(r->parHeader, 0, sizeof r->parHeader);
    std::memcpy(r->parHeader, *params, static_cast<size_t>(n));
    ok = CopyParsToEditor(params, rec, appendKind);
    const int16_t from = asOther ? (*rec)->originKind : (*rec)->partFileKind;
    // Nominal texts are taken over when both the file and the editor are a door or a window;
    // otherwise the zero texts from NewEditorRec stand.
    if (ok && IsOpeningFileKind(from) && IsOpeningFileKind((*rec)->partFileKind)) NominalTextsFromPart(params, rec);
  }
  if (ok) {
    r = *rec;
    // The record takes ownership of the handle read above, and symbol is set to null so that the
    // cleanup below does not free it.
    if (r->symbolData != nullptr) tb::DisposeHandle(r->symbolData);
    r->symbolData = symbol;
    symbol = nullptr;
    int16_t last = -1;
    // The separator's offset is negative and does not count, but it lies inside the range as soon
    // as a row behind it is filled.
    for (int16_t i = 0; i < kEdRowCount; ++i) {
      if (r->rows[i].parOffset >= 0) last = i;
    }
    r->lastRow = last;
    if (asOther) AdaptPartToKind(rec);
    // A batch run writes the part's parameter descriptions to its list file, or reads them back from
    // its list (the run then saves the part).
    const EdBatchSettings& batch = EdBatch();
    if (batch.active && batch.listMode == 1) ExportParDescs(rec, batch.listRef);
    if (batch.active && batch.listMode == 2) ImportParDescs(rec, batch.listText);
    ok = ReadEditorSects(rec);
  }
  if (symbol != nullptr) tb::DisposeHandle(symbol);
  tb::DisposeHandle(params);
  // Keeps a more exact code that was set deeper down and supplies a general one when there was
  // none.
  if (!ok && gEdLoadResult == kEdLoadOK) gEdLoadResult = kEdLoadRead;
  return ok;
}

// Fills the record in gEdBuild by one of three ways, chosen by originKind: a library part, a plain
// script text that becomes the 3D script, or an import through the hook.
bool LoadFileIntoEditor(const tb::FSSpec* spec) {
  LibEditHdl rec = gEdBuild;
  if (rec == nullptr || spec == nullptr) return false;
  if (IsLibPartKind((*rec)->originKind)) {
    (*rec)->partFile = *spec;
    if (!LoadPartIntoRec(rec)) return false;
    // Opened as another kind: the editor works on a copy in the temporary folder until it is saved.
    if ((*rec)->originKind != (*rec)->partFileKind && !MakeTmpSymFile(rec, false)) {
      gEdLoadResult = kEdLoadText;
      return false;
    }
    return true;
  }
  if ((*rec)->originKind == 28) {
    tb::Handle text = (*rec)->script3D;
    if (ReadPartSect(0, spec, 0, 0, &text, nullptr) != 0) {
      gEdLoadResult = kEdLoadText;
      return false;
    }
    (*rec)->script3D = text;
    return true;
  }
  const LibEditHooks& hooks = GetLibEditHooks();
  const int16_t result = hooks.importIntoEditor != nullptr ? hooks.importIntoEditor(rec, spec, (*rec)->originKind)
                                                           : static_cast<int16_t>(kEdLoadHandle);
  if (result != kEdLoadOK) {
    // An answer outside the known codes is turned into the general failure, so the stored value is
    // a valid EdLoadResult. A program without the import hook ends up with the same code.
    gEdLoadResult = result >= kEdLoadRead && result <= kEdLoadText ? static_cast<EdLoadResult>(result) : kEdLoadHandle;
    return false;
  }
  return true;
}

// Needs the current editor's window with its dialog items, and lastRow, which sets the number of
// list rows. The port is restored because making the list requires the editor's port.
bool BuildParList() {
  LibEditRec* r = OpenerRec();
  tb::WindowPtr w = CurEdWin();
  if (r == nullptr || w == nullptr) return false;
  tb::Rect box{};
  tb::GetDialogItem(w, kEdListItem, nullptr, nullptr, &box);
  r->listRect = box;
  // The 15 pixels on the right are left for the vertical scroll bar, which a list draws outside
  // its view rectangle.
  const tb::Rect view{box.top, box.left, box.bottom, static_cast<int16_t>(box.right - 15)};
  const tb::ListBounds bounds{0, 0, static_cast<int16_t>(r->lastRow + 1), 1};
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(w);
  // The list starts with drawing off, so filling in the values does not flicker; drawing goes on
  // after they are set.
  tb::ListHandle list = tb::LNew(&view, &bounds, tb::Point{kEdCellHeight, kEdCellWidth}, 3, w, tb::kFalse, tb::kFalse,
                                 tb::kFalse, tb::kTrue);
  tb::SetPort(saved);
  if (list == nullptr) return false;
  (*list)->selFlags = tb::lOnlyOne;
  r = OpenerRec();
  r->parListH = list;
  RedrawParValues(true);
  tb::LSetDrawingMode(tb::kTrue, list);
  return true;
}

namespace {

// Opens a text subwindow of the current editor over its text (the window reads it through
// GetEdScriptText) and shows it when asked.
void OpenTextSubWin(int16_t kind, tb::Handle LibEditRec::*slot, bool newPart) {
  LibEditRec* r = OpenerRec();
  tb::WindowPtr editor = CurEdWin();
  if (r == nullptr || editor == nullptr || r->*slot == nullptr) return;
  char fileName[32] = "", title[32] = "";
  GetWinFileName(editor, fileName, title);
  tb::WindowPtr w = OpenWinOfKind(fileName, title[0] != '\0' ? title : fileName, kind, editor);
  if (w == nullptr) return;
  // A window without a text document would be useless as a script window, so it is removed before
  // it enters the editor's slot.
  if (GetTextDoc(w) == nullptr) {
    DisposeWin(w);
    return;
  }
  SetWinDocKind(w, GetWinDocKind(editor));
  SetEdSubWin(editor, kind, w);
  r = OpenerRec();
  const bool show = GetEdSubWinPref(kind) && (newPart || tb::GetHandleSize(r->*slot) > 0);
  if (show) ShowHideWin(w, true);
}

}  // namespace

// Converted PROP data are joined to the script before the window takes the text, as the window
// would not notice a later change. The source is then emptied, so opening the window again does
// not append the same text twice.
void OpenPropScriptWin() {
  LibEditRec* r = OpenerRec();
  if (r == nullptr || r->scriptProp == nullptr) return;
  // The part's PROP data become property script text appended to the script.
  if (r->propSource != nullptr && tb::GetHandleSize(r->propSource) > 0) {
    const int32_t add = tb::GetHandleSize(r->propSource);
    const int32_t had = tb::GetHandleSize(r->scriptProp);
    tb::SetHandleSize(r->scriptProp, had + add);
    r = OpenerRec();
    if (tb::MemError() == tb::noErr) std::memcpy(*r->scriptProp + had, *r->propSource, static_cast<size_t>(add));
    tb::SetHandleSize(r->propSource, 0);
  }
  OpenTextSubWin(47, &LibEditRec::scriptProp, OpenerRec()->originKind == -1);
}

void OpenCommentWin() { OpenTextSubWin(49, &LibEditRec::comment, OpenerRec() != nullptr && OpenerRec()->originKind == -1); }

void Open2DScriptWin() {
  LibEditRec* r = OpenerRec();
  if (r == nullptr || IsPropScriptKind(r->partKind)) return;
  OpenTextSubWin(45, &LibEditRec::script2D, r->originKind == -1);
}

// Rooms are excluded here just as in ReadEditorSects, where their 3D script is not read.
void Open3DScriptWin() {
  LibEditRec* r = OpenerRec();
  if (r == nullptr || r->partKind == 6 || IsPropScriptKind(r->partKind)) return;
  OpenTextSubWin(46, &LibEditRec::script3D, r->originKind == -1);
}

void OpenUIScriptWins() {
  LibEditRec* r = OpenerRec();
  if (r == nullptr || IsPropScriptKind(r->partKind)) return;
  OpenTextSubWin(48, &LibEditRec::scriptUI, r->originKind == -1);
  // The record is fetched anew for the origin, since opening the first window may have moved it.
  OpenTextSubWin(51, &LibEditRec::scriptVL, OpenerRec()->originKind == -1);
}

void OpenPictureWin() {
  LibEditRec* r = OpenerRec();
  tb::WindowPtr editor = CurEdWin();
  if (r == nullptr || editor == nullptr || IsPropScriptKind(r->partKind)) return;
  // The window takes the picture: the slot is cleared either way (a picture too short to hold a
  // header is dropped; a window that cannot be made disposes of the picture).
  tb::Handle picture = r->previewPict;
  r->previewPict = nullptr;
  if (picture != nullptr && tb::GetHandleSize(picture) <= 8) {
    tb::DisposeHandle(picture);
    picture = nullptr;
  }
  char fileName[32] = "", title[32] = "";
  GetWinFileName(editor, fileName, title);
  tb::WindowPtr w = OpenPreviewWin(fileName, title[0] != '\0' ? title : fileName, reinterpret_cast<tb::PicHandle>(picture),
                                   editor);
  if (w == nullptr) return;
  SetWinDocKind(w, GetWinDocKind(editor));
  SetEdSubWin(editor, 31, w);
  // After the window has taken the picture, picture is used just to tell whether there was one. An
  // empty picture window is made but not shown.
  if (GetEdSubWinPref(31) && picture != nullptr) ShowHideWin(w, true);
}

// Turns the record in gEdBuild into a working editor; a null spec means a new part. On a failure
// before the window takes the record, gEdBuild stays set; on a later one it is null and the window
// is current. The caller tells by this what it has to dispose of.
void BuildEditorWin(const tb::FSSpec* spec) {
  LibEditHdl rec = gEdBuild;
  if (rec == nullptr) return;
  // The loading code and the window code may ask for the current editor before there is a window;
  // the pending pair answers for it.
  SetPendingEditor(rec, nullptr, 1);
  char fileName[32] = "", title[32] = "";
  const int16_t origin = (*rec)->originKind;
  const int16_t fileKind = (*rec)->partFileKind;
  if (spec != nullptr) {
    if (!LoadFileIntoEditor(spec)) return;
    // What was imported, or opened as another kind, does not get the name of its source, because
    // the editor's content is not what that file holds. A door file opened as a window thus
    // becomes an untitled window part.
    if (origin == 28 || !IsLibPartKind(origin) || origin != fileKind) {
      NewUntitledName(fileKind, fileName, title);
    } else {
      const std::string n = FromEdPStr(spec->name);
      std::snprintf(fileName, sizeof fileName, "%.31s", n.c_str());
      std::snprintf(title, sizeof title, "%.31s", n.c_str());
    }
  } else {
    NewUntitledName(fileKind, fileName, title);
  }
  tb::WindowPtr w = OpenTemplateWin(EditorDialogOf(fileKind), fileName, title, kEditorWinKind, 0, nullptr, fileKind,
                                    nullptr);
  if (w == nullptr) {
    gEdLoadResult = kEdLoadNoWindow;
    return;
  }
  // The handover: the window owns the record from here on. The pending pair and gEdBuild must both
  // be dropped before the window becomes current, so that the record has one owner.
  SetWinData(w, reinterpret_cast<tb::Handle>(rec));
  ClearPendingEditor();
  gEdBuild = nullptr;
  MakeEditorCurrent(w, rec);
  SetWinDocKind(w, fileKind);
  // Only a part opened as its own kind is tied to its file; the others keep their untitled name
  // without a file place.
  if (spec != nullptr && origin == fileKind) {
    SetWinDocTitle(w, fileName, title);
    UpdWinDocSpec(w, false);
  }
  // The column titles.
  for (int16_t i = 1; i <= 4; ++i) {
    char t[256] = "";
    if (!GetIndStr(t, kEdColumnTitles, i)) continue;
    tb::Handle item = nullptr;
    int16_t type = 0;
    tb::Rect box{};
    // The four column titles are the dialog items 6 to 9 (5 + i).
    tb::GetDialogItem(w, static_cast<int16_t>(5 + i), &type, &item, &box);
    if (item != nullptr) {
      unsigned char p[256];
      ToEdPStr(t, p);
      tb::SetDialogItemText(item, p);
    }
  }
  RedrawParValues(false);
  if (!BuildParList()) {
    gEdLoadResult = kEdLoadNoWindow;
    return;
  }
  InitEdDialog();
  ShowHideWin(w, true);
  ActivateWin(w, true);
  // The window has to be current and the list built before this point, since the opening routines
  // work on the current editor. The property script comes for all kinds, the windows below are
  // left out for kinds 8 to 12.
  OpenPropScriptWin();
  Open2DSymbolWin();
  OpenCommentWin();
  if (!IsPropScriptKind((*rec)->partKind)) {
    Open2DScriptWin();
    Open3DScriptWin();
    OpenUIScriptWins();
    OpenPictureWin();
  }
  // An imported or converted part exists in its new form only in the editor, so it counts as
  // changed from the start. New parts (-1) do not.
  if (origin != -1 && origin != fileKind) SetWinChanged(w, true);
  // The editor in front of its subwindows.
  ActivateWin(w, true);
  // Elements the symbol window hides would otherwise go unnoticed (and be saved with the part).
  if (!EdBatch().active && SymbolOnHiddenLayer()) tb::NoteAlert(kEdAlertHiddenSymbol, nullptr);
}

// Opens a stand-alone script window: a negative kind gives a new empty text, 28 reads the file as
// it is, and another kind is turned into one text through the hook. A null result is not always a
// failure: a batch run writes the text to its list and opens no window.
tb::WindowPtr OpenPartAsText(const tb::FSSpec* spec, int16_t fileKind) {
  tb::Handle text = tb::NewHandle(0);
  if (text == nullptr) return nullptr;
  char fileName[32] = "", title[32] = "";
  if (fileKind < 0 || spec == nullptr) {
    NewUntitledName(28, fileName, title);
  } else if (fileKind == 28) {
    if (ReadPartSect(0, spec, 0, 0, &text, nullptr) != 0) {
      tb::DisposeHandle(text);
      return nullptr;
    }
    const std::string n = FromEdPStr(spec->name);
    std::snprintf(fileName, sizeof fileName, "%.31s", n.c_str());
    std::snprintf(title, sizeof title, "%.31s", n.c_str());
  } else {
    const LibEditHooks& hooks = GetLibEditHooks();
    // The hook supplies a handle of its own, so the empty one is released first and would
    // otherwise be lost.
    tb::DisposeHandle(text);
    text = nullptr;
    if (hooks.partToQZLText == nullptr || !hooks.partToQZLText(spec, &text) || text == nullptr) {
      tb::SysBeep(1);
      return nullptr;
    }
    const std::string n = FromEdPStr(spec->name);
    std::snprintf(fileName, sizeof fileName, "%.31s", n.c_str());
    std::snprintf(title, sizeof title, "%.31s", n.c_str());
  }
  // A batch run that lists the parts' scripts writes the text to its list file; no window opens.
  if (const EdBatchSettings& batch = EdBatch(); batch.active && batch.scriptList) {
    WriteBatchText(batch.listRef, title, fileName, text);
    tb::DisposeHandle(text);
    return nullptr;
  }
  // The window fetches its text while it is being made, so the text has to be pending before the
  // window is opened.
  SetPendingScriptText(text);
  tb::WindowPtr w = OpenWinOfKind(fileName, title, 44, nullptr);
  if (w == nullptr) {
    SetPendingScriptText(nullptr);
    return nullptr;
  }
  if (spec != nullptr && fileKind == 28) {
    SetWinDocKind(w, 28);
  }
  ActivateWin(w, true);
  return w;
}

// With quiet set, the part is found by name and kind without a dialog; otherwise the dialog gives
// the file and two kinds, the file's (fileKind) and the one to open it as (chosenKind). The result
// is an editor window, a script window, or nothing.
void OpenLibPartInEditor(const char* name, int16_t fileKind, bool quiet) {
  if (!AnyEditorOrTextWin()) gEdUntitled = 0;
  SaveAsBinary3D() = false;
  tb::FSSpec spec{};
  bool haveFile = false;
  int16_t chosenKind = fileKind;
  if (quiet) {
    if (name == nullptr || name[0] == '\0') return;
    // The inner false makes the search show its alert: quiet here suppresses the dialog, not the
    // message that the part is open already.
    if (tb::WindowPtr open = FindOpenPartWin(name, false)) {
      ActivateWin(open, true);
      return;
    }
    int16_t ref = 0;
    if (MakeFileRef(fileKind, name, &ref) != 0) {
      ErrorAlertFile(kEdAlertList, 8, tb::fnfErr, name);
      return;
    }
    FileRefToSpec(ref, &spec);
    FreeFileRef(&ref);
    haveFile = true;
  } else {
    // The offer used when no hook lists the add-on kinds; a list from the hook replaces it as a
    // whole.
    static const int16_t kPartKinds[] = {22, 23, 24, 25, 26, 27, 28, 70, 71, 72, 73, 74};
    const int16_t* kinds = kPartKinds;
    int16_t kindCount = static_cast<int16_t>(sizeof kPartKinds / sizeof kPartKinds[0]);
    const LibEditHooks& hooks = GetLibEditHooks();
    const int16_t* listed = nullptr;
    int16_t listedCount = 0;
    if (hooks.openPartKinds != nullptr && hooks.openPartKinds(&listed, &listedCount) && listed != nullptr &&
        listedCount > 0) {
      kinds = listed;
      kindCount = listedCount;
    }
    // The last pair: a library part kind opens as itself, any other as the kind it was opened as.
    int16_t ref = 0, kind = gEdLastOpenKind;
    int16_t asKind = IsLibPartKind(gEdLastOpenKind) || gEdLastOpenKind == 28 ? gEdLastOpenKind : gEdLastAsKind;
    if (!GetFileOrNewDlg(kindCount, kinds, &kind, &ref, &asKind)) return;
    chosenKind = asKind;
    fileKind = kind;
    if (kind == -1) {
      // New: an untitled part of the option kind (a QZL text for the script kind).
      gEdLastOpenKind = gEdLastAsKind = asKind;
    } else {
      gEdLastOpenKind = kind;
      gEdLastAsKind = asKind;
      FileRefToSpec(ref, &spec);
      FreeFileRef(&ref);
      haveFile = true;
      const std::string n = FromEdPStr(spec.name);
      // The check for an open window applies when the file opens as its own kind. Opened as
      // another kind it becomes a separate untitled part and cannot collide with the open one.
      if (kind == asKind) {
        if (tb::WindowPtr open = FindOpenPartWin(n.c_str(), false)) {
          ActivateWin(open, true);
          return;
        }
      }
    }
  }
  // A batch run that lists the parts' scripts opens each part as its text.
  if (haveFile && EdBatch().active && EdBatch().scriptList) chosenKind = 28;
  if (chosenKind == 28) {
    // A library part file opened as a QZL text shows its scripts strung together.
    int16_t textKind = haveFile ? 28 : -1;
    LibPartFileHeader header{};
    // If the header can be read, the part's own kind sends it through the text conversion; if not,
    // the file is taken for a plain script text and read as it is.
    if (haveFile && ReadLibPartHeaderAt(spec.vRefNum, spec.parID, spec.name, &header) == 0) {
      if (const EdFileKindRow* own = RowOfPartKind(TypeCodeToLibKind(header.kindCode))) textKind = own->fileKind;
    }
    OpenPartAsText(haveFile ? &spec : nullptr, textKind);
    return;
  }
  // A file of an add-on's kind is imported into a new part of the kind chosen (an object unless a
  // part kind was chosen).
  const LibEditHooks& importHooks = GetLibEditHooks();
  const bool imported = haveFile && !IsLibPartKind(fileKind) && importHooks.isAddOnFileKind != nullptr &&
                        importHooks.isAddOnFileKind(fileKind);
  if (imported && !IsLibPartKind(chosenKind)) chosenKind = 22;
  if (!IsLibPartKind(chosenKind)) {
    tb::SysBeep(1);
    return;
  }
  gEdLoadResult = kEdLoadOK;
  // A part file whose header names another part kind than the one chosen opens as that kind: its
  // own kind is the editor's origin.
  int16_t originKind = fileKind;
  int16_t defaultsId = 0, formerKind = 0;
  uint32_t fileType = 0, creator = 0;
  if (haveFile && !imported) {
    SniffPartFileKind(&spec, &originKind, chosenKind, &defaultsId, &formerKind, &fileType, &creator);
  }
  if (!NewEditorRec(haveFile ? originKind : -1, chosenKind, defaultsId, formerKind, fileType, creator)) return;
  BuildEditorWin(haveFile ? &spec : nullptr);
  // Either sign means failure: a code noted on the way, or a record that no window took. Such a
  // record is disposed of here, while a half-built editor goes together with its window.
  if (gEdLoadResult != kEdLoadOK || gEdBuild != nullptr) {
    tb::SysBeep(1);
    if (gEdBuild != nullptr) {
      DisposeBuild();
    } else if (tb::WindowPtr w = CurEdWin()) {
      DisposeEditor(w);
    }
  }
  gEdLoadResult = kEdLoadOK;
}

// Compares the part kind in the file's header with the chosen kind and corrects *fileKind, which
// goes in as the kind the file was listed under. The outputs are zero unless an add-on's part is
// opened as its base kind, and zero makes NewEditorRec use the defaults of the chosen kind. An
// unreadable header or unknown kind changes nothing.
void SniffPartFileKind(const tb::FSSpec* spec, int16_t* fileKind, int16_t chosenKind, int16_t* defaultsIdOut,
                       int16_t* formerKindOut, uint32_t* fileTypeOut, uint32_t* creatorOut) {
  if (defaultsIdOut != nullptr) *defaultsIdOut = 0;
  if (formerKindOut != nullptr) *formerKindOut = 0;
  if (fileTypeOut != nullptr) *fileTypeOut = 0;
  if (creatorOut != nullptr) *creatorOut = 0;
  if (spec == nullptr || fileKind == nullptr) return;
  LibPartFileHeader header{};
  if (ReadLibPartHeaderAt(spec->vRefNum, spec->parID, spec->name, &header) != 0) return;
  const EdFileKindRow* own = RowOfPartKind(TypeCodeToLibKind(header.kindCode));
  if (own == nullptr) return;
  const std::string name = FromEdPStr(spec->name);
  tb::OSType type = FileTypeByExt(name.c_str());
  tb::FInfo info{};
  const bool haveInfo = tb::FSpGetFInfo(spec, &info) == tb::noErr;
  // The extension decides first; the file's stored type is asked only when the extension tells
  // nothing.
  if (type == 0 && haveInfo) type = info.fdType;
  if (own->fileKind != chosenKind) {
    // Another kind than the one chosen: the file's own kind becomes the origin.
    *fileKind = own->fileKind;
    return;
  }
  if (type != tb::FourCC("ESYM")) return;
  // A part of an add-on's kind opened as its base kind keeps the add-on's settings: its defaults,
  // folder, file type and creator.
  tb::CautionAlert(kEdAlertSameKind, nullptr);
  const int16_t former = *fileKind;
  int16_t id = 0;
  FindLibDefaultByFileKind(former, &id, nullptr, nullptr, nullptr);
  if (defaultsIdOut != nullptr) *defaultsIdOut = id;
  if (formerKindOut != nullptr) *formerKindOut = former;
  if (fileTypeOut != nullptr) *fileTypeOut = tb::FourCC("ESYM");
  // The file's own creator is preferred; the owner noted in the header serves when the file
  // information cannot be read.
  if (creatorOut != nullptr) *creatorOut = haveInfo ? info.fdCreator : header.ownerCreator;
  *fileKind = own->fileKind;
}

// Finds name and kind of a loaded part and points the folder of that kind to where the part lies,
// so that the following OpenLibPartInEditor can find it by name. False also when the part is open
// already; its window then comes to the front. nameOut needs 64 bytes.
bool PrepareLibPartOpen(int32_t partIndex, char* nameOut, int16_t* fileKindOut) {
  LoadedLibPartInfo info{};
  if (!GetLoadedLibPart(partIndex, &info)) return false;
  const EdFileKindRow* k = RowOfPartKind(info.kind);
  if (k == nullptr || info.kind == 5) return false;
  std::snprintf(nameOut, 64, "%s", info.fileName);
  *fileKindOut = k->fileKind;
  if (tb::WindowPtr open = FindOpenPartWin(info.fileName, true)) {
    ActivateWin(open, true);
    return false;
  }
  SetDirRefLoc(k->fileKind, info.vRefNum, info.dirID);
  return true;
}

// Returns the library parts behind the selected doors, windows, objects, lamps and rooms, each
// part once and sorted by title. Other elements and parts that cannot be edited from a file are
// passed over.
int32_t CollectSelectedParts(int32_t* list, int32_t room) {
  int32_t count = 0;
  const int32_t n = SelListCount();
  for (int32_t pos = 1; pos <= n; ++pos) {
    SelItem item{};
    // Positions in the selection start at 1. Entries that cannot be read or whose element is no
    // longer live are skipped, not treated as an error.
    if (!GetSelItem(pos, &item)) continue;
    ElemTypeCode type = KindToTypeCode(item.kind);
    if (!IsLiveElem(type, item.index)) continue;
    const void* elem = GetElemRec(type, item.index);
    if (type == kVirtSyType) {
      // A section's virtual symbol stands for a plan element, found by its unique id while it lives.
      VirtSy vs{};
      std::memcpy(&vs, elem, sizeof vs);
      const ElemTypeCode planType = static_cast<ElemTypeCode>(vs.vsTypeCode);
      if (vs.vsElemInd == 0 ||
          (planType != kWindType && planType != kDoorType && planType != kSymbType && planType != kLightType)) {
        continue;
      }
      int32_t planInd = 0;
      const ElemHead* plan = FindPlanElemByUnId(planType, vs.vsElemInd, &planInd);
      if (plan == nullptr || plan->state <= 0) continue;
      type = planType;
      elem = plan;
    }
    int32_t libInd = 0;
    switch (type) {
      case kWindType:
      case kDoorType: libInd = static_cast<const Wind*>(elem)->libInd; break;
      case kSymbType:
      case kLightType: libInd = static_cast<const Symb*>(elem)->libInd; break;
      case kRoomType: libInd = static_cast<const Room*>(elem)->libInd; break;
      default: continue;
    }
    // Two doors made from the same part give one entry. Indexes of 0 or below stand for no part.
    if (libInd <= 0 || std::find(list, list + count, libInd) != list + count) continue;
    LoadedLibPartInfo info{};
    if (!GetLoadedLibPart(libInd, &info)) continue;
    // Only parts found as their own kind, with data and a file.
    if (info.kind != info.searchKind || (info.flags & 8) != 0) continue;
    if (LoadLibPartData(libInd) != 0) continue;
    if ((info.vRefNum == 0 && info.dirID == 0) || info.fileName[0] == '\0') continue;
    if (count < room) list[count++] = libInd;
  }
  std::sort(list, list + count, [](int32_t a, int32_t b) {
    LoadedLibPartInfo ia{}, ib{};
    GetLoadedLibPart(a, &ia);
    GetLoadedLibPart(b, &ib);
    return CompareStrNoCase(ia.title, ib.title) < 0;
  });
  return count;
}

// Without a name and with a floor plan or similar drawing window (kind 20 or 22) in front, the
// selection decides what opens; when it yields no part, the call goes on as an ordinary open. A
// single selected part opens without a question.
void OpenLibPartCmd(const char* name, int16_t fileKind, bool quiet) {
  int32_t parts[kEdSelPartsMax];
  int32_t count = 0;
  if ((name == nullptr || name[0] == '\0') && !quiet) {
    const WinKind front = GetWinKind(GetCurDocWin());
    if (front == 20 || front == 22) {
      const int16_t mode = GetReportMode();
      // Reports are switched off while the parts are tested, so that parts failing the test do not
      // raise messages, and the former mode is restored afterwards.
      SetReportMode(0);
      count = CollectSelectedParts(parts, kEdSelPartsMax);
      SetReportMode(mode);
    }
  }
  if (count > 1) {
    char n[32];
    std::snprintf(n, sizeof n, "%ld", static_cast<long>(count));
    unsigned char p[64];
    ToEdPStr(n, p);
    tb::ParamText(p, nullptr, nullptr, nullptr);
    if (tb::CautionAlert(kEdAlertManyParts, nullptr) != 1) return;
  }
  for (int32_t i = 0; i < count; ++i) {
    char partName[64] = "";
    int16_t kind = 0;
    // A part that is open already, or of a kind without an editor, is skipped and the loop goes on
    // to the next one.
    if (!PrepareLibPartOpen(parts[i], partName, &kind)) continue;
    // Checked before each part, since each editor opened takes memory. Editors opened so far stay
    // when the loop ends here.
    if (tb::FreeMem() < 512000) {
      ErrorAlert(kEdAlertList, 17, kLibPartNoMemory);
      return;
    }
    OpenLibPartInEditor(partName, kind, true);
    if (CheckUserBreak()) return;
  }
  if (count == 0) OpenLibPartInEditor(name, fileKind, quiet);
}

namespace {

void ActivateEditorWin(tb::WindowPtr window) { ActivateEdWin(window, true); }

// For the two views (24 and 28) the slot is cleared. For the other kinds the slot is left alone
// and just the show option goes off, so the next editor opens that window hidden.
void EditorSubWinClosed(tb::WindowPtr window, int16_t kind) {
  if (kind == 24 || kind == 28) ClearEdSubWin(window);
  else SetEdSubWinPref(kind, false);
}

tb::GrafPtr EditorSymbolWin(tb::GrafPtr editor) { return GetEdSubWin(editor, 21); }
bool EditorSubWinChanged(tb::GrafPtr editor) { return IsEdSubWinChanged(editor); }
// A change of the editor, its symbol or its 2D script marks the 2D view changed; a save clears the
// subwindows' flags.
void EditorSetSubWinsChanged(tb::GrafPtr editor, bool changed) {
  if (changed) MarkEdView2DChanged(editor);
  else SetEdSubWinsChanged(editor, false);
}
tb::Handle EditorText(WinKind kind) { return GetEdScriptText(kind); }
// The check command of a script window: its own script (2D, 3D, properties, interface, value list).
void EditorCheckScript(tb::WindowPtr window, int16_t scriptKind) {
  CheckPartScripts(window, nullptr, true, scriptKind, false, false);
}
void EditorRefresh2DView(tb::WindowPtr window, bool force) { Refresh2DView(window, nullptr, true, force); }
void EditorOpen3DView(tb::WindowPtr window) { RunPart3D(window, -1, true); }
// The idle time of the editor in front.
void EditorIdle() {
  // Idle work makes the front editor current; the guard puts the former pair and port back when
  // the function ends.
  EdCurrentGuard keep;
  tb::WindowPtr front = GetFrontDocWin(true);
  if (front != nullptr && GetWinKind(front) == kEditorWinKind && SetCurrEditor(front, false)) EdIdle();
}
void EditorGetWords(tb::GrafPtr editor, int16_t words[6]) { GetSymViewFlags(editor, words); }
void EditorSetWords(tb::GrafPtr editor, const int16_t words[6]) { SetSymViewFlags(editor, words); }
bool EditorOpeningRef(tb::GrafPtr window, OpeningRefInfo* info) { return GetEdOpeningRef(window, info); }

}  // namespace

// Connects the window layer to the editor through a table of functions, so that the layer need not
// know the editor's code. The editor's cursor and text sources are registered separately. It has
// to run before the first editor window opens, since text windows fetch their scripts through
// EditorText.
void InstallLibEditor() {
  LibEditorWinHooks hooks{};
  hooks.symbolWin = EditorSymbolWin;
  hooks.isSubWinChanged = EditorSubWinChanged;
  hooks.setSubWinsChanged = EditorSetSubWinsChanged;
  hooks.subWinClosed = EditorSubWinClosed;
  hooks.closeEditor = DisposeEditor;
  hooks.update = DrawEdWin;
  hooks.activate = ActivateEditorWin;
  hooks.look = ActivateEdWin;
  hooks.click = EdClick;
  hooks.key = EdKey;
  hooks.idle = EditorIdle;
  hooks.sizeLimits = GetEdSizeLimits;
  hooks.adjustHeight = AdjustEdWinHeight;
  hooks.layout = ResizeEdWin;
  hooks.checkScript = EditorCheckScript;
  hooks.refresh2DView = EditorRefresh2DView;
  hooks.open3DView = EditorOpen3DView;
  hooks.getWords = EditorGetWords;
  hooks.setWords = EditorSetWords;
  hooks.openingRef = EditorOpeningRef;
  SetLibEditorWinHooks(hooks);
  WindowCursors().partEditor = GetEdCursor;
  SetEditorTextProc(EditorText);
}
