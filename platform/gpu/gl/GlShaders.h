#pragma once
// Generated programs for the fixed-function states: the key holds exactly the states that change the
// code; everything else travels in the uniform block below.
#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"

namespace zelvo::gpu {

constexpr int kMaxStages = 8;
// An effect's shaders sample s0 to s15; those past the stages read the unit kept empty, black.
constexpr int kEffectSamplers = 16;
constexpr GLuint kEmptyUnit = kMaxStages + 1;  // beside the stage units and the one kept for uploads
constexpr int kMaxLights = 8;
constexpr uint32_t kMaxLightIndex = 65536;  // light slots the device keeps

// Where a lit colour comes from.
enum TColorSource : uint8_t { srcMaterial = 0, srcVertexDiffuse = 1, srcVertexSpecular = 2 };

struct TStageKey {
  uint8_t ColorOp, ColorArg0, ColorArg1, ColorArg2;
  uint8_t AlphaOp, AlphaArg0, AlphaArg1, AlphaArg2;
  uint8_t ResultTemp;     // the stage writes TEMP instead of CURRENT
  uint8_t TexSet;         // coordinate set of pass-through coordinates; 0xFF when the vertex has none
  uint8_t TexGen;         // generation mode 0..4
  uint8_t Sampled;        // the stage's texture is read (by an argument, the op or the stage before)
  uint8_t TexTransform;   // coordinates the texture transform hands on (0: none), | kProjected
  uint8_t Srgb;           // the stage's texels are sRGB, made linear as they are read
};
constexpr uint8_t kProjected = 0x80;  // the last coordinate the transform hands on divides the others

// Bytes only, no padding: compared and hashed as a whole.
struct TProgramKey {
  uint8_t Rhw, HasNormal, HasDiffuse, HasSpecular, TexCount;
  uint8_t Lighting, LightCount, LightTypes[kMaxLights];
  uint8_t SpecularEnable, LocalViewer, Normalize;
  uint8_t DiffuseSource, SpecularSource, AmbientSource, EmissiveSource;
  uint8_t Fog, RangeFog;
  uint8_t AlphaFunc;      // 0: no alpha test
  uint8_t Flat;
  uint8_t SrgbWrite;      // the colour written is made sRGB
  uint8_t StageCount;
  TStageKey Stages[kMaxStages];
  uint8_t PixelShader[4];   // number of the effect pixel shader in place of the stages; 0 for none
  uint8_t VertexShader[4];  // number of the effect vertex shader in place of the vertex stage; 0 for none
};

bool operator==(const TProgramKey& a, const TProgramKey& b);
struct TProgramKeyHash {
  size_t operator()(const TProgramKey& k) const;
};

// The uniforms of every program, as one array of vec4 (matrices stored row-major, which the shaders
// read as their transposes). Plain uniforms are copied with each draw, so changing them per draw
// never waits for earlier draws.
struct TGlUniforms {
  float WorldViewProj[16];
  float WorldView[16];
  float NormalMatrix[16];
  float Target[4];  // 2 / width, 2 / height, 1 / width, 1 / height of the render target
  // -- material and lights
  float MatDiffuse[4], MatAmbient[4], MatSpecular[4], MatEmissive[4], MatPower[4];
  float GlobalAmbient[4];
  float LightDiffuse[kMaxLights][4], LightSpecular[kMaxLights][4], LightAmbient[kMaxLights][4];
  float LightPosition[kMaxLights][4];   // camera space; w = range
  float LightDirection[kMaxLights][4];  // camera space, unit; w = falloff
  float LightAtten[kMaxLights][4];      // attenuation 0, 1, 2; cos(theta / 2)
  float LightCone[kMaxLights][4];       // cos(phi / 2)
  // -- fog and the stage constants
  float FogColor[4], FogParams[4];      // start, end
  float TFactor[4], AlphaRef[4];
  float BumpMat[kMaxStages][4], BumpLum[kMaxStages][4];
  float TexMatrix[kMaxStages][16];      // the stages' texture transforms
};

constexpr int kUniformVectors = sizeof(TGlUniforms) / 16;
// The groups of the array that change together: [begin, end) in vec4 units.
constexpr int kTransformsBegin = 0, kTransformsEnd = offsetof(TGlUniforms, MatDiffuse) / 16;
constexpr int kMaterialEnd = offsetof(TGlUniforms, LightDiffuse) / 16;
constexpr int kLightsEnd = offsetof(TGlUniforms, FogColor) / 16;
constexpr int kConstantsEnd = kUniformVectors;

// Vertex attribute locations.
enum TAttribute : GLuint { attrPosition = 0, attrNormal = 1, attrDiffuse = 2, attrSpecular = 3, attrTex0 = 4 };
// The vertex attribute location of a semantic, -1 for one no vertex format carries.
int AttributeOf(const std::string& Semantic);

// An effect's shader: its code and the parameter values it starts with. The device's shader objects
// (GlDevice.h) hold one.
struct TGlShader {
  uint32_t Number = 0;  // names the shader in the keys of the programs made with it
  TShaderCode Code;
  std::vector<TEffectParameter> Parameters;
};
// An effect vertex shader hands a fog factor on.
bool WritesFog(const TGlShader& Vertex);

// The vertex and fragment shader sources for a key: the fixed-function stages, or an effect's shader
// wrapped into the device's interface.
std::string VertexShaderSource(const TProgramKey& Key, const TGlShader* Vertex = nullptr);
std::string FragmentShaderSource(const TProgramKey& Key, const TGlShader* Pixel = nullptr);
// Compiles and links a program for a key; 0 on failure, with the compiler's text in Error. Location
// receives the place of the uniform array. Vertex and Pixel, when given, stand in for the stages.
GLuint BuildProgram(const TProgramKey& Key, std::string& Error, GLint& Location, const TGlShader* Vertex,
                    const TGlShader* Pixel);
// Whether an effect's pixel or vertex shader fits the device's interface and compiles; why not in Error.
bool ShaderCompiles(const TShaderCode& Code, bool Pixel, std::string& Error);

}  // namespace zelvo::gpu
