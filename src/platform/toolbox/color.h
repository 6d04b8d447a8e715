// Color QuickDraw: the port's colours, colour tables and graphics devices.
//
// A port keeps its colours as RGB (rgbFgColor, rgbBkColor); they are matched to pixel values of the
// pixel map drawn into at drawing time, so the same port draws correctly into maps of any depth.
// Color2Index and Index2Color answer for the current device: a pixel value for a direct device, the
// closest colour-table entry for an indexed one. The main device is the screen's framebuffer (see
// platform/backend/framebuffer.h); it heads the device list and is made on first use.
#pragma once

#include "platform/toolbox/quickdraw_types.h"

namespace tb {

void ForeColor(int32_t color);
void BackColor(int32_t color);
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);
int32_t Color2Index(const RGBColor* myColor);
void Index2Color(int32_t index, RGBColor* aColor);
void InvertColor(RGBColor* myColor);
Boolean RealColor(const RGBColor* color);

// Colour tables. GetCTable answers a new copy of a standard table: ids 1, 2, 4 and 8 are the standard
// colour tables of those depths, 33, 34, 36 and 40 the gray ramps; other ids give nil.
CTabHandle GetCTable(int16_t ctID);
void DisposeCTable(CTabHandle cTable);
int32_t GetCTSeed();
void CTabChanged(CTabHandle ctab);

// Graphics devices.
GDHandle GetMainDevice();
GDHandle GetGDevice();
void SetGDevice(GDHandle gd);
GDHandle GetDeviceList();
GDHandle GetNextDevice(GDHandle curDevice);
Boolean TestDeviceAttribute(GDHandle gdh, int16_t attribute);
void SetDeviceAttribute(GDHandle gdh, int16_t attribute, Boolean value);
GDHandle GetMaxDevice(const Rect* globalRect);
void DisposeGDevice(GDHandle gdh);

// The layer's own calls.
// The colours of the standard table of a depth (1, 2, 4, 8) into out (room for 256); returns the
// count, 0 for other depths. An indexed map without a table uses these.
int32_t GetStandardColors(int32_t depth, RGBColor* out);
// A new colour table handle of n entries (values 0..n-1), with a new seed.
CTabHandle NewColorTable(const RGBColor* colors, int32_t n);
// A device record over a pixel map (gdType from its depth). The device does not own the map.
GDHandle NewDeviceForPixMap(PixMapHandle pm, int16_t flags);
// Makes gd the main device and the head of the device list (the backend calls this at start).
void InstallMainDevice(GDHandle gd);
// Forgets the main device and the current device (the backend calls this at shutdown).
void RemoveMainDevice();

}  // namespace tb
