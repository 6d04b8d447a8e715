/*
 * Carries out the commands of the text windows: typing, deleting, clipboard, undo, search, comment
 * marks, appended lines and the dated report log file. TextEdit holds only a slice of a long
 * document, beginning at sliceStart. A command works through TextEdit when its range lies in the
 * slice, and otherwise changes the whole text and reloads the slice. NoteTextEdits runs before the
 * record's selection or length is relied on and again after TextEdit has changed the text. One
 * undo step is kept: a position, the number of characters now there and the text they replaced.
 */
#include "windows/text_win_cmds.h"
#include "windows/put_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/cursors.h"
#include "base/date_texts.h"
#include "base/report_lines.h"
#include "dialogs/error_alerts.h"
#include "base/file_layer.h"
#include "dialogs/text_win_dialogs.h"
#include "platform/emulation/te_text.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/datetime.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/scrap.h"
#include "shell/main_loop.h"
#include "tools/cursor_track.h"
#include "windows/activate_seams.h"
#include "windows/doc_titles.h"
#include "windows/loop_windows.h"
#include "windows/report_win.h"
#include "windows/text_win_te.h"
#include "windows/window_activate.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_startup.h"
#include "windows/window_updates.h"
#include "windows/watch_palette.h"
#include "windows/zoom_display.h"

