// The end of the program: the windows are closed and what start-up made is given back.
//
// With normal the preferences file is written first; the temporary folder goes in every case (its
// "@" files stay while a recovery is pending). The drivers' ends are not built yet.
#pragma once

void QuitApplication(bool normal);
