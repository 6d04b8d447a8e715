#include "platform/emulation/startup.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend/display.h"
#include "platform/backend/headless.h"
#include "platform/emulation/app_interface.h"
#include "platform/emulation/paths.h"
#include "platform/emulation/print_state.h"
#include "platform/toolbox/apple_events.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/event_pump.h"
#include "platform/toolbox/files.h"

namespace emu {

w32::HINSTANCE hInst = w32::GetProgramModule();

namespace {

bool gRunning = false;
bool gHeadlessOption = false;  // the headless screen was started by the option, not by the chooser
bool gQuietHeadless = false;  // started with --headless: no watchdog, idle polls rest a little
std::vector<std::string> gArgs;
bool gHaveArgs = false;
int16_t gScreenWidth = 1024;
int16_t gScreenHeight = 768;
int16_t gHelpIDs[2] = {0, 0};
tb::InputPumpProc gBackendPump = nullptr;
volatile sig_atomic_t gTermRequested = 0;
struct sigaction gOldTerm {};

void OnTerm(int) { gTermRequested = 1; }

// A close of the host window: the program's quit procedure decides, outside the pump so that it
// can poll for input (it may ask to save documents).
void QuitRequestAfterPump() {
  int32_t leave = 0;
  if (!CallQuitRequest(&leave)) tb::QueueCoreAppleEvent(tb::kAEQuitApplication);
}

void OnHostClose() { tb::CallAfterPump(QuitRequestAfterPump); }

void EmulationPump() {
  if (gBackendPump != nullptr) gBackendPump();
  if (gTermRequested != 0) {
    // The program is to end: modal dialogs that are up (or come up on the way out) close with their
    // cancel item, and the quit request waits in the queue for the main loop. A second signal ends
    // the process at once (the handler is reset after the first).
    gTermRequested = 0;
    tb::SetModalEndRequest(true);
    tb::QueueCoreAppleEvent(tb::kAEQuitApplication);
  }
  const bool posted = tb::PostPendingAppleEvent();
  // A headless run without a script waits for a signal: its idle waits for the next event rest a
  // little. The looks at the input from inside an operation (a plan check polls for a break at every
  // record) do not: they would make a long operation sleep most of its time.
  if (gQuietHeadless && !posted && tb::PumpTakesNextEvent() && tb::IsHeadlessRunning() && tb::GetIdlePolls() > 100) {
    usleep(5000);
  }
}

// The words of a command line text: blanks separate, double quotes group.
std::vector<std::string> SplitCommandLine(const char* text) {
  std::vector<std::string> out;
  if (text == nullptr) return out;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((*p == ' ' || *p == '\t') && !quoted) {
      if (inWord) out.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += *p;
      inWord = true;
    }
  }
  if (inWord) out.push_back(word);
  return out;
}

// A document argument as a file specification: a host path, made absolute from the working folder.
bool DocumentSpec(const std::string& arg, tb::FSSpec* spec) {
  std::string host = arg;
  if (host.empty()) return false;
  if (host[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return false;
    host = std::string(cwd) + "/" + host;
  }
  const tb::OSErr err = tb::HostPathToFSSpec(host, spec);
  return err == tb::noErr || err == tb::fnfErr;
}

// The start-up event of the arguments: 'oapp', or 'odoc'/'pdoc' with the documents' list.
tb::OSErr QueueStartupEvent(const std::vector<std::string>& docs, bool print) {
  if (docs.empty()) return tb::QueueCoreAppleEvent(tb::kAEOpenApplication);
  tb::AEDescList list;
  tb::OSErr err = tb::AECreateList(nullptr, 0, tb::kFalse, &list);
  if (err != tb::noErr) return err;
  for (const std::string& doc : docs) {
    tb::FSSpec spec;
    if (!DocumentSpec(doc, &spec)) continue;  // a path that cannot name a file is left out
    err = tb::AEPutPtr(&list, 0, tb::typeFSS, &spec, sizeof spec);
    if (err != tb::noErr) break;
  }
  tb::AppleEvent event{tb::typeNull, nullptr};
  if (err == tb::noErr) {
    err = tb::AECreateAppleEvent(tb::kCoreEventClass, print ? tb::kAEPrintDocuments : tb::kAEOpenDocuments, nullptr,
                                 0, 0, &event);
  }
  if (err == tb::noErr) err = tb::AEPutParamDesc(&event, tb::keyDirectObject, &list);
  if (err == tb::noErr) err = tb::QueueAppleEvent(&event);
  tb::AEDisposeDesc(&event);
  tb::AEDisposeDesc(&list);
  return err;
}

}  // namespace

tb::OSErr QueueDocumentEvent(const std::vector<std::string>& paths, bool print) {
  if (paths.empty()) return tb::paramErr;
  for (const std::string& p : paths) {
    if (p.empty() || p[0] != '/') return tb::paramErr;
  }
  return QueueStartupEvent(paths, print);
}

int16_t MacVersionCheck(int16_t major, int16_t minor, int16_t release, int16_t build) {
  return major == 5 && minor == 1 && release == 4 && build == 0 ? 1 : 0;
}

int16_t InitMacEmulation(w32::HINSTANCE, const char* commandLine, int16_t, int32_t* result) {
  if (result != nullptr) *result = 0;
  if (gRunning) return 1;
  const std::vector<std::string> args = gHaveArgs ? gArgs : SplitCommandLine(commandLine);
  std::vector<std::string> docs;
  bool print = false, headless = false, options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options) {
      docs.push_back(a);
    } else if (a == "--") {
      options = false;  // what follows are documents, whatever their names
    } else if (a == "--language") {
      ++i;  // the program's own option, with its value in the next word
    } else if (a == "--headless") {
      headless = true;
    } else if (a == "--register" || a == "--unregister") {
      CallRegisterProg(a == "--register");
      return 0;
    } else if (a.rfind("--", 0) == 0) {
      // the program's own option
    } else if (a == "-p") {
      print = true;
    } else {
      docs.push_back(a);
    }
  }
  tb::DisplayKind kind = tb::DisplayKind::none;
  if (headless) {
    tb::StopDisplay();
    if (tb::StartHeadless(gScreenWidth, gScreenHeight)) kind = tb::DisplayKind::headless;
  } else {
    kind = tb::StartDisplay(gScreenWidth, gScreenHeight);
  }
  if (kind == tb::DisplayKind::none) {
    if (result != nullptr) *result = 1;
    return 0;
  }
  gQuietHeadless = headless;
  gHeadlessOption = headless;
  if (headless) tb::SetWatchdogLimit(0);
  gBackendPump = tb::GetInputPump();
  tb::SetInputPump(EmulationPump);
  tb::SetHostCloseProc(OnHostClose);
  gTermRequested = 0;
  struct sigaction act {};
  act.sa_handler = OnTerm;
  act.sa_flags = SA_RESETHAND;
  sigemptyset(&act.sa_mask);
  sigaction(SIGTERM, &act, &gOldTerm);
  QueueStartupEvent(docs, print);
  FillPrnDevMode();  // the print dialog starts from the print state's device mode
  gRunning = true;
  return 1;
}

