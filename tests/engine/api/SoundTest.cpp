// A host plays sounds and music by file name and controls sounds by the index it got back, before
// and after the start-up scene, over a map's sound emitters and a clear, and after the stop.
#include "ApiHost.h"
#include "engine/api/EngineMusic.h"
#include "engine/api/EngineSound.h"

namespace zelvo::host {
namespace {

int32_t Play(std::string_view FileName) { return Zelvo3DSoundPlay(Text(FileName), 0); }

TEST(Sound, AHostPlaysSoundsAndMusicByFileName) {
  Init();
  // Not gated: the start-up scene does not hold them back.
  EXPECT_EQ(Play("Sounds\\Select.wav"), 0);
  EXPECT_EQ(Play("Sounds\\Select.wav"), 0);
  EXPECT_EQ(Play("Sounds\\Missing.wav"), -1);
  Zelvo3DSoundSetVolume(0, 50);
  Zelvo3DSoundStop(0);
  for (int32_t Outside : {-1, 1, 99}) {
    Zelvo3DSoundStop(Outside);
    Zelvo3DSoundSetVolume(Outside, 10);
  }
  Zelvo3DSoundStopAll();
  Zelvo3DMusicPlay(Text("Music\\Theme.wav"));
  Frame();
  Zelvo3DMusicPlay(Text("Music\\Other.wav"));
  Zelvo3DMusicPlay(Text("Music\\Missing.wav"));
  Zelvo3DMusicPlay(Text(""));
  Frame();
  Zelvo3DMusicStop();
  ASSERT_TRUE(RenderUntilIntroEnd());

  // The scene clear at the end of the start-up freed the emitter; the map brings its own, and the
  // file it holds plays that one.
  Zelvo3DLoadMap(Text("Maps\\Sounds.map"));
  EXPECT_EQ(Play("Sounds\\Select.wav"), 1);
  EXPECT_EQ(Play("Sounds\\Select.wav"), 1);
  Frame();
  Zelvo3DClear();
  EXPECT_EQ(Play("Sounds\\Select.wav"), 0);
  Zelvo3DMusicPlay(Text("Music\\Theme.wav"));
  Frame();

  UnInit();
  EXPECT_EQ(Play("Sounds\\Select.wav"), -1);
  Zelvo3DSoundStop(0);
  Zelvo3DSoundSetVolume(0, 10);
  Zelvo3DSoundStopAll();
  Zelvo3DMusicPlay(Text("Music\\Theme.wav"));
  Zelvo3DMusicStop();
  Zelvo3DRender(0.02f);
}

}  // namespace
}  // namespace zelvo::host
