// Finding a shared project that moved: when the administration file is not in the project folder
// any more, the user is asked to point to the project plan, which is checked against the
// administration file beside it before the project folder and name follow it.
#pragma once

#include <cstdint>
#include <string>

// CheckProjectFiles results (0 is success).
constexpr int16_t kProjNoAdminFile = 1;      // no administration file named after the plan
constexpr int16_t kProjAdminUnopened = 2;    // it cannot be opened
constexpr int16_t kProjPlanUnopened = 3;     // the chosen plan cannot be opened
constexpr int16_t kProjAdminHeaderBad = 4;   // the administration file's header cannot be read
constexpr int16_t kProjPlanHeaderBad = 5;    // the plan's header cannot be read
constexpr int16_t kProjNotProjectPlan = 6;   // the plan is no project plan (kind 'P' with its record)
constexpr int16_t kProjIdsDiffer = 7;        // the plan's project id is not the administration file's
constexpr int16_t kProjOtherProject = 8;     // the project known so far has another id

// Checks the plan file planName in folder (a host path) as a project plan with its administration
// file beside it. knownId: the project id known so far (0 none). On success *projectId receives the
// administration file's project id.
int16_t CheckProjectFiles(const std::string& folder, const char* planName, uint32_t knownId, uint32_t* projectId);

// The user locates the project plan after a note naming the project; each refused choice is told
// and the dialog comes again. On a choice that passes the check the project state takes its folder,
// name and id; false when the user cancelled.
bool LocateProjectPlan();
