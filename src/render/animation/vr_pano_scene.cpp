#include "render/animation/vr_pano_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "M/model_projection.h"
#include "M/store/env_record.h"
#include "base/cursors.h"
#include "base/date_texts.h"
#include "base/file_layer.h"
#include "base/report_lines.h"
#include "database/element_tables.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_context.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "geom/elem_ref_points.h"
#include "geom/view_projections.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/intl.h"
#include "platform/toolbox/memory.h"
#include "platform/toolbox/menus.h"
#include "render/animation/anim_options_dlg.h"
#include "render/animation/anim_output.h"
#include "render/animation/anim_run_state.h"
#include "render/animation/fly_through.h"
#include "render/engine/render_pano.h"
#include "render/movie_writers.h"
#include "render/pano_output.h"
#include "render/render_addon.h"
#include "render/render_output.h"
#include "tools/camera_edit.h"
#include "tools/camera_tool.h"
#include "windows/loop_windows.h"
#include "windows/model_windows.h"
#include "windows/progress_win.h"
#include "windows/window_list.h"

namespace {

constexpr int16_t kPanoDlgId = 1245;
constexpr int16_t kPanoOk = 1, kPanoCancel = 2, kPanoComp1 = 3, kPanoComp2 = 4, kPanoAddOn = 5, kPanoModeItem = 6;
constexpr int16_t kPanoHeightItem = 7, kPanoViewW = 8, kPanoViewH = 9, kPanoAngleItem = 10, kPanoViewAngleItem = 11;
constexpr int16_t kPanoKeep = 12, kPanoFlagItem = 13, kPanoLengthItem = 23;
constexpr int16_t kPanoNotJoinedAlert = 1245;
// Movie add-ons that make panoramas (flag 16) follow the built-in output in item 5's pop-up.
constexpr int32_t kPanoAddOnFlag = 16;
constexpr int16_t kPanoMovieAddOnList = 7;
constexpr int kMaxPanoAddOns = 31;

static_assert(sizeof(MXRegionRect) == sizeof(RegionRect) && sizeof(MXHotLink) == sizeof(HotLinkEntry),
              "the add-on's records are the output's");

// The movie add-ons the pop-up offers, in entry order after "None".
int16_t PanoAddOnKinds(int16_t* kinds) {
  int16_t count = 0, n = 0;
  const int16_t* codes = MovieAddOnKinds(kPanoMovieAddOnList, &count);
  for (int16_t i = 0; codes != nullptr && i < count && n < kMaxPanoAddOns; ++i) {
    if (MovieAddOnHasFlag(codes[i], kPanoAddOnFlag)) kinds[n++] = codes[i];
  }
  return n;
}

// The panorama output's calls into the started movie add-on (entries 5 and 4).
int16_t PanoAddOnRegions(int32_t linkCount, const HotLinkEntry* links, float value, int32_t node, int16_t width,
                     int16_t height, int16_t* count, RegionRect** regions) {
  MXRegionRect* got = nullptr;
  const int16_t r = CallMovieAddOn5(linkCount, reinterpret_cast<const MXHotLink*>(links), value, node, width, height,
                                    count, &got);
  *regions = reinterpret_cast<RegionRect*>(got);
  return r;
}
// The host path of an open file (its stored name: a file under the safe save is still the
// temporary one) and of a folder reference; empty when there is none.
std::string PanoFileHostPath(int16_t file) {
  int16_t volume = 0;
  int32_t folderId = 0;
  unsigned char stored[256] = {0};
  std::string host;
  GetFileRefLoc(file, &volume, &folderId, stored);
  if (folderId == 0 || tb::DirIDToHostPath(volume, folderId, stored, &host) != 0) return {};
  return host;
}
std::string PanoFolderHostPath(int16_t dirRef) {
  int16_t volume = 0;
  int32_t folderId = 0;
  GetDirRefLoc(dirRef, &volume, &folderId);
  std::string host;
  if (folderId == 0 || tb::DirIDToHostPath(volume, folderId, nullptr, &host) != 0) return {};
  return host;
}

int16_t PanoAddOnFinish(int16_t file, const char* name, int16_t trackCount, int16_t width, int16_t height, int16_t value,
                    int16_t frameCount, int16_t viewWidth, int16_t viewHeight, int16_t angle, int16_t regionCount,
                    const RegionRect* regions) {
  const std::string host = PanoFileHostPath(file);
  if (host.empty()) return -43;
  return CallMovieAddOn4(host.c_str(), name, trackCount, width, height, value, frameCount, viewWidth, viewHeight,
                         angle, regionCount, reinterpret_cast<const MXRegionRect*>(regions));
}
constexpr PanoAddOnCalls kPanoAddOnCalls{PanoAddOnRegions, PanoAddOnFinish};
constexpr int16_t kPanoProgressTitle = 85;
constexpr int32_t kPanoProgressDelay = 600;
constexpr int16_t kPanoUnit = 24;
constexpr int16_t kPanoFrames = 24;
constexpr int32_t kPanoMaxSize = 4048;
constexpr int32_t kPanoMinSize = 80;
constexpr int16_t kPanoNodeNameItem = 8;
// The kinds of the node files: QuickTime-format strip movies and JPEG pictures.
constexpr int16_t kPanoMovieKind = 56;
constexpr int16_t kPanoJPEGKind = 53;
constexpr int16_t kPanoNetworkKind = 10;

PanoSceneSettings gPanoSettings;
// The proportion of the view the dialog keeps (below 0 while unset).
double gPanoAspect = -1;

const Camera* PanoCam(int32_t ind) {
  if (ind < 1 || ind > GetElemCount(kCameraType, nullptr, false)) return nullptr;
  const Camera* c = reinterpret_cast<const Camera*>(GetCameraRec(ind));
  return c->head.state > 0 ? c : nullptr;
}

// Which modes can run now: 1 needs an installed movie add-on that makes panoramas to build the
// scene file, 2 the movie writers, 3 always.
bool PanoModeUsable(int16_t mode) {
  // Mode 1, the scene file joining the node movies, is written by a movie add-on.
  if (mode == 1) {
    int16_t kinds[kMaxPanoAddOns];
    return HaveMovieSupport() && PanoAddOnKinds(kinds) > 0;
  }
  if (mode == 2) return HaveMovieSupport();
  return mode == 3;
}

}  // namespace

