// TextEdit: records, layout, editing, drawing and the TextEdit scrap.
//
// Layout keeps the classic 16-bit line starts in the record. Widths come from one table of advances
// (1/64 pixel) per font, face, size and extras, so measuring a line never calls the glyph cache per
// character; ForceCalText drops the tables. An edit lays out again from the line before the change
// and stops as soon as a new line start meets an old one behind the edit (the rest only moves), so a
// keystroke costs the lines it really changes.
//
// Drawing: a line is erased, drawn, and its part of the selection inverted (active record) in one
// pass; an inactive record with outline highlighting frames the selection's outline. The caret is an
// inverted one-pixel bar, hidden before every change and shown again afterwards, so its blinking
// never leaves traces.
#include "platform/toolbox/textedit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/toolbox/color.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/port_state.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/text.h"

namespace tb {

namespace {

// A run stores only where it begins; it reaches to the start of the next run, or to the end of the
// text for the last one.
struct StyleRun {
  int32_t start;
  TextStyle style;
};

// Snapshot of what the line breaks were computed from. EnsureLayout and RelayoutEdit compare it
// with the record's present state to decide whether the stored line starts still hold.
// Justification is left out because LineLeft works it out at drawing time and it moves no break.
struct LayoutKey {
  int32_t destWidth = -1;
  bool crOnly = false;
  int16_t font = 0;
  Style face = 0;
  int16_t size = 0;
  // No sanitized record has length -1, so a fresh key matches nothing, and RelayoutEdit reads a
  // negative length as "not laid out yet".
  int16_t length = -1;
  Handle text = nullptr;
  uint32_t tableEpoch = 0;
  bool operator==(const LayoutKey&) const = default;
};

}  // namespace

// State kept beside the public record. MakeRecord allocates it with new, TEDispose deletes it, and
// RecordOf takes a null tePrivate to mean that the handle is not a usable record.
struct TEPrivate {
  TEHandle self = nullptr;
  bool styled = false;
  bool autoView = false;
  bool outline = false;
  uint16_t otherFeatures = 0;
  std::vector<StyleRun> runs;       // styled records: sorted, the first at 0
  std::vector<int32_t> lineTop;      // styled records: top of each shown line from destRect.top, plus the end
  std::vector<int16_t> lineAscent;   // styled records: baseline of each shown line from its top
  LayoutKey laidOut;
  int16_t anchorStart = 0;  // the word or caret a drag extends from
  int16_t anchorEnd = 0;
};

namespace {

constexpr uint8_t kCR = 13;
constexpr int32_t kCoordLimit = 32767;

// ---- width tables ----------------------------------------------------------------------------

struct WidthTable {
  int16_t font;
  Style face;
  int16_t size;
  int16_t chExtra;
  Fixed spExtra;
  int32_t adv[256];
  FontInfo info;
};

// Shared by all records and searched linearly. TableFor hands out references into this vector, so
// they hold only until the next call that has to add a table.
std::vector<WidthTable> gTables;
// Part of every LayoutKey. Raising it makes the layouts of all records stale at once, and each is
// rebuilt when EnsureLayout next sees it. It starts at 1 so that it differs from the 0 of a fresh
// key.
uint32_t gTableEpoch = 1;

// The table of the given style in the current port (whose font is set to the style for measuring).
const WidthTable& TableFor(const TextStyle& st) {
  GrafPtr port = qd.thePort;
  // The advances include the port's extras, so the same font with another spExtra or chExtra needs
  // a table of its own.
  const int16_t chExtra = port != nullptr ? port->chExtra : 0;
  const Fixed spExtra = port != nullptr ? port->spExtra : 0;
  for (size_t i = 0; i < gTables.size(); ++i) {
    const WidthTable& t = gTables[i];
    if (t.font == st.tsFont && t.face == st.tsFace && t.size == st.tsSize && t.chExtra == chExtra &&
        t.spExtra == spExtra) {
      return t;
    }
  }
  // Zeroed first: without a port the table keeps zero widths and zero font metrics.
  WidthTable t{};
  t.font = st.tsFont;
  t.face = st.tsFace;
  t.size = st.tsSize;
  t.chExtra = chExtra;
  t.spExtra = spExtra;
  if (port != nullptr) {
    // GetCharAdvances and GetFontInfo measure in the port's current font, so the style is put into
    // the port for the two calls and the old values are written back afterwards.
    const int16_t f = port->txFont, s = port->txSize;
    const Style face = port->txFace;
    port->txFont = st.tsFont;
    port->txSize = st.tsSize;
    port->txFace = st.tsFace;
    GetCharAdvances(t.adv);
    GetFontInfo(&t.info);
    port->txFont = f;
    port->txSize = s;
    port->txFace = face;
  }
  // The table added first goes when 64 are held, however recently it was used. The erase shifts
  // the others and the push may reallocate, which ends earlier references; StyleCursor copes by
  // fetching its table again at each run change.
  if (gTables.size() >= 64) gTables.erase(gTables.begin());
  gTables.push_back(t);
  return gTables.back();
}

// Turns 1/64 pixels into whole ones, rounding to the nearest: 95 gives (95 + 32) >> 6 = 1 and 96
// gives 2. The cap of 131068 leaves room to add a left edge in 32 bits.
int32_t Rounded(int64_t adv) { return static_cast<int32_t>(std::min<int64_t>((adv + 32) >> 6, kCoordLimit * 4)); }

// Keeps layout arithmetic, done in 32 or 64 bits, from wrapping when it enters a 16-bit
// coordinate: 40000 becomes 32767 instead of a negative number. The range is symmetric, so -32768
// does not come out.
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -kCoordLimit, kCoordLimit)); }

// Each edge is clamped by itself, so a rectangle wholly beyond the coordinate range collapses to
// an empty one at the limit instead of reappearing on the other side.
Rect MakeRect(int64_t top, int64_t left, int64_t bottom, int64_t right) {
  return Rect{Clamp16(top), Clamp16(left), Clamp16(bottom), Clamp16(right)};
}

// ---- the record's state --------------------------------------------------------------------

TextStyle PlainStyle(const TERec& te) {
  // The color stays zero. Plain records draw in whatever color the port has, and TEGetStyle fills
  // in that color itself.
  TextStyle st{};
  st.tsFont = te.txFont;
  st.tsFace = te.txFace;
  st.tsSize = te.txSize;
  return st;
}

// Color counts although it changes no width: NormalizeRuns merges neighbours that compare equal,
// and two runs differing only in color must stay apart.
bool SameStyle(const TextStyle& a, const TextStyle& b) {
  return a.tsFont == b.tsFont && a.tsFace == b.tsFace && a.tsSize == b.tsSize && a.tsColor.red == b.tsColor.red &&
         a.tsColor.green == b.tsColor.green && a.tsColor.blue == b.tsColor.blue;
}

// The pointer goes into a relocatable block. It must be fetched again after anything that may
// resize or move memory, and is null when there is no text handle.
const uint8_t* Bytes(const TERec& te) {
  return te.hText != nullptr && *te.hText != nullptr ? reinterpret_cast<const uint8_t*>(*te.hText) : nullptr;
}

// The length test comes first so that an empty text is not read at index -1. A final return
// matters because it adds an empty shown line that has no entry of its own in lineStarts.
bool EndsWithCR(const TERec& te) { return te.teLength > 0 && Bytes(te)[te.teLength - 1] == kCR; }

// Index of the run holding offset (the last run starting at or before it).
size_t RunAt(const std::vector<StyleRun>& runs, int32_t offset) {
  // With runs at 0, 5 and 9, offset 4 gives index 0 and offset 5 gives index 1. The runs must be
  // sorted. An empty list also yields 0, so callers check for that before they index.
  auto it = std::upper_bound(runs.begin(), runs.end(), offset,
                             [](int32_t off, const StyleRun& r) { return off < r.start; });
  return it == runs.begin() ? 0 : static_cast<size_t>(it - runs.begin()) - 1;
}

// The style text typed at offset takes: that of the character before it, the first one's at 0.
TextStyle StyleForInsert(const TERec& te, int32_t offset) {
  const TEPrivate* p = te.tePrivate;
  // At a boundary the earlier run wins: with runs at 0 and 5, text typed at 5 looks up offset 4
  // and continues the first run's style.
  if (!p->styled || p->runs.empty()) return PlainStyle(te);
  return p->runs[RunAt(p->runs, offset > 0 ? offset - 1 : 0)].style;
}

// Runs sorted, starting at 0, inside the text, without empty or repeated ones.
void NormalizeRuns(std::vector<StyleRun>* runs, int32_t length, const TextStyle& fallback) {
  // First pass: drops runs outside the text and resolves equal starts. With length 10, the runs 0
  // A, 3 B, 3 C, 7 C become 0 A, 3 C, 7 C here, and the second pass joins the last two.
  std::vector<StyleRun> out;
  for (const StyleRun& r : *runs) {
    // A run at 0 survives in an empty text, so the record still knows which style the next typed
    // character takes.
    if (r.start >= length && !(length == 0 && r.start == 0)) continue;
    if (!out.empty() && out.back().start >= r.start) {
      out.back().style = r.style;  // a later run at the same place wins
    } else {
      out.push_back(r);
    }
  }
  // Callers index the runs without further checks, so at least one must remain: the first old
  // style if there was one, else the fallback.
  if (out.empty()) out.push_back(StyleRun{0, runs->empty() ? fallback : runs->front().style});
  out.front().start = 0;
  // Merging needs its own pass, because a style replaced in the first one can make two neighbours
  // equal that were different before.
  std::vector<StyleRun> merged;
  for (const StyleRun& r : out) {
    if (!merged.empty() && SameStyle(merged.back().style, r.style)) continue;
    merged.push_back(r);
  }
  runs->swap(merged);
}

