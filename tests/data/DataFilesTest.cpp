// The installed data folder holds every file the game and the engine load, each readable as its
// kind, and the maps and texture descriptions name only files that exist.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/tools/PieceShapes.h"
#include "platform/image/Image.h"
#include "platform/os/Files.h"

namespace zelvo {
namespace {

// Data paths are added straight onto this folder with backslashes, as the game spells them, and
// only Find turns them into real paths.
const std::string DataFolder = ZELVO_DATA_DIR "/";

// The cast to unsigned char keeps tolower defined for bytes above 127. Keys and prefixes are
// compared through this, so "Texture=" and "texture=" match alike.
std::string Lower(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return std::tolower(C); });
  return S;
}

// The file a data path names, found the way the engine finds it; the file's own name must match
// exactly, while a folder may differ in case (the game spells one folder two ways).
std::string Find(const std::string& DataPath) {
  const std::string Path = ResolvePath(DataFolder + DataPath);
  if (!FileExists(Path)) return {};
  // With no backslash, find_last_of gives npos, and npos + 1 wraps to 0, so "Chess.ini" is its own
  // file name.
  const std::string Want = DataPath.substr(DataPath.find_last_of('\\') + 1);
  // A file found under a different spelling of its own name, such as "pawn.jpg" for "Pawn.jpg", is
  // rejected here, even though its folder may differ in case.
  if (std::filesystem::path(Path).filename().string() != Want) return {};
  return Path;
}

// In binary mode a CRLF line keeps its trailing carriage return, so the exact comparisons in these
// tests expect LF line endings. A missing file gives an empty list.
std::vector<std::string> Lines(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::vector<std::string> L;
  for (std::string S; std::getline(In, S);) L.push_back(S);
  return L;
}

// Values of the keys (lower-cased) in "key=value" items split at ";" and line ends.
std::vector<std::string> ValuesOf(const std::string& Path, const std::vector<std::string>& Keys) {
  std::vector<std::string> Found;
  for (const std::string& Line : Lines(Path)) {
    std::stringstream Items(Line);
    for (std::string Item; std::getline(Items, Item, ';');) {
      const size_t Eq = Item.find('=');
      if (Eq == std::string::npos) continue;
      // Only the key is lower-cased; the value keeps its spelling. An item with nothing after "="
      // is skipped, and a value holding ";" is cut at it by the split above.
      if (std::find(Keys.begin(), Keys.end(), Lower(Item.substr(0, Eq))) != Keys.end() && Eq + 1 < Item.size())
        Found.push_back(Item.substr(Eq + 1));
    }
  }
  return Found;
}

// The image file at Path as the engine's reader decodes it, in one of its four-byte layouts.
bool Decode(const std::string& Path, image::TDecodedImage& Image) {
  std::ifstream In(Path, std::ios::binary);
  // The whole file is read into memory. A missing file gives no bytes, and the decoder then fails.
  const std::vector<char> Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  // Demanding four bytes per pixel lets callers step through pixels with a stride of 4, as
  // BandBrightness does.
  return image::DecodeImageFile(Bytes.data(), Bytes.size(), 4096, 4096, Image) &&
         image::BytesPerPixel(Image.Format) == 4;
}

// N & (N - 1) clears the lowest set bit, so it is zero only for a single bit: 256 & 255 = 0, but
// 384 & 383 = 256. N > 0 excludes zero and negatives.
bool PowerOfTwo(int N) { return N > 0 && (N & (N - 1)) == 0; }

