/*
 * Turns the quit and open-application events into calls on the editor and the main loop. Both
 * handlers start with CheckRequiredParams. Quitting closes the windows and then sets the
 * leave-loop flag, while opening asks the editor hooks for the start document and the menus' first
 * state. A declined quit leaves that flag alone and returns an error to the sender.
 */
#include "shell/apple_event_handlers.h"

#include "platform/toolbox/dialogs.h"
#include "shell/main_loop.h"
#include "shell/editor_hooks.h"
#include "windows/open_windows.h"

namespace {
constexpr tb::OSErr kUserCanceled = -128;
}  // namespace

tb::OSErr CheckRequiredParams(const tb::AppleEvent* event) {
  tb::DescType type = 0;
  tb::Size size = 0;
  const tb::OSErr err =
      tb::AEGetAttributePtr(event, tb::keyMissedKeywordAttr, tb::typeWildCard, &type, nullptr, 0, &size);
  // The attribute exists only while a required parameter is still unread, so failing to find it is
  // the good case and finding it is the error.
  if (err == tb::errAEDescNotFound) return tb::noErr;
  if (err == tb::noErr) return tb::errAEEventNotHandled;
  return err;
}

tb::OSErr AEQuitAppHandler(const tb::AppleEvent* event, tb::AppleEvent*, int32_t) {
  tb::OSErr err = CheckRequiredParams(event);
  if (err == tb::noErr) {
    GetEditorHooks().noteLastPlan();
    if (CloseAllWins(false)) {
      SetLeaveLoop(true);
    } else if (tb::ModalEndRequested()) {
      // The program is being ended from outside: its questions were closed unanswered. Nothing is
      // lost: the changes go into the safety copy that the next start offers again.
      GetEditorHooks().saveForRecovery();
      SetLeaveLoop(true);
    } else {
      err = kUserCanceled;
    }
  }
  // Reached on each path, after a failed parameter check too, so that a declined quit does not
  // leave the closing-all flag set for later window closes.
  ClearClosingAllFlag();
  return err;
}

tb::OSErr AEOpenAppHandler(const tb::AppleEvent* event, tb::AppleEvent*, int32_t) {
  const tb::OSErr err = CheckRequiredParams(event);
  GetEditorHooks().openStartDocument(-1, 0, nullptr);
  GetEditorHooks().updMenusAtStart();
  return err;
}

tb::OSErr InstallAppleEventHandlers() {
  struct Entry {
    tb::AEEventID id;
    tb::AEEventHandlerProcPtr handler;
  };
  static constexpr Entry kHandlers[] = {
      {tb::kAEQuitApplication, AEQuitAppHandler},
      {tb::kAEOpenApplication, AEOpenAppHandler},
  };
  for (const Entry& e : kHandlers) {
    const tb::OSErr err = tb::AEInstallEventHandler(tb::kCoreEventClass, e.id, e.handler, 0, tb::kFalse);
    if (err != tb::noErr) return err;
  }
  return tb::noErr;
}
