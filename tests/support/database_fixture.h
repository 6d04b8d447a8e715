// The core's database fixture with the alert rig running (support/alert_rig.h): alerts and modal
// dialogs that the code under test shows come up on the headless screen and are recorded.
#pragma once

#include "core_database_fixture.h"

class DatabaseFixture : public CoreDatabaseFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
};
