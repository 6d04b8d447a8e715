#include "tools/text_tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/layer_checks.h"
#include "base/screen_mapping.h"
#include "base/story_lookups.h"
#include "base/text_measure.h"
#include "database/edit_rights.h"
#include "database/element_tables.h"
#include "database/elem_links.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/selection.h"
#include "database/undo_log.h"
#include "plandraw/plan_draw_services.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/windows.h"
#include "settings/default_settings.h"
#include "shell/point_input.h"
#include "tools/input_services.h"
#include "tools/input_steps.h"
#include "tools/line_services.h"
#include "tools/loop_tools.h"
#include "tools/tool_dispatch.h"
#include "tools/tool_records.h"
#include "windows/prompt_stack.h"

namespace {

constexpr uint8_t kWordItemKind = 54;
constexpr double kPointSide = 0.0001;
constexpr int16_t kTextPromptList = 520;
constexpr int16_t kBoxPrompt = 2;
constexpr size_t kPointTextFlag = offsetof(Word, byte124);

WordSettings FactorySettings() {
  WordSettings s;
  std::memset(&s, 0, sizeof s);
  s.pen = 1;
  s.layer = 1;
  s.font = -1;
  s.anchorCode = 1;
  s.textSize = 2.5;
  s.slant = 1.5707963267948966;
  s.spacing = -1.0;
  s.minWidth = 1.0;
  return s;
}

WordSettings gSets = FactorySettings();

// The record of the text being typed; null when none is.
Word* gTyped = nullptr;

// Model units of one paper millimetre.
double ModelPerMM() {
  const double f = CurDrawScale().factor;
  return f > 0.0 && std::isfinite(f) ? f : 1.0;
}

// The selected text block (item kind 54) whose text region holds the pixel; 0 when none.
int32_t SelWordAt(tb::Point pix) {
  const int32_t count = SelListCount();
  const int32_t words = GetElemCount(kWordType, nullptr, false);
  for (int32_t pos = 1; pos <= count; ++pos) {
    SelItem e;
    if (!GetSelItem(pos, &e) || e.kind != kWordItemKind || e.index < 1 || e.index > words) continue;
    Word w;
    std::memcpy(&w, GetWordRec(e.index), sizeof w);
    if (w.head.state <= 0) continue;
    // A point text's region is that of its widest line.
    if (reinterpret_cast<const uint8_t*>(&w)[kPointTextFlag] != 0) RecalcWordBox(&w);
    TextBoxRec box{};
    CalcWordBox(&box, &w, true);
    if (box.rgn == nullptr) continue;
    const bool inside = tb::PtInRgn(pix, box.rgn);
    tb::DisposeRgn(box.rgn);
    if (inside) return e.index;
  }
  return 0;
}

// The element drawn in the erasing pass, its snap points withdrawn.
void EraseWord(int32_t ind) {
  const uint8_t savedErase = EraseMode();
  EraseMode() = 1;
  DrwElem(kWordType, ind);
  EraseMode() = savedErase;
}

// The typed characters and line starts of the field.
struct TypedText {
  std::vector<char> chars;
  std::vector<int16_t> starts;
  int32_t lines = 0;
};

TypedText ReadTyped(tb::TEHandle te) {
  TypedText t;
  if (te == nullptr) return t;
  tb::TECalText(te);
  const tb::TERec* rec = *te;
  const int32_t len = std::clamp<int32_t>(rec->teLength, 0, tb::kTEMaxLength);
  if (len > 0 && rec->hText != nullptr) t.chars.assign(*rec->hText, *rec->hText + len);
  t.lines = std::clamp<int32_t>(rec->nLines, 1, tb::kTEMaxLength);
  t.starts.assign(rec->lineStarts, rec->lineStarts + t.lines + 1);
  // The table ends at the text's end whatever the layout left after it.
  t.starts[static_cast<size_t>(t.lines)] = static_cast<int16_t>(len);
  t.starts[0] = 0;
  return t;
}

// Stores the working copy as a new Word with the typed text: its index, 0 when a record or block
// could not be had (nothing is stored then).
int32_t StoreWord(Word* work, const TypedText& t, bool isNew) {
  if (isNew) {
    work->head.story = GetCurStory();
    work->head.unId = GetNewUnId();
  }
  const int32_t ind = NewWordInd();
  if (ind == 0) return 0;
  const int32_t memo = NewTextMemoInd();
  if (memo <= 0) return 0;
  if (!PutTextMemoData(memo, t.chars.data(), t.starts.data(), static_cast<int32_t>(t.chars.size()),
                       static_cast<int32_t>(t.starts.size() * sizeof(int16_t))))
    return 0;
  work->text = memo;
  work->lineCount = t.lines;
  // A point text's box follows what was typed: as high as its lines and as wide as its widest line
  // (the drawing, the snap points and the selection all take the box from the stored record).
  if (reinterpret_cast<const uint8_t*>(work)[kPointTextFlag] != 0) {
    double lineHeight = 0.0, baseline = 0.0;
    MeasureTextLine(work->font, work->face, work->slant, work->textSize, work->spacing, &lineHeight, &baseline);
    work->blockHeight = lineHeight * t.lines;
    if (t.lines >= 1 && static_cast<size_t>(t.lines) < t.starts.size()) {
      GetWidestTextLine(work, t.chars.data(), t.starts.data());
    }
  }
  PutWordRec(ind, work);
  DrawNewElem(kWordType, ind);
  LogElemChange(kWordChange, ind);
  return ind;
}

// The field set up over the working copy and typed into; the typing loop's result. *clickPix gets
// the click that ended it, *clicked whether one did.
uint8_t TypeIntoField(Word* work, double heightMM, tb::Point* clickPix, bool* clicked, TypedText* typed) {
  tb::TEHandle te = nullptr;
  tb::Rect rect{};
  NewTextBox(work, &te, work->blockWidth, heightMM, &rect);
  if (te == nullptr) return 0;
  SetTEFromWord(te, work);
  LoopToolState& tools = LoopTools();
  TextFieldTE() = te;
  tools.textFieldExists = true;
  tools.textField = rect;
  tb::TEUpdate(&rect, te);
  gTyped = work;
  const uint8_t result = InputTextField(clickPix, clicked);
  gTyped = nullptr;
  *typed = ReadTyped(te);
  // The field may have grown with its lines while the text was typed.
  if (!tb::EmptyRect(&tools.textField)) tb::UnionRect(&rect, &tools.textField, &rect);
  tools.textFieldExists = false;
  tools.textField = tb::Rect{};
  TextFieldTE() = nullptr;
  tb::TEDispose(te);
  // The field's pixels go; the update draws the plan there again.
  tb::Rect field = rect;
  tb::InsetRect(&field, -3, -3);
  tb::EraseRect(&field);
  InvalWordBox(field);
  return result;
}

}  // namespace

