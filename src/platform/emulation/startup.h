// The emulation's start and end: the version check, starting the screen and the input, the
// start-up Apple event, the termination signal, and the small settings the program hands over
// before it starts.
//
// InitMacEmulation starts the screen (an SDL2 window when a display is there, the headless screen
// otherwise or with "--headless"), installs the emulation's input pump, queues the start-up Apple
// event made from the program's arguments and catches SIGTERM. The arguments are those that main
// kept (SetProgramArguments), else the words of the command line text. Arguments beginning with
// "--" are options, never documents: "--headless", "--register" and "--unregister" are the
// emulation's own (the last two call the interface's register procedure and end the start), other
// options are the program's ("--name=value" keeps an option's value in one argument). "-p" makes
// the documents printed. The start-up event is 'oapp' without documents, else 'odoc' (or 'pdoc')
// whose direct object lists the documents as file specifications.
//
// The pump turns a termination request (SIGTERM, which only sets a flag) into a 'quit' event, and
// passes the pending Apple events one by one to the Event Manager as high-level events. Closing the
// host window asks the interface's quit procedure, or without one queues 'quit'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/types.h"
#include "platform/emulation/paths.h"
#include "platform/win32/modules.h"

namespace emu {

// The program's instance: its module (see platform/win32/modules.h).
extern w32::HINSTANCE hInst;

// Nonzero when the emulation is the version the program was made for (5, 1, 4, 0).
int16_t MacVersionCheck(int16_t major, int16_t minor, int16_t release, int16_t build);
// Nonzero to go on; otherwise *result holds the exit status (1 when no screen can be had, 0 after
// the register options). The third argument is the show mode (1).
int16_t InitMacEmulation(w32::HINSTANCE instance, const char* commandLine, int16_t show, int32_t* result);
// Ends what InitMacEmulation started: the screen, the pump, the signal handler, pending events.
void DestroyMACEmulation();
bool IsEmulationRunning();

// main keeps its arguments here (argv[0] is the program), so host paths of documents reach the
// start-up event as they were given.
void SetProgramArguments(int argc, const char* const* argv);
// Queues an 'odoc' (or with print 'pdoc') event for documents named by absolute host paths, as the
// start-up event names them (a document handed over while the program runs); an empty list or a
// relative path: paramErr, nothing queued.
tb::OSErr QueueDocumentEvent(const std::vector<std::string>& paths, bool print);
// The screen size InitMacEmulation uses (default 1024 x 768).
void SetEmulationScreenSize(int16_t width, int16_t height);

// The two help lists of dialogs that the menu-help procedure serves unchanged.
void SetContextHelpIDs(int16_t first, int16_t second);
void GetContextHelpIDs(int16_t* first, int16_t* second);

// Folders the emulation names by id, as a full Windows path text into path (kMaxPathText bytes):
// 32007 is the folder that holds the shared folders of the maker's programs ($XDG_DATA_HOME, else
// ~/.local/share). False (and an empty path) for an unknown id or when there is no such folder.
constexpr int32_t kSharedProgramsFolderId = 32007;
tb::Boolean GetDirectoryName(int32_t id, char* path);

}  // namespace emu
