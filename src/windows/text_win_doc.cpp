/*
 * Keeps a text of any length behind a text window although TextEdit holds just a part of it.
 * wholeText stores the complete text; one stretch of it, the slice, is loaded into TextEdit, where
 * edits happen. NoteTextEdits compares TextEdit with the counters last noted and carries the
 * differences into the document's length, line counts and selection; SyncTextSlice then writes a
 * dirty slice back into wholeText. That order, note then sync, has to come before work on the
 * stored text or the loading of another slice. Scrolling, selecting and deleting load slices as
 * needed, and the font table supplies each window kind's font.
 */
#include "windows/text_win_doc.h"

#include <algorithm>
#include <cstring>

#include "base/cursors.h"
#include "windows/plan_text.h"
#include "platform/emulation/te_text.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/gestalt.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"
#include "windows/scroll_bars.h"
#include "windows/report_win.h"
#include "windows/text_win_cmds.h"
#include "windows/text_win_te.h"
#include "windows/window_create.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"
#include "windows/zoom_display.h"

namespace {

using textwin::kCR;
using textwin::TE;
using textwin::TEBytes;
using textwin::TEFirstVisible;
using textwin::TEShownLines;

// Height in pixels that the second, smaller slice is measured for when the first choice lays out
// too tall.
constexpr int32_t kSecondTryHeight = 20000;
// Longest insertion handed to TextEdit itself; a longer one goes straight into wholeText through
// InsertWholeText.
constexpr int32_t kWholeInsertLimit = 32000;

// Waits for the next opened window of a kind that takes it; TakeKindText empties it on use, so one
// text never reaches two windows.
tb::Handle gPendingText = nullptr;
tb::Handle (*gEditorTextProc)(WinKind kind) = nullptr;
bool gOutlineHilite = false;
TextFontEntry gFontTable[kTextFontEntries] = {};
// The kinds of the font table's entries, in their fixed order.
constexpr int16_t kFontTableKinds[kTextFontEntries] = {36, 37, 38, 39, 45, 46, 47, 49, 44, 43, 42, 35, 41, 40, 0, 0};
// The largest text size kept from the preferences; a larger one is taken as none.
constexpr int16_t kMaxKeptTextSize = 255;

void PutLE16(uint8_t* p, int16_t v) {
  // The shift is done on the unsigned value, so a negative number keeps its bit pattern: -2 is
  // stored as FE FF.
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}
// The cast back to 16 bits restores the sign: FF FF is first 65535 and then -1.
int16_t GetLE16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// CRs in TextEdit's text: every laid-out line but a last one without CR ends with one.
int32_t TECRCount(const tb::TERec& t) {
  // Counting lines instead of scanning for CRs works only because NewTextWinTE sets crOnly to -1,
  // so that lines break at CRs alone. "ab\rcd" has two lines and an unfinished last one, which
  // gives one CR.
  const bool partial = t.teLength > 0 && TEBytes(t)[t.teLength - 1] != kCR;
  return t.nLines - (partial ? 1 : 0);
}

// The line of a slice offset; behind a final CR the empty line after it.
int32_t TELineOf(const tb::TERec& t, int32_t off) {
  if (t.nLines <= 0) return 0;
  if (off >= t.teLength && t.teLength > 0 && TEBytes(t)[t.teLength - 1] == kCR) return t.nLines;
  const int16_t* first = t.lineStarts;
  const int32_t line = static_cast<int32_t>(std::upper_bound(first, first + t.nLines, off) - first) - 1;
  return std::clamp<int32_t>(line, 0, t.nLines - 1);
}

// The last character of the logical text (0 when empty).
char LastTextChar(const TextDoc* d) {
  // When the slice reaches the end of the text, TextEdit has the newest characters and wholeText
  // may be behind. If TextEdit is empty there, the character just before the slice is the last
  // one.
  const tb::TERec& t = TE(d);
  if (SliceReachesEnd(d)) {
    if (t.teLength > 0) return TEBytes(t)[t.teLength - 1];
    if (d->sliceStart > 0) return (*d->wholeText)[d->sliceStart - 1];
    return 0;
  }
  // The slice ends earlier, so pending edits cannot have touched the end of the stored text.
  return d->storedLength > 0 ? (*d->wholeText)[d->storedLength - 1] : 0;
}

// A last line without CR counts, the empty line behind a final CR does not: "a\rb" gives 2, "a\r"
// gives 1 and an empty text 0. ShownTextLines adds that empty line.
void RecountLines(TextDoc* d) {
  d->lineCount = d->crCount + ((d->length > 0 && LastTextChar(d) != kCR) ? 1 : 0);
}

// Loads wholeText[start, end) into TextEdit; false when memory failed (TextEdit unchanged then).
bool SetTEText(TextDoc* d, int32_t start, int32_t end) {
  const char* src = d->storedLength > 0 ? *d->wholeText + start : "";
  tb::TESetText(src, end - start, d->te);
  // The length is compared as well as the error code, so a text that TextEdit took only in part
  // counts as failed.
  return tb::MemError() == tb::noErr && TE(d).teLength == end - start;
}

// The slice offsets of an absolute bound.
int32_t RelBound(const TextDoc* d, int32_t bound) {
  // Bounds outside the slice are pulled to its nearer edge. For a slice at 100 with 50 characters,
  // 80 gives 0, 120 gives 20 and 200 gives 50.
  const int32_t len = TE(d).teLength;
  if (bound < d->sliceStart) return 0;
  if (bound > d->sliceStart + len) return len;
  return bound - d->sliceStart;
}

// Sets the baseline NoteTextEdits measures against. It must follow each loading of TextEdit by the
// program; otherwise the next NoteTextEdits would take the change of slice for typing and alter
// length and crCount.
void NoteSliceCounters(TextDoc* d) {
  const tb::TERec& t = TE(d);
  d->teLength = t.teLength;
  d->teLines = t.nLines;
  d->teCRs = TECRCount(t);
  d->teSelStart = t.selStart;
  d->teSelEnd = t.selEnd;
}

// Kinds whose text is disposed when the opening fails.
bool KindDisposesOnFailure(WinKind kind) { return (kind >= 35 && kind <= 38) || kind == 40 || kind == 42; }

// The text a kind opens with; *owns tells whether the window made it and nobody else keeps it.
tb::Handle TakeKindText(WinKind kind, bool* owns) {
  *owns = false;
  tb::Handle text = nullptr;
  // The plan text stays with the plan: a missing one is created empty and registered there, and
  // owns stays false so that the window does not claim it.
  if (kind == 39) {
    text = GetPlanText();
    if (text == nullptr) {
      text = tb::NewHandle(0);
      if (text != nullptr) SetPlanText(text);
    }
    return text;
  }
  if (kind == 40 || kind == 41 || kind == 43 || (kind >= 44 && kind <= 49) || kind == 51) {
    text = gPendingText;
    gPendingText = nullptr;
  }
  // The editor callback is asked only when no pending text was waiting; a pending text takes
  // precedence.
  if (text == nullptr && gEditorTextProc != nullptr && ((kind >= 44 && kind <= 49) || kind == 51)) {
    text = gEditorTextProc(kind);
  }
  if (text == nullptr) {
    // An empty text made here belongs to the window. It is marked as owned just for kinds that
    // TextKindDisposesText does not already cover, so that closing the window still disposes it.
    text = tb::NewHandle(0);
    *owns = text != nullptr && !TextKindDisposesText(kind);
  }
  return text;
}

// Returns nil when memory fails and leaves te to the caller, who still has to dispose it. On
// success the document holds te, and DisposeDocParts disposes both.
TextDocHandle NewTextDoc(tb::WindowPtr window, tb::TEHandle te, int32_t charWidth) {
  auto doc = reinterpret_cast<TextDocHandle>(tb::NewHandleClear(static_cast<tb::Size>(sizeof(TextDoc))));
  if (doc == nullptr) return nullptr;
  tb::Handle undo = tb::NewHandle(0);
  if (undo == nullptr) {
    tb::DisposeHandle(reinterpret_cast<tb::Handle>(doc));
    return nullptr;
  }
  TextDoc* d = *doc;
  d->window = window;
  d->te = te;
  d->tabWidth = 4;
  d->undoText = undo;
  d->undoFresh = 1;
  // Position -1 with an empty undo text means that there is no edit to undo yet.
  d->undoPos = -1;
  d->undoCount = 0;
  d->charWidth = charWidth;
  // The former click loop is kept because the next line replaces it with TextClickLoop.
  d->savedClickLoop = (*te)->clikLoop;
  (*te)->clikLoop = TextClickLoop;
  LayoutTextRects(d, false);
  return doc;
}

// Frees the parts before the document handle itself, since d points into that handle. The window's
// data still names the document, so callers clear it first.
void DisposeDocParts(TextDocHandle doc, bool disposeText) {
  TextDoc* d = *doc;
  if (d->te != nullptr) tb::TEDispose(d->te);
  if (d->undoText != nullptr) tb::DisposeHandle(d->undoText);
  if (disposeText && d->wholeText != nullptr) tb::DisposeHandle(d->wholeText);
  tb::DisposeHandle(reinterpret_cast<tb::Handle>(doc));
}

}  // namespace