TEST(DataFiles, ImagesLoadWithPowerOfTwoSizes) {
  const struct {
    const char* Name;
    bool Alpha;
  } Images[] = {
      {"Cube.jpg", false}, {"Textures\\White.jpg", false}, {"Textures\\Black.jpg", false},
      {"Textures\\PieceWhite.jpg", false}, {"Textures\\PieceBlack.jpg", false}, {"Textures\\Smoke.jpg", false},
      {"Textures\\Explostion.jpg", false}, {"Textures\\Flare.jpg", false}, {"Textures\\GUI\\Button.jpg", false},
      {"Textures\\GUI\\ButtonChecked.jpg", false}, {"Textures\\GUI\\Loading.jpg", false},
      {"Textures\\GUI\\Hud.tga", true}, {"Textures\\GUI\\Logo.tga", true}, {"Textures\\GUI\\Window.tga", true},
      {"Textures\\Gui\\Rules\\Pawn.jpg", false}, {"Textures\\Gui\\Rules\\Rook.jpg", false},
      {"Textures\\Gui\\Rules\\Knight.jpg", false}, {"Textures\\Gui\\Rules\\Bishop.jpg", false},
      {"Textures\\Gui\\Rules\\Queen.jpg", false}, {"Textures\\Gui\\Rules\\King.jpg", false},
      {"System\\Textures\\White.bmp", false}, {"System\\Textures\\Trigger.tga", true},
      {"System\\Textures\\Emitter.tga", true}, {"System\\Textures\\Light.tga", true},
      {"System\\Textures\\Sound.tga", true},
  };
  for (const auto& I : Images) {
    SCOPED_TRACE(I.Name);
    const std::string Path = Find(I.Name);
    ASSERT_FALSE(Path.empty());
    image::TDecodedImage Image;
    ASSERT_TRUE(Decode(Path, Image));
    const uint32_t W = Image.Levels[0].Width, H = Image.Levels[0].Height;
    EXPECT_TRUE(PowerOfTwo(int(W)) && PowerOfTwo(int(H))) << W << " x " << H;
    // Images drawn with transparency must decode with an alpha channel; the others only need some
    // four-byte layout.
    if (I.Alpha) {
      EXPECT_EQ(Image.Format, image::TFormat::A8R8G8B8);
    }
  }
}

