// The batch run that opens every part of the loaded library in the part editor and saves it again
// (Special menu item 26): its options dialog (819), the part editor's batch settings set for the
// length of the run (questions and alerts skipped, the remembered subwindows off) and put back on
// every way out, and one report line a part.
//
// With the parameter-description option the run writes the descriptions of every part it opens to
// a list file, or reads them back from one into the parts before they are saved; with the script
// option it writes the scripts of every part, then the library's loose script files, as texts into
// one list file and saves nothing.
#pragma once

#include <cstdint>

// The choices of dialog 819.
struct LibBatchChoice {
  // 1 objects and lamps, 2 doors and windows (their 3D previews), 4 the previews from the 2D drawings
  // (of the kinds 1 and 2 name, of every kind without them), 8 the preview kept in the picture window
  uint8_t options;
  int16_t listMode;  // 1 the descriptions written to a list file, 2 read from one, 0 neither
  bool scriptList;   // every part's scripts written as texts into a list file
};

// Dialog 819: false on Cancel. Boxes 6 (doors and windows), 7 (objects and lamps), 15 (previews
// from the 2D drawings), 8 (the preview kept), 10 (descriptions through a list, with the radio
// buttons 11 write and 12 read, dimmed while 10 is off) and 14 (the script list, which turns every
// other box off).
bool LibBatchDlg(LibBatchChoice* choice);

// The file kind of a part kind's library part files (1 door 23, 2 window 24, 3 object 22, 4 lamp
// 25, 6 room 26, 7 macro 27, 8-12 the properties parts 70-74); 0 for the others.
int16_t BatchFileKindOf(int16_t partKind);

// Item 26. A run stopped by a break, a failed close or a failed list file leaves the batch settings
// as they were before it.
void ResaveLibPartsCmd();
