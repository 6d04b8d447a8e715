// The output of a rendered panorama (the strip left by render_pano.h, lying on its side: its width
// is the panorama's height, its rows the turn): a QuickTime-format movie whose frames are consecutive
// slices of the strip, with a second track marking the regions a movie add-on names (region_track.h),
// or one JPEG picture of the strip turned upright; then the movie add-on's finishing call, when one
// is loaded.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"
#include "render/region_track.h"

// One hot link of a panorama node (40 bytes, handed to a movie add-on; little-endian): the link
// from node `from` to node `to` (1-based), its direction from the node's viewpoint in degrees
// relative to the node's view direction, the viewpoint, the link point and the mean height of the
// two viewpoints.
struct HotLinkEntry {
  int32_t from;
  int32_t to;
  double direction;
  float eye[3];
  float link[2];
  float height;
};
static_assert(sizeof(HotLinkEntry) == 40);

// The calls of the movie add-on a panorama's output makes (entries 5 and 4 of its table). Without
// an add-on (the defaults) no regions are asked for and nothing finishes the file.
struct PanoAddOnCalls {
  // The add-on's regions of a node: 0 with *count regions in *regions (a block the output disposes
  // with DisposePtr), negative to refuse.
  int16_t (*regions)(int32_t linkCount, const HotLinkEntry* links, float value, int32_t node, int16_t width,
                     int16_t height, int16_t* count, RegionRect** regions);
  // Finishing the written file: trackCount 2 with a region track; 0 or an error.
  int16_t (*finish)(int16_t file, const char* name, int16_t trackCount, int16_t width, int16_t height, int16_t value,
                    int16_t frameCount, int16_t viewWidth, int16_t viewHeight, int16_t angle, int16_t regionCount,
                    const RegionRect* regions);
};
void SetPanoAddOnCalls(const PanoAddOnCalls* calls);  // nil: no add-on

// The hot spots of a node's movie when no movie add-on names them: one region per hot link, a 15
// degree stretch of the turn about the link's direction (rows of the lying strip; the direction
// relative to the view, anticlockwise positive, so row height / 2 looks along the view) and the
// middle quarter of the panorama's height, coloured by the node the link leads to.
std::vector<RegionRect> PanoLinkRegions(const HotLinkEntry* links, int32_t count, int16_t width, int16_t height);

// What a panorama's output is given besides the strip.
struct PanoOutputArgs {
  int16_t width = 0, height = 0;  // the strip: width the panorama's height, height the turn
  int16_t value = 1;              // passed on unchanged
  int16_t frameCount = 24;
  int16_t viewWidth = 0, viewHeight = 0;
  int16_t file = 0;  // an open-for-writing file reference (safe save), 0 none
  int32_t node = 0;
  const HotLinkEntry* links = nullptr;
  int32_t linkCount = 0;
  float fvalue = 45.0f;
  const char* name = nullptr;
  int32_t* out = nullptr;
};

// The vertical half angle of the current panorama view in whole degrees.
int16_t PanoHalfAngle();

// Mode 1: the strip movie (when a file or an out value is given); mode 2: the upright JPEG picture
// (when a file is given); other modes nothing. A negative result in is returned unchanged; no strip
// gives -1111.
int16_t WritePanoramaOutput(int16_t mode, const PanoOutputArgs& args, int16_t resultIn);
int16_t WriteAddOnOutput(int16_t mode, tb::PixMapHandle strip, const PanoOutputArgs& args, int16_t angle);
// The strip movie: frames of height / frameCount rows (at least 1 frame; a frame height below 1
// gives -1111), the add-on's regions (without an add-on the hot links' regions) snapped to 4 pixels
// as a second track. 0 or the error.
int16_t WriteStripMovie(tb::PixMapHandle strip, const PanoOutputArgs& args, int16_t angle);
// The strip turned upright (three quarter turns) as a JPEG picture into the file. 0 or the error.
int16_t WriteAddOnPicture(tb::PixMapHandle strip, const PanoOutputArgs& args, int16_t angle);
// The upright picture of the strip as a new bitmap picture (nil when it cannot be made).
tb::PicHandle UprightPanoramaPicture(tb::PixMapHandle strip, int16_t width, int16_t height);
// After the output: the picture shown in the render window (-1111 when that fails, else the run's
// result), the render settings' auxFlag put back.
int16_t EndPanoramaRender(int16_t width, int16_t height, int16_t result);
