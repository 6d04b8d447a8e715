// The materials and fills a script defines (DEFINE MATERIAL, DEFINE FILL): the host slots over the
// model store's checks and builders (M/store/script_attr_defs.h), which give the value lists their
// meaning and check codes.
//
// Modes of the define slots: 1 checks (the negative check code, else 1); 0 is a 3D use: the
// definition goes into the 3D model's material or fill list (an equal entry is used again, so that
// a script run again or used by two blocks adds none) and the model number is the result; 2 is a 2D
// use: the definition becomes an attribute (through the model store's attribute table; a record of
// the same name a script defined is used again or replaced) and its index is the result. A
// definition that cannot be built or stored gives 0. Other modes give 1.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// The check of a material's values (CheckMatParams): 0 or its negative code.
int16_t CheckQZLMaterial(int32_t n, tb::Handle values);
// Position among the values of the fill of a material definition (MatFillParamIndex), or negative.
int16_t HostCheckMaterialArgs(int32_t n, tb::Handle values);
// Position of the texture (MatTexParamIndex), or negative.
int16_t HostGetMaterialTextureArg(int32_t n, tb::Handle values);
// The texture's values: width, height, mask bits and rotation in degrees; its picture name is kept
// with at most 31 characters.
int16_t HostDefineMaterial(int16_t mode, const char* name, int32_t n, tb::Handle values, const char* textureName,
                           int32_t textureCount, tb::Handle textureValues);

// The check of a fill's values (CheckFillParams): 0 or its negative code.
int16_t CheckQZLFill(int32_t n, tb::Handle values);
int16_t HostDefineFill(int16_t mode, const char* name, int32_t n, tb::Handle values);
