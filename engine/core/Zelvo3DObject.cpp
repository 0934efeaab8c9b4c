#include "engine/core/Zelvo3DObject.h"

#include <algorithm>
#include <limits>

#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DVertexDefs.h"
#include "engine/ostrel/OstrelScreen.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

// The items of a value, each ended by ";"; text after the last ";" is no item.
std::vector<std::string_view> SplitItems(std::string_view Value) {
  std::vector<std::string_view> Items;
  Items.reserve(static_cast<size_t>(std::count(Value.begin(), Value.end(), ';')));
  for (size_t End; (End = Value.find(';')) != std::string_view::npos; Value.remove_prefix(End + 1))
    Items.push_back(Value.substr(0, End));
  return Items;
}

// The first corner that names no position, nullptr when all do.
const TZelvo3D_TriangleCorner* BrokenCorner(const TZelvo3D_Triangle& T, size_t PositionCount) {
  for (const TZelvo3D_TriangleCorner& Corner : T.Corners)
    if (Corner.PositionIndex < 0 || static_cast<size_t>(Corner.PositionIndex) >= PositionCount) return &Corner;
  return nullptr;
}

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view Text) { return BlockLines(Text); }

TZelvo3D_Object::TZelvo3D_Object(int32_t AID, bool ALightmapped) : ID(AID), Lightmapped(ALightmapped) {}