PanoSceneSettings& PanoSettings() { return gPanoSettings; }

int16_t CollectCamLinks(const CamSet& set, std::vector<Camera>* cameras, std::vector<PanoCamLink>* links,
                        bool checkLinks) {
  cameras->clear();
  links->clear();
  const int32_t table = GetElemCount(kCameraType, nullptr, false);
  // The chain, walked at most as many steps as the table has records (a damaged chain ends).
  std::vector<int32_t> unIds;
  for (int32_t c = set.firstCam, steps = 0; c != 0 && steps < table; ++steps) {
    const Camera* cam = PanoCam(c);
    if (cam == nullptr) break;
    cameras->push_back(*cam);
    unIds.push_back(cam->head.unId);
    c = cam->nextCam;
  }
  if (!checkLinks || cameras->size() < 2) return 0;
  const std::vector<CamLinkEntry> entries = ReadCamLinks(set);
  for (const CamLinkEntry& e : entries) {
    if (e.camA == 0 || e.camB == 0) continue;
    const auto a = std::find(unIds.begin(), unIds.end(), e.camA), b = std::find(unIds.begin(), unIds.end(), e.camB);
    // A link whose two cameras are not both in the set is dropped.
    if (a == unIds.end() || b == unIds.end() || a == b) continue;
    links->push_back(PanoCamLink{static_cast<int32_t>(a - unIds.begin()), static_cast<int32_t>(b - unIds.begin()),
                                 e.mid});
  }
  if (links->empty()) return 1;
  // Every camera joined to the first by a chain of links.
  std::vector<bool> joined(cameras->size(), false);
  joined[0] = true;
  for (bool grew = true; grew;) {
    grew = false;
    for (const PanoCamLink& l : *links) {
      if (joined[static_cast<size_t>(l.a)] != joined[static_cast<size_t>(l.b)]) {
        joined[static_cast<size_t>(l.a)] = joined[static_cast<size_t>(l.b)] = true;
        grew = true;
      }
    }
  }
  for (size_t i = 0; i < joined.size(); ++i) {
    if (!joined[i]) return static_cast<int16_t>(std::min<size_t>(i + 1, INT16_MAX));
  }
  return 0;
}

