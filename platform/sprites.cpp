// Sprites: images held in memory as RGBA8, their 2D drawing, and the
// bookkeeping of the GL texture each one becomes when it is first drawn.
#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/internal.h"

using namespace platform_internal;

namespace {

// Deletes the texture after handing on every pending quad that may still show it.
void DropTexture(Sprite& sprite) {
  if (sprite.texture == 0) return;
  FlushStepsShowing(sprite.texture);
  ServicesRecord().backend->deleteTexture(sprite.texture);
  sprite.texture = 0;
}

// Finds a slot for a new sprite; null when the id cannot name one.
Sprite* NewSprite(int id, int& outId) {
  Sprites& store = PlatformRecord().sprites;
  if (!ServicesRecord().base) {
    SetError("the base services are not running");
    return nullptr;
  }
  if (id == AnyId) {
    // Automatic ids step over ids that callers chose themselves: with sprites 1 and 2 already made
    // by explicit id and nextId at 1, the loop stops at 3, hands out 3 and leaves nextId at 4.
    int& nextId = store.nextId;
    while (store.items.count(nextId) != 0 || nextId <= 0) nextId = nextId <= 0 ? 1 : nextId + 1;
    id = nextId++;
  } else if (id <= 0) {
    SetError("sprite id %d is not valid", id);
    return nullptr;
  } else {
    // An explicit id that is already in use replaces its sprite. The free draws pending quads that
    // show the old texture and ends any drawing on it, so the new sprite starts with no ties to
    // the old one.
    FreeSprite(id);
  }
  Sprite* s = nullptr;
  try {
    s = &store.items[id];
  } catch (const std::exception&) {
    SetError("out of memory for sprite %d", id);
    return nullptr;
  }
  *s = Sprite{};
  outId = id;
  return s;
}

// Tries BMP first, and PNG only once its decoder is registered. The cost record is cleared up
// front, so a refused image doesn't report the figures of an earlier one. A decoder that throws
// counts as a refusal, and the partly filled image is dropped.
bool DecodeAny(const std::uint8_t* data, std::size_t length, Image& image) {
  PlatformRecord().sprites.lastDecodeCost = DecodeCostRecord{};
  try {
    if (DecodeBmp(data, length, image)) return true;
    if (ServicesRecord().png && DecodePng(data, length, image)) return true;
  } catch (const std::exception&) {
    image = Image{};
  }
  return false;
}

}  // namespace

namespace platform_internal {

// Runs before the screen closes, while the backend can still delete textures. Pending quads go out
// first because they refer to those textures by name. The pixels stay in memory and are marked
// stale, so a sprite drawn on a later screen is uploaded again.
void ForgetAllTextures() {
  auto& sprites = PlatformRecord().sprites.items;
  FlushQuadBatch();
  for (auto& [id, sprite] : sprites) {
    if (sprite.texture != 0) ServicesRecord().backend->deleteTexture(sprite.texture);
    sprite.texture = 0;
    sprite.textureStale = true;
  }
}

void SetDeviceTextureLimit(int side) {
  // Zero or a negative side puts the default limit back.
  PlatformRecord().sprites.deviceTextureSide = side > 0 ? side : MaxSpriteSide;
}

}  // namespace platform_internal

// Returns the sprite's id, or 0 with the error set. Decoding comes before NewSprite, so a bad
// image leaves a sprite that already has this id untouched.
int CreateSpriteFromImage(int id, const std::uint8_t* image, std::size_t length, int flags) {
  if (image == nullptr || length == 0) {
    SetError("no image bytes");
    return 0;
  }
  Image decoded;
  if (!DecodeAny(image, length, decoded)) {
    // The signature only picks the error message: a PNG without its decoder gets the hint about
    // registering one.
    static constexpr std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const bool png =
        length >= sizeof PngSignature && std::memcmp(image, PngSignature, sizeof PngSignature) == 0;
    if (png && !ServicesRecord().png) {
      SetError(
          "the bytes are a PNG image, and no PNG decoder is registered: call "
          "RegisterPngDecoder after InitRuntimeServices");
    } else {
      SetError("the bytes are no image a registered decoder accepts");
    }
    return 0;
  }
  int newId = 0;
  Sprite* sprite = NewSprite(id, newId);
  if (sprite == nullptr) return 0;
  sprite->width = decoded.width;
  sprite->height = decoded.height;
  sprite->flags = flags;
  sprite->pixels = std::move(decoded.rgba);
  // The image's alpha survives only when the flag asks for it and the image has some. Otherwise it
  // is rebuilt from the colour: 0,0,0 becomes alpha 0, while 1,0,0 becomes 255.
  if (!(flags & SpriteFlagAlpha) || !decoded.hasAlpha) {
    // Without kept alpha, black is the transparent colour.
    std::uint8_t* p = sprite->pixels.data();
    for (std::size_t i = 0, n = sprite->pixels.size(); i < n; i += 4) {
      bool black = p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0;
      p[i + 3] = black ? 0 : 255;
    }
  }
  return newId;
}

