// What the file dialogs read of documents and windows through the folders built after them: the
// header and the preview of a plan file, the current window and a window's document name. The program fills the table at start-up; until then (and in tests that leave it)
// no plan can be read, so plan files fail the content test and show no preview.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"
#include "platform/toolbox/windows.h"

struct FileDlgServices {
  // The header of the plan file open at refNum: 0 or the error. version, plan type (0 plan, 2 section
  // window...), the byte-order word and the stored name (32 bytes, zero-terminated).
  int16_t (*readPlanHead)(int16_t refNum, int32_t* version, int16_t* planType, uint16_t* byteOrder, char* name);
  // The preview of the plan file open at refNum: a new picture handle or nil; version (0 when the
  // header cannot be read), the two shared-project counts (-1 without) and the byte-order word.
  tb::Handle (*readPlanPreview)(int16_t refNum, int32_t* version, int32_t* countA, int32_t* countB, int16_t* byteOrder);
  // The JPEG library is loaded (its kind is offered among the pictures).
  bool (*hasJpegLib)();
  // The windows (a folder built after the dialogs): the current window, and a window's document
  // name and title (32 bytes each; empty without a window).
  tb::WindowPtr (*curWin)();
  void (*winFileName)(tb::WindowPtr window, char* name, char* title);
  // The window's kind (0 without a window), and the frontmost window of a kind (nil when none).
  int16_t (*winKind)(tb::WindowPtr window) = nullptr;
  tb::WindowPtr (*findWin)(int16_t kind) = nullptr;
  // A loaded library part (not a missing one) has the file of that name in that folder.
  bool (*loadedPartAt)(const char* fileName, int16_t vRefNum, int32_t dirID) = nullptr;
  // The current story's name (32 bytes; empty without a plan).
  void (*storyName)(char* name);
  // The plan's shared-project kind: 'C' a member's copy of a shared project, 'V' a copy that may
  // only be viewed, 0 for a plan of its own.
  uint8_t (*planShareKind)() = nullptr;
  // The preview of the library part file open at refNum: a new picture handle or nil; version the
  // file's format version (0 when its header cannot be read).
  tb::Handle (*readLibPartPreview)(int16_t refNum, int16_t* version) = nullptr;
  // The picture of the clipboard file of the file reference ref (kind 21): a new picture handle or
  // nil; form 1 or 2 for the older private forms, 3 for the picture with comments.
  tb::Handle (*readClipPreview)(int16_t ref, int16_t* form) = nullptr;
  // The width, height and bits per pixel that the header of the picture file open at refNum stores
  // for the file kind: 0, or an error when the kind has no such reader or the header is not sound
  // (the preview then tells the read picture's own).
  int16_t (*readPictInfo)(int16_t refNum, int16_t kind, int32_t* width, int32_t* height, int16_t* bits) = nullptr;
  // The folder of the open plan's file: false while no plan is open or the plan has no file yet.
  bool (*planFolder)(int16_t* vRefNum, int32_t* dirID) = nullptr;
  // The kinds that the installed add-ons add to the add-on manager's kind list n (4 the Open
  // dialog's, 6 the Save As dialog's): a pointer valid until the lists change and their count; nil
  // and 0 without add-ons.
  const int16_t* (*addOnKinds)(int16_t list, int16_t* count) = nullptr;
  // Whether a kind may be written from the 3D window's drawing as its rendering method makes it: an
  // add-on kind by its type flags, a built-in kind by what it is made of (mask bit 0 the model, bit 1
  // the vector drawing, bit 2 the pixel image). False without add-ons.
  bool (*addOnKindAccepts)(int16_t kind, int32_t mask) = nullptr;
  // The 3D window's view is stored, and whether an object may be made of it (a parallel projection
  // of the kinds 1, 2, 3 and 9); false without a 3D view.
  bool (*view3DTakesParts)(tb::WindowPtr window) = nullptr;
  // The 3D window draws a shaded (pixel) image.
  bool (*shadedMethod)() = nullptr;
};

const FileDlgServices& GetFileDlgServices();
// A null entry takes its default.
void SetFileDlgServices(const FileDlgServices& services);
void ResetFileDlgServices();
