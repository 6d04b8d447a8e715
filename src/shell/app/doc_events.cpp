/*
 * Serves the open-documents and print-documents events by walking the event's file list twice,
 * first for a plan and then for the kinds of the table below. While a recovery is pending, both
 * handlers pass the event to the open-application handler and leave the list unread. Otherwise
 * OpenDocList gets each file's type, PlanDocKind or OtherDocKind turns it into a kind, and
 * StartupRunning() decides between the start-up path and the ordinary one. Printing only queues a
 * menu command in the main loop's state.
 */
#include "shell/app/doc_events.h"

#include <cstring>

#include "base/file_layer.h"
#include "base/standin_calls.h"
#include "planfile/plan_open.h"
#include "shell/apple_event_handlers.h"
#include "shell/main_loop.h"
#include "shell/menu_bar.h"
#include "shell/run_state.h"
#include "shell/temp_folder.h"
#include "shell/app/start_document.h"
#include "windows/loop_windows.h"
#include "windows/window_activate.h"
#include "windows/window_list.h"

namespace {

constexpr tb::OSType kProgramCreator = tb::FourCC("CVMX");
constexpr int16_t kPlanFolderRef = 7;
constexpr int16_t kPlanWinKind = 20;
constexpr int16_t kPrintItem = 21;

// Each row sets exactly one of kind and elemKind, so two zeros are free to mean that nothing
// matched.
struct OtherType {
  tb::OSType type;
  int16_t kind;
  int16_t elemKind;
};
constexpr OtherType kOtherTypes[] = {
    {tb::FourCC(".WPS"), 70, 0}, {tb::FourCC(".CPS"), 71, 0}, {tb::FourCC(".SPS"), 72, 0}, {tb::FourCC(".RPS"), 73, 0}, {tb::FourCC(".FPS"), 74, 0},
    {tb::FourCC("GSYM"), 22, 0}, {tb::FourCC("DSYM"), 23, 0}, {tb::FourCC("WSYM"), 24, 0}, {tb::FourCC("LSYM"), 25, 0}, {tb::FourCC("RSYM"), 26, 0},
    {tb::FourCC("MSYM"), 27, 0}, {tb::FourCC("TEXT"), 28, 0}, {tb::FourCC("WALL"), 0, 3},  {tb::FourCC("COLU"), 0, 4},  {tb::FourCC("CEIL"), 0, 9},
    {tb::FourCC("ROOF"), 0, 11}, {tb::FourCC("HATC"), 0, 20},
};

// Item index of the handed-over document list: the file's place and name, with its type and creator.
tb::OSErr ReadDocItem(const tb::AEDescList* list, int32_t index, tb::FSSpec* spec, tb::FInfo* info) {
  tb::AEKeyword keyword = 0;
  tb::DescType type = 0;
  tb::Size size = 0;
  *spec = tb::FSSpec{};
  // Items count from 1. size receives the item's full length even when it exceeds the buffer,
  // which is why it is compared afterwards.
  tb::OSErr err = tb::AEGetNthPtr(list, index, tb::typeFSS, &keyword, &type, spec, sizeof *spec, &size);
  if (err != tb::noErr) return err;
  // An item of another size names no file: nothing of it is used.
  if (size != static_cast<tb::Size>(sizeof *spec) || spec->name[0] == 0 || spec->name[0] > 63) return tb::paramErr;
  *info = tb::FInfo{};
  return tb::HGetFInfo(spec->vRefNum, spec->parID, spec->name, info);
}

// The name is a Pascal string: byte 0 is the length, so no terminator is looked for. ReadDocItem
// has already limited that length to 1 to 63.
std::string CName(const tb::FSSpec& spec) { return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]); }

tb::OSErr OpenAsApplication(const tb::AppleEvent* event, tb::AppleEvent* reply, int32_t refcon) {
  return AEOpenAppHandler(event, reply, refcon);
}

}  // namespace

// One call takes six candidate kinds and there are eight plan kinds, so a second call tries 11, 13
// and 15 when the first finds none; zeros fill the spare places.
int16_t PlanDocKind(const char* name, tb::OSType type) {
  const int32_t t = static_cast<int32_t>(type);
  const int16_t kind = FindFileKindOf(name, t, 7, 8, 9, 68, 69, 0);
  return kind != 0 ? kind : FindFileKindOf(name, t, 11, 13, 15, 0, 0, 0);
}

// A matching type is not enough: a TEXT file with another program's creator gives 0 and 0, while
// one with this program's gives 28 and 0.
void OtherDocKind(tb::OSType creator, tb::OSType type, int16_t* otherKind, int16_t* elemKind) {
  *otherKind = 0;
  *elemKind = 0;
  if (creator != kProgramCreator) return;
  for (const OtherType& o : kOtherTypes) {
    if (o.type == type) {
      *otherKind = o.kind;
      *elemKind = o.elemKind;
      return;
    }
  }
}

