# Libraries of the platform layer, gathered in one interface target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
# TIFF pictures (the portable form of pictures in plan files) are encoded and decoded by libtiff.
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
# JPEG pictures are coded by libjpeg-turbo, linked into the program as its JPEG library.
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
# Printed documents are PDF files drawn through cairo (its FreeType faces print the screen's fonts).
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-pdf cairo-ft)
pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
find_package(GIF REQUIRED)
# Movie frames are compressed by libavcodec's encoders; AVI files are written by libavformat.
pkg_check_modules(LIBAV REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
# Shared-project passwords are kept as salted Argon2id hashes made by libsodium.
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

add_library(mx_platform_deps INTERFACE)
target_link_libraries(mx_platform_deps INTERFACE PkgConfig::FREETYPE PkgConfig::LIBPNG PkgConfig::LIBTIFF PkgConfig::LIBJPEG PkgConfig::CAIRO GIF::GIF PkgConfig::LIBAV PkgConfig::SODIUM Threads::Threads ${CMAKE_DL_LIBS})
if(SDL2_FOUND)
  target_link_libraries(mx_platform_deps INTERFACE PkgConfig::SDL2)
  target_compile_definitions(mx_platform_deps INTERFACE MX_HAVE_SDL2=1)
endif()
