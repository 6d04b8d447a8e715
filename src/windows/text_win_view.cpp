// The view of a text window: its scroll bars and scrolling, clicks, resizing, the cursor, activation,
// update drawing and the window's font.
#include <algorithm>

#include "base/cursors.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/text.h"
#include "windows/text_win_doc.h"
#include "windows/text_win_te.h"
#include "windows/window_create.h"
#include "windows/window_frames.h"
#include "windows/window_list.h"
#include "windows/window_updates.h"
#include "windows/zoom_display.h"

namespace {

using textwin::LineHeight;
using textwin::TE;
using textwin::TEFirstVisible;
using textwin::TEShownLines;

constexpr int16_t kArrowKind = 1;
constexpr int16_t kIBeamKind = 3;

// The document of the click that TextEdit is tracking.
TextDocHandle gClickDoc = nullptr;

// The absolute offset of the first visible line.
int32_t FirstVisiblePos(const TextDoc* d) {
  // Line starts in TextEdit are relative to the slice, so sliceStart is added: a slice from 5000
  // whose first visible line starts at 80 gives 5080. The empty line behind a final CR has no
  // usable entry below nLines; it stands at the slice's end, teLength.
  const tb::TERec& t = TE(d);
  const int32_t line = TEFirstVisible(t);
  return d->sliceStart + (line < t.nLines ? t.lineStarts[line] : t.teLength);
}

// Makes a port current for one scope and puts the former one back on every way out, early returns
// included. A null port changes nothing but is still followed by the restore. Copies are barred
// because each would restore the port again.
class PortScope {
 public:
  explicit PortScope(tb::GrafPtr port) {
    tb::GetPort(&saved_);
    if (port != nullptr) tb::SetPort(port);
  }
  ~PortScope() { tb::SetPort(saved_); }
  PortScope(const PortScope&) = delete;
  PortScope& operator=(const PortScope&) = delete;

 private:
  tb::GrafPtr saved_ = nullptr;
};

// Action procedures receive only the control, so the document is found through the control's owner
// window.
TextDocHandle DocOfControl(tb::ControlHandle control) {
  return control != nullptr && *control != nullptr ? GetTextDoc((*control)->contrlOwner) : nullptr;
}

// A positive dv moves the text down and so shows earlier lines; a positive dh moves it right.
// TextEdit takes 16-bit distances, so each is cut to 30000 pixels before the cast, which would
// otherwise wrap.
void ScrollTE(TextDoc* d, int32_t dh, int32_t dv) {
  if (dh == 0 && dv == 0) return;
  tb::TEScroll(static_cast<int16_t>(std::clamp<int32_t>(dh, -30000, 30000)),
               static_cast<int16_t>(std::clamp<int32_t>(dv, -30000, 30000)), d->te);
}

// Holds a thumb value within 1..2549. The ends 0 and 2550 are left to the exact top and bottom,
// because ScrollTextToThumb reads them as "first line" and "last page".
int16_t KeepInside(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, 1, kTextScrollMax - 1)); }

}  // namespace

// ---- scroll bars ------------------------------------------------------------------------------------

void SetTextVBar(TextDocHandle doc) {
  TextDoc* d = *doc;
  tb::ControlHandle bar = GetWinControl(d->window, kVertBarSlot);
  tb::TERec& t = TE(d);
  const int32_t shown = ShownTextLines(d);
  // The whole text fits the view: the bar gets a range of 0 and the text goes back to its top,
  // which happens even when the window has no bar. A slice that starts further down cannot show
  // the top by scrolling alone, so one around offset 0 is loaded first.
  if (shown <= d->visibleLines) {
    if (bar != nullptr) {
      tb::SetControlValue(bar, 0);
      tb::SetControlMaximum(bar, 0);
    }
    if (d->sliceStart > 0) {
      if (LoadTextSlice(doc, -1, 0, -1, -1, true)) {
        PlaceTextPosAtRow(doc, 0, 0);
        RedrawTextView(doc);
      }
    } else if (t.destRect.top != t.viewRect.top) {
      ScrollTE(d, 0, int32_t{t.viewRect.top} - t.destRect.top);
    }
    return;
  }
  if (bar == nullptr) return;
  if (tb::GetControlMaximum(bar) != kTextScrollMax) tb::SetControlMaximum(bar, kTextScrollMax);
  const int32_t first = TEFirstVisible(t);
  int16_t value = 0;
  if (d->sliceStart == 0 && t.destRect.top >= t.viewRect.top) {
    value = 0;
  } else if (SliceReachesEnd(d) && TEShownLines(t) <= first + d->visibleLines) {
    // The last line is in view: no gap is left below it.
    const int32_t top = std::max(0, TEShownLines(t) - d->visibleLines);
    if (top < first) ScrollTE(d, 0, (first - top) * LineHeight(t));
    value = kTextScrollMax;
  } else {
    const int64_t f = FirstVisibleTextLine(doc);
    value = KeepInside(kTextScrollMax * f / std::max<int32_t>(1, shown - d->visibleLines));
  }
  tb::SetControlValue(bar, value);
}

