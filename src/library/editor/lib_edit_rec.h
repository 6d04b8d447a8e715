// The library part editor's record: one relocatable block per editor window (kind 50), kept as the
// window's content record, holding the part's texts, its parameter records and list rows, a copy of
// the source file's header and directory, and the editor's subwindows (symbol, views, script and
// comment texts, picture).
//
// Editor code works on the current editor, a pair of program-wide values (window and record). A
// routine called for a given window makes that window's editor current first; one called from
// outside the editor keeps the pair and the port as they were (EdCurrentGuard). While an editor is
// being built, a pending pair stands in for the current one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "library/lib_part_file.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/lists.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

constexpr int16_t kEditorWinKind = 50;
constexpr int32_t kEdRowCount = 65;
constexpr int32_t kEdParHeaderSize = 144;  // the 96-byte parameter header, then A and B
constexpr int32_t kEdNominalTextSize = 128;
constexpr int32_t kEdNominalTexts = 5;
constexpr int32_t kEdDescrMax = 31;
constexpr int32_t kParRowEmpty = -1;
constexpr int32_t kParRowSeparator = -2;
constexpr uint32_t kLibEdCreator = tb::FourCC("CVMX");

// One row of the parameter list.
struct ParRow {
  int32_t parOffset;  // byte offset of the row's record in pars; kParRowEmpty, kParRowSeparator
  int32_t dragMark;   // 1 while the row is dragged
  char descr[32];     // at most 31 characters
};
static_assert(sizeof(ParRow) == 40);

// The subwindow slots, in the record's order.
enum EdSubWinSlot : int16_t {
  kEdSubSymbol,      // kind 21
  kEdSub2DView,      // kind 24
  kEdSub2DScript,    // kind 45
  kEdSub3DScript,    // kind 46
  kEdSubPropScript,  // kind 47
  kEdSubUIScript,    // kind 48
  kEdSubVLScript,    // kind 51
  kEdSub3DView,      // kind 28
  kEdSubComment,     // kind 49
  kEdSubPicture,     // kind 31
  kEdSubWinCount
};
// The slot of a subwindow kind, -1 for a kind without one; and the kind of a slot.
int16_t EdSubWinSlotOf(int16_t kind);
int16_t EdSubWinKindOf(int16_t slot);

// The script flag bytes, in the record's order.
enum EdScriptFlag : int16_t { kEdFlag2D, kEdFlag3D, kEdFlagProp, kEdFlagUI, kEdFlagVL, kEdScriptFlagCount };

struct LibEditRec {
  int16_t partFileKind;  // 22 object, 23 door, 24 window, 25 lamp, 26 room, 27 macro, 70-74
  int16_t originKind;    // -1 new part, 28 QZL text, an import kind, or the source's part file kind
  int16_t partKind;      // 1 door, 2 window, 3 object, 4 lamp, 6 room, 7 macro, 8-12 property scripts
  int16_t defaultsKind;
  int16_t folderKind;
  uint32_t fileType;
  uint32_t creator;
  tb::FSSpec partFile;  // empty name: no file yet
  LibPartFileHeader fileHeader;
  tb::Handle sectDir;
  uint8_t scriptFlags[kEdScriptFlagCount];
  uint8_t view3DStale;
  tb::Handle script3D;
  tb::Handle script2D;
  tb::Handle scriptProp;
  tb::Handle scriptUI;
  tb::Handle scriptVL;
  tb::Handle propSource;
  tb::Handle symbolData;
  tb::Handle comment;
  tb::Handle previewPict;
  tb::WindowPtr subWins[kEdSubWinCount];
  tb::TEHandle editTE;
  tb::ListHandle parListH;
  uint8_t unitSnapshot[16];
  int16_t lastRow;
  int16_t selRow;
  int16_t editColumn;
  int16_t view3DOption;
  int16_t sepRow;
  int16_t symViewFlags[6];
  tb::Rect listRect;
  tb::Rect editFrame;
  tb::Rect swatchRect;
  tb::RGBColor lampColor;
  tb::PicHandle editBackPict;
  tb::Handle nominalTexts;  // five C strings of 128 bytes
  tb::Handle pars;
  uint8_t parHeader[kEdParHeaderSize];
  ParRow rows[kEdRowCount];
  uint32_t runFlags;
};
using LibEditHdl = LibEditRec**;

// The parameter header's fields that the editor uses.
uint8_t EdOptByte(const LibEditRec* rec);
int16_t EdOptBits(const LibEditRec* rec);
int32_t EdSymLayers(const LibEditRec* rec);

// ---- The current editor ----
tb::WindowPtr CurEdWin();
LibEditHdl CurEdRec();
// The editor of a window: the window itself when it is of kind 50, else its owner when that is of
// kind 50, else none; and its record.
tb::WindowPtr GetEditorOf(tb::WindowPtr window);
LibEditHdl GetEditorRec(tb::WindowPtr editor);
// Keeps the current pair and the port while outside callers work on another editor.
class EdCurrentGuard {
 public:
  EdCurrentGuard();
  ~EdCurrentGuard();
  EdCurrentGuard(const EdCurrentGuard&) = delete;
  EdCurrentGuard& operator=(const EdCurrentGuard&) = delete;

