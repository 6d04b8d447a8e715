/*
 * Runs a modal dialog that chooses a texture picture, from the library list or from a file,
 * together with its size, rotation, mirroring and masks. Previous, Next and Find all end in
 * SetPict, which swaps the picture, refreshes the texts and invalidates the preview. The draw
 * procedure then rebuilds the preview from the current item values. The dialog procedures reach
 * the run's state through gTex, which points to a local of DoTextureDlg and is valid only while
 * that function runs. The caller's TextureChoice is written only on OK.
 */
#include "attributes/dialogs/texture_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "attributes/dialogs/materials_dlg.h"
#include "base/cursors.h"
#include "base/file_layer.h"
#include "base/platform_helpers.h"
#include "dialogs/alerts.h"
#include "dialogs/dialog_bracket.h"
#include "dialogs/dialog_filter.h"
#include "dialogs/dialog_items.h"
#include "dialogs/files/file_dialogs.h"
#include "dialogs/files/file_dlg_services.h"
#include "platform/toolbox/copybits.h"
#include "platform/toolbox/files.h"
#include "platform/toolbox/gworld.h"
#include "platform/toolbox/quickdraw.h"
#include "platform/toolbox/windows.h"

namespace {

constexpr int16_t kTextureDlg = 740;
constexpr int16_t kNoTexturesAlert = 744;
// The mask boxes 10 to 15 and the mirror buttons 18 to 21 must stay consecutive: the code computes
// these items as first item plus offset.
enum : int16_t {
  kOK = 1, kTextureCancel = 2, kPreview = 3, kPrev = 4, kNext = 5, kFind = 6, kWidth = 7, kHeight = 8, kRotation = 9,
  kFirstMask = 10, kKeepProportions = 16, kOption17 = 17, kMirrorNone = 18, kTiles = 22, kName = 23, kPixels = 24,
};
// The mask bits of check boxes 10 to 15.
constexpr uint16_t kMaskBits[6] = {0x0100, 0x0080, 0x0040, 0x0020, 0x0010, 0x0008};

struct TextureDlgState {
  tb::DialogPtr dialog = nullptr;
  const std::vector<LibTexture>* list = nullptr;
  int16_t at = 0;  // place in the list; -1 a file chosen in the Open dialog
  char name[32] = {};
  // Owned by the state: SetPict disposes of the previous picture and DoTextureDlg of the last one.
  tb::PicHandle pict = nullptr;
};
TextureDlgState* gTex = nullptr;

// Width divided by height: a 200 x 100 frame gives 2. The result 0 means no usable proportion, and
// callers must test for it before dividing.
double PictRatio() {
  if (gTex->pict == nullptr) return 0;
  const tb::Rect f = (**gTex->pict).picFrame;
  const int w = f.right - f.left, h = f.bottom - f.top;
  return w > 0 && h > 0 ? static_cast<double>(w) / h : 0;
}

void ShowPictSize() {
  char text[64] = {};
  if (gTex->pict != nullptr) {
    const tb::Rect f = (**gTex->pict).picFrame;
    std::snprintf(text, sizeof text, "(%d x %d)", f.right - f.left, f.bottom - f.top);
  }
  SetDItemText(kPixels, text);
}

// Takes ownership of pict, which may be null, and disposes of the old picture; never pass the
// handle already held. The caller must have set gTex->name first, as it is shown here.
void SetPict(tb::PicHandle pict) {
  if (gTex->pict != nullptr) tb::KillPicture(gTex->pict);
  gTex->pict = pict;
  SetDItemText(kName, gTex->name);
  ShowPictSize();
  const double r = PictRatio();
  // With proportions kept, the width stays and the height follows the new picture.
  if (GetDItemValue(kKeepProportions) != 0 && r > 0) SetDItemValue(kHeight, false, GetDItemValue(kWidth) / r);
  InvalDItem(kPreview);
}

void ShowListEntry(int16_t at) {
  const std::vector<LibTexture>& list = *gTex->list;
  // Makes a step past either end of the list do nothing. After Find the place is -1, so a step
  // forward leads to entry 0 and a step back to -2, which is ignored.
  if (at < 0 || at >= static_cast<int16_t>(list.size())) return;
  gTex->at = at;
  std::memset(gTex->name, 0, sizeof gTex->name);
  // At most 31 characters, so the last byte of the cleared field remains zero.
  std::memcpy(gTex->name, list[static_cast<size_t>(at)].name, strnlen(list[static_cast<size_t>(at)].name, 31));
  SetPict(GetMaterialDlgHooks().readTexturePict(gTex->name));
  GrayDItem(kPrev, at <= 0);
  GrayDItem(kNext, at + 1 >= static_cast<int16_t>(list.size()));
}

// Any change of the values, the options or the tiles shows in the preview.
void PreviewProc(int16_t, double, double) { InvalDItem(kPreview); }

// Keeps the other size in proportion: with a 200 x 100 picture, a width of 3 sets the height to
// 1.5 and a height of 2 sets the width to 4.
void SizeProc(int16_t item, double oldValue, double newValue) {
  InvalDItem(kPreview);
  if (gTex == nullptr || oldValue == newValue || GetDItemValue(kKeepProportions) == 0) return;
  const double r = PictRatio();
  if (r <= 0) return;
  // The value is set with false, without running the other item's procedure; otherwise the two
  // sizes would keep setting each other.
  if (item == kWidth) SetDItemValue(kHeight, false, newValue / r);
  else SetDItemValue(kWidth, false, newValue * r);
}

// The picture mirrored into a tile: the plain picture drawn into an offscreen world of the tile's
// size, its pixels flipped as the tile asks, copied onto the dialog.
void DrawTile(const tb::Rect& tile, int16_t flip, tb::GWorldPtr plain, tb::GWorldPtr work) {
  tb::PixMapHandle src = tb::GetGWorldPixMap(plain), dst = tb::GetGWorldPixMap(work);
  const int w = tile.right - tile.left, h = tile.bottom - tile.top;
  // The top bits of a pixel map's rowBytes are flags, not part of the row length, so they are
  // masked off.
  const int sRow = (**src).rowBytes & 0x3FFF, dRow = (**dst).rowBytes & 0x3FFF;
  const char* s = tb::GetPixBaseAddr(src);
  char* d = tb::GetPixBaseAddr(dst);
  for (int y = 0; y < h; ++y) {
    // Bit 2 of flip reverses the rows and bit 1 the columns: in a tile 40 pixels wide, column 0
    // then takes source column 39.
    const int sy = (flip & 2) != 0 ? h - 1 - y : y;
    for (int x = 0; x < w; ++x) {
      const int sx = (flip & 1) != 0 ? w - 1 - x : x;
      // Four bytes per pixel, because both worlds are created 32 bits deep. They must also be of
      // the tile's size, since no bounds are checked here.
      std::memcpy(d + y * dRow + x * 4, s + sy * sRow + sx * 4, 4);
    }
  }
  const tb::Rect from{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
  // CopyBits tints the copy with the port's foreground and background colours; black on white
  // leaves the pixels as they are.
  tb::ForeColor(tb::blackColor);
  tb::BackColor(tb::whiteColor);
  tb::CopyBits(tb::GetPortBitMapForCopyBits(reinterpret_cast<tb::CGrafPtr>(work)),
               tb::GetPortBitMapForCopyBits(reinterpret_cast<tb::CGrafPtr>(gTex->dialog)), &from, &tile, tb::srcCopy,
               nullptr);
}

void DrawTexturePreviewTiles(tb::DialogPtr dialog, int16_t item) {
  if (gTex == nullptr) return;
  const tb::Rect r = DItemRectOf(dialog, item);
  tb::EraseRect(&r);
  // The number of tiles along each side, held to 1 to 4 whatever was typed.
  const int16_t n = static_cast<int16_t>(std::clamp<int32_t>(GetDItemLong(kTiles), 1, 4));
  const double w = GetDItemValue(kWidth), h = GetDItemValue(kHeight);
  if (gTex->pict != nullptr && w > 0 && h > 0) {
    // Tiles keep the width to height proportion of the texture and fill the item's width or height.
    const double iw = r.right - r.left, ih = r.bottom - r.top;
    // For a 200 x 100 item, a 2 x 1 texture and n = 2, both quotients are 50, so each tile is 100
    // x 50 pixels.
    const double scale = std::min(iw / (w * n), ih / (h * n));
    // Rounded down so that the tiles stay inside the item, but at least one pixel so that the
    // offscreen worlds are not empty.
    const int16_t tw = static_cast<int16_t>(std::max(1.0, std::floor(w * scale)));
    const int16_t th = static_cast<int16_t>(std::max(1.0, std::floor(h * scale)));
    const tb::Rect bounds{0, 0, th, tw};
    tb::GWorldPtr plain = nullptr, work = nullptr;
    // If the second world cannot be created the tiles are left out; the null tests below dispose
    // of whatever was made.
    if (tb::NewGWorld(&plain, 32, &bounds, nullptr, nullptr, 0) == 0 &&
        tb::NewGWorld(&work, 32, &bounds, nullptr, nullptr, 0) == 0) {
      tb::CGrafPtr port = nullptr;
      tb::GDHandle device = nullptr;
      // The current port is remembered because the picture is drawn offscreen; it must be back
      // before the ticks are drawn into the dialog.
      tb::GetGWorld(&port, &device);
      tb::SetGWorld(reinterpret_cast<tb::CGrafPtr>(plain), nullptr);
      tb::DrawPicture(gTex->pict, &bounds);
      tb::SetGWorld(port, device);
      int16_t choice = 1;
      for (int16_t i = 0; i < 4; ++i) {
        if (GetDItemValue(static_cast<int16_t>(kMirrorNone + i)) != 0) choice = static_cast<int16_t>(i + 1);
      }
      // TextureTileFlip reads only the mirror bits, so the masks and option 17 are not passed.
      const uint16_t status = TextureStatusOf(choice, nullptr, false);
      for (int16_t row = 0; row < n; ++row) {
        for (int16_t col = 0; col < n; ++col) {
          const tb::Rect tile{static_cast<int16_t>(r.top + row * th), static_cast<int16_t>(r.left + col * tw),
                              static_cast<int16_t>(r.top + (row + 1) * th), static_cast<int16_t>(r.left + (col + 1) * tw)};
          DrawTile(tile, TextureTileFlip(status, col, row), plain, work);
        }
      }
      // Short ticks at the tile borders on the item's edges.
      tb::ForeColor(tb::blackColor);
      for (int16_t k = 1; k < n; ++k) {
        const int16_t x = static_cast<int16_t>(r.left + k * tw), y = static_cast<int16_t>(r.top + k * th);
        tb::MoveTo(x, r.top);
        tb::LineTo(x, static_cast<int16_t>(r.top + 3));
        tb::MoveTo(r.left, y);
        tb::LineTo(static_cast<int16_t>(r.left + 3), y);
      }
    }
    if (work != nullptr) tb::DisposeGWorld(work);
    if (plain != nullptr) tb::DisposeGWorld(plain);
  }
  // Drawn last, over the tiles' edges, and also when there is no picture.
  DrawSunkenFrame(&r, false);
}

void FindTextureFile() {
  // JPEG pictures only when the JPEG library could be loaded.
  const int16_t kinds[4] = {50, 54, 52, 53};
  const FileDlgServices& files = GetFileDlgServices();
  // A count of 3 leaves out the last kind of the array, so the kind that needs the library must
  // stay last.
  const int16_t count = files.hasJpegLib != nullptr && files.hasJpegLib() ? 4 : 3;
  int16_t kind = 0, ref = 0;
  // Cancelling leaves the shown texture and its place in the list unchanged.
  if (!GetFileDlg(count, kinds, 0, &kind, &ref) || ref == 0) return;
  char name[256] = {};
  GetFileRefName(ref, name);
  tb::PicHandle pict = GetMaterialDlgHooks().readPictFileRef(ref);
  // The file is closed whether or not a picture could be read; a null picture goes on to SetPict
  // and clears the preview.
  tb::FSClose(ref);
  std::memset(gTex->name, 0, sizeof gTex->name);
  std::memcpy(gTex->name, name, strnlen(name, 31));
  gTex->at = -1;
  SetPict(pict);
}

}  // namespace

// Ignores case and compares the first 31 characters, the most a name holds. An unknown name gives
// 0, the same as a match on the first entry, so the dialog then starts with the first texture.
int16_t FindTextureInList(const std::vector<LibTexture>& list, const char* name) {
  if (name == nullptr) return 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (strncasecmp(list[i].name, name, 31) == 0) return static_cast<int16_t>(std::min<size_t>(i, 32767));
  }
  return 0;
}