void SetTextHBar(TextDocHandle doc) {
  TextDoc* d = *doc;
  tb::ControlHandle bar = GetWinControl(d->window, kHorzBarSlot);
  if (bar == nullptr) return;
  const tb::TERec& t = TE(d);
  if (tb::GetControlMaximum(bar) != kTextScrollMax) tb::SetControlMaximum(bar, kTextScrollMax);
  // The range is the width of the destination that does not fit the view. At 2000 pixels against
  // 500 it is 1500, and a text shifted left by 300 gives 2550 * 300 / 1500 = 510.
  const int32_t range = (int32_t{t.destRect.right} - t.destRect.left) - (int32_t{t.viewRect.right} - t.viewRect.left);
  const int32_t pos = int32_t{t.viewRect.left} - t.destRect.left;
  int16_t value = 0;
  if (range <= 0 || pos <= 0) {
    value = 0;
  } else if (pos >= range) {
    value = kTextScrollMax;
  } else {
    value = KeepInside(int64_t{kTextScrollMax} * pos / range);
  }
  tb::SetControlValue(bar, value);
}

void UpdTextWinScrollBars(tb::WindowPtr window, bool) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return;
  // Comes first because both bars are computed from the length, line count and slice that this
  // brings up to date.
  NoteTextEdits(doc, true, false);
  SetTextVBar(doc);
  SetTextHBar(doc);
}

// ---- vertical scrolling ----------------------------------------------------------------------------

void ShowTextLineAtTop(TextDocHandle doc, int32_t line) {
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  const int32_t maxTop = std::max(0, ShownTextLines(d) - d->visibleLines);
  // The last allowed top line still fills the view, so callers may pass lines beyond either end.
  line = std::clamp(line, 0, maxTop);
  tb::TERec& t = TE(d);
  const int32_t rel = line - d->linesBefore;
  const int32_t shown = TEShownLines(t);
  // The target page must lie in the slice, a page away from an edge that is not the text's own.
  const bool topSafe = rel >= 0 && (d->sliceStart == 0 || rel >= d->visibleLines);
  const bool bottomSafe = rel + d->visibleLines <= shown && (SliceReachesEnd(d) || rel + 2 * d->visibleLines <= shown);
  if (topSafe && bottomSafe) {
    ScrollTE(d, 0, (TEFirstVisible(t) - rel) * LineHeight(t));
    return;
  }
  // From here the line is carried as an absolute offset, since rel counts from the old slice and
  // means nothing once another is loaded.
  const int32_t pos = FindLineStart(doc, line);
  if (!LoadTextSlice(doc, -1, pos, -1, -1, true)) {
    tb::SysBeep(1);
    return;
  }
  PlaceTextPosAtRow(doc, pos, 0);
  RedrawTextView(doc);
}

void TextVScrollAction(tb::ControlHandle control, int16_t part) {
  TextDocHandle doc = DocOfControl(control);
  if (doc == nullptr) return;
  // A page keeps one line of the old view as context, 29 lines for a view of 30, and is at least 1
  // so that a tiny window still scrolls.
  const int32_t page = std::max(1, (*doc)->visibleLines - 1);
  int32_t n = 0;
  switch (part) {
    case tb::inUpButton: n = -1; break;
    case tb::inDownButton: n = 1; break;
    case tb::inPageUp: n = -page; break;
    case tb::inPageDown: n = page; break;
    default: return;
  }
  const int32_t first = FirstVisibleTextLine(doc);
  const int32_t maxTop = std::max(0, ShownTextLines(*doc) - (*doc)->visibleLines);
  if ((n < 0 && first <= 0) || (n > 0 && first >= maxTop)) return;
  ShowTextLineAtTop(doc, first + n);
  SetTextVBar(doc);
}

