#include "platform/toolbox/pictures.h"

#include <cstring>

#include "platform/emulation/dib_pictures.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/resources.h"

namespace tb {

PicHandle GetPicture(int16_t picID) { return reinterpret_cast<PicHandle>(GetResource(FourCC("PICT"), picID)); }

bool DrawPictureChecked(PicHandle myPicture, const Rect* dstRect) {
  auto h = reinterpret_cast<Handle>(myPicture);
  if (h == nullptr || *h == nullptr || dstRect == nullptr || !emu::IsDIBPictValid(h)) return false;
  const SignedByte state = HGetState(h);
  HLock(h);
  const bool drawn = emu::DrawPackedDIB(*h + emu::kPictHeaderSize, GetHandleSize(h) - emu::kPictHeaderSize, dstRect);
  HSetState(h, state);
  return drawn;
}

void DrawPicture(PicHandle myPicture, const Rect* dstRect) { DrawPictureChecked(myPicture, dstRect); }

void KillPicture(PicHandle myPicture) {
  auto h = reinterpret_cast<Handle>(myPicture);
  if (h == nullptr) return;
  if ((HGetState(h) & kHandleResourceBit) != 0) {
    ReleaseResource(h);
  } else {
    DisposeHandle(h);
  }
}

}  // namespace tb