namespace {

using textwin::kCR;
using textwin::kLF;
using textwin::TE;
using textwin::TEBytes;
constexpr size_t kMaxSelWord = 31;  // a library part name
constexpr int32_t kAppendBuffer = 500;
constexpr int32_t kLogWinTrimAt = 10240;
constexpr int32_t kLogWinTrimBy = 2048;
constexpr int32_t kSimpleTypingLimit = 29000;
constexpr int32_t kPasteReloadLimit = 24000;
constexpr int32_t kBusyDelayTicks = 60;
constexpr int16_t kFolderNameList = 707;
constexpr int16_t kReportLogItem = 8;
constexpr int16_t kReportLogDirRef = 2;
constexpr int16_t kAlertList = 708;
constexpr int16_t kWriteErrorItem = 12;
constexpr int32_t kFindTextMax = 255;

TextFindState gFind;
// With this on, AppendTextWin also copies the text of a kind 42 window to the log file, if the
// report mode includes the window.
bool gReportLogOn = false;
bool gHomeEndScroll = true;


TextDocHandle CurrentDoc() { return GetTextDoc(CurWin()); }

bool IsReadOnly(const TextDoc* d) { return GetWinKind(d->window) == 40; }

// Both selection bounds (or a range) lie in the loaded slice.
bool RangeInSlice(const TextDoc* d, int32_t from, int32_t to) {
  // Both ends count as inside, so a caret behind the last loaded character passes: with sliceStart
  // 1000 and teLength 500 the positions 1000 to 1500 are in the slice.
  return from >= d->sliceStart && to <= d->sliceStart + TE(d).teLength;
}

// Turns a document position into a TextEdit offset, moving positions outside the slice to its
// nearer end. With sliceStart 1000 and teLength 500, 1200 gives 200, 900 gives 0 and 1800 gives
// 500.
int32_t Rel(const TextDoc* d, int32_t pos) {
  return std::clamp<int32_t>(pos - d->sliceStart, 0, TE(d).teLength);
}

// TextEdit acts on its own selection, which can differ from the record's, so this comes right
// before the TextEdit calls that cut, copy, paste, type or delete.
void SelectInTE(TextDoc* d) { tb::TESetSelect(Rel(d, d->selStart), Rel(d, d->selEnd), d->te); }

// Copies [from, to) of the logical text into out (resized to fit); false when memory fails.
bool CopyTextRange(TextDocHandle doc, int32_t from, int32_t to, tb::Handle out) {
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  from = std::clamp<int32_t>(from, 0, d->length);
  to = std::clamp<int32_t>(to, from, d->length);
  tb::SetHandleSize(out, to - from);
  if (tb::MemError() != tb::noErr) return false;
  if (to == from) return true;
  if (RangeInSlice(d, from, to)) {
    // The loaded bytes are taken from TextEdit, whose latest edits need not be in wholeText yet.
    std::memcpy(*out, TEBytes(TE(d)) + (from - d->sliceStart), static_cast<size_t>(to - from));
    return true;
  }
  // wholeText may be read only after the slice's edits have been brought into it. When that fails,
  // out already has its new size but not the text, so a caller must not use it.
  if (!SyncTextSlice(doc)) return false;
  std::memcpy(*out, *d->wholeText + from, static_cast<size_t>(to - from));
  return true;
}

// The selection becomes the undo text of a new run that starts at it.
void CaptureTextUndo(TextDocHandle doc) {
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  // An undo step means: replace the undoCount characters at undoPos by undoText. Typing x over a
  // selected abc at 10 leaves undoPos 10, undoCount 1 and undoText abc.
  d->undoPos = d->selStart;
  d->undoCount = 0;
  // Zero lets the following keys join this run; a nonzero value, as the arrow keys set it, makes
  // the next key start a new one.
  d->undoFresh = 0;
  // After a failed copy the block may have the selection's size without its text, so it is
  // emptied.
  if (!CopyTextRange(doc, d->selStart, d->selEnd, d->undoText)) tb::SetHandleSize(d->undoText, 0);
}

void Changed(const TextDoc* d) {
  SetWinChanged(d->window, true);
  UpdTextWinScrollBars(d->window, false);
}

// The absolute offset of the first visible line.
int32_t FirstVisiblePos(TextDocHandle doc) { return FindLineStart(doc, FirstVisibleTextLine(doc)); }

// Reloads the slice so that the first visible line stays where it is.
void ReloadKeepingTop(TextDocHandle doc) {
  // The top line is remembered as a document position, because offsets within the slice mean
  // something else once another slice is loaded.
  const int32_t pos = FirstVisiblePos(doc);
  if (LoadTextSlice(doc, -1, pos, -1, -1, true)) {
    PlaceTextPosAtRow(doc, pos, 0);
    RedrawTextView(doc);
  }
}

// From 0xC0 up Windows-1252 has letters, except 0xD7 and 0xF7, the multiplication and division
// signs. The underscore is not counted, so a whole-word search for a also matches in a_b.
bool IsAlnum(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// The other case of a Windows-1252 letter (the character itself when it has none).
uint8_t OtherCase(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 32);
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  // The accented capitals and small letters also lie 32 apart: 0xC9 gives 0xE9. 0xDF and 0xFF are
  // in neither range and come back unchanged.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<uint8_t>(c + 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 32);
  return c;
}

void ResetFindAtExit() { ResetTextFind(); }

// The find state's texts live until the program ends; they are given back before the Memory
// Manager goes.
void SetHandleText(tb::Handle* h, const char* text) {
  // A null text counts as empty, and a longer one is cut to 255 bytes.
  const int32_t n = static_cast<int32_t>(std::min<size_t>(text != nullptr ? std::strlen(text) : 0, kFindTextMax));
  // The initialiser of a static runs once, so the exit handler is registered a single time however
  // often the texts are set.
  static const bool registered = std::atexit(ResetFindAtExit) == 0;
  (void)registered;
  // An empty text still gets a handle, of size 0. ReplaceTextWin relies on the difference: a null
  // replaceText was not set yet and is refused, while an empty one deletes the matches.
  if (*h == nullptr) *h = tb::NewHandle(0);
  if (*h == nullptr) return;
  tb::SetHandleSize(*h, n);
  if (tb::MemError() == tb::noErr && n > 0) std::memcpy(**h, text, static_cast<size_t>(n));
}

// A handle's text has no end mark, so its length comes from the handle size. The copy also stays
// valid when the handle is changed or moved during a long search.
std::string HandleString(tb::Handle h) {
  return h != nullptr ? std::string(*h, static_cast<size_t>(tb::GetHandleSize(h))) : std::string();
}

// ---- typing ----------------------------------------------------------------------------------------

// Deletes the selection (or the character at the caret) for key 8 or 127.
void DeleteTextSel(TextDocHandle doc, uint8_t key) {
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  const bool caret = d->selStart == d->selEnd;
  // With a bare caret, key 8 has nothing to remove at the start of the text and key 127 nothing at
  // its end.
  if (key == 0 || (caret && key == 8 && d->selStart <= 0) || (caret && key == 127 && d->selStart >= d->length)) return;
  int32_t from = d->selStart, to = d->selEnd;
  if (caret) {
    if (key == 8) --from;
    else ++to;
  }
  // The range to be removed is tested, not the caret: with the caret at 1000 and sliceStart 1000,
  // key 8 needs character 999, which is not loaded, so the whole text is changed instead.
  if (RangeInSlice(d, from, to)) {
    SelectInTE(d);
    if (!caret) {
      tb::TEDelete(d->te);
    } else if (key == 127) {
      // Key 29 moves TextEdit's caret right over the character, and the backspace then removes it.
      tb::TEKey(29, d->te);
      tb::TEKey(8, d->te);
    } else {
      tb::TEKey(8, d->te);
    }
    d->dirty = 1;
    NoteTextEdits(doc, true, false);
    ShiftSliceIfNeeded(doc);
    return;
  }
  d->selStart = from;
  d->selEnd = to;
  DeleteTextRange(doc, from, to, false, true, false);
}

// Types one key into TextEdit; the number of characters typed.
int32_t TypeTextKey(TextDocHandle doc, uint8_t c) {
  TextDoc* d = *doc;
  tb::TERec& t = TE(d);
  // The quick case of typing: everything is loaded, nothing is selected and there is room left, so
  // the character limit need not be checked afterwards.
  const bool simple = SliceIsWhole(d) && d->selStart == d->selEnd && t.teLength < kSimpleTypingLimit;
  if (simple) {
    ScrollToShowPos(doc, d->selStart);
  } else if (RangeInSlice(d, d->selStart, d->selEnd)) {
    ScrollToShowPos(doc, d->selStart);
  } else if (d->selStart == d->selEnd) {
    if (ReloadSliceAt(doc, -1, d->selStart, true, true)) RedrawTextView(doc);
  } else {
    // TextEdit cannot replace a selection that is partly unloaded, so it is deleted from the
    // document first. The caret that remains may still lie outside the slice, which is then loaded
    // around it.
    DeleteTextSel(doc, 8);
    if (!RangeInSlice(d, d->selStart, d->selEnd) && ReloadSliceAt(doc, -1, d->selStart, true, true)) {
      RedrawTextView(doc);
    }
  }
  SelectInTE(d);
  // The selected characters are left out because the key replaces them; the final length minus
  // this is the number typed. 100 characters with 3 selected give 97, and one key makes the length
  // 98, so 1 is returned.
  const int32_t before = t.teLength - (t.selEnd - t.selStart);
  if (c == '\t') {
    const char* bytes = TEBytes(t);
    int32_t lineStart = t.selStart;
    while (lineStart > 0 && bytes[lineStart - 1] != kCR) --lineStart;
    // A tab is typed as spaces up to the next multiple of the tab width, counted from the last CR
    // in the slice. At column 6 with width 4 that is 4 - 2 = 2 spaces; at a tab stop it is a full
    // 4. A width below 1 counts as 1, which also keeps the remainder from dividing by zero.
    const int32_t tab = std::max(1, d->tabWidth);
    const int32_t col = t.selStart - lineStart;
    const int32_t count = tab - col % tab;
    for (int32_t i = 0; i < count; ++i) tb::TEKey(' ', d->te);
  } else {
    tb::TEKey(c, d->te);
  }
  d->dirty = 1;
  NoteTextEdits(doc, true, false);
  const int32_t lh = std::max<int32_t>(1, t.lineHeight);
  // In the quick case only a height above the limit leads to a reload; in the others, reaching
  // either the character limit or the height limit does. The reload keeps the top line, so the
  // view does not jump while typing.
  if ((!simple || lh * t.nLines > kTextSliceMaxHeight) &&
      (t.teLength >= kTextSliceMaxChars || lh * t.nLines >= kTextSliceMaxHeight)) {
    ReloadKeepingTop(doc);
  } else {
    ShiftSliceIfNeeded(doc);
  }
  return t.teLength - before;
}

void ScrollHomeEnd(TextDocHandle doc, bool end) {
  ShowTextLineAtTop(doc, end ? ShownTextLines(*doc) : 0);
}

// ---- the report log --------------------------------------------------------------------------------------

bool ReportLogName(unsigned char* pname) {
  char name[256] = {};
  tb::getindstring(name, kFolderNameList, kReportLogItem);
  const size_t n = std::strlen(name);
  // The name becomes a Pascal string for the file calls, with its length in byte 0. Names that are
  // empty, longer than 31 bytes or contain a path separator are refused, and the log is then
  // neither written nor deleted.
  if (n == 0 || n > 31 || std::strchr(name, '/') != nullptr || std::strchr(name, ':') != nullptr) return false;
  pname[0] = static_cast<unsigned char>(n);
  std::memcpy(pname + 1, name, n);
  return true;
}

// ---- dialogs -----------------------------------------------------------------------------------------

void FontDialog(TextDocHandle doc);
void FindDialog(TextDocHandle doc);
void GoToLineDialog(TextDocHandle doc);

}  // namespace

bool& ReportLogOn() { return gReportLogOn; }
bool& TextHomeEndScroll() { return gHomeEndScroll; }
TextFindState& TextFind() { return gFind; }
// Runs at program exit as well as on request. The state is replaced as a whole, so the disposed
// handles are not kept and the switches go back to their defaults.
void ResetTextFind() {
  if (gFind.findText != nullptr) tb::DisposeHandle(gFind.findText);
  if (gFind.replaceText != nullptr) tb::DisposeHandle(gFind.replaceText);
  gFind = TextFindState{};
}
void SetFindText(const char* text) { SetHandleText(&gFind.findText, text); }
void SetReplaceText(const char* text) { SetHandleText(&gFind.replaceText, text); }

