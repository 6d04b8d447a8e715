/*
 * Turns a picture from the clipboard into plan content by replaying it through QuickDraw with
 * replaced drawing procedures. PastePlanPicture first plays the picture with a scan table, which
 * notes whether it holds vector drawing and whether it carries the plan mark. If the user agrees
 * to a conversion, it plays again with a second table whose procedures write lines, arcs, circles,
 * hatches and texts to the database; otherwise the picture is stored whole as one picture object.
 * The procedures receive no context argument, so they share their state through gPaste and read
 * pen position, colour, font and patterns from the current port. PasteIntoPreviewWin is a separate
 * path that renders the picture into a small bitmap for a preview window.
 */
#include "planfile/pict_paste.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/solid_fill.h"
#include "base/core_hooks.h"
#include "base/cursors.h"
#include "base/tools_typesets.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "base/text_measure.h"
#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/heap_blocks.h"
#include "database/plan_db.h"
#include "database/record_heap.h"
#include "database/record_store.h"
#include "database/stories.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "edit/split_at_point.h"
#include "geom/elem_edges.h"
#include "geom/elem_extents.h"
#include "plandraw/plan_redraw.h"
#include "planfile/paste_placement.h"
#include "planfile/plan_sections.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/scrap.h"
#include "platform/toolbox/text.h"
#include "platform/win32/metafiles.h"
#include "settings/default_settings.h"
#include "shell/loop_tool_state.h"
#include "shell/menu_state.h"
#include "tools/fill_tool.h"
#include "tools/input_feedback.h"
#include "tools/line_services.h"
#include "tools/marquee_services.h"
#include "tools/text_tool.h"
#include "tools/tool_defaults.h"
#include "windows/view_contexts.h"
#include "windows/scroll_bars.h"
#include "windows/window_images.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "platform/emulation/dib_pictures.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// String lists of the alerts: 708 the stop alerts, 710 the clipboard's note alerts.
constexpr int16_t kStopTexts = 708;
constexpr int16_t kNoPasteData = 19;
constexpr int16_t kClipTexts = 710;
constexpr int16_t kNoImageMemory = 2;
constexpr int16_t kPlanDrawingText = 3;
constexpr int16_t kConvertAlert = 761;
// Picture comments of texts: begin (its state), end, centre; -900 and -899 stop and resume the
// conversion; -888 marks a drawing copied from a plan.
constexpr int16_t kTextBegin = 150;
constexpr int16_t kTextEnd = 151;
constexpr int16_t kTextCenter = 154;
constexpr int16_t kStopConvert = -900;
constexpr int16_t kResumeConvert = -899;
constexpr int16_t kPlanMark = -888;
// Longer runs of text are cut to this many bytes when the word is made.
constexpr int32_t kMaxWordText = 255;

// The text state that applies between a begin and an end comment. The initial values stand for
// left-aligned, unturned, single-spaced text, and they stay in force when a begin comment brings
// too little data.
struct TextComment {
  // JoinTextPieces reads 2 and 6 as centred, 3 and 7 as right-aligned, and other values as
  // left-aligned.
  uint8_t just = 4;
  uint8_t flip = 0;
  int16_t angle = 0;  // degrees
  uint8_t spacing = 1;
};

// One text held back between begin and end comments. Its record is already placed and measured,
// but it has no element index and no stored text until JoinTextPieces runs.
struct TextPiece {
  Word rec;
  std::string text;
};

struct PasteState {
  bool hasVector = false;
  // The plan mark as a positive number; 0 means that no mark was found.
  int16_t mark = 0;
  TextComment text;
  // First the offset from the first text's pen position, then, once centreAbsolute is set, a
  // position in the plan.
  Coord textCentre{};
  bool centreSet = false;
  bool centreAbsolute = false;
  // While this is set, MakeWordElem appends to pieces instead of writing elements.
  bool collecting = false;
  std::vector<TextPiece> pieces;
  // The pen and fill found last, 0 for none. They spare a search of the attribute tables, but each
  // is compared with the port again before it is reused.
  int16_t lastPen = 0;
  int16_t lastFill = 0;
  bool procsMade = false;
  bool converting = false;  // a conversion runs: the scan table stands in only between -900 and -899
  tb::CQDProcs scan{};
  tb::CQDProcs conv{};
};

PasteState gPaste;

tb::GrafPtr Port() { return tb::qd.thePort; }

// Regions and bitmaps neither make a picture count as a drawing nor become elements.
void IgnoreProc(tb::GrafVerb, tb::RgnHandle) {}
void IgnoreProc(const tb::BitMap*, const tb::Rect*, const tb::Rect*, int16_t, tb::RgnHandle) {}

// ---- Scan procedures ----

void ScanFlag() { gPaste.hasVector = true; }
void ScanText(int16_t, const void*, tb::Point, tb::Point) { ScanFlag(); }
// The pen still has to advance although nothing is drawn: this table also stands in during a
// stopped conversion, and the first line after the resume starts from pnLoc.
void ScanLine(tb::Point newPt) {
  ScanFlag();
  if (tb::GrafPtr p = Port()) p->pnLoc = newPt;
}
void ScanRect(tb::GrafVerb, const tb::Rect*) { ScanFlag(); }
void ScanPoly(tb::GrafVerb, tb::PolyHandle) { ScanFlag(); }

// A framed oval counts when it is (nearly) a circle: the only oval the conversion makes anything of.
void ScanOval(tb::GrafVerb verb, const tb::Rect* r) {
  // The tolerance is in pixels: a frame of 40 by 46 counts as a circle, one of 40 by 47 does not.
  if (verb == tb::kQDGrafVerbFrame && std::abs((r->right - r->left) - (r->bottom - r->top)) <= 6) ScanFlag();
}

void ScanRRect(tb::GrafVerb verb, const tb::Rect* r, int16_t ow, int16_t oh) {
  // Equal corner ovals that span the full width leave no straight top or bottom. With left 10,
  // right 30 and a corner width of 20 the difference is 0, so the shape is judged as an oval.
  if (ow == oh && std::abs(r->left + ow - r->right) < 2) {
    ScanOval(verb, r);
  } else {
    ScanFlag();
  }
}

// Applies the same tests as ConvArc, so an arc that would give no element does not make the
// picture count as a drawing.
void ScanArc(tb::GrafVerb verb, const tb::Rect* r, int16_t, int16_t arcAngle) {
  if (verb != tb::kQDGrafVerbFrame || std::abs((r->right - r->left) - (r->bottom - r->top)) > 6) return;
  if (std::abs(arcAngle) < 360) {
    ScanFlag();
  } else {
    ScanOval(verb, r);
  }
}

