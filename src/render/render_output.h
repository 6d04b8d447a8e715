// The output side of the photo-renderer: the picture window, the band of picture rows being rendered
// (a 32-bit pixel map in the pixel code of render_pixels.h), and the image file in the temporary
// folder that holds the whole picture when it is larger than the band. Finished rows are copied to
// the window as they come; at the end the picture is tone-mapped and drawn into the window.
//
// The band's bounds top is the first picture row it holds and its bounds bottom one past the last;
// a pixel of picture row y, column x lies at (y - top) x rowBytes + 4 x x.
//
// The image file (item 5 of the temporary names), in this machine's byte order: a 22-byte header
// (version 3, width, height, band rows, completed rows, row bytes, 0, exposure word, clip colour),
// then height rows of row bytes, top row first. It stays after the picture so that the last picture
// can be shown again.
#pragma once

#include <vector>

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/files.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"
#include "platform/toolbox/windows.h"

struct RenderOutState {
  tb::WindowPtr renderWin = nullptr;
  tb::PixMapHandle renderBand = nullptr;
  int16_t bandRows = 0;
  int16_t nextBandRow = 0;  // the last row of the current band
  uint8_t bandWritten = 0;  // a sample was written since the last shown row
  uint8_t bandDirty = 0;    // the band holds rows not yet in the image file
  uint8_t shadowViewPass = 0;
  tb::Rect rowRect{};       // the last completed row
  int16_t imageRef = 0;     // the image file's reference; 0 none
  int16_t width = 0;        // the picture being rendered
  int16_t height = 0;
  // The picture is a panorama strip lying on its side (its rows the directions of the turn, its
  // columns the height top first): the background picture is laid upright around the whole turn.
  bool lyingStrip = false;
};
RenderOutState& RenderOut();

constexpr int16_t kRenderImageItem = 5;
constexpr int16_t kRenderImageVersion = 3;
constexpr int32_t kRenderImageHeaderSize = 22;

struct RenderImageHeader {
  int16_t version;
  int16_t width;
  int16_t height;
  int16_t bandRows;
  int16_t completed;  // rows written back: the first row of the band in memory
  int16_t rowBytes;
  int16_t zero;
  int16_t exposure;
  uint16_t clip[3];
};
static_assert(sizeof(RenderImageHeader) == kRenderImageHeaderSize && offsetof(RenderImageHeader, completed) == 8 &&
              offsetof(RenderImageHeader, rowBytes) == 10 && offsetof(RenderImageHeader, exposure) == 14 &&
              offsetof(RenderImageHeader, clip) == 16);
// A header that may drive a read: version 3, sides 1..32767, row bytes width x 4, band rows and
// completed rows within the height, and a file of at least 22 + height x row bytes bytes.
bool IsRenderImageHeaderSound(const RenderImageHeader& h, int64_t fileLength);

// Rows of the band for a width x height picture from the free memory: with auxFlag the whole height
// when height x row bytes x 2 is below the free memory (else 0); otherwise 1 MB of rows above 3 MB
// free, 2 rows at 1 MB or less, 128 KB of rows between; at least 1 and at most the height.
int16_t BandRows(int32_t width, int32_t height);
// A band pixel map of width x rows pixels whose bounds start at picture row top (nil when it cannot
// be made).
tb::PixMapHandle NewRenderBand(int16_t width, int16_t rows, int16_t top, int16_t resolution);

// The image file: created afresh in the temporary folder with the header (0 completed rows) and all
// height rows of the map (width x 4 bytes of each). Status 53 reported and -1111 on failure.
int16_t CreateRenderImage(int16_t width, int16_t bandRows, int16_t height, int16_t exposure, tb::PixMapHandle map);
// Rows firstRow.. of the image file from the map's first rows (width x 4 bytes of each).
int16_t WriteImageRows(int32_t firstRow, int32_t rows, tb::PixMapHandle map);
void DeleteRenderImage();
// Frees the file's reference (the file stays), except while auxFlag is set.
void FreeRenderImageRef();
// The temporary folder's image file, found by name (0 when there is none).
int16_t FindRenderImageRef(int16_t* ref);
// Moves the band through the image file: writes the rows of the band not yet written (unless reset),
// then reads the next band's rows (unless noRead). The first failure's result.
int16_t PageBand(bool reset, bool noRead);

