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
// Runs the n-th service add-on (the n-th item of the service menu): -1111 when there are fewer, else
// 0 whatever the add-on answered.
int16_t DoServiceAddOnCmd(int16_t n);

// The log of add-on operations. Modes 3 (script run), 5 (rendering) and 6 (service) write no file.
int16_t BeginAddOnLog(int16_t document, int16_t mode);
int16_t EndAddOnLog(int16_t result, int16_t kind, bool read);
// A report line of an add-on: shown in a stop alert when alert is set; error sets the error mark.
void AddOnLogLine(const char* text, int32_t alert, int32_t error);
int16_t CurAddOnLogMode();