void DestroyMACEmulation() {
  if (!gRunning) return;
  gRunning = false;
  sigaction(SIGTERM, &gOldTerm, nullptr);
  gTermRequested = 0;
  tb::SetModalEndRequest(false);
  tb::SetHostCloseProc(nullptr);
  tb::SetInputPump(gBackendPump);
  gBackendPump = nullptr;
  if (gHeadlessOption) {
    tb::StopHeadless();
  } else {
    tb::StopDisplay();
  }
  gHeadlessOption = false;
  gQuietHeadless = false;
  tb::ClearPendingAppleEvents();
}

bool IsEmulationRunning() { return gRunning; }

void SetProgramArguments(int argc, const char* const* argv) {
  gArgs.clear();
  for (int i = 1; i < argc && argv != nullptr; ++i) {
    if (argv[i] != nullptr) gArgs.emplace_back(argv[i]);
  }
  gHaveArgs = true;
}

void SetEmulationScreenSize(int16_t width, int16_t height) {
  if (width > 0 && height > 0) {
    gScreenWidth = width;
    gScreenHeight = height;
  }
}

void SetContextHelpIDs(int16_t first, int16_t second) {
  gHelpIDs[0] = first;
  gHelpIDs[1] = second;
}

void GetContextHelpIDs(int16_t* first, int16_t* second) {
  if (first != nullptr) *first = gHelpIDs[0];
  if (second != nullptr) *second = gHelpIDs[1];
}

tb::Boolean GetDirectoryName(int32_t id, char* path) {
  if (path == nullptr) return tb::kFalse;
  path[0] = '\0';
  if (id != kSharedProgramsFolderId) return tb::kFalse;
  std::string dir;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x != nullptr && x[0] == '/') {
    dir = x;
  } else if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
    dir = std::string(h) + "/.local/share";
  } else {
    return tb::kFalse;
  }
  const std::string win = HostPathToWin(dir);
  if (win.size() + 1 > static_cast<size_t>(kMaxPathText)) return tb::kFalse;
  std::memcpy(path, win.c_str(), win.size() + 1);
  return tb::kTrue;
}

}  // namespace emu
