// The end of the program: the windows are closed and what start-up made is given back.
//
// Writing the preferences, the temporary files and the drivers' ends are not built yet.
#pragma once

void QuitApplication(bool normal);