void ResetRowRect(int16_t width);
// The end of sample row s: with oversample o, every o-th sample row completes pixel row s / o, whose
// samples are averaged into the band and copied to the window; the band pages on at its last row.
int16_t EndSampleRow(int32_t sampleRow, int32_t lastColumn, bool keepBand);
int16_t EndSampleRows(int32_t sampleRow, int32_t lastColumn, int32_t extraRows, bool keepBand);

// ---- The window and the picture ----
int16_t InitRenderPassFlags();
// The background of a width x height picture of the current view: plain (one colour, the sky's when
// the view looks at the sky, else the ground's) when no horizon crosses it, else the horizon line
// a x + b y + c = 0 in picture coordinates, the sky where it is positive. Sets the engine's pixel
// mapping for that size.
void CalcRenderMapping(bool* plain, uint16_t plainColour[3], double* a, double* b, double* c, int16_t width,
                       int16_t height);
int16_t OpenRenderWindow(int16_t width, int16_t height);
// Opens the window and the band over a plain colour or the sky and ground split along the line
// a x + b y + c = 0 (sky where it is positive). The band's byte size, or a negative code.
int32_t OpenRenderOutput(int16_t exposure, bool plain, const uint16_t plainColour[3], double a, double b, double c,
                         int16_t width, int16_t height, bool* bkgFailed);
// OpenRenderOutput without the window: the band and the image file holding the background, written
// band by band (each band shown in the window, when there is one, as it is written).
int32_t OpenRenderBands(int16_t exposure, bool plain, const uint16_t plainColour[3], double a, double b, double c,
                        int16_t width, int16_t height, bool* bkgFailed);
// OpenRenderOutput with its failures reported: 7/100 for a negative result, status message 60 for a
// background picture that could not be drawn (told through bkgFailed when given). Always 0.
int16_t OpenRenderPicture(bool plain, const uint16_t plainColour[3], double a, double b, double c, int16_t width,
                          int16_t height, int32_t* result, bool* bkgFailed = nullptr);
int16_t RenderEmptyPicture(bool plain, const uint16_t plainColour[3], double a, double b, double c, int16_t width,
                           int16_t height, int32_t* result);
tb::PixMapHandle TakeRenderPicture(int16_t result);
int16_t ShowRenderPicture(int16_t width, int16_t height, tb::PixMapHandle band);
int16_t ShowRenderResult(tb::PixMapHandle band, int16_t width, int16_t height, bool bkgAlpha);
void ShowRenderBand(int16_t width, int16_t height, tb::PixMapHandle band);
void CopyBandToWindow(tb::PixMapHandle band, const tb::Rect* rect);
void ShowRenderWindow();
// ---- The background picture, the region and the add-ons' windows ----
// A picture file of any known kind (recognised from its first bytes); -1111 when it cannot be read.
int16_t ReadPictureSpec(const tb::FSSpec* spec, tb::PicHandle* picture);
// The render settings' background picture drawn into the current port, fitted into the rectangle with
// its own proportions; -1111 when it cannot be read or drawn. With target (the 32-bit map the port
// draws into) a picture whose file has an alpha channel is laid over what the map held by its
// alpha: its clear pixels keep the colours under them.
int16_t DrawBackgroundPicture(const tb::Rect* rect, tb::PixMapHandle target = nullptr);
// The picture drawn into the map's rectangle dst laid over the map's earlier pixels under (the
// rectangle's rows inside the map, 4 bytes a pixel, dst's width a row) by the alpha plane (dst's
// width x height, 255 opaque): each colour byte becomes (a x picture + (255 - a) x under) / 255.
void MixPictureOverUnder(tb::PixMapHandle target, const tb::Rect& dst, const std::vector<uint8_t>& under,
                         const std::vector<uint8_t>& alpha);
// The model's background texture (texture 1) into a map of exactly its size; -1111 otherwise.
int16_t CopyBackgroundTexture(tb::PixMapHandle map);
// The rendered rows and columns from a rectangle of the image plane (xMin, yMin, xMax, yMax).
void SetRenderRegion(const double modelRect[4]);
tb::WindowPtr OpenAddOnWindow(int16_t width, int16_t height, const char* title);
// Draws a rendering add-on's picture (a 32-bit map, its size from its bounds) into the window and
// disposes of it. 0.
int16_t ShowAddOnResult(tb::WindowPtr window, tb::PixMapHandle map);

// Forgets the band (disposing it).
void DisposeRenderBand();
