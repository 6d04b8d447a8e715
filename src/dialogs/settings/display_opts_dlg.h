// The vector output options of a 3D view (dialog 760): how a 3D view is turned into a vector
// drawing when it is copied, written into a movie or exported. Depending on the view's drawing
// method and the caller it asks with the dialog, stores fixed options without one, or limits the
// choices.
#pragma once

#include <cstdint>

// What the dialog reads of the 3D views and the program, filled by the program at start-up.
struct DisplayOptsSources {
  int32_t (*view3DFlags)();            // bit 0x40 shading, 0x80 contours allowed
  bool (*modelHasMarkedMaterial)();
  bool (*envOptionFirstByte)();        // the first byte of the environment's option block
  int16_t (*methodVariant)();          // the variant setting of methods 16 to 19 (1 to 3)
  int16_t (*lastChosenFileKind)();     // the file kind chosen last in the file dialogs
};
DisplayOptsSources& GetDisplayOptsSources();
void ResetDisplayOptsSources();

// Storing the options clears the second byte option of the vector output (M/store/vect_out_opts.h).
// forExport: the caller writes a file (kind: the export kind, 3 one view at a time; 4 a movie);
// allowShading: shading may be chosen. True when options were stored (OK, or no dialog needed).
bool DoDisplayOptsDlg(bool forExport, int16_t kind, bool allowShading);
