// The editor's hooks as the program fills them at start-up (shell/editor_hooks.h): the menu
// commands' handlers, the periodic save, the start-up document and what the editor asks of the
// documents; and the drawing's sink tables (the plotter, the export writers). InstallEditorHooks
// installs them all.
#pragma once

void InstallEditorHooks();
void InstallPlotSinks();
// The writers of the draw targets that are not a port (DXF/DWG, Pagemonde, library part, QZL) and
// the library parts' symbol services.
void InstallDrawSinks();