// Takes the fields as the program left them: a text, a length inside it, a selection inside that.
void Sanitize(TERec& te) {
  // The record's fields are public. If the new handle cannot be had, the size counts as 0 and the
  // length below is forced to 0, which keeps later reads away from the missing text.
  if (te.hText == nullptr) te.hText = NewHandle(0);
  const int32_t size = te.hText != nullptr ? GetHandleSize(te.hText) : 0;
  // The length is corrected before the selection, since the selection is clamped against it.
  te.teLength = static_cast<int16_t>(std::clamp<int32_t>(te.teLength, 0, std::min<int32_t>(size, kTEMaxLength)));
  int32_t s = std::clamp<int32_t>(te.selStart, 0, te.teLength);
  int32_t e = std::clamp<int32_t>(te.selEnd, 0, te.teLength);
  if (s > e) std::swap(s, e);
  te.selStart = static_cast<int16_t>(s);
  te.selEnd = static_cast<int16_t>(e);
  TEPrivate* p = te.tePrivate;
  // Runs are rebuilt only when there are none or the last begins at or behind the end of a text
  // that is not empty, as happens when the program shortens the text itself.
  if (p->styled && (p->runs.empty() || (te.teLength > 0 && p->runs.back().start >= te.teLength))) {
    NormalizeRuns(&p->runs, te.teLength, PlainStyle(te));
  }
}

LayoutKey KeyOf(const TERec& te) {
  LayoutKey k;
  k.destWidth = int32_t{te.destRect.right} - te.destRect.left;
  // Only the sign of crOnly matters: a negative value turns wrapping off.
  k.crOnly = te.crOnly < 0;
  k.font = te.txFont;
  k.face = te.txFace;
  k.size = te.txSize;
  k.length = te.teLength;
  // The handle is compared, not the bytes. A program that overwrites characters in place without
  // changing the length has to call TECalText.
  k.text = te.hText;
  k.tableEpoch = gTableEpoch;
  return k;
}

// ---- the port ---------------------------------------------------------------------------------

// ---- measuring -------------------------------------------------------------------------------

// Walks the styles of a text from an offset on, giving each character's advance.
class StyleCursor {
 public:
  // Keeps the current run, its width table and the next run's start, so most characters cost one
  // array lookup. INT32_MAX as next start means that no further run follows.
  StyleCursor(const TERec& te, int32_t from) : te_(te) {
    const TEPrivate* p = te.tePrivate;
    if (p->styled && !p->runs.empty()) {
      run_ = RunAt(p->runs, from);
      table_ = &TableFor(p->runs[run_].style);
      nextStart_ = run_ + 1 < p->runs.size() ? p->runs[run_ + 1].start : INT32_MAX;
    } else {
      table_ = &TableFor(PlainStyle(te));
      nextStart_ = INT32_MAX;
    }
  }
  // Offsets must be passed in rising order, since the cursor does not go back. The loop steps over
  // several runs if need be, and cannot pass the last one because its next start is INT32_MAX.
  int64_t Advance(int32_t offset, uint8_t ch) {
    while (offset >= nextStart_) {
      const TEPrivate* p = te_.tePrivate;
      ++run_;
      table_ = &TableFor(p->runs[run_].style);
      nextStart_ = run_ + 1 < p->runs.size() ? p->runs[run_ + 1].start : INT32_MAX;
    }
    return table_->adv[ch];
  }

 private:
  const TERec& te_;
  size_t run_ = 0;
  const WidthTable* table_ = nullptr;
  int32_t nextStart_ = INT32_MAX;
};

// The sum stays in 1/64 pixel and the caller rounds once. Three characters of 90 units make 270,
// or 4 pixels; rounding each by itself would give 3.
int64_t RangeAdvance(const TERec& te, int32_t from, int32_t to) {
  if (to <= from) return 0;
  const uint8_t* text = Bytes(te);
  StyleCursor cur(te, from);
  int64_t x = 0;
  for (int32_t i = from; i < to; ++i) x += cur.Advance(i, text[i]);
  return x;
}

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

// The start of the line after the one starting at start.
int32_t NextLineStart(const TERec& te, int32_t start) {
  // Example: with a width of 50 and 10 pixels a character, "ab cd ef" notes a break at 3, fits "d"
  // at exactly 50, lets the next blank hang and notes a break at 6. The "e" would reach 70, so the
  // next line starts at 6. The result is greater than start whenever text is left, which is what
  // ends LayoutAll's loop.
  const uint8_t* text = Bytes(te);
  const int32_t len = te.teLength;
  // Without wrapping, a line runs to just behind the next return, or to the end of the text.
  if (te.crOnly < 0) {
    const void* cr = std::memchr(text + start, kCR, static_cast<size_t>(len - start));
    return cr != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(cr) - text) + 1 : len;
  }
  // A destination rectangle of zero or negative width still gets a positive one; each line then
  // takes at least one character.
  const int32_t width = std::max<int32_t>(1, int32_t{te.destRect.right} - te.destRect.left);
  StyleCursor cur(te, start);
  int64_t x = 0;
  int32_t lastBreak = -1;
  for (int32_t i = start; i < len; ++i) {
    const uint8_t c = text[i];
    // The return belongs to the line it ends.
    if (c == kCR) return i + 1;
    const int64_t a = cur.Advance(i, c);
    // Blanks hang past the edge; a word that does not fit goes to the next line, a word wider than
    // the whole line is broken where it leaves it.
    if (!IsBlank(c) && i > start && Rounded(x + a) > width) return lastBreak > start ? lastBreak : i;
    x += a;
    // A break is noted only at the last blank of a group, so all the blanks stay at the end of the
    // upper line and the next one starts with a word.
    if (IsBlank(c) && i + 1 < len && !IsBlank(text[i + 1])) lastBreak = i + 1;
  }
  return len;
}

// Line heights of styled records: the tallest ascent and the deepest descent of the line's runs.
void MeasureStyledLines(TERec& te) {
  TEPrivate* p = te.tePrivate;
  if (!p->styled) return;
  // One more than nLines when the text is empty or ends with a return: "a" and a return are one
  // laid-out line but two shown ones.
  const int32_t shown = te.nLines + ((te.nLines == 0 || EndsWithCR(te)) ? 1 : 0);
  // The extra entry holds the bottom of the last line, so each line's height is the difference of
  // two neighbours.
  p->lineTop.assign(static_cast<size_t>(shown) + 1, 0);
  p->lineAscent.assign(static_cast<size_t>(shown), 0);
  // Lines are visited in order, so this index only moves forward and the runs are not searched
  // anew for each line.
  size_t run = 0;
  int32_t top = 0;
  for (int32_t i = 0; i < shown; ++i) {
    int32_t from = i < te.nLines ? te.lineStarts[i] : te.teLength;
    int32_t to = i < te.nLines ? te.lineStarts[i + 1] : te.teLength;
    if (to <= from) {
      from = std::max(0, to - 1);  // the empty last line takes the style of the final return
      to = from + 1;
    }
    while (run + 1 < p->runs.size() && p->runs[run + 1].start <= from) ++run;
    int32_t ascent = 0, below = 0;
    // Ascent and depth are maximized separately. Runs with ascent 9 and depth 3 beside ascent 18
    // and depth 2 give a line of 18 + 3 = 21, with its baseline 18 below the top.
    for (size_t r = run; r < p->runs.size() && p->runs[r].start < to; ++r) {
      const FontInfo& fi = TableFor(p->runs[r].style).info;
      ascent = std::max<int32_t>(ascent, fi.ascent);
      below = std::max<int32_t>(below, fi.descent + fi.leading);
    }
    p->lineTop[static_cast<size_t>(i)] = top;
    p->lineAscent[static_cast<size_t>(i)] = static_cast<int16_t>(ascent);
    top = static_cast<int32_t>(std::min<int64_t>(int64_t{top} + ascent + below, INT32_MAX / 2));
  }
  p->lineTop[static_cast<size_t>(shown)] = top;
}

// Fills lineStarts[0] to lineStarts[nLines], the last entry being the text length, so line i
// always ends at lineStarts[i + 1]. An empty text has no lines and the single entry 0. Widths come
// from the current port, so callers open a PortSave on te.inPort first.
void LayoutAll(TERec& te) {
  int32_t n = 0;
  int32_t s = 0;
  te.lineStarts[0] = 0;
  while (s < te.teLength) {
    s = NextLineStart(te, s);
    te.lineStarts[++n] = static_cast<int16_t>(s);
  }
  te.nLines = static_cast<int16_t>(n);
  // Needs the final nLines and lineStarts. The key is stored last, when the layout it vouches for
  // is complete.
  MeasureStyledLines(te);
  te.tePrivate->laidOut = KeyOf(te);
}

// Lays the record out again when the program changed what the layout depends on.
void EnsureLayout(TERec& te) {
  Sanitize(te);
  // Calls that read geometry come through here first. The range of nLines is tested before it is
  // used as an index, and a last line start that is not the text length shows that the stored
  // lines do not belong to this text.
  const int32_t n = te.nLines;
  if (!(te.tePrivate->laidOut == KeyOf(te)) || n < 0 || n > kTEMaxLength || te.lineStarts[n] != te.teLength) {
    LayoutAll(te);
  }
}