TEST(DataFiles, SoundsAreReadableWaveFiles) {
  std::vector<std::string> Names = {"Sounds\\Select.wav", "Sounds\\Deselect.wav", "Sounds\\Error.wav",
                                    "Sounds\\Explosion.wav"};
  for (const char* Stem : {"WhiteOnMove", "BlackOnMove", "FirstBlood", "WhiteCastle", "BlackCastle", "QueenLost",
                           "WhiteInCheck", "BlackInCheck", "WhiteInMate", "BlackInMate", "Welcome1", "Welcome2"})
    Names.push_back(std::string("Sounds\\Announcer\\") + Stem + ".wav");
  // Together with the four effects and twelve announcer stems, these loops make 34 sound files.
  for (int I = 1; I <= 5; ++I) Names.push_back("Sounds\\Announcer\\Hit" + std::to_string(I) + ".wav");
  for (int I = 1; I <= 10; ++I) Names.push_back("Sounds\\Announcer\\Move" + std::to_string(I) + ".wav");
  for (int I = 1; I <= 3; ++I) Names.push_back("Sounds\\Announcer\\Monkey" + std::to_string(I) + ".wav");
  for (const std::string& Name : Names) {
    SCOPED_TRACE(Name);
    const std::string Path = Find(Name);
    ASSERT_FALSE(Path.empty());
    SF_INFO Info{};
    SNDFILE* F = sf_open(Path.c_str(), SFM_READ, &Info);
    // sf_strerror with no handle reports why the last open failed.
    ASSERT_NE(F, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(Info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
    EXPECT_EQ(Info.channels, 1);
    // A sound must be longer than a twentieth of a second; at 22050 Hz that is more than 1102
    // frames.
    EXPECT_GT(Info.frames, Info.samplerate / 20);
    sf_close(F);
  }
}

// Every "distance=" line starts a level of detail whose object blocks close and index only
// positions they hold.
void CheckMesh(const std::string& Path, size_t Levels) {
  const std::vector<std::string> L = Lines(Path);
  size_t Lods = 0, Positions = 0;
  int MaxIndex = -1;
  bool InBlock = false;
  for (const std::string& S : L) {
    // Positions and the highest index restart at each level, so blocks index only the positions of
    // their own level. Within one level they add up over all its blocks.
    if (Lower(S).rfind("distance=", 0) == 0) {
      ++Lods;
      Positions = 0;
      MaxIndex = -1;
    } else if (S == "{?MESH") {
      // A failed ASSERT in this helper returns only from CheckMesh, and the calling loop goes on
      // with the next mesh.
      ASSERT_FALSE(InBlock);
      ASSERT_GT(Lods, 0u);
      InBlock = true;
    } else if (S == "END}") {
      ASSERT_TRUE(InBlock);
      InBlock = false;
      EXPECT_LT(MaxIndex, static_cast<int>(Positions));
      // A block with no Vertex= line leaves MaxIndex at -1 and fails here.
      EXPECT_GT(MaxIndex, 0);
    } else if (InBlock && S.rfind("Vector=", 0) == 0) {
      // Each ";" on a Vector= line counts as one position.
      Positions += static_cast<size_t>(std::count(S.begin(), S.end(), ';'));
    } else if (InBlock && S.rfind("Vertex=", 0) == 0) {
      // Searching from index 6, the "=", skips the "V" of "Vertex". Each later "V" must be
      // followed by an index number, or stoi throws and the test errors.
      for (size_t At = S.find('V', 6); At != std::string::npos; At = S.find('V', At + 1))
        MaxIndex = std::max(MaxIndex, std::stoi(S.substr(At + 1)));
    }
  }
  EXPECT_FALSE(InBlock);
  EXPECT_EQ(Lods, Levels);
}

TEST(DataFiles, MeshesHoldClosedBlocksOfValidTriangles) {
  const struct {
    const char* Name;
    size_t Levels;
  } Meshes[] = {{"Meshes\\Pieces\\Pawn.mesh", 3},   {"Meshes\\Pieces\\Rook.mesh", 3},
                {"Meshes\\Pieces\\Knight.mesh", 3}, {"Meshes\\Pieces\\Bishop.mesh", 3},
                {"Meshes\\Pieces\\Queen.mesh", 3},  {"Meshes\\Pieces\\King.mesh", 3},
                {"Meshes\\Selection.mesh", 1},      {"Meshes\\Derbis1.mesh", 1},
                {"Meshes\\Derbis2.mesh", 1}};
  // The piece meshes carry three levels of detail; the selection and debris meshes carry one.
  for (const auto& M : Meshes) {
    SCOPED_TRACE(M.Name);
    const std::string Path = Find(M.Name);
    ASSERT_FALSE(Path.empty());
    CheckMesh(Path, M.Levels);
  }
}

// The texture V of every corner of the mesh's triangles, three a triangle.
std::vector<double> CornerVs(const std::string& Path) {
  std::vector<double> Vs;
  for (const std::string& S : Lines(Path)) {
    if (S.rfind("Vertex=", 0) != 0) continue;
    // For each "(" the integer after the next comma is taken as V in hundred-thousandths, so
    // "50000" gives 0.5.
    for (size_t At = S.find('('); At != std::string::npos; At = S.find('(', At + 1))
      Vs.push_back(std::stoi(S.substr(S.find(',', At) + 1)) / 100000.0);
  }
  return Vs;
}

// Mean brightness, 0 to 1, of the rows of an image whose V lies in Band, less a margin.
double BandBrightness(const std::string& Name, datatools::TextureBand Band) {
  image::TDecodedImage Image;
  if (!Decode(Find(Name), Image)) return -1;
  const int W = int(Image.Levels[0].Width), H = int(Image.Levels[0].Height);
  const uint8_t* Pixels = Image.Levels[0].Bytes.data();
  double Sum = 0;
  int Count = 0;
  for (int Y = 0; Y < H; ++Y) {
    // A row's V is taken at its centre: with H = 256, row 0 has V of about 0.00195. Rows within
    // 0.02 of either band edge are left out.
    const double V = (Y + 0.5) / H;
    if (V < Band.Low + 0.02 || V > Band.High - 0.02) continue;
    for (int X = 0; X < W; ++X, ++Count) {
      const uint8_t* P = Pixels + 4 * (Y * W + X);  // B, G, R, A
      // The weights 0.3, 0.59 and 0.11 give perceived brightness from red, green and blue.
      Sum += (0.3 * P[2] + 0.59 * P[1] + 0.11 * P[0]) / 255;
    }
  }
  // The result is -1 when decoding fails or no row falls inside the band.
  return Count ? Sum / Count : -1;
}

// The piece meshes keep their texture V inside the two bands of the piece textures (a face that
// draws a line of trim runs across the change between them), and every piece has faces of both;
// the dark set's trim stands out from the dark squares it sits on, its body stays darker than
// them, and the light set's trim is deeper than its body.
TEST(DataFiles, PieceMeshesMapIntoThePieceTexturesBodyAndTrim) {
  using datatools::BodyBand;
  using datatools::TrimBand;
  // The 1e-6 slack absorbs rounding from the fixed-point division in CornerVs.
  auto In = [](datatools::TextureBand B, double V) { return V >= B.Low - 1e-6 && V <= B.High + 1e-6; };
  for (const char* Piece : {"Pawn", "Rook", "Knight", "Bishop", "Queen", "King"}) {
    SCOPED_TRACE(Piece);
    const std::vector<double> Vs = CornerVs(Find(std::string("Meshes\\Pieces\\") + Piece + ".mesh"));
    ASSERT_FALSE(Vs.empty());
    ASSERT_EQ(Vs.size() % 3, 0u);
    size_t Body = 0, Trim = 0;
    for (size_t T = 0; T < Vs.size(); T += 3) {
      // Only a triangle's lowest and highest corner V decide which band it belongs to.
      const auto [Low, High] = std::minmax({Vs[T], Vs[T + 1], Vs[T + 2]});
      ASSERT_TRUE(Low >= BodyBand.Low - 1e-6 && High <= TrimBand.High + 1e-6) << "triangle " << T / 3;
      if (In(BodyBand, Low) && In(BodyBand, High)) {
        ++Body;
      } else if (In(TrimBand, Low) && In(TrimBand, High)) {
        ++Trim;
      } else {
        // A triangle in neither band must cross BandSeam, the change between body and trim.
        EXPECT_TRUE(Low < datatools::BandSeam && High > datatools::BandSeam) << "triangle " << T / 3;
      }
    }
    EXPECT_GT(Body, 0u);
    EXPECT_GT(Trim, 0u);
  }
  const double BlackBody = BandBrightness("Textures\\PieceBlack.jpg", BodyBand);
  const double BlackTrim = BandBrightness("Textures\\PieceBlack.jpg", TrimBand);
  for (const char* Dark : {"Textures\\Board\\Walnut.jpg", "Textures\\Board\\MarbleGreen.jpg"}) {
    SCOPED_TRACE(Dark);
    // The band {0, 1} covers the whole texture, less the 0.02 margins, so rows with V from 0.02 to
    // 0.98.
    const double Square = BandBrightness(Dark, {0, 1});
    EXPECT_GT(BlackTrim, Square + 0.2);
    EXPECT_LT(BlackBody, Square - 0.05);
  }
  EXPECT_LT(BandBrightness("Textures\\PieceWhite.jpg", TrimBand),
            BandBrightness("Textures\\PieceWhite.jpg", BodyBand) - 0.1);
}

std::vector<std::string> MapFiles() {
  std::vector<std::string> Maps;
  // faAnyFile also lists folders, which are dropped here. The "Maps\\" prefix makes each name a
  // data path for Find.
  for (const TSearchRec& R : FindFiles(DataFolder + "Maps\\*.map", faAnyFile))
    if (!(R.Attr & faDirectory)) Maps.push_back("Maps\\" + R.Name);
  return Maps;
}

TEST(DataFiles, MapsHaveTheVersionLineAndClosedKnownBlocks) {
  const std::vector<std::string> Tags = {"{?MAPINFO", "{?OBJECT",  "{?MESHLIST", "{?TRIGGERS", "{?LIGHTS", "{?EMITTERS",
                                         "{?SOUNDS",  "{?TERRAIN", "{?DUMMYS",   "{?SCRIPT",   "{?TEXTURE", "{?FOG"};
  const std::vector<std::string> Maps = MapFiles();
  ASSERT_GE(Maps.size(), 3u);  // the menu and at least two to choose from
  ASSERT_FALSE(Find("Maps\\Menu.map").empty());
  for (const std::string& Map : Maps) {
    SCOPED_TRACE(Map);
    const std::vector<std::string> L = Lines(Find(Map));
    ASSERT_FALSE(L.empty());
    // The first line must be exactly this version string; blocks are checked only from the second
    // line on.
    EXPECT_EQ(L[0], "Zelvo3D v0.9 (DX9.2006)");
    bool Open = false;
    for (size_t I = 1; I < L.size(); ++I) {
      // Blocks never nest: opening one while another is open fails, and so does closing when none
      // is open. Lines are reported counting from 1.
      if (L[I].rfind("{?", 0) == 0) {
        EXPECT_FALSE(Open) << "line " << I + 1;
        EXPECT_NE(std::find(Tags.begin(), Tags.end(), L[I]), Tags.end()) << L[I];
        Open = true;
      } else if (L[I] == "END}") {
        EXPECT_TRUE(Open) << "line " << I + 1;
        Open = false;
      }
    }
    EXPECT_FALSE(Open);
  }
}

TEST(DataFiles, MapsOfferTheCameraPointsTheGameLooksFor) {
  for (const std::string& Map : MapFiles()) {
    SCOPED_TRACE(Map);
    const std::vector<std::string> Vars = ValuesOf(Find(Map), {"vars"});
    auto Has = [&](const std::string& Player) {
      // Only the exact value text counts; any other spelling or spacing misses.
      return std::count(Vars.begin(), Vars.end(), "ChessClass=camera||Player=" + Player + "||") > 0;
    };
    EXPECT_TRUE(Has("overview"));
    // The menu map needs only the overview point; the name is compared lower-cased.
    if (Lower(Map) == "maps\\menu.map") continue;
    EXPECT_TRUE(Has("white"));
    EXPECT_TRUE(Has("black"));
  }
}

TEST(DataFiles, FilesNamedByMapsAndTextureDescriptionsExist) {
  std::vector<std::string> Sources = MapFiles();
  for (const char* Ztx : {"Textures\\GUI\\ButtonOver.ztx", "Textures\\GUI\\ButtonCheckedOver.ztx",
                          "Textures\\Misc\\Blue.ztx", "Textures\\Misc\\Green.ztx"}) {
    ASSERT_FALSE(Find(Ztx).empty()) << Ztx;
    // at(0) throws if the file is empty, which errors the test.
    EXPECT_EQ(Lines(Find(Ztx)).at(0), "[Global]") << Ztx;
    Sources.push_back(Ztx);
  }
  // Every texture, texture name, lightmap and mesh file named by a map or a texture description
  // must resolve through Find.
  for (const std::string& Source : Sources)
    for (const std::string& Named : ValuesOf(Find(Source), {"texture", "texturename", "lightmap", "meshfile"}))
      EXPECT_FALSE(Find(Named).empty()) << Source << " names " << Named;
}

TEST(DataFiles, FontHoldsGlyphsForEveryPrintableCodeAndItsTexture) {
  const std::string Path = Find("Font\\Chess.zft");
  ASSERT_FALSE(Path.empty());
  const std::vector<std::string> L = Lines(Path);
  ASSERT_FALSE(L.empty());
  EXPECT_EQ(L[0], "{?FONT");
  const auto Starts = [&](const std::string& Prefix) {
    return std::count_if(L.begin(), L.end(), [&](const std::string& S) { return S.rfind(Prefix, 0) == 0; });
  };
  EXPECT_EQ(Starts("uv1="), 127);
  EXPECT_EQ(Starts("{?TEXTURE"), 1);
  EXPECT_EQ(Starts("col="), 256);
  // One END} closes the font and the other closes its single texture block.
  EXPECT_EQ(Starts("END}"), 2);
}

TEST(DataFiles, KeyFileBindsTheFiveKeys) {
  const std::string Path = Find("Chess.ini");
  ASSERT_FALSE(Path.empty());
  const std::vector<std::string> L = Lines(Path);
  ASSERT_FALSE(L.empty());
  EXPECT_EQ(L[0], "[Keys]");
  for (const char* Key : {"Up", "Down", "Left", "Right", "Select"}) {
    // The "=" in the prefix keeps "Up" from matching a longer key that starts with it. The first
    // matching line wins.
    const auto Line = std::find_if(L.begin(), L.end(), [&](const std::string& S) { return S.rfind(std::string(Key) + "=", 0) == 0; });
    ASSERT_NE(Line, L.end()) << Key;
    const std::string Value = Line->substr(Line->find('=') + 1);
    // The value must be a non-empty run of decimal digits.
    EXPECT_TRUE(!Value.empty() && std::all_of(Value.begin(), Value.end(), ::isdigit)) << Key;
  }
}

}  // namespace
}  // namespace zelvo
