/*
 * Turns "{?TERRAIN" map blocks into height-map terrains and builds each one for drawing.
 * LoadMapBlock starts a terrain for each "name" line and passes its other keys to ApplyKey. A
 * "heightmap" key resizes the grid from the sizes read so far, reads one number per grid entry
 * through ReadHeight, and then calls Build. Build bakes the lights into the grid points and writes
 * six lightmapped vertices per cell into a fresh vertex buffer. ReadHeight's position lives in
 * ReadPos, which is shared between calls, so a height map has to be read from start to end in a
 * single pass.
 */
#include "engine/core/Zelvo3DTerrain.h"

#include <algorithm>

#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DLight.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DRender.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/core/Zelvo3DVertexDefs.h"
#include "engine/ostrel/OstrelScreen.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

// The cell counts that SetSize clamps to in each direction; at 256 x 256 cells the vertex buffer
// holds 393216 vertices.
constexpr int MinCells = 3;
constexpr int MaxCells = 256;
// Each cell is two triangles with three vertices of its own; there is no index buffer, so shared
// corners are stored again.
constexpr int VerticesPerCell = 6;

// Through the engine's texture list; -1 without one.
int LoadEngineTexture(const std::string& Name) {
  return Zelvo3D_Engine && Zelvo3D_Engine->Textures ? Zelvo3D_Engine->Textures->LoadTexture(Name) : -1;
}

// The light of one colour channel as the vertex colour holds it: full light gives 254.
float ChannelByte(float Sum) { return std::min(Sum, 255.0f) / 256 * 255; }

}  // namespace

// --- One terrain ---

void TZelvo3D_Terrain::SetSize(int ATotalX, int ATotalY, float ALength, float AWidth) {
  // For example, SetSize(1, 300, ...) gives a grid of 3 x 256 cells.
  TotalX = std::clamp(ATotalX, MinCells, MaxCells);
  TotalY = std::clamp(ATotalY, MinCells, MaxCells);
  Length = ALength + 1;
  Width = AWidth + 1;
  // Every call sets all heights and colours back to zero, even when the size does not change; 32 x
  // 32 cells give 33 x 33 = 1089 entries.
  Heights.assign(static_cast<size_t>(TotalX + 1) * static_cast<size_t>(TotalY + 1), TZelvo3D_TerrainPoint{});
}

void TZelvo3D_Terrain::AddSplatTexture(const std::string& AName) {
  SplatTextures.push_back({LoadEngineTexture(AName), AName});
}

TZelvo3D_Vector TZelvo3D_Terrain::PointPosition(int X, int Z) const {
  const int Index = HeightIndex(X, Z);
  // A coordinate off the grid, or an index past the end of Heights, gives height 0 and never reads
  // outside the vector.
  const bool Inside = X >= 0 && X <= TotalX && Z >= 0 && Z <= TotalY && Index >= 0 &&
                      static_cast<size_t>(Index) < Heights.size();
  const float Height = Inside ? Heights[static_cast<size_t>(Index)].Height : 0;
  // X steps along world x in parts of Width and Z along z in parts of Length; for example, a Width
  // of 2049 over 32 cells gives about 64.03 units per cell.
  const float CellWidth = TotalX > 0 ? Width / static_cast<float>(TotalX) : 0;
  const float CellLength = TotalY > 0 ? Length / static_cast<float>(TotalY) : 0;
  return {Location.x + static_cast<float>(X) * CellWidth, Location.y + Height,
          Location.z + static_cast<float>(Z) * CellLength};
}

void TZelvo3D_Terrain::BakeLights(const TZelvo3D_Lights* Lights) {
  // Each entry once, at the first point that uses it: the last column shares the next row's first
  // entries, and the last row (drawn as well) is lit like the others.
  for (int Z = 0; Z <= TotalY; ++Z)
    for (int X = 0, LastX = Z == TotalY ? TotalX : TotalX - 1; X <= LastX; ++X) {
      const TZelvo3D_Vector P = PointPosition(X, Z);
      float R = 0, G = 0, B = 0;
      // When Lights is null, every point stays black.
      for (int I = 0; Lights && I < Lights->Count(); ++I) {
        const TZelvo3D_Light& L = *Lights->Items(I);
        const float D = VectorDistance(P, L.Position);
        if (L.Radius <= 0 || L.Radius < D) continue;
        // The falloff is linear: a light of radius 100 at distance 25 adds 0.75 of its colour.
        // Sums above 255 are capped by ChannelByte.
        const float Share = 1 - D / L.Radius;
        R += L.GetRed() * Share;
        G += L.GetGreen() * Share;
        B += L.GetBlue() * Share;
      }
      Heights[static_cast<size_t>(HeightIndex(X, Z))].Colour = PackColor255(ChannelByte(R), ChannelByte(G), ChannelByte(B));
    }
}