// Sets the view and text rectangles from the window's size. The view is cut to whole lines, and
// with keepScroll the text keeps its offset from the view's top left corner. Nothing is drawn
// here.
void LayoutTextRects(TextDoc* d, bool keepScroll) {
  tb::TERec& t = TE(d);
  const tb::Rect port = d->window->portRect;
  tb::Rect view{static_cast<int16_t>(port.top + 2), static_cast<int16_t>(port.left + 2),
                static_cast<int16_t>(port.bottom - 17), static_cast<int16_t>(port.right - 15)};
  // A very small window would give an inverted rectangle; it is made empty instead, and
  // visibleLines still becomes at least 1.
  if (view.bottom < view.top) view.bottom = view.top;
  if (view.right < view.left) view.right = view.left;
  const int32_t h = std::max<int32_t>(1, t.lineHeight);
  d->visibleLines = std::max<int32_t>(1, (view.bottom - view.top) / h);
  // Trims the view to full lines: a height of 100 with lines of 16 shows 6 lines and ends 96 below
  // the top.
  view.bottom = static_cast<int16_t>(std::min<int32_t>(view.top + d->visibleLines * h, INT16_MAX));
  const int32_t dh = keepScroll ? int32_t{t.destRect.left} - t.viewRect.left : 0;
  const int32_t dv = keepScroll ? int32_t{t.destRect.top} - t.viewRect.top : 0;
  // Lines are not wrapped, so the text area is made 255 of the widest characters wide. A width of
  // 7 gives 1785; a width of 200 would give 51000 and is held at 30000 to fit 16-bit coordinates.
  const int32_t width = std::min<int32_t>(255 * std::max<int32_t>(1, d->charWidth), 30000);
  t.viewRect = view;
  t.destRect.left = static_cast<int16_t>(std::clamp<int32_t>(view.left + dh, -30000, 30000));
  t.destRect.top = static_cast<int16_t>(std::clamp<int32_t>(view.top + dv, -30000, 30000));
  t.destRect.right = static_cast<int16_t>(std::clamp<int32_t>(int32_t{t.destRect.left} + width, -30000, 30000));
  t.destRect.bottom = static_cast<int16_t>(std::clamp<int32_t>(int32_t{t.destRect.top} + d->visibleLines * h, -30000, 30000));
  // A widened view leaves no gap at the right of the text.
  if (t.destRect.right < view.right) {
    // Shifts the text so that its right edge meets the view's, but never starts it to the right of
    // the view. With a view from 2 to 600 and a width of 1785, a left edge of -1400 ends at 385;
    // it moves to -1185 and ends at 600.
    const int32_t left = std::min<int32_t>(view.left, int32_t{view.right} - width);
    t.destRect.left = static_cast<int16_t>(std::clamp<int32_t>(left, -30000, 30000));
    t.destRect.right = static_cast<int16_t>(std::clamp<int32_t>(left + width, -30000, 30000));
  }
}


// Kinds whose text goes away with the window. The list differs from KindDisposesOnFailure: a
// failed opening disposes the text of kind 40 but not that of 41, 43 or 44.
bool TextKindDisposesText(WinKind kind) {
  return (kind >= 35 && kind <= 38) || kind == 41 || kind == 42 || kind == 43 || kind == 44;
}

bool IsTextWinKind(WinKind kind) { return (kind >= 35 && kind <= 49) || kind == 51; }

TextFontEntry* GetTextFontTable() { return gFontTable; }

// Turns the font names in the table into the font numbers of this system. It has to run after
// UnpackTextFontTable, which leaves the numbers at 0.
void InitTextFontTable() {
  constexpr int16_t kAppFont = 1;
  for (int32_t i = 0; i < kTextFontEntries; ++i) {
    TextFontEntry& e = gFontTable[i];
    e.kind = kFontTableKinds[i];
    if (e.kind == 0) {
      e = TextFontEntry{};
      continue;
    }
    // Terminates the name before strlen reads it, whatever was in the field.
    e.name[sizeof e.name - 1] = '\0';
    int16_t font = 0;
    unsigned char pname[256] = {};
    if (e.name[0] != '\0') {
      pname[0] = static_cast<unsigned char>(std::strlen(e.name));
      std::memcpy(pname + 1, e.name, pname[0]);
      tb::GetFNum(pname, &font);
    }
    // GetFNum gives 0 for an unknown name, and an empty name never asks. Both fall back to the
    // application font, whose name then replaces the old one in the entry.
    if (font == 0) {
      font = kAppFont;
      tb::GetFontName(kAppFont, pname);
      const size_t n = std::min<size_t>(pname[0], sizeof e.name - 1);
      std::memset(e.name, 0, sizeof e.name);
      std::memcpy(e.name, pname + 1, n);
    }
    e.font = font;
    if (e.size < 1) e.size = 12;
  }
}

