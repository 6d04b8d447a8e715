/*
 * Brings the program from its command line to the main loop and ends the emulation again on the
 * way out. ProgramMain parses the arguments, answers help and errors itself, may hand the
 * documents to a copy already running, and otherwise rebuilds the arguments and calls WinMain.
 * WinMain needs a national library before the emulation starts: the candidates beside the program
 * are collected, checked against its version string and narrowed to one by the language option, a
 * default or a dialog. The language and headless settings are shared through file-level variables,
 * which ProgramMain fills before WinMain reads them.
 */
#include "shell/app/program_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend/display.h"
#include "platform/emulation/dialog_extras.h"
#include "platform/emulation/res_library.h"
#include "platform/toolbox/cursors.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/fonts.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/resources.h"
#include "platform/toolbox/textedit.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/file_find.h"
#include "platform/win32/host_windows.h"
#include "shell/app/app_main.h"
#include "shell/appl_interface.h"
#include "shell/app/command_line.h"
#include "shell/app/start_trace.h"
#include "shell/dde_link.h"

namespace {

constexpr int kMessageQueueSize = 120;
constexpr const char* kLangSelectTemplate = "LANGSELECT";
// The screen the national library's choice is shown on, before the emulation starts.
constexpr int16_t kChoiceScreenWidth = 640;
constexpr int16_t kChoiceScreenHeight = 480;
constexpr const char* kEnvVersionMessage = "The Environment support library has incorrect version";
constexpr const char* kNoDisplayMessage =
    "There is no display to show the program's window on; start it with --headless to run without one";
constexpr const char* kNoLibraryMessage = "The national support library is missing or has incorrect version";

// Empty means no preference. Otherwise it is compared with both the file name and the display name
// of each candidate.
std::string gLanguage;
bool gHeadlessArg = false;
bool gExitHookSet = false;
int32_t gLangSelects = 0;

// Messages before the toolbox runs: a message box without a caption (on standard error, as long as
// there is no screen).
void ShowEntryMessage(const char* text) { w32::MessageBoxA(emu::GetDialogParentWindow(), text, nullptr, w32::MB_OK); }

// The emulation ends on every way out of the program, also through exit().
void DestroyEmulationAtExit() {
  // WinMain also ends the emulation itself, so the check keeps this hook from ending it a second
  // time.
  if (emu::IsEmulationRunning()) emu::DestroyMACEmulation();
}

// Words of a version string: the n-th (from 0) as [start, end); false when there is no such word.
bool VersionWord(const char* text, int n, size_t* start, size_t* end) {
  // For "5.1 R 2" and n = 1 the loop moves past the first space, giving start 4 and end 5, the
  // "R". The last word ends at the terminator, and two spaces in a row enclose an empty word.
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    const char* space = std::strchr(text + at, ' ');
    if (space == nullptr) return false;
    at = static_cast<size_t>(space - text) + 1;
  }
  const char* space = std::strchr(text + at, ' ');
  *start = at;
  *end = space != nullptr ? static_cast<size_t>(space - text) : std::strlen(text);
  return true;
}

// A word missing from either string counts as different. Lengths are compared before the bytes, so
// "5.1" does not match "5.10".
bool SameWord(const char* a, const char* b, int n) {
  size_t as = 0, ae = 0, bs = 0, be = 0;
  if (!VersionWord(a, n, &as, &ae) || !VersionWord(b, n, &bs, &be)) return false;
  return ae - as == be - bs && std::memcmp(a + as, b + bs, ae - as) == 0;
}

// room includes the terminator and must be at least 1; longer text is cut. The step through
// unsigned char keeps a byte such as 0xE9 at 0x00E9 where char is signed, instead of extending its
// sign.
void ToWide(const char* text, w32::WCHAR* out, int room) {
  int i = 0;
  for (; i < room - 1 && text[i] != '\0'; ++i) out[i] = static_cast<w32::WCHAR>(static_cast<unsigned char>(text[i]));
  out[i] = 0;
}

std::string FromWide(const w32::WCHAR* text) {
  std::string out;
  for (; *text != 0; ++text) out += static_cast<char>(*text < 256 ? *text : '?');
  return out;
}

// A display variable that is set but empty counts as not set.
bool HeadlessRun() {
  if (gHeadlessArg) return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x == nullptr || x[0] == '\0') && (w == nullptr || w[0] == '\0');
}

}  // namespace

