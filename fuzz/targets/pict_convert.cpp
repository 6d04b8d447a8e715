// Pasting a picture converted into plan elements: the input is the clipboard's picture (a picture
// handle of the input's bytes), scanned for vector drawing and drawn through the conversion
// procedures into an empty plan at a rectangle the input gives. The elements it makes are one undo
// step: its undo leaves no live element, its redo gives them all back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "attributes/attr_images.h"
#include "base/screen_mapping.h"
#include "database/element_tables.h"
#include "database/undo_log.h"
#include "database/window_services.h"
#include "db_image.h"
#include "edit/undo_redo.h"
#include "fuzz_target.h"
#include "planfile/pict_paste.h"
#include "platform/backend/headless.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/text.h"

namespace {

const tb::Rect kBounds{0, 0, 96, 128};

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "pict_convert: %s\n", what);
  std::abort();
}

struct Plan {
  tb::GWorldPtr world = nullptr;
  tb::CGrafPtr port = nullptr;
  tb::GDHandle device = nullptr;
};

// An empty floor plan drawn into a small offscreen port at 1 cm a pixel.
bool BeginPlan(Plan* p) {
  mxfuzz::BeginPlanDb();
  if (!tb::StartHeadless(128, 96)) return false;
  tb::InitGraf(nullptr);
  InstallUndoRedo();
  InstallAttrImageHooks();
  SetDbWinKind(20);
  ClearUndoLog();
  if (tb::NewGWorld(&p->world, 32, &kBounds, nullptr, nullptr, 0) != 0 || p->world == nullptr) return false;
  tb::GetGWorld(&p->port, &p->device);
  tb::SetGWorld(p->world, nullptr);
  SetScreenMapping(0.01, 0.01, 0.0, 0.96);
  return true;
}

void EndPlan(Plan* p) {
  tb::SetGWorld(p->port, p->device);
  tb::DisposeGWorld(p->world);
  ClearUndoLog();
  ResetScreenMapping();
  mxfuzz::EndPlanDb();
  tb::StopHeadless();
}

// The live elements of every table.
int32_t LiveElems() {
  int32_t n = 0;
  for (int s = 0; s < kElemTableNum; ++s) {
    const ElemTableInfo& t = GetElemTableInfoAt(s);
    const int32_t count = GetElemCount(t.typeCode, nullptr, false);
    for (int32_t i = 1; i <= count; ++i) {
      const ElemHead* head = GetElemRec(t.typeCode, i);
      n += head != nullptr && head->state > 0 ? 1 : 0;
    }
  }
  return n;
}

tb::Handle Record(void (*draw)()) {
  tb::PicHandle pict = tb::OpenPicture(&kBounds);
  if (pict == nullptr) return nullptr;
  draw();
  tb::ClosePicture();
  return reinterpret_cast<tb::Handle>(pict);
}

}  // namespace

MX_FUZZ_TARGET(pict_convert) {
  mxfuzz::Input in(data, size);
  const int16_t h = in.Take<int16_t>();
  const int16_t v = in.Take<int16_t>();
  const std::string bytes = in.Rest();
  Plan plan;
  if (!BeginPlan(&plan)) Fault("the plan cannot be made");
  tb::Handle pict = tb::NewHandle(static_cast<tb::Size>(bytes.size()));
  if (pict == nullptr) Fault("no memory for the picture");
  if (!bytes.empty()) std::memcpy(*pict, bytes.data(), bytes.size());
  auto picture = reinterpret_cast<tb::PicHandle>(pict);
  ScanPicture(picture, kBounds);
  const tb::Rect at{static_cast<int16_t>(v % 300), static_cast<int16_t>(h % 300), static_cast<int16_t>(v % 300 + 90),
                    static_cast<int16_t>(h % 300 + 120)};
  BegUndoStep(kPastePictCmd);
  ConvertPicture(picture, at);
  CloseUndoStep(kPastePictCmd, false, true);
  const int32_t made = LiveElems();
  if (made > 0 && CurUndoLog().count == 0) Fault("elements were made outside an undo step");
  if (CurUndoLog().count > 0) {
    DoUndoRedo(-1, &CurUndoLog().position);
    if (LiveElems() != 0) Fault("the undo of a conversion leaves elements");
    DoUndoRedo(1, &CurUndoLog().position);
    if (LiveElems() != made) Fault("the redo of a conversion does not give its elements back");
  }
  tb::DisposeHandle(pict);
  EndPlan(&plan);
  return 0;
}

MX_FUZZ_SEEDS(pict_convert) {
  // Drawings recorded by the program's own picture recording: the shapes of the conversion table, a
  // text between text comments, and a bitmap-free mark comment.
  Plan plan;
  if (!BeginPlan(&plan)) return;
  struct Seed {
    const char* name;
    void (*draw)();
  };
  const Seed seeds[] = {
      {"seed-shapes",
       [] {
         tb::MoveTo(2, 2);
         tb::LineTo(40, 2);
         const tb::Rect r{10, 10, 40, 60};
         tb::FrameRect(&r);
         tb::PaintRect(&r);
         tb::FrameOval(&r);
         tb::FrameRoundRect(&r, 8, 8);
         tb::FrameRoundRect(&r, 8, 20);
         tb::FrameArc(&r, 45, 90);
         tb::FrameArc(&r, 0, -120);
         tb::PolyHandle poly = tb::OpenPoly();
         tb::MoveTo(60, 10);
         tb::LineTo(100, 10);
         tb::LineTo(100, 50);
         tb::ClosePoly();
         tb::FramePoly(poly);
         tb::PaintPoly(poly);
         tb::KillPoly(poly);
       }},
      {"seed-texts",
       [] {
         tb::Handle begin = tb::NewHandleClear(6);
         (*begin)[0] = 2;  // centred
         tb::PicComment(150, 6, begin);
         tb::DisposeHandle(begin);
         tb::MoveTo(10, 30);
         tb::DrawString(reinterpret_cast<const unsigned char*>("\x03" "one"));
         tb::MoveTo(10, 45);
         tb::DrawString(reinterpret_cast<const unsigned char*>("\x03" "two"));
         tb::PicComment(151, 0, nullptr);
         tb::PicComment(-900, 0, nullptr);
         tb::MoveTo(0, 0);
         tb::LineTo(9, 9);
         tb::PicComment(-899, 0, nullptr);
       }},
  };
  for (const Seed& s : seeds) {
    tb::Handle pict = Record(s.draw);
    if (pict == nullptr) continue;
    const int16_t at[2] = {4, 3};
    out.Add(s.name, std::string(reinterpret_cast<const char*>(at), 4) +
                        std::string(*pict, static_cast<size_t>(tb::GetHandleSize(pict))));
    tb::DisposeHandle(pict);
  }
  EndPlan(&plan);
}