void ScanComment(int16_t kind, int16_t dataSize, tb::Handle data) {
  // A conversion stopped by -900 resumes here: the scan table has the port until then.
  if (kind == kResumeConvert && gPaste.converting) {
    if (tb::GrafPtr p = Port()) p->grafProcs = &gPaste.conv;
    return;
  }
  // Both the announced size and the real handle size must cover the two bytes read below.
  if (kind != kPlanMark || dataSize < 2 || data == nullptr || *data == nullptr || tb::GetHandleSize(data) < 2) return;
  int16_t v = 0;
  std::memcpy(&v, *data, 2);
  // The sign is dropped, so -12 and 12 both give 12. The absolute value of INT16_MIN does not fit
  // in 16 bits and is replaced by INT16_MAX. A stored 0 counts as no mark.
  gPaste.mark = static_cast<int16_t>(v == INT16_MIN ? INT16_MAX : std::abs(v));
}

// ---- Attributes of the elements made ----

double Sx() { return ScreenMapping().scaleH; }
double Sy() { return ScreenMapping().scaleV; }
Coord PixCoord(int32_t h, int32_t v) { return Coord{PixToX(ClampPix(h)), PixToY(ClampPix(v))}; }
// Converts paper millimetres to model metres: at a scale of 1:100 the factor is 0.1, so 2.5 mm on
// paper is 0.25 in the model.
double PaperFactor() { return 0.001 * std::max<int32_t>(1, CurDrawScale().denom); }

// A missing, hidden or locked layer is replaced by layer 1.
int16_t UsableLayer(int16_t layer) { return LayerUnusable(layer) ? 1 : layer; }

// Fills the fields shared by the new elements. Callers clear the whole record first, so what is
// not set here or by them stays zero.
void SetNewHead(ElemHead* head, int16_t pen, int16_t layer) {
  // The pen is kept in a signed byte, so a higher index is held at 127 instead of turning
  // negative.
  head->state = static_cast<int8_t>(std::clamp<int16_t>(pen, 1, 127));
  head->layer = UsableLayer(layer);
  head->story = CurStoryInfo().current;
  head->unId = GetNewUnId();
}

// The circle of a rectangle (model units).
bool AddCircElem(const tb::Rect& r) {
  const int32_t ind = NewCircInd();
  if (ind <= 0) return false;
  Circ c;
  std::memset(&c, 0, sizeof c);
  SetNewHead(&c.head, NearestPen(), ToolDefaults().arc.layer);
  const Coord a = PixCoord(r.left, r.top), b = PixCoord(r.right, r.bottom);
  c.centre = Coord{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
  // Half the mean of width and height, as the rectangle may be slightly out of square: sides of 40
  // and 44 units give a radius of 21.
  c.radius = (std::fabs(b.x - a.x) + std::fabs(a.y - b.y)) / 4.0;
  c.axisRatio = 1.0;
  c.wholeFigure = 1;
  c.lineType = ToolDefaults().arc.lineType;
  // Both ends lie at the rightmost point, and the end angle of a full turn closes the circle.
  c.beg = c.end = Coord{c.centre.x + c.radius, c.centre.y};
  c.endAng = 2.0 * kPi;
  c.box = Box{c.centre.x - c.radius, c.centre.y - c.radius, c.centre.x + c.radius, c.centre.y + c.radius};
  PutCircRec(ind, &c);
  LogElemChange(kCircChange, ind);
  return true;
}

// A QuickDraw arc: the element runs from the arc's end point to its start point (exchanged for a
// negative arc angle).
void ArcFromRect(const tb::Rect& r, int16_t start, int16_t arc) {
  const double cx = (static_cast<double>(r.left) + r.right) / 2.0, cy = (static_cast<double>(r.top) + r.bottom) / 2.0;
  const double rad = (static_cast<double>(r.right) - r.left) / 2.0;
  // QuickDraw measures angles clockwise from twelve o'clock, hence sine for x and minus cosine for
  // the downward v: 90 degrees lies to the right of the centre.
  auto at = [&](double deg) {
    const double a = deg * kPi / 180.0;
    return PixCoord(static_cast<int32_t>(std::lround(cx + std::sin(a) * rad)),
                    static_cast<int32_t>(std::lround(cy - std::cos(a) * rad)));
  };
  Coord s = at(start), e = at(static_cast<double>(start) + arc);
  if (arc < 0) std::swap(s, e);
  // The centre is computed without rounding to whole pixels, so a rectangle with an odd side keeps
  // its half-pixel centre.
  AddArcElem(Coord{PixToX(0) + cx * Sx(), PixToY(0) - cy * Sy()}, e, s);
}

// Filled ovals and clear ellipses give no element.
void OvalElem(tb::GrafVerb verb, const tb::Rect& r) {
  if (verb == tb::kQDGrafVerbFrame && std::abs((r.right - r.left) - (r.bottom - r.top)) <= 6) AddCircElem(r);
}

bool FitsAsOval(const tb::Rect& r, int16_t ow, int16_t oh) { return ow == oh && std::abs(r.left + ow - r.right) < 2; }

// The texts of a Word: a TEXT block with the line table.
bool StoreWordText(Word* w, const std::string& text, const std::vector<int16_t>& starts) {
  const int32_t memo = NewTextMemoInd();
  if (memo <= 0) return false;
  if (!PutTextMemoData(memo, text.data(), starts.data(), static_cast<int32_t>(text.size()),
                       static_cast<int32_t>(starts.size() * sizeof(int16_t)))) {
    FreeMemoInd(memo);
    return false;
  }
  w->text = memo;
  w->lineCount = static_cast<int32_t>(starts.size()) - 1;
  return true;
}

// Font, face, slant, size and spacing must be set in the word before this call, since the
// measuring depends on them.
void MeasureWord(Word* w, const std::string& text, const std::vector<int16_t>& starts, int32_t lines) {
  double lineHeight = 0.0, ascent = 0.0;
  MeasureTextLine(w->font, w->face, w->slant, w->textSize, w->spacing, &lineHeight, &ascent);
  w->blockHeight = ascent * std::max(1, lines);
  GetWidestTextLine(w, text.c_str(), starts.data());
  // The margin is a tenth of the block height: a block 3 high becomes 0.3 wider.
  w->blockWidth += w->blockHeight / 10.0;
}

// The text is stored before the record, so no record is written that lacks its text.
bool StoreWord(Word* w, const std::string& text, const std::vector<int16_t>& starts) {
  const int32_t ind = NewWordInd();
  if (ind <= 0) return false;
  if (!StoreWordText(w, text, starts)) return false;
  PutWordRec(ind, w);
  LogElemChange(kWordChange, ind);
  return true;
}

// The factor from the port's text size in pixels to the height of its capital letters: 48 divided
// by the cap height of the font at 48 points.
double CapHeightFactor(int16_t font) {
  const double cap = GetCoreHooks().getFontCapHeight48(font);
  // With a cap height of 36 at 48 points the factor is 1.33, so a 12 pixel font has capitals 9
  // pixels high. A font without a usable cap height is taken as if its capitals filled the text
  // size.
  return cap > 0.0 ? 48.0 / cap : 1.0;
}

// Builds one word at the port's pen position, with the port's font and colour. Outside begin and
// end comments it is stored at once; inside them it is queued for JoinTextPieces.
void MakeWordElem(const uint8_t* bytes, int16_t n, tb::Point numer, tb::Point denom) {
  tb::GrafPtr port = Port();
  std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(std::min<int32_t>(n, kMaxWordText)));
  Word w;
  std::memset(&w, 0, sizeof w);
  SetNewHead(&w.head, NearestPen(), WordToolSets().layer);
  w.font = port->txFont;
  w.face = static_cast<uint8_t>(port->txFace);
  // The picture's vertical text scaling; a zero denominator counts as no scaling.
  const double scale = denom.v != 0 ? static_cast<double>(numer.v) / denom.v : 1.0;
  // From pixels to model units, then to millimetres on paper. Size 12 with a cap factor of 1.33,
  // 0.05 units per pixel and a scale of 1:100 gives 9 pixels, 0.45 in the model and 4.5 mm on
  // paper.
  w.textSize = port->txSize * scale * Sy() / (CapHeightFactor(port->txFont) * PaperFactor());
  w.slant = kPi / 2.0;
  w.spacing = -1.0;
  w.lineCount = 1;
  w.anchorCode = 7;
  const std::vector<int16_t> starts = {0, static_cast<int16_t>(text.size())};
  MeasureWord(&w, text, starts, 1);
  double lineHeight = 0.0, ascent = 0.0;
  MeasureTextLine(w.font, w.face, w.slant, w.textSize, w.spacing, &lineHeight, &ascent);
  const double drop = (lineHeight - ascent) * PaperFactor();
  Coord at = PixCoord(port->pnLoc.h, port->pnLoc.v);
  if (gPaste.collecting && gPaste.text.angle != 0) {
    // Turned about the text centre (given from the first text's pen position, made absolute once),
    // then moved along the turned vertical.
    if (gPaste.centreSet && !gPaste.centreAbsolute) {
      gPaste.textCentre = Coord{gPaste.textCentre.x + at.x, gPaste.textCentre.y + at.y};
      gPaste.centreAbsolute = true;
    }
    if (gPaste.centreSet) {
      // The comment's angle runs clockwise and model angles run counterclockwise, hence the minus.
      // With 90 degrees, a text one unit to the right of the centre moves to one unit below it.
      const double r = -gPaste.text.angle * kPi / 180.0;
      const double dx = at.x - gPaste.textCentre.x, dy = at.y - gPaste.textCentre.y;
      at = Coord{gPaste.textCentre.x + dx * std::cos(r) - dy * std::sin(r),
                 gPaste.textCentre.y + dx * std::sin(r) + dy * std::cos(r)};
    }
    // The unit vertical turned by r is (-sin r, cos r); for r = 0 this is the plain upward shift
    // of the other branch.
    const double r = -gPaste.text.angle * kPi / 180.0;
    at = Coord{at.x - std::sin(r) * drop, at.y + std::cos(r) * drop};
    w.angle = gPaste.text.angle * (-kPi / 180.0);
  } else {
    at.y += drop;
  }
  w.anchor = at;
  if (gPaste.collecting) {
    // The anchor must be final by now, because JoinTextPieces takes it from the queued record and
    // does not read the pen again.
    gPaste.pieces.push_back(TextPiece{w, text});
    return;
  }
  StoreWord(&w, text, starts);
}