// Gives the cursor and report window code their text window procedures. ClearReportLog then sets
// the search state for the session and removes a log left from another day.
void InitTextWins() {
  InitTextFontTable();
  WindowCursors().textWindow = TextCursorKind;
  SetReportWinProc(AppendReportWinLine);
  SetReportWinClosedProc(ReportWinClosedNow);
  ClearReportLog();
}

// ---- keys -----------------------------------------------------------------------------------------------

void TextWinKey(uint8_t ch) {
  TextDocHandle doc = CurrentDoc();
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  const uint8_t c = ch;
  // Scrolling and arrow keys are handled before the read-only test, because they change no text
  // and must work in such windows too. Keys 8 and 127 also leave here, as DeleteTextKey makes the
  // test itself.
  switch (c) {
    case 1:
    case 4:
      // Keys 1 and 4 are Home and End: they scroll the view and leave the caret where it is.
      if (gHomeEndScroll) ScrollHomeEnd(doc, c == 4);
      UpdTextWinScrollBars(d->window, false);
      return;
    case 11:
    case 12: {
      tb::ControlHandle bar = GetWinControl(d->window, kVertBarSlot);
      if (bar != nullptr) TextVScrollAction(bar, c == 11 ? tb::inPageUp : tb::inPageDown);
      return;
    }
    case 8:
    case 127: DeleteTextKey(c); return;
    case 28:
    case 29:
    case 30:
    case 31: ArrowTextKey(doc, c); return;
    default: break;
  }
  if (IsReadOnly(d)) {
    tb::SysBeep(1);
    return;
  }
  NoteTextEdits(doc, true, false);
  // The run has to be opened before the key is typed, since typing replaces the selection that
  // Undo must bring back.
  if (d->undoFresh != 0) CaptureTextUndo(doc);
  const int32_t typed = TypeTextKey(doc, c);
  // The count grows only when the caret has passed the counted end. With undoPos 10 and undoCount
  // 2, a character typed at 12 puts the caret at 13, and 12 < 13 makes the count 3.
  if (d->undoPos + d->undoCount < d->selStart) d->undoCount += typed;
  Changed(d);
}

void ArrowTextKey(TextDocHandle doc, uint8_t key) {
  TextDoc* d = *doc;
  // Moving the caret ends the undo run, so that text typed elsewhere is not counted into it.
  d->undoFresh = 1;
  NoteTextEdits(doc, true, false);
  // Left and up start from the beginning of the selection, right and down from its end. TextEdit
  // can move only within the slice, so this position must be loaded, and pass IsPosSafeInSlice,
  // before the key is handed on.
  const int32_t from = key == 28 || key == 30 ? d->selStart : d->selEnd;
  if (!RangeInSlice(d, from, from) || !IsPosSafeInSlice(doc, from, 2)) {
    const int32_t line = LineOfTextPos(doc, from);
    const int32_t first = FirstVisibleTextLine(doc);
    // If the line is already in view, the reload keeps the top line in place; otherwise the slice
    // is loaded around the caret and the view moves there.
    if (line >= first && line < first + d->visibleLines) {
      ReloadKeepingTop(doc);
    } else if (ReloadSliceAt(doc, -1, from, true, true)) {
      RedrawTextView(doc);
    }
  }
  SelectInTE(d);
  tb::TEKey(key, d->te);
  const tb::TERec& t = TE(d);
  // These are offsets in the slice, marked by the true; the other calls pass document positions
  // with false in its place.
  SetTextDocSel(t.selStart, t.selEnd, doc, true, false, false);
  ShiftSliceIfNeeded(doc);
  UpdTextWinScrollBars(d->window, false);
}

void DeleteTextKey(uint8_t key) {
  TextDocHandle doc = CurrentDoc();
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  if (IsReadOnly(d)) {
    tb::SysBeep(1);
    return;
  }
  NoteTextEdits(doc, true, false);
  const bool caret = d->selStart == d->selEnd;
  // A deletion after the caret moved, or of a selection, starts a new run; so Undo always puts back
  // what the last deletions removed.
  if (d->undoFresh != 0 || !caret) CaptureTextUndo(doc);
  if (caret) {
    const bool exists = key == 8 ? d->selStart > 0 : d->selStart < d->length;
    // A character removed at the run's start was there before the run, so Undo must bring it back.
    // Key 8 puts it in front of the undo text and moves undoPos back, key 127 puts it behind.
    // After an arrow key, two backspaces at 2 in abcd save b with undoPos 1, then ab with undoPos
    // 0.
    if (exists && d->selStart == d->undoPos) {
      const int32_t at = key == 8 ? d->selStart - 1 : d->selStart;
      tb::Handle ch = tb::NewHandle(0);
      if (ch != nullptr && CopyTextRange(doc, at, at + 1, ch)) {
        if (key == 8) {
          --d->undoPos;
          tb::Munger(d->undoText, 0, nullptr, 0, *ch, 1);
        } else {
          tb::PtrAndHand(*ch, d->undoText, 1);
        }
      }
      if (ch != nullptr) tb::DisposeHandle(ch);
    }
    // A backspace over a character typed in this run only shortens the count: xyz typed at 10 has
    // undoCount 3, and one backspace makes it 2.
    if (d->undoCount > 0) --d->undoCount;
  }
  // The deletion comes after the bookkeeping above, which still has to read the character that
  // goes.
  DeleteTextSel(doc, key);
  Changed(d);
}

// ---- the clipboard -------------------------------------------------------------------------------------

void CutTextWin() {
  TextDocHandle doc = CurrentDoc();
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  if (IsReadOnly(d)) {
    tb::SysBeep(1);
    return;
  }
  // Besides serving Undo, this copy is what goes to the clipboard when the selection is too long
  // for the slice, so it must be made before anything is deleted.
  CaptureTextUndo(doc);
  const bool nonEmpty = d->selStart != d->selEnd;
  // A selection below 24000 characters is loaded so that TextEdit can cut it; a longer one stays
  // outside and is deleted from the whole text below.
  if (!RangeInSlice(d, d->selStart, d->selEnd) && d->selEnd - d->selStart < kPasteReloadLimit) {
    if (ReloadSliceAt(doc, -1, d->selStart, true, false)) RedrawTextView(doc);
  }
  if (RangeInSlice(d, d->selStart, d->selEnd)) {
    SelectInTE(d);
    tb::TECut(d->te);
    if (nonEmpty) d->dirty = 1;
    // TECut fills only TextEdit's private scrap. The desk scrap is emptied and then filled from
    // it, so that other windows and programs can paste the text.
    tb::ZeroScrap();
    tb::TEToScrap();
    NoteTextEdits(doc, true, false);
  } else {
    DeleteTextRange(doc, d->selStart, d->selEnd, false, true, false);
    tb::ZeroScrap();
    tb::HLock(d->undoText);
    tb::PutScrap(tb::GetHandleSize(d->undoText), tb::FourCC("TEXT"), *d->undoText);
    tb::HUnlock(d->undoText);
  }
  if (nonEmpty) Changed(d);
}

