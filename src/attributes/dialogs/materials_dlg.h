// The materials dialog: the surface, specular and emission colours of each material (attribute
// kind 6), its reflection percentages, shininess, transparency and emission attenuation, the fill
// and fill colour where it is cut, and its texture. One material is shown at a time, picked in a
// pop-up; materials are made from the current one, renamed and deleted. A rendered preview of the
// material and a preview of its texture picture are shown beside the values.
//
// The rendering engine, the 3D model's type presets and the library's picture files belong to
// layers above this one: the dialog reaches them through MaterialDlgHooks,
// filled at start-up. Their defaults stand for a program without a renderer and without loaded
// pictures: the preview shows "?" and the texture list is empty. The program fills the preview's
// two from the renderer (render/material_preview.h); a preview that fails shows "?" too.
#pragma once

#include <cstdint>
#include <vector>

#include "attributes/attr_layouts.h"
#include "platform/toolbox/pictures.h"
#include "platform/toolbox/quickdraw_types.h"

struct MaterialDlgHooks {
  // The rendering engine's preview data file (0: no renderer) and its material preview operation:
  // a picture of the material rendered into a rectangle of that size, or null.
  int16_t (*rendPreviewFileRef)();
  tb::PicHandle (*makeMatPreviewPict)(int16_t fileRef, const MaterialRec& material, const tb::Rect& rect);
  // The values of a preset material type (mtype 1 to 7) put into a material.
  void (*setMaterialTypeDefaults)(MaterialRec* material);
  // Whether an open 3D window shows a picture that depends on the materials.
  bool (*model3DUsesMaterials)();
  // The picture files of the loaded libraries: the one after `after` (0 for the first), its name
  // (32 bytes) filled; 0 when there is no further one. The picture of a name, or null.
  int32_t (*nextLibPicture)(int32_t after, char* name);
  tb::PicHandle (*readTexturePict)(const char* name);
  // The picture of an open picture file (one chosen in the Open dialog), or null.
  tb::PicHandle (*readPictFileRef)(int16_t fileRef);
};
// The table in use (the defaults until a table is set); null puts the defaults back.
void SetMaterialDlgHooks(const MaterialDlgHooks* hooks);
const MaterialDlgHooks& GetMaterialDlgHooks();

// Runs the command: the dialog (750) over the live materials, the start material following the
// current tool; Cancel puts every material back as it was.
void DoMaterialsDlg();
// The dialog itself from a material index; the item that ended it (1 OK).
int16_t RunMaterialsDlg(int16_t start);

// The flags of changed materials kept only for those whose stored record differs from the copy
// saved when the dialog opened (bytes 40 to 151).
void RecheckMaterialChanges(std::vector<uint8_t>* flags);

// The shininess slider (0 to 100) of a stored shine (hundredths) and back.
int16_t ShineToSlider(int16_t shine);
int16_t SliderToShine(double slider);
// The emission attenuation shown on a 0 to 100 scale and back.
int16_t EmissionToField(int16_t emissionAtt);
int16_t FieldToEmission(double field);

// A material record made ready to be added under a name: length 152, the index, flags 0, and a name
// of 32 characters or more cut to 31 bytes (by whole characters on a double-byte system, else 30
// characters and the ellipsis).
void SetMaterialName(MaterialRec* rec, const char* name, int16_t index);

// The program-wide options of the dialog: the preview kept up to date (starts on) and the dialog
// shown expanded (starts off).
bool& MaterialPreviewOption();
bool& MaterialDlgExpanded();
