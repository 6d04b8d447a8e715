// The add-on manager: finds the add-ons of the program's add-on folder and of the user's, checks
// their information records, registers what they contribute (kind codes, kind lists, service menu
// items), loads an add-on's code for the length of one call and hands it the environment record.
//
// Looking for add-ons never runs their code: the information record ('MXNF' 32500) and the strings
// ('STR#' 32500) are read from each file's resource fork. Only regular files and folders owned by
// the user or by root and writable by nobody else are looked at; symbolic links are skipped, folders
// are entered to a depth of 8, and at most 1000 items are looked at in all.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/types.h"

constexpr int16_t kAddOnNoRecord = -1111;
constexpr int16_t kAddOnTooShort = 1;
constexpr int16_t kAddOnBadVersion = 2;
constexpr int16_t kAddOnNoCapability = 3;
constexpr int16_t kAddOnBadInterface = 5;
constexpr int16_t kAddOnNoItems = 6;
constexpr int16_t kAddOnLoadFailed = -2802;
constexpr int16_t kAddOnStringMissing = -192;

constexpr int32_t kAddOnInfoKept = 140;
constexpr int kAddOnKindLists = 8;

// What the add-on manager hands on to parts of the system built apart from it.
struct AddOnCallHooks {
  // Runs a loaded service add-on with the host service table: call is the ServiceAddOnCall record
  // (the published add-on header), entry the add-on's index. -1111 until the service table is served.
  int16_t (*callServiceAddOn)(void* call, int16_t entry);
  // Runs a loaded file-format add-on through the 3D model interface: call is the FileAddOnCall
  // record. -1111 until the model interface is served.
  int16_t (*runFileAddOn)(void* call);
};
void SetAddOnCallHooks(const AddOnCallHooks& hooks);

// Creates the add-on table and the kind lists, fills the lists with the built-in kinds and scans the
// program's add-on folder and the user's. The number of add-ons accepted.
int16_t InitAddOns();
// The table emptied, the kind lists holding the built-in kinds only and the code range unset, as
// before a scan.
void ResetAddOnTable();
// Scans one host folder (recursive, with the checks above): the number of add-ons accepted.
int16_t ScanAddOnFolder(const std::string& hostFolder);
// The program's add-on folder (beside its resources) and the user's, as host paths.
std::string ProgramAddOnFolder();
std::string UserAddOnFolder();
// Checks an add-on's information record (info: a handle of its bytes, nil when there was none) and
// records it: 0, or a refusal (1 short, 2 version, 3 capability, 5 type or interface, 6 no items, -108
// no memory, -1111 no record). resFile is the add-on's resource file (for its strings and bitmaps),
// hostPath the path its code is loaded from.
int16_t CheckAddOnInfo(int16_t fileRef, int32_t value, int32_t date, tb::Handle info, int16_t resFile,
                       const std::string& hostPath);
// At quit: every data handle and bitmap, the table and the lists.
void DisposeAddOns();

// The accepted add-ons (1-based entries).
int16_t CountAddOns();
// The add-on's kept information record (140 bytes), its type and kind code; false for a bad index.
bool GetAddOnInfoBytes(int16_t entry, uint8_t out[kAddOnInfoKept]);
int32_t GetAddOnType(int16_t entry);
int16_t GetAddOnKindCode(int16_t entry);
// The first and last kind codes given to add-ons: both -1 before the scan, 1000 and 999 when none.
int16_t AddOnCodeFirst();
int16_t AddOnCodeLast();
// The entry of an add-on kind code (types 1, 2, 4, 5; 61 is served by the add-on of 60), or 0.
int16_t FindAddOnByCode(int16_t kind);
// Kind list n (1 to 8): its count and codes (a pointer valid until the lists change), or nil.
const int16_t* GetAddOnList(int16_t list, int16_t* count);
// Appends the code to list n for each set bit n-1 of the mask; -108 when a list cannot grow.
int16_t AddKindToLists(int16_t kind, int16_t listMask);
// What the file dialogs and the file-kind layer ask of an add-on kind. GetAddOnKindInfo: true when
// the code is an add-on's; name (64 bytes) its string 1; types 1, 2 and 5 the extension (8 bytes),
// creator and file type of the selected file item (type 2 reports creator 0); a tool ".esm", its
// creator code and part file type; any of the outputs may be nil.
bool GetAddOnKindInfo(int16_t kind, char* name, char* extension, int32_t* creator, int32_t* fileType,
                      int16_t* fileRef);
