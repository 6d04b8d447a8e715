// The Special menu (144), the developer commands, and its batch runs over the loaded library.
//
// The menu is in the menu bar only when start-up hands it in (the program's registry value 32001,
// or key 61 held at start). Its items that switch the 3D engine and the renderer (5-22 but 12 and
// 13) wait for those subsystems: they stay dimmed. Built: the 3D model's statistics, check, body dump
// and list dump (1-4, lines in the report window), cutting along the section markers (9), the seam
// switch (12), the hidden edges of hidden-line views on and off (13), the library parts placed (24,
// 25) and saved again in the part editor (26, shell/app/commands/lib_batch_run.h), the check of the
// library's scripts (27), the search of the library's scripts (28), the beep (30), the defaults dump
// (31), the undo history (32) and the writing of the properties parts of the criteria tools (34).
#pragma once

#include <cstdint>
#include <string>

// String list of the batch runs' report lines; ^0 stands for the running number (or the searched
// word), ^1 for the part's name.
constexpr int16_t kLibBatchTexts = 2520;
constexpr int16_t kSpecialCheckOk = 3;
constexpr int16_t kSpecialCheckError = 4;
constexpr int16_t kSpecialCheckHeader = 7;
constexpr int16_t kSpecialFindHeader = 12;
constexpr int16_t kSpecialFindBetween = 13;
constexpr int16_t kSpecialFindFooter = 14;
constexpr int16_t kSpecialBreakLine = 5;

// Library part flags that keep a part out of every batch run (0x01: it could not be read).
constexpr uint16_t kLibPartNoBatch = 0x01 | 0x08;

void DoSpecialMenu(int16_t item);

// Item 12: the 3D view's seam switch (the intersection lines of penetrating bodies are made and
// drawn) turned over, its check mark set to match, and the 3D window brought up to date.
void SeamSwitchCmd();

// Items 14 to 16: one of the 3D view's three switches (soft edges, every line in pen 1, the frame of
// a perspective view) turned over and its check mark set to match.
void FlipViewSwitchCmd(int16_t item);

// Item 34: a folder chosen or named in the folder browser (in the parent of the wall properties'
// folder) becomes the folder of the five properties parts (file kinds 70-74), made when it is not
// there, and the parts are written into it from the criteria files. Nothing on Cancel.
void WriteKindPartsCmd();

// Item 27: the scripts of every library part of kinds 1-4 and 6-12 run once for the part itself,
// each part reported after a header with its running number as "Ok" or "Error" (an error: its data
// cannot be read or its 2D script stops). A user break ends the run with the break line.
void CheckLibPartsCmd();

// Item 28: the word of the current text window's selection, or the word at its caret
// (GetTextWinSelWord), searched in the scripts of every library part of kinds 1-4 and 6-12; the names
// of the parts that hold it go to the report window between a header and a footer. Nothing is
// written when no text window is in front or it gives no word. A user break ends the run with the
// break line.
void FindInLibPartsCmd();

// A report line: the item of list 2520 with ^0 and ^1 replaced (cut at 255 bytes).
std::string LibBatchLine(int16_t item, const char* p0, const char* p1);
