// The registry: ids in their three readings, table growth, making, loading,
// replacing and freeing objects, and the clip, colour and size setters.
#include <cstdint>
#include <vector>

#include "support.h"

namespace {

using Registry = HeadlessSprites;

// The count check is non-fatal, so `front()` runs even after a mismatch; the object needs at least
// one layer. The result is a reference into the layer list, which lets a test call a setter and
// then read the change through the same variable while the layer lives.
const SpriteLayer& OnlyLayer(const SpriteObject* object) {
  EXPECT_EQ(CursorCount(object->layers), 1);
  return object->layers.items.front();
}

TEST_F(Registry, TableGrowsToTheHighestIdCreated) {
  // A fresh table has one slot. Its size follows the highest id plus one, so id 5 brings it to 6.
  EXPECT_EQ(ObjectTableSize(), 1u);
  SpriteObject* five = CreateSpriteObject(5, -1, -1);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->id, 5);
  EXPECT_EQ(ObjectTableSize(), 6u);
  EXPECT_EQ(ResolveSpriteObject(5), five);
  // Growth leaves the slots in between empty, and an empty slot must resolve to null just like an
  // id outside the table.
  for (ObjectId empty : {0, 1, 3, 4}) EXPECT_EQ(ResolveSpriteObject(empty), nullptr) << empty;

  // A lower id fills its slot and leaves the table's size alone.
  SpriteObject* two = CreateSpriteObject(2, -1, -1);
  EXPECT_EQ(ObjectTableSize(), 6u);
  EXPECT_EQ(ResolveSpriteObject(2), two);
  EXPECT_EQ(ResolveSpriteObject(5), five);
  // Its address is an id too.
  EXPECT_EQ(ResolveSpriteObject(reinterpret_cast<ObjectId>(two)), two);
}

TEST_F(Registry, AcceptsTableIdsUpTo65535AndRefusesOthers) {
  SpriteObject* top = CreateSpriteObject(65535, -1, -1);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(ObjectTableSize(), 65536u);
  EXPECT_EQ(ResolveSpriteObject(65535), top);

  // 65536 is one past the last table id, -2 is negative without being the default object's -1, and
  // the last is an address-sized number that names no object.
  for (ObjectId refused : {ObjectId{65536}, ObjectId{-2}, ObjectId{0x12345678}}) {
    EXPECT_EQ(CreateSpriteObject(refused, 16, 16), nullptr) << refused;
    // A null result here can only come from the id: with an accepted id, even undecodable bytes
    // yield an object holding an empty layer.
    EXPECT_EQ(LoadSpriteObject(refused, nullptr, 0), nullptr) << refused;
    EXPECT_EQ(ObjectTableSize(), 65536u) << refused;
  }
}

TEST_F(Registry, AnyIdObjectIsAddressedByItselfWithAPlaceholderLayer) {
  SpriteObject* object = CreateSpriteObject(AnyId, 16, 16);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->id, reinterpret_cast<ObjectId>(object));
  // Table ids end at 0xFFFF. An address above that cannot be mistaken for a slot number, which
  // lets both kinds share one parameter.
  EXPECT_GT(object->id, 0xFFFF);
  EXPECT_EQ(ObjectTableSize(), 1u);
  EXPECT_EQ(ResolveSpriteObject(0), nullptr);
  EXPECT_EQ(ResolveSpriteObject(object->id), object);

  const SpriteLayer& layer = OnlyLayer(object);
  EXPECT_EQ(layer.spriteWidth, 16);
  EXPECT_EQ(layer.spriteHeight, 16);
  EXPECT_EQ(object->width, 16.0f);
  EXPECT_EQ(object->height, 16.0f);
  ASSERT_NE(layer.quadPtr, nullptr);
  // The layer keeps the quad's number and a direct pointer to its record. Both must name the same
  // record, since other tests check the setters' work through the pointer.
  EXPECT_EQ(QuadRecord(layer.quad), layer.quadPtr);

  // Four 8 x 8 quadrants; RGBA as 0xRRGGBBAA.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Rows are split first, then columns: (12, 3) is in the upper right and gives 0x4060C0FF,
      // (3, 12) in the lower left gives 0x404040FF.
      const std::uint32_t expected =
          y < 8 ? (x < 8 ? 0xFFFFFFFF : 0x4060C0FF) : (x < 8 ? 0x404040FF : 0xC0C0C0FF);
      // Fatal on purpose of output size: one wrong quadrant would otherwise report up to 64
      // pixels.
      ASSERT_EQ(PixelAt(layer.sprite, x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(Registry, OddPlaceholderLeavesItsLastColumnAndRowBlack) {
  SpriteObject* object = CreateSpriteObject(AnyId, 5, 3);
  ASSERT_NE(object, nullptr);
  const int sprite = OnlyLayer(object).sprite;
  const std::uint32_t W = 0xFFFFFFFF, B = 0x4060C0FF, D = 0x404040FF, L = 0xC0C0C0FF,
                      K = 0x000000FF;
  // Half sizes are whole numbers: 5 / 2 = 2 and 3 / 2 = 1. The quadrants therefore cover 4 x 2
  // pixels, and column 4 and row 2 stay opaque black.
  const std::uint32_t expected[3][5] = {
      {W, W, B, B, K},
      {D, D, L, L, K},
      {K, K, K, K, K},
  };
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(sprite, x, y), expected[y][x]) << x << "," << y;
  }
}

