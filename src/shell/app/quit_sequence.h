// The end of the program: after the last pass of the main loop (the windows were closed, their
// documents saved or given up, by the quit request), what must survive the run is saved and what the
// run made is given back.
//
// With save state the temporary files of the run are deleted one by one (the plan's "@" files, the
// window images) and the preferences file is written (safely, beside the old one); in every case
// the temporary folder goes with what is left in it. While a recovery is pending (the plan of an
// interrupted run was never opened) the plan's "@" files and their folder stay.
#pragma once

void QuitApplication(bool saveState);

// The steps of QuitApplication.
// Deletes the section files ("@Sg") and the plan's safety copy ("@Global.T") of the run.
void DeleteRunTempFiles();
// Empties the window-image resource file of its 'PICT' and 'cicn' resources.
void RemoveTempResources();
// Disposes of the work records the start allocated.
void DisposeWorkRecords();