int WinMain(w32::HINSTANCE instance, w32::HINSTANCE, const char* commandLine, int) {
  TraceStartStep("WinMain", 1);
  if (emu::MacVersionCheck(5, 1, 4, 0) == 0) {
    char text[256];
    // The message comes from the program's own strings if it can be loaded; the built-in text
    // covers a failed load.
    if (w32::LoadStringA(nullptr, kEnvVersionMessageId, text, sizeof text) <= 0) {
      std::snprintf(text, sizeof text, "%s", kEnvVersionMessage);
    }
    ShowEntryMessage(text);
    return 1;
  }
  TraceStartStep("WinMain", 2);
  // Asks for 120 messages, then 119 and so on, until a size is accepted. If none is, the start
  // goes on all the same.
  for (int size = kMessageQueueSize; size > 0 && !w32::SetMessageQueue(size); --size) {
  }
  TraceStartStep("WinMain", 3);
  // The library must be chosen before the emulation starts. SelectResLibrary has already shown its
  // message when this fails, so only the exit code is left to give.
  if (!InitApplInterface(instance)) return -2;
  TraceStartStep("WinMain", 4);
  int32_t result = 0;
  if (emu::InitMacEmulation(instance, commandLine, 1, &result) == 0) return result;
  // Without a display the emulation runs on its headless screen; the program shows nothing then and
  // only runs that way when asked to.
  if (tb::GetDisplayKind() != tb::DisplayKind::sdl && !gHeadlessArg) {
    emu::DestroyMACEmulation();
    ShowEntryMessage(kNoDisplayMessage);
    return 1;
  }
  // The hook is registered once per process, even if WinMain runs again.
  if (!gExitHookSet) {
    std::atexit(DestroyEmulationAtExit);
    gExitHookSet = true;
  }
  TraceStartStep("WinMain", 5);
  try {
    MXMain();
  } catch (...) {
    // An exception that nobody catches ends the process without running the atexit hooks, so the
    // emulation is ended here before the exception is passed on.
    emu::DestroyMACEmulation();
    throw;
  }
  emu::DestroyMACEmulation();
  return 0;
}

int ProgramMain(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc && argv != nullptr; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  const CommandLineArgs line = ParseCommandLine(args);
  if (line.help) {
    std::fputs(CommandLineUsage().c_str(), stdout);
    std::fflush(stdout);
    return 0;
  }
  if (!line.error.empty()) {
    std::fprintf(stderr, "murvidax: %s\n%s", line.error.c_str(), CommandLineUsage().c_str());
    return kUsageExitStatus;
  }
  // A registration run neither checks documents nor looks for a running copy.
  if (!line.registration) {
    const std::string problem = CheckStartDocuments(line.documents);
    if (!problem.empty()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return kDocumentExitStatus;
    }
    // A start while the program already runs hands its documents to that copy, as a user who opens
    // a plan from the file manager expects; a headless run is always a program of its own.
    if (!line.headless) {
      std::vector<std::string> full;
      for (const std::string& doc : line.documents) {
        // The running copy may have another current folder, so it gets absolute paths. A path that
        // cannot be resolved is handed over as typed.
        std::error_code ec;
        const std::filesystem::path p = std::filesystem::absolute(doc, ec);
        full.push_back(ec ? doc : p.lexically_normal().string());
      }
      if (HandDocsToRunningCopy(full)) return 0;
    }
  }
  // The emulation reads the same arguments, with the documents after "--".
  std::vector<std::string> words;
  if (line.headless) words.emplace_back("--headless");
  if (line.print) words.emplace_back("-p");
  if (!line.language.empty()) words.push_back("--language=" + line.language);
  for (const std::string& a : args) {
    if (a == "--register" || a == "--unregister") words.push_back(a);
  }
  if (!line.documents.empty()) words.emplace_back("--");
  words.insert(words.end(), line.documents.begin(), line.documents.end());
  // emuArgv points into the strings of words, so words must not change from here on.
  std::vector<const char*> emuArgv{argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "murvidax"};
  for (const std::string& w : words) emuArgv.push_back(w.c_str());
  emu::SetProgramArguments(static_cast<int>(emuArgv.size()), emuArgv.data());
  gLanguage = line.language;
  gHeadlessArg = line.headless;
  std::string commandLine;
  // Each word is put in quotes so that a path with spaces stays one argument: -p and "my plan"
  // become "-p" "my plan".
  for (const std::string& w : words) {
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += '"' + w + '"';
  }
  return WinMain(emu::hInst, nullptr, commandLine.c_str(), 1);
}

