/*
 * Computes the pixel frame of a picture from the enhanced metafile it holds, and narrows doubles
 * to 16 bits for it. The picture is written only after its size, the metafile's signature and the
 * screen's measures have passed.
 */
#include "platform/emulation/meta_pictures.h"

#include <cmath>
#include <cstring>

#include "platform/emulation/window_limits.h"
#include "platform/toolbox/memory.h"
#include "platform/win32/gdi_dc.h"
#include "platform/win32/metafiles.h"

namespace emu {

int16_t DoubleToShort(double v) {
  // Clamped as 32 bits before the cast, so 40000.0 gives 32767 instead of wrapping to a negative
  // number.
  const int32_t l = DoubleToLong(v);
  return static_cast<int16_t>(l < -32768 ? -32768 : l > 32767 ? 32767 : l);
}

bool GetMetaFilePicFrame(tb::Handle pict) {
  constexpr int32_t kMetaDataOffset = 24;
  if (pict == nullptr || *pict == nullptr ||
      tb::GetHandleSize(pict) < kMetaDataOffset + static_cast<int32_t>(sizeof(w32::ENHMETAHEADER))) {
    return false;
  }
  w32::ENHMETAHEADER h;
  std::memcpy(&h, *pict + kMetaDataOffset, sizeof h);
  if (h.iType != w32::EMR_HEADER || h.dSignature != w32::ENHMETA_SIGNATURE) return false;
  w32::HDC dc = w32::GetScreenDC();
  const double horzRes = w32::GetDeviceCaps(dc, w32::HORZRES), vertRes = w32::GetDeviceCaps(dc, w32::VERTRES);
  const double horzSize = w32::GetDeviceCaps(dc, w32::HORZSIZE), vertSize = w32::GetDeviceCaps(dc, w32::VERTSIZE);
  if (horzRes <= 0 || vertRes <= 0 || horzSize <= 0 || vertSize <= 0) return false;
  // Pixels per hundredth of a millimetre: 1920 pixels over 480 mm give 0.04, so a frame edge at
  // 10000 (100 mm) lands on pixel 400.
  const double kx = horzRes / horzSize * 0.01, ky = vertRes / vertSize * 0.01;
  const int16_t frame[4] = {DoubleToShort(h.rclFrame.top * ky), DoubleToShort(h.rclFrame.left * kx),
                            DoubleToShort(h.rclFrame.bottom * ky), DoubleToShort(h.rclFrame.right * kx)};
  std::memcpy(*pict + 4, frame, sizeof frame);
  return true;
}

}  // namespace emu