// Line numbers refer to the new layout. INT32_MAX as lastLine means "to the end", and ReplaceRange
// cuts it down to the lines shown.
struct LayoutChange {
  int32_t firstLine;
  int32_t lastLine;  // the lines firstLine .. lastLine were laid out anew
  bool restMoved;    // lines behind them moved up or down
};

// Lays out again after the bytes [from, oldEnd) of the old text became [from, newEnd).
LayoutChange RelayoutEdit(TERec& te, int32_t from, int32_t oldEnd, int32_t newEnd) {
  // Expects teLength and the style runs to be the new ones already, while lineStarts and laidOut
  // still describe the old text.
  TEPrivate* p = te.tePrivate;
  const int32_t oldN = te.nLines;
  const int32_t delta = newEnd - oldEnd;
  const bool known = p->laidOut.length >= 0 && oldN >= 0 && oldN <= kTEMaxLength &&
                     te.lineStarts[oldN] == te.teLength - delta;
  // The key the old layout should have if nothing but the length changed. Any other difference,
  // such as a new width or font, makes the old line starts useless and forces a full layout.
  LayoutKey expect = KeyOf(te);
  expect.length = static_cast<int16_t>(te.teLength - delta);
  if (!known || !(p->laidOut == expect)) {
    LayoutAll(te);
    return LayoutChange{0, INT32_MAX, true};
  }
  // A copy is needed because lineStarts is overwritten in place while the old starts are still
  // being compared.
  std::vector<int16_t> old(te.lineStarts, te.lineStarts + oldN + 1);
  int32_t k = 0;
  if (oldN > 0) {
    // Finds the old line holding the edit's start; the final entry is left out of the search
    // because it is the end of the text and not a line.
    k = static_cast<int32_t>(std::upper_bound(old.begin(), old.begin() + oldN, from) - old.begin()) - 1;
    k = std::max(k, 0);
  }
  if (te.crOnly >= 0 && k > 0) --k;  // the first word of the line may now fit on the one before
  int32_t n = k;
  int32_t s = old[static_cast<size_t>(k)];
  size_t j = static_cast<size_t>(k) + 1;
  int32_t last = INT32_MAX;
  while (s < te.teLength) {
    s = NextLineStart(te, s);
    te.lineStarts[++n] = static_cast<int16_t>(s);
    if (s >= newEnd && s < te.teLength) {
      const int32_t target = s - delta;
      while (j < static_cast<size_t>(oldN) && old[j] < target) ++j;
      if (j < static_cast<size_t>(oldN) && old[j] == target && target >= oldEnd) {
        last = n - 1;  // the line starting here is the old one, moved by delta characters
        // Runs through oldN inclusive, so the end of the text is moved along with the starts.
        for (size_t m = j + 1; m <= static_cast<size_t>(oldN); ++m) {
          te.lineStarts[++n] = static_cast<int16_t>(old[m] + delta);
        }
        break;
      }
    }
  }
  te.nLines = static_cast<int16_t>(n);
  // In a styled record an edit can change a line's height without changing the number of lines, so
  // everything below is reported as moved.
  const bool heightsMoved = p->styled;
  MeasureStyledLines(te);
  p->laidOut = KeyOf(te);
  return LayoutChange{k, last, n != oldN || heightsMoved};
}

// ---- geometry of lines and offsets ------------------------------------------------------------

int32_t ShownLines(const TERec& te) { return te.nLines + ((te.nLines == 0 || EndsWithCR(te)) ? 1 : 0); }

// In styled records the line may be one past the last shown one, which gives the bottom of the
// text. In plain ones the product is formed in 64 bits, since lineHeight is a field the program
// can set.
int32_t LineTop(const TERec& te, int32_t line) {
  const TEPrivate* p = te.tePrivate;
  if (p->styled && !p->lineTop.empty()) {
    const auto i = static_cast<size_t>(std::clamp<int32_t>(line, 0, static_cast<int32_t>(p->lineTop.size()) - 1));
    return te.destRect.top + p->lineTop[i];
  }
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{te.destRect.top} + int64_t{line} * te.lineHeight,
                                                  -INT32_MAX / 2, INT32_MAX / 2));
}

// A styled line outside the table gets no height, while plain lines all share lineHeight.
int32_t LineBottom(const TERec& te, int32_t line) {
  const TEPrivate* p = te.tePrivate;
  if (p->styled && line + 1 < static_cast<int32_t>(p->lineTop.size())) return LineTop(te, line + 1);
  return LineTop(te, line) + (p->styled ? 0 : te.lineHeight);
}

int32_t LineAscent(const TERec& te, int32_t line) {
  const TEPrivate* p = te.tePrivate;
  if (p->styled && line >= 0 && line < static_cast<int32_t>(p->lineAscent.size())) {
    return p->lineAscent[static_cast<size_t>(line)];
  }
  return te.fontAscent;
}

// The line shown at a vertical place (clamped to the shown lines).
int32_t LineAtV(const TERec& te, int32_t v) {
  const int32_t shown = ShownLines(te);
  const TEPrivate* p = te.tePrivate;
  int32_t line;
  if (p->styled && !p->lineTop.empty()) {
    const int32_t rel = v - te.destRect.top;
    line = static_cast<int32_t>(std::upper_bound(p->lineTop.begin(), p->lineTop.end() - 1, rel) - p->lineTop.begin()) - 1;
  } else {
    // Guards the division, since lineHeight may be zero.
    const int32_t h = std::max<int32_t>(1, te.lineHeight);
    const int32_t rel = v - te.destRect.top;
    line = rel < 0 ? -1 : rel / h;
  }
  return std::clamp(line, 0, shown - 1);
}

// The line an offset is shown on; behind a final return that is the empty line after it.
int32_t LineOf(const TERec& te, int32_t offset) {
  if (te.nLines == 0) return 0;
  if (offset >= te.teLength && EndsWithCR(te)) return te.nLines;
  const int16_t* first = te.lineStarts;
  const int16_t* last = te.lineStarts + te.nLines;
  const int32_t line = static_cast<int32_t>(std::upper_bound(first, last, offset) - first) - 1;
  return std::clamp<int32_t>(line, 0, te.nLines - 1);
}

// The empty line behind a final return has index nLines and starts at the end of the text.
int32_t LineStartOf(const TERec& te, int32_t line) {
  return line < te.nLines ? te.lineStarts[line] : te.teLength;
}

// The end of a line's characters, its return left out.
int32_t LineTextEnd(const TERec& te, int32_t line) {
  if (line >= te.nLines) return te.teLength;
  int32_t end = te.lineStarts[line + 1];
  // The comparison with the line's start keeps the look at the preceding byte inside this line.
  if (end > te.lineStarts[line] && Bytes(te)[end - 1] == kCR) --end;
  return end;
}

// Left edge of a line: destRect's left plus what the justification adds.
int32_t LineLeft(const TERec& te, int32_t line) {
  const int32_t left = te.destRect.left;
  // The empty line behind a final return also stays at the left edge, whatever the justification.
  if (te.just == teJustLeft || te.just == teForceLeft || line >= te.nLines) return left;
  const uint8_t* text = Bytes(te);
  const int32_t from = te.lineStarts[line];
  int32_t to = LineTextEnd(te, line);
  while (to > from && IsBlank(text[to - 1])) --to;
  // Trailing blanks were dropped from the measure because they hang past the edge; counted, they
  // would push the visible words off centre.
  const int32_t width = Rounded(RangeAdvance(te, from, to));
  const int32_t room = int32_t{te.destRect.right} - te.destRect.left - width;
  // A line at least as wide as the rectangle starts at its left edge, so its beginning stays in
  // place. Otherwise 40 spare pixels shift a centred line by 20 and one of the remaining
  // alignments by 40.
  if (room <= 0) return left;
  return left + (te.just == teJustCenter ? room / 2 : room);
}

// The advances are rounded once as a sum, as DrawLineText does for the start of each run, so a
// caret at a run boundary falls where the run is drawn.
int32_t OffsetX(const TERec& te, int32_t line, int32_t offset) {
  const int32_t from = LineStartOf(te, line);
  return LineLeft(te, line) + Rounded(RangeAdvance(te, from, std::max(from, offset)));
}

// The offset nearest a local point.
int32_t OffsetAtPoint(const TERec& te, Point pt) {
  if (te.teLength == 0) return 0;
  const int32_t line = LineAtV(te, pt.v);
  // A point on the empty line behind a final return can mean only the end of the text.
  if (line >= te.nLines) return te.teLength;
  const uint8_t* text = Bytes(te);
  const int32_t from = te.lineStarts[line];
  const int32_t end = LineTextEnd(te, line);
  const int32_t left = LineLeft(te, line);
  StyleCursor cur(te, from);
  int64_t x = 0;
  for (int32_t i = from; i < end; ++i) {
    const int64_t a = cur.Advance(i, text[i]);
    // The middle of a character decides. For one 10 pixels wide that starts at x 20 the middle is
    // 25: a point at 24 gives the offset before it, a point at 25 the one after.
    const int32_t mid = left + Rounded(x + a / 2);
    if (pt.h < mid) return i;
    x += a;
  }
  // The return is not part of the range walked, so a click to the right of a line that ends in one
  // lands before the return and stays on that line.
  return end;
}

// The word around an offset; a single character when it is none.
void WordAt(const TERec& te, int32_t offset, int32_t* start, int32_t* end) {
  TEWordRange(Bytes(te), te.teLength, offset, start, end);
}

