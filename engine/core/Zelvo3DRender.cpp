#include "engine/core/Zelvo3DRender.h"

namespace zelvo {

void TZelvo3D_Render::Initialize(TOstrelScreen* AScreen, TZelvo3D_Textures* ATextures, TZelvo3D_TriggerList* ATriggers,
                                 TZelvo3D_Geometry* AGeometry, TZelvo3D_ParticleEngine* AParticles,
                                 TZelvo3D_ModelList* AModels, TZelvo3D_Lights* ALights, TZelvo3D_Sound* ASound,
                                 TZelvo3D_TerrainEngine* ATerrain, TZelvo3D_DummyActorList* ADummies,
                                 TZelvo3D_ShaderList* AShaders, TZelvo3D_Fog* AFog) {
  Screen = AScreen;
  Textures = ATextures;
  Triggers = ATriggers;
  Geometry = AGeometry;
  Particles = AParticles;
  Models = AModels;
  Lights = ALights;
  Sound = ASound;
  Terrain = ATerrain;
  Dummies = ADummies;
  Shaders = AShaders;
  Fog = AFog;
}

void TZelvo3D_Render::LoadSystemTextures() {}

void TZelvo3D_Render::RenderCamera(TZelvo3D_Camera*) {}

void TZelvo3D_Render::DrawLine(const TZelvo3D_Vector&, const TZelvo3D_Vector&, const TZelvo3D_ColorValue&) {}

void TZelvo3D_Render::DrawQuad(const TZelvo3D_Vector&, const TZelvo3D_Vector&, const TZelvo3D_Vector&) {}

void TZelvo3D_Render::DrawQuadUV(const TZelvo3D_QuadCorners&, const TZelvo3D_Vector&, const TZelvo3D_Vector&,
                                 const TZelvo3D_Vector&) {}

}  // namespace zelvo
