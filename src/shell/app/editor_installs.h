// The editor's hooks as the program fills them at start-up (shell/editor_hooks.h): the menu
// commands' handlers, the periodic save and the start-up document.
#pragma once

void InstallEditorHooks();
