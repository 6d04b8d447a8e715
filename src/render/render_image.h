// The reading side of the render image file (render_output.h): the last rendered picture drawn into
// a window from the file, whole or part by part, and shown again after a plan is opened or the
// rendering settings were applied with the settings dialog's "show the last picture" item.
#pragma once

#include <cstdint>

#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

struct RenderImageHeader;

// Reads rowCount rows from firstRow of the open file into the map from its base; *byteCount becomes
// rowCount x the map's row bytes. Rows of another length are cut or their tails zeroed. The file is
// closed in any case; -1111 for a bad header or no map, else the first read error.
int16_t ReadImageRows(tb::PixMapHandle map, int64_t* byteCount, int16_t ref, const RenderImageHeader& header,
                      int32_t firstRow, int32_t rowCount);
// The image file into the map: part 0 all rows (the peak measured into *peak, the palette rebuilt),
// part p of parts the p-th slice of height / parts rows (the last takes the rest) tone-mapped with
// *peak as it is. The file's exposure word and clip colour. -1111 for a missing or bad file.
int16_t ReadRenderImage(tb::PixMapHandle map, int16_t part, int16_t parts, int16_t* peak, bool bkgAlpha);
// The largest level of the image file's rows under its own exposure word (255 when none is found).
int16_t MeasureRenderImagePeak();
// Shows the last rendered picture again (always 0; quiet when there is no image file).
int16_t ReopenRenderImage();
// The same with the current exposure word and clip colour, in the rendering's own window when it
// is still open.
void ShowLastRenderImage();
tb::WindowPtr ReopenRenderWindow(bool reuse, int16_t width, int16_t height);
