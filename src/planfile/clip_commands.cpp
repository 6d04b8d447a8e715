#include "planfile/clip_commands.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <cstring>
#include <vector>

#include "M/store/vect_out_opts.h"
#include "base/cursors.h"
#include "base/draw_modes.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "base/user_break.h"
#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/plan_db.h"
#include "database/record_layouts.h"
#include "database/sel_item.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "edit/delete_elems.h"
#include "edit/select_criteria.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/view3d_vect_hooks.h"
#include "plandraw/selection_marks.h"
#include "planfile/paste_placement.h"
#include "planfile/pict_data.h"
#include "planfile/plan_merge.h"
#include "planfile/plan_scrap.h"
#include "planfile/pict_paste.h"
#include "planfile/plan_sections.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/polygons.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/scrap.h"
#include "tools/loop_tools.h"
#include "tools/marquee_services.h"
#include "windows/extent_services.h"
#include "windows/view_contexts.h"
#include "windows/window_images.h"
#include "M/store/view3d_access.h"

namespace {

constexpr int16_t kCalcWinKind = 23;
constexpr int16_t kCopyDone = 100;
// The string list of the clipboard's note alerts.
constexpr int16_t kClipTexts = 710;
constexpr int16_t kCopyFailedText = 1;
constexpr double kPointsPerMetre = 2834.6456692913;

// The pen visibility PicturePenReset (0) found.
int16_t gSavedPenVis = 0;

bool IsPlanTypeKind(int16_t kind) { return kind >= 20 && kind <= 24; }

// Makes the selection list name what the command acts on: the list as it is, or, when it is empty
// and a marquee is drawn (by the marquee tool or Select All), the elements of the current story
// inside the marquee with their groups. False when there is nothing to act on.
bool TakeSelection(bool* fromList) {
  *fromList = CountSelEntries(nullptr) > 0;
  if (*fromList) return true;
  if (!IsMarqueeDrawn()) return false;
  if (NewSelFlags() != 0) return false;
  TypeSet all;
  FullTypeSet(&all);
  SelectByCriteria(&CurMarquee().area, all, CurStoryInfo().current, 0, false, false, 0);
  PropagateGroupSel(false, nullptr, nullptr, nullptr, nullptr);
  SelFlagsToList();
  DisposeSelFlags();
  return CountSelEntries(nullptr) > 0;
}

// The selection list as selected flags (every item kind but roof edges); false when memory ran short.
bool SelectionToFlags() {
  if (NewSelFlags() != 0) return false;
  TypeSet kinds;
  FullTypeSet(&kinds);
  DelFromTypeSet(&kinds, 14);
  SelListToFlagsByKind(kinds, false, false, false);
  return true;
}

void AppendBlock(std::vector<char>* out, const float* values, int n) {
  const int32_t len = n * 4;
  const char* p = reinterpret_cast<const char*>(&len);
  out->insert(out->end(), p, p + 4);
  p = reinterpret_cast<const char*>(values);
  out->insert(out->end(), p, p + len);
}

void Comment(int16_t kind, const std::vector<char>& data) {
  tb::Handle h = tb::NewHandle(static_cast<int32_t>(data.size()));
  if (h == nullptr) return;
  if (!data.empty()) std::memcpy(*h, data.data(), data.size());
  tb::PicComment(kind, static_cast<int16_t>(data.size()), h);
  tb::DisposeHandle(h);
}

// The selected (flagged) elements of the window in front drawn into a picture of frame, the box
// filling it, behind the two comments; nil when no picture could be opened. The window keeps its
// mapping and clip; nothing shows on the screen (the pen stays hidden while the picture records).
tb::PicHandle SelectionPicture(const Box& box, const tb::Rect& frame) {
  tb::GrafPtr window = DbWinRef();
  if (window == nullptr) return nullptr;
  tb::GrafPtr saved = nullptr;
  tb::GetPort(&saved);
  tb::SetPort(window);
  tb::RgnHandle clip = tb::NewRgn();
  if (clip != nullptr) tb::GetClip(clip);
  const Box view = ShownRect();
  const ScreenMappingRec mapping = ScreenMapping();
  const tb::Rect drawRect = gDrawRect();
  std::vector<char> where;
  const float viewBox[4] = {static_cast<float>(view.xMin), static_cast<float>(view.yMin), static_cast<float>(view.xMax),
                            static_cast<float>(view.yMax)};
  const float corner[2] = {static_cast<float>(box.xMin), static_cast<float>(box.yMax)};
  AppendBlock(&where, viewBox, 4);
  AppendBlock(&where, corner, 2);
  SetWindowTransform(&frame, &box, window);
  tb::PicHandle pict = tb::OpenPicture(&frame);
  if (pict != nullptr) {
    tb::ClipRect(&frame);
    Comment(kCopyBoxComment, where);
    const int16_t value = kPlanDrawingValue;
    Comment(kPlanDrawingComment, std::vector<char>(reinterpret_cast<const char*>(&value),
                                                   reinterpret_cast<const char*>(&value) + 2));
    // The picture records what is drawn; the screen, with the pen hidden, gets none of it.
    PicturePenReset(0);
    PicturePenReset(1);
    SetErrorFlag(false);
    gDrawToPicture() = 1;
    DrwMarkedElems();
    gDrawToPicture() = 0;
    tb::ClosePicture();
    window->pnVis = gSavedPenVis;
  }
  SetWindowTransform(&drawRect, &view, window);
  ScreenMapping() = mapping;
  if (clip != nullptr) {
    tb::SetClip(clip);
    tb::DisposeRgn(clip);
  }
  tb::SetPort(saved);
  return pict;
}

// The box a copy takes: the selection's extent when the selection list named it, else the box
// around the marquee in plan coordinates (a rotated marquee keeps its own box in its turned frame).
Box CopyBox(bool fromList) {
  Box box{};
  if (fromList) {
    SelExtentBox(&box);
    return box;
  }
  const AreaShape& area = CurMarquee().area;
  if (area.kind > 2) return Box{};
  GetAreaShapeBox(&area, &box);
  return box.xMin <= box.xMax && box.yMin <= box.yMax ? box : Box{};
}

enum class CopyResult { kCopied, kNotCopied, kNothing };

// The selection as a picture and as plan data on an emptied clipboard: kCopied when the plan data
// reached it, kNothing (the clipboard untouched) when the picture's frame is empty. What the marquee
// held (fromList false) travels as selected flags alone: with the all-stories marquee in the floor
// plan the plan data then take what lies inside it on every story (the picture shows the current
// story). For a Cut, the selection list names afterwards what was copied.
CopyResult CopySelection(bool fromList, bool cut) {
  const Box box = CopyBox(fromList);
  tb::Rect pix{};
  BoxToPixRect(&pix, box.xMin, box.yMin, box.xMax, box.yMax);
  const ScreenMappingRec& m = ScreenMapping();
  tb::Rect frame{};
  if (!CopyPictFrame(pix, CurDrawScale().denom, m.scaleH, m.scaleV, &frame)) return CopyResult::kNothing;
  if (!SelectionToFlags()) return CopyResult::kNotCopied;
  PushCursor(4);
  tb::ZeroScrap();
  if (tb::PicHandle pict = SelectionPicture(box, frame)) {
    tb::Handle h = reinterpret_cast<tb::Handle>(pict);
    tb::HLock(h);
    tb::PutScrap(tb::GetHandleSize(h), tb::FourCC("PICT"), *h);
    tb::HUnlock(h);
    tb::KillPicture(pict);
  }
  if (!fromList) {
    ClearSelList();
    const StoryInfo& stories = CurStoryInfo();
    if (CopiesAllStories() && stories.last > stories.first) SelectAreaForCopy(&CurMarquee().area, cut ? 1 : 0);
  }
  const bool copied = CopySelAsPlan() == kCopyDone;
  if (!fromList && cut) SelFlagsToList();
  DisposeSelFlags();
  PopCursor();
  return copied ? CopyResult::kCopied : CopyResult::kNotCopied;
}

// Copy in a window that shows a stored image: the image, or the part of it inside the marquee's box,
// as a bitmap picture on the clipboard. False when the window has no image; a copy that did not
// reach the clipboard says so.
bool CopyImageOf(tb::WindowPtr window) {
  tb::Handle image = window != nullptr ? GetWinImage(window) : nullptr;
  tb::Rect frame{};
  if (image == nullptr || !emu::GetDIBPictFrame(image, &frame)) {
    RestoreWinImageState(image);
    return false;
  }
  PushCursor(4);
  // The whole image (it is drawn at its own size from the window's top-left corner), or the part of
  // it inside the marquee's box.
  tb::Rect rect = frame;
  if (IsMarqueeDrawn()) {
    const Box& b = CurMarquee().area.box;
    tb::Rect pix{};
    BoxToPixRect(&pix, b.xMin, b.yMin, b.xMax, b.yMax);
    const tb::Rect& port = window->portRect;
    pix = tb::Rect{static_cast<int16_t>(pix.top - port.top), static_cast<int16_t>(pix.left - port.left),
                   static_cast<int16_t>(pix.bottom - port.top), static_cast<int16_t>(pix.right - port.left)};
    rect = tb::Rect{std::max(frame.top, pix.top), std::max(frame.left, pix.left), std::min(frame.bottom, pix.bottom),
                    std::min(frame.right, pix.right)};
  }
  tb::Handle copy = nullptr;
  if (rect.right > rect.left && rect.bottom > rect.top) {
    emu::PictToDIBPict(image, &rect, &copy, static_cast<int16_t>(rect.right - rect.left),
                       static_cast<int16_t>(rect.bottom - rect.top));
  }
  RestoreWinImageState(image);
  bool put = false;
  if (copy != nullptr && tb::ZeroScrap() == 0) {
    tb::HLock(copy);
    put = tb::PutScrap(tb::GetHandleSize(copy), tb::FourCC("PICT"), *copy) == 0;
    tb::HUnlock(copy);
  }
  if (copy != nullptr) tb::DisposeHandle(copy);
  PopCursor();
  if (!put) NoteAlertInd(kClipTexts, kCopyFailedText, nullptr, false);
  return true;
}

// ---- The 3D window's vector drawing as a copy ----

// A line of the output: its record on the drawing plane and its ends in picture points.
struct RecordedLine {
  Line rec{};
  tb::Point a{}, b{};
};

// A polygon of the output, kept with its own points (drawing plane and picture) until the plan data
// are made.
struct RecordedPoly {
  VectPolyOut out{};
  std::vector<Coord> points;
  std::vector<int32_t> ends;
  std::vector<tb::Point> pix;
  VectPolyOut View() const {
    VectPolyOut v = out;
    v.points = points.data();
    v.contourEnds = ends.data();
    return v;
  }
};

struct VectCopy {
  bool recording = false;
  std::vector<RecordedLine> lines;
  std::vector<RecordedPoly> polys;
};
VectCopy gVect;

// A picture coordinate: truncated, clamped to -32767..32767 keeping its sign.
int16_t CopyPictCoord(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 32767.0) return 32767;
  if (v <= -32767.0) return -32767;
  return static_cast<int16_t>(std::trunc(v));
}