// ---- Installing ----

void MakeProcs() {
  tb::SetStdCProcs(&gPaste.scan);
  gPaste.scan.textProc = ScanText;
  gPaste.scan.lineProc = ScanLine;
  gPaste.scan.rectProc = ScanRect;
  gPaste.scan.rRectProc = ScanRRect;
  gPaste.scan.ovalProc = ScanOval;
  gPaste.scan.arcProc = ScanArc;
  gPaste.scan.polyProc = ScanPoly;
  gPaste.scan.rgnProc = IgnoreProc;
  gPaste.scan.bitsProc = IgnoreProc;
  gPaste.scan.commentProc = ScanComment;
  tb::SetStdCProcs(&gPaste.conv);
  gPaste.conv.textProc = ConvText;
  gPaste.conv.lineProc = ConvLine;
  gPaste.conv.rectProc = ConvRect;
  gPaste.conv.rRectProc = ConvRRect;
  gPaste.conv.ovalProc = ConvOval;
  gPaste.conv.arcProc = ConvArc;
  gPaste.conv.polyProc = ConvPoly;
  gPaste.conv.rgnProc = IgnoreProc;
  gPaste.conv.bitsProc = IgnoreProc;
  gPaste.conv.commentProc = ConvComment;
  gPaste.procsMade = true;
}

// The picture's metres per pixel: from the metafile header's reference device, else one point.
void PictMetresPerPixel(tb::PicHandle pict, double* mh, double* mv) {
  *mh = *mv = 0.0254 / 72.0;
  auto h = reinterpret_cast<tb::Handle>(pict);
  const int32_t size = tb::GetHandleSize(h);
  // A block shorter than a picture header keeps the default of one point per pixel, as do the
  // other early returns below.
  if (size < static_cast<int32_t>(sizeof(tb::Picture))) return;
  const int16_t kind = (*pict)->kind;
  const int32_t offset = (*pict)->dataOffset;
  // The whole metafile header must lie inside the block, behind the picture header. Subtracting
  // from the size avoids an overflow that adding to a large offset could cause.
  if ((kind != 1 && kind != 2) || offset < static_cast<int32_t>(sizeof(tb::Picture)) ||
      offset > size - static_cast<int32_t>(sizeof(w32::ENHMETAHEADER))) {
    return;
  }
  w32::ENHMETAHEADER head;
  // Copied out because the data offset need not be aligned for the structure.
  std::memcpy(&head, *h + offset, sizeof head);
  // Zero or negative device sizes would make the division useless. A device 320 mm wide with 1280
  // pixels gives 0.00025 metres per pixel.
  if (head.szlDevice.cx <= 0 || head.szlDevice.cy <= 0 || head.szlMillimeters.cx <= 0 || head.szlMillimeters.cy <= 0) return;
  *mh = 0.001 * head.szlMillimeters.cx / head.szlDevice.cx;
  *mv = 0.001 * head.szlMillimeters.cy / head.szlDevice.cy;
}