// Only odd columns and rows are flipped, so neighbouring tiles mirror each other. With both bits
// set, column 1, row 1 gives 3, and column 2, row 1 gives 2.
int16_t TextureTileFlip(uint16_t status, int16_t column, int16_t row) {
  const bool leftRight = (status & 0x0400) != 0, topBottom = (status & 0x0800) != 0;
  int16_t flip = 0;
  if (leftRight && (column & 1) != 0) flip |= 1;
  if (topBottom && (row & 1) != 0) flip |= 2;
  return flip;
}

// Mirror 1 is none, 2 top to bottom, 3 left to right, 4 both, in the order of buttons 18 to 21.
uint16_t TextureStatusOf(int16_t mirror, const bool masks[6], bool option17) {
  uint16_t status = 0;
  if (mirror == 3 || mirror == 4) status |= 0x0400;
  if (mirror == 2 || mirror == 4) status |= 0x0800;
  if (masks != nullptr) {
    for (int i = 0; i < 6; ++i) {
      // Bit 0x0001 goes with any mask: the first and third masks give 0x0100 | 0x0040 | 0x0001 =
      // 0x0141.
      if (masks[i]) status |= kMaskBits[i] | 0x0001;
    }
  }
  if (option17) status |= 0x0200;
  return status;
}

