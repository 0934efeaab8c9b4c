// The texture list: loading by name, binding with blend modes and stages, lightmaps, and render
// targets around a device reset.
#include <cstring>

#include "engine/ostrel/OstrelVideo.h"
#include "tests/engine/core/ImageFiles.h"
#include "platform/os/SysUtils.h"
#include "tests/engine/core/TextureFixture.h"
#include "tests/platform/video/VideoTestKit.h"

namespace zelvo::test {
namespace {

using namespace gpu;

// A 2x2 image file of one colour (0xAARRGGBB) in the format its extension names.
std::string ImageFile(const std::string& Extension, uint32_t Colour) {
  // Bytes in R, G, B, A order from the 0xAARRGGBB colour: 0xFFFF0000 gives FF 00 00 FF.
  const uint8_t rgba[4] = {uint8_t(Colour >> 16), uint8_t(Colour >> 8), uint8_t(Colour), uint8_t(Colour >> 24)};
  std::vector<uint8_t> pixels;
  // Four copies, one per texel of the 2 x 2 image.
  for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), rgba, rgba + 4);
  std::string out;
  // An extension not handled here gives an empty string.
  if (Extension == ".png") out = PngFile(2, 2, pixels);
  if (Extension == ".bmp" || Extension == ".dib") stbi_write_bmp_to_func(Append, &out, 2, 2, 4, pixels.data());
  if (Extension == ".tga") stbi_write_tga_to_func(Append, &out, 2, 2, 4, pixels.data());
  // Quality 100 keeps the colour close, though JPEG stays lossy.
  if (Extension == ".jpg") stbi_write_jpg_to_func(Append, &out, 2, 2, 4, pixels.data(), 100);
  if (Extension == ".dds") {
    // One DXT1 block of the colour's 565 form.
    const uint16_t c = uint16_t((rgba[0] >> 3) << 11 | (rgba[1] >> 2) << 5 | rgba[2] >> 3);
    uint32_t header[32] = {0x20534444, 124, 0x1007, 2, 2, 0, 0, 0};
    header[19] = 32;
    header[20] = 0x4;
    header[21] = 0x31545844;
    out.assign(reinterpret_cast<const char*>(header), sizeof header);
    // Both end colours are c and every 2-bit index is 0, which in DXT1 selects the first end
    // colour for all 16 texels.
    const uint8_t block[8] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 8), 0, 0, 0, 0};
    out.append(reinterpret_cast<const char*>(block), 8);
  }
  return out;
}

using TextureList = TTextureTest;

// Each name uses a backslash while the file is written under a slash, yet the file is found, and
// the texture keeps the name as asked.
TEST_F(TextureList, ImageFilesOfEveryListedFormatLoadAsStaticTextures) {
  for (const char* ext : {".jpg", ".bmp", ".dib", ".png", ".tga", ".dds"}) {
    const std::string name = std::string("Textures\\Red") + ext;
    Folder.Write(std::string("Textures/Red") + ext, ImageFile(ext, 0xFFFF0000));
    const int index = Textures->LoadTexture(name);
    // Each new file becomes the last entry.
    ASSERT_EQ(index, Textures->Count() - 1) << ext;
    auto* t = Entry<TZelvo3D_StaticTexture>(index);
    ASSERT_TRUE(t && t->Loaded && t->Texture) << ext;
    EXPECT_EQ(t->GetName(), name);
    const uint32_t texel = Texels(t->Texture)[0];
    // Red within 8 of 255 allows for lossy JPEG and the 565 DXT1 colour.
    EXPECT_NEAR(int(texel >> 16 & 255), 255, 8) << ext;
    // The mask takes green and blue together, so green must read 0 and blue at most 8.
    EXPECT_NEAR(int(texel & 0xFFFF), 0, 8) << ext;
    EXPECT_TRUE(Logged("DEBUG> Texture loaded " + name)) << ext;
  }
}

// Names compare without regard to letter case, so the second load returns the first entry without
// reading the file again or adding one.
TEST_F(TextureList, AFileIsFoundByNameWhateverItsLetterCaseAndReadOnce) {
  Folder.Write("Textures/Stone.png", ImageFile(".png", 0xFF808080));
  const int first = Textures->LoadTexture("Textures\\Stone.png");
  ASSERT_EQ(first, 0);
  EXPECT_EQ(Textures->LoadTexture("TEXTURES\\stone.PNG"), first);
  EXPECT_EQ(Textures->IndexOfName("textures\\STONE.png"), first);
  EXPECT_EQ(Textures->Count(), 1);
  EXPECT_EQ(Textures->IndexOfName("Textures\\Other.png"), -1);
}

// IndexOfName looks at the name each entry holds now, ignoring case, and returns the first match
// in list order.
TEST_F(TextureList, AnEntryIsFoundByItsNewNameOnlyAndTheFirstOfANameWins) {
  const int A = Textures->Add(0), B = Textures->Add(2), C = Textures->Add(0);
  Textures->Textures[size_t(A)]->SetName("Mirror");
  Textures->Textures[size_t(B)]->SetName("mirror");
  Textures->Textures[size_t(C)]->SetName("Glass");
  EXPECT_EQ(Textures->IndexOfName("MIRROR"), A);
  Textures->Textures[size_t(A)]->SetName("Window");
  // Renaming A frees "Mirror" for B.
  EXPECT_EQ(Textures->IndexOfName("Mirror"), B);
  EXPECT_EQ(Textures->IndexOfName("window"), A);
  Textures->Textures[size_t(C)]->SetName("MIRROR");  // a letter case change and a later entry
  // C now matches too, but B comes first.
  EXPECT_EQ(Textures->IndexOfName("Mirror"), B);
  Textures->Textures[size_t(B)]->SetName("");
  // B's empty name leaves C as the only match.
  EXPECT_EQ(Textures->IndexOfName("mirror"), C);
  EXPECT_EQ(Textures->IndexOfName("Glass"), -1);
  // An empty name matches B, the first entry whose name is empty.
  EXPECT_EQ(Textures->IndexOfName(""), B);
  // A render target of a name a map asks for is that entry, not a new file.
  Textures->Textures[size_t(B)]->SetName("Stone.png");
  // LoadTexture looks names up first, so the render target named Stone.png is returned and no file
  // is read.
  EXPECT_EQ(Textures->LoadTexture("stone.PNG"), B);
}

