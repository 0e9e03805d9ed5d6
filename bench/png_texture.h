// Textures for the reference windows, made from the program's embedded PNGs
// and sampled nearest, as the program samples its sprites.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

// Leaves the new RGBA texture bound to GL_TEXTURE_2D; 0 when the PNG does
// not decode.
GLuint TextureFromPng(const std::uint8_t* data, std::size_t size);
