// The Window Manager: the window list and the composition of windows on the screen.
//
// Windows are kept front to back in one list (nextWindow). Every window's port draws straight into
// the screen framebuffer; its visible region (visRgn, local coordinates) is the part of its content
// not covered by a visible window in front, so content drawing never spills onto other windows. The
// structure, content and update regions are global. Uncovered parts of a window are repainted by the
// Window Manager (the frame) or erased and added to the window's update region (the content), which
// then yields update events; selecting a window yields deactivate and activate events.
//
// Frames: titled kinds (documentProc, noGrowDocProc, movableDBoxProc, zoomDocProc, zoomNoGrow,
// rDocProc) get a 1-pixel border and a 19-pixel title bar above the content with the close box at
// the left and the zoom box at the right; dBoxProc a 3-pixel border; plainDBox a 1-pixel border;
// altDBoxProc a 1-pixel border with a 2-pixel shadow. The grow box is the content's bottom-right
// 15 x 15 square of documentProc and zoomDocProc windows, live only while the window is active.
#pragma once

#include "platform/toolbox/events.h"
#include "platform/toolbox/quickdraw.h"

namespace tb {

struct WindowRecord;
using WindowPeek = WindowRecord*;
using CWindowPeek = WindowRecord*;
using WindowPtr = GrafPtr;
using WindowRef = GrafPtr;

struct WindowRecord {
  CGrafPort port;  // first, so a WindowPtr is the address of the record
  int16_t windowKind;
  Boolean visible;
  Boolean hilited;
  Boolean goAwayFlag;
  Boolean spareFlag;  // true when the window has a zoom box
  RgnHandle strucRgn;
  RgnHandle contRgn;
  RgnHandle updateRgn;
  Handle windowDefProc;
  Handle dataHandle;
  StringHandle titleHandle;
  int16_t titleWidth;
  Handle controlList;
  WindowRecord* nextWindow;
  Handle windowPic;
  intptr_t refCon;  // pointer-wide: the program keeps handles here
  // This layer's own fields.
  int16_t procID;
  Boolean ownsStorage;   // made by NewWindow without storage: DisposeWindow frees it
  RgnHandle savedVisRgn;  // the visible region kept between BeginUpdate and EndUpdate
  Rect userState;         // content rectangle (global) before zooming out
  Handle palette;         // the Palette Manager's palette of the window (not owned)
  Rect stdState;          // content rectangle (global) when zoomed out; empty: the screen's
};
using CWindowRecord = WindowRecord;

// Window definition variants (procID).
enum : int16_t {
  documentProc = 0,
  dBoxProc = 1,
  plainDBox = 2,
  altDBoxProc = 3,
  noGrowDocProc = 4,
  movableDBoxProc = 5,
  zoomDocProc = 8,
  zoomNoGrow = 12,
  rDocProc = 16,
};

enum : int16_t { dialogKind = 2, userKind = 8 };

// FindWindow part codes.
enum : int16_t {
  inDesk = 0,
  inMenuBar = 1,
  inSysWindow = 2,
  inContent = 3,
  inDrag = 4,
  inGrow = 5,
  inGoAway = 6,
  inZoomIn = 7,
  inZoomOut = 8,
};

// DragGrayRgn axis constraints and its answer when the drag was given up.
enum : int16_t { noConstraint = 0, hAxisOnly = 1, vAxisOnly = 2 };
constexpr int32_t kDragAborted = static_cast<int32_t>(0x80008000u);

// behind = kFrontmost puts a new window in front of all others; nullptr behind all.
inline WindowPtr const kFrontmost = reinterpret_cast<WindowPtr>(-1);

void InitWindows();
WindowPtr NewWindow(void* wStorage, const Rect* boundsRect, ConstStringPtr title, Boolean visible,
                    int16_t procID, WindowPtr behind, Boolean goAwayFlag, intptr_t refCon);
WindowPtr NewCWindow(void* wStorage, const Rect* boundsRect, ConstStringPtr title, Boolean visible,
                     int16_t procID, WindowPtr behind, Boolean goAwayFlag, intptr_t refCon);
// From the 'WIND' resource windowID; nullptr when it is missing or malformed.
WindowPtr GetNewWindow(int16_t windowID, void* wStorage, WindowPtr behind);
WindowPtr GetNewCWindow(int16_t windowID, void* wStorage, WindowPtr behind);
void CloseWindow(WindowPtr theWindow);    // keeps the storage
void DisposeWindow(WindowPtr theWindow);  // frees storage NewWindow made

void ShowWindow(WindowPtr theWindow);
void HideWindow(WindowPtr theWindow);
void ShowHide(WindowPtr theWindow, Boolean showFlag);
void SelectWindow(WindowPtr theWindow);
void BringToFront(WindowPtr theWindow);
void SendBehind(WindowPtr theWindow, WindowPtr behindWindow);  // nullptr: to the back
void HiliteWindow(WindowPtr theWindow, Boolean fHilite);
WindowPtr FrontWindow();        // the frontmost visible window
WindowPtr GetWindowList();      // the first window of the list, visible or not
WindowPtr GetNextWindow(WindowPtr theWindow);
// inMenuBar for a point in the menu bar strip above the screen (Menu Manager).
int16_t FindWindow(Point thePoint, WindowPtr* theWindow);

void MoveWindow(WindowPtr theWindow, int16_t hGlobal, int16_t vGlobal, Boolean front);
void SizeWindow(WindowPtr theWindow, int16_t w, int16_t h, Boolean fUpdate);
void ZoomWindow(WindowPtr theWindow, int16_t partCode, Boolean front);
// Tracking while the button is held (the polled mouse); startPt is global.
void DragWindow(WindowPtr theWindow, Point startPt, const Rect* boundsRect);
int32_t DragGrayRgn(RgnHandle theRgn, Point startPt, const Rect* limitRect, const Rect* slopRect,
                    int16_t axis, void* actionProc);
int32_t GrowWindow(WindowPtr theWindow, Point startPt, const Rect* sizeRect);  // (height << 16) | width
Boolean TrackGoAway(WindowPtr theWindow, Point thePt);
Boolean TrackBox(WindowPtr theWindow, Point thePt, int16_t partCode);
void DrawGrowIcon(WindowPtr theWindow);

void SetWTitle(WindowPtr theWindow, ConstStringPtr title);
void GetWTitle(WindowPtr theWindow, Str255 title);
void SetWRefCon(WindowPtr theWindow, intptr_t data);
intptr_t GetWRefCon(WindowPtr theWindow);
void SetWindowPic(WindowPtr theWindow, Handle pic);
Handle GetWindowPic(WindowPtr theWindow);

// Update regions; rectangles and regions are in the current port's local coordinates.
void InvalRect(const Rect* badRect);
void InvalRgn(RgnHandle badRgn);
// A loop that invalidates many areas opens a gather around itself: InvalRect and InvalRgn then keep
// their areas aside, and the outermost EndInvalGather unites them with each window's update region
// in one balanced union (the same region the calls one by one give). Validating, updating, moving
// or sizing a window while a gather is open takes its pending areas in first. Gathers nest.
void BeginInvalGather();
void EndInvalGather();
void ValidRect(const Rect* goodRect);
void ValidRgn(RgnHandle goodRgn);
void BeginUpdate(WindowPtr theWindow);
void EndUpdate(WindowPtr theWindow);

// Repainting and visible regions; clobberedRgn is global. PaintOne(nullptr, ...) paints the desk.
void PaintOne(WindowPtr window, RgnHandle clobberedRgn);
void PaintBehind(WindowPtr startWindow, RgnHandle clobberedRgn);
void CalcVis(WindowPtr window);
void CalcVisBehind(WindowPtr startWindow, RgnHandle clobberedRgn);

// The desktop: the union of every screen's rectangle (global), kept by the Window Manager and
// recomputed on each call (the caller must not dispose it). ScreenRes gives the screens' resolution in
// dots per inch (96, as the host's screen settings report).
RgnHandle GetGrayRgn();
void ScreenRes(int16_t* scrnHRes, int16_t* scrnVRes);
void DisposeGrayRgn();
// The zoom states of a window (global content rectangles): the user state and the standard state that
// ZoomWindow zooms out to (an empty standard state: the screen less a margin).
void SetWindowZoomStates(WindowPtr window, const Rect* userState, const Rect* stdState);
void GetWindowZoomStates(WindowPtr window, Rect* userState, Rect* stdState);  // the layer's own: gives the kept region back

// The layer's own: the desk colour, and closing every window and the manager's screen port.
constexpr RGBColor kDeskColor{0x5555, 0x6666, 0x8888};
void ResetWindowManager();

}  // namespace tb

namespace emu {
// The emulation's form of FindWindow.
int16_t MFindWindow(tb::Point thePoint, tb::WindowPtr* theWindow);
}  // namespace emu
