// The program-wide registry of sprite objects, the making and freeing of
// objects and layers, and the setters that change what the next draw shows.
#include <cstdint>
#include <memory>
#include <new>

#include "sprites/sprites.h"
#include "sprites/state.h"

namespace {

// Sprites of this module keep per-pixel alpha and can become quads.
constexpr int LayerSpriteFlags = SpriteFlagTexture | SpriteFlagAlpha;

constexpr ObjectId TableIdMask = 0xFFFF;

bool IsTableId(ObjectId id) {
  return (id & ~TableIdMask) == 0;
}

void ResetObject(SpriteObject& object) {
  object.id = 0;
  object.layers.items.clear();
  object.layers.cursor = object.layers.items.end();
  object.anchorX = object.anchorY = 0.0f;
  object.width = object.height = 0.0f;
  object.position = Vec3{0.0f, 0.0f, 0.0f};
  for (float& entry : object.matrix.m) entry = 0.0f;
}

}  // namespace

void ResetSprites() {
  CreateSpriteRegistry();
  TheSpriteState().viewRotation = Matrix3{};
  TheSpriteState().viewStraight = false;
  TheSpriteState().viewSet = false;
  TheSpriteState().error = "";
}

const char* SpritesError() {
  return TheSpriteState().error;
}

void CreateSpriteRegistry() {
  SpriteState& registry = TheSpriteState();
  // The old objects are forgotten, not released: their sprite and quad ids
  // may already belong to a platform started since, and the platform
  // releases all of its sprites and quads together when it shuts down.
  registry.objects.clear();
  registry.table.assign(1, nullptr);
  ResetObject(registry.defaultObject);
  registry.defaultObject.matrix.m[0] = 1.0f;
  registry.defaultObject.matrix.m[4] = 1.0f;
  registry.defaultObject.matrix.m[8] = 1.0f;
}

SpriteObject* DefaultSpriteObject() {
  return &TheSpriteState().defaultObject;
}

std::size_t ObjectTableSize() {
  return TheSpriteState().table.size();
}

SpriteObject* ResolveSpriteObject(ObjectId id) {
  SpriteState& registry = TheSpriteState();
  SpriteObject* result = nullptr;
  if (id == -1) {
    result = &registry.defaultObject;
  } else if (!IsTableId(id)) {
    // An address id is used only once it is found among the live objects:
    // one hash lookup, so a freed or made-up address gives null instead of
    // memory that is no object.
    auto found = registry.objects.find(reinterpret_cast<const SpriteObject*>(id));
    if (found != registry.objects.end()) result = found->second.get();
  } else if (static_cast<std::size_t>(id) < registry.table.size()) {
    result = registry.table[static_cast<std::size_t>(id)];
  }
  return result;
}

