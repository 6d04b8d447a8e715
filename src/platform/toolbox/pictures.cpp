/*
 * Draws, measures and frees pictures held in relocatable handles, picking one of two paths by the
 * header's kind field. A handle with room for the header and the metafile kind goes to the
 * metafile player; anything else is treated as a bitmap picture and left to the emulation layer.
 * Drawing and measuring repeat the same data offset check, so a change to one belongs in the
 * other.
 */
#include "platform/toolbox/pictures.h"

#include <cstring>

#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/quickdraw_draw.h"
#include "platform/toolbox/resources.h"

namespace tb {

PicHandle GetPicture(int16_t picID) { return reinterpret_cast<PicHandle>(GetResource(FourCC("PICT"), picID)); }

bool DrawPictureChecked(PicHandle myPicture, const Rect* dstRect) {
  auto h = reinterpret_cast<Handle>(myPicture);
  if (h == nullptr || *h == nullptr || dstRect == nullptr) return false;
  const Size size = GetHandleSize(h);
  if (size >= static_cast<Size>(sizeof(Picture)) && (*myPicture)->kind == kMetaPictKind) {
    // The metafile starts at the header's data offset, which must lie inside the handle.
    const int32_t offset = (*myPicture)->dataOffset;
    if (offset < static_cast<int32_t>(sizeof(Picture)) || offset >= size) return false;
    const Rect frame = (*myPicture)->picFrame;
    const SignedByte state = HGetState(h);
    // The player gets a raw pointer into the block, so the handle stays locked while it runs.
    // Putting the earlier state back, instead of simply unlocking, keeps a lock the caller already
    // held.
    HLock(h);
    const bool drawn = qdraw::PlayMetaPicture(reinterpret_cast<const uint8_t*>(*h) + offset, size - offset, frame, *dstRect);
    HSetState(h, state);
    return drawn;
  }
  if (!emu::IsDIBPictValid(h)) return false;
  const SignedByte state = HGetState(h);
  HLock(h);
  const bool whole = ((*myPicture)->flags & kPictMarkedFlag) != 0;
  const void* dib = *h + emu::kPictHeaderSize;
  const int64_t available = GetHandleSize(h) - emu::kPictHeaderSize;
  const bool drawn = whole ? emu::DrawPackedDIBWhole(dib, available, dstRect) : emu::DrawPackedDIB(dib, available, dstRect);
  HSetState(h, state);
  return drawn;
}

void DrawPicture(PicHandle myPicture, const Rect* dstRect) { DrawPictureChecked(myPicture, dstRect); }

bool GetPictureFrame(PicHandle myPicture, Rect* frame) {
  auto h = reinterpret_cast<Handle>(myPicture);
  if (h == nullptr || *h == nullptr || frame == nullptr) return false;
  const Size size = GetHandleSize(h);
  if (size >= static_cast<Size>(sizeof(Picture)) && (*myPicture)->kind == kMetaPictKind) {
    const int32_t offset = (*myPicture)->dataOffset;
    const Rect r = (*myPicture)->picFrame;
    // An empty frame is refused along with a bad offset: left 10 and right 10 gives false, with
    // *frame left untouched.
    if (offset < static_cast<int32_t>(sizeof(Picture)) || offset >= size || r.right <= r.left || r.bottom <= r.top) {
      return false;
    }
    *frame = r;
    return true;
  }
  return emu::GetDIBPictFrame(h, frame);
}

void KillPicture(PicHandle myPicture) {
  auto h = reinterpret_cast<Handle>(myPicture);
  if (h == nullptr) return;
  // A resource handle belongs to the Resource Manager; disposing of it directly would leave the
  // resource map pointing at freed memory.
  if ((HGetState(h) & kHandleResourceBit) != 0) {
    ReleaseResource(h);
  } else {
    DisposeHandle(h);
  }
}

}  // namespace tb
