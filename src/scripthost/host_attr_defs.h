// The materials and fills a script defines (DEFINE MATERIAL, DEFINE FILL), checked and built into the
// attribute store's own material and fill records.
//
// A material definition is its kind and then its values, each coefficient as a fraction (stored in
// hundredths) and each colour component from 0 to 1:
//   kind (0..7 plain, 10..17 with a fill, 20..27 with a fill and a texture; the units digit is the
//   material type), surface colour (3), ambient, diffuse, specular, transparency, shininess and
//   transparency attenuation (6), specular colour (3), emission colour (3), emission attenuation;
//   kinds 10 and up: the fill (an attribute fill's index; in a 3D use the engine hands a script's
//   own fill as the negated number the fill definition gave); kinds 20 and up: the fill's colour
//   pen and the texture.
// That is 17, 18 or 20 values.
//
// A fill definition is eight pattern bytes, the spacing, the angle in degrees and the count of hatch
// lines, then for each line its frequency, direction in degrees, offset x and y and the count of its
// part lengths, followed by those lengths.
//
// Modes of the define slots: 1 checks (a negative code, else 1); 2 stores an attribute (its index,
// 0 when the store refuses it); 0 is a 3D use: a material becomes the 3D model's used material of
// that attribute (its number), a fill the attribute's index. In modes 0 and 2 a definition equal to a
// stored attribute of the same name uses that attribute again, so that a script run again adds none;
// in mode 0 an attribute of the same name with other values is kept and used (the project's material
// wins over the script's), in mode 2 it makes the result 0. Other modes give 1.
#pragma once

#include <cstdint>

#include "platform/toolbox/types.h"

// 0, or -1 .. -16: the count outside 1..20 (-1), a kind that is none of the above (-2), a count that
// is not the kind's (-3), then the first value out of its range: surface colour -4, the six
// coefficients -5 .. -10, specular colour -11, emission colour -12, emission attenuation -13, fill -14,
// fill pen -15, texture -16.
int16_t CheckQZLMaterial(int32_t n, tb::Handle values);
// Position among the values of the fill of a material definition, or -1 for kinds without one.
int16_t HostCheckMaterialArgs(int32_t n, tb::Handle values);
// Position of the texture, or -1 for kinds without one.
int16_t HostGetMaterialTextureArg(int32_t n, tb::Handle values);
// The texture's values: width, height, status bits and angle in degrees; its picture name is kept
// with at most 31 characters.
int16_t HostDefineMaterial(int16_t mode, const char* name, int32_t n, tb::Handle values, const char* textureName,
                           int32_t textureCount, tb::Handle textureValues);

// 0, or -1 for fewer than 11 values, -2 for a pattern byte outside 0..255, -3 for a negative or
// fractional line count, -4 for line counts that do not fit the values, -5 for a spacing, frequency
// or part length that cannot be used.
int16_t CheckQZLFill(int32_t n, tb::Handle values);
int16_t HostDefineFill(int16_t mode, const char* name, int32_t n, tb::Handle values);
