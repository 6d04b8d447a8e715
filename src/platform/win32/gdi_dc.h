// Win32 device contexts over QuickDraw ports: pens, brushes and fonts selected into a context, lines,
// pattern blits, 3D edges and device capabilities.
//
// Every port has two contexts (the emulation keeps a second one for drawing beside the first); a
// context draws into its port through QuickDraw, with the port made current for the call and its pen
// and colours restored afterwards. Coordinates are the port's local coordinates. LineTo draws up to
// but not including its end point, as GDI does.
#pragma once

#include "platform/toolbox/quickdraw_types.h"
#include "platform/win32/gdi_types.h"

namespace w32 {

struct DEVMODEA;  // platform/win32/print_dialogs.h

// Raster operations of PatBlt.
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Device capabilities.
constexpr int HORZSIZE = 4;   // millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;    // pixels
constexpr int VERTRES = 10;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int BITSPIXEL = 12;  // of a printer information context
constexpr int PLANES = 14;
constexpr int RASTERCAPS = 38;
constexpr int RC_BITBLT = 1;

// Edges of DrawEdge.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr UINT BF_ADJUST = 0x2000;

HGDIOBJ GetStockObject(int kind);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);  // the object it replaces; null on error
BOOL DeleteObject(HGDIOBJ obj);              // stock objects and selected objects stay
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL LineTo(HDC hdc, int x, int y);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags);
int GetDeviceCaps(HDC hdc, int index);

// The layer's own calls.
// The screen's context (GetDC of no window): its device capabilities are the screen's; it draws
// nothing.
HDC GetScreenDC();
// The context of a port (which 0) or its second context (which 1), made on first use.
HDC GetPortContext(tb::GrafPtr port, int which);
tb::GrafPtr GetContextPort(HDC hdc);
// The object of a kind selected into a context: 1 font, 2 pen, 3 brush.
HGDIOBJ GetSelectedObject(HDC hdc, int kind);
// A printer information context of a printer the print state lists (driver and port are not
// looked at; nil when the device is no such printer: the printer cannot be asked). It draws
// nothing; GetDeviceCaps answers the printer's BITSPIXEL and PLANES (the colour depth of its pages)
// and LOGPIXELSX and LOGPIXELSY (the print state's resolution). DeleteDC releases it.
HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* devMode);
// Releases a context CreateICA made; false for any other.
BOOL DeleteDC(HDC hdc);
// Forgets the contexts of a port (when the port goes away).
void ReleasePortContexts(tb::GrafPtr port);
// Objects made and not yet deleted (stock objects not counted).
int CountLiveGdiObjects();

}  // namespace w32