TEST_F(Registry, NoPlaceholderUnlessBothSidesArePositive) {
  // One positive side is not enough, as 0 x 10 and 10 x -1 show. The object itself is still made,
  // only without a layer and with size 0 x 0.
  const int sizes[][2] = {{0, 10}, {10, -1}, {-1, -1}, {-5, 10}};
  for (const auto& size : sizes) {
    SpriteObject* object = CreateSpriteObject(2, size[0], size[1]);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(CursorCount(object->layers), 0) << size[0] << "x" << size[1];
    EXPECT_EQ(object->width, 0.0f);
    EXPECT_EQ(object->height, 0.0f);
  }
}

TEST_F(Registry, NewObjectsStartFromTheDefaultObject) {
  const SpriteObject* model = DefaultSpriteObject();
  EXPECT_EQ(ResolveSpriteObject(-1), model);
  EXPECT_EQ(model->anchorX, 0.0f);
  EXPECT_EQ(model->anchorY, 0.0f);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  SpriteObject* object = CreateSpriteObject(7, -1, -1);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(model->matrix.m[i], identity[i]) << i;
    EXPECT_EQ(object->matrix.m[i], identity[i]) << i;
  }
  EXPECT_EQ(object->position.x, 0.0f);
  EXPECT_EQ(object->position.z, 0.0f);

  // The default's size is its own; it is not passed on.
  SetSpriteObjectSize(-1, 10.0f, 10.0f);
  EXPECT_EQ(model->width, 10.0f);
  // Made after the default was resized, so a size copied from it would show up here as 10.
  SpriteObject* later = CreateSpriteObject(8, -1, -1);
  EXPECT_EQ(later->width, 0.0f);
  EXPECT_EQ(later->height, 0.0f);
  EXPECT_EQ(object->width, 0.0f);
}

