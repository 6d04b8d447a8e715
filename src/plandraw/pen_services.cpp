#include "plandraw/pen_services.h"

#include <cstring>

#include "attributes/attr_store.h"
#include "platform/toolbox/quickdraw.h"

namespace {

constexpr int kPenColourOffset = 52;
int16_t gCurPen = 0;
bool gPictureCapture = false;

}  // namespace

void PenXorGray() {
  tb::PenMode(tb::patXor);
  tb::PenPat(&tb::qd.gray);
}

void PenPatWhite() { tb::PenPat(&tb::qd.white); }
void PenPatBlack() { tb::PenPat(&tb::qd.black); }

void SetPenFore(int16_t pen) {
  if (pen < 1) return;
  gCurPen = pen;
  const char* rec = pen <= 99 ? GetAttrRecQuick(kAttrPen, pen) : nullptr;
  if (rec == nullptr) {
    tb::ForeColor(tb::blackColor);
    return;
  }
  tb::RGBColor c;
  std::memcpy(&c, rec + kPenColourOffset, sizeof c);
  tb::RGBForeColor(&c);
}

int16_t GetCurPenFore() { return gCurPen; }

bool IsPictureCapture() { return gPictureCapture; }
void SetPictureCapture(bool on) { gPictureCapture = on; }

void ResetPenServices() {
  gCurPen = 0;
  gPictureCapture = false;
}
