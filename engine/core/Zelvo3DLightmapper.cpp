#include "engine/core/Zelvo3DLightmapper.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DLight.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/ostrel/OstrelPrimitives.h"
#include "engine/ostrel/OstrelUtils.h"
#include "platform/os/Forms.h"

namespace zelvo {

// What the bake reads of a light, taken once per object so that the threads share nothing that
// the messages handled meanwhile may change.
struct TZelvo3D_Lightmapper::TBakeLight {
  TZelvo3D_Vector Position;
  float Radius, R, G, B, Brightness;
  bool CastShadows;
};

// Everything a cell's texels depend on besides the record and the occluders.
struct TZelvo3D_Lightmapper::TBakeSettings {
  int32_t TexelSize;
  float AmbientR, AmbientG, AmbientB;
  bool Shadows;
  std::vector<TBakeLight> Lights;
  int64_t BlurRuns;  // of each cell once it is lit
};

namespace {

bool Finite(const TZelvo3D_Vector& V) { return std::isfinite(V.x) && std::isfinite(V.y) && std::isfinite(V.z); }

TZelvo3D_Vector Normalised(const TZelvo3D_Vector& V) {
  const float Length = std::sqrt(VectorDot(V, V));
  return MakeVector(V.x / Length, V.y / Length, V.z / Length);
}

TZelvo3D_Vector Times(const TZelvo3D_Vector& V, float F) { return MakeVector(V.x * F, V.y * F, V.z * F); }

// The nearest integer, halves to the even one; NaN gives 0.
int NearestEven(double Value) {
  if (!(Value == Value)) return 0;
  const double Floor = std::floor(Value), Rest = Value - Floor;
  if (Rest > 0.5 || (Rest == 0.5 && std::fmod(Floor, 2) != 0)) return static_cast<int>(Floor + 1);
  return static_cast<int>(Floor);
}

// A channel cut at 255, raised to its ambient floor, then to the nearest integer; the byte range
// holds whatever the ambient values are.
uint8_t Channel(float Value, float Ambient) {
  if (Value > 255) Value = 255;
  if (Value < Ambient) Value = Ambient;
  return static_cast<uint8_t>(std::clamp(NearestEven(std::clamp(Value, -1.0f, 256.0f)), 0, 255));
}

uint32_t PackTexel(uint8_t R, uint8_t G, uint8_t B) { return R | G << 8 | static_cast<uint32_t>(B) << 16; }

// The texture's five-point blur held inside one cell of T x T texels: a texel is averaged with
// those of its four neighbours that lie in the cell, so no light of the next triangle's cell
// reaches its edge. In place and in the texture blur's order.
void BlurCell(uint32_t* Cell, int T) {
  static constexpr int Near[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (int I = 0; I < T; ++I)
    for (int J = 0; J < T; ++J) {
      int Sum[3] = {0, 0, 0}, Count = 0;
      for (const auto& N : Near) {
        const int X = I + N[0], Y = J + N[1];
        if (X < 0 || X >= T || Y < 0 || Y >= T) continue;
        const uint32_t C = Cell[size_t(Y) * T + X];
        Sum[0] += C & 0xFF;
        Sum[1] += C >> 8 & 0xFF;
        Sum[2] += C >> 16 & 0xFF;
        ++Count;
      }
      Cell[size_t(J) * T + I] = PackTexel(uint8_t(Sum[0] / Count), uint8_t(Sum[1] / Count), uint8_t(Sum[2] / Count));
    }
}

// Distance from P to the box Min .. Max.
double DistanceToBox(const TZelvo3D_Vector& P, const double Min[3], const double Max[3]) {
  const double Point[3] = {P.x, P.y, P.z};
  double Sum = 0;
  for (int A = 0; A < 3; ++A) {
    const double Out = std::max({Min[A] - Point[A], 0.0, Point[A] - Max[A]});
    Sum += Out * Out;
  }
  return std::sqrt(Sum);
}

}  // namespace

TZelvo3D_Lightmapper::TZelvo3D_Lightmapper(TComponent* AOwner) {
  Primitives = NewComponent<TOstrelPrimitives>(AOwner);
  if (!AOwner) FOwnPrimitives.reset(Primitives);
}

TZelvo3D_Lightmapper::~TZelvo3D_Lightmapper() = default;

void TZelvo3D_Lightmapper::Initialize(TZelvo3D_Lights* ALights, TZelvo3D_Geometry* AGeometry, TOstrelScreen* AScreen,
                                      TZelvo3D_Textures* ATextures) {
  Lights = ALights;
  Geometry = AGeometry;
  Screen = AScreen;
  Textures = ATextures;
  if (Primitives) Primitives->SetOstrelScreen(AScreen);
}

bool TZelvo3D_Lightmapper::GridSize(int32_t& W, int32_t& H, int32_t TriangleCount) const {
  W = H = 1;
  if (TexelSize <= 0) return false;
  // Above 2048 texels a cell would not fit the limit even once.
  const int64_t Limit = NearestEven(1024.0 / TexelSize);
  if (Limit < 1) return false;
  while (int64_t(W) * H < TriangleCount) {
    W *= 2;
    if (W > Limit) {
      W = 1;
      H *= 2;
      if (H > Limit) return false;
    }
  }
  return true;
}

int TZelvo3D_Lightmapper::AddWork(int32_t ObjectIndex, int32_t TriangleIndex) {
  TZelvo3D_LightmapTriangle Record;
  Record.ObjectIndex = ObjectIndex;
  Record.TriangleIndex = TriangleIndex;
  Work.push_back(Record);
  return static_cast<int>(Work.size()) - 1;
}

void TZelvo3D_Lightmapper::TriangleNormal(TZelvo3D_LightmapTriangle& R) const {
  R.Normal = Normalised(VectorCross(VectorSubtract(R.P0, R.P1), VectorSubtract(R.P2, R.P1)));
}

void TZelvo3D_Lightmapper::PrepareTriangle(TZelvo3D_LightmapTriangle& R) const {
  TriangleNormal(R);
  const float X = std::fabs(R.Normal.x), Y = std::fabs(R.Normal.y), Z = std::fabs(R.Normal.z);
  R.Axis = X > Y && X > Z ? 1 : Y > X && Y > Z ? 2 : 3;
  const TZelvo3D_Vector* P[3] = {&R.P0, &R.P1, &R.P2};
  for (int K = 0; K < 3; ++K) {
    R.U[K] = R.Axis == 1 ? P[K]->y : P[K]->x;
    R.V[K] = R.Axis == 3 ? P[K]->y : P[K]->z;
  }
  R.MinU = std::min({R.U[0], R.U[1], R.U[2]});
  R.MaxU = std::max({R.U[0], R.U[1], R.U[2]});
  R.MinV = std::min({R.V[0], R.V[1], R.V[2]});
  R.MaxV = std::max({R.V[0], R.V[1], R.V[2]});
  // No normal, or a box without width or height, would divide by zero below and in the plane.
  R.Degenerate = R.Degenerate || !Finite(R.Normal) || !(R.MaxU > R.MinU) || !(R.MaxV > R.MinV);
  if (R.Degenerate) return;
  for (int K = 0; K < 3; ++K) {
    R.U[K] = (R.U[K] - R.MinU) / (R.MaxU - R.MinU);
    R.V[K] = (R.V[K] - R.MinV) / (R.MaxV - R.MinV);
  }
}

void TZelvo3D_Lightmapper::BakeTriangle(TZelvo3D_LightmapTriangle& R, TZelvo3D_StaticTexture* Texture, int32_t X,
                                        int32_t Y) {
  FramePlane(R);
  std::vector<uint32_t> Cell(static_cast<size_t>(TexelSize) * TexelSize);
  LightCell(R, SettingsNow(), FOccluders, Cell.data());
  WriteCell(Cell.data(), Texture, X, Y);
}

void TZelvo3D_Lightmapper::FramePlane(TZelvo3D_LightmapTriangle& R) const {
  if (R.Degenerate) return;
  const TZelvo3D_Vector N = Normalised(VectorCross(VectorSubtract(R.P1, R.P0), VectorSubtract(R.P2, R.P0)));
  const float D = VectorDot(N, R.P0);
  R.Normal = MakeVector(-N.x, -N.y, -N.z);
  const TZelvo3D_Vector& M = R.Normal;
  // The point of the plane over (U, V) of the projection, solved for the dominant axis.
  auto At = [&](float U, float V) {
    switch (R.Axis) {
      case 1: return MakeVector(-(M.y * U + M.z * V + D) / M.x, U, V);
      case 2: return MakeVector(U, -(M.x * U + M.z * V + D) / M.y, V);
      default: return MakeVector(U, V, -(M.x * U + M.y * V + D) / M.z);
    }
  };
  R.O = At(R.MinU, R.MinV);
  R.EdgeU = VectorSubtract(At(R.MaxU, R.MinV), R.O);
  R.EdgeV = VectorSubtract(At(R.MinU, R.MaxV), R.O);
  R.Degenerate = !Finite(R.O) || !Finite(R.EdgeU) || !Finite(R.EdgeV);
}

bool TZelvo3D_Lightmapper::InShadow(const TZelvo3D_Vector& LightPosition, const TZelvo3D_Vector& Point, int32_t,
                                    int32_t ObjectIndex) const {
  return FOccluders.Blocks(LightPosition, Point, ObjectIndex);
}

TZelvo3D_Lightmapper::TBakeSettings TZelvo3D_Lightmapper::SettingsNow() const {
  TBakeSettings Result{TexelSize, AmbientR, AmbientG, AmbientB, Shadows, {}, Blur ? int64_t{BlurPasses} + 1 : 0};
  if (!Lights) return Result;
  for (const std::unique_ptr<TZelvo3D_Light>& L : Lights->Lights)
    // A radius of 0 or less would give 0 / 0 for the falloff: such a light lights nothing.
    if (L->Radius > 0)
      Result.Lights.push_back({L->Position, L->Radius, L->R, L->G, L->B, L->Brightness, L->CastShadows});
  return Result;
}

void TZelvo3D_Lightmapper::LightCell(const TZelvo3D_LightmapTriangle& R, const TBakeSettings& Settings,
                                     const TZelvo3D_Occluders& Occluders, uint32_t* Cell) {
  const int T = Settings.TexelSize;
  const float AmbientR = Settings.AmbientR, AmbientG = Settings.AmbientG, AmbientB = Settings.AmbientB;
  const uint32_t Ambient =
      PackTexel(Channel(AmbientR, AmbientR), Channel(AmbientG, AmbientG), Channel(AmbientB, AmbientB));
  if (R.Degenerate) {
    std::fill(Cell, Cell + size_t(T) * T, Ambient);
    return;
  }
  // Only the lights that reach some sample point of the cell; the test per texel stays as it is.
  double Min[3], Max[3], Scale = 1;
  const float Last = static_cast<float>(T - 1) / static_cast<float>(T);
  const TZelvo3D_Vector Corners[4] = {R.O, VectorAdd(R.O, Times(R.EdgeU, Last)), VectorAdd(R.O, Times(R.EdgeV, Last)),
                                      VectorAdd(VectorAdd(R.O, Times(R.EdgeU, Last)), Times(R.EdgeV, Last))};
  for (int A = 0; A < 3; ++A) {
    Min[A] = Max[A] = (&Corners[0].x)[A];
    for (const TZelvo3D_Vector& C : Corners) {
      Min[A] = std::min<double>(Min[A], (&C.x)[A]);
      Max[A] = std::max<double>(Max[A], (&C.x)[A]);
      Scale = std::max<double>(Scale, std::fabs((&C.x)[A]));
    }
  }
  std::vector<const TBakeLight*> Near;
  for (const TBakeLight& L : Settings.Lights) {
    const double Margin = 1e-4 * (Scale + std::fabs(L.Position.x) + std::fabs(L.Position.y) +
                                  std::fabs(L.Position.z) + L.Radius);
    if (DistanceToBox(L.Position, Min, Max) <= L.Radius + Margin) Near.push_back(&L);
  }
  for (int I = 0; I < T; ++I)
    for (int J = 0; J < T; ++J) {
      const float S = static_cast<float>(I) / static_cast<float>(T), Tj = static_cast<float>(J) / static_cast<float>(T);
      const TZelvo3D_Vector Q = VectorAdd(VectorAdd(R.O, Times(R.EdgeU, S)), Times(R.EdgeV, Tj));
      float Red = AmbientR, Green = AmbientG, Blue = AmbientB;
      for (const TBakeLight* L : Near) {
        const float D = VectorDistance(Q, L->Position);
        if (D > L->Radius) continue;
        if (L->CastShadows && Settings.Shadows && Occluders.Blocks(L->Position, Q, R.ObjectIndex)) continue;
        const float K = L->Brightness / 256, Falloff = 1 - D / L->Radius;
        Red += L->R * K * Falloff;
        Green += L->G * K * Falloff;
        Blue += L->B * K * Falloff;
      }
      Cell[size_t(J) * T + I] = PackTexel(Channel(Red, AmbientR), Channel(Green, AmbientG), Channel(Blue, AmbientB));
    }
}

void TZelvo3D_Lightmapper::WriteCell(const uint32_t* Cell, TZelvo3D_StaticTexture* Texture, int32_t X,
                                     int32_t Y) const {
  gpu::TTexture* Level = Texture ? Texture->Texture.get() : nullptr;
  if (!Level) return;
  const int T = TexelSize;
  for (int I = 0; I < T; ++I)
    for (int J = 0; J < T; ++J) {
      const uint32_t C = Cell[size_t(J) * T + I];
      PutTexturePixel(Level, X + I, Y + J, uint8_t(C), uint8_t(C >> 8), uint8_t(C >> 16), 255);
    }
}

void TZelvo3D_Lightmapper::SetLightmapCoordinates(const TZelvo3D_LightmapTriangle& R, TZelvo3D_Triangle& Triangle,
                                                  int32_t X, int32_t Y, int32_t W, int32_t H) const {
  const float T = static_cast<float>(TexelSize), Width = T * W, Height = T * H;
  for (int K = 0; K < 3; ++K) {
    TZelvo3D_TriangleCorner& C = Triangle.Corners[K];
    if (R.Degenerate) {
      C.LU = (X + T / 2) / Width;
      C.LV = (Y + T / 2) / Height;
      continue;
    }
    // One texel of the cell in from its edges, so that filtering never reads the next cell.
    const float U = R.U[K] >= 0.5f ? R.U[K] - 1 / T : R.U[K] + 1 / T;
    const float V = R.V[K] >= 0.5f ? R.V[K] - 1 / T : R.V[K] + 1 / T;
    C.LU = X / Width + U / W;
    C.LV = Y / Height + V / H;
  }
}

// ---- the object's bake

// Lights the cells of an object's triangles on threads, each cell into its own slot; Cell hands
// them to the main thread in order. With one thread the main thread lights each cell as it asks.
class TZelvo3D_Lightmapper::TCellWorkers {
public:
  TCellWorkers(const std::vector<TZelvo3D_LightmapTriangle>& AWork, const TBakeSettings& ASettings,
               const TZelvo3D_Occluders& AOccluders, int32_t Threads)
      : FWork(AWork), FSettings(ASettings), FOccluders(AOccluders),
        FTexels(size_t(ASettings.TexelSize) * ASettings.TexelSize), FCells(AWork.size() * FTexels),
        FDone(AWork.size(), 0) {
    size_t Count = Threads > 0 ? size_t(Threads) : std::max(1u, std::thread::hardware_concurrency());
    Count = std::min(Count, AWork.size());
    if (Count > 1)
      for (size_t I = 0; I < Count; ++I) FThreads.emplace_back([this] { Run(); });
  }
  ~TCellWorkers() {
    FStop = true;
    for (std::thread& Thread : FThreads) Thread.join();
  }
  // The texels of triangle T, once they are lit.
  const uint32_t* Cell(size_t T) {
    uint32_t* Result = FCells.data() + T * FTexels;
    if (FThreads.empty()) {
      Make(T);
      return Result;
    }
    std::unique_lock<std::mutex> Lock(FMutex);
    FReady.wait(Lock, [&] { return FDone[T] != 0 || FError; });
    if (FError) std::rethrow_exception(FError);
    return Result;
  }

private:
  void Make(size_t T) {
    uint32_t* Texels = FCells.data() + T * FTexels;
    LightCell(FWork[T], FSettings, FOccluders, Texels);
    for (int64_t Pass = 0; Pass < FSettings.BlurRuns; ++Pass) BlurCell(Texels, FSettings.TexelSize);
  }
  void Run() {
    for (size_t T = FNext++; T < FWork.size() && !FStop; T = FNext++) {
      std::exception_ptr Error;
      try {
        Make(T);
      } catch (...) {
        Error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> Lock(FMutex);
        FDone[T] = 1;
        if (Error && !FError) FError = Error;
      }
      FReady.notify_all();
    }
  }