// ---- drawing -------------------------------------------------------------------------------

Rect CaretRect(const TERec& te) {
  const int32_t line = LineOf(te, te.selStart);
  const int32_t x = OffsetX(te, line, te.selStart);
  // The bar sits one pixel left of the next character. At the left edge of the view it is moved
  // inward, where it would otherwise be clipped away.
  const int32_t left = std::max<int32_t>(x - 1, te.viewRect.left);
  return MakeRect(LineTop(te, line), left, LineBottom(te, line), left + 1);
}

// Inverting the same pixels twice restores them, so showing and hiding are the same act. The
// rectangle comes from the record's current state, which means the caret has to be hidden before
// the selection, text or position changes.
void InvertCaret(const TERec& te) {
  const Rect r = CaretRect(te);
  ClipSave clip(te.viewRect);
  InvertRect(&r);
}

bool CaretWanted(const TERec& te) { return te.active != 0 && te.selStart == te.selEnd; }

void HideCaret(TERec& te) {
  // caretState is nonzero exactly while the inverted bar is meant to be on the screen; without
  // this test a second call would draw the caret instead of removing it.
  if (te.caretState != 0) {
    InvertCaret(te);
    te.caretState = 0;
  }
}

void ShowCaret(TERec& te) {
  if (CaretWanted(te) && te.caretState == 0) {
    InvertCaret(te);
    te.caretState = 1;
  }
  // The blink time restarts even if no caret was drawn, so after each key or click TEIdle waits a
  // full interval before it toggles.
  te.caretTime = static_cast<int32_t>(TickCount());
}

void NoteSelPoint(TERec& te) {
  // Keeps the record's selRect and selPoint in step for the program. Both follow the start of the
  // selection, also when a range is selected.
  const Rect r = CaretRect(te);
  te.selRect = r;
  te.selPoint = Point{r.top, Clamp16(OffsetX(te, LineOf(te, te.selStart), te.selStart))};
}

// The part of line `line` the selection [s, e) covers, empty when none.
Rect SelectionRectOnLine(const TERec& te, int32_t line, int32_t s, int32_t e) {
  const int32_t ls = LineStartOf(te, line);
  // The full end of the line, its return and hanging blanks included, so a selection reaching
  // behind the return covers this line to the end.
  const int32_t le = line < te.nLines ? te.lineStarts[line + 1] : te.teLength;
  const bool lastShown = line + 1 >= ShownLines(te);
  if (s >= e || e <= ls || s >= le) return Rect{0, 0, 0, 0};
  const int32_t a = std::max(s, ls);
  const int32_t x1 = OffsetX(te, line, a);
  const bool toEdge = e >= le && !lastShown;
  const int32_t x2 = toEdge ? std::max<int32_t>(te.destRect.right, te.viewRect.right) : OffsetX(te, line, std::min(e, le));
  if (x2 <= x1) return Rect{0, 0, 0, 0};
  return MakeRect(LineTop(te, line), x1, LineBottom(te, line), x2);
}

void DrawLineText(const TERec& te, int32_t line, PortSave* scope) {
  if (line >= te.nLines) return;
  GrafPtr port = qd.thePort;
  const uint8_t* text = Bytes(te);
  const int32_t from = te.lineStarts[line];
  const int32_t to = LineTextEnd(te, line);
  if (to <= from) return;
  const int32_t baseline = LineTop(te, line) + LineAscent(te, line);
  const int32_t left = LineLeft(te, line);
  const TEPrivate* p = te.tePrivate;
  // The background was erased by DrawLines, so the glyphs are only added to it.
  port->txMode = srcOr;
  int64_t x = 0;
  int32_t a = from;
  while (a < to) {
    TextStyle st = PlainStyle(te);
    int32_t b = to;
    if (p->styled && !p->runs.empty()) {
      const size_t r = RunAt(p->runs, a);
      st = p->runs[r].style;
      // Each pass draws one piece in one style: up to the next run's start or the end of the line,
      // whichever comes first.
      if (r + 1 < p->runs.size()) b = std::min(b, p->runs[r + 1].start);
      RGBForeColor(&st.tsColor);
    }
    port->txFont = st.tsFont;
    port->txFace = st.tsFace;
    port->txSize = st.tsSize;
    const int32_t px = left + Rounded(x);
    // Pieces outside the 16-bit coordinates are skipped; clamped, they would all be drawn on top
    // of each other at the limit.
    if (px < kCoordLimit && baseline > -kCoordLimit && baseline < kCoordLimit) {
      MoveTo(Clamp16(px), Clamp16(baseline));
      DrawText(text, static_cast<int16_t>(a), static_cast<int16_t>(b - a));
    }
    // The advance is added for skipped pieces too, so the ones after them keep their places.
    x += RangeAdvance(te, a, b);
    a = b;
  }
  // Styled text changed the port's foreground color piece by piece; what is drawn next expects the
  // saved one.
  if (p->styled) RGBForeColor(&scope->SavedForeColor());
}

// Frames the selection's outline (inactive records with outline highlighting), clipped to a band.
void FrameSelection(const TERec& te, const Rect& band) {
  if (te.selStart >= te.selEnd) return;
  RgnHandle all = NewRgn();
  if (all == nullptr) return;
  const int32_t first = LineOf(te, te.selStart);
  const int32_t last = LineOf(te, te.selEnd);
  std::vector<Rect> rects;
  for (int32_t line = first; line <= last; ++line) {
    const Rect r = SelectionRectOnLine(te, line, te.selStart, te.selEnd);
    if (r.right > r.left) rects.push_back(r);
  }
  // Joining the rectangles into one region lets FrameRgn draw a single outline around all lines,
  // with no borders between them.
  RectsRgn(all, rects.data(), static_cast<int32_t>(rects.size()));
  ClipSave clip(band);
  // PenNormal overwrites the pen, which belongs to the program, so its state is taken first and
  // put back.
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  FrameRgn(all);
  SetPenState(&pen);
  DisposeRgn(all);
}

// Draws the shown lines first .. last that lie in the view, and with toEnd also clears the view
// below the last line. The port is the record's.
void DrawLines(TERec& te, int32_t first, int32_t last, bool toEnd, PortSave* scope) {
  if (qd.thePort == nullptr) return;
  const int32_t shown = ShownLines(te);
  const Rect& view = te.viewRect;
  first = std::max(first, LineAtV(te, view.top));
  // The view's bottom edge lies outside the view, hence the - 1.
  last = std::min({last, LineAtV(te, view.bottom - 1), shown - 1});
  if (toEnd) last = std::min(shown - 1, LineAtV(te, view.bottom - 1));
  ClipSave clip(view);
  int32_t bandTop = INT32_MAX, bandBottom = INT32_MIN;
  for (int32_t line = first; line <= last; ++line) {
    const int32_t top = LineTop(te, line);
    const int32_t bottom = LineBottom(te, line);
    // LineAtV clamps to the shown lines, so when the text is scrolled wholly out of the view it
    // still names a line, which is dropped here.
    if (bottom <= view.top || top >= view.bottom) continue;
    bandTop = std::min(bandTop, top);
    bandBottom = std::max(bandBottom, bottom);
    const Rect band = MakeRect(top, view.left, bottom, view.right);
    EraseRect(&band);
    DrawLineText(te, line, scope);
    // The highlight is an inversion over a band that was just erased and drawn afresh. Inverting
    // without the erase would switch an existing highlight off.
    if (te.active != 0) {
      const Rect sel = SelectionRectOnLine(te, line, te.selStart, te.selEnd);
      if (sel.right > sel.left) InvertRect(&sel);
    }
  }
  if (toEnd) {
    // The area under the text begins at the last line's bottom, but not above the view.
    const int32_t below = std::max<int32_t>(LineBottom(te, shown - 1), view.top);
    if (below < view.bottom) {
      const Rect rest = MakeRect(below, view.left, view.bottom, view.right);
      EraseRect(&rest);
      bandTop = std::min(bandTop, below);
      bandBottom = view.bottom;
    }
  }
  // Nothing was touched, so neither the outline nor the caret needs repair.
  if (bandTop >= bandBottom) return;
  const Rect band = MakeRect(bandTop, view.left, bandBottom, view.right);
  if (te.active == 0 && te.tePrivate->outline) FrameSelection(te, band);
  // The erase took a visible caret with it while caretState still says it is shown, so it is
  // inverted again if it lay in the band. This also lets TEUpdate run without hiding it first.
  if (te.caretState != 0) {
    const Rect caret = CaretRect(te);
    Rect hit;
    if (SectRect(&caret, &band, &hit)) InvertCaret(te);
  }
}

void DrawAll(TERec& te, PortSave* scope) { DrawLines(te, 0, ShownLines(te) - 1, true, scope); }

// Redraws what a change of the selection from [os, oe) to the record's one changes.
void RedrawSelectionChange(TERec& te, int32_t os, int32_t oe, PortSave* scope) {
  const int32_t ns = te.selStart, ne = te.selEnd;
  if (os == ns && oe == ne) return;
  const bool hilited = te.active != 0 || te.tePrivate->outline;
  // Moving a bare caret changes no highlighting; the caret itself is handled by HideCaret and
  // ShowCaret.
  if (!hilited || (os == oe && ns == ne)) return;
  // An outline changes shape along its whole length, so the entire span of both selections is
  // redrawn.
  if (te.active == 0) {
    DrawLines(te, LineOf(te, std::min(os, ns)), LineOf(te, std::max(oe, ne)), false, scope);
    return;
  }
  // With an inverted highlight only the lines between the old and new start and those between the
  // old and new end differ. Going from [10, 20) to [10, 35) redraws the line of 10 and the lines
  // from 20 to 35.
  DrawLines(te, LineOf(te, std::min(os, ns)), LineOf(te, std::max(os, ns)), false, scope);
  DrawLines(te, LineOf(te, std::min(oe, ne)), LineOf(te, std::max(oe, ne)), false, scope);
}