void CopyTextWin() {
  TextDocHandle doc = CurrentDoc();
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  // Without a selection the clipboard keeps what it holds.
  if (d->selStart == d->selEnd) return;
  if (RangeInSlice(d, d->selStart, d->selEnd)) {
    SelectInTE(d);
    tb::TECopy(d->te);
    tb::ZeroScrap();
    tb::TEToScrap();
    return;
  }
  // A selection outside the slice is copied straight from wholeText, which must have the slice's
  // edits in it first.
  if (!SyncTextSlice(doc)) {
    tb::SysBeep(1);
    return;
  }
  tb::ZeroScrap();
  // PutScrap gets a plain pointer into the block, so the block must not move during the call.
  tb::HLock(d->wholeText);
  if (tb::PutScrap(d->selEnd - d->selStart, tb::FourCC("TEXT"), *d->wholeText + d->selStart) != tb::noErr) {
    tb::SysBeep(1);
  }
  tb::HUnlock(d->wholeText);
}

void PasteTextWin() {
  TextDocHandle doc = CurrentDoc();
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  if (IsReadOnly(d)) {
    tb::SysBeep(1);
    return;
  }
  tb::Handle own = nullptr;
  int32_t n = 0;
  // Normally the text arrives in TextEdit's private scrap. If that fails it is read into a handle
  // of this function's own, which is disposed at the end; a negative length means that there is no
  // text to paste.
  if (tb::TEFromScrap() == tb::noErr) {
    n = tb::TEGetScrapLength();
  } else {
    own = tb::NewHandle(0);
    n = own != nullptr ? tb::GetScrap(own, tb::FourCC("TEXT"), nullptr) : -1;
    if (n < 0) {
      if (own != nullptr) tb::DisposeHandle(own);
      tb::SysBeep(1);
      return;
    }
  }
  NoteTextEdits(doc, true, false);
  const int32_t dsel = d->selEnd - d->selStart;
  // Loading the slice at the selection pays only when TextEdit can then do the paste, so both the
  // selection and the growth of the text must stay below 24000 characters.
  if (!RangeInSlice(d, d->selStart, d->selEnd) && dsel < kPasteReloadLimit && n - dsel < kPasteReloadLimit) {
    if (ReloadSliceAt(doc, -1, d->selStart, true, true)) RedrawTextView(doc);
  }
  CaptureTextUndo(doc);
  // CaptureTextUndo has just set the count to 0. With the pasted length here, Undo removes these
  // characters and puts the old selection back.
  d->undoCount = n;
  const tb::TERec& t = TE(d);
  // TextEdit can paste only from its own scrap, and only while the slice stays below its limit.
  // The length afterwards is the loaded text plus the paste less the selection: 20000 + 500 - 100
  // = 20400.
  if (RangeInSlice(d, d->selStart, d->selEnd) && own == nullptr && n + t.teLength - dsel < kTextSliceMaxChars) {
    SelectInTE(d);
    tb::TEPaste(d->te);
    if (n > 0 || dsel > 0) d->dirty = 1;
    NoteTextEdits(doc, true, false);
    ShiftSliceIfNeeded(doc);
  } else {
    // Otherwise the document is changed directly: the selection goes first, the text is inserted
    // where the caret then stands, and the slice is loaded again to show it.
    if (dsel > 0) DeleteTextRange(doc, d->selStart, d->selEnd, false, true, false);
    tb::Handle text = own != nullptr ? own : tb::TEScrapHandle();
    tb::HLock(text);
    const bool ok = InsertTextDoc(*text, n, doc, d->te);
    tb::HUnlock(text);
    if (!ok) tb::SysBeep(1);
    if (ok && ReloadSliceAt(doc, -1, d->selStart, true, true)) {
      RedrawTextView(doc);
      SetTextDocSel(d->selStart, d->selEnd, doc, false, true, false);
    }
  }
  if (own != nullptr) tb::DisposeHandle(own);
  if (n > 0 || dsel > 0) Changed(d);
}

void UndoTextWin() {
  TextDocHandle doc = CurrentDoc();
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  if (IsReadOnly(d)) {
    tb::SysBeep(1);
    return;
  }
  NoteTextEdits(doc, true, false);
  const int32_t oldTextLen = tb::GetHandleSize(d->undoText);
  // CommentTextLines sets undoPos to -1 to say that there is nothing to undo. An empty undo text
  // with a count is still a step: it takes typed characters away.
  if (d->undoPos < 0 || (oldTextLen == 0 && d->undoCount <= 0)) return;
  // The position and count are held within the present text, so that the copy and deletion below
  // cannot reach past its end.
  const int32_t pos = std::min(d->undoPos, d->length);
  const int32_t count = std::clamp<int32_t>(d->undoCount, 0, d->length - pos);
  // Undo exchanges the two texts, so a second Undo does the command again. The characters to be
  // removed are therefore saved first, and nothing has changed yet if memory fails here.
  tb::Handle removed = tb::NewHandle(0);
  if (removed == nullptr || !CopyTextRange(doc, pos, pos + count, removed)) {
    if (removed != nullptr) tb::DisposeHandle(removed);
    tb::SysBeep(1);
    return;
  }
  if (count > 0) DeleteTextRange(doc, pos, pos + count, false, true, false);
  // InsertTextDoc is given no position, so the caret is put where the old text belongs.
  SetTextDocSel(pos, pos, doc, false, false, false);
  bool ok = true;
  if (oldTextLen > 0) {
    tb::HLock(d->undoText);
    ok = InsertTextDoc(*d->undoText, oldTextLen, doc, d->te);
    tb::HUnlock(d->undoText);
  }
  if (!ok) {
    tb::DisposeHandle(removed);
    tb::SysBeep(1);
    return;
  }
  // The old undo text may go only now that it has been inserted. Undoing an x typed over abc at 10
  // leaves undoPos 10, undoCount 3 and undoText x.
  tb::DisposeHandle(d->undoText);
  d->undoText = removed;
  d->undoPos = pos;
  d->undoCount = oldTextLen;
  d->undoFresh = 1;
  SetTextDocSel(pos, pos + oldTextLen, doc, false, true, false);
  Changed(d);
}

void SelectAllText(tb::WindowPtr window) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return;
  NoteTextEdits(doc, true, false);
  SetTextDocSel(0, (*doc)->length, doc, false, false, false);
  RedrawTextView(doc);
}

// A step may have only a count, after plain typing, or only a text, after a deletion, so either
// one is enough.
bool CanUndoText(tb::WindowPtr window) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return false;
  return tb::GetHandleSize((*doc)->undoText) > 0 || (*doc)->undoCount > 0;
}