void DrawVectLine(const RecordedLine& line) {
  tb::MoveTo(line.a.h, line.a.v);
  tb::LineTo(line.b.h, line.b.v);
}

// One QuickDraw polygon through every contour's points, each contour after the first closed back to
// the first point; filled solid in its colour (shade 0) or painted with a standard pattern.
void DrawVectPoly(const RecordedPoly& poly) {
  if (poly.pix.empty()) return;
  tb::PenState saved{};
  tb::GetPenState(&saved);
  tb::RGBForeColor(&poly.out.colour);
  tb::PolyHandle qp = tb::OpenPoly();
  const tb::Point first = poly.pix[0];
  tb::MoveTo(first.h, first.v);
  int32_t from = 1;
  for (size_t k = 0; k < poly.ends.size(); ++k) {
    const int32_t end = std::min<int32_t>(poly.ends[k], static_cast<int32_t>(poly.pix.size()));
    for (int32_t i = from; i <= end; ++i) {
      const tb::Point p = poly.pix[static_cast<size_t>(i - 1)];
      tb::LineTo(p.h, p.v);
    }
    if (k > 0) tb::LineTo(first.h, first.v);
    from = end + 1;
  }
  tb::ClosePoly();
  if (qp != nullptr) {
    const int16_t kind = poly.out.fillKind;
    tb::PenMode(kind > 0 ? tb::patOr : tb::patCopy);
    switch (kind) {
      case 0: tb::FillPoly(qp, &tb::qd.black); break;
      case 1: tb::PenPat(&tb::qd.dkGray); tb::PaintPoly(qp); break;
      case 2: tb::PenPat(&tb::qd.gray); tb::PaintPoly(qp); break;
      case 3: tb::PenPat(&tb::qd.ltGray); tb::PaintPoly(qp); break;
      default: break;
    }
    tb::PenPat(&tb::qd.black);
    tb::PenMode(tb::patCopy);
    tb::KillPoly(qp);
  }
  tb::SetPenState(&saved);
}

}  // namespace