bool TZelvo3D_Terrain::FillVertexBuffer(gpu::TDevice& Device) {
  // A 32 x 32 grid has 1024 cells, which makes 6144 vertices.
  const auto Cells = static_cast<uint32_t>(TotalX * TotalY);
  const uint32_t Bytes = Cells * VerticesPerCell * sizeof(TZelvo3D_LightmapVertex);
  gpu::PVertexBuffer Buffer;
  if (gpu::Failed(Device.CreateVertexBuffer(Bytes, gpu::usageWriteOnly, FVF_LIGHTMAPVERTEX, gpu::TPool::Managed,
                                            Buffer)) ||
      !Buffer)
    return false;
  void* Data = nullptr;
  // If the lock fails, the new buffer is dropped; VertexBuffer stays empty, as Build left it.
  if (gpu::Failed(Buffer->Lock(0, 0, &Data, 0)) || !Data) return false;
  auto* V = static_cast<TZelvo3D_LightmapVertex*>(Data);
  const auto Vertex = [this](int A, int B) {
    const TZelvo3D_Vector P = PointPosition(A, B);
    const float FA = static_cast<float>(A), FB = static_cast<float>(B);
    const float FX = static_cast<float>(TotalX), FY = static_cast<float>(TotalY);
    // The first UV pair repeats the base texture TextureU times across the grid (10000 over 32
    // cells gives 312.5 repeats per cell). The second pair runs from 0 to 1 once over the whole
    // grid.
    return MakeLightmapVertex(Heights[static_cast<size_t>(HeightIndex(A, B))].Colour, P.x, P.y, P.z,
                              FA * TextureU / FX, FB * TextureV / FY, FA / FX, FB / FY);
  };
  // Cells are written column by column. Each cell is the triangles (X,Z),(X+1,Z),(X,Z+1) and
  // (X+1,Z),(X+1,Z+1),(X,Z+1).
  for (int X = 0; X < TotalX; ++X)
    for (int Z = 0; Z < TotalY; ++Z) {
      *V++ = Vertex(X, Z);
      *V++ = Vertex(X + 1, Z);
      *V++ = Vertex(X, Z + 1);
      *V++ = Vertex(X + 1, Z);
      *V++ = Vertex(X + 1, Z + 1);
      *V++ = Vertex(X, Z + 1);
    }
  Buffer->Unlock();
  // The buffer is kept only after it is unlocked, so a kept buffer has every vertex written.
  VertexBuffer = std::move(Buffer);
  return true;
}

bool TZelvo3D_Terrain::Build(TOstrelScreen* Screen, const TZelvo3D_Lights* Lights) {
  // These are cleared first, so any early return leaves the terrain unbuilt, with no buffer and no
  // triangles.
  VertexBuffer.reset();
  Built = false;
  TriangleCount = 0;
  // The grid must match the heights it is drawn from; SetSize keeps them in step.
  if (Heights.size() != static_cast<size_t>(TotalX + 1) * static_cast<size_t>(TotalY + 1)) return false;
  BakeLights(Lights);
  gpu::TDevice* Device = Screen ? Screen->Device() : nullptr;
  if (!Device || !FillVertexBuffer(*Device)) return false;
  // For example, 32 x 32 cells give 2048 triangles.
  TriangleCount = 2 * TotalX * TotalY;
  Built = true;
  return true;
}

void TZelvo3D_Terrain::Release() {
  Built = false;
  // Once the heights are cleared, Build fails its size check until SetSize runs again.
  Heights.clear();
  VertexBuffer.reset();
}

// --- The terrain list ---

void TZelvo3D_TerrainEngine::Initialize(TOstrelScreen* AScreen, TZelvo3D_Lights* ALights) {
  Screen = AScreen;
  Lights = ALights;
}

int TZelvo3D_TerrainEngine::Add(const std::string& AName) {
  auto T = std::make_unique<TZelvo3D_Terrain>();
  T->Name = AName;
  T->ID = Random(100000);
  T->SetSize(32, 32, 2048, 2048);
  T->TextureU = 10000;
  T->TextureV = 10000;
  Terrains.push_back(std::move(T));
  return Count() - 1;
}

void TZelvo3D_TerrainEngine::Clear() {
  // Each terrain is released before the list frees it.
  for (const auto& T : Terrains) T->Release();
  Terrains.clear();
}