int16_t DoTextureDlg(TextureChoice* texture, const std::vector<LibTexture>& list) {
  if (texture == nullptr) return 0;
  if (list.empty()) {
    DoAlertText(kNoTexturesAlert, kStopAlertKind, nullptr, nullptr, nullptr, true);
    return 0;
  }
  TextureDlgState state;
  gTex = &state;
  state.list = &list;
  state.dialog = OpenDlg(kTextureDlg, 2);
  if (state.dialog == nullptr) {
    // CloseDlg follows OpenDlg even when no dialog was made, and gTex must not be left pointing to
    // a local.
    CloseDlg();
    gTex = nullptr;
    return 0;
  }
  SetDItemValue(kWidth, false, texture->xSize);
  SetDItemValue(kHeight, false, texture->ySize);
  SetDItemValue(kRotation, false, texture->rotAng);
  for (int i = 0; i < 6; ++i) SetDItemValue(static_cast<int16_t>(kFirstMask + i), false, (texture->status & kMaskBits[i]) != 0);
  SetDItemValue(kOption17, false, (texture->status & 0x0200) != 0);
  const bool leftRight = (texture->status & 0x0400) != 0, topBottom = (texture->status & 0x0800) != 0;
  // The inverse of TextureStatusOf's mirror cases; the two must be changed together.
  const int16_t mirror = static_cast<int16_t>(leftRight && topBottom ? 21 : leftRight ? 20 : topBottom ? 19 : kMirrorNone);
  SetDItemValue(mirror, false, 1);
  SetDItemValue(kTiles, false, 2);
  // Off while the first picture is shown, or SetPict would replace the texture's own height with
  // one computed from the picture.
  SetDItemValue(kKeepProportions, false, 0);
  ShowListEntry(FindTextureInList(list, texture->name));
  // Keep proportions starts on without a name or a picture, else only when the sizes already keep
  // the picture's proportions.
  const double r = PictRatio();
  // With a 200 x 100 picture, a size of 3 x 1.5 starts with the option on and 3 x 2 with it off.
  const bool keep = texture->name[0] == '\0' || r <= 0 || std::fabs(texture->xSize / r - texture->ySize) <= 0.0001;
  SetDItemValue(kKeepProportions, false, keep ? 1 : 0);
  // The procedures are attached only after the starting values are in place. Width and height lie
  // before this range and get SizeProc instead.
  for (int16_t item = kRotation; item <= kTiles; ++item) SetDItemProc(item, PreviewProc);
  SetDItemProc(kWidth, SizeProc);
  SetDItemProc(kHeight, SizeProc);
  SetDItemDrawProc(kPreview, DrawTexturePreviewTiles);
  ShowDlg();
  int16_t hit = 0;
  do {
    tb::ModalDialog(GetDlgFilter(), &hit);
    switch (hit) {
      case kPrev: ShowListEntry(static_cast<int16_t>(state.at - 1)); break;
      case kNext: ShowListEntry(static_cast<int16_t>(state.at + 1)); break;
      case kFind: FindTextureFile(); break;
      default:
        if (hit >= 7 && hit <= 22) InvalDItem(kPreview);
        break;
    }
  } while (hit != kOK && hit != kTextureCancel);
  if (hit == kOK) {
    // The values must be read before CloseDlg, while the items still exist.
    texture->xSize = GetDItemValue(kWidth);
    texture->ySize = GetDItemValue(kHeight);
    texture->rotAng = GetDItemValue(kRotation);
    bool masks[6];
    for (int i = 0; i < 6; ++i) masks[i] = GetDItemValue(static_cast<int16_t>(kFirstMask + i)) != 0;
    int16_t choice = 1;
    for (int16_t i = 0; i < 4; ++i) {
      if (GetDItemValue(static_cast<int16_t>(kMirrorNone + i)) != 0) choice = static_cast<int16_t>(i + 1);
    }
    texture->status = TextureStatusOf(choice, masks, GetDItemValue(kOption17) != 0);
    std::memset(texture->name, 0, sizeof texture->name);
    // The name shown last, which after Find is that of the chosen file, cut to 31 characters.
    std::memcpy(texture->name, state.name, strnlen(state.name, 31));
  }
  CloseDlg();
  // Only after the dialog is closed, because its draw procedure uses the picture.
  if (state.pict != nullptr) tb::KillPicture(state.pict);
  gTex = nullptr;
  return hit == kOK ? 1 : 0;
}