// Each entry is written at a fixed distance: kind, font and size as 16-bit numbers with the low
// byte first, then the name from byte 6 on, filled up with zeros.
void PackTextFontTable(uint8_t block[kTextFontTableSize]) {
  for (int32_t i = 0; i < kTextFontEntries; ++i) {
    const TextFontEntry& e = gFontTable[i];
    uint8_t* p = block + i * kTextFontEntrySize;
    PutLE16(p, e.kind);
    PutLE16(p + 2, e.font);
    PutLE16(p + 4, e.size);
    std::memset(p + 6, 0, sizeof e.name);
    // At most one byte less than the field is copied, so a terminating zero is left even for a
    // name that fills it.
    std::memcpy(p + 6, e.name, strnlen(e.name, sizeof e.name - 1));
  }
}

bool UnpackTextFontTable(const uint8_t* data, int32_t size) {
  // All kinds are checked before the first entry is changed, so a rejected block leaves the
  // current table as it was.
  if (data == nullptr || size != kTextFontTableSize) return false;
  // Every entry must stand at its kind's place, else the block is not a font table.
  for (int32_t i = 0; i < kTextFontEntries; ++i) {
    if (GetLE16(data + i * kTextFontEntrySize) != kFontTableKinds[i]) return false;
  }
  for (int32_t i = 0; i < kTextFontEntries; ++i) {
    const uint8_t* p = data + i * kTextFontEntrySize;
    TextFontEntry& e = gFontTable[i];
    e = TextFontEntry{};
    e.kind = kFontTableKinds[i];
    if (e.kind == 0) continue;
    // The font is found again by its name at start-up: the stored number may name another font here.
    const int16_t textSize = GetLE16(p + 4);
    // A size outside 1 to 255 becomes 0, which InitTextFontTable later turns into 12; a stored 300
    // therefore comes back as 12.
    e.size = textSize >= 1 && textSize <= kMaxKeptTextSize ? textSize : 0;
    std::memcpy(e.name, p + 6, sizeof e.name - 1);
    e.name[sizeof e.name - 1] = '\0';
  }
  return true;
}

bool& TextOutlineHilite() { return gOutlineHilite; }

void SetPendingWinText(tb::Handle text) { gPendingText = text; }
void SetEditorTextProc(tb::Handle (*proc)(WinKind kind)) { gEditorTextProc = proc; }
tb::Handle GetPendingWinText() { return gPendingText; }

TextDocHandle GetTextDoc(tb::WindowPtr window) {
  // The kind is tested before the cast, because the data of another kind of window is not a
  // TextDoc.
  if (window == nullptr || !IsTextWinKind(GetWinKind(window))) return nullptr;
  return reinterpret_cast<TextDocHandle>(GetWinData(window));
}

bool IsTextWin(tb::WindowPtr window) { return GetTextDoc(window) != nullptr; }

tb::TEHandle GetTextWinTE(tb::WindowPtr window) {
  TextDocHandle doc = GetTextDoc(window);
  return doc != nullptr ? (*doc)->te : nullptr;
}

int32_t CountCRs(const char* text, int32_t length) {
  int32_t n = 0;
  const char* p = text;
  // A negative length counts as empty. With length 0 the text is never read, so nil may be passed,
  // as DeleteTextRange does by way of ReplaceTextRange.
  const char* end = text + std::max<int32_t>(0, length);
  while (p < end) {
    const void* cr = std::memchr(p, kCR, static_cast<size_t>(end - p));
    if (cr == nullptr) break;
    ++n;
    p = static_cast<const char*>(cr) + 1;
  }
  return n;
}

// Compares the bounds in wholeText, not TextEdit's length, so the answer stays right while edits
// are pending.
bool SliceIsWhole(const TextDoc* d) { return d->sliceStart == 0 && d->sliceEnd == d->storedLength; }
bool SliceReachesEnd(const TextDoc* d) { return d->sliceEnd == d->storedLength; }
int32_t ShownTextLines(const TextDoc* d) {
  return d->lineCount + ((d->length > 0 && LastTextChar(d) == kCR) ? 1 : 0);
}

// ---- fonts -------------------------------------------------------------------------------------

void GetTextWinFont(WinKind kind, int16_t* font, int16_t* size) {
  // Font 1 in size 12 is the answer for a kind that is not in the table or whose font number is
  // still 0. Either result pointer may be nil.
  int16_t f = 1, s = 12;
  for (const TextFontEntry& e : gFontTable) {
    if (e.kind == kind && e.font != 0) {
      f = e.font;
      s = e.size >= 1 ? e.size : 12;
      break;
    }
  }
  if (font != nullptr) *font = f;
  if (size != nullptr) *size = s;
}

// Sets the font in the window's own port and then restores the caller's port. GetFontInfo measures
// the current port's font, so NewTextWinTE calls this before measuring.
void SetTextPortFont(tb::WindowPtr window, WinKind kind) {
  if (window == nullptr) return;
  int16_t font = 1, size = 12;
  GetTextWinFont(kind, &font, &size);
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(window);
  tb::TextFont(font);
  tb::TextSize(size);
  tb::TextFace(0);
  tb::SetPort(saved);
}

void StoreTextWinFont(WinKind kind, int16_t font, int16_t size) {
  for (TextFontEntry& e : gFontTable) {
    // Skips the unused entries at the end of the table too, so that kind 0 never stores a font.
    if (e.kind != kind || (e.font == 0 && e.kind == 0)) continue;
    e.font = font;
    e.size = size;
    // The name is stored with the number because only the name is used to find the font again
    // after the table has been unpacked.
    unsigned char name[256] = {};
    tb::GetFontName(font, name);
    const size_t n = std::min<size_t>(name[0], sizeof e.name - 1);
    std::memset(e.name, 0, sizeof e.name);
    std::memcpy(e.name, name + 1, n);
    return;
  }
}

// ---- opening and closing ---------------------------------------------------------------------------

