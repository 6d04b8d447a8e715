// The texture dialog of the materials dialog: one of the loaded libraries' pictures (or a picture
// file chosen in the Open dialog) as a material's texture, its size and rotation, the mask options
// and the mirroring of neighbouring tiles, with a preview of the tiled picture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/pictures.h"

// A picture file of the loaded libraries: its place in their list and its name.
struct LibTexture {
  int32_t at;
  char name[32];
};

// The texture of a material: name, width and height (model lengths), rotation (degrees) and the
// texStatus bits (0x0001 a mask option is on, 0x0008 to 0x0100 the mask options, 0x0200 the
// option of check box 17, 0x0400 and 0x0800 the mirror options).
struct TextureChoice {
  char name[32];
  double xSize;
  double ySize;
  double rotAng;
  uint16_t status;
};

// Runs dialog 740 over the texture; 1 on OK (the texture then holds the choice), 0 otherwise. With
// an empty list only the stop alert 744 is shown.
int16_t DoTextureDlg(TextureChoice* texture, const std::vector<LibTexture>& list);

// The place of a named picture in the list (without regard to case); 0, the first, when not there.
int16_t FindTextureInList(const std::vector<LibTexture>& list, const char* name);
// How the tile of a column and row (from 0 at the top left) of the preview is drawn for the mirror
// bits of a status: 0 plain, 1 mirrored left to right, 2 top to bottom, 3 both (turned by 180 degrees).
int16_t TextureTileFlip(uint16_t status, int16_t column, int16_t row);
// The texStatus bits of the dialog's choices: mirror radio 18 to 21 (1 to 4), the six mask check
// boxes (items 10 to 15 in order) and check box 17.
uint16_t TextureStatusOf(int16_t mirror, const bool masks[6], bool option17);
