/*
 * Holds small pictures of drawing windows in a table, makes them from a window's pixels and draws
 * one with a view marked on it. A record keeps only an id for its picture, which lives in the
 * window image store, so dropping a record must also delete that image. The functions here pass
 * previews around as table indexes, with 0 for none. Every picture loaded from the store is to be
 * given back with RestoreWinImageState after use; GetPreview leaves that to its caller, through
 * ReleasePreviewPicture.
 */
#include "windows/quick_views_previews.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/stories.h"
#include "platform/toolbox/color.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/regions.h"
#include "windows/image_worlds.h"
#include "windows/view_contexts.h"
#include "windows/view_lists.h"
#include "windows/window_images.h"
#include "windows/window_records.h"
#include "windows/window_updates.h"

namespace {

// One record of the previews; window nil: a free record. Record 0 is never used.
struct PreviewRec {
  tb::WindowPtr window = nullptr;
  int16_t picId = 0;
  PreviewValues values;
};

// The file's fixed part of one preview: key, story, live pan byte, a spare byte, picture rectangle,
// box, background colour and the picture's byte size.
constexpr int64_t kPreviewFileFixed = 58;

// Freed records stay in place and are reused, so dropping one preview never shifts the index of
// another.
std::vector<PreviewRec> gRecs;

// The image is deleted while its id is still known; the reset then clears window, which marks the
// record free. Harmless on a record that is already free.
void FreeRec(PreviewRec* r) {
  if (r->picId != 0) DeleteWinImageRes(r->picId);
  *r = PreviewRec{};
}

bool Used(int32_t index) {
  return index > 0 && index < static_cast<int32_t>(gRecs.size()) && gRecs[index].window != nullptr;
}

int16_t Width(const tb::Rect& r) { return static_cast<int16_t>(r.right - r.left); }
int16_t Height(const tb::Rect& r) { return static_cast<int16_t>(r.bottom - r.top); }

// Rounds half away from zero into the 16-bit plane.
int16_t RoundPixel(double v) {
  // Clamped before the cast, since converting a double outside the 16-bit range is undefined. The
  // sign is handled apart so that halves go outward: 2.5 gives 3 and -2.5 gives -3.
  const double c = std::clamp(v, -32767.0, 32767.0);
  return static_cast<int16_t>(c < 0 ? -std::floor(-c + 0.5) : std::floor(c + 0.5));
}

// The record taking a new preview of the window, key and story: the earlier one (its picture goes),
// a free one or a new one.
int32_t SlotFor(tb::WindowPtr owner, const PreviewValues& v) {
  const int32_t same = FindPreview(owner, v.key, v.story);
  if (same > 0) return same;
  for (size_t i = 1; i < gRecs.size(); ++i)
    if (gRecs[i].window == nullptr) return static_cast<int32_t>(i);
  // An empty table first gets its unused record 0, so that the new record cannot land on index 0,
  // which means none.
  if (gRecs.empty()) gRecs.resize(1);
  gRecs.emplace_back();
  return static_cast<int32_t>(gRecs.size() - 1);
}

bool Keep(tb::WindowPtr owner, const PreviewValues& v, tb::PicHandle picture) {
  // The new picture is stored before the old record is touched: when the store refuses it, an
  // earlier preview of the same key and story survives.
  const int16_t id = AddWinImageRes(picture);  // the picture is the image store's from here on
  if (id == 0) return false;
  const int32_t slot = SlotFor(owner, v);
  FreeRec(&gRecs[slot]);
  gRecs[slot].window = owner;
  gRecs[slot].picId = id;
  gRecs[slot].values = v;
  return true;
}

}  // namespace

void InitPreviews() {
  ResetPreviews();
  gRecs.reserve(5);
  gRecs.resize(1);
}

void ResetPreviews() {
  // Clearing the vector alone would lose the ids and leave the pictures behind in the store.
  for (PreviewRec& r : gRecs) FreeRec(&r);
  gRecs.clear();
  gRecs.resize(1);
}