bool CompareHotLinks(const HotLinkEntry& a, const HotLinkEntry& b) {
  if (a.from != b.from) return a.from < b.from;
  return a.direction < b.direction;
}

std::vector<HotLinkEntry> MakeHotLinks(const std::vector<Camera>& cameras, const std::vector<PanoCamLink>& links) {
  std::vector<HotLinkEntry> out;
  for (const PanoCamLink& l : links) {
    if (l.a < 0 || l.b < 0 || l.a >= static_cast<int32_t>(cameras.size()) ||
        l.b >= static_cast<int32_t>(cameras.size())) {
      continue;
    }
    const Camera& a = cameras[static_cast<size_t>(l.a)];
    const Camera& b = cameras[static_cast<size_t>(l.b)];
    const float height = static_cast<float>((a.pos.z + b.pos.z) / 2);
    for (int side = 0; side < 2; ++side) {
      const Camera& from = side == 0 ? a : b;
      HotLinkEntry e{};
      e.from = (side == 0 ? l.a : l.b) + 1;
      e.to = (side == 0 ? l.b : l.a) + 1;
      e.direction = std::atan2(l.point.y - from.pos.y, l.point.x - from.pos.x) * 180 / M_PI;
      e.eye[0] = static_cast<float>(from.pos.x);
      e.eye[1] = static_cast<float>(from.pos.y);
      e.eye[2] = static_cast<float>(from.pos.z);
      e.link[0] = static_cast<float>(l.point.x);
      e.link[1] = static_cast<float>(l.point.y);
      e.height = height;
      out.push_back(e);
    }
  }
  std::sort(out.begin(), out.end(), CompareHotLinks);
  return out;
}

std::vector<HotLinkEntry> NodeHotLinks(const std::vector<HotLinkEntry>& table, int32_t node, double viewDirection) {
  std::vector<HotLinkEntry> out;
  for (const HotLinkEntry& e : table) {
    if (e.from != node) continue;
    HotLinkEntry r = e;
    r.direction = e.direction - viewDirection;
    while (r.direction < -180) r.direction += 360;
    while (r.direction > 180) r.direction -= 360;
    out.push_back(r);
  }
  std::sort(out.begin(), out.end(), CompareHotLinks);
  return out;
}

void FitPanoDlgSizes(PanoDlgSizes* s, int16_t item, double* aspect) {
  if (item == kPanoAngleItem) s->viewAngle = std::min(s->viewAngle, s->angle);
  s->viewAngleMax = s->angle;
  s->angleMin = s->viewAngle;
  // The panorama's height: a size the panorama can have, at least the view's height (or 80 when the
  // add-on sets the view's size).
  const int32_t least = s->viewBinds ? s->viewHeight : kPanoMinSize;
  int32_t h = std::clamp(s->height, kPanoMinSize, kPanoMaxSize);
  const double t = std::tan(s->angle * M_PI / 360);
  int32_t length = 0, made = 0;
  for (;;) {
    PanoramaViewSize(h, kPanoUnit, t, &length, &made);
    if (made >= least || h >= kPanoMaxSize || !(t > 0)) break;
    ++h;
  }
  if (made > kPanoMaxSize) PanoramaViewSize(kPanoMaxSize, kPanoUnit, t, &length, &made);
  s->height = std::max(made, 1);
  s->length = length;
  s->viewHeightMax = s->height;
  s->viewHeight = std::min(s->viewHeight, s->height);
  s->heightMin = s->viewBinds ? s->viewHeight : kPanoMinSize;
  s->viewWidth = std::min(s->viewWidth, length);
  s->viewWidthMax = std::min(length, kPanoMaxSize);
  if (s->viewHeight < 1) return;
  const double now = static_cast<double>(s->viewWidth) / s->viewHeight;
  if (*aspect <= 0) *aspect = now;
  if (s->keep && std::fabs(now - *aspect) > 0.0001) {
    // A tiny allowance, so that 200 / (400 / 300) gives 150 and not 149.
    const auto whole = [](double v) { return static_cast<int32_t>(std::trunc(v + 1e-9)); };
    if (item == kPanoViewW) {
      int32_t v = whole(s->viewWidth / *aspect);
      if (s->height < v) {
        s->viewWidth = whole(s->height * *aspect);
        v = s->height;
      }
      if (v <= kPanoMinSize - 1) {
        v = kPanoMinSize;
        s->viewWidth = whole(*aspect * kPanoMinSize);
      }
      s->viewHeight = v;
    } else {
      int32_t w = whole(s->viewHeight * *aspect);
      if (length < w) {
        s->viewHeight = whole(length / *aspect);
        w = length;
      }
      if (w <= kPanoMinSize - 1) {
        s->viewHeight = whole(kPanoMinSize / *aspect);
        w = kPanoMinSize;
      }
      s->viewWidth = w;
    }
    return;
  }
  *aspect = now;
}