// The caret must be hidden beforehand. Offsets may come in either order and outside the text. The
// record is updated before the redraw because DrawLines reads the selection from it.
void SetSelection(TERec& te, int32_t s, int32_t e, PortSave* scope) {
  s = std::clamp<int32_t>(s, 0, te.teLength);
  e = std::clamp<int32_t>(e, 0, te.teLength);
  if (s > e) std::swap(s, e);
  const int32_t os = te.selStart, oe = te.selEnd;
  te.selStart = static_cast<int16_t>(s);
  te.selEnd = static_cast<int16_t>(e);
  RedrawSelectionChange(te, os, oe, scope);
  NoteSelPoint(te);
}

// ---- scrolling -------------------------------------------------------------------------------

void ScrollBy(TERec& te, int32_t dh, int32_t dv, PortSave* scope) {
  if (dh == 0 && dv == 0) return;
  const bool caret = te.caretState != 0;
  // The caret has to be removed while destRect still gives the place where it was drawn.
  HideCaret(te);
  te.destRect.left = Clamp16(int32_t{te.destRect.left} + dh);
  te.destRect.right = Clamp16(int32_t{te.destRect.right} + dh);
  te.destRect.top = Clamp16(int32_t{te.destRect.top} + dv);
  te.destRect.bottom = Clamp16(int32_t{te.destRect.bottom} + dv);
  // No pixels are moved; the view is drawn again from the shifted destRect. The width stays the
  // same unless an edge is clamped, so the line breaks remain valid.
  DrawAll(te, scope);
  NoteSelPoint(te);
  // A caret that was in the dark half of its blink stays hidden.
  if (caret) ShowCaret(te);
}

void ShowSelection(TERec& te, PortSave* scope) {
  // Without automatic scrolling this does nothing, for TESelView as well as for edits. Otherwise
  // it follows the start of the selection.
  if (!te.tePrivate->autoView) return;
  const Rect& view = te.viewRect;
  const int32_t line = LineOf(te, te.selStart);
  const int32_t top = LineTop(te, line);
  const int32_t bottom = LineBottom(te, line);
  int32_t dv = 0, dh = 0;
  if (top < view.top) {
    dv = view.top - top;
  } else if (bottom > view.bottom) {
    // With a view from 0 to 100, a line from 95 to 110 moves up by 10. One from 95 to 215 is
    // taller than the view and would end up at -20, so its top is aligned instead and it moves by
    // 95.
    dv = view.bottom - bottom;
    if (top + dv < view.top) dv = view.top - top;
  }
  const int32_t x = OffsetX(te, line, te.selStart);
  if (x < view.left) {
    dh = view.left - x;
  } else if (x >= view.right) {
    // Leaves the place one pixel inside the right edge, where the caret bar is still visible.
    dh = view.right - 1 - x;
  }
  ScrollBy(te, dh, dv, scope);
}

// ---- editing ---------------------------------------------------------------------------------

bool TooLong(const TERec& te, int64_t removed, int64_t added) {
  return int64_t{te.teLength} - removed + added > kTEMaxLength;
}

// Replaces the bytes [from, to) by `count` bytes in the given runs (offsets from 0 of the new bytes;
// none: the style at from), lays out again, selects [selS, selE) and redraws what changed. False
// (and a beep) when the text would pass 32767 bytes or memory fails; nothing changes then.
bool ReplaceRange(TERec& te, int32_t from, int32_t to, const uint8_t* bytes, int32_t count,
                  const std::vector<StyleRun>* runs, int32_t selS, int32_t selE, PortSave* scope) {
  // Comes before the first change, so a refused edit leaves text, styles and selection as they
  // were.
  if (count < 0 || TooLong(te, to - from, count)) {
    SysBeep(1);
    return false;
  }
  HideCaret(te);
  const int32_t oldLen = te.teLength;
  const int32_t newLen = oldLen - (to - from) + count;
  TEPrivate* p = te.tePrivate;
  // Taken before the runs change: it is the style of the character in front of the replaced range.
  const TextStyle typed = StyleForInsert(te, from);
  // The block grows before the tail is moved and shrinks only after it, or the end of the text
  // would be lost.
  if (newLen > oldLen) {
    SetHandleSize(te.hText, newLen);
    if (MemError() != noErr) {
      SysBeep(1);
      ShowCaret(te);
      return false;
    }
  }
  // Read only after the resize, which may move the block. For the same reason the new bytes must
  // not lie in this text handle.
  char* text = *te.hText;
  if (oldLen - to > 0) std::memmove(text + from + count, text + to, static_cast<size_t>(oldLen - to));
  if (count > 0) std::memcpy(text + from, bytes, static_cast<size_t>(count));
  if (newLen < oldLen) SetHandleSize(te.hText, newLen);
  te.teLength = static_cast<int16_t>(newLen);
  const int32_t delta = newLen - oldLen;

  if (p->styled) {
    std::vector<StyleRun> out;
    // Example: runs 0 A and 5 B in 10 bytes, with [3, 7) replaced by 2 bytes. Run A stays, the new
    // bytes get A at 3, and the tail restarts B at 3 + 2 = 5.
    for (const StyleRun& r : p->runs) {
      if (r.start < from) out.push_back(r);
    }
    if (count > 0) {
      if (runs != nullptr && !runs->empty()) {
        for (const StyleRun& r : *runs) out.push_back(StyleRun{r.start + from, r.style});
      } else {
        out.push_back(StyleRun{from, typed});
      }
    }
    // The run reaching across the end of the range may have started inside it, so the tail is
    // given an explicit start with its old style.
    if (to < oldLen) out.push_back(StyleRun{from + count, p->runs[RunAt(p->runs, to)].style});
    for (const StyleRun& r : p->runs) {
      if (r.start > to) out.push_back(StyleRun{r.start + delta, r.style});
    }
    // When all text goes, the style in force at the edit is kept for what is typed next.
    if (newLen == 0) out.assign(1, StyleRun{0, typed});
    NormalizeRuns(&out, newLen, typed);
    p->runs.swap(out);
  }

  // Reads the new length and runs, so it follows both. The selection is set afterwards, and the
  // drawing needs all three.
  const LayoutChange change = RelayoutEdit(te, from, to, from + count);
  te.selStart = static_cast<int16_t>(std::clamp<int32_t>(std::min(selS, selE), 0, newLen));
  te.selEnd = static_cast<int16_t>(std::clamp<int32_t>(std::max(selS, selE), 0, newLen));
  const int32_t lastChanged = change.restMoved ? ShownLines(te) - 1 : std::min(change.lastLine, ShownLines(te) - 1);
  DrawLines(te, change.firstLine, lastChanged, change.restMoved, scope);
  NoteSelPoint(te);
  // Scrolling happens while the caret is hidden, so it is drawn once, at its final place.
  ShowSelection(te, scope);
  ShowCaret(te);
  return true;
}

// ---- the style scrap ---------------------------------------------------------------------------

int32_t ReadBE(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  // Two-byte values are sign-extended, as fonts and sizes need: FF FE gives -2. Color parts are
  // cast back to unsigned by the caller.
  if (bytes == 2) return static_cast<int16_t>(v);
  return static_cast<int32_t>(v);
}

// Counterpart of ReadBE: writes the low bytes of the value, highest first, so the scrap does not
// depend on the machine's byte order.
void PutBE(std::string* out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The runs of a sound 'styl' scrap; false (and no runs) when it is damaged.
bool ParseStyleScrap(const void* styl, int32_t stylLength, int32_t textLength, std::vector<StyleRun>* runs) {
  runs->clear();
  if (styl == nullptr || stylLength < 2 || textLength < 0) return false;
  const auto* b = static_cast<const uint8_t*>(styl);
  const int32_t count = ReadBE(b, 2);
  // The product is formed in 64 bits and checked against the real length before any run is read.
  // Bytes behind the last run are tolerated.
  if (count <= 0 || int64_t{count} * kStylRunBytes + 2 > stylLength) return false;
  int32_t prev = -1;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* r = b + 2 + static_cast<size_t>(i) * kStylRunBytes;
    const int32_t start = ReadBE(r, 4);
    // Starts must begin at 0, rise strictly and lie inside the text, which is the order RunAt
    // relies on. For an empty text the single start 0 is accepted.
    if (start <= prev || (i == 0 && start != 0) || (start >= textLength && !(textLength == 0 && start == 0))) {
      runs->clear();
      return false;
    }
    prev = start;
    StyleRun run{};
    run.start = start;
    // Bytes 4 to 7 hold the height and ascent that MakeStyleScrap wrote; they are skipped, since
    // this machine's fonts are measured anew.
    run.style.tsFont = static_cast<int16_t>(ReadBE(r + 8, 2));
    run.style.tsFace = static_cast<Style>(r[10] & 0x7F);
    run.style.tsSize = static_cast<int16_t>(ReadBE(r + 12, 2));
    run.style.tsColor = RGBColor{static_cast<uint16_t>(ReadBE(r + 14, 2)), static_cast<uint16_t>(ReadBE(r + 16, 2)),
                                 static_cast<uint16_t>(ReadBE(r + 18, 2))};
    if (run.style.tsSize < 0 || run.style.tsSize > 1000) {
      runs->clear();
      return false;
    }
    runs->push_back(run);
  }
  return true;
}