void CutCopyClear(int16_t command) {
  const int16_t kind = FrontWinKind();
  // Clear in a window of another kind (the 3D windows) deletes the selection there.
  if (command == kClearCmd && !IsPlanTypeKind(kind)) {
    DeleteSelection();
    return;
  }
  if (!IsPlanTypeKind(kind)) return;
  if (kind == kCalcWinKind && command != kCopyCmd) return;
  if (command == kClearCmd) {
    DeleteSelection();
    return;
  }
  if (command != kCutCmd && command != kCopyCmd) return;
  bool fromList = false;
  if (!TakeSelection(&fromList)) {
    tb::SysBeep(1);
    return;
  }
  const CopyResult result = CopySelection(fromList, command == kCutCmd);
  const bool cut = command == kCutCmd && result == CopyResult::kCopied;
  if (cut) DeleteSelection();
  // What the marquee held was taken for the command alone: the selection stays as empty as it was.
  if (!fromList) ClearSelList();
  // Nothing is deleted by a Cut whose copy did not reach the clipboard.
  if (result == CopyResult::kNotCopied) NoteAlertInd(kClipTexts, kCopyFailedText, nullptr, false);
}

void CopyWinImage() {
  tb::WindowPtr window = tb::FrontWindow();
  if (!CopyImageOf(window)) tb::SysBeep(1);
}