// True means that the item was handled for a text window, even if the command itself could only
// beep; false leaves the item to the caller.
bool DoTextEditItem(int16_t item) {
  if (CurrentDoc() == nullptr) return false;
  switch (item) {
    case 1: UndoTextWin(); return true;
    case 5: CutTextWin(); return true;
    case 6: CopyTextWin(); return true;
    case 7: PasteTextWin(); return true;
    case 8: {
      // Clear removes the selection like a backspace; with a bare caret it removes nothing.
      TextDocHandle doc = CurrentDoc();
      NoteTextEdits(doc, true, false);
      if ((*doc)->selStart != (*doc)->selEnd) DeleteTextKey(8);
      return true;
    }
    case 9: SelectAllText(CurWin()); return true;
    default: return false;
  }
}

// ---- selection texts and lines -------------------------------------------------------------------------

bool GetTextSelString(char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return false;
  buffer[0] = '\0';
  TextDocHandle doc = CurrentDoc();
  if (doc == nullptr) return false;
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  if (d->selStart == d->selEnd) return false;
  // A longer selection is cut to leave room for the end mark: with a buffer of 256 bytes at most
  // 255 characters are copied.
  const int32_t n = std::min(d->selEnd - d->selStart, size - 1);
  tb::Handle h = tb::NewHandle(0);
  if (h == nullptr || !CopyTextRange(doc, d->selStart, d->selStart + n, h)) {
    if (h != nullptr) tb::DisposeHandle(h);
    return false;
  }
  std::memcpy(buffer, *h, static_cast<size_t>(n));
  buffer[n] = '\0';
  tb::DisposeHandle(h);
  return true;
}

// Takes the first line, strips blanks and tabs from its ends and cuts it to 31 bytes; blanks
// inside stay. A selection of two blanks, Door 01 and a CR with more text gives Door 01. A blank
// first line gives an empty string.
std::string SearchWordOf(const char* selection) {
  if (selection == nullptr) return {};
  std::string s(selection);
  const size_t eol = s.find_first_of("\r\n");
  if (eol != std::string::npos) s.resize(eol);
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  s = s.substr(first, s.find_last_not_of(" \t") - first + 1);
  if (s.size() > kMaxSelWord) s.resize(kMaxSelWord);
  return s;
}

bool GetTextWinSelWord(char* name, int32_t size) {
  if (name == nullptr || size <= 0) return false;
  name[0] = '\0';
  TextDocHandle doc = CurrentDoc();
  if (doc == nullptr) return false;
  NoteTextEdits(doc, true, false);
  std::string word;
  if ((*doc)->selStart != (*doc)->selEnd) {
    char selection[256];
    if (!GetTextSelString(selection, sizeof selection)) return false;
    word = SearchWordOf(selection);
  } else {
    tb::Handle text = GetTextHandle((*doc)->window);
    if (text == nullptr || *text == nullptr) return false;
    const TextDoc* d = *doc;
    // The smaller of the two lengths is used, so that the word search cannot read past the end of
    // the block.
    const int32_t length = std::min<int32_t>(d->length, tb::GetHandleSize(text));
    int32_t start = 0, end = 0;
    tb::TEWordRange(*text, length, d->selStart, &start, &end);
    // The range found at the caret may be blanks or punctuation, so its first character has to be
    // a word character.
    if (end <= start || !tb::TEIsWordChar(static_cast<uint8_t>((*text)[start]))) return false;
    word.assign(*text + start, static_cast<size_t>(end - start));
    if (word.size() > kMaxSelWord) word.resize(kMaxSelWord);
    // The whole word is selected in the window, even when the name returned was cut to 31 bytes.
    SetTextDocSel(start, end, doc, false, true, false);
  }
  if (word.empty()) return false;
  const size_t n = std::min(word.size(), static_cast<size_t>(size - 1));
  std::memcpy(name, word.data(), n);
  name[n] = '\0';
  return true;
}

// LineOfTextPos counts from 0, while the line dialog and SelectTextLines count from 1.
int32_t LineOfSelStart(TextDocHandle doc) { return 1 + LineOfTextPos(doc, (*doc)->selStart); }

// Lines count from 1. With last 0 the caret goes to the start of line first; a positive last
// selects to the end of that line, and a last below first counts as first. A negative last is a
// length in characters: -5 selects 5 from the start of the line.
bool SelectTextLines(tb::WindowPtr window, int32_t first, int32_t last) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return false;
  if (window != CurWin()) ActivateWin(window, true);
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  const int32_t lines = std::max(1, ShownTextLines(d));
  if (first < 1 || first > lines) return false;
  const int32_t start = FindLineStart(doc, first - 1);
  int32_t end = start;
  if (last < 0) {
    // The sum is made in 64 bits so that a very long length cannot overflow before it is cut to
    // the end of the text.
    end = static_cast<int32_t>(std::min<int64_t>(int64_t{start} - last, d->length));
  } else if (last > 0) {
    // FindLineStart counts from 0, so the 1-based number of the last line yields the start of the
    // line behind it. The CR just before that position is then left out of the selection.
    end = FindLineStart(doc, std::clamp(last, first, lines));
    if (end > start && end <= d->length) {
      tb::Handle h = tb::NewHandle(0);
      if (h != nullptr && CopyTextRange(doc, end - 1, end, h) && (*h)[0] == kCR) --end;
      if (h != nullptr) tb::DisposeHandle(h);
    }
  }
  SetTextDocSel(start, end, doc, false, true, false);
  TextHThumb(doc, 0);
  UpdTextWinScrollBars(window, false);
  return true;
}

// ---- find and replace ----------------------------------------------------------------------------------