  const std::vector<TZelvo3D_LightmapTriangle>& FWork;
  const TBakeSettings& FSettings;
  const TZelvo3D_Occluders& FOccluders;
  const size_t FTexels;
  std::vector<uint32_t> FCells;
  std::vector<char> FDone;
  std::exception_ptr FError;
  std::atomic<size_t> FNext{0};
  std::atomic<bool> FStop{false};
  std::mutex FMutex;
  std::condition_variable FReady;
  std::vector<std::thread> FThreads;
};


void TZelvo3D_Lightmapper::Build() {
  // A map loaded by a message handled during a bake appends its objects, which this bake reaches.
  if (FBaking || !Geometry || !Textures) return;
  FBaking = true;
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } Done{FBaking};
  Abort = false;
  Progress = 0;
  int Counter = 0;
  FOccluders.Build(*Geometry);
  FOccluderObjects = Geometry->ObjectCount();
  for (int I = 0; I < Geometry->ObjectCount(); ++I) {
    Progress = static_cast<float>(I) / static_cast<float>(Geometry->ObjectCount()) * 100;
    Application().ProcessMessages();
    // A message handled outside a map load may have cleared the scene.
    if (Abort || I >= Geometry->ObjectCount()) return;
    if (FOccluderObjects != Geometry->ObjectCount()) {
      FOccluders.Build(*Geometry);
      FOccluderObjects = Geometry->ObjectCount();
    }
    TZelvo3D_Object& Object = *Geometry->Objects[static_cast<size_t>(I)];
    TexelSize = UseDefaultTexelSize ? DefaultTexelSize : Object.LightmapTexelSize;
    int32_t W = 1, H = 1;
    if (!GridSize(W, H, static_cast<int32_t>(Object.Triangles.size()))) {
      Object.LightmapIndex = -1;
      Object.LightmapName.clear();
      continue;
    }
    const std::string Name = "*LightMaps\\" + std::to_string(Counter++);
    const int Index = LightmapEntry(Name);
    StaticTextureAt(Index)->CreateBlank(Screen, TexelSize * W, TexelSize * H, Name);
    StaticTextureAt(Index)->SetName(Name);
    Object.LightmapIndex = Index;
    Object.LightmapName = Name;
    if (!BakeObject(I, Index, W, H)) return;
    Geometry->Objects[static_cast<size_t>(I)]->Build(Screen);
  }
}

int TZelvo3D_Lightmapper::LightmapEntry(const std::string& Name) {
  int Index = Textures->IndexOfName(Name);
  if (Index < 0) return Textures->Add(0);
  std::unique_ptr<TZelvo3D_Texture>& Entry = Textures->Textures[static_cast<size_t>(Index)];
  Entry->Unload();
  // An entry of another kind under that name gives way to a static texture at the same index.
  if (!dynamic_cast<TZelvo3D_StaticTexture*>(Entry.get())) Entry = std::make_unique<TZelvo3D_StaticTexture>(Screen);
  return Index;
}

TZelvo3D_StaticTexture* TZelvo3D_Lightmapper::StaticTextureAt(int Index) const {
  if (!Textures || Index < 0 || Index >= Textures->Count()) return nullptr;
  return dynamic_cast<TZelvo3D_StaticTexture*>(Textures->Textures[static_cast<size_t>(Index)].get());
}

bool TZelvo3D_Lightmapper::BakeObject(int ObjectIndex, int TextureIndex, int32_t W, int32_t H) {
  Work.clear();
  Work.reserve(Geometry->Objects[static_cast<size_t>(ObjectIndex)]->Triangles.size());
  {
    const TZelvo3D_Object& Object = *Geometry->Objects[static_cast<size_t>(ObjectIndex)];
    const size_t Positions = Object.Positions.size();
    for (size_t T = 0; T < Object.Triangles.size(); ++T) {
      TZelvo3D_LightmapTriangle& R = Work[static_cast<size_t>(AddWork(ObjectIndex, static_cast<int32_t>(T)))];
      TZelvo3D_Vector* P[3] = {&R.P0, &R.P1, &R.P2};
      for (int K = 0; K < 3; ++K) {
        const int32_t Position = Object.Triangles[T].Corners[K].PositionIndex;
        // A corner that names no position leaves a triangle the object's Build drops.
        if (Position < 0 || static_cast<size_t>(Position) >= Positions) R.Degenerate = true;
        else *P[K] = Object.Positions[static_cast<size_t>(Position)];
      }
      PrepareTriangle(R);
      FramePlane(R);
    }
  }
  const TBakeSettings Settings = SettingsNow();
  const size_t Count = Work.size();
  TCellWorkers Workers(Work, Settings, FOccluders, ThreadCount);
  int32_t X = 0, Y = 0;
  for (size_t T = 0; T < Count; ++T) {
    Application().ProcessMessages();
    if (Abort || ObjectIndex >= Geometry->ObjectCount()) return false;
    WriteCell(Workers.Cell(T), StaticTextureAt(TextureIndex), X, Y);
    TZelvo3D_Object& Object = *Geometry->Objects[static_cast<size_t>(ObjectIndex)];
    if (T < Object.Triangles.size()) SetLightmapCoordinates(Work[T], Object.Triangles[T], X, Y, W, H);
    X += Settings.TexelSize;
    if (X >= Settings.TexelSize * W) {
      X = 0;
      Y += Settings.TexelSize;
    }
  }
  return true;
}

}  // namespace zelvo
