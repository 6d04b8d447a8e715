#include "addons/exchange_text_sinks.h"

#include <cstring>

#include "addons/dxf_collector.h"
#include "addons/dxf_exchange.h"

namespace {

DxfExportOptsRec gOpts{};

}  // namespace

DxfExportOptsRec& DxfExportOpts() { return gOpts; }

// One line of text: the drawers hand its start on the base line (alignment code 7, or 9 when a raised
// text follows on the same line), so the entity is left-justified on its base line.
void DxfPutText(const char* text, int16_t pen, Coord origin, int16_t font, double size, double width, double angle,
                uint8_t face, int16_t, int16_t) {
  PutDXFText(pen, font, text, nullptr, nullptr, 7, 0, origin, size, width, angle, 1.5707963267948966,
             (face & 2) != 0 ? 2 : 0);
}

// Labels and opening dimensions come here once the save made their blocks (it sets their export
// options then): their blocks are inserted.
void DxfPutLabel(int32_t labelIndex) { PutDXFLabelInsert(labelIndex); }
void DxfPutWinDim(int32_t winDimIndex) { PutDXFWinDimInsert(winDimIndex); }
// The symbol drawer's blocks hold the element's drawing as placed: the insert takes no transform.
int16_t DxfLibPartInsert(int16_t kind, int32_t ind) { return PutDXFLibPartInsert(ind, kind, nullptr); }

void ResetExchangeTextSinks() {
  gOpts = DxfExportOptsRec{};
}