void ScrollTextToThumb(TextDocHandle doc, int16_t value) {
  TextDoc* d = *doc;
  NoteTextEdits(doc, true, false);
  const int32_t maxTop = std::max(0, ShownTextLines(d) - d->visibleLines);
  int32_t line = 0;
  if (value <= 0) {
    line = 0;
  } else if (value >= kTextScrollMax) {
    line = maxTop;
  } else {
    line = static_cast<int32_t>(int64_t{std::max(0, d->lineCount - d->visibleLines)} * value / kTextScrollMax);
  }
  ShowTextLineAtTop(doc, line);
  // Sets the thumb to match the line that really came to the top, which may differ from where it
  // was dropped.
  SetTextVBar(doc);
}

// Loads another slice around the first visible line when less than a page of loaded text is left
// above or below the view, unless that edge is the text's own. True means the slice was replaced,
// so offsets into the old one no longer hold; false also covers a failed load.
bool ShiftSliceIfNeeded(TextDocHandle doc) {
  TextDoc* d = *doc;
  const tb::TERec& t = TE(d);
  const int32_t first = TEFirstVisible(t);
  const bool nearTop = d->sliceStart > 0 && first < d->visibleLines;
  const bool nearBottom = !SliceReachesEnd(d) && TEShownLines(t) - (first + d->visibleLines) < d->visibleLines;
  // Edits can make the slice grow past the pixel limit of TextEdit's 16-bit coordinates: at 16
  // pixels a line, 1625 lines are exactly 26000 and one more forces a reload.
  const bool tooHigh = int64_t{LineHeight(t)} * t.nLines > kTextSliceMaxHeight;
  if (!nearTop && !nearBottom && !tooHigh) return false;
  // Taken before the load, as an absolute offset, so the same text can be put back on top whatever
  // the new slice starts with.
  const int32_t pos = FirstVisiblePos(d);
  if (!LoadTextSlice(doc, -1, pos, -1, -1, true)) return false;
  PlaceTextPosAtRow(doc, pos, 0);
  RedrawTextView(doc);
  return true;
}

// ---- horizontal scrolling --------------------------------------------------------------------------

void TextHScrollAction(tb::ControlHandle control, int16_t part) {
  TextDocHandle doc = DocOfControl(control);
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  const tb::TERec& t = TE(d);
  const int32_t cw = std::max(1, d->charWidth);
  int32_t step = 0;
  switch (part) {
    case tb::inUpButton: step = -cw; break;
    case tb::inDownButton: step = cw; break;
    case tb::inPageUp: step = -10 * cw; break;
    case tb::inPageDown: step = 10 * cw; break;
    default: return;
  }
  // step > 0 shows what lies to the right; destRect never leaves the view's edges.
  const int32_t roomRight = std::max(0, int32_t{t.destRect.right} - t.viewRect.right);
  const int32_t roomLeft = std::max(0, int32_t{t.viewRect.left} - t.destRect.left);
  // A step is cut to the room left on its side: -100 with 30 pixels of room becomes -30, and with
  // no room it is 0, which ScrollTE ignores.
  step = step > 0 ? std::min(step, roomRight) : -std::min(-step, roomLeft);
  ScrollTE(d, -step, 0);
  SetTextHBar(doc);
}

void TextHThumb(TextDocHandle doc, int16_t value) {
  TextDoc* d = *doc;
  const tb::TERec& t = TE(d);
  const int32_t cw = std::max(1, d->charWidth);
  const int32_t range =
      std::max(0, (int32_t{t.destRect.right} - t.destRect.left) - (int32_t{t.viewRect.right} - t.viewRect.left));
  int32_t pos = static_cast<int32_t>(int64_t{range} * std::clamp<int16_t>(value, 0, kTextScrollMax) / kTextScrollMax);
  // Rounds to the nearest whole step so that thumb and arrows share positions: 301 with a step of
  // 12 becomes 300. Rounding up can pass the range (1495 becomes 1500), hence the clamp after it.
  pos = (pos + cw / 2) / cw * cw;
  pos = std::clamp(pos, 0, range);
  // The destination's wanted left edge less its present one: view at 0, destination at -120 and
  // pos 300 give -180, a move to the left.
  ScrollTE(d, (int32_t{t.viewRect.left} - pos) - t.destRect.left, 0);
  SetTextHBar(doc);
}

// ---- clicks -------------------------------------------------------------------------------------------

