// The temporary files of the databases: "@Global.T" holds a safety copy of the whole plan database,
// "@Sg<id>.T" the database of section window <id> while its window is closed (the working set), and
// "@Ss<id>.T" a set-aside set that the plan merge and paste use to keep the current plan's section
// files while another plan's are in place.
//
// The files lie in the temporary folder chosen at start-up; while none is chosen nothing is read,
// written, deleted or renamed. The file contents are read and written by the plan-file code, which
// installs its reader and writer with SetDbTempFileProcs.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

constexpr int16_t kSetAsideKind = 2;  // the "@Ss" set; any other kind names the "@Sg" set
constexpr tb::OSType kDbTempCreator = tb::FourCC("TEMP");
constexpr tb::OSType kDbTempType = tb::FourCC("?!?!");

struct DbTempFileProcs {
  // Reads the database of a story temporary file into the database in use (with a rectangle, only
  // the stored extent); a result code.
  int16_t (*readPlanTempFile)(int16_t id, tb::Rect* rect, int16_t kind);
  // Writes the plan database (id 0, kind 0) to "@Global.T", or the section database in use to its
  // story temporary file; a result code.
  int16_t (*writeDbTempFile)(int16_t id, int16_t kind);
};
void SetDbTempFileProcs(const DbTempFileProcs& procs);

// Names as length-prefixed strings (name holds at least 32 bytes).
void GetGlobalTempName(tb::StringPtr name);
void GetStoryTempName(tb::StringPtr name, int16_t id, int16_t kind);

// Opens a temporary file of the temporary folder: for writing it is created (creator 'TEMP', type
// '?!?!') or emptied; for reading it must exist. The data fork's reference number.
int16_t OpenDbTempFile(tb::ConstStringPtr name, bool forWrite, int16_t* refNum);

// Fills the database in use from the section file; on success the StoryInfo's stories are the
// section window id. A file-manager code on failure (the database is then incomplete).
int16_t ReadDbTempFile(int16_t id, int16_t kind);
// The drawing rectangle stored in a section window's temporary file (all zero when it holds none),
// read without touching the database in use; a result code.
int16_t ReadDbTempFileRect(int16_t id, int16_t kind, tb::Rect* rect);
// Writes the section database in use to its file: -1 (nothing written) for an id below 15000, 0
// without writing while the database in use is not a section window's.
int16_t WriteSectDbTempFile(int16_t id, int16_t kind);
// Deletes a section file; smaller ids and a missing file are ignored.
void DeleteDbTempFile(int16_t id, int16_t kind);
// Deletes every plain file of the temporary folder whose name begins with the prefix (compared
// exactly). 0 when the walk reached its end, otherwise the error that stopped it.
int16_t DeleteTempFiles(const char* prefix);
// Renames every plain file whose name begins with oldPrefix to begin with newPrefix instead, the
// rest of the name kept. A rename that fails leaves that file as it was and the walk goes on. A
// new prefix that begins with the old one is refused (paramErr): its names would match again.
int16_t RenameTempFiles(const char* oldPrefix, const char* newPrefix);
// setAside 1: "@Sg" files become "@Ss" files; 0: back again.
void SwapStoryTempNames(int16_t setAside);