namespace {

// Whether the view's height bounds the panorama's in the open dialog (see ShowPanoAddOnItems).
bool gPanoViewBinds = true;

}  // namespace

void PanoDlgSizeChanged(int16_t item, double oldValue, double newValue) {
  if (std::fabs(newValue - oldValue) < 0.0001) return;
  PanoDlgSizes s;
  s.viewBinds = gPanoViewBinds;
  s.height = GetDItemLong(kPanoHeightItem);
  s.viewWidth = GetDItemLong(kPanoViewW);
  s.viewHeight = GetDItemLong(kPanoViewH);
  s.angle = GetDItemValue(kPanoAngleItem);
  s.viewAngle = GetDItemValue(kPanoViewAngleItem);
  s.keep = GetDItemValue(kPanoKeep) > 0.5;
  switch (item) {
    case kPanoHeightItem: s.height = static_cast<int32_t>(newValue); break;
    case kPanoViewW: s.viewWidth = static_cast<int32_t>(newValue); break;
    case kPanoViewH: s.viewHeight = static_cast<int32_t>(newValue); break;
    case kPanoAngleItem: s.angle = newValue; break;
    case kPanoViewAngleItem: s.viewAngle = newValue; break;
    default: break;
  }
  FitPanoDlgSizes(&s, item, &gPanoAspect);
  SetDItemMax(kPanoViewAngleItem, s.viewAngleMax);
  SetDItemMin(kPanoAngleItem, s.angleMin);
  SetDItemValue(kPanoViewAngleItem, false, s.viewAngle);
  SetDItemMin(kPanoHeightItem, s.heightMin);
  SetDItemMax(kPanoViewH, s.viewHeightMax);
  SetDItemMax(kPanoViewW, s.viewWidthMax);
  SetDItemValue(kPanoHeightItem, false, s.height);
  SetDItemValue(kPanoViewW, false, s.viewWidth);
  SetDItemValue(kPanoViewH, false, s.viewHeight);
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(s.length));
  SetDItemText(kPanoLengthItem, text);
}

// What the chosen movie add-on offers in modes 1 and 2 (mode 3 writes pictures without it): its
// compression settings (items 3 and 4, flags 0x20 and 0x40), the view's size (items 8 and 9, flag
// 0x80) and its option (item 13, flag 0x100, in mode 1 only).
void ShowPanoAddOnItems(int16_t addOnKind, int16_t mode) {
  const bool byAddOn = addOnKind > 0 && (mode == 1 || mode == 2);
  const int32_t flags = byAddOn ? MovieAddOnFlags(addOnKind) : 0;
  GrayDItem(kPanoComp1, (flags & 0x20) == 0);
  GrayDItem(kPanoComp2, (flags & 0x40) == 0);
  const bool viewSize = !byAddOn || (flags & 0x80) != 0;
  GrayDItem(kPanoViewW, !viewSize);
  GrayDItem(kPanoViewH, !viewSize);
  GrayDItem(kPanoFlagItem, !(byAddOn && mode == 1 && (flags & 0x100) != 0));
  // Item 7's least value follows: the view's height while the view's size is the user's (the
  // panorama raised to it when below), else 80.
  gPanoViewBinds = viewSize;
  const double h = GetDItemValue(kPanoHeightItem);
  PanoDlgSizeChanged(kPanoHeightItem, h - 1, h);
}