tb::Boolean TextClickLoop(tb::TEPtr pTE) {
  TextDocHandle doc = gClickDoc;
  // TextEdit hands over only its record, so the document comes from gClickDoc and must own that
  // very record. Otherwise nothing is touched, and true lets the tracking go on.
  if (doc == nullptr || *(*doc)->te != pTE) return tb::kTrue;
  TextDoc* d = *doc;
  const tb::Boolean go = d->savedClickLoop != nullptr ? d->savedClickLoop(pTE) : tb::kTrue;
  // The selection is copied after the saved loop has run, in absolute offsets and as TextEdit's
  // own, so the bookkeeping agrees with the record before the bars are set.
  d->selStart = d->sliceStart + pTE->selStart;
  d->selEnd = d->sliceStart + pTE->selEnd;
  d->teSelStart = pTE->selStart;
  d->teSelEnd = pTE->selEnd;
  SetTextVBar(doc);
  SetTextHBar(doc);
  return go;
}

void ForgetTextClickDoc(TextDocHandle doc) {
  // Only the document that is going is forgotten; a click tracked in another window keeps its own.
  if (gClickDoc == doc) gClickDoc = nullptr;
}

void ClickTextWin(tb::Point globalPoint, bool shift) {
  tb::WindowPtr window = CurWin();
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  PortScope port(window);
  tb::Point local = globalPoint;
  tb::GlobalToLocal(&local);
  tb::ControlHandle control = nullptr;
  const int16_t part = tb::FindControl(local, window, &control);
  tb::ControlHandle vbar = GetWinControl(window, kVertBarSlot);
  tb::ControlHandle hbar = GetWinControl(window, kHorzBarSlot);
  if (control != nullptr && (control == vbar || control == hbar)) {
    const bool vertical = control == vbar;
    tb::RgnHandle clip = tb::NewRgn();
    if (clip != nullptr) tb::GetClip(clip);
    // The clip is opened to the whole port so that tracking can draw the bars and the scrolled
    // text; the saved one is put back afterwards.
    tb::ClipRect(&window->portRect);
    if (part == tb::inThumb) {
      // Without an action procedure only the thumb moves during the drag; the text jumps once, to
      // the value read after release.
      tb::TrackControl(control, local, nullptr);
      if (vertical) {
        ScrollTextToThumb(doc, tb::GetControlValue(control));
      } else {
        TextHThumb(doc, tb::GetControlValue(control));
      }
    } else if (part >= tb::inUpButton && part <= tb::inPageDown) {
      tb::TrackControl(control, local, vertical ? TextVScrollAction : TextHScrollAction);
    }
    if (clip != nullptr) {
      tb::SetClip(clip);
      tb::DisposeRgn(clip);
    }
    return;
  }
  tb::TERec& t = TE(d);
  if (!tb::PtInRect(local, &t.viewRect)) return;
  // Typing after a click starts a new undo run, even when the caret lands where it was.
  d->undoFresh = 1;
  NoteTextEdits(doc, true, false);
  // TextEdit can extend only a selection it holds in full, so a shift-click on one that leaves the
  // slice is worked out here instead.
  const bool selInSlice = d->selStart >= d->sliceStart && d->selEnd <= d->sliceStart + t.teLength;
  if (shift && !selInSlice) {
    // The selection reaches outside the slice: it is extended to the click in absolute offsets.
    const int32_t at = d->sliceStart + tb::TEGetOffset(local, d->te);
    // The union of selection and click: 100 to 200 with a click at 26000 becomes 100 to 26000. A
    // click inside the selection leaves it as it is.
    const int32_t s = std::min(d->selStart, at), e = std::max(d->selEnd, at);
    SetTextDocSel(s, e, doc, false, false, false);
    RedrawTextView(doc);
  } else {
    // Set only while TEClick tracks, so that the click loop finds its document then and at no
    // other time.
    gClickDoc = doc;
    tb::TEClick(local, shift ? tb::kTrue : tb::kFalse, d->te);
    gClickDoc = nullptr;
    SetTextDocSel(t.selStart, t.selEnd, doc, true, t.selStart == t.selEnd, false);
  }
  // Comes after the selection is stored in absolute offsets, because a new slice changes
  // TextEdit's relative ones.
  ShiftSliceIfNeeded(doc);
  UpdTextWinScrollBars(window, false);
}

// ---- size, cursor, activation and update -----------------------------------------------------------

void ResizeTextWin(tb::WindowPtr window) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  PortScope port(window);
  NoteTextEdits(doc, true, false);
  // Read before the layout changes the rectangles and visibleLines, so that the same text can stay
  // on top at the new size.
  const int32_t topPos = FirstVisiblePos(d);
  tb::TERec& t = TE(d);
  LayoutTextRects(d, true);
  PlaceTextPosAtRow(doc, topPos, 0);
  const bool topOk = IsPosSafeInSlice(doc, topPos, 0);
  const bool bottomOk = SliceReachesEnd(d) || TEFirstVisible(t) + d->visibleLines <= TEShownLines(t);
  if (!topOk || !bottomOk) {
    if (LoadTextSlice(doc, -1, topPos, -1, -1, true)) PlaceTextPosAtRow(doc, topPos, 0);
  }
  RedrawTextView(doc);
  if (window == CurWin()) UpdTextWinScrollBars(window, true);
}

