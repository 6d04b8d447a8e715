// Fills the plan files' table of library services for archive plans with the loaded library.
#pragma once

void InstallArchiveLibHooks();
