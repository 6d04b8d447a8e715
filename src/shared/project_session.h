// The work of a member on a shared project: opening the project (its plan loaded, its
// administration file held), signing in (a slot, an id range, the project plan saved with the
// member's sign-in), sending and receiving changes through the project plan, and signing out.
//
// The project's folder and names come from the administration file, the plan file's shared-project
// record or a dialog: every count and index read from them is checked against the tables before use,
// and names become file names only when they pass the file-name check.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/types.h"
#include "shared/admin_file.h"

// OpenSharedProject results.
constexpr int16_t kOpenProjectOk = 0;
constexpr int16_t kOpenProjectCancelled = 1;
constexpr int16_t kOpenProjectNotProject = 2;
constexpr int16_t kOpenProjectNoAdmin = 3;
constexpr int16_t kOpenProjectAsPlan = -3;

// Sign-in kinds.
constexpr int16_t kSignInMember = 1;
constexpr int16_t kSignInLeader = 2;
constexpr int16_t kSignInView = 3;
constexpr int16_t kSignInViewToo = 4;

// Opens the project plan name (length-prefixed, in the folder last used for project plans; nil: an
// Open dialog for project plans chooses it). The administration file stays held for SignIn, which the
// shared-project palette calls; without the palette the project is viewed at once (the hold ends).
// A chosen file whose administration file cannot be read may be opened as an ordinary plan (-3).
int16_t OpenSharedProject(const unsigned char* name);
// The palette's opening with the administration header's short text, whether anybody is signed in,
// and the indexes of the signed-in leader and of the signed-in member with full access (-1 none).
using SignInPaletteOpener = void (*)(const char* text, bool anySignedIn, int32_t leader, int32_t fullAccess);
void SetSignInPaletteOpener(SignInPaletteOpener opener);
// The project opened in a folder (a host path) under the project plan's name; for the callers that
// know the folder (a new project, the tests of the operations).
int16_t OpenSharedProjectIn(const std::string& folder, const char* planName);
// Called when the member entry of the palette was chosen (the current member id and index set) and
// the password accepted. 0 signed in (mode 'C'), 1 viewing (mode 'V'), -1 failed (state reset).
int16_t SignIn(int16_t kind, bool fullAccess, bool partialCopy);
// Signing out without sending: 0 done; 1 the plan window could not be had; 3 the administration
// file could not be read; 4 the copy does not match it; 10 the writing failed; -1 the project plan
// could not be read; -2 it was not the project plan.
int16_t SignOut();
// Sending (1) or receiving (0) the changes, with the sign-out option and the zoom-out option.
int16_t DoNewReserve(bool sending, bool signOut, bool zoomOut);

// The sign-out command: asks whether to send and sign out (1), to sign out without sending (3) or to
// cancel (2), and runs the choice; the state is reset and a new empty plan started after it. The
// answer of the question. closingAll: the new empty plan is not started.
int16_t SignOutCommand(bool closingAll);

// The id range copy of the current sign-in into the record store's range.
void UseMemberRange(const UnIdRangeRec& range);

// The administration header the open project holds between OpenSharedProject and SignIn.
AdminFileHeader& HeldAdminHeader();
// New empty handles for the five lists; false (none made) when memory ran short.
bool NewAdminLists(AdminLists* lists);
void DropAdminLists(AdminLists* lists);
// The project state's lists replaced by these (the old ones disposed); the state takes them over.
void AdoptAdminLists(const AdminLists& lists);
// The project plan saved from the plan in memory into the project folder (mode 'P' while saving).
bool SaveProjectPlan();