int16_t TextCursorKind(tb::WindowPtr window, tb::Point local) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr || GetWinKind(window) == 40) return kArrowKind;
  return tb::PtInRect(local, &TE(*doc).viewRect) ? kIBeamKind : kArrowKind;
}

void SetTextCursor(tb::WindowPtr window, tb::Point globalPoint) {
  // A window with no visible part leaves the cursor alone.
  if (window == nullptr || window->visRgn == nullptr || tb::EmptyRgn(window->visRgn)) return;
  PortScope port(window);
  tb::Point local = globalPoint;
  tb::GlobalToLocal(&local);
  SetCursorKind(TextCursorKind(window, local));
}

void ActivateTextWin(tb::WindowPtr window, bool active) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  PortScope port(window);
  if (active) {
    tb::TEActivate(d->te);
    const tb::TERec& t = TE(d);
    // Without outlined selections, a selected range is drawn again with the view on activation; a
    // bare caret does not need this.
    if (!TextOutlineHilite() && t.selStart != t.selEnd) tb::TEUpdate(&t.viewRect, d->te);
  } else {
    tb::TEDeactivate(d->te);
  }
}

void UpdateTextWin(tb::WindowPtr window) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  PortScope port(window);
  DrawWinGrowIcon(window, window == CurWin());
  tb::DrawControls(window);
  NoteTextEdits(doc, true, false);
  // Activation precedes the drawing so that the selection is drawn in its active state, but only
  // for the front window of an application in the foreground.
  if (window == CurWin() && !AppInBackground()) tb::TEActivate(d->te);
  tb::TEUpdate(&TE(d).viewRect, d->te);
}

void IdleTextWin(tb::WindowPtr window) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return;
  PortScope port(window);
  tb::TEIdle((*doc)->te);
}

// ---- fonts --------------------------------------------------------------------------------------------

void ApplyTextFont(tb::WindowPtr window, int16_t font, int16_t size) {
  TextDocHandle doc = GetTextDoc(window);
  if (doc == nullptr) return;
  TextDoc* d = *doc;
  PortScope port(window);
  NoteTextEdits(doc, true, false);
  tb::TERec& t = TE(d);
  // The selection stays in view when it is on screen, else the first visible line stays on top.
  const int32_t first = TEFirstVisible(t);
  const bool selShown = d->selStart >= d->sliceStart && d->selStart <= d->sliceStart + t.teLength &&
                        [&] {
                          const int32_t rel = d->selStart - d->sliceStart;
                          int32_t line = 0;
                          for (int32_t i = 1; i < t.nLines && t.lineStarts[i] <= rel; ++i) line = i;
                          return line >= first && line < first + d->visibleLines;
                        }();
  // Chosen while the old line height and line starts still hold, since both the first visible line
  // and the selection's line are worked out from them.
  const int32_t keep = selShown ? d->selStart : FirstVisiblePos(d);
  // The port must have the font before GetFontInfo, which measures the port's current one. The
  // record gets the same values below so that TextEdit lays out with these measures.
  tb::TextFont(font);
  tb::TextSize(size);
  tb::TextFace(0);
  tb::FontInfo fi{};
  tb::GetFontInfo(&fi);
  t.txFont = font;
  t.txSize = size;
  t.lineHeight = static_cast<int16_t>(std::max(1, fi.ascent + fi.descent + fi.leading));
  t.fontAscent = fi.ascent;
  d->charWidth = std::max<int16_t>(1, fi.widMax);
  // The view is laid out again from the port, scrolled to the left edge.
  LayoutTextRects(d, false);
  // Line breaks are computed again once font and rectangles are final; the bookkeeping after it
  // picks up the new number of lines.
  tb::TECalText(d->te);
  NoteTextEdits(doc, true, false);
  // The slice is chosen anew because its height depends on the font: 1000 lines take 16000 pixels
  // at 16 each but 32000 at 32, over the limit.
  if (LoadTextSlice(doc, -1, keep, -1, -1, true)) {
    // A selection that was on screen goes to the middle row, 15 of 30; otherwise the old first
    // line returns to the top.
    PlaceTextPosAtRow(doc, keep, selShown ? d->visibleLines / 2 : 0);
  }
  RedrawTextView(doc);
  UpdTextWinScrollBars(window, true);
}