bool MakePreview(int16_t areaWidth, int16_t areaHeight) {
  tb::WindowPtr window = CurWin();
  tb::WindowPtr owner = nullptr;
  int32_t key = 0;
  if (window == nullptr || areaWidth < 1 || areaHeight < 1 || !ViewListOwner(window, &owner, &key)) return false;
  const tb::Rect draw = gDrawRect();
  const Box shown = ShownRect();
  if (Width(draw) < 1 || Height(draw) < 1 || !(shown.xMax > shown.xMin) || !(shown.yMax > shown.yMin)) return false;
  // The drawing area fitted into the preview area with its proportions, centred.
  const double scale = std::min(static_cast<double>(areaWidth) / Width(draw), static_cast<double>(areaHeight) / Height(draw));
  // An 800 x 600 drawing in a 213 x 136 area gets the scale 0.2267 and becomes 181 x 136. The
  // lower bound of 1 keeps a very long, thin drawing from rounding to an empty picture.
  const int16_t w = std::clamp<int16_t>(RoundPixel(Width(draw) * scale), 1, areaWidth);
  const int16_t h = std::clamp<int16_t>(RoundPixel(Height(draw) * scale), 1, areaHeight);
  const tb::Rect dst{0, 0, h, w};
  tb::PixMapHandle pm = NewLockedGWorld(&dst, 32, nullptr);
  if (pm == nullptr) return false;
  tb::CopyBits(tb::GetPortBitMapForCopyBits(window), reinterpret_cast<const tb::BitMap*>(*pm), &draw, &dst, tb::srcCopy,
               nullptr);
  tb::PicHandle picture = nullptr;
  const int16_t err = PixelsToDIB(pm, &dst, &picture, nullptr, 32);
  // Released before the error test, so that the failing path frees the pixels too.
  UnlockAndDisposeScratch(pm);
  if (err != 0 || picture == nullptr) return false;
  PreviewValues v;
  v.kind = GetWinKind(window) == 22 ? 22 : 20;
  v.key = key;
  v.story = v.kind == 20 ? PlanStoryInfo().current : kNoPreviewStory;
  // The rectangle is relative to the area's top left corner, so the palette can move without
  // making the preview stale. In the 213-wide example left is (213 - 181) / 2 = 16.
  v.picRect.top = static_cast<int16_t>((areaHeight - h) / 2);
  v.picRect.left = static_cast<int16_t>((areaWidth - w) / 2);
  v.picRect.bottom = static_cast<int16_t>(v.picRect.top + h);
  v.picRect.right = static_cast<int16_t>(v.picRect.left + w);
  v.box = shown;
  v.background = window->rgbBkColor;  // the colour the window's drawing is erased with
  return Keep(owner, v, picture);
}

// Key 0 is a wildcard here and drops all previews of the owner, unlike in FindPreview, where it is
// matched as a key.
void DropPreviews(tb::WindowPtr owner, int32_t key) {
  if (owner == nullptr) return;
  for (size_t i = 1; i < gRecs.size(); ++i) {
    PreviewRec& r = gRecs[i];
    if (r.window == owner && (key == 0 || r.values.key == key)) FreeRec(&r);
  }
}

// The keys to keep end with a 0; a null list keeps none, so every preview of kind 22 goes.
void DropSectionPreviews(const int32_t* keys) {
  for (size_t i = 1; i < gRecs.size(); ++i) {
    PreviewRec& r = gRecs[i];
    if (r.window == nullptr || r.values.kind != 22) continue;
    bool kept = false;
    for (const int32_t* k = keys; k != nullptr && *k != 0; ++k) kept = kept || *k == r.values.key;
    if (!kept) FreeRec(&r);
  }
}

void DropStoryPreviews() {
  const StoryInfo& info = PlanStoryInfo();
  for (size_t i = 1; i < gRecs.size(); ++i) {
    PreviewRec& r = gRecs[i];
    if (r.window == nullptr || r.values.kind != 20) continue;
    if (r.values.story < info.first || r.values.story > info.last) FreeRec(&r);
  }
}

// Two pictures of 1000 and 500 bytes give 4 + 1058 + 558 = 1620; with no preview the size is still
// 4.
int32_t CountPreviews(tb::WindowPtr owner, int64_t* bytes) {
  int32_t n = 0;
  int64_t total = 4;
  for (size_t i = 1; i < gRecs.size(); ++i) {
    if (gRecs[i].window == nullptr || gRecs[i].window != owner) continue;
    tb::PicHandle pic = LoadWinImageRes(gRecs[i].picId);
    if (pic == nullptr) continue;  // a preview whose picture is gone is not written
    total += kPreviewFileFixed + tb::GetHandleSize(reinterpret_cast<tb::Handle>(pic));
    RestoreWinImageState(reinterpret_cast<tb::Handle>(pic));
    ++n;
  }
  if (bytes != nullptr) *bytes = total;
  return n;
}

// Start with index 0 and pass each result back in until 0 returns. Previews whose picture is gone
// are visited too, though CountPreviews leaves them out.
int32_t NextPreview(tb::WindowPtr owner, int32_t index) {
  for (int32_t i = std::max(index + 1, 1); i < static_cast<int32_t>(gRecs.size()); ++i)
    if (gRecs[i].window != nullptr && gRecs[i].window == owner) return i;
  return 0;
}

// The values are filled in even when a missing picture makes the answer false.
bool GetPreview(int32_t index, PreviewValues* values, tb::PicHandle* picture) {
  if (!Used(index)) return false;
  if (values != nullptr) *values = gRecs[index].values;
  if (picture != nullptr) {
    *picture = LoadWinImageRes(gRecs[index].picId);
    if (*picture == nullptr) return false;
  }
  return true;
}

void ReleasePreviewPicture(tb::PicHandle picture) {
  if (picture != nullptr) RestoreWinImageState(reinterpret_cast<tb::Handle>(picture));
}