bool NewTextWinTE(tb::WindowPtr window, WinKind kind) {
  // Builds the document in steps: font, text, TextEdit record, document, first slice, scroll bars.
  // A failing step goes through fail, which undoes what exists so far, beeps and restores the
  // port.
  if (window == nullptr || !IsTextWinKind(kind)) return false;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(window);
  // A window that already has a document is being refilled; the old one is taken down first, with
  // its text if the kind disposes it.
  if (GetTextDoc(window) != nullptr) DisposeTextDoc(window, TextKindDisposesText(kind));
  SetTextPortFont(window, kind);
  tb::FontInfo fi{};
  tb::GetFontInfo(&fi);
  int16_t font = 1, size = 12;
  GetTextWinFont(kind, &font, &size);

  bool owns = false;
  tb::Handle text = TakeKindText(kind, &owns);
  tb::TEHandle te = nullptr;
  TextDocHandle doc = nullptr;
  auto fail = [&]() {
    // Once the document exists it holds te, so DisposeDocParts frees both. Only before that is te
    // disposed on its own, which avoids freeing it twice.
    if (doc != nullptr) {
      SetWinData(window, nullptr);
      DisposeDocParts(doc, false);
    } else if (te != nullptr) {
      tb::TEDispose(te);
    }
    // A text that others keep survives the failure; just the listed kinds and an empty text made
    // for this window are disposed.
    if (text != nullptr && (KindDisposesOnFailure(kind) || owns)) tb::DisposeHandle(text);
    tb::SysBeep(1);
    tb::SetPort(saved);
    return false;
  };
  if (text == nullptr) return fail();

  const tb::Rect port = window->portRect;
  const tb::Rect view{static_cast<int16_t>(port.top + 2), static_cast<int16_t>(port.left + 2),
                      static_cast<int16_t>(port.bottom - 17), static_cast<int16_t>(port.right - 15)};
  te = tb::TENew(&view, &view);
  if (te == nullptr) return fail();
  tb::TERec& t = **te;
  t.txFont = font;
  t.txSize = size;
  // A negative crOnly turns word wrap off: lines end at CRs only. TECRCount and the line numbers
  // built on it depend on this.
  t.crOnly = -1;
  t.lineHeight = static_cast<int16_t>(std::max(1, fi.ascent + fi.descent + fi.leading));
  t.fontAscent = fi.ascent;
  tb::TEAutoView(tb::kTrue, te);
  int32_t teVersion = 0;
  // Outline highlighting is switched on only where Gestalt reports a TextEdit version above 3.
  if (tb::Gestalt(tb::FourCC("te  "), &teVersion) == tb::noErr && teVersion > 3) {
    tb::TEFeatureFlag(tb::teFOutlineHilite, tb::teBitSet, te);
    gOutlineHilite = true;
  }
  doc = NewTextDoc(window, te, std::max<int16_t>(1, fi.widMax));
  if (doc == nullptr) return fail();
  TextDoc* d = *doc;
  d->ownsText = owns ? 1 : 0;
  d->wholeText = text;
  d->storedLength = tb::GetHandleSize(text);
  d->length = d->storedLength;
  d->crCount = CountCRs(*text, d->storedLength);
  SetWinData(window, reinterpret_cast<tb::Handle>(doc));
  // The first slice is loaded around position 0, without an anchor or an explicit range. The
  // window data is set by now, and fail clears it again.
  if (!LoadTextSlice(doc, -1, 0, -1, -1, false)) return fail();
  RecountLines(d);

  if (tb::ControlHandle v = GetWinControl(window, kVertBarSlot)) {
    // A maximum of 0 leaves the vertical bar without a range when all lines fit into the window.
    tb::SetControlMaximum(v, d->lineCount > d->visibleLines ? kTextScrollMax : 0);
  }
  if (tb::ControlHandle h = GetWinControl(window, kHorzBarSlot)) tb::SetControlMaximum(h, kTextScrollMax);
  LayoutWinBars(window, 3);
  ResizeTextWin(window);

  if (kind == 39 || kind == 42) {
    const tb::TERec& r = TE(d);
    // Kind 39 gets a line end before the date stamp only if the text does not already end with a
    // CR; kind 42 gets one in each case.
    const bool fresh = r.teLength == 0 || TEBytes(r)[r.teLength - 1] == kCR;
    char line[300];
    FormatDateStamp(kind == 42 || !fresh, line, sizeof line);
    AppendTextWin(window, line, true);
  } else if (kind == 40) {
    // The caret goes to the end of the text and is scrolled into view, which may load the last
    // slice of a long text.
    SetTextDocSel(d->length, d->length, doc, false, true, false);
  }
  tb::SetPort(saved);
  return true;
}

void DisposeTextDoc(tb::WindowPtr window, bool disposeText) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  const bool withText = disposeText || d->ownsText != 0;
  // A text that outlives the window must receive the pending edits now, for TextEdit's copy is
  // about to go. A text disposed with the window needs no writing back.
  if (!withText) {
    NoteTextEdits(doc, true, false);
    // A failed write-back beeps but does not stop the closing.
    if (!SyncTextSlice(doc)) tb::SysBeep(1);
  }
  // The click code has to drop its reference before the document's memory is freed.
  ForgetTextClickDoc(doc);
  SetWinData(window, nullptr);
  DisposeDocParts(doc, withText);
}

// ---- reading the text ------------------------------------------------------------------------------

int32_t GetTextLength(tb::WindowPtr window) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return 0;
  NoteTextEdits(doc, true, false);
  return (*doc)->length;
}

// Returns a handle still in use by the document, so the caller must not dispose it. It is
// TextEdit's own handle when the slice is the whole text and wholeText otherwise; nil means no
// document or no memory to write back.
tb::Handle GetTextHandle(tb::WindowPtr window) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return nullptr;
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  if (SliceIsWhole(d)) {
    tb::Handle h = TE(d).hText;
    // TextEdit's handle may be larger than its text; it is cut to size so that GetHandleSize tells
    // the caller the true length.
    if (tb::GetHandleSize(h) != TE(d).teLength) tb::SetHandleSize(h, TE(d).teLength);
    return h;
  }
  return SyncTextSlice(doc) ? d->wholeText : nullptr;
}

bool StoreTextWinSlice(tb::WindowPtr window) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return false;
  NoteTextEdits(doc, true, false);
  return SyncTextSlice(doc);
}

int32_t GetTextLineStarts(tb::WindowPtr window, int32_t* count, tb::Handle lineStarts) {
  // Cleared first, so that each failure leaves a count of 0.
  if (count != nullptr) *count = 0;
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return 0;
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  if (!SyncTextSlice(doc)) {
    tb::SysBeep(1);
    return 0;
  }
  const int32_t n = d->lineCount;
  if (lineStarts != nullptr) {
    // One entry more than there are lines: the last holds the text's length, so line i always ends
    // at entry i + 1. "ab\rcd" gives 0, 3, 5 and a count of 2. The size is computed in 64 bits to
    // catch an overflow.
    const int64_t bytes = (int64_t{n} + 1) * 4;
    if (bytes > INT32_MAX) {
      tb::SysBeep(1);
      return 0;
    }
    tb::SetHandleSize(lineStarts, static_cast<tb::Size>(bytes));
    if (tb::MemError() != tb::noErr) {
      tb::SysBeep(1);
      return 0;
    }
    auto* out = reinterpret_cast<int32_t*>(*lineStarts);
    // The text pointer is fetched only after the line start handle was resized, since resizing can
    // move memory blocks.
    const char* text = *d->wholeText;
    int32_t line = 0;
    int32_t start = 0;
    while (line < n) {
      out[line++] = start;
      const void* cr = start < d->storedLength
                           ? std::memchr(text + start, kCR, static_cast<size_t>(d->storedLength - start))
                           : nullptr;
      start = cr != nullptr ? static_cast<int32_t>(static_cast<const char*>(cr) - text) + 1 : d->storedLength;
    }
    out[n] = d->storedLength;
  }
  if (count != nullptr) *count = n;
  return n;
}