SpriteObject* CreateSpriteObject(ObjectId id, int width, int height) {
  if (id != AnyId && !IsTableId(id)) return nullptr;
  SpriteState& registry = TheSpriteState();

  SpriteObject* object = nullptr;
  try {
    auto owned = std::make_unique<SpriteObject>();
    object = owned.get();
    registry.objects.emplace(object, std::move(owned));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  ResetObject(*object);

  if (id == AnyId) {
    object->id = reinterpret_cast<ObjectId>(object);
  } else {
    object->id = id;
    const auto slot = static_cast<std::size_t>(id);
    if (registry.table.size() <= slot) {
      try {
        registry.table.resize(slot + 1, nullptr);
      } catch (const std::bad_alloc&) {
        registry.objects.erase(object);
        return nullptr;
      }
    } else if (registry.table[slot] != nullptr) {
      FreeSpriteObject(reinterpret_cast<ObjectId>(registry.table[slot]));
    }
    registry.table[slot] = object;
  }

  const SpriteObject& model = registry.defaultObject;
  object->anchorX = model.anchorX;
  object->anchorY = model.anchorY;
  object->matrix = model.matrix;

  if (width > 0 && height > 0) {
    const int sprite = CreateBlankSprite(AnyId, width, height, LayerSpriteFlags);
    // Without a sprite to draw into, the boxes would land in whatever the
    // platform drew into last; the layer is still added, empty.
    if (sprite != 0 && BeginSpriteDrawing(sprite) == 1) {
      SetDrawingMode(DrawModeReplace);
      const int halfW = DrawingWidth() / 2;
      const int halfH = DrawingHeight() / 2;
      DrawBox(0, 0, halfW, halfH, 0xFFFFFFFFu);          // top-left: white
      DrawBox(halfW, 0, halfW, halfH, 0xFFC06040u);      // top-right: blue
      DrawBox(0, halfH, halfW, halfH, 0xFF404040u);      // bottom-left: dark grey
      DrawBox(halfW, halfH, halfW, halfH, 0xFFC0C0C0u);  // bottom-right: light grey
      EndDrawing();
    }
    AddSpriteLayer(object, sprite);
  }
  return object;
}

SpriteObject* LoadSpriteObject(ObjectId id, const std::uint8_t* image, std::size_t length) {
  SpriteObject* object = CreateSpriteObject(id, -1, -1);
  if (object == nullptr) return nullptr;
  const int sprite =
      image == nullptr ? 0 : CreateSpriteFromImage(AnyId, image, length, LayerSpriteFlags);
  // The layer is added even for an image that did not decode; it then has no
  // quad and every later operation passes over it.
  AddSpriteLayer(object, sprite);
  return object;
}

SpriteLayer* AddSpriteLayer(SpriteObject* object, int sprite) {
  // The address is used only once it is found live, as an address id is:
  // DefaultObject or one of the registry's objects. A freed or made-up
  // address (a small number included) names none.
  SpriteState& registry = TheSpriteState();
  if (object != &registry.defaultObject && !registry.objects.contains(object)) return nullptr;
  SpriteLayer* layer = nullptr;
  try {
    layer = &CursorInsert(object->layers);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  *layer = SpriteLayer{};
  layer->sprite = sprite;
  // Sprite 0 is no sprite (an image that did not decode): asking for its
  // quad would only replace the platform's reason why with "sprite 0 does
  // not exist".
  layer->quad = sprite != 0 ? CreateQuad(AnyId, sprite) : 0;
  layer->quadPtr = QuadRecord(layer->quad);
  layer->spriteWidth = GetSpriteWidth(sprite);
  layer->spriteHeight = GetSpriteHeight(sprite);
  layer->clipW = layer->spriteWidth;
  layer->clipH = layer->spriteHeight;
  layer->color = -1;
  layer->blendSrc = -1;
  layer->blendDst = 0;
  if (CursorCount(object->layers) == 1) {
    object->width = static_cast<float>(layer->spriteWidth);
    object->height = static_cast<float>(layer->spriteHeight);
  }
  return layer;
}

int FreeSpriteObject(ObjectId id) {
  SpriteState& registry = TheSpriteState();
  SpriteObject* object = ResolveSpriteObject(id);
  // DefaultObject belongs to the registry itself and is never freed.
  if (object == nullptr || object == &registry.defaultObject) return 0;
  if (IsTableId(object->id)) {
    const auto slot = static_cast<std::size_t>(object->id);
    if (slot < registry.table.size() && registry.table[slot] == object) {
      registry.table[slot] = nullptr;
    }
  }
  for (SpriteLayer& layer : object->layers.items) {
    if (layer.quad != 0) FreeQuad(layer.quad);
    if (layer.sprite != 0 && SpriteExists(layer.sprite)) FreeSprite(layer.sprite);
  }
  registry.objects.erase(object);
  return 0;
}

int SetLayerClip(ObjectId id, float x, float y, float w, float h, int layer) {
  return SetLayerClipOf(ResolveSpriteObject(id), x, y, w, h, layer);
}

int SetLayerClipOf(SpriteObject* object, float x, float y, float w, float h, int layer) {
  if (object == nullptr) return 0;
  SpriteLayer* target = CursorSelect(object->layers, layer);
  if (target == nullptr) return 0;
  if (x == -1.0f) {
    target->clipX = 0;
    target->clipY = 0;
    target->clipW = target->spriteWidth;
    target->clipH = target->spriteHeight;
  } else {
    target->clipX = RoundHalfEven(x);
    target->clipY = RoundHalfEven(y);
    target->clipW = RoundHalfEven(w);
    target->clipH = RoundHalfEven(h);
  }
  if (target->quadPtr != nullptr) {
    SetQuadClip(target->quadPtr, static_cast<float>(target->clipX),
                static_cast<float>(target->clipY), static_cast<float>(target->clipW),
                static_cast<float>(target->clipH));
  }
  return 0;
}

int SetLayerColor(ObjectId id, std::int64_t colour, int layer) {
  return SetLayerColorOf(ResolveSpriteObject(id), colour, layer);
}

int SetLayerColorOf(SpriteObject* object, std::int64_t colour, int layer) {
  if (object == nullptr) return 0;
  SpriteLayer* target = CursorSelect(object->layers, layer);
  if (target == nullptr) return 0;
  if ((colour & 0xFF000000LL) == 0) colour |= 0xFF000000LL;
  target->color = colour;
  return 0;
}

int SetSpriteObjectSize(ObjectId id, float width, float height) {
  return SetSpriteObjectSizeOf(ResolveSpriteObject(id), width, height);
}

int SetSpriteObjectSizeOf(SpriteObject* object, float width, float height) {
  if (object == nullptr) return 0;
  object->width = width;
  object->height = height == -1.0f ? width : height;
  return 0;
}