// The marquee's pixel rectangle when the marquee tool is active and one is drawn (it is then hidden
// and emptied); false otherwise.
bool TakeMarqueeRect(tb::Rect* rect) {
  // Drawn: the marquee has an area (it may be hidden while the picture is scanned).
  if (ToolCode() != kMarqueeTool || CurMarquee().area.empty != 0) return false;
  Box b{};
  GetAreaShapeBox(&CurMarquee().area, &b);
  BoxToPixRect(rect, b.xMin, b.yMin, b.xMax, b.yMax);
  // The rectangle has to be read before this point, since the marquee is emptied here. It is also
  // gone when the result is false because the rectangle has no width or height.
  HideMarquee();
  KillMarquee();
  return rect->right > rect->left && rect->bottom > rect->top;
}

// Places the picture's rectangle: the picture rendered offscreen, then the user's reference point
// and its new place move the rectangle. False when no offscreen world could be had or the user
// cancelled.
bool RenderForPlacement(tb::PicHandle picture, tb::Rect* rect) {
  const tb::Rect draw = gDrawRect();
  tb::Rect common{};
  // A rectangle wholly outside the drawing area is moved to its middle, so that placement starts
  // where the user can see it.
  if (!tb::SectRect(rect, &draw, &common)) {
    const int32_t dh = (draw.left + draw.right) / 2 - (rect->left + rect->right) / 2;
    const int32_t dv = (draw.top + draw.bottom) / 2 - (rect->top + rect->bottom) / 2;
    SetPixRect(rect, rect->left + dh, rect->top + dv, rect->right + dh, rect->bottom + dv);
  }
  // A Rect lists top, left, bottom, right, so the height comes before the width. At least one
  // pixel is kept on each side.
  const tb::Rect bounds{0, 0, static_cast<int16_t>(std::max(1, rect->bottom - rect->top)),
                        static_cast<int16_t>(std::max(1, rect->right - rect->left))};
  tb::GWorldPtr world = nullptr;
  // Depth 0 lets QuickDraw choose the screen's depth. If that fails, a one-bit world is tried,
  // which needs far less memory.
  if (tb::NewGWorld(&world, 0, &bounds, nullptr, nullptr, 0) != 0 || world == nullptr) {
    world = nullptr;
    if (tb::NewGWorld(&world, 1, &bounds, nullptr, nullptr, 0) != 0 || world == nullptr) {
      NoteAlertInd(kClipTexts, kNoImageMemory, nullptr, false);
      return false;
    }
  }
  tb::CGrafPtr savedPort = nullptr;
  tb::GDHandle savedDevice = nullptr;
  tb::GetGWorld(&savedPort, &savedDevice);
  tb::SetGWorld(world, nullptr);
  tb::EraseRect(&bounds);
  tb::DrawPicture(picture, &bounds);
  // The window's port must be back before the user is asked for the placement.
  tb::SetGWorld(savedPort, savedDevice);
  // Drops clicks and keys that queued up during the drawing, so they are not taken as the
  // placement.
  tb::FlushEvents(tb::everyEvent, 0);
  Coord offset{};
  const bool placed = PlacePastedPicture(&offset);
  if (placed) {
    const int32_t dh = static_cast<int32_t>(std::lround(offset.x / Sx()));
    // Model y grows upwards and v downwards, hence the minus: an offset of (2, 1) at 0.05 units
    // per pixel moves the rectangle 40 pixels right and 20 up.
    const int32_t dv = static_cast<int32_t>(std::lround(-offset.y / Sy()));
    SetPixRect(rect, rect->left + dh, rect->top + dv, rect->right + dh, rect->bottom + dv);
  }
  tb::DisposeGWorld(world);
  return placed;
}

}  // namespace

// ---- Public ----

bool PictHasVector() { return gPaste.hasVector; }
int16_t PictMarkValue() { return gPaste.mark; }

// Leaves the queued pieces and the collecting flag alone; those are handled by the callers.
void ResetTextComment() {
  gPaste.text = TextComment{};
  gPaste.centreSet = false;
  gPaste.centreAbsolute = false;
}

// Prepares the tables without attaching them to a port; ScanPicture and ConvertPicture do that.
// The tables are built once, since their entries do not change.
void InstallPictProcs() {
  if (!gPaste.procsMade) MakeProcs();
  ResetTextComment();
}

void ScanPicture(tb::PicHandle picture, const tb::Rect& rect) {
  tb::GrafPtr port = Port();
  if (port == nullptr) return;
  gPaste.mark = 0;
  gPaste.hasVector = false;
  InstallPictProcs();
  // The port's own procedures are put back after the replay, or later drawing in this window would
  // go to the scan table.
  tb::CQDProcs* saved = port->grafProcs;
  port->grafProcs = &gPaste.scan;
  tb::DrawPicture(picture, &rect);
  port->grafProcs = saved;
}

// The picture must be drawn in the port whose colours and font the procedures read, so the caller
// makes the target window the current port first.
void ConvertPicture(tb::PicHandle picture, const tb::Rect& rect) {
  tb::GrafPtr port = Port();
  if (port == nullptr) return;
  InstallPictProcs();
  gPaste.collecting = false;
  gPaste.pieces.clear();
  tb::CQDProcs* old = port->grafProcs;
  port->grafProcs = &gPaste.conv;
  // Tells ScanComment that a resume comment may bring back the conversion table; set just for the
  // length of the replay.
  gPaste.converting = true;
  tb::DrawPicture(picture, &rect);
  gPaste.converting = false;
  // Texts begun and not ended are made all the same.
  if (gPaste.collecting) JoinTextPieces();
  gPaste.pieces.clear();
  gPaste.collecting = false;
  port->grafProcs = old;
}

// A layer without a record counts as unusable too.
bool LayerUnusable(int16_t layer) {
  const char* rec = GetAttrRec(kAttrLayer, layer);
  if (rec == nullptr) return true;
  AttrRecHeader head;
  std::memcpy(&head, rec, sizeof head);
  return (head.flags & (kLayerHidden | kLayerLocked)) != 0;
}