// The limit itself is already too much: with limit 100 and 90 characters, 9 more fit and 10 do
// not. The sum is taken in 64 bits so that it cannot wrap.
bool TextWinHasRoom(int32_t n, int32_t limit, tb::WindowPtr window) {
  const int64_t total = int64_t{GetTextLength(window)} + n;
  return total >= 0 && total < limit;
}

// ---- the slice ----------------------------------------------------------------------------------------

void ChooseTextSlice(int32_t anchor, int32_t target, int32_t fromPos, int32_t toPos, int32_t total, int32_t size,
                     bool firstTry, int32_t* start, int32_t* end) {
  int32_t s = 0, e = 0;
  // An explicit range wins over anchor and target. Without a usable end it runs for size
  // characters.
  if (fromPos >= 0) {
    s = fromPos;
    e = toPos > fromPos ? toPos : fromPos + size;
  } else {
    // The anchor (the other end of a selection) is pulled into the slice only when it lies before
    // the target; a slice is never moved away from its target.
    if (!(anchor >= 0 && anchor < target)) anchor = -1;
    // A fifth of the size is the margin for the choices below. With size 1000 and total 5000,
    // target 500 gives 0 to 1200 on the first try, target 4500 gives 4000 to 5000 and target 2000
    // gives 1500 to 2500.
    const int32_t q = size / 5;
    if (size > total) {
      s = 0;
      e = total;
    } else if (firstTry && target < size - q) {
      s = 0;
      e = size + q;
    } else if (target > total - size + q) {
      s = total - size;
      e = total;
    } else {
      const int32_t h = size / 2;
      s = target - h;
      e = target + h;
      // Characters missing in front of the text are added at the end: target 100 with size 1000
      // gives -400 to 600, which becomes 0 to 1000 after clipping.
      if (s < 0) e -= s;
    }
    if (anchor >= 0 && (anchor < s || anchor > e)) {
      // Starts a little before the anchor. With size 1000, target 2000 and anchor 1450, a is 1384;
      // 1384 to 2500 would be too long, but the target lies near enough, so the slice becomes 1384
      // to 2384.
      const int32_t a = anchor <= size / 10 ? 0 : anchor - q / 3;
      if (e - a < size) {
        s = a;
      } else if (target - a + size / 10 < size) {
        s = a;
        e = a + size;
      }
    }
    if (target < s || target > e) {
      s = std::max(0, target - size / 2);
      e = s + size;
    }
  }
  s = std::max<int32_t>(s, 0);
  e = std::min<int32_t>(e, total);
  // The first try may exceed size by the margin; the second may not, because its size was measured
  // to fit a height.
  if (!firstTry && e - s > size) s = std::max<int32_t>(e - size, 0);
  if (s > e) s = e;
  *start = s;
  *end = e;
}

// Takes over what TextEdit changed since the counters were last noted. It does not set dirty: code
// that edits the text in TextEdit must do that itself, or SyncTextSlice will not write the edit
// back.
void NoteTextEdits(TextDocHandle doc, bool followSel, bool recalc) {
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  tb::TERec& t = TE(d);
  if (recalc) tb::TECalText(d->te);
  const int32_t delta = t.teLength - d->teLength;
  if (followSel) {
    const int32_t oldEnd = d->sliceStart + d->teLength;
    auto follow = [&](int32_t bound, int32_t teBound) {
      // Bounds in the old slice, its end included, take TextEdit's new position. Bounds behind it
      // move by the change in length: after 3 typed characters 400 becomes 403. Bounds in front of
      // the slice stay.
      if (bound >= d->sliceStart && bound <= oldEnd) return d->sliceStart + teBound;
      if (bound > oldEnd) return bound + delta;
      return bound;
    };
    const int32_t s = follow(d->selStart, t.selStart);
    const int32_t e = follow(d->selEnd, t.selEnd);
    d->selStart = std::min(s, e);
    d->selEnd = std::max(s, e);
  }
  // Lines and CRs are compared too, because replacing a letter by a CR changes the line count but
  // not the length.
  if (delta != 0 || t.nLines != d->teLines || TECRCount(t) != d->teCRs) {
    d->length += delta;
    d->crCount += TECRCount(t) - d->teCRs;
    d->teLength = t.teLength;
    d->teLines = t.nLines;
    d->teCRs = TECRCount(t);
    RecountLines(d);
  }
  d->teSelStart = t.selStart;
  d->teSelEnd = t.selEnd;
}

// Puts TextEdit's text in place of [sliceStart, sliceEnd) in wholeText. If memory fails nothing
// has changed and dirty stays set, so the edits remain in TextEdit for another attempt.
bool SyncTextSlice(TextDocHandle doc) {
  TextDoc* d = *doc;
  if (d->dirty == 0) return true;
  const tb::TERec& t = TE(d);
  const int32_t teLen = t.teLength;
  const int32_t oldLen = d->sliceEnd - d->sliceStart;
  // With 1000 stored characters, a slice from 200 to 500 and 320 characters in TextEdit, the new
  // length is 1020 and the tail moves from 500 to 520.
  const int32_t newStored = d->storedLength - oldLen + teLen;
  // The handle grows before the tail is moved and shrinks only afterwards; shrinking first would
  // cut off the tail.
  if (newStored > d->storedLength) {
    tb::SetHandleSize(d->wholeText, newStored);
    if (tb::MemError() != tb::noErr) return false;
  }
  char* text = *d->wholeText;
  const int32_t tail = d->storedLength - d->sliceEnd;
  if (tail > 0) std::memmove(text + d->sliceStart + teLen, text + d->sliceEnd, static_cast<size_t>(tail));
  if (teLen > 0) std::memcpy(text + d->sliceStart, TEBytes(t), static_cast<size_t>(teLen));
  if (newStored < d->storedLength) tb::SetHandleSize(d->wholeText, newStored);
  d->storedLength = newStored;
  d->sliceEnd = d->sliceStart + teLen;
  d->dirty = 0;
  return true;
}

