// A sample picture add-on (a picture renderer, direct): Render fills the map the
// host hands it, the left half one colour and the right half another, and hands it back. Built with
// MX_SAMPLE_PICTURE_FORGED it hands back a head of its own instead (its own pixels filled the same
// way, the asked size);
// with MX_SAMPLE_PICTURE_WIDE a map it made through slot 81 one pixel wider than asked; with
// MX_SAMPLE_PICTURE_HALF it paints only the left half of the map and leaves the rest as handed over;
// with MX_SAMPLE_PICTURE_MODEL it reads the model through the rendering table and paints the left
// half in the colour of the first body's material, the right half grey at ten levels a body (the
// body selected through the model interface, refused when it has no polygons).
// Asked for a panorama (user value 4), RenderFace paints the band rows of each face (the columns
// of the lying strip) in that face's colour: red, green, blue, yellow in the order of the faces.
#include <cstdint>
#include <cstring>

#include "murvidax_addon.h"

namespace {

const RenderModelTable* gTable = nullptr;

// The two halves' colours (red, green, blue).
constexpr uint8_t kLeft[3] = {200, 30, 40};
constexpr uint8_t kRight[3] = {30, 60, 200};

[[maybe_unused]] void FillHalves(MXPixBufHead* head) {
  const int32_t width = head->right - head->left, height = head->bottom - head->top;
  const int32_t rowBytes = head->rowBytes & 0x3fff;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = head->base + static_cast<intptr_t>(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
#ifdef MX_SAMPLE_PICTURE_HALF
      if (x >= width / 2) break;
#endif
      const uint8_t* c = x < width / 2 ? kLeft : kRight;
      row[x * 4] = 0;
      std::memcpy(row + x * 4 + 1, c, 3);
    }
  }
}

#ifdef MX_SAMPLE_PICTURE_FORGED
constexpr int32_t kOwnBytes = 1024 * 1024 * 4;
uint8_t gOwnPixels[kOwnBytes];
MXPixBufHead gOwnHead;
MXPixBufHead* gOwnHeadPtr = &gOwnHead;
#endif

int16_t gFace = 0;

int16_t Begin(int32_t user) {
  gFace = 0;
  return user == 1 || user == 2 || user == 4 ? 0 : -1111;  // a picture, an animation frame, a panorama
}

// The colours of the four panorama faces.
constexpr uint8_t kFaces[4][3] = {{220, 20, 20}, {20, 200, 20}, {20, 20, 220}, {230, 220, 20}};

int16_t RenderFace(void*, void** pixMap, int16_t height, int16_t width, int16_t first, int16_t last, double) {
  if (height == 0 && width == 0) return 0;  // the shadow call before the faces
  if (pixMap == nullptr || *pixMap == nullptr || gFace > 3) return -1111;
  MXPixBufHead* head = *static_cast<MXPixBuf>(*pixMap);
  const int32_t columns = head->right - head->left, rows = head->bottom - head->top;
  const int32_t rowBytes = head->rowBytes & 0x3fff;
  if (columns != height || rows != width || first < 0 || last >= rows || first > last) return -1111;
  const uint8_t* c = kFaces[gFace++];
  for (int32_t y = first; y <= last; ++y) {
    uint8_t* row = head->base + static_cast<intptr_t>(y) * rowBytes;
    for (int32_t x = 0; x < columns; ++x) {
      row[x * 4] = 0;
      std::memcpy(row + x * 4 + 1, c, 3);
    }
  }
  return 0;
}