// The 'styl' bytes of the runs covering [from, to) of a styled record, offsets from `from`.
std::string MakeStyleScrap(const TERec& te, int32_t from, int32_t to) {
  const TEPrivate* p = te.tePrivate;
  std::vector<StyleRun> cut;
  // For runs at 0, 5 and 12 and the range [3, 9) this keeps two, starting at 0 and 2: the first is
  // cut to the range, the third lies behind it. An empty range still yields one run.
  for (size_t r = RunAt(p->runs, from); r < p->runs.size() && p->runs[r].start < std::max(to, from + 1); ++r) {
    cut.push_back(StyleRun{std::max(p->runs[r].start, from) - from, p->runs[r].style});
  }
  std::string out;
  PutBE(&out, static_cast<uint32_t>(cut.size()), 2);
  for (const StyleRun& r : cut) {
    const FontInfo& fi = TableFor(r.style).info;
    PutBE(&out, static_cast<uint32_t>(r.start), 4);
    PutBE(&out, static_cast<uint32_t>(static_cast<uint16_t>(fi.ascent + fi.descent + fi.leading)), 2);
    PutBE(&out, static_cast<uint32_t>(static_cast<uint16_t>(fi.ascent)), 2);
    PutBE(&out, static_cast<uint16_t>(r.style.tsFont), 2);
    out.push_back(static_cast<char>(r.style.tsFace));
    // Filler after the one-byte face, so the size lands at byte 12, where ParseStyleScrap reads
    // it.
    out.push_back('\0');
    PutBE(&out, static_cast<uint16_t>(r.style.tsSize), 2);
    PutBE(&out, r.style.tsColor.red, 2);
    PutBE(&out, r.style.tsColor.green, 2);
    PutBE(&out, r.style.tsColor.blue, 2);
  }
  return out;
}

// ---- the TextEdit scrap ----------------------------------------------------------------------

Handle gScrap = nullptr;
std::string gScrapStyles;  // 'styl' bytes of the scrap when it came from styled text

// The scrap lives until the program ends; it is given back before the Memory Manager goes.
void DisposeScrapAtExit() {
  if (gScrap != nullptr) DisposeHandle(gScrap);
  gScrap = nullptr;
}

bool EnsureScrap() {
  if (gScrap == nullptr) {
    gScrap = NewHandle(0);
    // A static local is initialized once, so the exit handler is registered a single time. Exit
    // handlers run in reverse order, so this one comes before those registered earlier.
    static const bool registered = std::atexit(DisposeScrapAtExit) == 0;
    (void)registered;
  }
  return gScrap != nullptr;
}

bool CopyToScrap(const TERec& te, int32_t from, int32_t to) {
  if (!EnsureScrap()) return false;
  // Resized before Bytes is called, since the resize may move memory. On failure the styles of the
  // earlier scrap are left alone.
  SetHandleSize(gScrap, to - from);
  if (MemError() != noErr) return false;
  if (to > from) std::memcpy(*gScrap, Bytes(te) + from, static_cast<size_t>(to - from));
  // Styles of an earlier copy must not be applied to this text, so they go even when the record is
  // plain.
  gScrapStyles.clear();
  if (te.tePrivate->styled) gScrapStyles = MakeStyleScrap(te, from, to);
  return true;
}

// Entry check of the public calls: a null handle, an empty one or a record without private state
// makes them return without effect.
TERec* RecordOf(TEHandle hTE) {
  if (hTE == nullptr || *hTE == nullptr || (*hTE)->tePrivate == nullptr) return nullptr;
  return *hTE;
}

// Inserts bytes at the selection start, keeping the selected text selected (TEInsert's rule).
void InsertKeepingSelection(TERec& te, const void* text, int32_t length, const std::vector<StyleRun>* runs) {
  if (text == nullptr || length <= 0) return;
  PortSave scope(te.inPort);
  EnsureLayout(te);
  // With [4, 7) selected, inserting 3 bytes at 4 gives the selection [7, 10), which is the same
  // text, moved.
  const int32_t at = te.selStart;
  ReplaceRange(te, at, at, static_cast<const uint8_t*>(text), length, runs, te.selStart + length, te.selEnd + length,
               &scope);
}

Boolean DefaultClickLoop(TEPtr pTE);

TEHandle MakeRecord(const Rect* destRect, const Rect* viewRect, bool styled) {
  auto h = reinterpret_cast<TEHandle>(NewHandleClear(static_cast<Size>(sizeof(TERec))));
  if (h == nullptr) return nullptr;
  TEPrivate* priv = nullptr;
  // The handle is freed again if a later allocation fails, so a null result leaves nothing behind.
  try {
    priv = new TEPrivate;
  } catch (const std::bad_alloc&) {
    DisposeHandle(reinterpret_cast<Handle>(h));
    return nullptr;
  }
  Handle text = NewHandle(0);
  if (text == nullptr) {
    delete priv;
    DisposeHandle(reinterpret_cast<Handle>(h));
    return nullptr;
  }
  // The reference is taken after the last handle allocation, which could move the record's block.
  TERec& te = **h;
  te.destRect = destRect != nullptr ? *destRect : Rect{0, 0, 0, 0};
  te.viewRect = viewRect != nullptr ? *viewRect : te.destRect;
  te.inPort = qd.thePort;
  te.hText = text;
  te.tePrivate = priv;
  priv->self = h;
  priv->styled = styled;
  te.txMode = srcOr;
  te.just = teJustLeft;
  // No offset is -1, so the first click cannot count as the second of a double click.
  te.clickLoc = -1;
  // Metrics for a record made without a port; they give a line height of 12 + 3 + 1 = 16.
  FontInfo fi{12, 3, 12, 1};
  if (GrafPtr port = qd.thePort; port != nullptr) {
    te.txFont = port->txFont;
    te.txFace = port->txFace;
    te.txSize = port->txSize;
    GetFontInfo(&fi);
  }
  te.lineHeight = static_cast<int16_t>(fi.ascent + fi.descent + fi.leading);
  te.fontAscent = fi.ascent;
  // The first run must exist before LayoutAll, and it also carries the port's color, which
  // PlainStyle leaves at zero.
  if (styled) {
    TextStyle st = PlainStyle(te);
    if (qd.thePort != nullptr) st.tsColor = qd.thePort->rgbFgColor;
    priv->runs.push_back(StyleRun{0, st});
  }
  PortSave scope(te.inPort);
  LayoutAll(te);
  NoteSelPoint(te);
  return h;
}

// TEClick calls this over and over while the button is down. Each call scrolls by one step at
// most, and the true result lets the tracking go on.
Boolean DefaultClickLoop(TEPtr pTE) {
  if (pTE == nullptr || pTE->tePrivate == nullptr) return kTrue;
  TERec& te = *pTE;
  Point pt;
  GetMouse(&pt);
  const Rect& view = te.viewRect;
  int32_t dv = 0, dh = 0;
  const int32_t step = std::max<int32_t>(1, te.tePrivate->styled ? LineBottom(te, 0) - LineTop(te, 0) : te.lineHeight);
  // Scrolls only while text is hidden on that side, and no further than its edge: with 5 pixels
  // hidden above and a line height of 12 the step is 5.
  if (pt.v < view.top && te.destRect.top < view.top) {
    dv = std::min<int32_t>(step, view.top - te.destRect.top);
  } else if (pt.v >= view.bottom) {
    const int32_t textBottom = LineBottom(te, ShownLines(te) - 1);
    if (textBottom > view.bottom) dv = -std::min<int32_t>(step, textBottom - view.bottom);
  }
  if (pt.h < view.left && te.destRect.left < view.left) {
    dh = std::min<int32_t>(16, view.left - te.destRect.left);
  } else if (pt.h >= view.right && te.destRect.right > view.right) {
    dh = -std::min<int32_t>(16, te.destRect.right - view.right);
  }
  if (dh != 0 || dv != 0) {
    PortSave scope(te.inPort);
    ScrollBy(te, dh, dv, &scope);
  }
  return kTrue;
}

}  // namespace

// ---- the calls ---------------------------------------------------------------------------------

void TEInit() { EnsureScrap(); }

TEHandle TENew(const Rect* destRect, const Rect* viewRect) { return MakeRecord(destRect, viewRect, false); }

TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect) { return MakeRecord(destRect, viewRect, true); }

void TEDispose(TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  // The private state goes first and its pointer is cleared, so RecordOf rejects the record from
  // here on.
  delete te->tePrivate;
  te->tePrivate = nullptr;
  if (te->hText != nullptr) DisposeHandle(te->hText);
  DisposeHandle(reinterpret_cast<Handle>(hTE));
}