// Loads the slice around target, or an explicit range when fromPos is not negative, and maps the
// document's selection into it. Nothing is redrawn or scrolled; ReloadSliceAt and its callers do
// that.
bool LoadTextSlice(TextDocHandle doc, int32_t anchor, int32_t target, int32_t fromPos, int32_t toPos, bool) {
  TextDoc* d = *doc;
  // Pending edits are always written back first: loading another slice would drop them.
  NoteTextEdits(doc, true, false);
  if (d->dirty != 0 && !SyncTextSlice(doc)) return false;
  const int32_t total = d->storedLength;
  const bool explicitRange = fromPos >= 0;
  target = std::clamp<int32_t>(target, 0, total);
  const int32_t oldStart = d->sliceStart, oldEnd = d->sliceEnd;
  // Puts the old slice back. Its bounds have not changed yet, and wholeText already holds its
  // edits, so it can be loaded again from there.
  auto failed = [&]() {
    SetTEText(d, oldStart, oldEnd);
    NoteSliceCounters(d);
    return false;
  };
  tb::TERec& t = TE(d);
  int32_t start = 0, end = 0;
  ChooseTextSlice(anchor, target, std::min(fromPos, total), toPos, total, kTextSliceSize, true, &start, &end);
  if (!SetTEText(d, start, end)) return failed();
  const int32_t lh = std::max<int32_t>(1, t.lineHeight);
  if (!explicitRange && int64_t{lh} * t.nLines > kTextSliceMaxHeight) {
    // Works out how many lines fit the second height and takes their length in characters as the
    // new size. A line height of 16 gives 20000 / 16 - 1 = 1249 lines, or fewer if the slice has
    // fewer.
    const int32_t k = std::clamp<int32_t>(kSecondTryHeight / lh - 1, 1, t.nLines - 1);
    const int32_t size = t.lineStarts[k];
    if (size > 0) {
      ChooseTextSlice(anchor, target, -1, -1, total, size, false, &start, &end);
      if (!SetTEText(d, start, end)) return failed();
    }
  }
  if (!explicitRange) {
    // Whole lines only: a partial first line is dropped (or, holding the target, completed), a
    // partial last line cut off (or completed), unless a single line is too long for a slice.
    const char* text = *d->wholeText;
    int32_t s = start, e = end;
    // The slice starts inside a line when no CR stands before it. If a line runs from 900 to 1500
    // and the slice starts at 1000, target 2000 moves the start to 1500, while target 1200 moves
    // it back to 900 if the length limit allows.
    if (s > 0 && text[s - 1] != kCR) {
      const int32_t firstBreak = t.nLines > 1 ? start + t.lineStarts[1] : end;
      if (target >= firstBreak && firstBreak < end) {
        s = firstBreak;
      } else {
        int32_t ls = s;
        while (ls > 0 && text[ls - 1] != kCR && e - ls < kTextSliceMaxChars) --ls;
        if (ls == 0 || text[ls - 1] == kCR) s = ls;
      }
    }
    // The same at the end: an unfinished last line is dropped unless the target lies in it, in
    // which case it is extended to its CR or the end of the text.
    if (e < total && e > s && text[e - 1] != kCR) {
      const int32_t lastStart = t.nLines > 0 ? start + t.lineStarts[t.nLines - 1] : start;
      if (lastStart > s && target <= lastStart) {
        e = lastStart;
      } else {
        int32_t le = e;
        while (le < total && text[le - 1] != kCR && le - s < kTextSliceMaxChars) ++le;
        if (le == total || text[le - 1] == kCR) e = le;
      }
    }
    if (s != start || e != end) {
      if (!SetTEText(d, s, e)) return failed();
      start = s;
      end = e;
    }
  }
  // The bounds change only after TextEdit has taken the text, which is what lets failed restore
  // the former slice.
  d->sliceStart = start;
  d->sliceEnd = end;
  d->dirty = 0;
  if (start == 0) {
    d->linesBefore = 0;
  } else {
    d->linesBefore = CountCRs(*d->wholeText, start);
  }
  // The fields are written directly instead of through TESetSelect, so no highlight is drawn
  // before the text has been placed.
  t.selStart = static_cast<int16_t>(RelBound(d, d->selStart));
  t.selEnd = static_cast<int16_t>(RelBound(d, d->selEnd));
  NoteSliceCounters(d);
  return true;
}

// Tells whether pos has at least margin lines of loaded text around it. A slice edge that is also
// the start or end of the whole text needs no margin, as nothing more could be loaded there.
bool IsPosSafeInSlice(TextDocHandle doc, int32_t pos, int32_t margin) {
  TextDoc* d = *doc;
  if (SliceIsWhole(d)) return true;
  const tb::TERec& t = TE(d);
  if (pos < d->sliceStart || pos > d->sliceStart + t.teLength) return false;
  const int32_t line = TELineOf(t, pos - d->sliceStart);
  if (d->sliceStart > 0 && line < margin) return false;
  if (!SliceReachesEnd(d) && line >= TEShownLines(t) - margin) return false;
  return true;
}

void ScrollToShowPos(TextDocHandle doc, int32_t pos) {
  TextDoc* d = *doc;
  tb::TERec& t = TE(d);
  if (pos < d->sliceStart || pos > d->sliceStart + t.teLength) return;
  const int32_t line = TELineOf(t, pos - d->sliceStart);
  const int32_t first = TEFirstVisible(t);
  if (line >= first && line < first + d->visibleLines) return;
  int32_t top = line - d->visibleLines / 2;
  top = std::min(top, TEShownLines(t) - d->visibleLines);
  top = std::max(top, 0);
  const int32_t dv = (first - top) * t.lineHeight;
  if (dv != 0) tb::TEScroll(0, static_cast<int16_t>(std::clamp<int32_t>(dv, -30000, 30000)), d->te);
}

void PlaceTextPosAtRow(TextDocHandle doc, int32_t pos, int32_t row) {
  TextDoc* d = *doc;
  tb::TERec& t = TE(d);
  const int32_t rel = std::clamp<int32_t>(pos - d->sliceStart, 0, t.teLength);
  const int32_t top = std::max(0, TELineOf(t, rel) - std::max(0, row));
  const int32_t newTop = std::clamp<int32_t>(int32_t{t.viewRect.top} - top * t.lineHeight, -30000, 30000);
  const int32_t dv = newTop - t.destRect.top;
  t.destRect.top = static_cast<int16_t>(newTop);
  t.destRect.bottom = static_cast<int16_t>(std::clamp<int32_t>(t.destRect.bottom + dv, -30000, 30000));
}

bool ReloadSliceAt(TextDocHandle doc, int32_t anchor, int32_t pos, bool syncFirst, bool centre) {
  if (!LoadTextSlice(doc, anchor, pos, -1, -1, syncFirst)) return false;
  PlaceTextPosAtRow(doc, pos, centre ? (*doc)->visibleLines / 2 : 0);
  return true;
}

void RedrawTextView(TextDocHandle doc) {
  TextDoc* d = *doc;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(d->window);
  const tb::Rect view = TE(d).viewRect;
  // TEUpdate draws only the text, so the old contents are erased first.
  tb::EraseRect(&view);
  tb::TEUpdate(&view, d->te);
  tb::SetPort(saved);
}

int32_t FirstVisibleTextLine(TextDocHandle doc) {
  const TextDoc* d = *doc;
  // Zero-based and counted in the whole text: the CRs before the slice plus the first visible line
  // within it.
  return d->linesBefore + TEFirstVisible(TE(d));
}