int16_t PanoDlg(int16_t* addOnKind, int16_t* mode, int16_t* height, int16_t* viewWidth, int16_t* viewHeight,
                double* angle, double* viewAngle, uint8_t* flag, char* name) {
  GetTargetSize(true);
  LoadPictOptions();
  tb::DialogPtr dialog = OpenDlg(kPanoDlgId, kPlaceStored);
  if (dialog == nullptr) {
    CloseDlg();
    return -1;
  }
  tb::SetPort(dialog);
  tb::ControlHandle control = nullptr;
  if (tb::MenuHandle menu = GetPopupMenuHdl(dialog, kPanoModeItem, &control); menu != nullptr) {
    for (int16_t m = 1; m <= 3; ++m) {
      if (PanoModeUsable(m)) tb::EnableItem(menu, m);
      else tb::DisableItem(menu, m);
    }
  }
  int16_t addOnKinds[kMaxPanoAddOns];
  const int16_t addOns = PanoAddOnKinds(addOnKinds);
  int16_t shownAddOn = 1;
  if (tb::MenuHandle menu = GetPopupMenuHdl(dialog, kPanoAddOn, &control); menu != nullptr) {
    for (int16_t e = 0; e < addOns; ++e) {
      if (tb::CountMItems(menu) >= e + 2) continue;
      char addOnName[64] = "";
      if (!MovieAddOnName(addOnKinds[e], addOnName) || addOnName[0] == '\0')
        std::strcpy(addOnName, "?");
      const unsigned char blank[2] = {1, ' '};
      tb::AppendMenu(menu, blank);
      unsigned char text[64];
      const size_t n = std::min<size_t>(std::strlen(addOnName), 63);
      text[0] = static_cast<unsigned char>(n);
      std::memcpy(text + 1, addOnName, n);
      tb::SetMenuItemText(menu, tb::CountMItems(menu), text);
    }
    if (control != nullptr) tb::SetControlMaximum(control, tb::CountMItems(menu));
    for (int16_t e = 0; e < addOns; ++e) {
      if (addOnKinds[e] == *addOnKind) shownAddOn = static_cast<int16_t>(e + 2);
    }
  }
  int16_t m = PanoModeUsable(*mode) ? *mode : 3;
  *viewHeight = static_cast<int16_t>(std::max<int32_t>(*viewHeight, kPanoMinSize));
  *height = std::max(*height, *viewHeight);
  SetDItemValue(kPanoAddOn, false, shownAddOn);
  SetDItemValue(kPanoModeItem, false, m);
  SetDItemValue(kPanoHeightItem, false, *height);
  SetDItemValue(kPanoViewW, false, *viewWidth);
  SetDItemValue(kPanoViewH, false, *viewHeight);
  SetDItemValue(kPanoAngleItem, false, *angle);
  SetDItemValue(kPanoViewAngleItem, false, *viewAngle);
  SetDItemValue(kPanoKeep, false, 1);
  SetDItemValue(kPanoFlagItem, false, *flag);
  // The add-on in the pop-up, -1 for none.
  const auto addOnShown = [&] {
    const int32_t e = GetDItemLong(kPanoAddOn);
    return e >= 2 && e <= addOns + 1 ? addOnKinds[e - 2] : int16_t{-1};
  };
  gPanoAspect = -1;
  ShowPanoAddOnItems(addOnShown(), m);
  for (int16_t item = kPanoHeightItem; item <= kPanoViewAngleItem; ++item) SetDItemProc(item, PanoDlgSizeChanged);
  PanoDlgSizeChanged(kPanoAngleItem, 0, *angle);
  ShowDlg();
  int16_t hit = 0;
  while (hit != kPanoOk && hit != kPanoCancel) {
    tb::ModalDialog(GetDlgFilter(), &hit);
    if (hit == kPanoModeItem) {
      const int16_t chosen = static_cast<int16_t>(GetDItemLong(kPanoModeItem));
      if (PanoModeUsable(chosen)) {
        m = chosen;
      } else {
        Beep(1);
        SetDItemValue(kPanoModeItem, false, m);
      }
      ShowPanoAddOnItems(addOnShown(), m);
    } else if (hit == kPanoAddOn) {
      ShowPanoAddOnItems(addOnShown(), m);
    } else if (hit == kPanoComp1 || hit == kPanoComp2) {
      MovieSettingsDlg(hit == kPanoComp1 ? 1 : 2);
    } else if (hit == kPanoKeep) {
      // The dialog turns the check box over itself; the proportions are taken anew.
      gPanoAspect = -1;
    } else if (hit == kPanoOk) {
      *height = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kPanoHeightItem), kPanoMinSize, kPanoMaxSize));
      *viewWidth = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kPanoViewW), kPanoMinSize, kPanoMaxSize));
      *viewHeight = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kPanoViewH), kPanoMinSize, kPanoMaxSize));
      *angle = GetDItemValue(kPanoAngleItem);
      *viewAngle = std::min(GetDItemValue(kPanoViewAngleItem), *angle);
      *mode = m;
      const int16_t chosenAddOn = addOnShown();
      // The option is the add-on's: kept only when the add-on offers it in this mode.
      if (chosenAddOn > 0 && m == 1 && (MovieAddOnFlags(chosenAddOn) & 0x100) != 0)
        *flag = GetDItemValue(kPanoFlagItem) > 0.5 ? 1 : 0;
      if (m == 1 && chosenAddOn < 0) {
        // The scene file needs the add-on that writes it.
        Beep(1);
        hit = 0;
        continue;
      }
      *addOnKind = chosenAddOn;
    }
  }
  CloseDlg();
  if (hit != kPanoOk) return -1;
  if (!AskAnimFile(m == 3 ? kPanoJPEGKind : kPanoMovieKind, name, false)) return -1;
  AnimPictOptions().depth = 24;
  return 1;
}