 private:
  tb::WindowPtr win_;
  LibEditHdl rec_;
  tb::GrafPtr port_;
};
// The editor under construction: it stands in for the current pair until it is cleared.
void SetPendingEditor(LibEditHdl rec, tb::WindowPtr window, int16_t code);
void ClearPendingEditor();
bool HasPendingEditor();
// Makes the pair current directly (the builder, once the window exists).
void MakeEditorCurrent(tb::WindowPtr window, LibEditHdl rec);

// Makes the editor of a kind-50 window current; any other window clears the pair (unless an editor
// is being built). False when no editor is current afterwards. When the window is in front and the
// unit settings changed since its values were formatted, the values are formatted again.
bool SetCurrEditor(tb::WindowPtr window, bool refreshMenu);

// The text of a text-window kind: 44 the pending stand-alone text (a new empty handle when there is
// none), 45 script2D, 46 script3D, 47 scriptProp, 48 scriptUI, 49 comment, 51 scriptVL; none for
// other kinds. For 46 of a generated part whose append flag is off, the collected 3D text is taken
// once and appended to script3D.
tb::Handle GetEdScriptText(int16_t kind);
// The stand-alone script text (kind 44) a text window takes next.
void SetPendingScriptText(tb::Handle text);
// A part generated by an exchange (origin kinds 60, 61) or an add-on file kind.
bool IsGeneratedPart(LibEditHdl rec, bool* appendFlag);

tb::WindowPtr GetEdSubWin(tb::WindowPtr window, int16_t kind);
void SetEdSubWin(tb::WindowPtr editor, int16_t kind, tb::WindowPtr sub);
void ClearEdSubWin(tb::WindowPtr window);
// The remembered show options of the subwindow kinds.
void SetEdSubWinPref(int16_t kind, bool flag);
bool GetEdSubWinPref(int16_t kind);
void ClearEdSubWinPrefs();
void SetEdSubWinsChanged(tb::WindowPtr window, bool changed);
void MarkEdView2DChanged(tb::WindowPtr window);
bool IsEdSubWinChanged(tb::WindowPtr window);
bool Is3DViewStale(tb::WindowPtr window);
int16_t GetEdPartKind(tb::WindowPtr window);
tb::OSType GetEdPartFileType(tb::WindowPtr window);
bool GetEd3DOption(tb::WindowPtr window);
bool CanStore3DBinary(tb::WindowPtr window, bool* offer);
// The save's convert option (store the 3D model as binary); cleared after every save attempt and
// when an editor opens.
bool& SaveAsBinary3D();
int16_t GetCurEdPartKind();
// Ends an in-place cell edit when a row is selected.
void EndEdCellEdit();
// Disposes the editor of the window (the pending one when an editor is being built): its temporary
// part file, every handle it owns, its record, then the window itself.
void DisposeEditor(tb::WindowPtr window);
// Deletes the part file when it lies in the temporary folder and clears partFile.
void DeleteTempPartFile(LibEditHdl rec);
// Whether a file place is the run's temporary folder.
bool IsTempFolderPlace(int16_t vRefNum, int32_t dirId);

// Services of higher layers or later editor stages that the editor calls through a table, filled
// by the program at start-up; an entry left nil answers as described.
struct LibEditHooks {
  // The 3D text the QZL text writer collected for a generated part, taken (the caller owns it);
  // nil: none.
  tb::Handle (*takeCollected3DText)();
  // The exchange (origin 60, 61) or add-on settings' flag that appends a generated 3D text; nil: off.
  bool (*generatedAppendFlag)(int16_t originKind);
  // Whether a kind is one of the add-on file kinds; nil: none is.
  bool (*isAddOnFileKind)(int16_t kind);
  // The 2D symbol's drawing extent of an editor (width, depth); nil or false: none.
  bool (*symbolExtent)(tb::WindowPtr editor, double* width, double* depth);
  // The library part turned into one QZL text (a new handle); nil or false: beeps.
  bool (*partToQZLText)(const tb::FSSpec* spec, tb::Handle* textOut);
  // A file of another kind imported into the record: 0, or the open's load result (1 the add-on
  // failed, 3 it failed or gave no drawing, 4 the temporary part file failed); nil: the open fails.
  int16_t (*importIntoEditor)(LibEditHdl rec, const tb::FSSpec* source, int16_t kind);
  // The kinds the Open Library Part dialog offers (the part kinds and the add-on kinds that read into
  // the editor), a pointer valid until the add-ons change; nil or false: the part kinds alone.
  bool (*openPartKinds)(const int16_t** kinds, int16_t* count);
  // The current 3D model written in binary form at the open file's position; nil: -1111.
  int16_t (*writeBinModel)(int16_t refNum);
};
void SetLibEditHooks(const LibEditHooks& hooks);
const LibEditHooks& GetLibEditHooks();
