/*
 * Starts the alert rig once the core database exists and stops it before that goes.
 */
#include "database_fixture.h"

#include "alert_rig.h"

void DatabaseFixture::SetUp() {
  CoreDatabaseFixture::SetUp();
  StartAlertRig();
  ClearShownAlerts();
}

void DatabaseFixture::TearDown() {
  StopAlertRig();
  CoreDatabaseFixture::TearDown();
}
