// The document record of a window (file, document kind, title) and the titles of its windows.
#pragma once

#include <cstdint>

#include "platform/toolbox/windows.h"
#include "windows/window_list.h"

// The document record, 80 bytes (kept with the window; its layout is fixed).
struct WinDocRec {
  int16_t docKind;   // file kind of the document (7 and 11 plan files)
  int16_t vRefNum;
  int32_t dirId;
  char fileName[32];  // zero-terminated, at most 31 characters
  char title[32];     // the title base, likewise
  int16_t number;     // window number shown in the title
  int16_t extra;      // kept for the window manager
  uint8_t hasFile;    // vRefNum and dirId are valid
  uint8_t hasFile2;
  uint8_t spare[2];
};
static_assert(sizeof(WinDocRec) == 80 && offsetof(WinDocRec, fileName) == 8 && offsetof(WinDocRec, title) == 40 &&
              offsetof(WinDocRec, number) == 72 && offsetof(WinDocRec, hasFile) == 76);

// Makes the document record and composes the window title into titleOut (room bytes; may be nil).
// number 0 becomes the next free number of the kind.
void NewWinDocRec(WinKind kind, tb::WindowPtr window, const char* fileName, int16_t docKind, int16_t* number,
                  const char* title, char* titleOut, int32_t room);
int16_t NextWinNumber(WinKind kind);
// fileName and title get 32 bytes each (may be nil).
void GetWinFileName(tb::WindowPtr window, char* fileName, char* title);
void SetWinDocTitle(tb::WindowPtr window, const char* fileName, const char* title);
// The window's title into out (256 bytes); for a picture window (kind 30) the name of its document.
// Empty for no window.
void GetWinTitleName(WinKind kind, tb::WindowPtr window, char* out);
// Sets the window's title again from its document record (a title a run changed goes back);
// nothing for a window without one.
void RestoreWinTitle(tb::WindowPtr window);
void SetPlanWinTitle(int16_t storyId);
void UpdDocTitles(tb::WindowPtr window);
void SetWinDocKind(tb::WindowPtr window, int16_t docKind);
int16_t GetWinDocKind(tb::WindowPtr window);
void SetWinDocExtra(tb::WindowPtr window, int16_t extra);
int16_t GetWinDocExtra(tb::WindowPtr window);
bool GetWinDocFlags(tb::WindowPtr window, bool* hasFile2);
void SetWinDocFlag2(tb::WindowPtr window, bool value);
void UpdWinDocSpec(tb::WindowPtr window, bool clear);
bool GetWinDocSpec(tb::WindowPtr window, int16_t* vRefNum, int32_t* dirId, unsigned char* name);
// The document kind, and whether the document's file place is a valid one (false without a file).
bool GetWinDocInfo(tb::WindowPtr window, int16_t* docKind);
// The shared project's name, in the first 64 bytes of its 720-byte plan location record (at most 63
// characters; set only while the record has its full size).
void SetProjectName(const char* name);
void GetProjectName(char* out);  // 64 bytes
