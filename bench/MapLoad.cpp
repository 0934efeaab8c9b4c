// mapload [SCALE]: load time of generated maps of growing size, every block kind in each, of maps
// made of one large block, and of multi texture files of many animation frames; the time per line
// (and per frame) should stay flat as they grow.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/BenchEngine.h"
#include "engine/core/Zelvo3DTextures.h"

namespace {

using namespace zelvo;

// One of each block kind, Detail lines in the larger ones: 24 + 6 x Detail lines.
void AppendEveryBlock(std::string& Map, int Index, int Detail) {
  const std::string N = std::to_string(Index);
  Map += "{?MAPINFO\r\nMapName=Map " + N + "\r\nMapAuthor=Bench\r\nMapDescription=Line one%nLine two\r\nEND}\r\n";
  Map += "{?OBJECT\r\nObject=Wall" + N + "\r\nTexture=Wall.jpg\r\nLightmap=Wall" + N + ".bmp\r\n";
  for (int I = 0; I < Detail; ++I) Map += "Vertex=V1(011038,088962);V3(011038,088962);V4(088962,088962);\r\n";
  Map += "END}\r\n{?MESHLIST\r\n";
  for (int I = 0; I < Detail; ++I) Map += "Mesh=Pawn" + N + ";Pos=(100000,0,200000);Texture=Pawn.jpg;\r\n";
  Map += "END}\r\n{?TRIGGERS\r\nTrigger=Gate" + N + ";Pos=(0,0,0);Radius=500000;\r\nEND}\r\n";
  Map += "{?LIGHTS\r\n";
  for (int I = 0; I < Detail; ++I) Map += "Light=Lamp" + N + ";Pos=(0,1000000,0);R=255;G=200;B=100;\r\n";
  Map += "END}\r\n{?EMITTERS\r\nEmitter=Smoke" + N + ";Pos=(0,0,0);\r\nEND}\r\n";
  Map += "{?SOUNDS\r\nSound=Bell" + N + ";File=Sounds\\Bell.wav;\r\nEND}\r\n";
  Map += "{?TERRAIN\r\nTerrain=Ground" + N + "\r\n";
  for (int I = 0; I < Detail; ++I) Map += "Heights=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\r\n";
  Map += "END}\r\n{?DUMMYS\r\n";
  for (int I = 0; I < Detail; ++I) Map += "Dummy=Cam" + N + ";Pos=(0,100000,0);Vars=Radius=5||;\r\n";
  Map += "END}\r\n{?SCRIPT\r\nScript" + N + "\r\nlevelscript\r\nbegin\r\nend.\r\nEND}\r\n";
  Map += "{?TEXTURE\r\nName=Checker" + N + "\r\n";
  for (int I = 0; I < Detail; ++I) Map += "Pixels=FF00FF00FF00FF00\r\n";
  Map += "END}\r\n{?FOG\r\nEnabled=true\r\nBegin=100000\r\nEnd=2000000\r\nEND}\r\n";
}

std::string ManyBlocks(int Repeats, int Detail) {
  std::string Map = "Zelvo3D v0.9 (DX9.2006)\r\n";
  for (int I = 0; I < Repeats; ++I) AppendEveryBlock(Map, I, Detail);
  return Map;
}

// A valid object: its positions first, so that the load reads triangles rather than reporting broken ones.
std::string OneBlock(int Lines) {
  std::string Map = "Zelvo3D v0.9 (DX9.2006)\r\n{?OBJECT\r\nObject=Big\r\n"
                    "Vector=V0(0,0,0);V1(-500000,0,500000);V2(500000,0,500000);V3(500000,0,1500000);V4(-500000,0,1500000);\r\n";
  for (int I = 0; I < Lines; ++I) Map += "Vertex=V1(011038,088962);V3(011038,088962);V4(088962,088962);\r\n";
  return Map + "END}\r\n";
}

size_t LineCount(const std::string& Map) { return static_cast<size_t>(std::count(Map.begin(), Map.end(), '\n')); }

// Best of three loads into a cleared scene and an empty log (the lines of earlier loads are not
// this one's), in milliseconds.
double LoadTime(bench::TBenchEngine& Host, const std::string& Map) {
  TZelvo3D_Engine& Engine = *Host.Engine;
  double Best = 1e300;
  for (int Run = 0; Run < 3; ++Run) {
    Engine.Clear();
    Host.Log.Clear();
    const auto Start = std::chrono::steady_clock::now();
    if (!Engine.LoadMapText(Map, "Bench.map")) std::fprintf(stderr, "mapload: the map did not load\n");
    Best = std::min(Best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
  }
  return Best;
}

void Report(bench::TBenchEngine& Host, const char* Kind, const std::string& Map) {
  const double Ms = LoadTime(Host, Map);
  const size_t Lines = LineCount(Map);
  std::printf("%-12s %9zu lines %10.2f ms %8.1f ns/line %8.1f MB/s\n", Kind, Lines, Ms, Ms * 1e6 / Lines,
              Map.size() / (Ms * 1e3));
}

// Best of three loads of a multi texture file of Frames animation sections, all showing one small
// multi texture, into a new texture list on Folder, in milliseconds.
double ZtxLoadTime(bench::TBenchEngine& Host, const std::filesystem::path& Folder, int Frames) {
  std::ofstream(Folder / "Frame.ztx") << "[Global]\nBlendMode=1\n";
  std::string Text = "[Global]\nUseAnimation=1\n";
  for (int I = 0; I < Frames; ++I) Text += "[Animation" + std::to_string(I) + "]\nTexture=Frame.ztx\nTimeToShow=100\n";
  std::ofstream(Folder / "Anim.ztx") << Text;
  double Best = 1e300;
  for (int Run = 0; Run < 3; ++Run) {
    TZelvo3D_Textures List(Folder.string() + "/");
    Host.Log.Clear();
    const auto Start = std::chrono::steady_clock::now();
    if (List.LoadTexture("Anim.ztx") != 0 || List.Count() != 2) std::fprintf(stderr, "mapload: the texture did not load\n");
    Best = std::min(Best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
  }
  return Best;
}

}  // namespace

int main(int argc, char** argv) {
  const int Scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  bench::TBenchEngine Host("mapload", 320, 240, "");
  std::printf("every block kind, 6 x 20 detail lines per round:\n");
  for (int Repeats : {50, 200, 800, 3200}) Report(Host, "many blocks", ManyBlocks(Repeats * Scale, 20));
  std::printf("one object block:\n");
  for (int Lines : {5000, 20000, 80000, 320000}) Report(Host, "one block", OneBlock(Lines * Scale));
  std::printf("multi texture of animation frames:\n");
  const std::filesystem::path Folder =
      std::filesystem::temp_directory_path() / ("zelvo-mapload-" + std::to_string(getpid()));
  std::filesystem::create_directories(Folder);
  for (int Frames : {2000, 8000, 16000}) {
    const double Ms = ZtxLoadTime(Host, Folder, Frames * Scale);
    std::printf("%-12s %9d frames %9.2f ms %8.1f us/frame\n", "ztx", Frames * Scale, Ms, Ms * 1e3 / (Frames * Scale));
  }
  std::filesystem::remove_all(Folder);
  return 0;
}