// The caller gives the picture away in any case: without an owner it is killed here.
bool AddPreview(tb::WindowPtr owner, const PreviewValues& values, tb::PicHandle picture) {
  if (owner == nullptr || picture == nullptr) {
    if (picture != nullptr) tb::KillPicture(picture);
    return false;
  }
  return Keep(owner, values, picture);
}

int32_t FindPreview(tb::WindowPtr owner, int32_t key, int16_t story) {
  for (size_t i = 1; i < gRecs.size(); ++i) {
    const PreviewRec& r = gRecs[i];
    if (r.window == nullptr || r.window != owner || r.values.key != key) continue;
    // The story tells previews apart only under key 0; under another key the first match counts,
    // whatever its story.
    if (key == 0 && r.values.story != story) continue;
    return static_cast<int32_t>(i);
  }
  return 0;
}

int32_t PreviewCount() {
  return static_cast<int32_t>(std::count_if(gRecs.begin(), gRecs.end(), [](const PreviewRec& r) { return r.window != nullptr; }));
}

bool PreviewViewRect(int32_t index, const Box& view, tb::Rect* out) {
  if (!Used(index) || out == nullptr) return false;
  const PreviewValues& v = gRecs[index].values;
  const int16_t w = Width(v.picRect), h = Height(v.picRect);
  if (w < 1 || h < 1) return false;
  // Drawing units per picture pixel. Written as !(s > 0), the test below also refuses NaN.
  const double sx = (v.box.xMax - v.box.xMin) / w;
  const double sy = (v.box.yMax - v.box.yMin) / h;
  if (!(sx > 0) || !(sy > 0)) return false;
  // The drawing coordinates at the area's top left corner; y grows upward in the drawing but
  // downward in pixels. With picRect left 20, right 220, top 10, bottom 110 and a box of 0..400 by
  // 0..200, both scales are 2, x0 is -40 and y0 is 220. A view of x 100..200, y 50..100 then gives
  // left 70, right 120, top 60, bottom 85.
  const double x0 = v.box.xMin - v.picRect.left * sx;
  const double y0 = v.box.yMin + v.picRect.bottom * sy;
  tb::Rect r{RoundPixel((y0 - view.yMax) / sy), RoundPixel((view.xMin - x0) / sx), RoundPixel((y0 - view.yMin) / sy),
             RoundPixel((view.xMax - x0) / sx)};
  // A tiny view is widened to 6 pixels about its centre so that it stays visible: 70..72 becomes
  // 68..74.
  if (r.right - r.left < 5) {
    const int16_t c = static_cast<int16_t>((r.left + r.right) / 2);
    r.left = static_cast<int16_t>(c - 3);
    r.right = static_cast<int16_t>(c + 3);
  }
  if (r.bottom - r.top < 5) {
    const int16_t c = static_cast<int16_t>((r.top + r.bottom) / 2);
    r.top = static_cast<int16_t>(c - 3);
    r.bottom = static_cast<int16_t>(c + 3);
  }
  *out = r;
  return true;
}

void DrawPreviewInArea(int32_t index, const tb::Rect& area, const Box& view) {
  if (!Used(index)) return;
  const PreviewValues& v = gRecs[index].values;
  tb::RgnHandle saved = tb::NewRgn();
  if (saved != nullptr) tb::GetClip(saved);
  // The view may reach far beyond the preview, so drawing is confined to the area.
  tb::ClipRect(&area);
  EraseRectColour(&area, v.background);
  tb::PicHandle pic = LoadWinImageRes(gRecs[index].picId);
  if (pic != nullptr) {
    tb::Rect at = v.picRect;
    tb::OffsetRect(&at, area.left, area.top);
    tb::DrawPicture(pic, &at);
    RestoreWinImageState(reinterpret_cast<tb::Handle>(pic));
  }
  tb::Rect r{};
  if (PreviewViewRect(index, view, &r)) {
    tb::OffsetRect(&r, area.left, area.top);
    // The view rectangle, a second one 3 pixels outside it and a 2-pixel frame between them, in XOR so
    // that it shows on any picture.
    tb::PenNormal();
    // In XOR a pixel drawn twice vanishes, so the three frames must not overlap. With r.left at 70
    // the outer line is at 67, the 2-pixel frame covers 68 and 69, and the inner line is at 70.
    tb::PenMode(tb::patXor);
    tb::FrameRect(&r);
    tb::Rect outer = r;
    tb::InsetRect(&outer, -3, -3);
    tb::FrameRect(&outer);
    tb::Rect mid = r;
    tb::InsetRect(&mid, -2, -2);
    tb::PenSize(2, 2);
    tb::PenPat(&tb::qd.gray);
    tb::FrameRect(&mid);
    // Resets the XOR mode, pattern and size, which would otherwise spoil the frame the palette
    // draws round the area next.
    tb::PenNormal();
  }
  if (saved != nullptr) {
    tb::SetClip(saved);
    tb::DisposeRgn(saved);
  }
}