WordSettings& WordToolSets() { return gSets; }
void ResetWordToolSets() { gSets = FactorySettings(); }

Word* TypedWordRec() { return gTyped; }

void RestyleTypedField() {
  tb::TEHandle field = TextFieldTE();
  if (gTyped == nullptr || field == nullptr) return;
  // A field made for the record gives the font, face, size, alignment and line height at the
  // view's scale; the typed characters stay in the running field.
  tb::TEHandle styled = nullptr;
  tb::Rect rect{};
  NewTextBox(gTyped, &styled, gTyped->blockWidth, gTyped->blockHeight, &rect);
  if (styled == nullptr) return;
  tb::TERec* to = *field;
  const tb::TERec* from = *styled;
  to->txFont = from->txFont;
  to->txFace = from->txFace;
  to->txSize = from->txSize;
  to->lineHeight = from->lineHeight;
  to->fontAscent = from->fontAscent;
  tb::TESetAlignment(from->just, field);
  tb::TEDispose(styled);
  tb::TECalText(field);
  tb::Rect shown = (*field)->viewRect;
  tb::InsetRect(&shown, -3, -3);
  InvalWordBox(shown);
}

void InstallTextTool() { ToolRoutines().inputWord = InputWord; }

Coord WordAnchorPoint(const Box& box, int16_t anchorCode) {
  const int code = anchorCode >= 1 && anchorCode <= 9 ? anchorCode : 1;
  const int col = (code - 1) % 3, row = (code - 1) / 3;
  const double x = col == 0 ? box.xMin : col == 1 ? (box.xMin + box.xMax) / 2.0 : box.xMax;
  const double y = row == 0 ? box.yMax : row == 1 ? (box.yMin + box.yMax) / 2.0 : box.yMin;
  return Coord{x, y};
}

