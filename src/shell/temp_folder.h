// The program's temporary folder.
//
// The choice among the volumes is not built yet: the folder of the running program (the emulation's
// run folder, private to this run) becomes the temporary folder.
#pragma once

// Chooses the temporary folder; ends the program with exit status 3 when there is none.
void ChooseTempFolder();
// Deletes the temporary folder's contents and the folder; with allFiles also the plan's "@" files.
void DeleteTempFolder(bool allFiles);