int CreateBlankSprite(int id, int width, int height, int flags) {
  if (width <= 0 || height <= 0 || !SpriteSizeAllowed(width, height)) {
    SetError("blank sprite size %d x %d is out of range", width, height);
    return 0;
  }
  int newId = 0;
  Sprite* sprite = NewSprite(id, newId);
  if (sprite == nullptr) return 0;
  sprite->width = width;
  sprite->height = height;
  sprite->flags = flags;
  try {
    // The cast comes first so that the whole product is computed in size_t rather than int.
    sprite->pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
  } catch (const std::exception&) {
    // NewSprite has already put the record in the map; without this, a sprite with a size but no
    // pixels would remain under the id.
    FreeSprite(newId);
    SetError("out of memory for a %d x %d sprite", width, height);
    return 0;
  }
  // Alpha is every fourth byte, so a 2 x 1 sprite gets 255 at bytes 3 and 7 and starts as opaque
  // black.
  for (std::size_t i = 3; i < sprite->pixels.size(); i += 4) sprite->pixels[i] = 255;
  return newId;
}

int GetSpriteWidth(int sprite) {
  const Sprite* s = FindSprite(sprite);
  return s ? s->width : 0;
}

int GetSpriteHeight(int sprite) {
  const Sprite* s = FindSprite(sprite);
  return s ? s->height : 0;
}

int SpriteExists(int sprite) {
  return FindSprite(sprite) ? 1 : 0;
}

// Returns 0 whether or not the sprite existed. The drawing and the last-found record are cleared
// before the erase, since the cached pointer would otherwise outlive its record.
int FreeSprite(int sprite) {
  Sprites& store = PlatformRecord().sprites;
  auto it = store.items.find(sprite);
  if (it == store.items.end()) return 0;
  DropTexture(it->second);
  if (store.drawing.sprite == sprite) store.drawing = SpriteDrawing{};
  if (store.lastFound.id == sprite) store.lastFound = LastFound<Sprite>{};
  store.items.erase(it);
  return 0;
}

// EndDrawing has to come before the next successful begin: starting again clears `changed`, and
// the first sprite's boxes would not be marked for upload. An unknown id leaves the current
// drawing as it was.
int BeginSpriteDrawing(int sprite) {
  SpriteDrawing& drawing = PlatformRecord().sprites.drawing;
  if (FindSprite(sprite) == nullptr) {
    SetError("sprite %d does not exist", sprite);
    return 0;
  }
  drawing.sprite = sprite;
  drawing.changed = false;
  return 1;
}

// Only replacing is offered (DrawBox), so the mode changes nothing.
int SetDrawingMode(int /*mode*/) {
  return 0;
}

int DrawingWidth() {
  SpriteDrawing& drawing = PlatformRecord().sprites.drawing;
  const Sprite* s = FindSprite(drawing.sprite);
  return s ? s->width : 0;
}

int DrawingHeight() {
  SpriteDrawing& drawing = PlatformRecord().sprites.drawing;
  const Sprite* s = FindSprite(drawing.sprite);
  return s ? s->height : 0;
}

int DrawBox(int x, int y, int width, int height, std::uint32_t colour) {
  SpriteDrawing& drawing = PlatformRecord().sprites.drawing;
  Sprite* s = FindSprite(drawing.sprite);
  if (s == nullptr) return 0;
  // Clip in 64 bits so that extreme boxes cannot overflow.
  long long x0 = std::max<long long>(x, 0);
  // For a sprite 10 wide, x = -5 with width 20 gives columns 0 to 10, the end excluded. A negative
  // or zero size leaves an empty range and draws nothing.
  long long y0 = std::max<long long>(y, 0);
  long long x1 = std::min<long long>(static_cast<long long>(x) + width, s->width);
  long long y1 = std::min<long long>(static_cast<long long>(y) + height, s->height);
  if (x0 >= x1 || y0 >= y1) return 0;
  // Red sits in the lowest byte and alpha in the highest: 0xFF0000FF is opaque red.
  std::uint8_t rgba[4] = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                          static_cast<std::uint8_t>(colour >> 16),
                          static_cast<std::uint8_t>(colour >> 24)};
  // Only replacing is offered: every mode the program uses (256) replaces the
  // pixels, and no blended box drawing is ever asked for.
  for (long long row = y0; row < y1; ++row) {
    std::uint8_t* p = s->pixels.data() + (row * s->width + x0) * 4;
    for (long long col = x0; col < x1; ++col, p += 4) std::copy(rgba, rgba + 4, p);
  }
  drawing.changed = true;
  return 0;
}

int EndDrawing() {
  SpriteDrawing& drawing = PlatformRecord().sprites.drawing;
  Sprite* s = FindSprite(drawing.sprite);
  // Boxes change only the pixels in memory. The texture is marked stale once here, however many
  // boxes were drawn, and not at all when every box was clipped away.
  if (s != nullptr && drawing.changed) s->textureStale = true;
  drawing.sprite = 0;
  drawing.changed = false;
  return 0;
}

// The pointer is into the sprite's own storage, so it must not be used after the sprite is freed
// or replaced under the same id.
const std::uint8_t* SpritePixels(int sprite) {
  const Sprite* s = FindSprite(sprite);
  return s ? s->pixels.data() : nullptr;
}
