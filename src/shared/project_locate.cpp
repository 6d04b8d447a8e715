/*
 * Lets the user point to a project plan that moved and makes the project state follow it.
 * LocateProjectPlan shows a note, then repeats the file dialog until a choice passes
 * CheckProjectFiles or the user cancels; the project state stays as it was until a choice passes.
 * The check reads the administration file beside the plan first, then opens the plan, and compares
 * their ids with each other and with the id known so far. Its result codes double as item numbers
 * in the string list of refusals.
 */
#include "shared/project_locate.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "base/file_layer.h"
#include "base/string_lists.h"
#include "database/plan_stream.h"
#include "dialogs/alerts.h"
#include "dialogs/files/file_dialogs.h"
#include "planfile/plan_header.h"
#include "planfile/plan_services.h"
#include "platform/toolbox/files.h"
#include "shared/admin_file.h"
#include "shared/cohortix_info.h"
#include "shared/share_services.h"

namespace {

constexpr int16_t kLocateTexts = 555;       // items 1-8 the check's refusals, 9 the note before the dialog
constexpr int16_t kLocateNote = 9;
constexpr int16_t kLocatePlanKind = 10;     // the project plan's file kind
constexpr size_t kMaxLocatedAdminFile = 64u << 20;

bool PlRegularFile(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The project id of the plan's shared-project record (0 when none is set); false when the plan is
// no project plan.
bool PlPlanProjectId(int16_t ref, int16_t* code, uint32_t* id) {
  PlanFileHeader header{};
  // The byte-swap setting outlives this call, so it is put back after success and failure alike,
  // whatever reading this plan leaves in it.
  const bool oldSwap = SwapOnRead();
  const int16_t err = ReadPlanHeaderEx(ref, nullptr, nullptr, &header, nullptr, nullptr, true, nullptr);
  bool ok = false;
  if (err != 0) {
    *code = kProjPlanHeaderBad;
  } else if (header.shareKind != 'P') {
    *code = kProjNotProjectPlan;
  } else {
    ShareInfoRec share{};
    // The kind 'P' alone is not enough: without a readable share record the plan counts as no
    // project plan too.
    if (ReadShareInfoSect(ref, header, &share, nullptr, nullptr) != 0) {
      *code = kProjNotProjectPlan;
    } else {
      *id = share.date;
      ok = true;
    }
  }
  SetSwapOnRead(oldSwap);
  return ok;
}

}  // namespace

int16_t CheckProjectFiles(const std::string& folder, const char* planName, uint32_t knownId, uint32_t* projectId) {
  const std::string admin = planName != nullptr ? AdminFileName(planName) : std::string();
  if (admin.empty()) return kProjNoAdminFile;
  const std::string adminPath = folder + "/" + admin;
  if (!PlRegularFile(adminPath)) return kProjNoAdminFile;
  std::ifstream in(adminPath, std::ios::binary);
  if (!in) return kProjAdminUnopened;
  // The whole file, as the reader takes it; only its header is kept (no list is asked for).
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // The size is checked before the buffer is allocated; a failed tellg gives -1 and is refused
  // here as well.
  if (size < 0 || static_cast<size_t>(size) > kMaxLocatedAdminFile) return kProjAdminHeaderBad;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return kProjAdminHeaderBad;
  AdminFileHeader adminHeader{};
  if (ParseAdminImage(bytes.data(), bytes.size(), &adminHeader, AdminLists{}) != kAdmOk) return kProjAdminHeaderBad;

  int16_t volume = 0;
  int32_t dir = 0;
  if (tb::HostPathToDirID(folder, &volume, &dir) != tb::noErr) return kProjPlanUnopened;
  const size_t n = std::strlen(planName);
  // The name goes into a Pascal string of 64 bytes: one length byte and at most 63 characters.
  if (n == 0 || n > 63) return kProjPlanUnopened;
  unsigned char pname[64] = {};
  pname[0] = static_cast<unsigned char>(n);
  std::memcpy(pname + 1, planName, n);
  int16_t ref = 0;
  if (tb::HOpen(volume, dir, pname, tb::fsRdPerm, &ref) != tb::noErr) return kProjPlanUnopened;
  int16_t code = 0;
  uint32_t planId = 0;
  const bool isProject = PlPlanProjectId(ref, &code, &planId);
  // Closed before the result is judged, so none of the returns below leaves the plan open.
  tb::FSClose(ref);
  if (!isProject) return code;
  // A plan without an id (0) is not compared here: 0 beside the administration file's 7 goes on, 5
  // beside 7 is refused.
  if (planId != 0 && planId != adminHeader.projectId2) return kProjIdsDiffer;
  if (knownId != 0 && knownId != planId) return kProjOtherProject;
  if (projectId != nullptr) *projectId = adminHeader.projectId2;
  return 0;
}

bool LocateProjectPlan() {
  CohortixInfo& info = Cohortix();
  const std::string project(info.projectName, strnlen(info.projectName, sizeof info.projectName));
  NoteAlertSubst(kLocateTexts, kLocateNote, project.c_str(), true);
  for (;;) {
    int16_t ref = 0;
    int16_t kind = kLocatePlanKind;
    const int16_t kinds[] = {kLocatePlanKind};
    if (!GetFileDlg(1, kinds, 4, &kind, &ref) || ref == 0) return false;
    int16_t volume = 0;
    int32_t dir = 0;
    unsigned char pname[256] = {};
    GetFileRefLoc(ref, &volume, &dir, pname);
    FreeFileRef(&ref);
    const std::string name(reinterpret_cast<const char*>(pname + 1), pname[0]);
    std::string folder;
    int16_t code = kProjPlanUnopened;
    uint32_t id = 0;
    // The name must be shorter than the field, which leaves a byte for the ending zero.
    if (name.empty() || name.size() >= sizeof info.projectName) {
      code = kProjNoAdminFile;
    } else if (tb::DirIDToHostPath(volume, dir, nullptr, &folder) == tb::noErr) {
      code = CheckProjectFiles(folder, name.c_str(), info.projectId, &id);
    }
    if (code == 0) {
      // The project state and the plan file a receive reads both follow the chosen plan.
      SetProjectPlanFile(volume, dir, pname);
      info.projectId = id;
      return true;
    }
    // The code picks the text of the refusal, so a value outside items 1 to 8 falls back to 1.
    if (code < 1 || code > 8) code = kProjNoAdminFile;
    const bool named = code == kProjNoAdminFile || code == kProjAdminUnopened || code == kProjAdminHeaderBad ||
                       code == kProjIdsDiffer;
    NoteAlertSubst(kLocateTexts, code, named ? name.c_str() : "", true);
  }
}
