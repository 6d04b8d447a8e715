// The host side of the rendering add-ons: the procedure records a picture or movie add-on fills, the
// rendering model table handed to it, and the calls the program makes into a loaded add-on. A movie
// add-on stays loaded from StartMovieAddOn to StopMovieAddOn; its entries 4 to 7 are called between.
#pragma once

#include <cstdint>

#include "murvidax_addon.h"
#include "platform/toolbox/quickdraw_types.h"
#include "render/movie_addon_access.h"

// What the add-on manager hands over after loading a rendering add-on: its two table entry points
// and a value given by the caller.
struct RenderAddOnLink {
  int16_t (*getExported)(void* exported);
  int16_t (*setImported)(const void* imported);
  int32_t user;
};


// Asks the linked add-on for its procedures (the movie or the picture record) and hands it the
// rendering model table. 0, or -1111 when the link lacks an entry point or the add-on refuses.
int16_t SetRenderAddOnTable(bool movie);
// The table as built for a hand-over (null slots for services not offered): the model's arrays and
// counts, the bodies' attributes, the vertices of polygon edges (the add-on's ranges checked against
// the arrays), its lists' counts, a material's texture, copies of the view state and the settings,
// the shadows' state, the view-space arrays, the model's limits, points through a projection record
// and the engine's services (slots 78-82); the add-on
// manager's slots (its model interface, 83-101, and the material colour, 37) through the procedure
// it sets at start-up.
void FillRenderModelTable(RenderModelTable* table);
using RenderTableSlotsProc = void (*)(RenderModelTable* table);
void SetRenderTableSlots(RenderTableSlotsProc fill);

// A movie add-on: the link kept, the table handed over, then entry 0 with 0; its result.
int16_t StartMovieAddOn(const RenderAddOnLink& link);
// Forgets the movie add-on's link and procedures (the manager frees the library afterwards); 0.
int16_t StopMovieAddOn(int16_t value);
// Whether a movie add-on is started.
bool MovieAddOnStarted();
// Entries 4 to 7 with their arguments unchanged; -1111 without a started add-on or entry.
int16_t CallMovieAddOn4(const char* path, const char* name, int16_t trackCount, int16_t width, int16_t height,
                        int16_t value, int16_t frameCount, int16_t viewWidth, int16_t viewHeight, int16_t angle,
                        int16_t regionCount, const MXRegionRect* regions);
// Entry 5: the regions are checked on return: a count outside 0..32767 or regions missing for a
// positive count give -1111 (a returned block is disposed first).
int16_t CallMovieAddOn5(int32_t linkCount, const MXHotLink* links, float value, int32_t node, int16_t width,
                        int16_t height, int16_t* count, MXRegionRect** regions);
int16_t CallMovieAddOn6(const char* folder, const char* scenePath, int32_t nodeCount, int32_t linkCount,
                        const MXHotLink* links, int16_t width, int16_t height, int16_t frameCount, int16_t viewWidth,
                        int16_t viewHeight, float angle, float viewAngle, int16_t flag, int16_t value);
int16_t CallMovieAddOn7(const char* path, const char* name, const char* tempName, double low, double high,
                        double azimuth, double elevation, int16_t rows, int16_t columns, int16_t value, int16_t width,
                        int16_t height, int16_t depth);

// A picture add-on's run: Begin with the link's value, Render with the target and the map (in:
// *pixMap, a map the host made, or nil; out: the add-on's answer) when Begin gave 0, End always (with
// the result so far; its answer replaces a zero result). The add-on makes maps only through its
// table's slot 81; a map it hands back is taken only when the host made it in this run, its head is
// as made and its size the asked one, else the run gives -1111. The taken map goes to *picture (the
// caller disposes it with DisposePixMap32); every other map made in the run is disposed. With
// keepGiven the given map stays the caller's whatever happens (its head put back, never disposed
// here); it comes back through *picture when the add-on handed it back sound. The result.
int16_t RenderWithAddOn(const RenderAddOnLink& link, void* target, int16_t width, int16_t height,
                        tb::PixMapHandle given = nullptr, tb::PixMapHandle* picture = nullptr, bool keepGiven = false);
// The picture command's run of a picture add-on at the picture size of the rendering settings.
// Direct: the picture output is opened for the current view as the built-in engine opens it (the
// sky and ground or the background picture in the whole picture's band, the render window), and the
// add-on paints over that band, handed with the render window. Otherwise a picture window of that
// size is handed over and the add-on may hand back a map of its own (made through slot 81). During
// the run the view state's image rectangle is the picture's (put back after) and its transform the
// current view's. The picture shown, the textures released, sound 5 played. -1111 for a size out of
// 1..4095, an output, background, window or texture that cannot be had (reported: 7/100, status
// message 60, 7/120, 7/110; the add-on is not called) or a refused answer; the add-on's own code
// otherwise.
int16_t AddOnRenderPicture(const RenderAddOnLink& link, bool direct);
// The panorama of a picture add-on: the refusals first, before the add-on is called (the model's
// projection failed while it holds polygons, a view that is neither perspective nor panorama, a
// turn shorter than 80 pixels or a strip the picture maps cannot hold: -1111); then the table
// handed over and AddOnRenderPanorama run. width (out) the panorama's height, height (in) the wanted
// height and (out) the turn's length, as RenderPanorama gives them; unit the multiple a quarter of
// the turn is made of.
int16_t RenderPanoramaWithAddOn(const RenderAddOnLink& link, int16_t* width, int16_t* height, int16_t unit);
// The add-on's panorama run for a strip of panoHeight x length pixels (the strip lying on its side:
// each row of the render band is one column of the panorama): the band opened over the sky colour,
// Begin, one RenderFace with all arguments 0 when shadows are due, then RenderFace for each quarter
// of the turn (rows first..last of the band) with the 3D view's camera turned to that quarter, End.
// The camera is put back afterwards; the band stays with the output for EndPanoramaRender. Every
// face must leave the band's head as made and hand back the band itself, else -1111. The result.
int16_t AddOnRenderPanorama(int16_t panoHeight, int16_t length);

// A map made for the running picture add-on (slot 81): nil outside a run, past 8 maps, or for a size
// NewPixMap32 refuses.
tb::PixMapHandle NewAddOnPixBuf(int16_t width, int16_t height, int16_t rowBytes, int16_t resolution);
// Disposes a map made by NewAddOnPixBuf in this run (slot 82); any other pointer is left alone.
void DisposeAddOnPixBuf(tb::PixMapHandle map);

// The shadow pass with an add-on's visibility step: the hook is set for the pass and cleared after.
int16_t CalcShadowsWithHook(int16_t lights, int16_t selectModel, MXShadowHookProc hook);
// Calls the set hook; -1111 outside CalcShadowsWithHook.
int16_t CallShadowHook(int32_t a, int32_t b, int32_t c);
// Copies the rectangle (top, left, bottom, right) of the pixel map into the port's image (source
// copy, no mask); the current port is put back.
void CopyPixMapToPort(void* port, void* pixMap, const int16_t rect[4]);