// None of these names adds an entry: an empty name returns -1 without logging, a missing file or a
// folder logs an error line with the full path, and a non-image extension logs an unsupported
// format.
TEST_F(TextureList, NamesThatGiveNoTextureAddNothing) {
  Folder.Write("Textures/Notes.txt", "text");
  // The logged path is the folder with "/" and then the name as given, backslash included.
  const std::string base = Folder.Path + "/";
  const struct {
    const char* Name;
    std::string Line;
  } cases[] = {
      {"", ""},
      {"Textures\\Missing.png", "LOG> Error loading texture " + base + "Textures\\Missing.png, No such file or directory"},
      {"Textures\\Notes.txt", "LOG> Unable to load texture " + base + "Textures\\Notes.txt, unsupported file format!"},
      {"Textures", "LOG> Error loading texture " + base + "Textures, No such file or directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Textures->LoadTexture(c.Name), -1) << c.Name;
    if (!c.Line.empty()) {
      EXPECT_TRUE(Logged(c.Line)) << c.Line;
    }
  }
  EXPECT_EQ(Textures->Count(), 0);
}

// An image whose header declares more than the file holds still gets an entry, left unloaded, and
// an ERROR line naming the file.
TEST_F(TextureList, AnImageHeaderThatDeclaresMoreThanItsFileHoldsIsAnErrorNamingTheFile) {
  // 4096 x 4096 of 24 bits: a BMP's 54 bytes and a TGA's 18 of header, and not one pixel.
  std::string bmp(54, '\0'), tga(18, '\0');
  // Each pair is an offset and the byte written there; all other header bytes stay zero.
  const uint8_t bmpHeader[][2] = {{0, 'B'}, {1, 'M'}, {10, 54}, {14, 40}, {19, 0x10}, {23, 0x10}, {26, 1}, {28, 24}};
  for (const auto& b : bmpHeader) bmp[b[0]] = char(b[1]);
  const uint8_t tgaHeader[][2] = {{2, 2}, {13, 0x10}, {15, 0x10}, {16, 24}};
  for (const auto& b : tgaHeader) tga[b[0]] = char(b[1]);
  // 16 x 16 run-length coded, of three runs of 64 pixels: a copy cut short.
  std::string cutTga(18, '\0');
  cutTga[2] = 10;
  cutTga[12] = cutTga[14] = 16;
  cutTga[16] = 24;
  for (int run = 0; run < 3; ++run) cutTga += std::string("\xBF\x20\x40\x60", 4);
  // A PNG's header, then a text chunk that declares 1 GiB and holds 16 bytes.
  const std::string png = ImageFile(".png", 0xFF00FF00).substr(0, 33) + std::string("\x40\0\0\0tEXt", 8) +
                          std::string(16, 'a');
  // The PNG's first 33 bytes are its 8-byte signature and the 25-byte IHDR chunk (length, type, 13
  // data bytes, CRC); the chunk after it declares 0x40000000 = 1073741824 bytes, which with 4 of
  // CRC need 1073741828 where 16 remain.
  const struct {
    const char* Name;
    std::string File, Line;
  } cases[] = {
      {"Textures\\Huge.bmp", bmp, "ERROR> Image file Textures\\Huge.bmp: 4096 x 4096 pixels need 50331702 bytes, the "
                                  "file holds 54"},
      {"Textures\\Huge.tga", tga, "ERROR> Image file Textures\\Huge.tga: 4096 x 4096 pixels need 50331666 bytes, the "
                                  "file holds 18"},
      {"Textures\\Cut.tga", cutTga,
       "ERROR> Image file Textures\\Cut.tga: 16 x 16 pixels, the run-length packets end after 192"},
      {"Textures\\Text.png", png,
       "ERROR> Image file Textures\\Text.png: the file ends inside chunk tEXt: its 1073741824 bytes and CRC need "
       "1073741828, 16 are left"},
  };
  // 4096 x 4096 x 3 = 50331648 bytes of pixels, plus the 54- or 18-byte header, give 50331702 and
  // 50331666.
  for (const auto& c : cases) {
    std::string path = c.Name;
    // Index 8 is the backslash after "Textures"; the file itself is written under the slash path.
    path[8] = '/';
    Folder.Write(path, c.File);
    const int index = Textures->LoadTexture(c.Name);
    ASSERT_GE(index, 0) << c.Name;
    EXPECT_FALSE(Entry<TZelvo3D_StaticTexture>(index)->Loaded) << c.Name;
    EXPECT_TRUE(Logged(c.Line)) << c.Line;
  }
}

// Corrupt files also keep an unloaded entry, logging the decoder's reason as an ERROR line and an
// "Unable to load" debug line; the message for an unknown file is the same whatever its extension.
TEST_F(TextureList, ACorruptImageIsAnErrorNamingTheFileAndWhy) {
  std::string png = ImageFile(".png", 0xFF00FF00), jpg = ImageFile(".jpg", 0xFF00FF00);
  // That CRC begins at byte 29: 8 of signature, 4 of length, 4 of type and 13 of data.
  png[29] ^= 1;  // the header chunk's CRC
  const struct {
    const char* Name;
    std::string File, Line;
  } cases[] = {
      {"Bad.png", png, "ERROR> Image file Bad.png: IHDR: CRC error"},
      // Its end marker and its last byte of coded data cut off.
      {"Short.jpg", jpg.substr(0, jpg.size() - 3), "ERROR> Image file Short.jpg: the file ends before its image"},
      {"Notes.tga", "plain text", "ERROR> Image file Notes.tga: not a JPEG, PNG, BMP, TGA or DDS file"},
  };
  for (const auto& c : cases) {
    Folder.Write(c.Name, c.File);
    const int index = Textures->LoadTexture(c.Name);
    ASSERT_GE(index, 0) << c.Name;
    EXPECT_FALSE(Entry<TZelvo3D_StaticTexture>(index)->Loaded) << c.Name;
    EXPECT_TRUE(Logged(c.Line)) << c.Line;
    EXPECT_TRUE(Logged(std::string("DEBUG> Unable to load texture ") + c.Name)) << c.Name;
  }
}

// The extension, whatever its letter case, chooses the kind: 0 for an image, 1 for ".ztx", 2 for
// ".rtx" and 3 for video. The video entries stay unloaded because "[Global]" is no video, while
// the ".rtx" entry loads from the same text.
TEST_F(TextureList, EachExtensionChoosesItsKind) {
  const struct {
    const char* File;
    int Kind;
    bool Loaded;
  } cases[] = {
      {"a.PNG", 0, true}, {"b.ztx", 1, true}, {"c.rtx", 2, true}, {"d.avi", 3, false}, {"e.MPG", 3, false},
  };
  for (const auto& c : cases) {
    // Only the image kind needs real pixels; the rest get a bare Global section.
    Folder.Write(c.File, c.Kind == 0 ? ImageFile(".png", 0xFFFFFFFF) : std::string("[Global]\n"));
    const int index = Textures->LoadTexture(c.File);
    ASSERT_GE(index, 0) << c.File;
    EXPECT_EQ(Textures->Textures[size_t(index)]->Kind, c.Kind) << c.File;
    EXPECT_EQ(Textures->Textures[size_t(index)]->Loaded, c.Loaded) << c.File;
  }
}

// A file that does not decode keeps its entry and name, so loading the name again returns it
// without a second read, and each log line appears once.
TEST_F(TextureList, AnUnreadableImageKeepsItsEntryAndNameAndIsReadOnceUntilTheListIsCleared) {
  Folder.Write("Broken.jpg", "not a picture");
  Folder.Write("Good.png", ImageFile(".png", 0xFF00FF00));
  const int good = Textures->LoadTexture("Good.png");
  const int broken = Textures->LoadTexture("Broken.jpg");
  EXPECT_EQ(broken, 1);
  EXPECT_FALSE(Textures->Textures[1]->Loaded);
  EXPECT_EQ(Textures->Textures[1]->GetName(), "Broken.jpg");
  EXPECT_EQ(Textures->LoadTexture("BROKEN.jpg"), broken);
  EXPECT_EQ(Textures->Count(), 2);
  EXPECT_EQ(Times("DEBUG> Unable to load texture Broken.jpg"), 1);
  EXPECT_EQ(Times("ERROR> Image file Broken.jpg: not a JPEG, PNG, BMP, TGA or DDS file"), 1);
  // Binding it unbinds what was bound before, as a missing file does.
  Textures->SetTexture(good);
  ASSERT_NE(Device().GetTexture(0), nullptr);
  // Binding the unloaded entry empties stage 0 yet records its index as current.
  Textures->SetTexture(broken);
  EXPECT_EQ(Device().GetTexture(0), nullptr);
  EXPECT_EQ(Textures->GetCurrentIndex(), broken);
  // Once the list is cleared the file is read again, and loads when mended.
  Textures->Clear();
  Folder.Write("Broken.jpg", ImageFile(".jpg", 0xFF00FF00));
  const int mended = Textures->LoadTexture("Broken.jpg");
  ASSERT_EQ(mended, 0);
  EXPECT_TRUE(Textures->Textures[0]->Loaded);
}

// A JPEG whose coded data is damaged still decodes, so the entry is loaded, and the decoder's
// complaint is logged once, prefixed with the file name.
TEST_F(TextureList, AJpegOfCorruptDataLoadsWithAnErrorLineNamingTheFile) {
  // 64 x 64 of noise, a stretch of its coded data overwritten with bytes that make no marker.
  std::vector<uint8_t> rgb(64 * 64 * 3);
  // Noise bytes derived from the index, so the coded data runs long enough for the overwrite
  // below.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 2654435761u >> 24);
  std::string jpg;
  stbi_write_jpg_to_func(Append, &jpg, 64, 64, 3, rgb.data(), 90);
  // FF DA is the JPEG start-of-scan marker; the overwrite lands past it, inside the coded data.
  const size_t data = jpg.find("\xFF\xDA") + 2 + 12;
  std::fill(jpg.begin() + long(data + 400), jpg.begin() + long(data + 800), '\x55');
  Folder.Write("Textures/Garbled.jpg", jpg);
  const int index = Textures->LoadTexture("Textures\\Garbled.jpg");
  ASSERT_GE(index, 0);
  EXPECT_TRUE(Textures->Textures[size_t(index)]->Loaded);
  int lines = 0;
  for (const std::string& line : LogForm.Lines())
    lines += line.rfind("ERROR> Image file Textures\\Garbled.jpg, shown as decoded: Corrupt JPEG data: ", 0) == 0;
  EXPECT_EQ(lines, 1);
}

// An ".avi" that is no video and one with no frames each become an unloaded entry added once: the
// second load returns the first index, and binding it leaves stage 0 empty.
TEST_F(TextureList, AVideoThatCannotBeOpenedIsAddedOnce) {
  Folder.Write("Clip.avi", "no video");
  // Its lists and no frame.
  ASSERT_TRUE(video::test::WriteVideo(Folder.Path + "/Lists.avi", video::test::TVideoKind::AviMpeg4, 16, 16, {}));
  for (const std::string Name : {"Clip.avi", "Lists.avi"}) {
    const int Index = Textures->LoadTexture(Name);
    EXPECT_EQ(Textures->LoadTexture(Name), Index);
    EXPECT_TRUE(Logged("DEBUG> Unable to load video texture " + Name));
    auto* Clip = Entry<TZelvo3D_VideoTexture>(Index);
    ASSERT_TRUE(Clip);
    EXPECT_FALSE(Clip->Loaded || Clip->Video->Opened) << Name;
    Textures->SetTexture(Index);
    EXPECT_EQ(Device().GetTexture(0), nullptr);
    Textures->SetTexture(-1);
  }
  EXPECT_EQ(Textures->Count(), 2);
}

// A playable video becomes a component of the form, tied to the screen, looping and playing; its
// clock is replaced so each bind sees a chosen time.
TEST_F(TextureList, ABoundVideoShowsItsFramesInOrderAndGoesWithTheList) {
  constexpr int Side = 16;
  Folder.Folder("Clips");
  ASSERT_TRUE(video::test::WriteVideo(Folder.Path + "/Clips/Clip.avi", video::test::TVideoKind::AviMpeg4, Side, Side,
                                      video::test::SolidFrames(Side, Side, {0xFF0000, 0x00FF00, 0x0000FF}, 2)));
  const int Components = Form->ComponentCount();
  ASSERT_EQ(Textures->LoadTexture("Clips\\Clip.avi"), 0);
  EXPECT_TRUE(Logged("DEBUG> Video texture loaded: Clips\\Clip.avi"));
  auto* Clip = Entry<TZelvo3D_VideoTexture>(0);
  ASSERT_TRUE(Clip && Clip->Loaded && Clip->Video);
  EXPECT_EQ(Clip->Video->Owner(), Form.get());
  EXPECT_EQ(Clip->Video->OstrelScreen(), Screen);
  EXPECT_TRUE(Clip->Video->Looped() && Clip->Video->Playing);
  double Now = 0;
  Clip->Video->Stream->SetClock([&Now] { return Now; });
  // Each bind shows the frame the bind before made; a bind with no new frame due makes no texture.
  std::vector<uint32_t> Shown;
  // The first time adds nothing to Shown, and the next three give red, green and blue in turn.
  for (const double T : {0.0, 0.09, 0.17, 0.26}) {
    Now = T;
    Textures->SetTexture(-1);
    Textures->SetTexture(0);
    // The centre texel: 16 x 16 / 2 + 16 / 2 = 136, row 8, column 8.
    if (const PTexture Bound = Device().GetTexture(0)) Shown.push_back(Texels(Bound)[Side * Side / 2 + Side / 2]);
    const PTexture Made = Clip->CurrentTexture();
    Textures->SetTexture(-1);
    // Binding again at the same time makes no new texture.
    Textures->SetTexture(0);
    EXPECT_EQ(Clip->CurrentTexture(), Made) << T;
  }
  ASSERT_EQ(Shown.size(), 3u);
  for (size_t I = 0; I < 3; ++I)
    for (int Channel = 0; Channel < 3; ++Channel)
      EXPECT_NEAR(int(Shown[I] >> (16 - 8 * Channel) & 255), Channel == int(I) ? 255 : 0, 12) << I << " " << Channel;
  // A repeated bind is no new bind.
  const PTexture Made = Clip->CurrentTexture();
  Textures->SetTexture(0);
  EXPECT_EQ(Clip->CurrentTexture(), Made);
  // Clear frees the video component, so the form's count returns to where it began.
  Textures->Clear();
  EXPECT_EQ(Form->ComponentCount(), Components);
}

// After Initialize and the fixture's SetTexture(-1): no blend mode, blending off, stage 0
// modulating colour and taking alpha from the texture, and stages 1 to 7 off.
TEST_F(TextureList, InitializeTurnsBlendingOffAndPutsTheDefaultStages) {
  EXPECT_EQ(Textures->BlendMode, -1);
  EXPECT_TRUE(Textures->StagesAreDefault);
  EXPECT_EQ(State(TRenderState::AlphaBlendEnable), 0u);
  EXPECT_EQ(StageState(0, TStageState::ColorOp), topModulate);
  EXPECT_EQ(StageState(0, TStageState::AlphaOp), topSelectArg1);
  EXPECT_EQ(StageState(0, TStageState::AlphaArg1), taTexture);
  for (uint32_t s = 1; s < 8; ++s) EXPECT_EQ(StageState(s, TStageState::ColorOp), topDisable) << s;
}

// Binding a static texture puts it on stage 0 alone and applies blend mode 0.
TEST_F(TextureList, BindingAStaticTextureBlendsByAlphaAndSkipsARepeat) {
  Folder.Write("A.png", ImageFile(".png", 0xFFFF0000));
  const int a = Textures->LoadTexture("A.png");
  Textures->SetTexture(a);
  auto* t = Entry<TZelvo3D_StaticTexture>(a);
  EXPECT_EQ(Device().GetTexture(0), t->Texture);
  EXPECT_EQ(Textures->LastStage, 0);
  EXPECT_EQ(State(TRenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(State(TRenderState::SrcBlend), blendSrcAlpha);
  EXPECT_EQ(State(TRenderState::DestBlend), blendInvSrcAlpha);
  // A second bind of the same index makes no device call.
  Device().SetTexture(0, nullptr);
  Textures->SetTexture(a);
  EXPECT_EQ(Device().GetTexture(0), nullptr);
  // The stage was emptied behind the list's back; only a bind of a different index in between lets
  // the next bind of a reach the device.
  Textures->SetTexture(-1);
  Textures->SetTexture(a);
  EXPECT_EQ(Device().GetTexture(0), t->Texture);
}

// -1, Count() (one past the last entry) and 7 all unbind: stage 0 empty, no last stage, no blend
// mode and blending off.
TEST_F(TextureList, BindingOutsideTheListUnbinds) {
  Folder.Write("A.png", ImageFile(".png", 0xFFFF0000));
  const int a = Textures->LoadTexture("A.png");
  for (int outside : {-1, Textures->Count(), 7}) {
    Textures->SetTexture(a);
    Textures->SetTexture(outside);
    EXPECT_EQ(Device().GetTexture(0), nullptr) << outside;
    EXPECT_EQ(Textures->LastStage, -1) << outside;
    EXPECT_EQ(Textures->BlendMode, -1) << outside;
    EXPECT_EQ(State(TRenderState::AlphaBlendEnable), 0u) << outside;
  }
}

struct TBlendStates {
  int Mode;
  uint32_t Src, Dest;
};

// SetBlendMode(mode, false, true) gives ZWriteEnable 0 and AlphaTestEnable 1. Modes 42 and -7 are
// unlisted: they blend as mode 0 but are stored as given, and only -1 turns blending off.
TEST_F(TextureList, BlendModesSetTheirFactors) {
  const TBlendStates cases[] = {
      {0, blendSrcAlpha, blendInvSrcAlpha},      {1, blendOne, blendOne},
      {2, blendSrcAlpha, blendOne},              {3, blendSrcColor, blendInvSrcColor},
      {4, blendSrcColor, blendOne},              {5, blendZero, blendSrcColor},
      {6, blendZero, blendSrcAlpha},             {7, blendZero, blendInvSrcColor},
      {8, blendZero, blendInvSrcAlpha},          {9, blendInvDestColor, blendZero},
      {10, blendSrcColor, blendSrcColor},        {11, blendDestColor, blendDestColor},
      {12, blendInvSrcColor, blendInvSrcColor},  {13, blendInvDestColor, blendInvDestColor},
      {42, blendSrcAlpha, blendInvSrcAlpha},     {-7, blendSrcAlpha, blendInvSrcAlpha},
  };
  for (const TBlendStates& c : cases) {
    // Setting -1 first makes each mode differ from the one before, since a repeated mode applies
    // nothing.
    Textures->SetBlendMode(-1);
    Textures->SetBlendMode(c.Mode, false, true);
    EXPECT_EQ(Textures->BlendMode, c.Mode);
    EXPECT_EQ(State(TRenderState::AlphaBlendEnable), 1u) << c.Mode;
    EXPECT_EQ(State(TRenderState::SrcBlend), c.Src) << c.Mode;
    EXPECT_EQ(State(TRenderState::DestBlend), c.Dest) << c.Mode;
    EXPECT_EQ(State(TRenderState::ZWriteEnable), 0u) << c.Mode;
    EXPECT_EQ(State(TRenderState::AlphaTestEnable), 1u) << c.Mode;
  }
  // -1 also turns depth writes back on and alpha test off.
  Textures->SetBlendMode(-1);
  EXPECT_EQ(State(TRenderState::AlphaBlendEnable), 0u);
  EXPECT_EQ(State(TRenderState::ZWriteEnable), 1u);
  EXPECT_EQ(State(TRenderState::AlphaTestEnable), 0u);
}

TEST_F(TextureList, AModeAlreadyAppliedAppliesNoSwitchesEither) {
  Textures->SetBlendMode(1);
  // This call names the mode already applied, so its switches are ignored and depth writes stay
  // on, alpha test off.
  Textures->SetBlendMode(1, false, true);
  EXPECT_EQ(State(TRenderState::ZWriteEnable), 1u);
  EXPECT_EQ(State(TRenderState::AlphaTestEnable), 0u);
  // An unlisted mode is remembered as itself, so mode 0 afterwards is applied again.
  Textures->SetBlendMode(42);
  // SrcBlend is changed straight on the device, so only a fresh apply of mode 0 can restore it.
  Device().SetRenderState(TRenderState::SrcBlend, blendOne);
  Textures->SetBlendMode(0);
  EXPECT_EQ(State(TRenderState::SrcBlend), blendSrcAlpha);
}

// Draws a white quad over the whole back buffer, with both coordinate sets running 0..1, and
// gives the pixel at its centre.
uint32_t DrawQuadAndReadCentre(TDevice& Device, int Side) {
  // A position with rhw, a diffuse colour and two coordinate sets, in the order fvf below
  // declares.
  struct TVertex {
    float x, y, z, rhw;
    uint32_t Colour;
    float u0, v0, u1, v1;
  };
  // The corners run from -0.5 to Side - 0.5 (31.5 for 32), so the quad spans the whole Side x Side
  // buffer.
  const float e = float(Side) - 0.5f;
  const TVertex corners[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0, 0},
                              {e, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0, 1, 0},
                              {-0.5f, e, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0, 1},
                              {e, e, 0.5f, 1, 0xFFFFFFFF, 1, 1, 1, 1}};
  // Two coordinate sets, so a lightmap stage reading set 1 sees the same 0..1 as stage 0.
  constexpr uint32_t fvf = fvfXYZRHW | fvfDiffuse | (2 << fvfTexCountShift);
  PVertexBuffer quad;
  EXPECT_EQ(Device.CreateVertexBuffer(sizeof corners, usageWriteOnly, fvf, TPool::Managed, quad), hrOk);
  void* data = nullptr;
  quad->Lock(0, 0, &data, 0);
  std::memcpy(data, corners, sizeof corners);
  quad->Unlock();
  Device.SetFvf(fvf);
  Device.SetStreamSource(0, quad, 0, sizeof(TVertex));
  // A four-vertex strip is two triangles.
  EXPECT_EQ(Device.DrawPrimitive(TPrimitiveType::TriangleStrip, 0, 2), hrOk);
  // Unbinds the stream so later draws do not use this buffer.
  Device.SetStreamSource(0, nullptr, 0, 0);
  PSurface back;
  Device.GetBackBuffer(back);
  // For Side 32 the index is 32 x 32 / 2 + 32 / 2 = 528, row 16, column 16.
  return back->ReadPixels()[size_t(Side * Side / 2 + Side / 2)];
}

// A texel of colour (0.8, 0.4, 0.2) and alpha 0.75 drawn over (0.25, 0.63, 0.88) in each mode.
struct TBlendPixel {
  int Mode;
  uint32_t Shown;
};

// The texel 0xC0CC6633 has alpha 192/255, about 0.75, over the background 0xFF40A0E0. Mode 0 gives
// red 0.8 x 0.753 + 0.251 x 0.247 = 0.664, which is 169 = 0xA9; mode 1 adds, and every channel
// passes 1 and clamps to FF; mode -1 turns blending off and shows the texel's own colour.
TEST_F(TextureList, BlendModesMixTheTexelWithTheBackground) {
  const TBlendPixel cases[] = {
      {-1, 0xCC6633}, {0, 0xA9745E},  {1, 0xFFFFFF},  {2, 0xDAEDFF},  {3, 0xB089BD},  {4, 0xE3C9EA},
      {5, 0x33402D},  {6, 0x3078A9},  {7, 0x0D60B3},  {8, 0x102837},  {9, 0x992606},  {10, 0xD66937},
      {11, 0x43A4F2}, {12, 0x369DDC}, {13, 0xC96221}, {42, 0xA9745E},
  };
  Folder.Write("Texel.png", ImageFile(".png", 0xC0CC6633));
  const int texel = Textures->LoadTexture("Texel.png");
  for (const TBlendPixel& c : cases) {
    Device().Clear(clearTarget | clearZBuffer, 0xFF40A0E0, 1, 0);
    // Binding -1 first keeps the bind from being skipped as a repeat, and SetBlendMode after the
    // bind replaces the mode the bind applied.
    Textures->SetTexture(-1);
    Textures->SetTexture(texel);
    Textures->SetBlendMode(c.Mode);
    const uint32_t p = DrawQuadAndReadCentre(Device(), kSide);
    // 3 per channel allows for rounding.
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(int(p >> shift & 255), int(c.Shown >> shift & 255), 3)
          << "mode " << c.Mode << " channel " << shift << std::hex << " got " << p;
  }
}

// Files that fail to decode bind like a missing file: stage 0 empty, blending off and the quad's
// white vertex colour drawn, even though a texture was bound just before.
TEST_F(TextureList, AnImageFileThatDoesNotDecodeDrawsAsAMissingOneWhateverWasBoundBefore) {
  std::string noise(512, '\0');
  // Noise bytes derived from the index, forming no valid image.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = char(i * 2654435761u >> 24);
  const std::string jpg = ImageFile(".jpg", 0xFF0000FF);
  const struct {
    const char* Name;
    std::string File;
  } cases[] = {{"Empty.jpg", ""}, {"Noise.png", noise}, {"Cut.jpg", jpg.substr(0, jpg.size() / 2)}};
  Folder.Write("Red.png", ImageFile(".png", 0xFFFF0000));
  const int red = Textures->LoadTexture("Red.png");
  // A missing file's quad: stage 0 unbound, blending off, the white of its vertices.
  Device().Clear(clearTarget | clearZBuffer, 0xFF000000, 1, 0);
  Textures->SetTexture(red);
  // Missing.jpg does not exist, so LoadTexture returns -1 and this binds outside the list.
  Textures->SetTexture(Textures->LoadTexture("Missing.jpg"));
  const uint32_t missing = DrawQuadAndReadCentre(Device(), kSide) & 0xFFFFFF;
  ASSERT_EQ(missing, 0xFFFFFFu);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Folder.Write(c.Name, c.File);
    const int index = Textures->LoadTexture(c.Name);
    ASSERT_GE(index, 0);
    ASSERT_FALSE(Textures->Textures[size_t(index)]->Loaded);
    Device().Clear(clearTarget | clearZBuffer, 0xFF000000, 1, 0);
    Textures->SetTexture(red);
    Textures->SetTexture(index);
    EXPECT_EQ(Device().GetTexture(0), nullptr);
    EXPECT_EQ(Textures->LastStage, -1);
    EXPECT_EQ(Textures->BlendMode, -1);
    EXPECT_EQ(DrawQuadAndReadCentre(Device(), kSide) & 0xFFFFFF, missing);
  }
}

// A ".ztx" file with stages 0 and 1 on and stage 2 off.
const char* kTwoStages =
    "[Global]\nBlendMode=2\nAlphaTest=1\n"
    "[Stage0]\nEnabled=1\nTexture=Base.png\nBlendMode=1\nTextureCoor=0\n"
    "[Stage1]\nEnabled=1\nBlendMode=3\nTextureCoor=5\n"
    "[Stage2]\nEnabled=0\nTexture=Base.png\n";

// Other.png loads first at 0, Two.ztx at 1, and Base.png, named by Two.ztx's stage 0, after it at
// 2.
TEST_F(TextureList, AMultiTextureBindsItsStagesAndBlendMode) {
  Folder.Write("Base.png", ImageFile(".png", 0xFF0000FF));
  Folder.Write("Other.png", ImageFile(".png", 0xFF00FF00));
  const int other = Textures->LoadTexture("Other.png");
  Folder.Write("Two.ztx", kTwoStages);
  const int multi = Textures->LoadTexture("Two.ztx");
  const int base = Textures->IndexOfName("Base.png");
  ASSERT_EQ(multi, 1);
  ASSERT_EQ(base, 2);
  auto* m = Entry<TZelvo3D_MultiTexture>(multi);
  EXPECT_EQ(m->Stages[0].TextureIndex, base);
  EXPECT_EQ(m->Stages[1].TextureIndex, 0) << "a stage without a texture takes texture 0";
  Textures->SetTexture(multi);
  // Stage 2 is off, so the last stage is 1.
  EXPECT_EQ(Textures->LastStage, 1);
  EXPECT_EQ(Device().GetTexture(0), Entry<TZelvo3D_StaticTexture>(base)->Texture);
  // Stage 1 names no texture and so gets entry 0, Other.png.
  EXPECT_EQ(Device().GetTexture(1), Entry<TZelvo3D_StaticTexture>(other)->Texture);
  EXPECT_EQ(StageState(0, TStageState::ColorOp), topModulate);
  // Stage blend number 1 is modulate and 3 is modulate 4x; TextureCoor 5 gives coordinate set 1.
  EXPECT_EQ(StageState(1, TStageState::ColorOp), topModulate4X);
  EXPECT_EQ(StageState(1, TStageState::TexCoordIndex), 1u);
  EXPECT_EQ(StageState(2, TStageState::ColorOp), topDisable);
  EXPECT_EQ(StageState(2, TStageState::AlphaOp), topDisable);
  EXPECT_FALSE(Textures->StagesAreDefault);
  EXPECT_EQ(Textures->BlendMode, 2);
  EXPECT_EQ(State(TRenderState::ZWriteEnable), 0u) << "the default ZWrite turns depth writes off";
  EXPECT_EQ(State(TRenderState::AlphaTestEnable), 1u);
  // A static texture afterwards gets the default stages back.
  Textures->SetTexture(other);
  EXPECT_TRUE(Textures->StagesAreDefault);
  EXPECT_EQ(StageState(1, TStageState::ColorOp), topDisable);
  EXPECT_EQ(State(TRenderState::ZWriteEnable), 1u);
}

// ZWrite in the file is inverted on the device: 0 leaves depth writes on, while the default, true,
// turned them off in the two-stage file.
TEST_F(TextureList, ZWriteZeroMeansDepthWritesWhileBound) {
  Folder.Write("Z.ztx", "[Global]\nZWrite=0\nBlendMode=1\n");
  Textures->SetTexture(Textures->LoadTexture("Z.ztx"));
  EXPECT_EQ(State(TRenderState::ZWriteEnable), 1u);
  EXPECT_EQ(Textures->LastStage, -1) << "stage 0 is off";
}

// The lightmap goes on the stage after the last one in use: 2 after the two-stage file, 0 with
// nothing bound, 1 after a static texture. On stage 0 it selects its texture, after a stage it
// modulates 2x, and it reads coordinate set 1 in every case.
TEST_F(TextureList, TheLightmapGoesOnTheStageAfterTheLastOne) {
  Folder.Write("Base.png", ImageFile(".png", 0xFF0000FF));
  Folder.Write("Light.png", ImageFile(".png", 0xFF808080));
  Folder.Write("Two.ztx", kTwoStages);
  const int multi = Textures->LoadTexture("Two.ztx");
  const int light = Textures->LoadTexture("Light.png");
  const PTexture lightTexture = Entry<TZelvo3D_StaticTexture>(light)->Texture;
  const struct {
    int Index;
    uint32_t Stage, Op;
  } cases[] = {{multi, 2, topModulate2X}, {-1, 0, topSelectArg1}, {Textures->IndexOfName("Base.png"), 1, topModulate2X}};
  for (const auto& c : cases) {
    // -2 is outside the list, so each case starts unbound and the next bind is not a repeat.
    Textures->SetTexture(-2);
    Textures->SetLightmapTexture(c.Index, light);
    EXPECT_EQ(Device().GetTexture(c.Stage), lightTexture) << c.Index;
    EXPECT_EQ(StageState(c.Stage, TStageState::ColorOp), c.Op) << c.Index;
    EXPECT_EQ(StageState(c.Stage, TStageState::TexCoordIndex), 1u) << c.Index;
  }
}

// A grey texture of 0x80 doubled is about 1, so the product shows the light's colour: 0x80 x 2 x
// 128 / 255 is about 0x80, and 0xFF clamps. With no texture the lightmap's own colour shows.
TEST_F(TextureList, ALightmapDoublesItsProductWithTheTexture) {
  Folder.Write("Grey.png", ImageFile(".png", 0xFF808080));
  Folder.Write("Light.png", ImageFile(".png", 0xFF8040FF));
  const int grey = Textures->LoadTexture("Grey.png"), light = Textures->LoadTexture("Light.png");
  const struct {
    int Index;
    uint32_t Shown;
  } cases[] = {{grey, 0x8040FF}, {-1, 0x8040FF}};
  for (const auto& c : cases) {
    Device().Clear(clearTarget | clearZBuffer, 0xFF000000, 1, 0);
    Textures->SetTexture(-2);
    Textures->SetLightmapTexture(c.Index, light);
    // Blending off, so the pixel is the stages' output alone.
    Textures->SetBlendMode(-1);
    const uint32_t p = DrawQuadAndReadCentre(Device(), kSide);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(int(p >> shift & 255), int(c.Shown >> shift & 255), 3) << c.Index << std::hex << " got " << p;
  }
}

struct TStageCase {
  uint8_t Number;
  uint32_t ColourOp;
};

// SetStage maps a blend number 0 to 23 to a colour operation and a coordinate number 0 to 5 to a
// source; a number past either range leaves the state set before, which the checks after each loop
// rely on: 24 keeps lerp from 23, and 6 keeps set 1 from 5.
TEST_F(TextureList, StageColourOperationsAndCoordinateSources) {
  const TStageCase ops[] = {
      {0, topSelectArg1},           {1, topModulate},
      {2, topModulate2X},           {3, topModulate4X},
      {4, topAdd},                  {5, topAddSigned},
      {6, topAddSigned2X},          {7, topAddSmooth},
      {8, topSubtract},             {9, topBlendDiffuseAlpha},
      {10, topBlendTextureAlpha},   {11, topBlendFactorAlpha},
      {12, topBlendTextureAlphaPM}, {13, topBlendCurrentAlpha},
      {14, topPremodulate},         {15, topModulateAlphaAddColor},
      {16, topModulateColorAddAlpha}, {17, topModulateInvAlphaAddColor},
      {18, topModulateInvColorAddAlpha}, {19, topBumpEnvMap},
      {20, topBumpEnvMapLuminance}, {21, topDotProduct3},
      {22, topMultiplyAdd},         {23, topLerp},
  };
  // Enabled with TextureIndex -1.
  TZelvo3D_TextureStage stage;
  stage.Enabled = true;
  stage.TextureIndex = -1;
  for (const TStageCase& c : ops) {
    stage.BlendMode = c.Number;
    Textures->SetStage(stage, 3);
    EXPECT_EQ(StageState(3, TStageState::ColorOp), c.ColourOp) << int(c.Number);
  }
  stage.BlendMode = 24;
  Textures->SetStage(stage, 3);
  EXPECT_EQ(StageState(3, TStageState::ColorOp), topLerp) << "a number above 23 leaves the operation";

  const uint32_t sources[] = {0, tciCameraSpaceNormal, tciCameraSpacePosition, tciCameraSpaceReflectionVector,
                              tciSphereMap, 1};
  for (uint8_t s = 0; s < 6; ++s) {
    stage.TextureCoor = s;
    Textures->SetStage(stage, 4);
    EXPECT_EQ(StageState(4, TStageState::TexCoordIndex), sources[s]) << int(s);
  }
  stage.TextureCoor = 6;
  Textures->SetStage(stage, 4);
  EXPECT_EQ(StageState(4, TStageState::TexCoordIndex), 1u) << "a source above 5 leaves the index";
}

// Operations 19 and 20 write the stage's matrix, scale and offset; operation 1 leaves BumpEnvMat00
// at the 0 set just before.
TEST_F(TextureList, BumpOperationsTakeTheMatrix) {
  TZelvo3D_TextureStage stage;
  stage.Enabled = true;
  stage.Mat00 = 0.5f;
  stage.Mat01 = -0.25f;
  stage.Mat10 = 2;
  stage.Mat11 = 1;
  stage.Scale = 4;
  stage.Offset = 0.125f;
  for (uint8_t op : {uint8_t(1), uint8_t(19), uint8_t(20)}) {
    Device().SetTextureStageState(1, TStageState::BumpEnvMat00, 0);
    stage.BlendMode = op;
    Textures->SetStage(stage, 1);
    const bool bump = op != 1;
    // BitsFloat reads the state's 32 bits as a float.
    EXPECT_EQ(BitsFloat(StageState(1, TStageState::BumpEnvMat00)), bump ? 0.5f : 0.0f) << int(op);
    if (!bump) continue;
    EXPECT_EQ(BitsFloat(StageState(1, TStageState::BumpEnvMat01)), -0.25f);
    EXPECT_EQ(BitsFloat(StageState(1, TStageState::BumpEnvMat10)), 2.0f);
    EXPECT_EQ(BitsFloat(StageState(1, TStageState::BumpEnvMat11)), 1.0f);
    EXPECT_EQ(BitsFloat(StageState(1, TStageState::BumpEnvLScale)), 4.0f);
    EXPECT_EQ(BitsFloat(StageState(1, TStageState::BumpEnvLOffset)), 0.125f);
  }
}

// Animate on the list drives each multi texture's frames; binding the animated file puts its
// current frame's texture on stage 0 and reports that frame's index as current, even when the
// frame is F1 and stage 0 names F0. Steps: 50 ms shows F0, 150 F1, 400 completes the 400 ms cycle
// and shows F0, and 100 shows F1.
TEST_F(TextureList, AnimatedMultiTexturesBindTheirCurrentFrame) {
  Folder.Write("F0.png", ImageFile(".png", 0xFFFF0000));
  Folder.Write("F1.png", ImageFile(".png", 0xFF00FF00));
  Folder.Write("Anim.ztx",
               "[Global]\nUseAnimation=1\n[Stage0]\nEnabled=1\nTexture=F0.png\n[Stage1]\nEnabled=1\nTexture=F1.png\n"
               "[Animation0]\nTexture=F0.png\nTimeToShow=100\n[Animation1]\nTexture=F1.png\nTimeToShow=300\n");
  const int anim = Textures->LoadTexture("Anim.ztx");
  const int f0 = Textures->IndexOfName("F0.png"), f1 = Textures->IndexOfName("F1.png");
  const struct {
    float Step;
    int Frame;
  } steps[] = {{0.05f, f0}, {0.1f, f1}, {0.25f, f0}, {0.1f, f1}};
  for (const auto& s : steps) {
    Textures->Animate(s.Step);
    Textures->SetTexture(-1);
    Textures->SetTexture(anim);
    EXPECT_EQ(Textures->GetCurrentIndex(), s.Frame) << s.Step;
    EXPECT_EQ(Device().GetTexture(0), Entry<TZelvo3D_StaticTexture>(s.Frame)->Texture) << s.Step;
  }
}

// A.ztx's stage 0 names A itself and its frame is B, while B's frame is A. Loading A reads B once
// and resolves both names to entries already in the list, giving two entries; animating and
// binding then return, and a stage naming B, whose frame is a multi texture, gets no texture.
TEST_F(TextureList, FilesThatNameEachOtherAreLoadedOnceAndBindWithoutEnd) {
  // Each file shows the other as its only frame.
  Folder.Write("A.ztx", "[Global]\nUseAnimation=1\n[Stage0]\nEnabled=1\nTexture=A.ztx\n[Animation0]\nTexture=B.ztx\n");
  Folder.Write("B.ztx", "[Global]\nUseAnimation=1\n[Animation0]\nTexture=A.ztx\n");
  const int a = Textures->LoadTexture("A.ztx");
  EXPECT_EQ(Textures->Count(), 2);
  const int b = Textures->IndexOfName("B.ztx");
  EXPECT_EQ(Entry<TZelvo3D_MultiTexture>(a)->Stages[0].TextureIndex, a);
  EXPECT_EQ(Entry<TZelvo3D_MultiTexture>(b)->Frames[0].TextureIndex, a);
  Textures->Animate(0.01f);
  Textures->SetTexture(-1);
  Textures->SetTexture(a);
  TZelvo3D_TextureStage stage;
  stage.Enabled = true;
  stage.TextureIndex = b;
  Textures->SetStage(stage, 1);
  EXPECT_EQ(Device().GetTexture(1), nullptr);
}

// The EConvertError from Mat00=0.5 leaves LoadTexture, yet the entry was added: unloaded and with
// an empty name, so a lookup of "Bad.ztx" does not find it.
TEST_F(TextureList, AConversionErrorInAZtxFilePassesOutAndKeepsTheEntry) {
  Folder.Write("Bad.ztx", "[Stage0]\nEnabled=1\nMat00=0.5\n");
  EXPECT_THROW(Textures->LoadTexture("Bad.ztx"), EConvertError);
  ASSERT_EQ(Textures->Count(), 1);
  EXPECT_FALSE(Textures->Textures[0]->Loaded);
  EXPECT_EQ(Textures->Textures[0]->GetName(), "");
}

// After Clear the count is 0, names are forgotten and a load starts again at index 0.
TEST_F(TextureList, ClearEmptiesTheList) {
  Folder.Write("A.png", ImageFile(".png", 0xFFFF0000));
  Textures->LoadTexture("A.png");
  Textures->Add(2);
  Textures->Clear();
  EXPECT_EQ(Textures->Count(), 0);
  EXPECT_EQ(Textures->IndexOfName("A.png"), -1);
  EXPECT_EQ(Textures->LoadTexture("A.png"), 0);
}

// Draws red into a render target, then loses the device: the next BeginScene resets it instead of
// starting the scene, calling the screen's release and restore hooks, which the list answers by
// dropping and remaking its render targets.
TEST_F(TextureList, RenderTargetsComeBackAtTheirSizeAfterADeviceReset) {
  Folder.Write("A.png", ImageFile(".png", 0xFFFF0000));
  const int image = Textures->LoadTexture("A.png");
  const PTexture imageTexture = Entry<TZelvo3D_StaticTexture>(image)->Texture;
  const int index = Textures->Add(2);
  auto* target = Entry<TZelvo3D_RenderTarget>(index);
  target->SetName("Mirror");
  target->CreateTarget(16, 8);
  ASSERT_TRUE(target->Texture);
  target->ClearColor[0] = 1;
  // Red 1 and alpha 1, with green and blue left at 0, give 0xFFFF0000.
  target->ClearColor[3] = 1;
  ASSERT_TRUE(target->BeginRender());
  target->Clear();
  target->EndRender();
  EXPECT_EQ(Texels(target->Texture)[0], 0xFFFF0000u);
  Screen->EngineReleaseRenderTargets = [this] { Textures->ReleaseRenderTargets(); };
  Screen->EngineRestoreRenderTargets = [this] { Textures->RestoreRenderTargets(); };
  Textures->SetTexture(index);  // the device holds the target while it is bound
  Device().SimulateDeviceLoss(0);
  Screen->BeginScene();
  ASSERT_FALSE(Screen->InScene);
  // The release logs each target's name, the restore each target it finds.
  EXPECT_TRUE(Logged("DEBUG> Texture released: Mirror"));
  EXPECT_TRUE(Logged("DEBUG> RT FOUND: Mirror"));
  ASSERT_TRUE(target->Texture) << "the reset failed or the target was not made again";
  EXPECT_TRUE(target->Loaded);
  TSurfaceDesc desc;
  target->Texture->GetLevelDesc(0, desc);
  EXPECT_EQ(desc.Width, 16u);
  EXPECT_EQ(desc.Height, 8u);
  EXPECT_EQ(desc.Format, TFormat::A8R8G8B8);
  // The target is remade at 16 x 8 in the default pool with its old contents gone, while the image
  // texture stays the same object.
  EXPECT_EQ(desc.Pool, TPool::Default);
  EXPECT_NE(Texels(target->Texture)[0], 0xFFFF0000u) << "its contents are lost";
  EXPECT_EQ(Entry<TZelvo3D_StaticTexture>(image)->Texture, imageTexture) << "images are never reloaded";
}

}  // namespace
}  // namespace zelvo::test