TEST_F(Registry, RecreatingAnIdFreesTheOldObject) {
  SpriteObject* old = CreateSpriteObject(0, 16, 16);
  ASSERT_NE(old, nullptr);
  // Sprite and quad numbers are copied out first, because the layer holding them goes away with
  // the old object. After the second create, `old` serves only as an address to compare.
  const int oldSprite = OnlyLayer(old).sprite;
  const int oldQuad = OnlyLayer(old).quad;
  ASSERT_TRUE(SpriteExists(oldSprite));
  ASSERT_NE(QuadRecord(oldQuad), nullptr);

  SpriteObject* fresh = CreateSpriteObject(0, -1, -1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  EXPECT_EQ(ResolveSpriteObject(0), fresh);
  EXPECT_FALSE(SpriteExists(oldSprite));
  EXPECT_EQ(QuadRecord(oldQuad), nullptr);
  EXPECT_EQ(ObjectTableSize(), 1u);
}

TEST_F(Registry, FreeingReleasesEveryLayerAndTheSlot) {
  SpriteObject* object = CreateSpriteObject(3, 8, 8);
  AddSpriteLayer(object, MakeSprite(4, 4));
  // The numbers must outlive the layers: once the object is freed its list can no longer be read,
  // yet each sprite and quad still has to be looked up.
  std::vector<int> sprites, quads;
  for (const SpriteLayer& layer : object->layers.items) {
    sprites.push_back(layer.sprite);
    quads.push_back(layer.quad);
  }
  // The object has table id 3 but is freed by its address, which must clear slot 3 as well. The
  // table does not shrink and keeps its 4 slots.
  EXPECT_EQ(FreeSpriteObject(reinterpret_cast<ObjectId>(object)), 0);
  EXPECT_EQ(ResolveSpriteObject(3), nullptr);
  EXPECT_EQ(ObjectTableSize(), 4u);
  for (int sprite : sprites) EXPECT_FALSE(SpriteExists(sprite)) << sprite;
  for (int quad : quads) EXPECT_EQ(QuadRecord(quad), nullptr) << quad;

  // An AnyId object is freed by its address.
  SpriteObject* loose = CreateSpriteObject(AnyId, 4, 4);
  const ObjectId address = loose->id;
  const int sprite = OnlyLayer(loose).sprite;
  FreeSpriteObject(address);
  EXPECT_FALSE(SpriteExists(sprite));

  // The default object belongs to the registry.
  FreeSpriteObject(-1);
  // Freeing the default neither removes it nor spoils its contents; the identity matrix is still
  // in place.
  EXPECT_EQ(ResolveSpriteObject(-1), DefaultSpriteObject());
  EXPECT_EQ(DefaultSpriteObject()->matrix.m[0], 1.0f);
  // and takes layers like any live object.
  EXPECT_NE(AddSpriteLayer(DefaultSpriteObject(), MakeSprite(2, 2)), nullptr);
  EXPECT_EQ(CursorCount(DefaultSpriteObject()->layers), 1);
}

TEST_F(Registry, LoadGivesOneLayerFromTheImage) {
  const std::vector<std::uint8_t> png = RgbaPng(280, 144, PatternPixels(280, 144));
  SpriteObject* object = LoadSpriteObject(0, png.data(), png.size());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(ResolveSpriteObject(0), object);
  const SpriteLayer& layer = OnlyLayer(object);
  EXPECT_EQ(layer.spriteWidth, 280);
  EXPECT_EQ(layer.spriteHeight, 144);
  EXPECT_EQ(layer.clipX, 0);
  EXPECT_EQ(layer.clipY, 0);
  EXPECT_EQ(layer.clipW, 280);
  EXPECT_EQ(layer.clipH, 144);
  EXPECT_EQ(layer.color, -1);
  EXPECT_EQ(layer.blendSrc, -1);
  EXPECT_EQ(layer.blendDst, 0);
  EXPECT_EQ(layer.nineSlice, 0);
  // Or-ing the four margins gives 0 only if each one is 0.
  EXPECT_EQ(layer.marginTop | layer.marginRight | layer.marginBottom | layer.marginLeft, 0);
  ASSERT_NE(layer.quadPtr, nullptr);
  // From PatternPixels at x = 3, y = 2: red 3 * 7 = 21, green 2 * 11 = 22, blue 3 * 2 + 3 = 9,
  // alpha 255.
  EXPECT_EQ(PixelAt(layer.sprite, 3, 2), (21u << 24) | (22u << 16) | (9u << 8) | 255u);
  EXPECT_EQ(object->width, 280.0f);
  EXPECT_EQ(object->height, 144.0f);

  // A second layer goes after the first and leaves the size alone.
  SpriteLayer* second = AddSpriteLayer(object, MakeSprite(70, 70));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(&object->layers.items.back(), second);
  EXPECT_EQ(second->clipW, 70);
  EXPECT_EQ(object->width, 280.0f);
  EXPECT_EQ(object->height, 144.0f);
}

TEST_F(Registry, UndecodableImageGivesAnEmptyLayerThatEveryOperationPasses) {
  const std::vector<std::uint8_t> png = RgbaPng(8, 8, PatternPixels(8, 8));
  const std::vector<std::uint8_t> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'};
  // Half of a valid file still begins with a proper PNG signature, so this fails later in the
  // decode than the garbage does.
  const std::vector<std::uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
  for (const auto* bytes : {&garbage, &truncated}) {
    CreateSpriteRegistry();
    SpriteObject* object = LoadSpriteObject(4, bytes->data(), bytes->size());
    ASSERT_NE(object, nullptr);
    const SpriteLayer& layer = OnlyLayer(object);
    // A failed decode is told by the layer's zeros and null quad pointer, not by a null object.
    // Code that walks the layers has to expect this state.
    EXPECT_EQ(layer.sprite, 0);
    EXPECT_EQ(layer.quad, 0);
    EXPECT_EQ(layer.quadPtr, nullptr);
    EXPECT_EQ(layer.clipW | layer.clipH, 0);
    EXPECT_EQ(object->width, 0.0f);

    EXPECT_EQ(SetLayerClip(4, 1.0f, 2.0f, 3.0f, 4.0f, 0), 0);
    EXPECT_EQ(layer.clipW, 3);  // the layer takes it; only the quad write is passed over
    EXPECT_EQ(SetLayerColor(4, 0x123456, 0), 0);
    SetSpriteObjectSize(4, 70.0f, -1.0f);
    // The object now measures 70 x 70, so the missing quad, not a zero size, is what keeps the
    // draw empty.
    EXPECT_TRUE(Draw(4, 10.0f, 20.0f).empty());

    // Read after the clip, colour, size and draw calls, so none of them may overwrite the message
    // the load left behind.
    EXPECT_STREQ(PlatformError(), "the bytes are no image a registered decoder accepts")
        << "the decode's reason, not one of a quad asked for no sprite";

    // The program goes on: another object still draws.
    CreateSpriteObject(5, 8, 8);
    EXPECT_EQ(Draw(5, 0.0f, 0.0f).size(), 1u);
    // Freeing has to cope with a layer whose sprite and quad are both 0.
    FreeSpriteObject(4);
  }
}

TEST_F(Registry, IdsNamingNoObjectDoNothing) {
  SpriteObject* kept = CreateSpriteObject(2, 16, 16);
  const SpriteLayer& layer = OnlyLayer(kept);
  // With only id 2 made the table has 3 slots: 0 and 1 are empty ones inside it, 3 is the first
  // past its end, and the others lie far beyond it but within the permitted range.
  const ObjectId nothing[] = {0, 1, 3, 1000, 65535};
  for (ObjectId id : nothing) {
    EXPECT_EQ(ResolveSpriteObject(id), nullptr) << id;
    // The setters and the free return 0 whether or not they found an object, so the result proves
    // little; the checks after the loop show that nothing changed.
    EXPECT_EQ(SetLayerClip(id, 1.0f, 1.0f, 1.0f, 1.0f, 0), 0);
    EXPECT_EQ(SetLayerColor(id, 0x00FF00, 0), 0);
    EXPECT_EQ(SetSpriteObjectSize(id, 3.0f, 3.0f), 0);
    EXPECT_EQ(FreeSpriteObject(id), 0);
    EXPECT_TRUE(Draw(id, 1.0f, 1.0f).empty()) << id;
  }
  // Looking up or setting an unused id must not grow the table; only creating does.
  EXPECT_EQ(ObjectTableSize(), 3u);
  EXPECT_EQ(ResolveSpriteObject(2), kept);
  EXPECT_EQ(layer.clipW, 16);
  EXPECT_EQ(layer.color, -1);
  EXPECT_EQ(kept->width, 16.0f);
  EXPECT_TRUE(SpriteExists(layer.sprite));
  EXPECT_EQ(AddSpriteLayer(nullptr, MakeSprite(2, 2)), nullptr);
}

TEST_F(Registry, AddressesNamingNoLiveObjectDoNothing) {
  SpriteObject* freed = CreateSpriteObject(AnyId, 8, 8);
  // Made while the first object is still alive, so the two addresses differ and the stale id
  // cannot come to name this one.
  SpriteObject* kept = CreateSpriteObject(AnyId, 16, 16);
  const SpriteLayer& layer = OnlyLayer(kept);
  const ObjectId stale = freed->id;
  FreeSpriteObject(stale);
  int local = 0;
  const ObjectId nothing[] = {
      stale,                                         // freed
      kept->id + 8,                                  // inside a live object
      kept->id + 1,                                  // and not even aligned
      reinterpret_cast<ObjectId>(&local),            // not on the heap at all
      reinterpret_cast<ObjectId>(&layer),            // a layer, not an object
      0x10000,                                       // the first id past the table
      -2,                                            // negative, not DefaultObject
      static_cast<ObjectId>(0xDEADBEEFDEADBEEFull),  // made up
  };
  for (ObjectId id : nothing) {
    SCOPED_TRACE(testing::Message() << std::hex << id);
    // The made-up and misaligned values rule out reading memory at the address to see what is
    // there; an id has to be matched against the live objects first.
    EXPECT_EQ(ResolveSpriteObject(id), nullptr);
    EXPECT_EQ(SetLayerClip(id, 1.0f, 1.0f, 1.0f, 1.0f, 0), 0);
    EXPECT_EQ(SetLayerColor(id, 0x00FF00, 0), 0);
    EXPECT_EQ(SetSpriteObjectSize(id, 3.0f, 3.0f), 0);
    EXPECT_EQ(FreeSpriteObject(id), 0);
    EXPECT_TRUE(Draw(id, 1.0f, 1.0f).empty());
    // A refused layer leaves the sprite with the caller: it is not freed along the way.
    const int sprite = MakeSprite(2, 2);
    EXPECT_EQ(AddSpriteLayer(reinterpret_cast<SpriteObject*>(id), sprite), nullptr);
    EXPECT_TRUE(SpriteExists(sprite));
  }
  EXPECT_EQ(ResolveSpriteObject(kept->id), kept);
  EXPECT_EQ(layer.clipW, 16);
  EXPECT_EQ(layer.color, -1);
  EXPECT_EQ(kept->width, 16.0f);
  // The setters move the layer cursor, so a cursor still on the first layer shows that no refused
  // call reached this object.
  EXPECT_EQ(kept->layers.cursor, kept->layers.items.begin());
  EXPECT_EQ(CursorCount(kept->layers), 1);
  EXPECT_TRUE(SpriteExists(layer.sprite));
  EXPECT_EQ(Draw(kept->id, 0.0f, 0.0f).size(), 1u);
}

TEST_F(Registry, FreshRegistryForgetsEveryObject) {
  SpriteObject* numbered = CreateSpriteObject(9, 4, 4);
  (void)numbered;
  // Changes the default object so that the check below can tell a newly made default from a kept
  // one.
  DefaultSpriteObject()->anchorX = 0.5f;
  CreateSpriteRegistry();
  EXPECT_EQ(ObjectTableSize(), 1u);
  EXPECT_EQ(ResolveSpriteObject(9), nullptr);
  EXPECT_EQ(DefaultSpriteObject()->anchorX, 0.0f);
  EXPECT_EQ(CreateSpriteObject(9, -1, -1)->id, 9);
}

TEST_F(Registry, ClipRoundsHalvesToEvenAndReachesTheQuad) {
  SpriteObject* object = CreateSpriteObject(1, 280, 144);
  const SpriteLayer& layer = OnlyLayer(object);
  // The four arguments as passed, then the whole-number clip expected in the layer as x, y, w, h.
  struct Case {
    float x, y, w, h;
    std::int32_t clip[4];
  } cases[] = {
      {2.5f, 3.5f, 70.4f, 69.6f, {2, 4, 70, 70}},
      {70.0f, 0.0f, 70.0f, 70.0f, {70, 0, 70, 70}},
      {-0.5f, -1.5f, 0.5f, -70.0f, {0, -2, 0, -70}},
      {-1.0f, 5.0f, 6.0f, 7.0f, {0, 0, 280, 144}},  // x -1.0: the whole sprite
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetLayerClip(1, c.x, c.y, c.w, c.h, 0), 0);
    const std::int32_t got[4] = {layer.clipX, layer.clipY, layer.clipW, layer.clipH};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], c.clip[i]) << c.x << " field " << i;
    // 2.5 goes down to 2 and 3.5 up to 4, both to the even neighbour; likewise -0.5 gives 0 and
    // -1.5 gives -2. Only an x of exactly -1.0 selects the whole sprite, and the other arguments
    // are then ignored.
    const TexturedQuad& quad = *layer.quadPtr;
    EXPECT_EQ(quad.displayWidth, c.clip[2]);
    EXPECT_EQ(quad.displayHeight, c.clip[3]);
    // Texture coordinates are clip edges divided by the sprite's 280 x 144. In the first case the
    // left edge is 2 / 280 and the bottom edge (4 + 70) / 144; the negative height gives (-2 - 70)
    // / 144 = -0.5.
    EXPECT_FLOAT_EQ(quad.vertices[0].u, c.clip[0] / 280.0f);
    EXPECT_FLOAT_EQ(quad.vertices[3].v, (c.clip[1] + c.clip[3]) / 144.0f);
  }
}

