// The options of the 3D vector output: what the drawing pass of the 3D view and its output targets
// (pictures, the clipboard, printers, plotters, drawing files, section windows, library-part symbols)
// produce when the view goes out as vectors. Program-wide module state, stored in no file; an output
// that needs other values keeps the six of GetVectOut3D, sets its own and puts the kept ones back.
//
// The two flags are given and read as the dialogs show them, with opposite codes: line code 2 sets
// the line flag (any other code clears it) and GetVectOut3D gives 2 for a set line flag, 1 for a clear
// one; hatch code 2 clears the hatch flag (any other code sets it) and GetVectOut3D gives 1 for a set
// hatch flag, 2 for a clear one.
#pragma once

#include <cstdint>

// Fill mode, contour mode, shade mode, line code, hatch code, line mode (the six values of
// SetVectOut3D and GetVectOut3D, in their order).
struct VectOutSettings {
  int16_t fillMode, contourMode, shadeMode, lineFlag, hatchFlag, lineMode;
};

// The defaults: fill 4, contour 4, shade 2, line flag set, hatch flag clear, line mode 3, both byte
// options 0.
void ResetVectOut3D();
void SetVectOut3D(int16_t fill, int16_t contour, int16_t shade, int16_t lineCode, int16_t hatchCode,
                  int16_t lineMode);
void GetVectOut3D(int16_t* fill, int16_t* contour, int16_t* shade, int16_t* lineCode, int16_t* hatchCode,
                  int16_t* lineMode);
void SetVectOut3D(const VectOutSettings& in);
void GetVectOut3D(VectOutSettings* out);

// Fill mode 2 or 4: the edges of bodies and polygons not in shadow go out as lines; 3 or 4: their
// polygons as areas in their shade colour.
bool VectOutFillLines();
bool VectOutFillPolys();
// The same for shadow bodies and polygons in shadow (contour mode).
bool VectOutContourLines();
bool VectOutContourPolys();
// Shade mode 2: the material hatch of the polygons goes out as lines; 3: the material fill as areas.
bool VectOutShades();
bool VectOutShadeFills();
// Line mode 1; the line mode (other than 3: the port output draws solid lines straight in pixels).
bool VectOutLineMode1();
int16_t GetVectOutLineMode();
// The hatch flag: the polygon writers hand on the polygon's fill pen only while it is set.
bool GetVectOutHatch();

// The pieces option: the outputs ask the drawing pass for the visible pieces of edges.
void SetVectOutFlag(uint8_t on);
bool GetVectOutFlag();
// The second byte option, set by the display options dialog for the window-picture writer.
void SetVectOutFlag2(uint8_t value);
uint8_t GetVectOutFlag2();

// Chooses the polygon pair of the current model that the vector output reads and tells whether the
// merge pass must still run. lineFlag (may be nil) receives the line flag. With the line flag set: a
// merge result makes the merged pair current (false); else a visible-polygon result makes the
// painter's-order pair current (true: the merge is still to run); else false. With it clear: a
// visible-polygon result makes the painter's-order pair current; false.
bool PrepVectOutPgons(uint8_t* lineFlag);