// Zero-based line of pos. Within the slice the CRs are counted in TextEdit's text, which needs no
// write-back; elsewhere wholeText is scanned from its start.
int32_t LineOfTextPos(TextDocHandle doc, int32_t pos) {
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  pos = std::clamp<int32_t>(pos, 0, d->length);
  const tb::TERec& t = TE(d);
  if (pos >= d->sliceStart && pos <= d->sliceStart + t.teLength) {
    return d->linesBefore + CountCRs(TEBytes(t), pos - d->sliceStart);
  }
  if (!SyncTextSlice(doc)) return d->linesBefore;
  return CountCRs(*d->wholeText, pos);
}

int32_t FindLineStart(TextDocHandle doc, int32_t line) {
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  if (line <= 0) return 0;
  const tb::TERec& t = TE(d);
  const int32_t rel = line - d->linesBefore;
  // The slice's first line answers only if it really begins there. Behind a slice start in the
  // middle of a line, the true start lies before the slice and has to be searched in wholeText.
  if (rel >= 0 && rel < t.nLines && (rel > 0 || d->sliceStart == 0 || (*d->wholeText)[d->sliceStart - 1] == kCR)) {
    return d->sliceStart + t.lineStarts[rel];
  }
  if (!SyncTextSlice(doc)) return d->sliceStart;
  const char* text = *d->wholeText;
  int32_t p = 0;
  for (int32_t i = 0; i < line; ++i) {
    const void* cr = p < d->storedLength ? std::memchr(text + p, kCR, static_cast<size_t>(d->storedLength - p)) : nullptr;
    // A line number behind the last line gives the end of the text.
    if (cr == nullptr) return d->storedLength;
    p = static_cast<int32_t>(static_cast<const char*>(cr) - text) + 1;
  }
  return p;
}

// ---- selection -------------------------------------------------------------------------------------------

void SetTextDocSel(int32_t start, int32_t end, TextDocHandle doc, bool relative, bool show, bool recalc) {
  // Sets the selection in the document and TextEdit. Bounds may come in either order or out of
  // range. With show, start is brought into view, loading another slice if needed; without it
  // nothing is drawn.
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  tb::TERec& t = TE(d);
  // Length and line changes are noted before the bounds are clamped to d->length. The selection is
  // not followed, as it is replaced below.
  if (recalc || t.teLength != d->teLength || t.nLines != d->teLines) NoteTextEdits(doc, false, recalc);
  if (relative) {
    start += d->sliceStart;
    end += d->sliceStart;
  }
  if (end < start) std::swap(start, end);
  end = std::clamp<int32_t>(end, 0, d->length);
  start = std::clamp<int32_t>(start, 0, end);
  d->selStart = start;
  d->selEnd = end;
  bool moved = false;
  if (show) {
    const tb::Rect before = t.destRect;
    const int32_t sliceBefore = d->sliceStart;
    // A window's height plus two lines must be loaded around the start; otherwise a slice centred
    // on it is loaded.
    if (!IsPosSafeInSlice(doc, start, d->visibleLines + 2)) {
      if (ReloadSliceAt(doc, -1, start, true, true)) RedrawTextView(doc);
    }
    ScrollToShowPos(doc, start);
    tb::TESetSelect(RelBound(d, d->selStart), RelBound(d, d->selEnd), d->te);
    ScrollToShowPos(doc, start);
    moved = sliceBefore != d->sliceStart || before.top != t.destRect.top || before.left != t.destRect.left;
  } else {
    t.selStart = static_cast<int16_t>(RelBound(d, d->selStart));
    t.selEnd = static_cast<int16_t>(RelBound(d, d->selEnd));
  }
  d->teSelStart = t.selStart;
  d->teSelEnd = t.selEnd;
  if (show && moved && d->window == CurWin()) UpdTextWinScrollBars(d->window, false);
}

// ---- inserting and deleting -----------------------------------------------------------------------------

bool InsertWholeText(TextDocHandle doc, const char* text, int32_t length) {
  // Inserts into wholeText at the start of the selection without going through TextEdit, and
  // removes nothing. The caller then loads and shows a slice.
  TextDoc* d = *doc;
  if (length < 1) return true;
  if (d->dirty != 0 && !SyncTextSlice(doc)) return false;
  int32_t n = 0;
  // The conversion may change the length, so n and not length counts from here on.
  tb::Handle conv = emu::CreateTEWText(text, length, &n);
  if (conv == nullptr) return false;
  if (int64_t{d->storedLength} + n > INT32_MAX - 1) {
    tb::DisposeHandle(conv);
    return false;
  }
  const int32_t at = std::clamp<int32_t>(d->selStart, 0, d->storedLength);
  tb::SetHandleSize(d->wholeText, d->storedLength + n);
  if (tb::MemError() != tb::noErr) {
    tb::DisposeHandle(conv);
    return false;
  }
  char* whole = *d->wholeText;
  std::memmove(whole + at + n, whole + at, static_cast<size_t>(d->storedLength - at));
  std::memcpy(whole + at, *conv, static_cast<size_t>(n));
  const int32_t crs = CountCRs(*conv, n);
  tb::DisposeHandle(conv);
  d->storedLength += n;
  d->length += n;
  d->crCount += crs;
  // An insertion in front of the slice only shifts it and its line count; the text in TextEdit
  // remains valid.
  if (at < d->sliceStart || (at == d->sliceStart && d->sliceStart > 0)) {
    d->sliceStart += n;
    d->sliceEnd += n;
    d->linesBefore += crs;
  } else if (at <= d->sliceEnd) {
    // The slice no longer matches TextEdit's text: the caller reloads it; until then it is empty.
    d->sliceStart = d->sliceEnd = at;
    SetTEText(d, at, at);
    d->linesBefore = CountCRs(*d->wholeText, at);
    NoteSliceCounters(d);
  }
  // The insertion point moves along, so a caret at 10 stands at 15 after 5 characters. A selected
  // run stays selected behind the new text.
  if (d->selStart >= at) d->selStart += n;
  if (d->selEnd >= at) d->selEnd += n;
  RecountLines(d);
  return true;
}

