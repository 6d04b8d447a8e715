// Loading the library from its folders: every folder of the list and its subfolders are walked and
// the library part files found are entered into the loaded part list (library/loaded_lib.h) by
// title and kind. A part's title is the name in its file's header (its file name without the
// extension when the header has none); of two files of the same title and kind the one modified
// later stays, in the place of the first one found.
//
// The walk collects the files first and then enters them in the order found. Part files are known
// by their file type: "DSYM" doors, "WSYM" windows, "GSYM" objects, "LSYM" lamps, "RSYM" room
// stamps, "MSYM" macros, ".WPS", ".CPS", ".SPS", ".RPS", ".FPS" the properties parts of walls,
// columns, slabs, roofs and fills. Files of the types "WALL", "COLU", "CEIL", "ROOF" and "HATC" fill
// the properties-script slots, pictures and texts ("GIFF", "GIFf", "JPEG", "PICT", "TIFF", "BMP ",
// "TEXT", "TXQZ") the other library files (library/lib_files.h); other files are passed over. Names ending in ".dat" (any case) and names
// longer than 31 characters are passed over (the user is asked whether to skip them, stop or go on).
// The walk follows no symbolic link, walks no folder twice, goes at most kLibScanDepth folders deep
// and stops at a user break.
//
// Loading keeps the elements of the open plan on their parts: they are bound again by title (parts
// the new library lacks become missing entries).
#pragma once

#include <cstdint>

#include "platform/toolbox/files.h"
#include "platform/toolbox/types.h"

constexpr int32_t kLibScanDepth = 32;

// 0 for an item name of at most 31 characters; else the answer of the caution alert 834 (a folder)
// or 835 (a file) with the name: 1 skip it, 2 stop the scan.
int16_t CheckLibItemName(const char* item, bool isFolder);

// The part kind of a file type; 0 for a type that is no library part.
int16_t LibPartKindOfType(tb::OSType type);

// Makes folderList (nil: keeps the current one) the current library folder list (a copy; the
// caller keeps its handle) and scans it into a new loaded part list; while the library copy is in
// use (library/lib_copy.h) the copy's folder is scanned instead. The number of parts found.
int32_t ScanLibraries(tb::Handle folderList);
// Points the file layer's folders of the library part file kinds (room stamps 26, macros 27, texts
// 28, the properties parts 70 to 74 and the file kind of every tool default record) at the first
// folder of the list, where new parts are saved; nothing when the list is empty. Every scan does it.
void SetLibSaveFolders(tb::Handle folderList);
// After a scan: the save folder of room stamps, of the properties parts and of each tool default
// record's file kind, when it holds no loaded part of that kind, moves to the folder of the first
// loaded part of the kind (one with a file, not missing); without such a part it stays.
void AdjustLibSaveFolders();
// ScanLibraries, the elements of the database in use bound again by the titles of their old parts
// (library/lib_reload.h). The number of parts found.
int32_t LoadLibraries(tb::Handle folderList);
// Runs every other library file whose title begins with "MASTER_QZL", in list order, as the
// library's master scripts: each with the script globals cleared but for the caller's value (slot 45
// = 2), its 2D output collected and dropped. A script that fails is named in the run's report and
// the next one runs. The number of scripts run. Every scan ends with it.
int32_t RunMasterScripts();
// Loads the part file at spec again after another program changed or added it: a part entered
// with that very file drops its data in memory and its placed elements are bound again (their
// evaluated data freed), so the next drawing reads the file; a file the list does not hold yet is
// entered under its title (a part of an add-on's kind under the kind its owner registered, as the
// scan enters it). The part's index (*kindOut its part kind, *isNewOut tells a new entry), or 0 when spec names no
// library part file (missing, a folder, another file type or a title that cannot be entered).
int32_t ReloadLibPart(const tb::FSSpec& spec, int16_t* kindOut, bool* isNewOut);
// The plan-file code's name for it.
void LoadLibFolders(tb::Handle folderList);