// Finds the pen for the port's foreground colour, or for black when there is no port.
int16_t NearestPen() {
  const tb::RGBColor fg = Port() != nullptr ? Port()->rgbFgColor : tb::RGBColor{0, 0, 0};
  auto colourOf = [](int16_t pen, uint16_t rgb[3]) {
    const char* rec = GetAttrRec(kAttrPen, pen);
    if (rec == nullptr) return false;
    std::memcpy(rgb, rec + offsetof(PenRec, rgb), 6);
    return true;
  };
  uint16_t rgb[3];
  // The remembered pen is taken only on an exact colour match; a pen that was merely near is
  // searched for again.
  if (gPaste.lastPen > 0 && colourOf(gPaste.lastPen, rgb) && rgb[0] == fg.red && rgb[1] == fg.green && rgb[2] == fg.blue) {
    return gPaste.lastPen;
  }
  int16_t maxInd = 0;
  GetAttrMaxInd(kAttrPen, &maxInd);
  int16_t best = 0;
  double bestDist = 1e30;
  for (int16_t i = 1; i <= maxInd; ++i) {
    if (!colourOf(i, rgb)) continue;
    const double dr = (static_cast<double>(rgb[0]) - fg.red) / 65535.0;
    const double dg = (static_cast<double>(rgb[1]) - fg.green) / 65535.0;
    const double db = (static_cast<double>(rgb[2]) - fg.blue) / 65535.0;
    const double d = dr * dr + dg * dg + db * db;
    // A squared distance under 0.01, a tenth of the colour range, is close enough to stop. The
    // lowest such index wins even if a later pen is closer: a difference of 0.05 in one component
    // gives 0.0025 and ends the search.
    if (d < 0.01) {
      best = i;
      break;
    }
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  // Without any readable pen the line tool's own pen is used.
  if (best == 0) best = LineToolSets().pen;
  gPaste.lastPen = best;
  return best;
}

// Each verb draws with its own pattern of the port, so paint, erase and fill look at different
// fields. A fill matches when all eight bytes of its bit pattern are equal.
int16_t FindFillPattern(tb::GrafVerb verb) {
  tb::GrafPtr port = Port();
  const tb::Pattern pat = port == nullptr                      ? tb::Pattern{}
                          : verb == tb::kQDGrafVerbPaint ? port->pnPat
                          : verb == tb::kQDGrafVerbErase ? port->bkPat
                                                         : port->fillPat;
  auto matches = [&pat](int16_t fill) {
    const char* rec = GetAttrRec(kAttrFill, fill);
    return rec != nullptr && std::memcmp(rec + offsetof(FillRec, bitPattern), pat.pat, 8) == 0;
  };
  if (gPaste.lastFill > 0 && matches(gPaste.lastFill)) return gPaste.lastFill;
  int16_t maxInd = 0;
  GetAttrMaxInd(kAttrFill, &maxInd);
  for (int16_t i = 1; i <= maxInd; ++i) {
    if (matches(i)) {
      gPaste.lastFill = i;
      return i;
    }
  }
  // No fill has the pattern: the solid fill (one past the last fill would name none).
  return GetSolidFillInd();
}

// Returns false, with nothing written, when no index is to be had.
bool AddLineElem(Coord from, Coord to) {
  const int32_t ind = NewLineInd();
  if (ind <= 0) return false;
  Line rec;
  // Clearing the record gives defined values to the fields not set below.
  std::memset(&rec, 0, sizeof rec);
  SetNewHead(&rec.head, NearestPen(), LineToolSets().layer);
  rec.beg = from;
  rec.end = to;
  rec.lineType = LineToolSets().lineType;
  PutLineRec(ind, &rec);
  LogElemChange(kLineChange, ind);
  return true;
}

bool AddArcElem(Coord centre, Coord beg, Coord end) {
  const int32_t ind = NewArcInd();
  if (ind <= 0) return false;
  Arc rec;
  std::memset(&rec, 0, sizeof rec);
  SetNewHead(&rec.head, NearestPen(), ToolDefaults().arc.layer);
  rec.centre = centre;
  rec.beg = beg;
  rec.end = end;
  // The radius comes from the beginning alone; the end point contributes its direction to endAng.
  rec.radius = std::hypot(beg.x - centre.x, beg.y - centre.y);
  rec.begAng = std::atan2(beg.y - centre.y, beg.x - centre.x);
  rec.endAng = std::atan2(end.y - centre.y, end.x - centre.x);
  rec.axisRatio = 1.0;
  rec.lineType = ToolDefaults().arc.lineType;
  // Needs the centre, radius and angles set above.
  UpdArcBox(&rec);
  PutArcRec(ind, &rec);
  LogElemChange(kArcChange, ind);
  return true;
}

bool AddHatchFromPoly(const Coord* points, int32_t n, tb::GrafVerb verb) {
  if (points == nullptr || n < 3) return false;
  // Coordinates from index 1, the first point again as point n + 1; one contour.
  std::vector<Coord> coords(static_cast<size_t>(n) + 2);
  for (int32_t i = 0; i < n; ++i) coords[static_cast<size_t>(i) + 1] = points[i];
  coords[static_cast<size_t>(n) + 1] = points[0];
  // The contour runs from the entry after ends[0] up to ends[1]. A rectangle with four corners
  // fills indices 1 to 5, so ends is {0, 5} and the point count is 5.
  const int32_t ends[2] = {0, n + 1};
  const int32_t memo = NewPolyMemoInd();
  if (memo <= 0) return false;
  if (!WritePolyMemoFromPtrs(memo, coords.data(), ends, nullptr, n + 1, 1, 0)) {
    FreeMemoInd(memo);
    return false;
  }
  const int32_t ind = NewHatchInd();
  if (ind <= 0) {
    // The polygon is already stored at this point, so it is disposed of with its data and not
    // merely by its index.
    DisposePolyMemo(memo);
    return false;
  }
  Hatch rec;
  std::memset(&rec, 0, sizeof rec);
  const int16_t pen = NearestPen();
  // The head takes pen 1; the colour found from the port goes into the polygon's own pens.
  SetNewHead(&rec.head, 1, FillDefaults().layer);
  rec.poly.poly = memo;
  rec.poly.pen = static_cast<uint8_t>(pen);
  rec.poly.pen2 = static_cast<uint8_t>(pen);
  rec.poly.contourLineType = 1;
  rec.poly.fill = FindFillPattern(verb);
  rec.poly.fillOrComp = rec.poly.fill;
  rec.poly.pointCount = n + 1;
  rec.poly.contourCount = 1;
  rec.hideArea = 1;
  UpdHatchBox(&rec);
  PutHatchRec(ind, &rec);
  LogElemChange(kHatchChange, ind);
  return true;
}

void ConvText(int16_t byteCount, const void* textBuf, tb::Point numer, tb::Point denom) {
  if (byteCount <= 0 || textBuf == nullptr) return;
  MakeWordElem(static_cast<const uint8_t*>(textBuf), byteCount, numer, denom);
}

void ConvLine(tb::Point newPt) {
  tb::GrafPtr port = Port();
  if (port == nullptr) return;
  const tb::Point from = port->pnLoc;
  // The pen moves before the test for zero length, as the next line starts here in either case. A
  // line without length gives no element.
  port->pnLoc = newPt;
  if (from.h == newPt.h && from.v == newPt.v) return;
  AddLineElem(PixCoord(from.h, from.v), PixCoord(newPt.h, newPt.v));
}

// A frame becomes four lines and a painted, erased or filled rectangle becomes a hatch; inverting
// has no counterpart in the plan.
void ConvRect(tb::GrafVerb verb, const tb::Rect* r) {
  if (r == nullptr) return;
  const Coord c[4] = {PixCoord(r->left, r->top), PixCoord(r->right, r->top), PixCoord(r->right, r->bottom),
                      PixCoord(r->left, r->bottom)};
  if (verb == tb::kQDGrafVerbFrame) {
    // The remainder closes the outline: the fourth line joins the bottom left corner to the top
    // left.
    for (int i = 0; i < 4; ++i) AddLineElem(c[i], c[(i + 1) % 4]);
  } else if (verb != tb::kQDGrafVerbInvert) {
    AddHatchFromPoly(c, 4, verb);
  }
}

void ConvRRect(tb::GrafVerb verb, const tb::Rect* r, int16_t ow, int16_t oh) {
  if (r == nullptr) return;
  if (FitsAsOval(*r, ow, oh)) {
    OvalElem(verb, *r);
    return;
  }
  const int32_t hw = ow / 2, hh = oh / 2;
  // The straight parts of the sides; a side shorter than its corners gives none.
  if (r->right - r->left > ow) {
    // Half a corner is left free at each end: a side from 0 to 100 with corners 20 wide gives a
    // line from 10 to 90.
    AddLineElem(PixCoord(r->left + hw, r->top), PixCoord(r->right - hw, r->top));
    AddLineElem(PixCoord(r->left + hw, r->bottom), PixCoord(r->right - hw, r->bottom));
  }
  if (r->bottom - r->top > oh) {
    AddLineElem(PixCoord(r->left, r->top + hh), PixCoord(r->left, r->bottom - hh));
    AddLineElem(PixCoord(r->right, r->top + hh), PixCoord(r->right, r->bottom - hh));
  }
  // Corners that are clearly elliptical get no arcs, because ArcFromRect takes one radius from the
  // width.
  if (std::abs(ow - oh) <= 2) {
    const tb::Rect tl{r->top, r->left, static_cast<int16_t>(r->top + oh), static_cast<int16_t>(r->left + ow)};
    const tb::Rect tr{r->top, static_cast<int16_t>(r->right - ow), static_cast<int16_t>(r->top + oh), r->right};
    const tb::Rect br{static_cast<int16_t>(r->bottom - oh), static_cast<int16_t>(r->right - ow), r->bottom, r->right};
    const tb::Rect bl{static_cast<int16_t>(r->bottom - oh), r->left, r->bottom, static_cast<int16_t>(r->left + ow)};
    // Each quarter starts where its clockwise run begins: the top left corner goes from 270, at
    // nine o'clock, to the top of its circle.
    ArcFromRect(tl, 270, 90);
    ArcFromRect(tr, 0, 90);
    ArcFromRect(br, 90, 90);
    ArcFromRect(bl, 180, 90);
  }
}

void ConvOval(tb::GrafVerb verb, const tb::Rect* r) {
  if (r != nullptr) OvalElem(verb, *r);
}

void ConvArc(tb::GrafVerb verb, const tb::Rect* r, int16_t startAngle, int16_t arcAngle) {
  if (r == nullptr || verb != tb::kQDGrafVerbFrame || std::abs((r->right - r->left) - (r->bottom - r->top)) > 6) return;
  // A full turn or more has coinciding ends and is made as a circle.
  if (std::abs(arcAngle) >= 360) {
    OvalElem(verb, *r);
    return;
  }
  ArcFromRect(*r, startAngle, arcAngle);
}

void ConvPoly(tb::GrafVerb verb, tb::PolyHandle poly) {
  if (poly == nullptr || *poly == nullptr || verb == tb::kQDGrafVerbInvert) return;
  const int32_t size = tb::GetHandleSize(reinterpret_cast<tb::Handle>(poly));
  // Ten bytes come before the points, and each point takes four.
  if (size < 10) return;
  // The point count within the handle's data.
  const int32_t n = std::min(((*poly)->polySize - 10) / 4, (size - 10) / 4);
  if (n <= 0) return;
  std::vector<Coord> pts;
  pts.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) pts.push_back(PixCoord((*poly)->polyPoints[i].h, (*poly)->polyPoints[i].v));
  if (verb == tb::kQDGrafVerbFrame) {
    // Joins neighbouring points without adding a closing side; a framed polygon is closed if its
    // last point repeats the first. Neighbours that coincide are skipped.
    for (int32_t i = 0; i + 1 < n; ++i) {
      if (pts[static_cast<size_t>(i)].x != pts[static_cast<size_t>(i) + 1].x ||
          pts[static_cast<size_t>(i)].y != pts[static_cast<size_t>(i) + 1].y) {
        AddLineElem(pts[static_cast<size_t>(i)], pts[static_cast<size_t>(i) + 1]);
      }
    }
    return;
  }
  // The hatch closes the contour itself and refuses fewer than three points.
  AddHatchFromPoly(pts.data(), n, verb);
}

