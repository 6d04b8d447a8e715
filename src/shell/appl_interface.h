// The application interface: the thirteen procedures through which the emulation asks the program
// for what only it can decide (a file's Macintosh type, a window's icon, the system's user items in
// dialogs, whether the program may quit, which windows are documents, window updates and sizes, the
// status-line help of menus, and the program's registration), handed over once before the emulation
// starts.
#pragma once

#include <cstdint>

#include "platform/emulation/app_interface.h"
#include "platform/toolbox/windows.h"
#include "platform/win32/dialog_boxes.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/modules.h"
#include "platform/win32/window_metrics.h"

// Registers the interface and the two dialog help lists (5051, 5050).
void RegisterApplInterface();

int32_t GetFileTypeCallBack(const char* fullPath, tb::OSType* fileType, tb::OSType* creator);
int32_t DlgFontScaleCallBack(const w32::TEXTMETRICA* metrics);
int16_t WinIconIdCallBack(tb::WindowPtr window, tb::Handle kindHandle, uint8_t flag);
int32_t DrawUserItemCallBack(int16_t pictureId, w32::HWND itemWindow, uint8_t draw);
int32_t QuitRequestCallBack();
int32_t IsDocWindowCallBack(tb::WindowPtr window);
void UpdateWindowCallBack(tb::WindowPtr window);
void WindowResizedCallBack(tb::WindowPtr window);
// What a change of size asks of the window code: a palette dialog (kind 10) laid out again for its
// window's new size, the stored-views palette (kind 14) drawn again, and a document window's scroll
// bars and bottom controls laid out along its new edges for its class. Filled at start-up; a hook
// left out does nothing.
struct WindowResizedHooks {
  void (*palette)(tb::WindowPtr palette) = nullptr;
  void (*storedViews)(tb::WindowPtr palette) = nullptr;
  void (*bars)(tb::WindowPtr window, int16_t winClass) = nullptr;
};
void SetWindowResizedHooks(const WindowResizedHooks& hooks);
void MinMaxSizeCallBack(tb::WindowPtr window, w32::MINMAXINFO* info);
int32_t FixedSizeCallBack(tb::WindowPtr window, int32_t* width, int32_t* height);
void NoticeCallBack(int16_t code, int32_t value);
void RegisterProgCallBack(uint8_t registerFlag);