// Looks in the program's own folder for files that share the first three characters of its file
// name and have the national ending. A program abcdef.exe therefore searches for abc* plus that
// ending. Returns the number of accepted files, 0 also when the program's path is unavailable or
// does not fit the buffer.
int16_t FindResLibCandidates(LangCandidateTable* table) {
  *table = LangCandidateTable{};
  char path[w32::MAX_PATH] = {};
  const w32::DWORD n = w32::GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return 0;
  const char* slash = std::strrchr(path, '\\');
  const size_t folderEnd = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
  const std::string name = path + folderEnd;
  const std::string prefix = name.substr(0, std::min<size_t>(3, name.size()));
  const std::string pattern = std::string(path, folderEnd) + prefix + "*" + tb::kNationalFileEnding;
  w32::WIN32_FIND_DATAA found{};
  w32::HANDLE find = w32::FindFirstFileA(pattern.c_str(), &found);
  if (find == w32::INVALID_HANDLE_VALUE) return 0;
  do {
    if (table->count >= kMaxLangCandidates) break;
    LangCandidate& slot = table->items[table->count];
    // The display name goes straight into the next free slot. The count rises only for an accepted
    // file, so a rejected one leaves its slot to the next.
    if (CheckResLibVersion(found.cFileName, slot.displayName)) {
      std::snprintf(slot.fileName, sizeof slot.fileName, "%s", found.cFileName);
      ++table->count;
    }
  } while (w32::FindNextFileA(find, &found));
  w32::FindClose(find);
  return table->count;
}

bool InitApplInterface(w32::HINSTANCE instance) {
  RegisterApplInterface();
  return SelectResLibrary(instance);
}

bool SelectResLibrary(w32::HINSTANCE) {
  LangCandidateTable table{};
  const int16_t count = FindResLibCandidates(&table);
  int index = -1;
  // A single candidate is taken without asking, whatever the language option says. With none,
  // index stays -1 and leads to the message below, as does a closed dialog.
  if (count == 1) index = 0;
  if (count > 1) index = DoLangSelectDlg(&table);
  if (index >= 0 && index < count && emu::SetResLibrary(table.items[index].fileName)) return true;
  ShowEntryMessage(kNoLibraryMessage);
  return false;
}

// The first words must be equal, and the second words too unless the library's begins with 'B'.
// Library "5.1 B 3" fits program "5.1 R 7", while "5.1 S 3" does not. The third word must be
// present in the library's string but is not compared.
bool VersionStringsFit(const char* library, const char* program) {
  if (std::strchr(library, ' ') == nullptr || std::strchr(program, ' ') == nullptr) return false;
  if (!SameWord(library, program, 0)) return false;
  size_t start = 0, end = 0;
  if (!VersionWord(library, 1, &start, &end)) return false;
  const char release = library[start];
  if (library[end] != ' ') return false;
  if (release != 'B' && !SameWord(library, program, 1)) return false;
  return true;
}

// Loads the library only to read its strings and frees it whether it fits or not. displayName may
// be null; otherwise it needs room for kLangDisplayNameSize characters and is written only when
// the library fits, with the file name standing in for a missing display name.
bool CheckResLibVersion(const char* fileName, w32::WCHAR* displayName) {
  if (fileName == nullptr) return false;
  w32::HMODULE module = w32::LoadLibraryA(fileName);
  if (module == nullptr) return false;
  char library[emu::kVersionStringSize] = {};
  char program[emu::kVersionStringSize] = {};
  const bool fits = emu::GetVersionString(module, library) && emu::GetVersionString(emu::hInst, program) &&
                    VersionStringsFit(library, program);
  if (fits && displayName != nullptr) {
    if (w32::LoadStringW(module, kLangDisplayNameId, displayName, kLangDisplayNameSize) <= 0) {
      ToWide(fileName, displayName, kLangDisplayNameSize);
    }
  }
  w32::FreeLibrary(module);
  return fits;
}