// Example with ReadPos 1 and ",1.5,2;": the first call skips "," and reads "1.5", stopping on the
// next ",". The second call reads "2" and stops on ";". The third call finds ";" and returns 0.
float TZelvo3D_TerrainEngine::ReadHeight(const std::string& Text, char Separator) {
  // The end of the text reads as the final ";".
  const auto At = [&Text](int Pos) {
    return Pos >= 1 && static_cast<size_t>(Pos) <= Text.size() ? Text[static_cast<size_t>(Pos - 1)] : ';';
  };
  if (At(ReadPos) == ';') {
    WriteLog("Error while loading terrain: More heightpoints then values defined in ");
    return 0;
  }
  ++ReadPos;  // past the separator before the number
  const int First = ReadPos;
  while (At(ReadPos) != Separator && At(ReadPos) != ';') ++ReadPos;
  return FixedStrToFloat(Text.substr(static_cast<size_t>(First - 1), static_cast<size_t>(ReadPos - First)));
}

void TZelvo3D_TerrainEngine::ReadHeightMap(TZelvo3D_Terrain& T, const std::string& Value) {
  // Reading starts again at the first character of this height map.
  ReadPos = 1;
  // SetSize clamps the cell counts that were read and resizes the heights. It also adds one to
  // Length and Width again, so a length of 2048 ends up as 2049.
  T.SetSize(T.TotalX, T.TotalY, T.Length, T.Width);
  // One number is read per entry, in storage order: 1089 numbers for 32 x 32 cells. A list that is
  // too short leaves zeros and logs one line for each missing number.
  for (TZelvo3D_TerrainPoint& Point : T.Heights) Point.Height = ReadHeight(Value, ',');
  // The result is not kept; a failed build simply leaves the terrain unbuilt.
  T.Build(Screen, Lights);
}

void TZelvo3D_TerrainEngine::ApplyKey(TZelvo3D_Terrain& T, const std::string& Key, const std::string& Value,
                                      int& SplatKey) {
  if (Key == "texture") {
    T.Texture = Value;
    T.TextureIndex = LoadEngineTexture(Value);
  } else if (Key == "totalx") {
    // Counts are stored as read and are only clamped when a height map is read, so the size keys
    // have to come before "heightmap".
    T.TotalX = StrToInt(Value);
  } else if (Key == "totaly") {
    T.TotalY = StrToInt(Value);
  } else if (Key == "location") {
    StrToVector(Value, T.Location);
  } else if (Key == "length") {
    T.Length = FixedStrToFloat(Value);
  } else if (Key == "width") {
    T.Width = FixedStrToFloat(Value);
  } else if (Key == "heightmultiplier") {
    T.HeightMultiplier = StrToInt(Value);
  } else if (Key == "textureu") {
    T.TextureU = FixedStrToFloat(Value);
  } else if (Key == "texturev") {
    T.TextureV = FixedStrToFloat(Value);
  } else if (Key == "usesplat") {
    // Splat layers are turned on only by exactly "1".
    T.UseSplat = Value == "1";
  } else if (Key == "tex" + IntToStr(SplatKey)) {
    T.AddSplatTexture(Value);
    ++SplatKey;
  } else if (Key == "heightmap") {
    ReadHeightMap(T, Value);
  }
}

bool TZelvo3D_TerrainEngine::LoadMapBlock(std::string_view Text) {
  TZelvo3D_Terrain* Current = nullptr;
  int SplatKey = 0;  // counted over the whole block
  bool Reading = false, Result = false;
  std::string Key, Value;  // reused by every line
  for (const std::string_view Line : SplitLines(Text)) {
    // The end line closes the block; it is not a broken line.
    if (Line == "END}") {
      Reading = false;
      continue;
    }
    // Lines before the block start, and empty lines, are skipped.
    if (Reading && !Line.empty()) {
      // A broken line stops reading and sets the result to false; a later "{?TERRAIN" starts
      // reading again and sets it back to true.
      if (!SplitKeyValue(Line, Key, Value)) {
        Reading = false;
        Result = false;
      } else {
        LowerInPlace(Key);
        // Each name starts a new terrain, and the keys after it apply to that terrain.
        if (Key == "name") {
          Current = Items(Add(Value));
        } else if (Current) {
          ApplyKey(*Current, Key, Value, SplatKey);
        } else if (Key == "heightmap") {
          return Result;
        }
      }
    }
    // This check comes after the key handling, so the start line itself is never parsed as a key.
    if (Line == "{?TERRAIN") {
      Reading = true;
      Result = true;
    }
  }
  // The result is false when no block start was found.
  return Result;
}

}  // namespace zelvo