void ConvComment(int16_t kind, int16_t dataSize, tb::Handle data) {
  // The number of bytes that can really be read: the smaller of the announced and the actual size,
  // 0 without data.
  const int32_t have = data != nullptr && *data != nullptr ? std::min<int32_t>(dataSize, tb::GetHandleSize(data)) : 0;
  tb::GrafPtr port = Port();
  switch (kind) {
    case kTextBegin:
      if (have >= 6) {
        const auto* p = reinterpret_cast<const uint8_t*>(*data);
        gPaste.text.just = p[0];
        gPaste.text.flip = p[1];
        std::memcpy(&gPaste.text.angle, p + 2, 2);
        gPaste.text.spacing = p[4];
      }
      gPaste.pieces.clear();
      gPaste.collecting = true;
      break;
    case kTextEnd:
      // The pieces must be joined before the reset, because justification and spacing are read
      // from the text state.
      JoinTextPieces();
      gPaste.pieces.clear();
      gPaste.collecting = false;
      ResetTextComment();
      break;
    case kTextCenter:
      if (have >= 8) {
        int32_t dv = 0, dh = 0;
        std::memcpy(&dv, *data, 4);
        std::memcpy(&dh, *data + 4, 4);
        // The offsets are fixed-point numbers with 16 fraction bits, vertical first. A horizontal
        // value of 655360 is 10 pixels, or 0.5 at 0.05 units per pixel.
        gPaste.textCentre = Coord{dh / 65536.0 * Sx(), -(dv / 65536.0 * Sy())};
        gPaste.centreSet = true;
        gPaste.centreAbsolute = false;
      }
      break;
    case kStopConvert:
      // Drawing after this comment makes no elements. Later comments go to ScanComment, which
      // waits for the resume, so text comments in between have no effect.
      if (port != nullptr) port->grafProcs = &gPaste.scan;
      break;
    case kResumeConvert:
      if (port != nullptr) port->grafProcs = &gPaste.conv;
      break;
    default:
      break;
  }
}