bool InputWordBox(Coord click, Box* box, int16_t* font, bool* isPoint) {
  PushPrompt(kTextPromptList, kBoxPrompt, 0);
  Coord p1 = click, p2 = click;
  Coord corners[5];
  // The box is dragged from the press: the release gives its other corner, so a click (released
  // where it was pressed) places a text at a point and the typing starts at once.
  LoopToolState& tools = LoopTools();
  const int16_t keptMethod = tools.clickMethod;
  tools.clickMethod = 2;
  const bool done = InputRectCorners(&p1, &p2, false, true, corners);
  tools.clickMethod = keptMethod;
  PopPrompt();
  if (!done) return false;
  Box b{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (int i = 1; i < 4; ++i) {
    b.xMin = std::min(b.xMin, corners[i].x);
    b.xMax = std::max(b.xMax, corners[i].x);
    b.yMin = std::min(b.yMin, corners[i].y);
    b.yMax = std::max(b.yMax, corners[i].y);
  }
  if (box != nullptr) *box = b;
  if (isPoint != nullptr) *isPoint = b.xMax - b.xMin < kPointSide && b.yMax - b.yMin < kPointSide;
  if (font != nullptr) *font = gSets.font;
  return true;
}

void InvalWordBox(const tb::Rect& rect) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr) return;
  tb::Rect r{};
  if (tb::SectRect(&rect, &port->portRect, &r)) tb::InvalRect(&r);
}

void InputWord(Coord click, tb::Point pix, bool insideSel) {
  for (bool again = true; again;) {
    again = false;
    const int32_t editInd = insideSel ? SelWordAt(pix) : 0;
    Word work;
    std::memset(&work, 0, sizeof work);
    int8_t oldState = 0;
    double heightMM = 0.0;
    if (editInd != 0) {
      if (CheckElemEditRight(kWordType, editInd, 2, true) != 0) return;
      int32_t pos = 0;
      if (FindSelEntryOf(SelItem{kWordItemKind, 0, 0, editInd}, &pos)) DeselectEntryGroup(pos);
      EraseWord(editInd);
      std::memcpy(&work, GetWordRec(editInd), sizeof work);
      oldState = work.head.state;
      GetWordRec(editInd)->state = 0;
      heightMM = work.blockHeight;
    } else {
      if (!CheckToolLayer(gSets.layer, kTextTool)) return;
      Box box{};
      int16_t font = 0;
      bool isPoint = false;
      if (!InputWordBox(click, &box, &font, &isPoint)) return;
      const double width = box.xMax - box.xMin;
      if (!isPoint && width < 2.0 * gSets.minWidth * ModelPerMM()) return;
      work.head.state = static_cast<int8_t>(gSets.pen);
      reinterpret_cast<uint8_t*>(&work)[kPointTextFlag] = isPoint ? 1 : 0;
      work.head.layer = gSets.layer;
      work.anchorCode = gSets.anchorCode >= 1 && gSets.anchorCode <= 9 ? gSets.anchorCode : 1;
      work.angle = gSets.angle;
      work.font = font;
      work.face = gSets.face;
      work.textSize = gSets.textSize;
      work.slant = gSets.slant;
      work.spacing = gSets.spacing;
      work.just = ToolDefaults().textJust;
      work.blockWidth = isPoint ? 0.0 : width / ModelPerMM();
      work.lineCount = 1;
      work.anchor = WordAnchorPoint(box, work.anchorCode);
      double lineHeight = 0.0, baseline = 0.0;
      MeasureTextLine(work.font, work.face, work.slant, work.textSize, work.spacing, &lineHeight, &baseline);
      heightMM = isPoint ? lineHeight : std::max(lineHeight, (box.yMax - box.yMin) / ModelPerMM());
      if (tb::RgnHandle marks = ToolClick().selMarksRgn; marks != nullptr) tb::SetEmptyRgn(marks);
    }

    tb::Point endPix{};
    bool clicked = false;
    TypedText typed;
    const uint8_t result = TypeIntoField(&work, heightMM, &endPix, &clicked, &typed);
    const bool empty = typed.chars.empty();
    int32_t newInd = 0;
    // The edited block is live again before anything else: the step removes it as it was.
    if (editInd != 0) GetWordRec(editInd)->state = oldState;
    if (result == 1 && (editInd != 0 || !empty)) {
      const int16_t cmd = editInd != 0 ? kWordEditCmd : kTextTool;
      BeginToolStep(cmd);
      if (editInd != 0) RmveWord(editInd);
      if (!empty) newInd = StoreWord(&work, typed, editInd == 0);
      EndToolStep(cmd);
    } else if (editInd != 0) {
      DrawNewElem(kWordType, editInd);
    }
    if (editInd != 0 && newInd != 0) AppendSelEntry(kWordItemKind, newInd, 0);

    if (result == 1 && clicked && ToolClick().selMarksRgn != nullptr && tb::PtInRgn(endPix, ToolClick().selMarksRgn)) {
      pix = endPix;
      click = PtToCoord(pix);
      insideSel = true;
      again = true;
    }
  }
}