// The file item the next GetAddOnKindInfo of that kind reports (types 1: 0-2, 5: 0-1, 2: as given);
// each read resets it to 0.
void SelectAddOnFileItem(int16_t kind, int16_t item);
// Whether the kind takes a file of that name (Windows-1252) and file type.
bool AddOnTakesFile(int16_t kind, const char* fileName, int32_t fileType);
// For an add-on kind but a tool: its type flags share a bit with the mask; built-in kinds: bit 0
// for 22-24 and 58, bit 1 for 20, 32, 33, 47-49, 55 and 63, bit 2 for 47-57, 62 and 63.
bool KindHasFlags(int16_t kind, int32_t mask);
// Every bit of the mask is set in the add-on kind's type flags.
bool AddOnHasFlag(int16_t kind, int32_t mask);
int32_t GetAddOnFlags(int16_t kind);
bool HasRenderOptions();
bool RenderAddOnHasAllOptions(int16_t kind);
// A tool add-on's creator code (true when not 0), and whether a tool add-on has that creator.
bool GetToolAddOnValue(int16_t kind, int32_t* creator);
bool FindToolAddOn(int32_t creator);
// What the n-th tool add-on (1-based among the type-4 add-ons) brought: false when there is none.
struct ToolAddOnInfo {
  int16_t interfaceWord;
  int32_t typeFlags;
  char texts[3][32];     // its three texts (the second is its kind's name)
  int32_t creator;       // the creator code of its library parts
  int32_t partFileType;  // 'DSYM', 'WSYM', 'GSYM' or 'LSYM' (another one brings no tool)
  int16_t kind;          // its kind code
  int16_t fileRef;       // its file
  int32_t date;
};
bool GetToolAddOnInfo(int16_t n, ToolAddOnInfo* out);
// Its bitmaps "#1001" (small, the toolbox's icon) and "#1002" (large), the manager's: nil where the
// add-on has none or brought one that is not a whole bitmap. False when there is no n-th tool add-on.
bool GetToolAddOnBitmaps(int16_t n, tb::Handle* small, tb::Handle* large);
// Item n of the add-on's string list 32500 (1 its name), Windows-1252, at most 255 bytes and a zero:
// 0 or -192.
int16_t GetAddOnString(int16_t entry, int16_t item, char* buffer);
// Whether a service add-on is installed (the service menu then has items).
bool HasServiceAddOns();

// Loads the add-on of the entry: its code from its file, the three entry points, then the environment
// record handed to SetMXEnvAddrs, whose result is the result. -2802 when the code or an entry point is
// missing (a library that was loaded is handed back for the caller to free).
int16_t LoadAddOn(int16_t entry, int16_t kind, int16_t document, void** library, void** getExported,
                  void** setImported);
void FreeAddOnLib(void** library);
// Writes or reads the document (an open file reference) in an add-on's kind: operation 1 saves the
// front window's model, 2 pictures along a camera path, 3 reads. -1111 for a kind no add-on has or a
// tool's; else the add-on's result. Built-in kinds written here: the Pagemonde drawing (32) and the
// plan of lines (20), each after its display options; the library part kinds (22 object, 23 window,
// 24 door), which confirm dialog 408 (-2222 when cancelled) and save the front 3D window's model as a
// part of the kind; the model file (58), the model's QZL script text (28) and the part made of the 3D
// window (41). The picture kinds are written by the windows' own picture save.
int16_t DoAddOnMenuCmd(int16_t kind, int16_t document, int16_t operation, int8_t flag);
// Loads the file add-on of the entry and runs it for the document; its project data handle is kept
// back in the entry; the library is freed in every case.
int16_t CallFileAddOn(int16_t entry, int16_t document, int16_t operation, int8_t flag);
// The file-kind layer's view of the add-on kinds (name cut to 31 characters, extension with its dot).
bool AddOnFileKindInfo(int16_t kind, char* name, int32_t* creator, int32_t* type, char* extension);
// Runs the n-th service add-on (the n-th item of the service menu): -1111 when there are fewer, else
// 0 whatever the add-on answered.
int16_t DoServiceAddOnCmd(int16_t n);

// Channel add-ons (type 3): the first whose channel name equals the asked one (any case) is loaded
// with its first user and kept while it has users. Open: 0 (the entry's index given), -43 when no
// add-on serves the channel, or the load's result. Use: its users (0 for a bad index, -1 for another
// type). Release: 0, -43 for a bad index, -1111 for an add-on without users; entry 0 releases every
// loaded channel add-on (-1111 when any was loaded).
int16_t OpenChannelAddOn(const char* channel, int16_t* entry);
int16_t GetChannelAddOnUse(int16_t entry);
int16_t ReleaseChannelAddOn(int16_t entry);
// The GetExportedFuncAddrs of a loaded channel add-on's code, nil when it is not loaded.
void* ChannelAddOnExports(int16_t entry);
// Brackets a script run that may use channel add-ons: their reports go to the status line and the
// report lines.
void BeginScriptAddOnRun();
void EndScriptAddOnRun();