TEST_F(Registry, ColourGetsAnOpaqueAlphaByteWhenItHasNone) {
  SpriteObject* object = CreateSpriteObject(1, 4, 4);
  const SpriteLayer& layer = OnlyLayer(object);
  // Alpha is bits 24 to 31 of a 64-bit value, and only a zero there is replaced by 0xFF. Passing 0
  // thus means opaque black, and a fully transparent colour cannot be set this way.
  const std::int64_t cases[][2] = {
      {0xFFFFFF, 0xFFFFFFFF},
      {0x0, 0xFF000000},
      {0x12345678, 0x12345678},    // alpha byte set: unchanged
      {0x700001234, 0x7FF001234},  // upper bits kept, alpha added
      {-1, -1},
      {static_cast<std::int64_t>(0x8000000000ABCDEFull),
       static_cast<std::int64_t>(0x80000000FFABCDEFull)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetLayerColor(1, c[0], 0), 0);
    EXPECT_EQ(layer.color, c[1]) << std::hex << c[0];
  }
}

TEST_F(Registry, SetterWithALayerIndexOutOfRangeChangesNothing) {
  SpriteObject* object = CreateSpriteObject(1, 16, 16);
  const SpriteLayer& layer = OnlyLayer(object);
  // Gives the layer a known colour, so that a stray write of 0xABCDEF in the loop would be seen.
  SetLayerColor(1, 0x123456, 0);
  // The object has a single layer, index 0. Index -1 is out of range too and does not mean the
  // last layer.
  for (int index : {1, 2, -1}) {
    SetLayerClip(1, 1.0f, 2.0f, 3.0f, 4.0f, index);
    SetLayerColor(1, 0xABCDEF, index);
    EXPECT_EQ(layer.clipX, 0) << index;
    EXPECT_EQ(layer.clipW, 16) << index;
    EXPECT_EQ(layer.quadPtr->displayWidth, 16) << index;
    EXPECT_EQ(layer.color, 0xFF123456) << index;
  }
  // The cursor is left on no layer, so the next layer goes to the front.
  SpriteLayer* added = AddSpriteLayer(object, MakeSprite(2, 2));
  EXPECT_EQ(&object->layers.items.front(), added);
}

TEST_F(Registry, SizeTakesHeightMinusOneAsTheWidth) {
  CreateSpriteObject(1, 16, 16);
  // Resolved once: the setter changes the object in place, so the pointer stays good for every
  // case.
  const SpriteObject* object = ResolveSpriteObject(1);
  // Only a height of exactly -1 is replaced; -2 is stored as given. A width of -1 has no special
  // meaning, so in the last case the height copies it and ends at -1 again.
  const float cases[][4] = {
      {70.0f, -1.0f, 70.0f, 70.0f},
      {70.0f, -2.0f, 70.0f, -2.0f},
      {0.0f, 5.5f, 0.0f, 5.5f},
      {-1.0f, -1.0f, -1.0f, -1.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetSpriteObjectSize(1, c[0], c[1]), 0);
    EXPECT_EQ(object->width, c[2]);
    EXPECT_EQ(object->height, c[3]);
  }
}

}  // namespace
