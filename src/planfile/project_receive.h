// Receiving a shared project's changes: the member's local plan is rebuilt from two sources, the
// member's own elements from the local plan and everybody else's from the project's plan file. Each
// source loses what the other supplies, the member's attributes are matched with the project's by
// index, name and modification time, the member's elements are appended behind the others' with
// their unique ids kept, and the references across owners (dimensions, room boundaries, labels) are
// found again by unique id.
//
// The project folder, the member's privilege flag, the last synchronisation time and the member
// list's update flag come from the shared-project state through the hooks below, which start-up
// fills (the shared project is built above the plan files). Whatever fails on the way, the plan is
// put back exactly as it was before the receive. The plan's story files of the temporary folder
// ("@Sg") are set aside ("@Ss") before the project's plan is read; a failed receive deletes the
// story files the read made and gives the set-aside ones their names back, a receive that succeeded
// leaves them set aside for the caller.
#pragma once

#include <cstdint>

#include "database/elem_head.h"
#include "planfile/plan_services.h"
#include "platform/toolbox/types.h"

// Null entries stand for: no privilege, never synchronised, no update flag, no project plan file,
// a share mode that cannot be set (the receive then does nothing).
struct ProjectShareHooks {
  bool (*memberPrivileged)();
  uint32_t (*lastSyncTime)();
  bool (*memberUpdateFlag)();
  // The project's plan file: volume, folder id and length-prefixed name (64 bytes); false for none.
  bool (*projectPlanFile)(int16_t* volume, int32_t* folderId, unsigned char* name);
  void (*setShareMode)(uint8_t mode);
  // What opening a plan of a shared project sets (planfile/share_header.h): the current member, the
  // project's plan file, the member's password dialog (the member's 108-byte record and the
  // project's record 0, which names the project and holds its password; false on a cancel or a
  // wrong answer) and the reset of the whole state.
  void (*setCurMemberId)(int16_t id) = nullptr;
  void (*setProjectPlanFile)(int16_t volume, int32_t folderId, const unsigned char* name) = nullptr;
  bool (*askMemberPassword)(const uint8_t* member, const uint8_t* project) = nullptr;
  void (*resetShareState)() = nullptr;
  // The sign-in a member's copy records (its serial, slot, member index, expected sends, id range
  // and partial-copy flag), taken when the copy's header is checked.
  void (*takeMemberRecord)(const ShareInfoRec& rec) = nullptr;
  // What a plan of a shared project carries in its shared-project section when it is saved as the
  // project plan ('P') or a member copy ('C'): the record (the writer puts the project plan's path
  // behind it) and new handles with the member data (the reserve list) and the member list, which
  // the writer disposes. False when the project has none to give (the save then fails).
  bool (*shareSection)(ShareInfoRec* rec, tb::Handle* memberData, tb::Handle* memberList) = nullptr;
  // After a member's copy opened: the copy checked against the project's administration file (the
  // member told when it no longer matches); the result is the shared project's code.
  int16_t (*checkMemberCopy)() = nullptr;
  // The member gives up his hold on the selected elements and on what belongs to them (their owner
  // becomes 0 where it is his; locks stay). Without it the selected elements alone are freed.
  void (*releaseSelectedOwner)(int16_t member) = nullptr;
  // Before the library step of a plan of a shared project: the plan's own library folder list kept
  // (nil: none), then the list to load replaced by the member's own folders merged with it, and the
  // library information block (264 bytes) by the member's where he has one.
  void (*keepPlanSettings)(tb::Handle folderList) = nullptr;
  void (*mergeMemberSettings)(uint8_t* libInfo, tb::Handle* folderList) = nullptr;
  // Around a save of a member's copy as an ordinary plan or archive: what belongs to the copy alone
  // (the reservation marks, the attributes' client bits) is taken off before and put back after.
  // Starting a new empty plan calls the first one too (it does nothing outside a member copy).
  void (*beforeCopySave)() = nullptr;
  void (*afterCopySave)() = nullptr;
};
void SetProjectShareHooks(const ProjectShareHooks& hooks);
const ProjectShareHooks& GetProjectShareHooks();
// Whether the current member of a shared project is privileged (false outside one).
bool MemberIsPrivileged();

// ask: ask whether the member keeps the elements it reserved while they are selected (alert 1504;
// any answer but the first releases them and sets *cancelOut). countsOut (the 37 count words, may be
// null) receives the counts of the others' part: every element with a higher index is the member's.
// True when the plan was rebuilt.
bool ReceiveProject(bool ask, int32_t* countsOut, uint8_t* cancelOut);
// Deletes (state 0) every present record whose owner is member (own) or is not (not own) in every
// element table but nodes and virtual symbols; the compaction that follows releases their record-heap
// blocks.
void DeleteByOwner(int16_t member, bool own);
// Every record of every element table takes id as its story (a section window's database keeps its
// window id there); check words renewed.
void SetAllElemsStory(int16_t id);
// After a receive, with the plan's section windows as they were listed before it (ids: int16 window
// ids, 0-terminated; cutPlaneIds: the unique ids of their cut planes, int32, same order): each window
// goes to the live cut plane with its cut plane's unique id. A window that cut plane already shows,
// with no other cut plane showing it, stays when the member owns the cut plane (else it is left
// alone); otherwise its database is read from the set-aside file, moved to a new window id (the
// set-aside file under the new id, and the working file too when the cut plane is the member's) and
// the cut plane shows the new id, or none when the database could not be read.
void RelinkSectWindows(tb::Handle ids, tb::Handle cutPlaneIds);