bool InsertTextDoc(const char* text, int32_t length, TextDocHandle doc, tb::TEHandle te) {
  if (doc == nullptr || text == nullptr) return false;
  if (length < 1) return true;
  TextDoc* d = *doc;
  if (te == nullptr) te = d->te;
  tb::TERec& t = **te;
  // A click or an edit may have changed TextEdit since the last look; the insertion point has to
  // be current before it is used.
  if (t.selStart != d->teSelStart || t.selEnd != d->teSelEnd || t.teLength != d->teLength) {
    NoteTextEdits(doc, true, false);
  }
  const bool inSlice = d->selStart >= d->sliceStart && d->selStart <= d->sliceStart + t.teLength;
  // TextEdit does the work only if the text is short enough, the insertion point is loaded and the
  // result stays within the slice limit.
  if (length <= kWholeInsertLimit && inSlice && length + t.teLength <= kTextSliceMaxChars) {
    tb::TESetSelect(d->selStart - d->sliceStart, RelBound(d, d->selEnd), te);
    const int32_t before = t.teLength;
    tb::TEInsert(text, length, te);
    if (t.teLength == before) return false;  // TextEdit refused it
    // Without this mark SyncTextSlice would skip the slice, and the insertion would be lost when
    // another one is loaded.
    d->dirty = 1;
    NoteTextEdits(doc, true, false);
    return true;
  }
  if (!InsertWholeText(doc, text, length)) return false;
  if (ReloadSliceAt(doc, -1, d->selStart, true, true)) RedrawTextView(doc);
  SetTextDocSel(d->selStart, d->selEnd, doc, false, true, false);
  return true;
}

bool InsertTextWin(const char* text, int32_t length, tb::WindowPtr window) {
  TextDocHandle doc = GetTextDoc(window);
  return doc != nullptr && InsertTextDoc(text, length, doc, (*doc)->te);
}

// Empties the stored text, the counters and TextEdit together and scrolls to the top. Drawing is
// left to the caller.
void ClearTextDoc(TextDocHandle doc) {
  TextDoc* d = *doc;
  d->selStart = d->selEnd = d->length = d->lineCount = d->storedLength = 0;
  d->sliceStart = d->sliceEnd = d->linesBefore = 0;
  d->crCount = 0;
  d->dirty = 0;
  tb::SetHandleSize(d->wholeText, 0);
  SetTEText(d, 0, 0);
  tb::TERec& t = TE(d);
  t.selStart = t.selEnd = 0;
  PlaceTextPosAtRow(doc, 0, 0);
  NoteSliceCounters(d);
}

// Works on wholeText and leaves TextEdit with an empty slice, so a caller must load one before
// showing the text. bytes must not point into wholeText, which is resized and moved before they
// are copied.
bool ReplaceTextRange(TextDocHandle doc, int32_t from, int32_t to, const char* bytes, int32_t n) {
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  if (!SyncTextSlice(doc) || n < 0 || (n > 0 && bytes == nullptr)) return false;
  from = std::clamp<int32_t>(from, 0, d->storedLength);
  to = std::clamp<int32_t>(to, from, d->storedLength);
  // Replacing 10 to 20 by 3 bytes in a text of 100 gives 93. As in SyncTextSlice, growing comes
  // before the move and shrinking after it.
  const int64_t newStored = int64_t{d->storedLength} - (to - from) + n;
  if (newStored > INT32_MAX - 1) return false;
  if (newStored > d->storedLength) {
    tb::SetHandleSize(d->wholeText, static_cast<tb::Size>(newStored));
    if (tb::MemError() != tb::noErr) return false;
  }
  char* whole = *d->wholeText;
  // Counted now, because the move below overwrites the removed run.
  const int32_t removedCRs = CountCRs(whole + from, to - from);
  std::memmove(whole + from + n, whole + to, static_cast<size_t>(d->storedLength - to));
  if (n > 0) std::memcpy(whole + from, bytes, static_cast<size_t>(n));
  if (newStored < d->storedLength) tb::SetHandleSize(d->wholeText, static_cast<tb::Size>(newStored));
  d->storedLength = static_cast<int32_t>(newStored);
  d->length = d->storedLength;
  d->crCount += CountCRs(bytes, n) - removedCRs;
  // The selection is only held within the new length, not shifted with the text; DeleteTextRange
  // computes and sets its own.
  d->selStart = std::min(d->selStart, d->length);
  d->selEnd = std::min(d->selEnd, d->length);
  // TextEdit's text no longer matches: the slice is an empty one until it is loaded again.
  d->sliceStart = d->sliceEnd = std::min(d->sliceStart, d->storedLength);
  d->dirty = 0;
  SetTEText(d, d->sliceStart, d->sliceStart);
  d->linesBefore = CountCRs(*d->wholeText, d->sliceStart);
  NoteSliceCounters(d);
  RecountLines(d);
  return true;
}

// Deletes [from, to) and restores a view: with show the selection is centred, with keepLine the
// line of from keeps its row, else the top line is kept as far as it still exists. An empty range
// or one starting behind the text counts as success.
bool DeleteTextRange(TextDocHandle doc, int32_t from, int32_t to, bool keepTop, bool keepLine, bool show) {
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  if (from < 0 || from >= to || from >= d->length) return true;
  // The screen position is read before the deletion, because ReplaceTextRange empties the slice
  // and these lines could not be found afterwards.
  const int32_t firstVisible = FirstVisibleTextLine(doc);
  const int32_t rowOfFrom = LineOfTextPos(doc, from) - firstVisible;
  if (!SyncTextSlice(doc)) return false;
  to = std::min(to, d->storedLength);
  const int32_t n = to - from;
  const int32_t crsBefore = CountCRs(*d->wholeText, from);
  const int32_t crs = CountCRs(*d->wholeText + from, n);
  // For a deletion of 10 to 20, bound 5 stays, 15 falls to 10 and 30 becomes 20.
  auto move = [&](int32_t b) { return b <= from ? b : (b <= to ? from : b - n); };
  const int32_t selStart = move(d->selStart), selEnd = move(d->selEnd);
  if (!ReplaceTextRange(doc, from, to, nullptr, 0)) return false;
  d->selStart = selStart;
  d->selEnd = selEnd;
  if (d->storedLength == 0) {
    ClearTextDoc(doc);
    RedrawTextView(doc);
    return true;
  }
  if (show) {
    ReloadSliceAt(doc, -1, d->selStart, false, true);
    ScrollToShowPos(doc, d->selStart);
  } else if (keepLine) {
    LoadTextSlice(doc, -1, from, -1, -1, false);
    PlaceTextPosAtRow(doc, from, rowOfFrom);
  } else {
    const int32_t topLine = firstVisible <= crsBefore ? firstVisible : std::max(crsBefore, firstVisible - crs);
    const int32_t topPos = FindLineStart(doc, std::min(topLine, d->crCount));
    LoadTextSlice(doc, -1, topPos, -1, -1, false);
    PlaceTextPosAtRow(doc, topPos, 0);
  }
  (void)keepTop;
  tb::TESetSelect(RelBound(d, d->selStart), RelBound(d, d->selEnd), d->te);
  // Noted after the selection was set, so that the next NoteTextEdits does not see it as a change
  // by the user.
  NoteSliceCounters(d);
  RedrawTextView(doc);
  return true;
}

// Returns the module to its state before start-up. With the font table empty, GetTextWinFont
// answers font 1 in size 12 until InitTextFontTable has run again.
void ResetTextWins() {
  ResetTextFind();
  ResetReportWin();
  gPendingText = nullptr;
  gOutlineHilite = false;
  for (TextFontEntry& e : gFontTable) e = TextFontEntry{};
}