namespace {

// The node file's name: the base, the node number by the frame-file format, the extension; no
// path separator leaves the folder.
void PanoNodeName(char* out, size_t room, const char* base, const char* ext, int32_t node) {
  char built[256];
  FormatAnimTitle(built, kPanoNodeNameItem, base, node);
  std::snprintf(out, room, "%.*s%s", 40, built, ext);
  SanitizeFrameFileName(out);
}

}  // namespace

void MakeVRPanoScene() {
  PanoSceneSettings& p = gPanoSettings;
  AnimRunGlobals& g = AnimRun();
  const int32_t setInd = GetCurCamSet();
  if (setInd < 1 || setInd > GetElemCount(kCamSetType, nullptr, false)) return;
  const CamSet set = *reinterpret_cast<const CamSet*>(GetCamSetRec(setInd));
  if (set.head.state <= 0 || set.kind != kPanoNetworkKind || PanoCam(set.firstCam) == nullptr) return;
  const RenderSettings& r = CurEnv3D()->render;
  if (p.panoViewWidth == 0 || p.panoViewHeight == 0) {
    p.panoViewWidth = std::max<int16_t>(r.picWidth, kPanoMinSize);
    p.panoViewHeight = std::max<int16_t>(r.picHeight, kPanoMinSize);
  }
  if (p.panoHeight == 0) p.panoHeight = static_cast<int16_t>(std::min<int32_t>(2 * p.panoViewHeight, kPanoMaxSize));
  SetMovieKeyFrames(0);
  char name[64] = "";
  const int16_t asked = PanoDlg(&p.panoAddOnKind, &p.panoMode, &p.panoHeight, &p.panoViewWidth, &p.panoViewHeight,
                                &p.panoAngle, &p.panoViewAngle, &p.panoFlag, name);
  if (asked < 0) {
    SetMovieKeyFrames(1);
    return;
  }
  const int16_t mode = p.panoMode;
  std::vector<Camera> cameras;
  std::vector<PanoCamLink> links;
  const int16_t joined = CollectCamLinks(set, &cameras, &links, true);
  if (joined != 0 && cameras.size() > 1) {
    NoteAlertStr(kPanoNotJoinedAlert, 0, true);
    SetMovieKeyFrames(1);
    return;
  }
  const std::vector<HotLinkEntry> table = MakeHotLinks(cameras, links);
  // A chosen movie add-on is loaded for the run: it names each node's regions and finishes each
  // node movie.
  const bool byAddOn = p.panoAddOnKind > 0 && (mode == 1 || mode == 2);
  // An add-on with the direction flag makes each node movie itself from the node's upright
  // panorama picture, which it is handed in place of a strip movie.
  bool direction = false;
  if (byAddOn) {
    if (LoadMovieAddOn(p.panoAddOnKind, &direction) != 0) {
      SetMovieKeyFrames(1);
      return;
    }
    SetPanoAddOnCalls(&kPanoAddOnCalls);
  }
  struct AddOnEnd {
    bool on;
    ~AddOnEnd() {
      if (!on) return;
      SetPanoAddOnCalls(nullptr);
      FreeMovieAddOn();
    }
  } addOnEnd{byAddOn};
  Proj3DSettings work = *GetAnimHooks().curViewRec();
  g.viewRec = &work;
  tb::WindowPtr window = GetAnimHooks().getAnimWindow(true, -1);
  if (window == nullptr || !Set3DProjForWin(window)) {
    Beep(1);
    g.viewRec = nullptr;
    SetMovieKeyFrames(1);
    return;
  }
  Set3DModeForKind(window, kAnim3DWinKind);
  const int16_t nodeKind = mode == 3 ? kPanoJPEGKind : kPanoMovieKind;
  g.outKind = nodeKind;
  g.targetKind = kAnimPictWinKind;
  g.saveMode = 1;
  // The base name without its extension; the node files take the kind's.
  char ext[16] = "";
  if (char* dot = std::strrchr(name, '.'); dot != nullptr) {
    std::snprintf(ext, sizeof ext, "%s", dot);
    *dot = '\0';
  }
  if (ext[0] == '\0') std::snprintf(ext, sizeof ext, "%s", mode == 3 ? ".jpg" : ".mov");
  // Node movies go into a folder named like the name (made when missing; what it holds already
  // stays, a node file of the same name is replaced as a whole by the safe save).
  int16_t dirRef = AnimKindDirRef(nodeKind), folder = 0;
  const int16_t sceneDir = dirRef;
  if (mode == 1 || mode == 2) {
    char folderName[64];
    std::snprintf(folderName, sizeof folderName, "%s", name);
    SanitizeFrameFileName(folderName);
    if (OpenSubDirRef(dirRef, folderName, &folder) != 0 && CreateSubDirRef(dirRef, folderName, &folder) != 0) {
      ReportErrorStr(1, folderName);
      g.viewRec = nullptr;
      SetMovieKeyFrames(1);
      return;
    }
    dirRef = folder;
  }
  const int32_t count = static_cast<int32_t>(cameras.size());
  const int32_t perNode = 17 + GetRebuildSteps();
  StopProgress();
  StartProgressSteps(kPanoProgressTitle, 1, perNode * count, kPanoProgressDelay);
  g.startTime = GetTime();
  ReportAnimStart(nodeKind, name, 1, count, g.startTime);
  // The direction every node looks in: the first camera's, in the plan.
  const Camera& first = cameras.front();
  double dx = first.target.x - first.pos.x, dy = first.target.y - first.pos.y;
  if (std::hypot(dx, dy) < 1e-9) {
    dx = 1;
    dy = 0;
  }
  int16_t error = 0;
  int32_t done = 0;
  int16_t lastWidth = 0, lastHeight = 0;  // the strip of the last node
  for (int32_t node = 1; node <= count && error == 0; ++node) {
    const Camera& cam = cameras[static_cast<size_t>(node - 1)];
    const CameraViewValues values = ReadCameraViewValues(&cam);
    work.perspective = 1;
    work.viewPoint = cam.pos;
    work.targetPoint = Coord3D{cam.pos.x + dx, cam.pos.y + dy, cam.pos.z};
    work.sunAzimuth = values.sunAzimuth;
    work.sunAltitude = values.sunAltitude;
    work.viewCone = p.panoAngle;
    work.rollAngle = 0;
    work.viewAngle = 0;
    SetMovieOptions(node == count ? 1 : 0, 1, 0);
    GetAnimHooks().setViewFromCam(window, work, true, true, true);
    char nodeName[64];
    PanoNodeName(nodeName, sizeof nodeName, name, ext, node);
    g.frameTitle = nodeName;
    if (ProcessModel3D(true, false) != 0) {
      error = 1;
      break;
    }
    int16_t file = 0;
    if (mode != 3 && CreateSaveFileRef(dirRef, nodeName, &file) != 0) {
      error = 1;
      break;
    }
    const std::vector<HotLinkEntry> nodeLinks =
        NodeHotLinks(table, node, std::atan2(work.targetPoint.y - work.viewPoint.y, work.targetPoint.x - work.viewPoint.x) * 180 / M_PI);
    int16_t width = 0, height = p.panoHeight;
    // The rendering add-on chosen in the rendering settings renders the panorama when it can; 1
    // leaves it to the built-in engine.
    const auto byAddOn = GetAnimHooks().renderPanoByAddOn;
    int16_t result = byAddOn != nullptr ? byAddOn(&width, &height, 1, kPanoUnit) : 1;
    if (result == 1) {
      width = 0;
      height = p.panoHeight;
      result = RenderPanorama(&width, &height, 1, kPanoUnit, static_cast<int16_t>(node), static_cast<int16_t>(count));
    }
    PanoOutputArgs out;
    out.width = width;
    out.height = height;
    out.frameCount = kPanoFrames;
    out.viewWidth = p.panoViewWidth;
    out.viewHeight = p.panoViewHeight;
    out.file = file;
    out.node = node;
    out.links = nodeLinks.empty() ? nullptr : nodeLinks.data();
    out.linkCount = static_cast<int32_t>(nodeLinks.size());
    out.name = cam.name;
    lastWidth = width;
    lastHeight = height;
    result = WritePanoramaOutput(direction ? 2 : 1, out, result);
    // One JPEG picture per node: the panorama turned upright, through the safe save.
    if (mode == 3 && result == 0) {
      tb::PicHandle picture = UprightPanoramaPicture(RenderOut().renderBand, width, height);
      result = picture != nullptr ? WriteJPEGFrameFile(dirRef, nodeName, reinterpret_cast<tb::Handle>(picture)) : -1111;
      if (picture != nullptr) tb::DisposeHandle(reinterpret_cast<tb::Handle>(picture));
    }
    result = EndPanoramaRender(width, height, result);
    if (file != 0) {
      if (result == 0) {
        int32_t creator = 0, type = 0;
        GetFileKindInfo(kPanoMovieKind, nullptr, nullptr, &creator, &type, nullptr);
        if (FinishSaveFileRef(file, creator, type) != 0) result = -1111;
      }
      if (result != 0) DeleteFileRef(&file);
      else FreeFileRef(&file);
    }
    if (result != 0) {
      error = result;
      if (result != -2222) ReportErrorStr(1, nodeName);
      break;
    }
    done = node;
    if (node == 1) SetAnimReusePictWin(true);
    StepProgress(perNode * node);
  }
  // Mode 1: the add-on joins the node movies by their hot links into the scene file, named like the
  // node folder, beside it; a scene needs hot links, or an add-on that makes its node movies itself.
  if (mode == 1 && error == 0 && done == count && (direction || !table.empty())) {
    char sceneName[64];
    std::snprintf(sceneName, sizeof sceneName, "%.*s%s", 40, name, ext);
    SanitizeFrameFileName(sceneName);
    int16_t scene = 0;
    int16_t result = CreateSaveFileRef(sceneDir, sceneName, &scene);
    const std::string scenePath = result == 0 ? PanoFileHostPath(scene) : std::string();
    const std::string folderPath = PanoFolderHostPath(dirRef);
    if (result == 0) {
      result = scenePath.empty() || folderPath.empty()
                   ? int16_t{-43}
                   : CallMovieAddOn6(folderPath.c_str(), scenePath.c_str(), count, static_cast<int32_t>(table.size()),
                                     table.empty() ? nullptr : reinterpret_cast<const MXHotLink*>(table.data()),
                                     lastWidth, lastHeight, kPanoFrames, p.panoViewWidth, p.panoViewHeight,
                                     static_cast<float>(p.panoAngle / 2), static_cast<float>(p.panoViewAngle),
                                     p.panoFlag, 1);
    }
    if (scene != 0) {
      int32_t creator = 0, type = 0;
      GetFileKindInfo(kPanoMovieKind, nullptr, nullptr, &creator, &type, nullptr);
      if (result == 0 && FinishSaveFileRef(scene, creator, type) != 0) result = -1111;
      if (result != 0) DeleteFileRef(&scene);
      else FreeFileRef(&scene);
    }
    if (result < 0) ReportOSError(4, result);
    // Node movies the program wrote itself (no direction flag) get the movie writer's check.
    if (result == 0 && !direction) CheckStripMovie(0, name, 0);
  }
  if (folder != 0) FreeDirRef(folder);
  StopProgress();
  ReportAnimEnd(1, count, done, name, g.startTime);
  SetAnimReusePictWin(false);
  g.frameTitle = nullptr;
  g.viewRec = nullptr;
  SetMovieKeyFrames(1);
}