int DoLangSelectDlg(const LangCandidateTable* table) {
  // Counts calls, including those settled without a dialog.
  ++gLangSelects;
  if (table == nullptr || table->count <= 0) return -1;
  // Case is ignored and the first match wins. A language that matches nothing falls through to the
  // choices below.
  if (!gLanguage.empty()) {
    for (int i = 0; i < table->count; ++i) {
      if (w32::lstrcmpiA(table->items[i].fileName, gLanguage.c_str()) == 0 ||
          w32::lstrcmpiA(FromWide(table->items[i].displayName).c_str(), gLanguage.c_str()) == 0) {
        return i;
      }
    }
  }
  // Without a display there is nobody to ask: the first library found is taken.
  if (HeadlessRun()) return 0;
  // The emulation has not started yet: the screen is up only for the choice.
  const bool ownScreen = tb::GetDisplayKind() == tb::DisplayKind::none;
  // Only a screen started here is stopped here; one that was already up stays.
  if (ownScreen) {
    if (tb::StartDisplay(kChoiceScreenWidth, kChoiceScreenHeight) != tb::DisplayKind::sdl) {
      tb::StopDisplay();
      return 0;
    }
    tb::InitGraf(&tb::qd.thePort);
    tb::InitFonts();
    tb::InitWindows();
    tb::InitMenus();
    tb::TEInit();
    tb::InitDialogs(nullptr);
    tb::InitCursor();
  }
  const int index = RunLangSelectDlg(table);
  if (ownScreen) {
    tb::ResetWindowManager();
    tb::StopDisplay();
  }
  return index;
}

// The table travels as the dialog's parameter and must stay valid until the dialog ends. Any
// result outside the table becomes -1, the same as closing the dialog.
int RunLangSelectDlg(const LangCandidateTable* table) {
  const w32::INT_PTR result = w32::DialogBoxParamA(nullptr, kLangSelectTemplate, emu::GetDialogParentWindow(),
                                                   LangSelectDlgProc, reinterpret_cast<w32::LPARAM>(table));
  return result >= -1 && table != nullptr && result < table->count ? static_cast<int>(result) : -1;
}

w32::INT_PTR LangSelectDlgProc(w32::HWND dialog, w32::UINT message, w32::WPARAM wParam, w32::LPARAM lParam) {
  constexpr int kListId = 2;
  switch (message) {
    case w32::WM_INITDIALOG: {
      w32::HWND list = w32::GetDlgItem(dialog, kListId);
      const auto* table = reinterpret_cast<const LangCandidateTable*>(lParam);
      if (list == nullptr || table == nullptr) return 1;
      for (int i = 0; i < table->count && i < kMaxLangCandidates; ++i) {
        const w32::LRESULT row =
            w32::SendMessageW(list, w32::LB_ADDSTRING, 0, reinterpret_cast<w32::LPARAM>(table->items[i].displayName));
        // Each row carries its table index, because a sorting list box may order rows differently:
        // if item 2 lands in row 0, choosing row 0 still returns 2.
        if (row >= 0) w32::SendMessageW(list, w32::LB_SETITEMDATA, static_cast<w32::WPARAM>(row), i);
      }
      // Preselects the first row, so that OK works without a click in the list.
      w32::SendMessageW(list, w32::LB_SETCURSEL, 0, 0);
      return 1;
    }
    case w32::WM_COMMAND:
      if (w32::LOWORD(wParam) == w32::IDOK) {
        w32::HWND list = w32::GetDlgItem(dialog, kListId);
        const w32::LRESULT row = w32::SendMessageW(list, w32::LB_GETCURSEL, 0, 0);
        const w32::LRESULT data = row != w32::LB_ERR ? w32::SendMessageW(list, w32::LB_GETITEMDATA, static_cast<w32::WPARAM>(row), 0) : 0;
        w32::EndDialog(dialog, data);
        return 1;
      }
      return 0;
    case w32::WM_CLOSE:
      w32::EndDialog(dialog, -1);
      return 1;
    default:
      return 0;
  }
}

// Follows the dialog's rule without needing a window: with row data {2, 0, 1}, row 0 gives 2, and
// row 3 is out of range and gives 0.
int LangSelectResult(bool closed, int selectedRow, const int* rowData, int rowCount) {
  if (closed) return -1;
  if (rowData == nullptr || selectedRow < 0 || selectedRow >= rowCount) return 0;
  return rowData[selectedRow];
}

int32_t CountLangSelectDialogs() { return gLangSelects; }

const char* LanguageOption() { return gLanguage.c_str(); }
// Null clears the preference, just as an empty name does.
void SetLanguageOption(const char* name) { gLanguage = name != nullptr ? name : ""; }

void MXMain() {
  // This reset also covers an earlier run that AppMain left by an exception, which skips the reset
  // after it.
  SetProgramResFile(0);
  AppMain();
  // The run is over: its resource file is no longer the program's (a later run in the same process,
  // as the shell's tests make, finds its own).
  SetProgramResFile(0);
}