void Copy3DView() {
  tb::WindowPtr window = tb::FrontWindow();
  if (window == nullptr) return;
  // A pixel image goes out as it is shown (a window without one copies nothing and says nothing).
  if (IsShadedMethod() || GetVectOutLineMode() == 1) {
    CopyImageOf(window);
    return;
  }
  tb::GrafPtr savedPort = nullptr;
  tb::GetPort(&savedPort);
  tb::SetPort(window);
  PushCursor(4);
  StartVectPictRecording();
  // Line mode 3: the picture at paper size (the drawing scale), else at the window's pixel size.
  const double scaleDen = GetVectOutLineMode() == 3 ? (CurDrawScale().denom > 0 ? CurDrawScale().denom : 1.0) : 0.0;
  // The drawing is taken first and kept: the plan data are made in a database of their own, while
  // the drawing reads the window's. The output box: what the marquee covers (Copy is offered in a 3D
  // window once one is drawn), else the whole image.
  tb::Rect area{};
  if (IsMarqueeDrawn()) {
    const Box& b = CurMarquee().area.box;
    BoxToPixRect(&area, b.xMin, b.yMin, b.xMax, b.yMax);
  }
  Box box{};
  double scale = 0.0, height = 0.0;
  const int16_t drawn = GetView3DVectHooks().viewToPict(&area, scaleDen, &box, &scale, &height);
  gVect.recording = false;
  const bool drawFailed = drawn != 0 && !IsInterrupted();
  // The frame in the picture's own points, as the recording placed them.
  const tb::Rect frame{CopyPictCoord((height - box.yMax) * scale), CopyPictCoord(box.xMin * scale),
                       CopyPictCoord((height - box.yMin) * scale), CopyPictCoord(box.xMax * scale)};

  tb::PicHandle pict = tb::OpenPicture(&frame);
  if (pict != nullptr) {
    const int16_t value = kPlanDrawingValue;
    Comment(kPlanDrawingComment, std::vector<char>(reinterpret_cast<const char*>(&value),
                                                   reinterpret_cast<const char*>(&value) + 2));
    tb::RgnHandle clip = tb::NewRgn();
    if (clip != nullptr) tb::GetClip(clip);
    tb::ClipRect(&frame);
    tb::PenState pen{};
    tb::GetPenState(&pen);
    for (const RecordedPoly& poly : gVect.polys) DrawVectPoly(poly);
    for (const RecordedLine& line : gVect.lines) DrawVectLine(line);
    tb::SetPenState(&pen);
    tb::ClosePicture();
    if (clip != nullptr) {
      tb::SetClip(clip);
      tb::DisposeRgn(clip);
    }
  }
  const bool zeroed = tb::ZeroScrap() == 0;
  // The plan data: the lines through the line collection, the polygons as fills.
  bool ok = BeginLineCollect(true) && !drawFailed;
  for (size_t i = 0; ok && i < gVect.lines.size(); ++i) ok = CopyLineSink(&gVect.lines[i].rec);
  for (size_t i = 0; ok && i < gVect.polys.size(); ++i) ok = CopyPolySink(gVect.polys[i].View());
  const bool dataPut = EndLineCollect(ok) == 0;
  bool put = false;
  if (pict != nullptr) {
    tb::Handle ph = reinterpret_cast<tb::Handle>(pict);
    tb::HLock(ph);
    put = tb::PutScrap(tb::GetHandleSize(ph), tb::FourCC("PICT"), *ph) == 0;
    tb::HUnlock(ph);
    tb::KillPicture(pict);
  }
  StopVectPictRecording();
  PopCursor();
  tb::SetPort(savedPort);
  if (!zeroed || !dataPut || !put) NoteAlertInd(kClipTexts, kCopyFailedText, nullptr, false);
}