// Makes one word with a line for each collected text if font, face and size agree. The caller
// clears the pieces afterwards.
void JoinTextPieces() {
  std::vector<TextPiece>& pieces = gPaste.pieces;
  if (pieces.empty()) return;
  bool same = true;
  for (const TextPiece& p : pieces) {
    same = same && p.rec.font == pieces[0].rec.font && p.rec.face == pieces[0].rec.face &&
           std::fabs(p.rec.textSize - pieces[0].rec.textSize) <= 0.0001;
  }
  if (!same) {
    // Mixed texts cannot share one record, so each becomes a word of its own at the anchor it
    // already has.
    for (TextPiece& p : pieces) {
      const std::vector<int16_t> starts = {0, static_cast<int16_t>(p.text.size())};
      StoreWord(&p.rec, p.text, starts);
    }
    return;
  }
  // The last piece supplies the font, size, angle and anchor of the joined word.
  Word w = pieces.back().rec;
  std::string text;
  std::vector<int16_t> starts;
  for (const TextPiece& p : pieces) {
    // Line starts are 16-bit offsets, so the joining ends before the text would pass 32767 bytes.
    if (text.size() + p.text.size() > 32767) break;
    starts.push_back(static_cast<int16_t>(text.size()));
    text += p.text;
  }
  // The end of the text closes the line table: pieces of 2 and 3 bytes give starts 0, 2, 5 and two
  // lines.
  starts.push_back(static_cast<int16_t>(text.size()));
  const int32_t lines = static_cast<int32_t>(starts.size()) - 1;
  // Line spacing is kept as a negative factor: 3 gives one and a half lines, 4 gives double, other
  // values single.
  w.spacing = gPaste.text.spacing == 3 ? -1.5 : gPaste.text.spacing == 4 ? -2.0 : -1.0;
  const uint8_t j = gPaste.text.just;
  double along = 0.0;
  if (j == 2 || j == 6) {
    w.just = 1;
    w.anchorCode = 8;
    along = 0.5;
  } else if (j == 3 || j == 7) {
    w.just = -1;
    w.anchorCode = 9;
    along = 1.0;
  } else {
    w.just = 0;
    w.anchorCode = 7;
  }
  if (along > 0.0) {
    // Along the edge of the last piece's box that runs through its anchor (the text's direction).
    const double len = w.blockWidth * PaperFactor() * along;
    w.anchor = Coord{w.anchor.x + std::cos(w.angle) * len, w.anchor.y + std::sin(w.angle) * len};
  }
  MeasureWord(&w, text, starts, lines);
  StoreWord(&w, text, starts);
}

// Takes the picture's own frame size, one unit to a pixel. A frame 200 wide in a drawing area from
// 0 to 800 gets its left side at 300.
void CentreRectInWin(tb::GrafPtr, tb::PicHandle picture, tb::Rect* rect) {
  const tb::Rect frame = (*picture)->picFrame;
  const tb::Rect draw = gDrawRect();
  const int32_t w = int32_t{frame.right} - frame.left, h = int32_t{frame.bottom} - frame.top;
  const int32_t left = (draw.left + draw.right) / 2 - w / 2, top = (draw.top + draw.bottom) / 2 - h / 2;
  SetPixRect(rect, left, top, left + w, top + h);
}

bool MakePictObjElem(tb::PicHandle picture, const tb::Rect& rect) {
  auto h = reinterpret_cast<tb::Handle>(picture);
  const int32_t size = tb::GetHandleSize(h);
  if (size <= 0) return false;
  const int32_t memo = NewPictMemoInd();
  if (memo <= 0) return false;
  // The data is passed on as a plain pointer, so the handle's block must not move during the call.
  tb::HLock(h);
  const bool stored = PutPictMemoFrom(memo, *h, size);
  tb::HUnlock(h);
  if (!stored) {
    FreeMemoInd(memo);
    return false;
  }
  const int32_t ind = NewPictObjInd();
  if (ind <= 0) {
    // Without an element the stored picture would be left with no owner.
    DisposePictMemo(memo);
    return false;
  }
  PictObj rec;
  std::memset(&rec, 0, sizeof rec);
  SetNewHead(&rec.head, 1, ToolDefaults().pictLayer);
  // The anchor is the bottom left corner and the opposite corner the top right, since model y
  // grows upwards.
  rec.anchor = PixCoord(rect.left, rect.bottom);
  rec.corner = PixCoord(rect.right, rect.top);
  rec.pict = memo;
  PutPictObjRec(ind, &rec);
  LogElemChange(kPictObjChange, ind);
  return true;
}

bool PastePicture(tb::PicHandle picture, tb::Rect rect, bool convert) {
  // Placement comes first, so a cancelled paste leaves the database untouched.
  if (!RenderForPlacement(picture, &rect)) return false;
  tb::GrafPtr window = DbWinRef();
  PushCursor(4);
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  // Conversion reads and replaces the procedures of the current port, so the plan window has to be
  // that port.
  if (window != nullptr) tb::SetPort(window);
  if (convert) {
    ConvertPicture(picture, rect);
  } else {
    MakePictObjElem(picture, rect);
  }
  tb::SetPort(saved);
  PopCursor();
  RedrawWindow(6, window);
  SetWinChanged();
  return true;
}

