#include "planfile/clip_commands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/cursors.h"
#include "base/draw_modes.h"
#include "base/number_texts.h"
#include "base/screen_mapping.h"
#include "base/tools_typesets.h"
#include "database/change_notify.h"
#include "database/element_tables.h"
#include "database/groups.h"
#include "database/plan_db.h"
#include "database/sel_item.h"
#include "database/selection.h"
#include "database/stories.h"
#include "database/window_services.h"
#include "dialogs/alerts.h"
#include "edit/delete_elems.h"
#include "edit/select_criteria.h"
#include "plandraw/plan_redraw.h"
#include "plandraw/selection_marks.h"
#include "planfile/paste_placement.h"
#include "planfile/plan_merge.h"
#include "planfile/plan_scrap.h"
#include "planfile/pict_paste.h"
#include "planfile/plan_sections.h"
#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "platform/toolbox/scrap.h"
#include "tools/marquee_services.h"
#include "windows/extent_services.h"
#include "windows/view_contexts.h"
#include "windows/window_images.h"

namespace {

constexpr int16_t kCalcWinKind = 23;
constexpr int16_t kCopyDone = 100;
// The string list of the clipboard's note alerts.
constexpr int16_t kClipTexts = 710;
constexpr int16_t kCopyFailedText = 1;
constexpr double kPointsPerMetre = 2834.6456692913;

bool IsPlanTypeKind(int16_t kind) { return kind >= 20 && kind <= 24; }

// Makes the selection list name what the command acts on: the list as it is, or, when it is empty
// and a marquee is drawn, the elements of the current story inside the marquee with their groups.
// False when there is nothing to act on.
bool TakeSelection(bool* fromList) {
  *fromList = CountSelEntries(nullptr) > 0;
  if (*fromList) return true;
  if (CurMarquee().shown == 0) return false;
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
    SetErrorFlag(false);
    gDrawToPicture() = 1;
    DrwMarkedElems();
    gDrawToPicture() = 0;
    tb::ClosePicture();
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

// The box a copy takes: the selection's extent when the selection list named it, else the
// marquee's box.
Box CopyBox(bool fromList) {
  Box box{};
  if (fromList) {
    SelExtentBox(&box);
    return box;
  }
  const AreaShape& area = CurMarquee().area;
  if (area.kind == 1 || area.kind == 2) return area.box;
  box = Box{1e300, 1e300, -1e300, -1e300};
  if (area.points != nullptr) {
    const int32_t n = std::min(area.count, tb::GetHandleSize(area.points) / static_cast<int32_t>(sizeof(Coord)));
    for (int32_t i = 0; i < n; ++i) {
      Coord c;
      std::memcpy(&c, *area.points + i * static_cast<int32_t>(sizeof(Coord)), sizeof c);
      box = Box{std::min(box.xMin, c.x), std::min(box.yMin, c.y), std::max(box.xMax, c.x), std::max(box.yMax, c.y)};
    }
  }
  return box.xMin <= box.xMax ? box : Box{};
}

enum class CopyResult { kCopied, kNotCopied, kNothing };

// The selection as a picture and as plan data on an emptied clipboard: kCopied when the plan data
// reached it, kNothing (the clipboard untouched) when the picture's frame is empty.
CopyResult CopySelection(bool fromList) {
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
  const bool copied = CopySelAsPlan() == kCopyDone;
  DisposeSelFlags();
  PopCursor();
  return copied ? CopyResult::kCopied : CopyResult::kNotCopied;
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
  const CopyResult result = CopySelection(fromList);
  if (result == CopyResult::kNothing) return;
  if (result != CopyResult::kCopied) {
    // Nothing is deleted by a Cut whose copy did not reach the clipboard.
    NoteAlertInd(kClipTexts, kCopyFailedText, nullptr, false);
    return;
  }
  if (command == kCutCmd) DeleteSelection();
}

void CopyWinImage() {
  tb::WindowPtr window = tb::FrontWindow();
  tb::Handle image = window != nullptr ? GetWinImage(window) : nullptr;
  tb::Rect frame{};
  if (image == nullptr || !emu::GetDIBPictFrame(image, &frame)) {
    RestoreWinImageState(image);
    tb::SysBeep(1);
    return;
  }
  PushCursor(4);
  // The whole image (it is drawn at its own size from the window's top-left corner), or the part of
  // it inside the marquee's box.
  tb::Rect rect = frame;
  if (CurMarquee().shown != 0) {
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