bool OpenPlanDoc(const tb::FSSpec* spec, int16_t kind) {
  // A plan that another user has open is opened as a copy that keeps no file (the plan reader's
  // in-use check), so it is never saved over that user's work.
  SetDirRefLoc(kPlanFolderRef, spec->vRefNum, spec->parID);
  // Slot 7 follows every plan opened; a plan of kind 8, say, sets slots 7 and 8 to its folder.
  if (kind != kPlanFolderRef) SetDirRefLoc(kind, spec->vRefNum, spec->parID);
  if (!StartupRunning()) {
    DoOpenPlan(false, spec->name, kind);
  } else {
    OpenStartDocument(kind, 0, spec);
    UpdMenusAtStart();
  }
  return true;
}

tb::OSErr OpenDocList(const tb::AppleEvent* event, bool* opened) {
  *opened = false;
  tb::AEDescList list{tb::typeNull, nullptr};
  tb::OSErr err = tb::AEGetParamDesc(event, tb::keyDirectObject, tb::typeAEList, &list);
  if (err != tb::noErr) return err;
  int32_t count = 0;
  err = CheckRequiredParams(event);
  if (err == tb::noErr) err = tb::AECountItems(&list, &count);
  // Plans first: only one opens.
  for (int32_t i = 1; err == tb::noErr && !*opened && i <= count; ++i) {
    tb::FSSpec spec{};
    tb::FInfo info{};
    err = ReadDocItem(&list, i, &spec, &info);
    if (err != tb::noErr) break;
    const int16_t kind = PlanDocKind(CName(spec).c_str(), info.fdType);
    if (kind != 0 && OpenPlanDoc(&spec, kind)) *opened = true;
  }
  // With a plan open, no other document may become the start-up document. Without one, a TEXT file
  // followed by a WALL file at start-up sends the first to OpenStartDocument and the second to
  // OpenStartOther.
  bool any = *opened;
  for (int32_t i = 1; err == tb::noErr && i <= count; ++i) {
    tb::FSSpec spec{};
    tb::FInfo info{};
    err = ReadDocItem(&list, i, &spec, &info);
    if (err != tb::noErr) break;
    int16_t kind = 0, elemKind = 0;
    OtherDocKind(info.fdCreator, info.fdType, &kind, &elemKind);
    // Files that are not in the table are passed over without an error.
    if (kind == 0 && elemKind == 0) continue;
    if (StartupRunning() && !any) {
      OpenStartDocument(kind != 0 ? kind : 0, elemKind, &spec);
      UpdMenusAtStart();
    } else {
      if (kind != 0) SetDirRefLoc(kind, spec.vRefNum, spec.parID);
      OpenStartOther(kind, elemKind, spec.vRefNum, spec.parID, CName(spec).c_str());
    }
    any = true;
  }
  // Also reached when reading an item failed, so start-up still gets its call, with kind -1 and no
  // file.
  if (StartupRunning() && !any) {
    OpenStartDocument(-1, 0, nullptr);
    UpdMenusAtStart();
  }
  tb::AEDisposeDesc(&list);
  return err;
}

tb::OSErr AEOpenDocsHandler(const tb::AppleEvent* event, tb::AppleEvent* reply, int32_t refcon) {
  if (RecoveryPending()) return OpenAsApplication(event, reply, refcon);
  bool opened = false;
  return OpenDocList(event, &opened);
}

tb::OSErr AEPrintDocsHandler(const tb::AppleEvent* event, tb::AppleEvent* reply, int32_t refcon) {
  if (RecoveryPending()) return OpenAsApplication(event, reply, refcon);
  bool opened = false;
  const tb::OSErr err = OpenDocList(event, &opened);
  tb::WindowPtr plan = FindWin(kPlanWinKind);
  // Only a plan is printed: a list of text files alone opens them and queues nothing.
  if (err == tb::noErr && opened && plan != nullptr) {
    ActivateWin(plan, true);
    // The print command runs in the next pass of the main loop.
    MainLoopState& loop = LoopState();
    loop.pendingState = kStateMenu;
    loop.pendingMenu = kFileMenuId;
    loop.pendingItem = kPrintItem;
  }
  return err;
}

tb::OSErr InstallDocEventHandlers() {
  tb::OSErr err = tb::AEInstallEventHandler(tb::kCoreEventClass, tb::kAEOpenDocuments, AEOpenDocsHandler, 0, tb::kFalse);
  if (err == tb::noErr) {
    err = tb::AEInstallEventHandler(tb::kCoreEventClass, tb::kAEPrintDocuments, AEPrintDocsHandler, 0, tb::kFalse);
  }
  return err;
}
