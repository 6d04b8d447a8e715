// The run's scratch preferences file and the scratch volume's name the preferences carry.
//
// During the run a scratch resource file in the temporary folder (item 1 of the temporary names,
// type and creator 'MXPR' like the preferences file) serves as the store of pictures and colour
// icons. The volume name is read from the preferences header at start, set by the choice of the
// temporary folder, and written back into the header at quit.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The type and creator of the preferences file and of its scratch copy.
tb::ResType PrefsFileType();

// Creates the scratch resource file in the temporary folder (dirRef) and opens it; 0 or the error.
int16_t CreateTempPrefsFile(int16_t dirRef);
// Its resource file (0 when none is open).
int16_t TempPrefsResFile();
void CloseTempPrefsFile();

// The volume name kept in the preferences header (length-prefixed, at most 31 characters).
const unsigned char* PrefsVolumeName();
// Takes a length-prefixed name (cut to 31 characters); nil clears it.
void SetPrefsVolumeName(const unsigned char* name);
