#include "dialogs/files/file_dlg_services.h"

namespace {

// Returns a non-zero error and leaves the outputs untouched, so a caller must test the result
// before reading them.
int16_t NoPlanHead(int16_t, int32_t*, int16_t*, uint16_t*, char*) { return -39; }
tb::Handle NoPlanPreview(int16_t, int32_t* version, int32_t* a, int32_t* b, int16_t* order) {
  if (version != nullptr) *version = 0;
  // Counts of -1 mean no shared project, which a 0 would not say.
  if (a != nullptr) *a = -1;
  if (b != nullptr) *b = -1;
  if (order != nullptr) *order = 0;
  return nullptr;
}

bool NoJpeg() { return false; }
tb::WindowPtr NoWin() { return nullptr; }
void NoFileName(tb::WindowPtr, char* name, char* title) {
  if (name != nullptr) name[0] = '\0';
  if (title != nullptr) title[0] = '\0';
}

int16_t NoWinKind(tb::WindowPtr) { return 0; }
tb::WindowPtr NoWinOfKind(int16_t) { return nullptr; }

void NoStory(char* name) {
  if (name != nullptr) name[0] = '\0';
}

uint8_t NoShare() { return 0; }
// While the Open dialog accepts loaded parts only, this answer makes OpenFileOk refuse every file.
bool NoLoadedPart(const char*, int16_t, int32_t) { return false; }

tb::Handle NoPartPreview(int16_t, int16_t* version) {
  if (version != nullptr) *version = 0;
  return nullptr;
}

tb::Handle NoClipPreview(int16_t, int16_t* form) {
  if (form != nullptr) *form = 0;
  return nullptr;
}

// As with NoPlanHead, the outputs are not written.
int16_t NoPictInfo(int16_t, int16_t, int32_t*, int32_t*, int16_t*) { return -1111; }
bool NoPlanFolder(int16_t*, int32_t*) { return false; }
// The count is zeroed along with the nil result, so a loop bounded by it never reads the pointer.
const int16_t* NoAddOnKinds(int16_t, int16_t* count) {
  if (count != nullptr) *count = 0;
  return nullptr;
}
bool NoKindAccepts(int16_t, int32_t) { return false; }
bool NoPartsFrom3D(tb::WindowPtr) { return false; }
bool NotShaded() { return false; }

// The entries are positional and must follow the field order of the struct. NoJpeg and NotShaded
// share a signature, so swapping them would still compile.
constexpr FileDlgServices kDefaults{NoPlanHead, NoPlanPreview, NoJpeg,        NoWin,
                                    NoFileName, NoWinKind,     NoWinOfKind,   NoLoadedPart,  NoStory,       NoShare,
                                    NoPartPreview, NoClipPreview, NoPictInfo,   NoPlanFolder,  NoAddOnKinds,
                                    NoKindAccepts, NoPartsFrom3D, NotShaded};
FileDlgServices gServices = kDefaults;

}  // namespace

// The reference is to the live table, so one that is kept sees later changes.
const FileDlgServices& GetFileDlgServices() { return gServices; }

// Replaces the whole table: a null entry returns to its default, not to the function installed
// before. To change one entry, copy the current table, edit the copy and pass that. A new field
// needs its own line here, or the value passed for it is ignored.
void SetFileDlgServices(const FileDlgServices& s) {
  gServices.readPlanHead = s.readPlanHead != nullptr ? s.readPlanHead : kDefaults.readPlanHead;
  gServices.readPlanPreview = s.readPlanPreview != nullptr ? s.readPlanPreview : kDefaults.readPlanPreview;
  gServices.hasJpegLib = s.hasJpegLib != nullptr ? s.hasJpegLib : kDefaults.hasJpegLib;
  gServices.curWin = s.curWin != nullptr ? s.curWin : kDefaults.curWin;
  gServices.winFileName = s.winFileName != nullptr ? s.winFileName : kDefaults.winFileName;
  gServices.winKind = s.winKind != nullptr ? s.winKind : kDefaults.winKind;
  gServices.findWin = s.findWin != nullptr ? s.findWin : kDefaults.findWin;
  gServices.loadedPartAt = s.loadedPartAt != nullptr ? s.loadedPartAt : kDefaults.loadedPartAt;
  gServices.storyName = s.storyName != nullptr ? s.storyName : kDefaults.storyName;
  gServices.planShareKind = s.planShareKind != nullptr ? s.planShareKind : kDefaults.planShareKind;
  gServices.readLibPartPreview = s.readLibPartPreview != nullptr ? s.readLibPartPreview : kDefaults.readLibPartPreview;
  gServices.readClipPreview = s.readClipPreview != nullptr ? s.readClipPreview : kDefaults.readClipPreview;
  gServices.readPictInfo = s.readPictInfo != nullptr ? s.readPictInfo : kDefaults.readPictInfo;
  gServices.planFolder = s.planFolder != nullptr ? s.planFolder : kDefaults.planFolder;
  gServices.addOnKinds = s.addOnKinds != nullptr ? s.addOnKinds : kDefaults.addOnKinds;
  gServices.addOnKindAccepts = s.addOnKindAccepts != nullptr ? s.addOnKindAccepts : kDefaults.addOnKindAccepts;
  gServices.view3DTakesParts = s.view3DTakesParts != nullptr ? s.view3DTakesParts : kDefaults.view3DTakesParts;
  gServices.shadedMethod = s.shadedMethod != nullptr ? s.shadedMethod : kDefaults.shadedMethod;
}

void ResetFileDlgServices() { gServices = kDefaults; }
