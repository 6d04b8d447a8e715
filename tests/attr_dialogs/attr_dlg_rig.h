// The rig of the attribute dialog tests: the settings dialogs' rig (headless screen, the program's
// dialog resources, a fresh attribute store with its main layer), pens and layers to edit, the
// bytes of a kind's block to compare, and scripted input computed inside a running dialog.
#pragma once

#include <cstring>
#include <functional>
#include <string>

#include "attributes/attr_layouts.h"
#include "attributes/attr_store.h"
#include "attributes/dialogs/attr_dialog_common.h"
#include "platform/toolbox/memory.h"
#include "settings/settings_dlg_rig.h"
#include "shared/share_services.h"

namespace attrdlgtest {

class AttrDlgTest : public setdlgtest::SettingsDlgTest {
 protected:
  void SetUp() override {
    SettingsDlgTest::SetUp();
    ClearAttrKindChanged();
    SetShareMode(0);
    SetMemberOverride(0);
    SetMemberAttrRight(false);
  }
  void TearDown() override {
    SetShareMode(0);
    ClearAttrKindChanged();
    SettingsDlgTest::TearDown();
  }

  // A pen of a width (mm) and grey level; its index.
  static int16_t AddPen(float width, uint16_t grey) {
    PenRec p{};
    p.width = width;
    p.rgb[0] = p.rgb[1] = p.rgb[2] = grey;
    int16_t ind = 0;
    static int serial = 0;
    const std::string name = "Pen " + std::to_string(++serial);
    EXPECT_EQ(AddAttrWith(kAttrPen, name.c_str(), 0, reinterpret_cast<const char*>(&p) + kAttrHeadSize,
                          sizeof p - kAttrHeadSize, &ind),
              0);
    return ind;
  }
  static PenRec Pen(int16_t ind) {
    PenRec p{};
    const char* rec = GetAttrRec(kAttrPen, ind);
    if (rec != nullptr) std::memcpy(&p, rec, sizeof p);
    return p;
  }
  // The bytes of a kind's block and offset table, to compare before and after a dialog.
  static std::string KindBytes(AttrKind kind) {
    std::string out;
    tb::Handle block = GetAttrBlockHdl(kind);
    if (block != nullptr) out.assign(*block, static_cast<size_t>(tb::GetHandleSize(block)));
    int16_t max = 0, count = 0;
    GetAttrMaxInd(kind, &max);
    GetAttrCount(kind, &count);
    out += "|" + std::to_string(max) + "|" + std::to_string(count);
    for (int16_t i = 1; i <= max; ++i) out += GetAttrRec(kind, i) != nullptr ? "+" : "-";
    return out;
  }
  // Runs fn inside the next dialog, once it is up (fn may script input with the headless calls).
  static void InNextDialog(std::function<void()> fn) {
    static std::function<void()> pending;
    pending = std::move(fn);
    tb::ScriptCall([](void*) { tb::ScriptCall([](void*) { pending(); }, nullptr); }, nullptr);
  }
  // The global rectangle of an item of the current dialog.
  static tb::Rect ItemGlobal(int16_t item) {
    tb::Rect r{};
    tb::GetDialogItemGlobalRect(GetCurrDlgWin(), item, &r);
    return r;
  }
  static tb::Point Mid(const tb::Rect& r) {
    return tb::Point{static_cast<int16_t>((r.top + r.bottom) / 2), static_cast<int16_t>((r.left + r.right) / 2)};
  }
  // Runs fn at a poll of the dialog of that id once it is the current dialog again (after a dialog
  // that one of its items opened has ended).
  static void ThenInDialog(int16_t id, std::function<void()> fn) {
    struct Job {
      int16_t id;
      std::function<void()> fn;
      int tries;
      bool left;  // another dialog was current since the job was queued
    };
    static void (*step)(void*) = [](void* p) {
      auto* job = static_cast<Job*>(p);
      tb::DialogPtr d = GetCurrDlgWin();
      const bool there = d != nullptr && reinterpret_cast<tb::DialogPeek>(d)->resID == job->id;
      if (!there) job->left = true;
      if (there && job->left) {
        job->fn();
        delete job;
      } else if (--job->tries > 0) {
        tb::ScriptCall(step, job);
      } else {
        ADD_FAILURE() << "dialog " << job->id << " never came back";
        delete job;
      }
    };
    tb::ScriptCall(step, new Job{id, std::move(fn), 5000, false});
  }
  // A pause longer than the double-click time, so that the next dialog's first click is a click of
  // its own and not the second half of the click that ended the dialog before.
  static void Settle() { tb::ScriptWait(tb::GetDblTime() + 2); }
  static void TypeKeys(const std::string& text) {
    for (char c : text) tb::ScriptType(static_cast<uint8_t>(c), 0x7F);
  }
};

}  // namespace attrdlgtest