void PastePlanPicture() {
  SetErrorFlag(false);
  gPaste.hasVector = false;
  tb::Handle h = tb::NewHandle(0);
  // GetScrap fills the handle and returns the size of the data, or a negative error code.
  const int32_t size = h != nullptr ? tb::GetScrap(h, tb::FourCC("PICT"), nullptr) : tb::noTypeErr;
  if (size < static_cast<int32_t>(sizeof(tb::Picture))) {
    if (h != nullptr) tb::DisposeHandle(h);
    // A negative size is passed on as the error; a block that is merely too short is reported as a
    // missing type.
    StopAlertInd(kStopTexts, kNoPasteData, nullptr, static_cast<int16_t>(size < 0 ? size : tb::noTypeErr), false);
    return;
  }
  auto picture = reinterpret_cast<tb::PicHandle>(h);
  tb::GrafPtr window = DbWinRef();
  PushCursor(4);
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  if (window != nullptr) tb::SetPort(window);
  // Hiding keeps the area, so TakeMarqueeRect can still use the marquee after the scan.
  if (ToolCode() == kMarqueeTool) HideMarquee();
  const tb::Rect frame = (*picture)->picFrame;
  ScanPicture(picture, frame);
  tb::SetPort(saved);
  PopCursor();
  // A marked picture is refused with a note that shows the mark's value, and nothing is pasted.
  if (gPaste.mark != 0) {
    KillMarquee();
    tb::DisposeHandle(h);
    UpdMenusForWindow(false);
    const std::string value = " (" + std::to_string(gPaste.mark) + ")";
    NoteAlertInd(kClipTexts, kPlanDrawingText, value.c_str(), false);
    return;
  }
  tb::Rect rect{};
  if (!TakeMarqueeRect(&rect)) CentreRectInWin(window, picture, &rect);
  // The question is asked only if the scan found vector drawing; a pure bitmap is stored as a
  // picture object.
  const bool convert = gPaste.hasVector && tb::CautionAlert(kConvertAlert, nullptr) == 1;
  if (convert) {
    // A converted drawing keeps its true size, so the marquee's rectangle gives way to the centred
    // frame, which is then scaled.
    CentreRectInWin(window, picture, &rect);
    double mh = 0.0, mv = 0.0;
    PictMetresPerPixel(picture, &mh, &mv);
    const double n = std::max<int32_t>(1, CurDrawScale().denom);
    // Pixels to metres on paper, times the drawing scale, back to window pixels: 200 pixels at one
    // point each, 1:100 and 0.05 units per pixel give 141.
    const double w = (static_cast<double>(rect.right) - rect.left) * mh * n / Sx();
    const double hgt = (static_cast<double>(rect.bottom) - rect.top) * mv * n / Sy();
    // Limiting the size before rounding keeps it within the integer range; left and top stay where
    // they are.
    SetPixRect(&rect, rect.left, rect.top, rect.left + static_cast<int32_t>(std::lround(std::min(w, 60000.0))),
               rect.top + static_cast<int32_t>(std::lround(std::min(hgt, 60000.0))));
  }
  TrimUndoLog();
  BegUndoStep(kPastePictCmd);
  PastePicture(picture, rect, convert);
  // The step is closed after a cancelled or failed paste as well.
  CloseUndoStep(kPastePictCmd, false, true);
  // Also removes a marquee that TakeMarqueeRect passed over because another tool was active.
  KillMarquee();
  tb::DisposeHandle(h);
  UpdMenusForWindow(false);
}

// Fits the size into a square of 128 pixels at the origin and keeps the proportions. A picture of
// 400 by 100 becomes 128 by 32.
tb::Rect PreviewImageRect(const tb::Rect& rect) {
  constexpr int32_t kSide = 128;
  const int32_t w = static_cast<int32_t>(rect.right) - rect.left;
  const int32_t h = static_cast<int32_t>(rect.bottom) - rect.top;
  if (w <= 0 || h <= 0) return tb::Rect{0, 0, kSide, kSide};
  // A picture that already fits is not enlarged.
  if (w <= kSide && h <= kSide) return tb::Rect{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
  // The shorter side keeps at least one pixel, so that a thin picture still has an image.
  if (w >= h) return tb::Rect{0, 0, static_cast<int16_t>(std::max<int32_t>(1, h * kSide / w)), kSide};
  return tb::Rect{0, 0, kSide, static_cast<int16_t>(std::max<int32_t>(1, w * kSide / h))};
}

void PasteIntoPreviewWin(tb::GrafPtr window) {
  if (window == nullptr || GetWinKind(window) != kWinKindPicture2) return;
  tb::Handle h = tb::NewHandle(0);
  const int32_t size = h != nullptr ? tb::GetScrap(h, tb::FourCC("PICT"), nullptr) : tb::memFullErr;
  if (size < static_cast<int32_t>(sizeof(tb::Picture))) {
    if (h != nullptr) tb::DisposeHandle(h);
    StopAlertInd(kStopTexts, kNoPasteData, nullptr, static_cast<int16_t>(size < 0 ? size : tb::noTypeErr), false);
    return;
  }
  auto picture = reinterpret_cast<tb::PicHandle>(h);
  tb::Rect rect{};
  // The marquee contributes just its proportions and size here, because the image rectangle starts
  // at the origin.
  if (!TakeMarqueeRect(&rect)) rect = (*picture)->picFrame;
  const tb::Rect bounds = PreviewImageRect(rect);
  // The picture drawn on white into a world of the image's size, kept as a bitmap picture.
  tb::GWorldPtr world = nullptr;
  tb::PicHandle image = nullptr;
  if (tb::NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) == 0 && world != nullptr) {
    tb::CGrafPtr savedPort = nullptr;
    tb::GDHandle savedDevice = nullptr;
    tb::GetGWorld(&savedPort, &savedDevice);
    tb::SetGWorld(world, nullptr);
    const tb::RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
    tb::RGBForeColor(&white);
    tb::PaintRect(&bounds);
    // The foreground goes back to black, as drawing that sets no colour of its own would otherwise
    // be white on white.
    tb::RGBForeColor(&black);
    tb::DrawPicture(picture, &bounds);
    tb::SetGWorld(savedPort, savedDevice);
    // The bitmap picture has to be made from the pixels before the world is disposed of.
    image = reinterpret_cast<tb::PicHandle>(
        emu::PixMapToDIBPict(tb::GetGWorldPixMap(world), &bounds, emu::kDIBPictValue, 0));
    tb::DisposeGWorld(world);
  }
  tb::DisposeHandle(h);
  // The old image gives way only to a new one: a paste that could not be drawn leaves it.
  if (image == nullptr) {
    NoteAlertInd(kClipTexts, kNoImageMemory, nullptr, false);
    return;
  }
  // The window is resized and redrawn after the new image is in place, so both steps work with
  // that image.
  SaveWinImage(window, image, &bounds);
  ResizeWinByClass(window, GetWinClass(kWinKindPicture2));
  DrawImageWin(window);
  SetWinChanged(window, true);
}