void TZelvo3D_Object::LoadFromBlock(std::string_view Text, const std::string& Header) {
  // Line by line from the text: a large block needs no list of its lines. A line makes one
  // triangle at most, so the list grows once, not by doubling through the block.
  Triangles.reserve(Triangles.size() + static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n')));
  const std::string Source = "object block";
  bool Reading = false;
  int64_t Number = 1;
  for (size_t Pos = 0; Pos < Text.size(); ++Number) ReadLine(NextLine(Text, Pos), Header, Reading, Source, Number);
}

void TZelvo3D_Object::LoadFromLines(const std::vector<std::string_view>& Lines, const std::string& Header,
                                    const std::string& Source, int FirstLine) {
  bool Reading = false;
  for (size_t I = 0; I < Lines.size(); ++I)
    ReadLine(Lines[I], Header, Reading, Source, FirstLine + static_cast<int64_t>(I));
}

void TZelvo3D_Object::ReadLine(std::string_view Line, const std::string& Header, bool& Reading,
                               const std::string& Source, int64_t Number) {
  if (Line == Header) {
    Reading = true;
    return;
  }
  if (!Reading || Line.empty()) return;
  const size_t Equals = Line.find('=');
  if (Equals == std::string_view::npos) {
    Reading = false;
    return;
  }
  try {
    std::string Key(Line.substr(0, Equals));
    LowerInPlace(Key);
    ApplyKey(Key, Line.substr(Equals + 1));
  } catch (const Exception& E) {
    throw EConvertError(Source + ", line " + IntToStr(Number) + ": " + E.Message());
  }
}

void TZelvo3D_Object::ApplyKey(std::string_view Key, std::string_view Value) {
  // Compared as views: by length first, without a call.
  if (Key == "object") {
    Name = Value;
  } else if (Key == "texture") {
    TextureName = Value;
  } else if (Key == "renderable") {
    Renderable = StrToInt(std::string(Value)) == 1;
  } else if (Key == "cull") {
    CullMode = StrToInt(std::string(Value));
  } else if (Key == "lightmap") {
    LightmapName = Value;
  } else if (Key == "vector") {
    for (const std::string_view Item : SplitItems(Value)) {
      TZelvo3D_Vector P;
      StrToVector(Item, P);
      Positions.push_back(P);
    }
  } else if (Key == "vertex") {
    ReadCorners(Value, false);
  } else if (Key == "lmcoor") {
    ReadCorners(Value, true);
  }
}

void TZelvo3D_Object::ReadCorners(std::string_view Value, bool Lightmap) {
  // The first three items are all that is read; the others are only counted.
  std::string_view Items[3];
  size_t Count = 0;
  for (size_t End; (End = Value.find(';')) != std::string_view::npos; Value.remove_prefix(End + 1), ++Count)
    if (Count < 3) Items[Count] = Value.substr(0, End);
  if (Lightmap && Triangles.empty()) return;
  if (Count < 3)
    LogError("Object " + Name + ": a " + (Lightmap ? "lightmap coordinate" : "vertex") + " line with " +
             IntToStr(static_cast<int64_t>(Count)) + " of three corners");
  // Read into a copy, so that a corner that does not convert leaves the lists as they were.
  TZelvo3D_Triangle T = Lightmap ? Triangles.back() : TZelvo3D_Triangle{};
  for (size_t K = 0; K < 3 && K < Count; ++K) {
    TZelvo3D_TriangleCorner& Corner = T.Corners[K];
    if (Lightmap) {
      int Unused = 0;
      StrToVertexRef(Items[K], Unused, Corner.LU, Corner.LV);
    } else {
      StrToVertexRef(Items[K], Corner.PositionIndex, Corner.U, Corner.V);
    }
  }
  if (Lightmap) {
    Triangles.back() = T;
    return;
  }
  // Missing corners repeat the last one given: the triangle stays in step with its lightmap line
  // but is degenerate, so it draws nothing and adds nothing to the normals.
  for (size_t K = std::max<size_t>(Count, 1); K < 3; ++K) T.Corners[K] = T.Corners[K - 1];
  Triangles.push_back(T);
}

void TZelvo3D_Object::AddPosition(float x, float y, float z) { Positions.push_back(MakeVector(x, y, z)); }

void TZelvo3D_Object::AddTriangle(const TZelvo3D_TriangleCorner& A, const TZelvo3D_TriangleCorner& B,
                                  const TZelvo3D_TriangleCorner& C) {
  Triangles.push_back(TZelvo3D_Triangle{{A, B, C}});
}

void TZelvo3D_Object::Reset() {
  Built = false;
  FTriangleCount = 0;
  CullMode = 2;
  TextureIndex = -1;
  TextureName.clear();
  Colour = 0xFFFFFFFF;
}

void TZelvo3D_Object::Clear() {
  Positions.clear();
  Triangles.clear();
  Reset();
  VertexBuffer.reset();
}

bool TZelvo3D_Object::Build(TOstrelScreen* Screen) { return Build(Screen ? Screen->Device() : nullptr); }

bool TZelvo3D_Object::Build(gpu::TDevice* Device) {
  Built = false;
  VertexBuffer.reset();
  DropBrokenTriangles();
  FTriangleCount = static_cast<int32_t>(Triangles.size());
  if (Triangles.empty() || !Device) return false;
  if (!FillBuffer(Device)) {
    VertexBuffer.reset();
    return false;
  }
  Built = true;
  return true;
}

// The lightmapper and the physics read these lists too, so a corner that names no position would
// reach them as well as the buffer: such a triangle goes.
void TZelvo3D_Object::DropBrokenTriangles() {
  const size_t Count = Positions.size();
  size_t Kept = 0;
  for (size_t I = 0; I < Triangles.size(); ++I) {
    const TZelvo3D_Triangle& T = Triangles[I];
    if (const TZelvo3D_TriangleCorner* Bad = BrokenCorner(T, Count)) {
      LogErrorParts("Object ", Name, ": triangle ", IntToStr(static_cast<int64_t>(I)), " uses position ",
                    IntToStr(Bad->PositionIndex), " of ", IntToStr(static_cast<int64_t>(Count)), " and is dropped");
      continue;
    }
    Triangles[Kept++] = T;
  }
  Triangles.resize(Kept);
}

bool TZelvo3D_Object::FillBuffer(gpu::TDevice* Device) {
  const uint32_t Stride = Lightmapped ? sizeof(TZelvo3D_LightmapVertex) : sizeof(TZelvo3D_LitVertex);
  const uint64_t Bytes = static_cast<uint64_t>(Triangles.size()) * 3 * Stride;
  if (Bytes > std::numeric_limits<uint32_t>::max()) {
    LogError("Object " + Name + ": too many triangles for one vertex buffer");
    return false;
  }
  std::vector<TZelvo3D_Vector> Normals;
  if (!Lightmapped) {
    Normals.assign(Positions.size(), TZelvo3D_Vector{});
    for (const TZelvo3D_Triangle& T : Triangles) {
      const int32_t P0 = T.Corners[0].PositionIndex, P1 = T.Corners[1].PositionIndex, P2 = T.Corners[2].PositionIndex;
      const TZelvo3D_Vector Face = FaceNormal(Positions[P2], Positions[P1], Positions[P0]);
      for (int32_t P : {P0, P1, P2}) Normals[P] = VectorAdd(Normals[P], Face);
    }
  }
  const uint32_t Fvf = Lightmapped ? FVF_LIGHTMAPVERTEX : FVF_LITVERTEX;
  if (gpu::Failed(Device->CreateVertexBuffer(static_cast<uint32_t>(Bytes), gpu::usageWriteOnly, Fvf,
                                             gpu::TPool::Managed, VertexBuffer)) ||
      !VertexBuffer)
    return false;
  void* Data = nullptr;
  if (gpu::Failed(VertexBuffer->Lock(0, 0, &Data, 0)) || !Data) return false;
  auto* Lit = static_cast<TZelvo3D_LitVertex*>(Data);
  auto* Mapped = static_cast<TZelvo3D_LightmapVertex*>(Data);
  for (const TZelvo3D_Triangle& T : Triangles)
    for (const TZelvo3D_TriangleCorner& C : T.Corners) {
      const TZelvo3D_Vector& P = Positions[C.PositionIndex];
      if (Lightmapped) {
        *Mapped++ = MakeLightmapVertex(Colour, P.x, P.y, P.z, C.U, C.V, C.LU, C.LV);
        continue;
      }
      TZelvo3D_LitVertex V = MakeLitVertex(Colour, P.x, P.y, P.z, C.U, C.V);
      const TZelvo3D_Vector& N = Normals[C.PositionIndex];
      V.NX = N.x, V.NY = N.y, V.NZ = N.z;
      *Lit++ = V;
    }
  VertexBuffer->Unlock();
  return true;
}

}  // namespace zelvo