bool FindInText(TextDocHandle doc, const char* findText, int32_t length, uint32_t startTick, bool backward,
                bool replaceMode, bool* busyShown) {
  if (doc == nullptr || findText == nullptr || length <= 0) return false;
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  const char* text = nullptr;
  int32_t n = 0;
  // A fully loaded document is searched in TextEdit's own text; otherwise the slice's edits are
  // first brought into wholeText, and the positions found are document positions in both cases.
  if (SliceIsWhole(d)) {
    text = TEBytes(TE(d));
    n = TE(d).teLength;
  } else {
    if (!SyncTextSlice(doc)) {
      tb::SysBeep(1);
      return false;
    }
    text = *d->wholeText;
    n = d->storedLength;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const auto* pattern = reinterpret_cast<const uint8_t*>(findText);
  const uint8_t c = pattern[0];
  // Each position with either case of the first byte is a candidate; in a case-sensitive search
  // both are the same byte.
  const uint8_t alt = gFind.caseSensitive ? c : OtherCase(c);
  // In replace mode the selection itself may be the match, otherwise the search begins beyond it.
  // With 10 to 13 selected, a forward search starts at 10 when replacing and at 13 when finding, a
  // backward one at 13 or at 9.
  int32_t pos = backward ? (replaceMode ? d->selEnd : d->selStart - 1) : (replaceMode ? d->selStart : d->selEnd);
  auto matchesAt = [&](int32_t p) {
    // The 64-bit sum cannot overflow, and a candidate too near the end of the text is refused
    // before its bytes are read.
    if (p < 0 || int64_t{p} + length > n) return false;
    if (gFind.wholeWord) {
      if (p > 0 && IsAlnum(bytes[p - 1])) return false;
      if (p + length < n && IsAlnum(bytes[p + length])) return false;
    }
    // The first byte is skipped because the candidate was chosen by it.
    for (int32_t i = 1; i < length; ++i) {
      const uint8_t a = bytes[p + i], b = pattern[i];
      if (a != b && (gFind.caseSensitive || OtherCase(a) != b)) return false;
    }
    return true;
  };
  for (;;) {
    // The user can stop the search at each candidate; it then ends without the beep that tells of
    // a failed search.
    if (CheckUserBreak()) return false;
    // The busy cursor appears after 60 ticks, about a second, counted from startTick. Replace All
    // passes the same tick each time, so many short searches add up. The caller must pop the
    // cursor when *busyShown is true.
    if (busyShown != nullptr && static_cast<uint32_t>(tb::TickCount() - startTick) > kBusyDelayTicks) {
      if (!*busyShown) {
        PushCursor(kBusyCursorKind);
        *busyShown = true;
      } else {
        SpinBusyCursor();
      }
    }
    int32_t p = -1;
    if (!backward) {
      if (pos < 0) pos = 0;
      if (pos < n) {
        const void* a = std::memchr(bytes + pos, c, static_cast<size_t>(n - pos));
        const void* b = alt != c ? std::memchr(bytes + pos, alt, static_cast<size_t>(n - pos)) : nullptr;
        const uint8_t* hit = static_cast<const uint8_t*>(a);
        // Of the two cases the nearer hit wins, or an earlier match would be passed over.
        if (b != nullptr && (hit == nullptr || static_cast<const uint8_t*>(b) < hit)) hit = static_cast<const uint8_t*>(b);
        if (hit != nullptr) p = static_cast<int32_t>(hit - bytes);
      }
    } else {
      // The start may equal the text's length, so it is held to the last byte; a negative start
      // leaves p at -1 and ends the search.
      for (int32_t q = std::min(pos, n - 1); q >= 0; --q) {
        if (bytes[q] == c || bytes[q] == alt) {
          p = q;
          break;
        }
      }
    }
    if (p < 0) {
      tb::SysBeep(1);
      return false;
    }
    if (matchesAt(p)) {
      SetTextDocSel(p, p + length, doc, false, true, false);
      return true;
    }
    // The search moves on by one byte only, so a match that overlaps a rejected candidate is still
    // found.
    pos = backward ? p - 1 : p + 1;
  }
}

bool FindTextWin(bool backward) {
  TextDocHandle doc = CurrentDoc();
  const std::string find = HandleString(gFind.findText);
  if (doc == nullptr || find.empty()) {
    tb::SysBeep(1);
    return false;
  }
  bool busy = false;
  const bool found = FindInText(doc, find.data(), static_cast<int32_t>(find.size()), tb::TickCount(), backward, false, &busy);
  if (busy) PopCursor();
  UpdTextWinScrollBars((*doc)->window, false);
  return found;
}

bool ReplaceTextWin(tb::WindowPtr window, bool all, bool backward) {
  TextDocHandle doc = GetTextDoc(window);
  const std::string find = HandleString(gFind.findText);
  if (doc == nullptr || find.empty() || gFind.replaceText == nullptr) {
    tb::SysBeep(1);
    return false;
  }
  TextDoc* d = *doc;
  if (IsReadOnly(d)) {
    tb::SysBeep(1);
    return false;
  }
  const std::string replacement = HandleString(gFind.replaceText);
  const uint32_t start = tb::TickCount();
  bool busy = false;
  bool any = false;
  // The first search includes the selection, so that a match selected by Find is replaced and not
  // skipped.
  bool replaceMode = true;
  for (;;) {
    if (!FindInText(doc, find.data(), static_cast<int32_t>(find.size()), start, backward, replaceMode, &busy)) break;
    // Each replacement starts its own undo step, so after Replace All one Undo takes back only the
    // last of them.
    CaptureTextUndo(doc);
    const int32_t at = d->selStart;
    DeleteTextSel(doc, 8);
    if (!replacement.empty() && !InsertTextDoc(replacement.data(), static_cast<int32_t>(replacement.size()), doc, d->te)) {
      tb::SysBeep(1);
      break;
    }
    d->undoCount = static_cast<int32_t>(replacement.size());
    any = true;
    // The caret behind the new text is where a forward search goes on, so replacing a by aa does
    // not find its own result again and run forever.
    SetTextDocSel(at + d->undoCount, at + d->undoCount, doc, false, true, false);
    Changed(d);
    if (!all) break;
    if (backward) {
      // The next match lies wholly before this one: the replacement is never searched again.
      SetTextDocSel(at, at, doc, false, false, false);
      replaceMode = false;
    }
  }
  if (busy) PopCursor();
  return any;
}

bool SelToFindText() {
  char sel[kFindTextMax + 1];
  if (!GetTextSelString(sel, sizeof sel)) {
    tb::SysBeep(1);
    return false;
  }
  SetFindText(sel);
  return true;
}

// ---- comments ----------------------------------------------------------------------------------------

bool CommentTextLines(tb::WindowPtr window, bool insert) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return false;
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  if (IsReadOnly(d) || d->selStart == d->selEnd) {
    tb::SysBeep(1);
    return false;
  }
  // The top line is kept as a number, because the marks shift the positions behind them while the
  // number of line ends stays the same.
  const int32_t topLine = FirstVisibleTextLine(doc);
  if (!SyncTextSlice(doc)) {
    tb::SysBeep(1);
    return false;
  }
  const int32_t from = d->selStart, to = d->selEnd;
  std::string out;
  out.reserve(static_cast<size_t>(to - from) + 64);
  const char* text = *d->wholeText;
  StartLongOper(kBusyDelayTicks, true);
  bool stopped = false;
  int32_t p = from;
  while (p < to) {
    // A line starts at 0, behind a CR, or behind a CR LF pair (never between the two).
    const bool lineStart = p == 0 || (text[p - 1] == kCR && text[p] != kLF) ||
                           (text[p - 1] == kLF && p >= 2 && text[p - 2] == kCR);
    // A selection that begins inside a line leaves that line unmarked. After the user stops, the
    // rest is still copied unchanged, since out replaces the whole range.
    if (lineStart && !stopped) {
      if (insert) {
        out.push_back('!');
      } else if (text[p] == '!') {
        // Only one mark per line is removed: behind it the position is no longer a line start, so
        // !!x becomes !x.
        ++p;
        continue;
      }
    }
    out.push_back(text[p]);
    // A stop is looked for only at line ends, so no line is left half done.
    if (text[p] == kCR && CheckLongOper()) stopped = true;
    ++p;
  }
  EndLongOper();
  const int32_t n = static_cast<int32_t>(out.size());
  if (n == to - from) return true;  // nothing to add or remove
  if (!ReplaceTextRange(doc, from, to, out.data(), n)) {
    tb::SysBeep(1);
    return false;
  }
  // The selection keeps covering the commented lines.
  d->selStart = from;
  d->selEnd = from + n;
  const int32_t topPos = FindLineStart(doc, topLine);
  if (LoadTextSlice(doc, -1, topPos, -1, -1, true)) PlaceTextPosAtRow(doc, topPos, 0);
  SetTextDocSel(d->selStart, d->selEnd, doc, false, false, false);
  RedrawTextView(doc);
  // Comment marks cannot be undone: position -1 makes UndoTextWin return at once, and undoFresh
  // makes the next typed key open a new run instead of adding to this one.
  tb::SetHandleSize(d->undoText, 0);
  d->undoFresh = 1;
  d->undoPos = -1;
  d->undoCount = 0;
  Changed(d);
  return true;
}

