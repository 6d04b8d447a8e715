// A screen, the window list with its places and default views, and a floor plan window whose
// database is the fixture's empty plan.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "M/store/env_record.h"
#include "M/store/model_store.h"
#include "plandraw/disp_list.h"
#include "platform/backend/framebuffer.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/dialogs.h"
#include "platform/emulation/qd_forwards.h"
#include "platform/emulation/ui_settings.h"
#include "platform/toolbox/misc.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"
#include "support/database_fixture.h"
#include "windows/section_windows.h"
#include "windows/view_contexts.h"
#include "windows/window_create.h"
#include "windows/window_list.h"
#include "windows/window_records.h"
#include "windows/window_seams.h"
#include "windows/window_updates.h"

namespace tb {
inline bool operator==(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
}  // namespace tb

class WindowsFixture : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    // The 3D windows select their environment entry and its model, as after the program's start.
    ASSERT_EQ(m3d::InitModelStore(nullptr, nullptr, true), 0);
    // With the headless backend, modal dialogs (the save questions) are answered by the test.
    if (Headless()) {
      ASSERT_TRUE(tb::StartHeadless(1024, 768));
    } else {
      ASSERT_TRUE(tb::StartScreen(1024, 768));
    }
    tb::InitGraf(nullptr);
    tb::InitWindows();
    ASSERT_TRUE(NewViewGlobals());
    InitDefaultViews();
    ResetWindowSeams();
    emu::SetNewShell(true);
    tb::ResetSysBeepCount();
    plan_ = NewPlanWin();
    ASSERT_NE(plan_, nullptr);
  }
  void TearDown() override {
    // Every window but the plan's and the sections' goes first; the plan lets go of the database,
    // which the database fixture disposes.
    for (int32_t i = CountWinList() - 1; i >= 0; --i) {
      tb::WindowPtr w = GetWinListWindow(i);
      const WinKind k = GetWinKind(w);
      if (k != 20 && k != 22 && GetWinRec(w) != nullptr) DisposeWin(w);
    }
    ResetWinList();
    DisposeWinList();
    DisposeViewGlobals();
    // A plan window's redraw (activation reaches it) fills the drawing's display lists, which the
    // program lets go of at quit.
    DisposeDispLists();
    ResetWindowSeams();
    emu::ForgetFullScreenWindow();
    emu::SetNewShell(true);
    tb::ResetWindowManager();
    if (Headless()) {
      tb::ResetDialogManager();
      tb::StopHeadless();
    } else {
      tb::StopScreen();
    }
    SelectViewSlot(0);
    m3d::ReleaseModelStore();
    DatabaseFixture::TearDown();
  }
  virtual bool Headless() const { return false; }
  // How many times modal dialog id came up since the start.
  static int CountShown(int16_t id) {
    int n = 0;
    for (const tb::ModalRecord& r : tb::GetModalLog()) n += r.id == id ? 1 : 0;
    return n;
  }
  tb::WindowPtr plan_ = nullptr;
};