int16_t Render(void*, void** pixMap) {
  if (pixMap == nullptr || *pixMap == nullptr) return -1111;
  MXPixBuf given = static_cast<MXPixBuf>(*pixMap);
  MXPixBufHead* head = *given;
#if defined(MX_SAMPLE_PICTURE_FORGED)
  // Its own pixels filled as the real picture would be: a host that took the head would show them.
  gOwnHead = *head;
  gOwnHead.base = gOwnPixels;
  const int32_t width = head->right - head->left, height = head->bottom - head->top;
  gOwnHead.rowBytes = static_cast<int16_t>((width * 4) | 0x8000);
  if (width * 4 <= 0x3fff && int64_t{width} * 4 * height <= kOwnBytes) FillHalves(&gOwnHead);
  *pixMap = &gOwnHeadPtr;
  return 0;
#elif defined(MX_SAMPLE_PICTURE_WIDE)
  if (gTable == nullptr || gTable->slots[MX_RENDER_SLOT_NEW_PIXBUF] == nullptr) return -1111;
  auto make = reinterpret_cast<MXNewPixBufProc>(gTable->slots[MX_RENDER_SLOT_NEW_PIXBUF]);
  const int16_t width = static_cast<int16_t>(head->right - head->left + 1);
  MXPixBuf wide = make(width, static_cast<int16_t>(head->bottom - head->top), static_cast<int16_t>(width * 4), 72);
  if (wide == nullptr) return -1111;
  FillHalves(*wide);
  *pixMap = wide;
  return 0;
#elif defined(MX_SAMPLE_PICTURE_MODEL)
  if (gTable == nullptr) return -1111;
  const int slots[] = {MX_RENDER_SLOT_GET_BODY, MX_RENDER_SLOT_BODY_NUM, MX_RENDER_SLOT_MAT_COLOUR,
                       MX_RENDER_SLOT_SELECT_BODY};
  for (int slot : slots) {
    if (gTable->slots[slot] == nullptr) return -1111;
  }
  const int32_t bodies = reinterpret_cast<MXModelCountProc>(gTable->slots[MX_RENDER_SLOT_BODY_NUM])();
  const MXModelBody* body =
      static_cast<const MXModelBody*>(reinterpret_cast<MXModelItemProc>(gTable->slots[MX_RENDER_SLOT_GET_BODY])(nullptr, 1));
  ApiBody counts;
  if (reinterpret_cast<MXSelectBodyProc>(gTable->slots[MX_RENDER_SLOT_SELECT_BODY])(1, &counts) != 0 || counts.pgons < 1)
    return -1111;
  uint16_t rgb[3] = {0, 0, 0};
  if (reinterpret_cast<MXMatColourProc>(gTable->slots[MX_RENDER_SLOT_MAT_COLOUR])(body->material, rgb) != 0) return -1111;
  const uint8_t left[3] = {static_cast<uint8_t>(rgb[0] >> 8), static_cast<uint8_t>(rgb[1] >> 8),
                           static_cast<uint8_t>(rgb[2] >> 8)};
  const uint8_t level = static_cast<uint8_t>(bodies * 10 > 255 ? 255 : bodies * 10);
  const int32_t width = head->right - head->left, height = head->bottom - head->top;
  const int32_t rowBytes = head->rowBytes & 0x3fff;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = head->base + static_cast<intptr_t>(y) * rowBytes;
    for (int32_t x = 0; x < width; ++x) {
      row[x * 4] = 0;
      if (x < width / 2) std::memcpy(row + x * 4 + 1, left, 3);
      else std::memset(row + x * 4 + 1, level, 3);
    }
  }
  return 0;
#else
  FillHalves(head);
  return 0;
#endif
}

int16_t End(int16_t result) { return result; }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int16_t SetMXEnvAddrs(const AddOnEnvRec* env) { return env != nullptr ? 0 : -1; }

__attribute__((visibility("default"))) int16_t GetExportedFuncAddrs(void* exported) {
  if (exported == nullptr) return -1111;
  PictAddOnProcs* p = static_cast<PictAddOnProcs*>(exported);
  p->Begin = Begin;
  p->Render = Render;
  p->RenderFace = RenderFace;
  p->End = End;
  return 0;
}

__attribute__((visibility("default"))) int16_t SetImportedFuncAddrs(const void* imported) {
  gTable = static_cast<const RenderModelTable*>(imported);
  return 0;
}

}  // extern "C"
