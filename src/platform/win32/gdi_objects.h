// The records behind GDI handles, shared by the context and font modules of this layer.
#pragma once

#include "platform/win32/gdi_types.h"

namespace w32 {

constexpr int kGdiFont = 1;
constexpr int kGdiPen = 2;
constexpr int kGdiBrush = 3;

struct GdiObject {
  int kind;
  bool stock;
  COLORREF colour;  // pens and brushes
  int style;        // pens: PS_SOLID or PS_NULL; brushes: 1 for the null brush
  int width;        // pens
  LOGFONTA lf;      // fonts: as created
  int face;         // fonts: index of the matched face, -1 for none
};

// A new object of the kind, zeroed, registered as live.
GdiObject* NewGdiObject(int kind);
bool IsLiveGdiObject(const GdiObject* obj);

}  // namespace w32