void TESetText(const void* text, int32_t length, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  if (length < 0 || (length > 0 && text == nullptr)) return;
  if (length > kTEMaxLength) {
    SysBeep(1);
    return;
  }
  PortSave scope(te->inPort);
  Sanitize(*te);
  // The caret's place is computed from the old text, so it is hidden before that is replaced.
  HideCaret(*te);
  SetHandleSize(te->hText, length);
  if (MemError() != noErr) {
    SysBeep(1);
    return;
  }
  // memmove, because the given bytes may overlap the record's own text.
  if (length > 0) std::memmove(*te->hText, text, static_cast<size_t>(length));
  TEPrivate* p = te->tePrivate;
  if (p->styled) {
    // The whole new text takes the style the old text began with.
    const TextStyle st = p->runs.empty() ? PlainStyle(*te) : p->runs.front().style;
    p->runs.assign(1, StyleRun{0, st});
  }
  te->teLength = static_cast<int16_t>(length);
  te->selStart = te->selEnd = static_cast<int16_t>(length);
  // The new text is laid out but not drawn; the program shows it with TEUpdate.
  LayoutAll(*te);
  NoteSelPoint(*te);
}

CharsHandle TEGetText(TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  // This is the record's own handle, not a copy. The caller must not dispose of it.
  return te != nullptr ? te->hText : nullptr;
}

// Lays out without asking whether anything changed, which is what a program needs after altering
// bytes in place. It draws nothing.
void TECalText(TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  PortSave scope(te->inPort);
  Sanitize(*te);
  LayoutAll(*te);
  NoteSelPoint(*te);
}

void TEForceCalText(TEHandle hTE) {
  // The tables serve every record, so dropping them concerns all: the raised epoch makes the
  // others lay out again at their next use. This happens even if hTE is null.
  gTables.clear();
  ++gTableEpoch;
  TECalText(hTE);
}

void TEUpdate(const Rect* rUpdate, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  // A null rectangle means the whole view; one that misses the view ends the call.
  Rect area = te->viewRect;
  if (rUpdate != nullptr && !SectRect(rUpdate, &te->viewRect, &area)) return;
  // The space below the text is cleared only if the update area reaches it.
  DrawLines(*te, LineAtV(*te, area.top), LineAtV(*te, area.bottom - 1),
            LineBottom(*te, ShownLines(*te) - 1) < area.bottom, &scope);
}

void TETextBox(const void* text, int32_t length, const Rect* box, int16_t just) {
  if (box == nullptr) return;
  // A temporary record in the current port. It is never activated, so it shows neither caret nor
  // selection.
  TEHandle h = TENew(box, box);
  if (h == nullptr) return;
  (*h)->just = just;
  TESetText(text, std::min<int32_t>(std::max<int32_t>(length, 0), kTEMaxLength), h);
  EraseRect(box);
  TEUpdate(box, h);
  TEDispose(h);
}

void TEKey(int16_t key, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  TERec& r = *te;
  PortSave scope(r.inPort);
  EnsureLayout(r);
  // Only the low byte is used, as a Windows-1252 character or a control code.
  const auto c = static_cast<uint8_t>(key & 0xFF);
  const int32_t s = r.selStart, e = r.selEnd;
  switch (c) {
    case 8:  // backspace: the selection, or the character before the caret
      if (s < e) {
        ReplaceRange(r, s, e, nullptr, 0, nullptr, s, s, &scope);
      } else if (s > 0) {
        ReplaceRange(r, s - 1, s, nullptr, 0, nullptr, s - 1, s - 1, &scope);
      }
      return;
    case 127:  // forward delete: the selection, or the character behind the caret
      if (s < e) {
        ReplaceRange(r, s, e, nullptr, 0, nullptr, s, s, &scope);
      } else if (s < r.teLength) {
        ReplaceRange(r, s, s + 1, nullptr, 0, nullptr, s, s, &scope);
      }
      return;
    // Arrow keys: 28 left, 29 right, 30 up, 31 down.
    case 28:
    case 29:
    case 30:
    case 31: {
      int32_t to = s;
      if (c == 28) {
        // With a range selected, left and right only collapse it to its start or end; from a bare
        // caret they move one character.
        to = s < e ? s : std::max(0, s - 1);
      } else if (c == 29) {
        to = s < e ? e : std::min<int32_t>(r.teLength, e + 1);
      } else {
        // Up starts from the beginning of the selection and down from its end. The horizontal
        // place is computed anew for each key, so after a short line the caret does not return to
        // its former column.
        const int32_t from = c == 30 ? s : e;
        const int32_t line = LineOf(r, from);
        const int32_t x = OffsetX(r, line, from);
        const int32_t target = line + (c == 30 ? -1 : 1);
        // Up from the first line goes to the start of the text, and down from the last one to its
        // end.
        if (target < 0) {
          to = 0;
        } else if (target >= ShownLines(r)) {
          to = r.teLength;
        } else {
          const int32_t top = LineTop(r, target);
          to = OffsetAtPoint(r, Point{Clamp16(top), Clamp16(x)});
        }
      }
      HideCaret(r);
      SetSelection(r, to, to, &scope);
      ShowSelection(r, &scope);
      ShowCaret(r);
      return;
    }
    default: {
      // Keys that carry no character (function keys, Escape, Enter, other control codes) type
      // nothing; tab and return are text.
      if (c < 32 && c != 9 && c != 13) return;
      const uint8_t ch = c;
      // The typed character replaces the selection and, as no runs are given, takes the style of
      // the character before it.
      ReplaceRange(r, s, e, &ch, 1, nullptr, s + 1, s + 1, &scope);
      return;
    }
  }
}

void TEClick(Point pt, Boolean fExtend, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  HideCaret(*te);
  TEPrivate* p = te->tePrivate;
  const int32_t off = OffsetAtPoint(*te, pt);
  const auto now = static_cast<int32_t>(TickCount());
  // A second click counts only at the same offset and within the double-click time. The unsigned
  // difference stays right when the tick count wraps.
  const bool word = te->clickLoc == off && static_cast<uint32_t>(now - te->clickTime) < GetDblTime();
  te->clickTime = now;
  te->clickLoc = static_cast<int16_t>(off);
  int32_t anchorS = off, anchorE = off;
  // With the bare caret already at the clicked place there is nothing to extend, so this counts as
  // an ordinary click.
  if (fExtend && (te->selStart != te->selEnd || te->selStart != off)) {
    // Extending keeps the end of the old selection that lies away from the click.
    const int32_t keep = off < te->selStart ? te->selEnd : te->selStart;
    anchorS = anchorE = keep;
  } else if (word) {
    int32_t ws, we;
    WordAt(*te, off, &ws, &we);
    anchorS = ws;
    anchorE = we;
  }
  p->anchorStart = static_cast<int16_t>(anchorS);
  p->anchorEnd = static_cast<int16_t>(anchorE);
  // The anchors stay fixed while the other end follows the mouse. After a double click on [4, 8),
  // dragging into the word [12, 17) selects [4, 17), and dragging back into [0, 3) selects [0, 8).
  auto selectTo = [&](int32_t at) {
    int32_t s = std::min(anchorS, at), e = std::max(anchorE, at);
    if (word) {
      int32_t ws, we;
      WordAt(*te, at, &ws, &we);
      s = std::min(anchorS, ws);
      e = std::max(anchorE, we);
    }
    SetSelection(*te, s, e, &scope);
  };
  selectTo(off);
  while (StillDown()) {
    // The click loop runs first because it may scroll; the mouse position is then turned into an
    // offset with the new destRect. A false result ends the tracking.
    if (te->clikLoop != nullptr && !te->clikLoop(te)) break;
    Point now2;
    GetMouse(&now2);
    selectTo(OffsetAtPoint(*te, now2));
  }
  NoteSelPoint(*te);
  // The caret stayed hidden during the drag and comes back only if the final selection is empty
  // and the record is active.
  ShowCaret(*te);
}

void TEIdle(TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr || !CaretWanted(*te)) return;
  const auto now = static_cast<int32_t>(TickCount());
  if (static_cast<uint32_t>(now - te->caretTime) < GetCaretTime()) return;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  // Inverting toggles the bar on the screen, and caretState has to be flipped with it.
  InvertCaret(*te);
  te->caretState = te->caretState != 0 ? 0 : 1;
  te->caretTime = now;
}

void TEActivate(TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr || te->active != 0) return;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  // Set before drawing, as DrawLines shows the inverted highlight only for active records. The
  // redraw also wipes an outline left from the inactive state.
  te->active = 1;
  if (te->selStart < te->selEnd) {
    DrawLines(*te, LineOf(*te, te->selStart), LineOf(*te, te->selEnd), false, &scope);
  }
  ShowCaret(*te);
}

void TEDeactivate(TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr || te->active == 0) return;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  // Hidden before the record turns inactive. The redraw below then removes the highlight, or
  // replaces it by the outline if that feature is on.
  HideCaret(*te);
  te->active = 0;
  if (te->selStart < te->selEnd) {
    DrawLines(*te, LineOf(*te, te->selStart), LineOf(*te, te->selEnd), false, &scope);
  }
}

void TESetSelect(int32_t selStart, int32_t selEnd, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  HideCaret(*te);
  SetSelection(*te, selStart, selEnd, &scope);
  ShowCaret(*te);
}

void TEInsert(const void* text, int32_t length, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  InsertKeepingSelection(*te, text, length, nullptr);
}

void TEStyleInsert(const void* text, int32_t length, StScrpHandle hST, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  std::vector<StyleRun> runs;
  if (te->tePrivate->styled && hST != nullptr && *hST != nullptr) {
    // A damaged scrap leaves the runs empty, and the text is then inserted in the style of the
    // character before it. Plain records ignore the scrap.
    ParseStyleScrap(*hST, GetHandleSize(hST), length, &runs);
  }
  InsertKeepingSelection(*te, text, length, runs.empty() ? nullptr : &runs);
}