// ---- the menu ----------------------------------------------------------------------------------------

int16_t ScriptKindOfTextWin(WinKind kind) {
  // Zero stands for a window that holds no script, for which the script check in the menu only
  // beeps.
  switch (kind) {
    case 47: return 1;
    case 45: return 2;
    case 46: return 3;
    case 48: return 4;
    case 51: return 5;
    default: return 0;
  }
}

void DoTextMenu(int16_t item) {
  TextDocHandle doc = CurrentDoc();
  if (doc == nullptr) return;
  const bool reverse = LoopState().shift != 0;
  // The Shift key turns the stored direction round for this one command: a stored forward search
  // goes backward and a stored backward one forward.
  const bool backward = gFind.backward != reverse;
  switch (item) {
    case 11: FontDialog(doc); break;
    case 13: FindDialog(doc); break;
    case 14:
      if (SelToFindText()) FindTextWin(backward);
      break;
    case 16: FindTextWin(backward); break;
    case 17:
      // The selected match, or the next one found, is replaced and the search then goes on to
      // another, even if nothing was replaced.
      ReplaceTextWin((*doc)->window, false, backward);
      FindTextWin(backward);
      break;
    case 19: GoToLineDialog(doc); break;
    case 21: CommentTextLines((*doc)->window, true); break;
    case 22: CommentTextLines((*doc)->window, false); break;
    case 24: {
      const int16_t kind = ScriptKindOfTextWin(GetWinKind((*doc)->window));
      if (kind == 0) tb::SysBeep(1);
      else CheckLibPartScript((*doc)->window, kind);
      break;
    }
    case 25: {
      // The palette names the script it watches: the part's name (the base of the script window's
      // title, without the script's own suffix) and the script's kind (2D or 3D).
      char file[32] = {}, title[32] = {};
      GetWinFileName((*doc)->window, file, title);
      OpenWatchPalette(title[0] != '\0' ? title : file, ScriptKindOfTextWin(GetWinKind((*doc)->window)));
      break;
    }
    default: break;
  }
}

// ---- appending and the report log ---------------------------------------------------------------------

void FormatDateStamp(bool withLeadingNewline, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return;
  uint32_t now = 0;
  tb::GetDateTime(&now);
  char date[256] = {}, time[256] = {};
  GetDateTimeStr(now, 1, date, time);
  std::snprintf(buffer, static_cast<size_t>(size), withLeadingNewline ? "\n%s  %s" : "%s  %s", date, time);
}

bool AppendTextWin(tb::WindowPtr window, const char* text, bool addLineEnd) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr || text == nullptr) return false;
  const size_t raw = std::strlen(text);
  // The limit leaves room in the 32-bit length for the added line end.
  if (raw > static_cast<size_t>(INT32_MAX - 2)) return false;
  const int32_t n = static_cast<int32_t>(raw) + (addLineEnd ? 1 : 0);
  // Texts of up to 500 characters are copied on the stack; longer ones use a block, locked because
  // copy points into it.
  char small[kAppendBuffer + 2];
  tb::Handle big = nullptr;
  char* copy = small;
  if (n > kAppendBuffer) {
    big = tb::NewHandle(n);
    if (big == nullptr) return false;
    tb::HLock(big);
    copy = *big;
  }
  std::memcpy(copy, text, raw);
  if (addLineEnd) copy[raw] = kLF;
  // TextEdit ends lines with CR, so line feeds are changed in the copy; the caller's text stays as
  // it is.
  std::replace(copy, copy + n, kLF, kCR);
  const WinKind kind = GetWinKind(window);
  const int16_t mode = GetReportMode();
  // The log is written before the window is changed, so it gets the line even if the insertion
  // fails.
  if (kind == 42 && (mode == kReportWindow || mode == kReportBoth) && gReportLogOn) AppendReportLog(copy, n);
  NoteTextEdits(doc, true, false);
  // A kind 35 window would grow without end, so once it has 10240 characters its first 2048 are
  // dropped before each addition.
  if (kind == 35 && (*doc)->length >= kLogWinTrimAt) DeleteTextRange(doc, 0, kLogWinTrimBy, true, false, false);
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  // The text goes to the end of the document, wherever the user has put the caret.
  SetTextDocSel(d->length, d->length, doc, false, false, false);
  // The undo step covers just the appended text: with no old text, Undo only removes these n
  // characters.
  d->undoPos = d->length;
  d->undoCount = n;
  d->undoFresh = 0;
  tb::SetHandleSize(d->undoText, 0);
  const bool ok = InsertTextDoc(copy, n, doc, d->te);
  if (big != nullptr) tb::DisposeHandle(big);
  if (!ok) return false;
  NoteTextEdits(doc, true, false);
  SetTextDocSel(d->length, d->length, doc, false, true, false);
  UpdTextWinScrollBars(window, false);
  return true;
}

int16_t AppendReportLog(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  unsigned char name[64];
  if (!ReportLogName(name)) return tb::bdNamErr;
  int16_t vol = 0;
  int32_t dir = 0;
  GetDirRefLoc(kReportLogDirRef, &vol, &dir);
  if (dir == 0) return tb::dirNFErr;  // the folder is not known yet
  int16_t ref = 0;
  tb::OSErr err = tb::HOpen(vol, dir, name, tb::fsWrPerm, &ref);
  // Creating the file is tried only after opening it has failed, and a file that exists keeps its
  // contents.
  if (err != tb::noErr) {
    err = tb::HCreate(vol, dir, name, tb::FourCC("VOD "), tb::FourCC("TEXT"));
    if (err == tb::noErr) err = tb::HOpen(vol, dir, name, tb::fsWrPerm, &ref);
    if (err != tb::noErr) return err;
  }
  // Writing starts at the end of the file, so earlier entries remain.
  err = tb::SetFPos(ref, tb::fsFromLEOF, 0);
  int32_t n = 0;
  tb::Handle dos = err == tb::noErr ? emu::CreateDOSText(text, length, &n) : nullptr;
  if (err == tb::noErr && dos == nullptr) err = tb::memFullErr;
  if (dos != nullptr) {
    tb::HLock(dos);
    err = tb::FSWrite(ref, &n, *dos);
    tb::DisposeHandle(dos);
  }
  // The file is closed even after a failed write, and the first error is the one returned.
  const tb::OSErr closeErr = tb::FSClose(ref);
  tb::FlushVol(nullptr, vol);
  return err != tb::noErr ? err : closeErr;
}

