// renderframe [FRAMES]: frame time of a generated scene: a lightmapped floor, four lights, fog and a
// grid of mesh instances of two meshes with two levels of detail each, seen from above the grid's
// edge. Rows: the instance count, instances in list order by mesh (one binding per mesh and level)
// or alternating (a binding per instance), and the debug views on top.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchEngine.h"
#include "engine/core/Zelvo3DCamera.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DUtils.h"

namespace {

using namespace zelvo;

constexpr int Width = 640, Height = 480;

// Writes a value as a whole number of hundred-thousandths, the form the mesh and map text below
// use for numbers: 2.5 becomes "250000" and -2 becomes "-200000", rounded to the nearest unit.
std::string Fixed(double Value) { return std::to_string(std::lround(Value * 100000)); }

// A closed ring of Sides quads around the y axis, radius R, height 2R: a coarse column.
std::string Column(const std::string& Name, int Sides, double R) {
  std::string Block = "{?MESH\nObject=" + Name + "\nRenderable=1\nCull=1\nVector=V0(0,0,0);";
  // Each side adds two vertices after V0, the bottom at y = -R and then the top at y = R, which
  // the faces below address as V(1+2I) and V(2+2I); 48 sides give V1 to V96.
  for (int I = 0; I < Sides; ++I) {
    const double A = 2 * M_PI * I / Sides, X = R * std::cos(A), Z = R * std::sin(A);
    Block += "V(" + Fixed(X) + "," + Fixed(-R) + "," + Fixed(Z) + ");V(" + Fixed(X) + "," + Fixed(R) + "," + Fixed(Z) + ");";
  }
  Block += "\n";
  for (int I = 0; I < Sides; ++I) {
    // The modulo closes the ring: with 12 sides, side 11 has A = 23 and B = 1, so its quad joins
    // the first side's bottom vertex.
    const int A = 1 + 2 * I, B = 1 + 2 * ((I + 1) % Sides);
    // U runs once around the ring in Sides steps; it is written per face corner, so the last side
    // goes from 11/12 to 1 even though its B vertices also carry U 0 on the first side.
    const std::string U0 = Fixed(double(I) / Sides), U1 = Fixed(double(I + 1) / Sides);
    // Two triangles per side, with the bottom at V = 1 and the top at V = 0, give 2 x Sides
    // triangles: 96 for the 48-sided level and 24 for the 12-sided one.
    Block += "Vertex=V" + std::to_string(A) + "(" + U0 + ",100000);V" + std::to_string(B) + "(" + U1 + ",100000);V" +
             std::to_string(B + 1) + "(" + U1 + ",0);\n";
    Block += "Vertex=V" + std::to_string(A) + "(" + U0 + ",100000);V" + std::to_string(B + 1) + "(" + U1 + ",0);V" +
             std::to_string(A + 1) + "(" + U0 + ",0);\n";
  }
  return Block + "END}\n";
}

void WriteFile(const std::filesystem::path& Path, const std::string& Text) {
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // engine opens it; binary mode keeps the map's explicit "\r\n" as written.
  std::ofstream(Path, std::ios::binary) << Text;
}

// A 2 x 2 24-bit image of one colour.
void WriteBmp(const std::filesystem::path& Path, uint8_t R, uint8_t G, uint8_t B) {
  std::string Data;
  // Both writers append in little-endian byte order, as the BMP headers store their fields.
  auto Put32 = [&](uint32_t V) { for (int I = 0; I < 4; ++I) Data += char(V >> (8 * I) & 0xFF); };
  auto Put16 = [&](uint16_t V) { Data += char(V & 0xFF), Data += char(V >> 8); };
  Data += "BM";
  // The 14-byte file header and 40-byte info header make 54 bytes, followed by 16 bytes of pixels:
  // file size 70, pixel offset 54, width and height 2, one plane, 24 bits, no compression.
  Put32(54 + 16), Put32(0), Put32(54), Put32(40), Put32(2), Put32(2), Put16(1), Put16(24), Put32(0), Put32(16);
  Put32(2835), Put32(2835), Put32(0), Put32(0);
  for (int Row = 0; Row < 2; ++Row) {
    // Pixels are stored blue, green, red; a row of two pixels is 6 bytes, and the two zero bytes
    // pad it to 8, a multiple of 4.
    for (int I = 0; I < 2; ++I) Data += char(B), Data += char(G), Data += char(R);
    Data += std::string(2, '\0');
  }
  WriteFile(Path, Data);
}

void WriteData(const std::filesystem::path& Folder) {
  std::filesystem::create_directories(Folder);
  // The two mesh files have the same text but are separate meshes, so each has its own bindings;
  // each has a 48-sided level from distance 0 and a 12-sided level from 8000000, which is 80 in
  // the units of Fixed.
  for (const char* Mesh : {"A", "B"})
    WriteFile(Folder / (std::string(Mesh) + ".mesh"),
              "Distance=0\n" + Column("Near", 48, 2) + "Distance=8000000\n" + Column("Far", 12, 2));
  WriteBmp(Folder / "Stone.bmp", 160, 150, 140);
  WriteBmp(Folder / "Light.bmp", 255, 230, 200);
}

// Count instances on a square grid 6 apart; Alternate puts meshes A and B in turn, otherwise all
// A first, then all B.
std::string SceneMap(int Count, bool Alternate) {
  // Side is the smallest square that holds Count instances: 250 gives 16, 1000 gives 32 and 4000
  // gives 64, so some cells stay empty and the floor spans 96, 192 or 384 units.
  const int Side = static_cast<int>(std::ceil(std::sqrt(double(Count))));
  const double Extent = Side * 6.0;
  // The floor is one quad at y = -2, level with the columns' bottoms, spanning 0 to Extent in x
  // and z; its texture and lightmap coordinates both run from 0 to 1.
  std::string Map = "Zelvo3D v0.9 (DX9.2006)\r\n{?OBJECT\r\nObject=Floor\r\nTexture=Stone.bmp\r\nLightmap=Light.bmp\r\n"
                    "Renderable=1\r\nCull=1\r\nVector=V0(0,0,0);V1(0,-200000,0);V2(" +
                    Fixed(Extent) + ",-200000,0);V3(" + Fixed(Extent) + ",-200000," + Fixed(Extent) + ");V4(0,-200000," +
                    Fixed(Extent) +
                    ");\r\nVertex=V1(0,0);V2(100000,0);V3(100000,100000);\r\nLMCoor=V1(0,0);V2(100000,0);V3(100000,100000);"
                    "\r\nVertex=V1(0,0);V3(100000,100000);V4(0,100000);\r\nLMCoor=V1(0,0);V3(100000,100000);V4(0,100000);"
                    "\r\nEND}\r\n{?MESHLIST\r\n";
  for (int I = 0; I < Count; ++I) {
    // Both orders fill cells 0 to Count-1 with A on the even cells and B on the odd ones, so the
    // image is the same and only the list order differs. With Count = 5, by mesh, list entries 0,
    // 1 and 2 go to cells 0, 2 and 4 as A, and entries 3 and 4 go to cells 1 and 3 as B.
    const int Index = Alternate ? I : (I < (Count + 1) / 2 ? 2 * I : 2 * (I - (Count + 1) / 2) + 1);
    const bool IsA = Alternate ? I % 2 == 0 : I < (Count + 1) / 2;
    // Each instance stands at the centre of its 6 x 6 cell.
    const double X = 3 + 6 * (Index % Side), Z = 3 + 6 * (Index / Side);
    Map += "Mesh=M" + std::to_string(I) + ";MeshFile=" + (IsA ? "A" : "B") + ".mesh;Texture=Stone.bmp;Pos=(" +
           Fixed(X) + ",0," + Fixed(Z) + ");\r\n";
  }
  Map += "END}\r\n{?LIGHTS\r\n";
  // I % 2 and I / 2 place the four lights over the floor's corners (0,0), (E,0), (0,E) and (E,E)
  // at height 20, each reaching twice the floor's width.
  for (int I = 0; I < 4; ++I)
    Map += "Light=L" + std::to_string(I) + ";Pos=(" + Fixed(Extent * (I % 2)) + ",2000000," + Fixed(Extent * (I / 2)) +
           ");Radius=" + Fixed(Extent * 2) + ";r=255;g=220;b=180;Att0=100000;Att1=0;\r\n";
  return Map + "END}\r\n{?FOG\r\nEnabled=true\r\nBegin=2000000\r\nEnd=" + Fixed(Extent * 1.5) +
         "\r\nr=30000\r\ng=30000\r\nb=40000\r\nar=20000\r\nag=20000\r\nab=20000\r\nEND}\r\n";
}

struct TFigures {
  double MsPerFrame;
  int Triangles;
};

// The five untimed frames come first, so that loading and first-use costs stay out of the mean.
TFigures Measure(TZelvo3D_Engine& Engine, int Frames) {
  auto Frame = [&Engine] {
    if (!Engine.BeginFrame()) return;
    Engine.Update(0.016f);
    Engine.EndFrame();
  };
  for (int I = 0; I < 5; ++I) Frame();
  const auto Start = std::chrono::steady_clock::now();
  for (int I = 0; I < Frames; ++I) Frame();
  const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  // The triangle count is the one the engine reports after the last timed frame.
  return {Ms / Frames, Engine.GetTriangleCount()};
}

void Report(TZelvo3D_Engine& Engine, int Count, bool Alternate, bool Debug, int Frames) {
  // Clearing first makes each row time only its own scene.
  Engine.Clear();
  if (!Engine.LoadMapText(SceneMap(Count, Alternate), "Bench.map")) std::fprintf(stderr, "renderframe: no map\n");
  const int Side = static_cast<int>(std::ceil(std::sqrt(double(Count))));
  Engine.Camera->Mode = 1;
  Engine.Camera->Position = {-10, 25, -10};
  // The camera stands outside one corner of the grid and looks at its centre, since Side * 3 is
  // half of Extent.
  Engine.Camera->Target = {Side * 3.0f, 0, Side * 3.0f};
  Engine.SetState(esOctree, Debug);
  Engine.SetState(esEditorIcons, Debug);
  const TFigures F = Measure(Engine, Frames);
  // Triangles divided by (ms x 1000) gives millions per second: 1,000,000 triangles in 10 ms make
  // 100 Mtri/s.
  std::printf("%6d instances  %-11s %-9s %8.2f ms/frame %9d triangles %8.1f Mtri/s\n", Count,
              Alternate ? "alternating" : "by mesh", Debug ? "tree+icons" : "scene", F.MsPerFrame, F.Triangles,
              F.Triangles / (F.MsPerFrame * 1e3));
}

}  // namespace

int main(int argc, char** argv) {
  // A missing argument gives 30 frames; a zero, negative or non-numeric one becomes 1.
  const int Frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  // The process id keeps the folders of runs at the same time apart.
  const std::filesystem::path Folder =
      std::filesystem::temp_directory_path() / ("zelvo-renderframe-" + std::to_string(getpid()));
  WriteData(Folder);
  {
    // The braces end the host's life before its data folder is removed.
    bench::TBenchEngine Host("renderframe", Width, Height, Folder.string() + "/");
    TZelvo3D_Engine& Engine = *Host.Engine;
    std::printf("%d x %d, %d frames each, meshes of 96 and 24 triangles (second level from 80 away)\n", Width, Height,
                Frames);
    for (int Count : {250, 1000, 4000}) {
      Report(Engine, Count, false, false, Frames);
      Report(Engine, Count, true, false, Frames);
    }
    Report(Engine, 1000, false, true, Frames);
  }
  std::filesystem::remove_all(Folder);
  return 0;
}