// The log of add-on operations. Modes 3 (script run), 5 (rendering) and 6 (service) write no file.
int16_t BeginAddOnLog(int16_t document, int16_t mode);
// A failed operation (not one the user broke off, -2222) is told in a stop alert with its log line,
// unless an alert of the add-on told the user already, and gives -1111.
int16_t EndAddOnLog(int16_t result, int16_t kind, bool read);
// Whether the last operation's failure was told to the user in a stop alert (the log's or the
// add-on's): its caller then reports it no more.
bool AddOnLogToldFailure();
// A report line of an add-on: shown in a stop alert when alert is set; error sets the error mark.
void AddOnLogLine(const char* text, int32_t alert, int32_t error);
// Empties the log file and forgets the log's state (the program's start calls it, so that the log
// holds the reports of this session's add-on operations).
void ClearAddOnLog();
int16_t CurAddOnLogMode();
// The window that shows an operation's log at its end (the program installs it at start; without
// one the log is only written). The text passes to the procedure.
using AddOnLogShowProc = void (*)(tb::Handle text, const char* title);
void SetAddOnLogShowProc(AddOnLogShowProc proc);

// Rendering add-ons (type 5) reach the rendering engine's add-on interface through these hooks,
// which the engine installs; until then every call answers -1111 (the add-on is loaded and freed
// again). open: the add-on's two exported functions and its type flags; run: whether flag bit 10 is
// set, the value and the entry; a pass: the value and four more; a panorama: the value, the strip's
// size (in and out, as the built-in panorama takes and gives it) and its two values (1 and the unit).
struct RenderAddOnHooks {
  int16_t (*openEngineAddOn)(void* getExported, void* setImported, int32_t flags);
  void (*closeEngineAddOn)(int16_t result);
  int16_t (*runEngineAddOn)(void* getExported, void* setImported, bool flag10, int32_t value, int16_t entry);
  int16_t (*runEngineAddOnPass)(void* getExported, void* setImported, int32_t value, int32_t a, int32_t b, int32_t c,
                                int32_t d);
  int16_t (*runEnginePano)(void* getExported, void* setImported, int32_t value, int16_t* width, int16_t* height,
                           int16_t a, int16_t unit) = nullptr;
};
void SetRenderAddOnHooks(const RenderAddOnHooks* hooks);
// Opens the rendering add-on of the kind for a rendering: -1111 without an add-on with rendering
// options or of that kind; *options its flag bit 2; its code stays loaded until CloseRenderAddOn when
// the engine took it (else it is freed and the engine's answer returned).
int16_t OpenRenderAddOn(int16_t kind, int32_t* options);
// Tells the engine the rendering's result and frees the add-on: 0, -1111 without rendering options.
int16_t CloseRenderAddOn(int16_t result);
// Runs the add-on of the kind (loaded for the call, log mode 5): 0, -1111 for an unknown kind.
int16_t RunRenderAddOn(int16_t kind, int32_t value);
// The same for one picture of a run (command 2: an animation frame), with the engine's result:
// -1111 for an unknown kind or an add-on that cannot be loaded.
int16_t RenderByAddOn(int16_t kind, int32_t command);
// One pass of an add-on that renders passes (flag bit 9): 1 at once without the bit, 0 after the
// pass, -1111 for an unknown kind.
int16_t RunRenderAddOnPass(int16_t kind, int32_t value, int32_t a, int32_t b, int32_t c, int32_t d);
// A panorama rendered by the picture add-on of the kind (loaded for the call, log mode 5), with the
// command value and the strip's size (width out, height in and out) and values as the built-in
// panorama takes them: the engine's result; 1 (not handled: the built-in engine renders it) for a
// kind that is no rendering add-on, a picture add-on that renders no panorama faces, or an engine
// without the panorama hook.
int16_t RenderPanoByAddOn(int16_t kind, int32_t value, int16_t* width, int16_t* height, int16_t a, int16_t unit);

// The chosen rendering add-on's kind code (-1: none); a stored project record of a rendering add-on
// makes it the chosen one.
int16_t CurRenderAddOn();
// Makes the rendering add-on of the kind the chosen one (-1 or another kind that is no rendering
// add-on: the built-in engine); the plan file and the preferences keep the choice.
void SetCurRenderAddOn(int16_t kind);
// The add-on's project data handle (types 1, 2 and 6; owned by the manager), nil when it has none.
tb::Handle GetAddOnData(int16_t entry);
// Keeps the handle (or nil) as the add-on's project data after a call that may have replaced it; the
// manager owns it from then on. False for a bad entry.
bool SetAddOnData(int16_t entry, tb::Handle data);