// Uses the same parser as pasting, so a scrap accepted here for a given text length is also
// applied for it.
bool IsStyleScrapSound(const void* styl, int32_t stylLength, int32_t textLength) {
  std::vector<StyleRun> runs;
  return ParseStyleScrap(styl, stylLength, textLength, &runs);
}

void TEDelete(TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  if (te->selStart < te->selEnd) {
    ReplaceRange(*te, te->selStart, te->selEnd, nullptr, 0, nullptr, te->selStart, te->selStart, &scope);
  }
}

void TECopy(TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  if (te->selStart < te->selEnd && !CopyToScrap(*te, te->selStart, te->selEnd)) SysBeep(1);
}

void TECut(TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  if (te->selStart >= te->selEnd) return;
  // The selection is deleted only after it reached the scrap, so a failed copy loses no text.
  if (!CopyToScrap(*te, te->selStart, te->selEnd)) {
    SysBeep(1);
    return;
  }
  ReplaceRange(*te, te->selStart, te->selEnd, nullptr, 0, nullptr, te->selStart, te->selStart, &scope);
}

void TEPaste(TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr || !EnsureScrap()) return;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  const int32_t n = GetHandleSize(gScrap);
  const int32_t s = te->selStart, e = te->selEnd;
  // Checked before the scrap is copied, so a paste that cannot fit costs no extra memory.
  if (TooLong(*te, e - s, n)) {
    SysBeep(1);
    return;
  }
  std::vector<StyleRun> runs;
  if (te->tePrivate->styled && !gScrapStyles.empty()) {
    ParseStyleScrap(gScrapStyles.data(), static_cast<int32_t>(gScrapStyles.size()), n, &runs);
  }
  // The scrap is copied first: the text handle may move while it grows.
  std::string bytes(*gScrap, static_cast<size_t>(n));
  ReplaceRange(*te, s, e, reinterpret_cast<const uint8_t*>(bytes.data()), n, runs.empty() ? nullptr : &runs, s + n,
               s + n, &scope);
}

OSErr TEFromScrap() {
  if (!EnsureScrap()) return memFullErr;
  const int32_t n = GetScrap(gScrap, FourCC("TEXT"), nullptr);
  gScrapStyles.clear();
  if (n < 0) {
    // Without text to take over, the TextEdit scrap is emptied and the negative result is passed
    // on as the error.
    SetHandleSize(gScrap, 0);
    return static_cast<OSErr>(n);
  }
  Handle styl = NewHandle(0);
  if (styl != nullptr) {
    const int32_t m = GetScrap(styl, FourCC("styl"), nullptr);
    // Styles are kept only if they fit the text just read. Missing or damaged ones are no error;
    // the text is then pasted without them.
    if (m > 0 && IsStyleScrapSound(*styl, m, n)) gScrapStyles.assign(*styl, static_cast<size_t>(m));
    DisposeHandle(styl);
  }
  return noErr;
}

OSErr TEToScrap() {
  if (!EnsureScrap()) return memFullErr;
  // Text goes out first, and styles follow only if that worked. The desk scrap is not cleared
  // here.
  OSErr err = PutScrap(GetHandleSize(gScrap), FourCC("TEXT"), *gScrap);
  if (err == noErr && !gScrapStyles.empty()) {
    err = PutScrap(static_cast<int32_t>(gScrapStyles.size()), FourCC("styl"), gScrapStyles.data());
  }
  return err;
}

Handle TEScrapHandle() {
  EnsureScrap();
  // The scrap's own handle, null if it could not be created.
  return gScrap;
}

int32_t TEGetScrapLength() { return gScrap != nullptr ? GetHandleSize(gScrap) : 0; }

void TESetScrapLength(int32_t length) {
  if (!EnsureScrap() || length < 0) return;
  SetHandleSize(gScrap, length);
  // The styles describe the old length and may point behind the new one.
  gScrapStyles.clear();
}

void TEScroll(int16_t dh, int16_t dv, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  ScrollBy(*te, dh, dv, &scope);
}

void TEAutoView(Boolean fAuto, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  te->tePrivate->autoView = fAuto != 0;
  // A click loop set by the program is kept, and switching off removes only the default one.
  if (fAuto != 0 && te->clikLoop == nullptr) te->clikLoop = DefaultClickLoop;
  if (fAuto == 0 && te->clikLoop == DefaultClickLoop) te->clikLoop = nullptr;
}

void TESelView(TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  ShowSelection(*te, &scope);
}

void TESetAlignment(int16_t just, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  // Nothing is laid out or drawn; the new alignment shows when the lines are next drawn.
  te->just = just;
}

int16_t TEFeatureFlag(int16_t feature, int16_t action, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return 0;
  TEPrivate* p = te->tePrivate;
  // The result is the state before the call. An action that neither sets nor clears just asks.
  bool old;
  if (feature == teFAutoScroll) {
    old = p->autoView;
    if (action == teBitSet || action == teBitClear) TEAutoView(action == teBitSet ? kTrue : kFalse, hTE);
  } else if (feature == teFOutlineHilite) {
    old = p->outline;
    if (action == teBitSet || action == teBitClear) {
      p->outline = action == teBitSet;
      // The outline is seen only on inactive records with a selection, so only those are redrawn.
      if (old != p->outline && te->active == 0 && te->selStart < te->selEnd) {
        PortSave scope(te->inPort);
        EnsureLayout(*te);
        DrawLines(*te, LineOf(*te, te->selStart), LineOf(*te, te->selEnd), false, &scope);
      }
    }
  } else if (feature >= 0 && feature < 16) {
    // Other features are merely remembered, so that a program reads back what it set.
    const auto bit = static_cast<uint16_t>(1u << feature);
    old = (p->otherFeatures & bit) != 0;
    if (action == teBitSet) p->otherFeatures |= bit;
    if (action == teBitClear) p->otherFeatures &= static_cast<uint16_t>(~bit);
  } else {
    return 0;
  }
  return old ? teBitSet : teBitClear;
}

int16_t TEGetOffset(Point pt, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return 0;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  return static_cast<int16_t>(OffsetAtPoint(*te, pt));
}

Point TEGetPoint(int16_t offset, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return Point{0, 0};
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  const int32_t off = std::clamp<int32_t>(offset, 0, te->teLength);
  const int32_t line = LineOf(*te, off);
  // The vertical part is the baseline of the line, not its top.
  return Point{Clamp16(LineTop(*te, line) + LineAscent(*te, line)), Clamp16(OffsetX(*te, line, off))};
}

int32_t TEGetHeight(int32_t endLine, int32_t startLine, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return 0;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  const int32_t shown = ShownLines(*te);
  int32_t a = std::clamp(std::min(startLine, endLine), 1, shown);
  int32_t b = std::clamp(std::max(startLine, endLine), 1, shown);
  return LineBottom(*te, b - 1) - LineTop(*te, a - 1);
}

void TEGetStyle(int16_t offset, TextStyle* theStyle, int16_t* lineHeight, int16_t* fontAscent, TEHandle hTE) {
  TERec* te = RecordOf(hTE);
  if (te == nullptr) return;
  PortSave scope(te->inPort);
  EnsureLayout(*te);
  const int32_t off = std::clamp<int32_t>(offset, 0, te->teLength);
  const TEPrivate* p = te->tePrivate;
  if (theStyle != nullptr) {
    *theStyle = p->styled && !p->runs.empty() ? p->runs[RunAt(p->runs, off > 0 ? off - 1 : 0)].style : PlainStyle(*te);
    // Plain records have no color of their own, so the port's foreground color is reported.
    if (!p->styled && scope.Port() != nullptr) theStyle->tsColor = scope.SavedForeColor();
  }
  const int32_t line = LineOf(*te, off);
  if (lineHeight != nullptr) *lineHeight = Clamp16(LineBottom(*te, line) - LineTop(*te, line));
  if (fontAscent != nullptr) *fontAscent = Clamp16(LineAscent(*te, line));
}

bool TEIsWordChar(uint8_t c) {
  if ((c >= '0' && c <= '9') || c == '_') return true;
  // A byte whose upper and lower case differ is a letter. The three values tested by number are
  // Windows-1252 letters without a case partner there.
  return Win1252Upper(c) != Win1252Lower(c) || c == 0xDF || c == 0xAA || c == 0xBA;
}

void TEWordRange(const void* bytes, int32_t length, int32_t offset, int32_t* start, int32_t* end) {
  const auto* text = static_cast<const uint8_t*>(bytes);
  const int32_t len = text != nullptr ? std::max<int32_t>(0, length) : 0;
  offset = std::clamp<int32_t>(offset, 0, len);
  int32_t at = offset;
  if (at >= len || !TEIsWordChar(text[at])) {
    // An offset just behind a word counts as in it: in "ab, cd" offset 2 gives [0, 2) and offset 6
    // gives [4, 6), while offset 3 has a comma before it and gives the single blank [3, 4).
    if (at > 0 && TEIsWordChar(text[at - 1])) {
      at = at - 1;
    } else {
      *start = offset;
      *end = std::min(len, offset + 1);
      // A return is not selected as a character; the range stays empty, so a double click there
      // leaves a caret.
      if (*end > *start && text[*start] == kCR) *end = *start;
      return;
    }
  }
  int32_t s = at, e = at + 1;
  while (s > 0 && TEIsWordChar(text[s - 1])) --s;
  while (e < len && TEIsWordChar(text[e])) ++e;
  *start = s;
  *end = e;
}

}  // namespace tb