void StartVectPictRecording() {
  gVect = VectCopy{};
  gVect.recording = true;
}

int32_t StopVectPictRecording() {
  const auto n = static_cast<int32_t>(gVect.lines.size() + gVect.polys.size());
  gVect = VectCopy{};
  return n;
}

int16_t PictLineOut(const Line* rec, int16_t h1, int16_t v1, int16_t h2, int16_t v2) {
  if (!gVect.recording || rec == nullptr) return 0;
  try {
    RecordedLine line;
    line.rec = *rec;
    // A line element of its own: the record's pen as its state, a full record size.
    const uint8_t pen = static_cast<uint8_t>(rec->head.state);
    line.rec.head.state = static_cast<int8_t>(pen >= 1 && pen <= 99 ? pen : 1);
    line.rec.head.recSize = static_cast<int16_t>(sizeof(Line));
    line.rec.head.story = CurStoryInfo().current;
    if (line.rec.lineType < 1) line.rec.lineType = 1;
    line.a = tb::Point{v1, h1};
    line.b = tb::Point{v2, h2};
    gVect.lines.push_back(line);
  } catch (const std::bad_alloc&) {
    return -1111;
  }
  return 0;
}

int16_t PictPolyOut(int32_t nContours, const int32_t* ends, int32_t nPoints, const Coord* coords, int16_t pen,
                    int16_t fillPen, int16_t fillInd, int16_t, double originX, double originY, double height,
                    double scale, const tb::RGBColor* colour, int16_t shade) {
  if (!gVect.recording) return 0;
  // The contours must run through the points in order and end at the last one.
  if (nContours < 1 || nPoints < 1 || ends == nullptr || coords == nullptr || ends[0] != 0) return 0;
  for (int32_t k = 1; k <= nContours; ++k) {
    if (ends[k] <= ends[k - 1] || ends[k] > nPoints) return 0;
  }
  if (ends[nContours] != nPoints) return 0;
  try {
    RecordedPoly p;
    p.points.assign(coords + 1, coords + 1 + nPoints);
    p.ends.assign(ends + 1, ends + 1 + nContours);
    p.pix.reserve(static_cast<size_t>(nPoints));
    for (const Coord& c : p.points) {
      p.pix.push_back(tb::Point{CopyPictCoord((height - c.y) * scale), CopyPictCoord(c.x * scale)});
    }
    p.out.count = nPoints;
    p.out.contours = nContours;
    p.out.fillKind = shade >= 0 && shade <= 4 ? shade : 0;
    p.out.fill = fillInd;
    p.out.pen = static_cast<uint8_t>(std::clamp<int16_t>(pen, 0, 255));
    p.out.pen2 = static_cast<uint8_t>(std::clamp<int16_t>(fillPen, 0, 255));
    p.out.hatch = GetVectOutHatch();
    p.out.areaPt = Coord{originX, originY};
    p.out.colour = colour != nullptr ? *colour : tb::RGBColor{0, 0, 0};
    gVect.polys.push_back(std::move(p));
  } catch (const std::bad_alloc&) {
    return -1111;
  }
  return 0;
}