void ClearReportLog() {
  // The search settings are reset first, because the function returns early when there is no log
  // to look at.
  SetPendingWinText(nullptr);
  gFind.caseSensitive = gFind.wholeWord = gFind.backward = false;
  TextOutlineHilite() = false;
  SetFindText("");
  unsigned char name[64];
  if (!ReportLogName(name)) return;
  int16_t vol = 0;
  int32_t dir = 0;
  GetDirRefLoc(kReportLogDirRef, &vol, &dir);
  if (dir == 0) return;
  tb::HParamBlockRec pb{};
  pb.fileParam.ioNamePtr = name;
  pb.fileParam.ioVRefNum = vol;
  pb.fileParam.ioDirID = dir;
  // Only a file is looked at (a folder of the name answers no file information).
  if (tb::PBHGetFInfoSync(&pb) != tb::noErr) return;
  uint32_t now = 0;
  tb::GetDateTime(&now);
  char logDate[256] = {}, today[256] = {};
  GetDateTimeStr(pb.fileParam.ioFlMdDat, 1, logDate, nullptr);
  GetDateTimeStr(now, 1, today, nullptr);
  // A log serves for one day: if the date text of its last change differs from today's it is
  // deleted, otherwise new entries are added to it.
  if (std::strcmp(logDate, today) != 0) tb::HDelete(vol, dir, name);
}

// ---- DOS text files -----------------------------------------------------------------------------------

bool SaveTextWinAsDos(tb::WindowPtr window, int16_t* refNum) {
  tb::Handle text = GetTextHandle(window);
  if (text == nullptr) return false;
  const int32_t length = GetTextLength(window);
  int32_t n = 0;
  tb::HLock(text);
  tb::Handle dos = emu::CreateDOSText(*text, length, &n);
  tb::HUnlock(text);
  if (dos == nullptr) return false;
  // The result does not tell of a failed write: false means that there was no text or no memory,
  // while a write error closes the file and sets *refNum to 0, which the caller has to test.
  if (refNum != nullptr && *refNum != 0 && length > 0) {
    tb::HLock(dos);
    const tb::OSErr err = tb::FSWrite(*refNum, &n, *dos);
    if (err != tb::noErr) {
      ErrorAlert(kAlertList, kWriteErrorItem, err);
      tb::FSClose(*refNum);
      *refNum = 0;
    }
  }
  tb::DisposeHandle(dos);
  return true;
}

int16_t SaveTextWinFile(tb::WindowPtr window, const tb::FSSpec* spec) {
  return SaveTextWinFile(window, spec, static_cast<int32_t>(tb::FourCC("TEXT")), static_cast<int32_t>(tb::FourCC("VOD ")),
                         nullptr);
}

int16_t SaveTextWinFile(tb::WindowPtr window, const tb::FSSpec* spec, int32_t type, int32_t creator, const char* header) {
  if (spec == nullptr || GetTextDoc(window) == nullptr) return tb::paramErr;
  int16_t ref = 0;
  if (!MyHOpenPutFile(spec->vRefNum, spec->parID, spec->name, creator, type, &ref)) return tb::ioErr;  // reported
  // The number is kept separately for ClosePutFile, because SaveTextWinAsDos sets ref to 0 when a
  // write fails.
  const int16_t put = ref;
  int16_t err = tb::noErr;
  if (header != nullptr && header[0] != '\0') {
    int32_t n = static_cast<int32_t>(std::strlen(header));
    err = tb::FSWrite(ref, &n, header);
    if (err != tb::noErr) {
      ErrorAlert(kAlertList, kWriteErrorItem, err);
      ClosePutFile(put, false);
      return tb::ioErr;  // reported
    }
  }
  if (!SaveTextWinAsDos(window, &ref)) err = tb::memFullErr;
  if (ref == 0 && err == tb::noErr) err = tb::ioErr;  // the write failed (and was reported)
  if (err != tb::noErr) {
    ClosePutFile(put, false);
    return err;
  }
  // Only here, with everything written, is ClosePutFile told that the save succeeded; the failures
  // above pass false.
  return ClosePutFile(put, true);
}

// ---- the dialogs -------------------------------------------------------------------------------------

namespace {

// Tab width, font and size of the window.
void FontDialog(TextDocHandle doc) {
  TextDoc* d = *doc;
  tb::WindowPtr window = d->window;
  int32_t tab = d->tabWidth;
  int16_t font = TE(d).txFont, size = TE(d).txSize;
  if (!TextFontDlg(&tab, &font, &size)) return;
  // The pointer is fetched again through the handle, since the block may have moved while the
  // dialog was open.
  d = *doc;
  d->tabWidth = std::clamp<int32_t>(tab, 1, 32);
  if (font != TE(d).txFont || size != TE(d).txSize) {
    ApplyTextFont(window, font, size);
    StoreTextWinFont(GetWinKind(window), font, size);
  }
}

// Find, Replace or Replace All with the texts and switches of the dialog (kept for the next search).
void FindDialog(TextDocHandle doc) {
  tb::WindowPtr window = (*doc)->window;
  TextPageValues v{};
  std::snprintf(v.findText, sizeof v.findText, "%s", HandleString(gFind.findText).c_str());
  std::snprintf(v.replaceText, sizeof v.replaceText, "%s", HandleString(gFind.replaceText).c_str());
  v.wholeWord = gFind.wholeWord;
  v.caseSensitive = gFind.caseSensitive;
  v.backward = gFind.backward;
  const int16_t hit = TextPageDlg(&v);
  // Button 2 leaves the kept texts and switches as they were. The others store them before
  // searching, so they remain for the next search even when nothing is found.
  if (hit != 2) {
    SetFindText(v.findText);
    SetReplaceText(v.replaceText);
    gFind.wholeWord = v.wholeWord;
    gFind.caseSensitive = v.caseSensitive;
    gFind.backward = v.backward;
  }
  switch (hit) {
    case 1: FindTextWin(gFind.backward); break;
    case 3: ReplaceTextWin(window, false, gFind.backward); break;
    case 4: ReplaceTextWin(window, true, gFind.backward); break;
    default: break;
  }
}

// The line to go to, starting with the line of the selection.
void GoToLineDialog(TextDocHandle doc) {
  tb::WindowPtr window = (*doc)->window;
  int32_t line = LineOfSelStart(doc);
  // A number below 1 or beyond the last line selects nothing and gives the beep.
  if (TextNumberDlg(&line) && !SelectTextLines(window, line, line)) tb::SysBeep(1);
}

}  // namespace
