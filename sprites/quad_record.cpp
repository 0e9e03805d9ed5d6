// The two writes into a quad record that the program makes itself.
#include <cstdint>

#include "sprites/sprites.h"

int SetQuadClip(TexturedQuad* quad, float x, float y, float w, float h) {
  if (quad == nullptr) return 0;
  // Float divided by the int32 size, as the device's texture addressing
  // expects; with a negative h the top and bottom edges trade places.
  const float uL = x / quad->textureWidth;
  const float uR = (x + w) / quad->textureWidth;
  const float vT = y / quad->textureHeight;
  const float vB = (y + h) / quad->textureHeight;
  quad->vertices[0].u = uL;  // top-left
  quad->vertices[0].v = vT;
  quad->vertices[1].u = uR;  // top-right
  quad->vertices[1].v = vT;
  quad->vertices[2].u = uL;  // bottom-left
  quad->vertices[2].v = vB;
  quad->vertices[3].u = uR;  // bottom-right
  quad->vertices[3].v = vB;
  quad->displayWidth = RoundHalfEven(w);
  quad->displayHeight = RoundHalfEven(h);
  return 0;
}

int SetQuadColor(TexturedQuad* quad, std::int32_t rgb) {
  if (quad == nullptr) return 0;
  const std::uint32_t bits = static_cast<std::uint32_t>(rgb);
  const std::uint32_t red = bits & 0xFFu;
  const std::uint32_t green = (bits >> 8) & 0xFFu;
  const std::uint32_t blue = (bits >> 16) & 0xFFu;
  // Device colours hold blue in the low byte; the alpha byte stays 0 because
  // every DisplayQuad supplies its own.
  const std::uint32_t device = (red << 16) | (green << 8) | blue;
  for (QuadVertex& vertex : quad->vertices) vertex.colour = device;
  return 0;
}