void SelectAreaForCopy(const AreaShape* marquee, int16_t mode) {
  // The kinds a copy across stories takes: the elements of their own (openings, dimension points and
  // texts come with their owners).
  static constexpr int16_t kKinds[] = {1,  10, 11, 15, 20, 22, 25, 27, 29, 31, 32, 35, 37,
                                       38, 39, 40, 44, 46, 47, 50, 51, 52, 53, 54, 55};
  if (marquee == nullptr || marquee->empty != 0) return;
  TypeSet kinds;
  EmptyTypeSet(&kinds);
  for (int16_t k : kKinds) AddToTypeSet(&kinds, k);
  SelectByCriteria(marquee, kinds, kNoStory, 2, mode == 1, false, 0);
  PropagateGroupSel(false, nullptr, nullptr, nullptr, nullptr);
}

void PicturePenReset(int16_t mode) {
  tb::GrafPtr port = nullptr;
  tb::GetPort(&port);
  if (port == nullptr) return;
  if (mode == 0) {
    gSavedPenVis = port->pnVis;
    port->pnVis = 0;
    tb::ShowPen();
  } else {
    port->pnVis = gSavedPenVis;
    tb::HidePen();
  }
}

void SelExtentBox(Box* out) {
  Box b{1e6, 1e6, -1e6, -1e6};
  const SelListRec& list = CurSelList();
  if (list.items != nullptr) {
    const int32_t room = tb::GetHandleSize(list.items) / static_cast<int32_t>(sizeof(SelItem));
    for (int32_t i = 1; i <= list.count && i < room; ++i) {
      SelItem item;
      std::memcpy(&item, *list.items + i * static_cast<int32_t>(sizeof(SelItem)), sizeof item);
      const ElemTypeCode type = KindToTypeCode(item.kind);
      if (type != 0) AddElemExtent(type, item.index, &b, false);
    }
  }
  const double sx = ScreenMapping().scaleH, sy = ScreenMapping().scaleV;
  if (b.xMin > 900000) {
    GetDrawingExtent(true, &b);
  } else if (b.xMax < -900000) {
    b = Box{b.xMin - 3 * sx, b.yMin - 4 * sy, b.xMin + 4 * sx + 0.01, b.yMin + 3 * sy + 0.01};
  } else {
    b = Box{b.xMin - sx, b.yMin - 2 * sy, b.xMax + 2 * sx, b.yMax + sy};
  }
  if (!(b.xMin < b.xMax) || !(b.yMin < b.yMax)) b = Box{};
  *out = b;
}

bool CopyPictFrame(const tb::Rect& pix, double scale, double sx, double sy, tb::Rect* frame) {
  if (!(scale > 0.0)) scale = 1.0;
  const double w = (static_cast<double>(pix.right) - pix.left) / scale * sx * kPointsPerMetre;
  const double h = (static_cast<double>(pix.bottom) - pix.top) / scale * sy * kPointsPerMetre;
  *frame = tb::Rect{0, 0, RoundPix(h), RoundPix(w)};
  if (frame->bottom <= frame->top || frame->right <= frame->left) {
    *frame = tb::Rect{-1, -1, static_cast<int16_t>(frame->bottom + 1), static_cast<int16_t>(frame->right + 1)};
  }
  return frame->bottom > frame->top && frame->right > frame->left;
}

void PasteClipboard() {
  const int16_t kind = FrontWinKind();
  if (!IsPlanTypeKind(kind)) {
    tb::SysBeep(1);
    return;
  }
  // Plan data first; without them the clipboard's picture (which says so when there is none).
  if (tb::GetScrap(nullptr, kPlanScrapType, nullptr) < 0) {
    PastePlanPicture();
    return;
  }
  HideSelMarks();
  int32_t before[kElemCountWords];
  std::memcpy(before, ElemCounts(), sizeof before);
  const unsigned char noName[1] = {0};
  // The user places the pasted elements (File > Merge leaves merged elements where they were drawn).
  SetPlaceMergedProc(PlacePastedElems);
  MergePlan(noName, 0);
  SetPlaceMergedProc(nullptr);
  // The new elements become the selection (a merge that failed, or whose placement was cancelled,
  // left the counts as they were).
  bool added = false;
  for (int w = 0; w < kElemCountWords && !added; ++w) added = ElemCounts()[w] > before[w];
  if (added) {
    ClearSelList();
    SelectMergedElems();
    SelFlagsToList();
    DisposeSelFlags();
  }
  RedrawWindow(6, DbWinRef());
}
