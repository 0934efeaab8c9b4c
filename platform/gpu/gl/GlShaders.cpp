/*
 * Builds GLSL 330 program source from a TProgramKey and compiles it, in one of two forms. The
 * first is a fixed-function pipeline: vertex lighting, fog, texture-coordinate generation and a
 * chain of texture stages. The second is a pair of wrappers that fit an effect's translated
 * shaders to the same attributes, varyings and uniforms. Built-in uniforms share one vec4 array
 * FF, each indexed by its TGlUniforms byte offset divided by 16, so that struct and this text must
 * change together. BuildProgram compiles both stages, links them, assigns sampler units and loads
 * effect parameter values; ShaderCompiles tests one effect shader on its own.
 */
#include "platform/gpu/gl/GlShaders.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/gpu/Gpu.h"

namespace zelvo::gpu {

// Equality and the hash both read every byte of the key, padding included, so two keys match only
// when all their bytes do.
bool operator==(const TProgramKey& a, const TProgramKey& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

size_t TProgramKeyHash::operator()(const TProgramKey& k) const {
  // Folds each byte in with xor and then multiplies by a fixed 64-bit constant; where size_t is
  // narrower, the result is truncated.
  const auto* p = reinterpret_cast<const uint8_t*>(&k);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return static_cast<size_t>(h);
}

namespace {

// sRGB to linear and back, as the sRGB texture read and the sRGB write do.
const char* const SrgbFunctions =
    "vec4 DeviceSrgbRead(vec4 c) {\n"
    "  return vec4(mix(c.rgb / 12.92, pow((max(c.rgb, 0.0) + 0.055) / 1.055, vec3(2.4)), step(0.04045, c.rgb)), c.a);\n"
    "}\n"
    "vec3 DeviceSrgbWrite(vec3 c) {\n"
    "  c = clamp(c, 0.0, 1.0);\n"
    "  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));\n"
    "}\n";

std::string UniformDeclarations() {
  // Each field becomes a macro over FF at offset / 16, so every TGlUniforms field used here must
  // start on a 16-byte boundary. A matrix at offset 0 becomes mat4(FF[0], FF[1], FF[2], FF[3]),
  // with the four vectors as columns. An array at offset 320 becomes Name(i) = FF[20 + (i)].
  auto at = [](size_t offset) { return std::to_string(offset / 16); };
  std::string s = "uniform vec4 FF[" + std::to_string(kUniformVectors) + "];\n";
  auto matrix = [&](const char* name, size_t offset) {
    const size_t i = offset / 16;
    s += std::string("#define ") + name + " mat4(FF[" + std::to_string(i) + "], FF[" + std::to_string(i + 1) +
         "], FF[" + std::to_string(i + 2) + "], FF[" + std::to_string(i + 3) + "])\n";
  };
  auto vector = [&](const char* name, size_t offset) { s += std::string("#define ") + name + " FF[" + at(offset) + "]\n"; };
  auto array = [&](const char* name, size_t offset) {
    s += std::string("#define ") + name + "(i) FF[" + at(offset) + " + (i)]\n";
  };
  matrix("WorldViewProj", offsetof(TGlUniforms, WorldViewProj));
  matrix("WorldView", offsetof(TGlUniforms, WorldView));
  matrix("NormalMatrix", offsetof(TGlUniforms, NormalMatrix));
  vector("Target", offsetof(TGlUniforms, Target));
  vector("MatDiffuse", offsetof(TGlUniforms, MatDiffuse));
  vector("MatAmbient", offsetof(TGlUniforms, MatAmbient));
  vector("MatSpecular", offsetof(TGlUniforms, MatSpecular));
  vector("MatEmissive", offsetof(TGlUniforms, MatEmissive));
  vector("MatPower", offsetof(TGlUniforms, MatPower));
  vector("GlobalAmbient", offsetof(TGlUniforms, GlobalAmbient));
  array("LightDiffuse", offsetof(TGlUniforms, LightDiffuse));
  array("LightSpecular", offsetof(TGlUniforms, LightSpecular));
  array("LightAmbient", offsetof(TGlUniforms, LightAmbient));
  array("LightPosition", offsetof(TGlUniforms, LightPosition));
  array("LightDirection", offsetof(TGlUniforms, LightDirection));
  array("LightAtten", offsetof(TGlUniforms, LightAtten));
  array("LightCone", offsetof(TGlUniforms, LightCone));
  vector("FogColor", offsetof(TGlUniforms, FogColor));
  vector("FogParams", offsetof(TGlUniforms, FogParams));
  vector("TFactor", offsetof(TGlUniforms, TFactor));
  vector("AlphaRef", offsetof(TGlUniforms, AlphaRef));
  array("BumpMat", offsetof(TGlUniforms, BumpMat));
  array("BumpLum", offsetof(TGlUniforms, BumpLum));
  // SafeNormalize gives a zero vector for a zero-length input, where normalize would divide by
  // zero.
  return s + "vec3 SafeNormalize(vec3 v) { float l = length(v); return l > 0.0 ? v / l : vec3(0.0); }\n" + SrgbFunctions;
}

std::string Num(int i) { return std::to_string(i); }

// ---- vertex shader

std::string ColorSourceExpr(uint8_t Source, const char* Material) {
  switch (Source) {
    // Vertex colour sources name the attribute; any other value takes the material uniform given
    // by the caller.
    case srcVertexDiffuse: return "aDiffuse";
    case srcVertexSpecular: return "aSpecular";
    default: return Material;
  }
}

std::string LightCode(const TProgramKey& k, int i) {
  const std::string n = Num(i);
  // Each light adds into dsum, asum and ssum inside its own block, so its locals L, att and d do
  // not clash with those of other lights.
  std::string s = "  {\n    vec3 L; float att = 1.0;\n";
  // Directional lights shine along LightDirection with no attenuation. Other lights point from the
  // vertex to LightPosition, with att 0 beyond the range in LightPosition.w and otherwise 1 / (a.x
  // + a.y*d + a.z*d*d), its divisor kept above 0. For example, a = (1, 0.5, 0) at d = 2 gives 0.5.
  if (k.LightTypes[i] == lightDirectional) {
    s += "    L = -LightDirection(" + n + ").xyz;\n";
  } else {
    s += "    vec3 d = LightPosition(" + n + ").xyz - camPos; float dist = length(d);\n"
         "    L = dist > 0.0 ? d / dist : vec3(0.0);\n"
         "    vec3 a = LightAtten(" + n + ").xyz;\n"
         "    att = dist > LightPosition(" + n + ").w ? 0.0 : 1.0 / max(a.x + a.y * dist + a.z * dist * dist, 1e-30);\n";
    // Spot cone values: cos inner in LightAtten.w, cos outer in LightCone.x, falloff in
    // LightDirection.w. A rho at or below outer gives 0; between the two, att scales by ((rho -
    // outer) / (inner - outer))^falloff. For example, inner 0.9, outer 0.7, rho 0.8 and falloff 1
    // give 0.5.
    if (k.LightTypes[i] == lightSpot)
      s += "    float rho = dot(-L, LightDirection(" + n + ").xyz);\n"
           "    float cosIn = LightAtten(" + n + ").w, cosOut = LightCone(" + n + ").x;\n"
           "    if (rho <= cosOut) att = 0.0;\n"
           "    else if (rho <= cosIn) att *= pow((rho - cosOut) / max(cosIn - cosOut, 1e-30), LightDirection(" +
           n + ").w);\n";
  }
  s += "    float ndl = max(dot(N, L), 0.0);\n"
       "    dsum += LightDiffuse(" + n + ").rgb * (ndl * att);\n"
       "    asum += LightAmbient(" + n + ").rgb * att;\n";
  // Blinn half-vector specular: pow only ever sees a positive base, and power 0 gives 1 wherever
  // the light reaches.
  if (k.SpecularEnable) {
    s += k.LocalViewer ? "    vec3 V = SafeNormalize(-camPos);\n" : "    vec3 V = vec3(0.0, 0.0, -1.0);\n";
    s += "    float ndh = max(dot(N, SafeNormalize(L + V)), 0.0);\n"
         "    float sp = MatPower.x == 0.0 ? 1.0 : (ndh > 0.0 ? pow(ndh, MatPower.x) : 0.0);\n"
         "    ssum += LightSpecular(" + n + ").rgb * (sp * att);\n";
  }
  return s + "  }\n";
}

// Gives FF[n] for a byte offset, for text that cannot use the UniformDeclarations macros; the
// effect wrappers declare only the bare array.
std::string FF(size_t Offset) { return "FF[" + std::to_string(Offset / 16) + "]"; }

// Stage coordinates travel as four components, as a vertex shader may hand on more than two. The
// texture transform takes those the stage has with a 1 after them (and 0s), as a row vector.
std::string TexCoordCode(const TProgramKey& k, int s) {
  const TStageKey& st = k.Stages[s];
  std::string code = "  {\n";
  // TexGen 1 takes the camera-space normal, 2 the camera-space position, and 3 the eye vector
  // reflected about the normal. TexGen 4 builds a sphere-map coordinate from that reflection,
  // giving 0.5, 0.5 when m is 0. Any other value takes the stage's own coordinate set, or (0, 0,
  // 1, 0) when TexSet is 0xFF.
  switch (st.TexGen) {
    case 1: code += "    vec4 t = vec4(camN, 1.0);\n"; break;
    case 2: code += "    vec4 t = vec4(camPos, 1.0);\n"; break;
    case 3: code += "    vec4 t = vec4(reflect(eyeDir, camN), 1.0);\n"; break;
    case 4:
      code += "    vec3 R = reflect(eyeDir, camN); float m = 2.0 * sqrt(R.x * R.x + R.y * R.y + (1.0 - R.z) * (1.0 - R.z));\n"
              "    vec4 t = vec4(m > 0.0 ? vec2(R.x / m + 0.5, -R.y / m + 0.5) : vec2(0.5), 1.0, 0.0);\n";
      break;
    default:
      code += st.TexSet == 0xFF ? std::string("    vec4 t = vec4(0.0, 0.0, 1.0, 0.0);\n")
                                : "    vec4 t = vec4(aTex" + Num(st.TexSet) + ", 1.0, 0.0);\n";
  }
  // count is the number of components the transform yields, 0 to 4, and indexes the tables below.
  // With 0, no matrix is applied and xy pass on with z 0 and w 1. Otherwise the stage's matrix is
  // four vectors, 64 bytes per stage from TexMatrix.
  const int count = st.TexTransform & ~kProjected;
  const std::string out = "    vTex" + Num(s) + " = ";
  if (count == 0) return code + out + "vec4(t.xy, 0.0, 1.0);\n  }\n";
  const size_t m = offsetof(TGlUniforms, TexMatrix) + size_t(s) * 64;
  code += "    t = mat4(" + FF(m) + ", " + FF(m + 16) + ", " + FF(m + 32) + ", " + FF(m + 48) + ") * t;\n";
  // Projected: the last coordinate handed on divides the others, in the pixel stage.
  if ((st.TexTransform & kProjected) && count > 1) {
    // The last produced component moves to w for StageCoord to divide by: count 3 hands on (t.x,
    // t.y, 0, t.z). A projected count of 1 has nothing to divide by and takes the plain path.
    static const char* const divided[] = {"", "", "vec4(t.x, 0.0, 0.0, t.y)", "vec4(t.xy, 0.0, t.z)", "vec4(t.xy, 0.0, t.w)"};
    return code + out + divided[count] + ";\n  }\n";
  }
  static const char* const handed[] = {"", "vec4(t.x, 0.0, 0.0, 1.0)", "vec4(t.xy, 0.0, 1.0)", "vec4(t.xyz, 1.0)", "t"};
  return code + out + handed[count] + ";\n  }\n";
}

// ---- effect shaders in the device's interface

const char* AlphaCompare(uint8_t Func) {
  // Compares a and ref as 0..255 values, which PixelEnd rounds cur.a to. Any value not listed,
  // cmpAlways among them, passes every pixel.
  switch (Func) {
    case cmpNever: return "false";
    case cmpLess: return "a < ref";
    case cmpEqual: return "a == ref";
    case cmpLessEqual: return "a <= ref";
    case cmpGreater: return "a > ref";
    case cmpNotEqual: return "a != ref";
    case cmpGreaterEqual: return "a >= ref";
    default: return "true";
  }
}

// The varying that carries a semantic between the vertex and the pixel stage, empty for none.
std::string Varying(const std::string& Semantic) {
  // Semantics match exactly, so TEXCOORDn maps only for n below kMaxStages; anything else yields
  // empty, which InterfaceFault reports.
  if (Semantic == "COLOR0") return "vDiffuse";
  if (Semantic == "COLOR1") return "vSpecular";
  if (Semantic == "FOG") return "vFog";
  for (int i = 0; i < kMaxStages; ++i)
    if (Semantic == "TEXCOORD" + Num(i)) return "vTex" + Num(i);
  return {};
}

// The first Components of a four-component value.
std::string Take(const std::string& Value, uint32_t Components) {
  // Components 0, or 4 and above, leave the value whole; Take of a with 2 gives a.xy.
  static const char* const swizzles[] = {"", ".x", ".xy", ".xyz", ""};
  return Value + swizzles[Components > 4 ? 4 : Components];
}

// A value of Components widened to four, the missing ones as 0, 0, 0, 1.
std::string Widen(const std::string& Value, uint32_t Components) {
  // Widen of v with 2 gives vec4(v, 0.0, 1.0); 4 or any other count returns the value unchanged.
  switch (Components) {
    case 1: return "vec4(" + Value + ", 0.0, 0.0, 1.0)";
    case 2: return "vec4(" + Value + ", 0.0, 1.0)";
    case 3: return "vec4(" + Value + ", 1.0)";
    default: return Value;
  }
}

const TShaderVariable* Find(const std::vector<TShaderVariable>& List, const std::string& Semantic) {
  // Returns the first variable with the semantic, or null.
  for (const TShaderVariable& v : List)
    if (v.Semantic == Semantic) return &v;
  return nullptr;
}

// The varyings between the stages, as the vertex stage writes ("out") or the pixel stage reads them.
std::string VaryingDeclaration(const TProgramKey& k, const std::string& Name, const char* Direction) {
  // Only the two colour varyings become flat under k.Flat; vFog is a float and every other varying
  // a vec4. Both stages are built from one key, so their qualifiers agree at link time.
  const bool colour = Name == "vDiffuse" || Name == "vSpecular";
  return std::string(colour && k.Flat ? "flat " : "") + Direction + (Name == "vFog" ? " float " : " vec4 ") + Name + ";\n";
}

// The alpha test and fog blend of the fixed pixel stage, on the colour cur.
std::string PixelEnd(const TProgramKey& k) {
  std::string s;
  // AlphaFunc 0 and cmpAlways emit no test. Alpha is compared as a rounded 8-bit value, so
  // AlphaRef.x is on that scale: cur.a 0.5 gives floor(128.0) = 128. Fog keeps cur.rgb where vFog
  // is 1 and takes FogColor where it is 0. The sRGB encoding runs last, so fog is blended before
  // it.
  if (k.AlphaFunc != 0 && k.AlphaFunc != cmpAlways)
    s += "  { float a = floor(cur.a * 255.0 + 0.5); float ref = " + FF(offsetof(TGlUniforms, AlphaRef)) +
         ".x;\n    if (!(" + AlphaCompare(k.AlphaFunc) + ")) discard; }\n";
  if (k.Fog) s += "  cur.rgb = mix(" + FF(offsetof(TGlUniforms, FogColor)) + ".rgb, cur.rgb, vFog);\n";
  if (k.SrgbWrite) s += "  cur.rgb = DeviceSrgbWrite(cur.rgb);\n";
  return s;
}

// The shader's reads of the stages whose texels are sRGB, made linear: each call that samples
// uTexN wrapped (the translator names the stages so, and reads them in calls of the texture
// functions).
std::string SrgbReads(const TProgramKey& k, const std::string& Glsl) {
  // A key with no sRGB stage returns the text unchanged.
  bool any = false;
  for (const TStageKey& st : k.Stages) any = any || st.Srgb;
  if (!any) return Glsl;
  const auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::string out;
  std::vector<int> closes;  // depths at which a wrapped call ends
  int depth = 0;
  // Walks the text once, tracking parenthesis depth. A texture-reading identifier that starts at a
  // word boundary and is followed directly by (uTexN, with stage N sRGB, is rewritten as
  // DeviceSrgbRead(name(. The ')' that closes it at the recorded depth then gets a second one. For
  // example, texture(uTex1, uv).rgb with stage 1 sRGB becomes DeviceSrgbRead(texture(uTex1,
  // uv)).rgb.
  for (size_t i = 0; i < Glsl.size(); ++i) {
    const char c = Glsl[i];
    if (c == '(') ++depth;
    if (c == ')' && !closes.empty() && closes.back() == depth) {
      out += "))";
      closes.pop_back();
      --depth;
      continue;
    }
    if (c == ')') --depth;
    if ((c == 't' && (i == 0 || !part(Glsl[i - 1])))) {
      size_t end = i;
      while (end < Glsl.size() && part(Glsl[end])) ++end;
      const std::string_view name(Glsl.data() + i, end - i);
      // Names containing Size, Query or Gather are left alone, as are calls with anything between
      // the name and its parenthesis.
      const bool reads = (name.rfind("texture", 0) == 0 && name.find("Size") == std::string_view::npos &&
                          name.find("Query") == std::string_view::npos && name.find("Gather") == std::string_view::npos) ||
                         name == "texelFetch" || name == "texelFetchOffset";
      if (reads && end < Glsl.size() && Glsl[end] == '(' && Glsl.compare(end + 1, 4, "uTex") == 0) {
        int stage = -1;
        // from_chars stops at the first non-digit and leaves stage at -1 when no digit follows
        // uTex.
        std::from_chars(Glsl.data() + end + 5, Glsl.data() + Glsl.size(), stage);
        if (stage >= 0 && stage < kMaxStages && k.Stages[stage].Srgb) {
          out += "DeviceSrgbRead(";
          out.append(name);
          out += '(';
          ++depth;
          closes.push_back(depth);
          // Resumes after the '(' just copied, whose depth is already counted.
          i = end;
          continue;
        }
      }
    }
    out += c;
  }
  return out;
}

// An effect's vertex shader fed from the vertex attributes, its position taken to what OpenGL
// rasterises as the fixed stage does, its outputs handed on by semantic (white diffuse, black
// specular, coordinates 0, 0, 0, 1 and no fog where it writes none).
std::string VertexWrapper(const TProgramKey& k, const TShaderCode& code) {
  // The translated code comes first, its sRGB reads wrapped, followed by the FF array the wrapper
  // needs for Target.
  std::string s = SrgbReads(k, code.Glsl) + "uniform vec4 FF[" + Num(kUniformVectors) + "];\n" + SrgbFunctions;
  // Inputs whose semantic has an attribute location are declared as vec4 a_ plus the semantic at
  // that location; the others get no attribute.
  for (const TShaderVariable& v : code.Inputs)
    if (AttributeOf(v.Semantic) >= 0)
      s += "layout(location = " + Num(AttributeOf(v.Semantic)) + ") in vec4 a_" + v.Semantic + ";\n";
  for (const char* name : {"vDiffuse", "vSpecular", "vFog"}) s += VaryingDeclaration(k, name, "out");
  for (int i = 0; i < kMaxStages; ++i) s += VaryingDeclaration(k, "vTex" + Num(i), "out");
  s += "void main() {\n";
  // An input no vertex format carries reads 0, 0, 0, 1 (0 for integers), as a draw whose vertices
  // lacked it did; integers take the attribute's value toward zero.
  for (const TShaderVariable& v : code.Inputs) {
    const bool carried = AttributeOf(v.Semantic) >= 0;
    const std::string value = Take(carried ? "a_" + v.Semantic : "vec4(0.0, 0.0, 0.0, 1.0)", v.Components);
    if (v.Type == TScalarType::Float) {
      s += "  " + v.Name + " = " + value + ";\n";
      continue;
    }
    // Integer inputs convert from the float attribute: a three-component Int input becomes ivec3
    // of the attribute's .xyz, and one with no attribute becomes ivec3(0).
    const std::string type = v.Components <= 1 ? (v.Type == TScalarType::Int ? "int" : "uint")
                                               : std::string(v.Type == TScalarType::Int ? "ivec" : "uvec") + Num(int(v.Components));
    s += "  " + v.Name + " = " + type + "(" + (carried ? value : "0") + ");\n";
  }
  // gl_Position is zeroed before ShaderMain, so a shader with no POSITION output still hands on a
  // defined value.
  s += "  gl_Position = vec4(0.0);\n  ShaderMain();\n";
  const TShaderVariable* position = Find(code.Outputs, "POSITION");
  // This is the same mapping as the fixed path: y is negated, x and y are shifted by Target.z and
  // Target.w times w, and depth 0..1 goes to -1..1 by 2z - w. For example, (0, 0, 0.5, 1) gives z
  // 0.
  const std::string target = FF(offsetof(TGlUniforms, Target));
  s += "  vec4 c = " + (position ? Widen(position->Name, position->Components) : std::string("gl_Position")) + ";\n" +
       "  gl_Position = vec4(c.x + c.w * " + target + ".z, -c.y + c.w * " + target + ".w, 2.0 * c.z - c.w, c.w);\n";
  // Every varying is written: it takes the output with its semantic, widened to four (vFog stays a
  // scalar), or else the listed default.
  auto out = [&](const std::string& semantic, const std::string& name, const char* none) {
    const TShaderVariable* v = Find(code.Outputs, semantic);
    s += "  " + name + " = " + (v ? (name == "vFog" ? v->Name : Widen(v->Name, v->Components)) : none) + ";\n";
  };
  out("COLOR0", "vDiffuse", "vec4(1.0)");
  out("COLOR1", "vSpecular", "vec4(0.0)");
  out("FOG", "vFog", "1.0");
  for (int i = 0; i < kMaxStages; ++i) out("TEXCOORD" + Num(i), "vTex" + Num(i), "vec4(0.0, 0.0, 0.0, 1.0)");
  return s + "}\n";
}

// An effect's pixel shader fed from the varyings by semantic, its colour through the alpha test and
// fog of the key.
std::string PixelWrapper(const TProgramKey& k, const TShaderCode& code) {
  std::string s = SrgbReads(k, code.Glsl) + "uniform vec4 FF[" + Num(kUniformVectors) + "];\n" + SrgbFunctions;
  // FOG inputs are declared through fog, not in the loop, so vFog is declared once when both the
  // key and the shader use it; PixelEnd also reads vFog whenever k.Fog is set.
  bool fog = k.Fog;
  for (const TShaderVariable& v : code.Inputs)
    if (v.Semantic == "FOG") fog = true;
    else s += VaryingDeclaration(k, Varying(v.Semantic), "in");
  if (fog) s += VaryingDeclaration(k, "vFog", "in");
  s += "layout(location = 0) out vec4 oColor;\nvoid main() {\n";
  // Each shader input global is filled from its varying, cut to its component count.
  for (const TShaderVariable& v : code.Inputs) s += "  " + v.Name + " = " + Take(Varying(v.Semantic), v.Components) + ";\n";
  s += "  ShaderMain();\n";
  const TShaderVariable* colour = Find(code.Outputs, "COLOR0");
  // COLOR0 is clamped to 0..1 before the alpha test and fog; a shader without it starts from
  // vec4(0.0).
  s += "  vec4 cur = " + (colour ? "clamp(" + Widen(colour->Name, colour->Components) + ", 0.0, 1.0)" : std::string("vec4(0.0)")) + ";\n";
  return s + PixelEnd(k) + "  oColor = cur;\n}\n";
}

// Why an effect's shader does not fit the device's interface; empty when it does.
std::string InterfaceFault(const TShaderCode& Code, bool Pixel) {
  // Pixel inputs must be floats with a varying, and vertex outputs other than POSITION and PSIZE
  // must have a varying. Vertex inputs are not checked, since VertexWrapper gives missing ones
  // default values. The message names the first variable that fails.
  for (const TShaderVariable& v : Code.Inputs)
    if (Pixel && (Varying(v.Semantic).empty() || v.Type != TScalarType::Float))
      return "the pixel stage is handed no " + std::string(v.Type != TScalarType::Float ? "integer " : "") + v.Semantic;
  for (const TShaderVariable& v : Code.Outputs)
    if (!Pixel && v.Semantic != "POSITION" && v.Semantic != "PSIZE" && Varying(v.Semantic).empty())
      return "the vertex stage hands no " + v.Semantic + " on";
  return {};
}

}  // namespace

// True when the effect's vertex shader has a FOG output.
bool WritesFog(const TGlShader& Vertex) { return Find(Vertex.Code.Outputs, "FOG") != nullptr; }


std::string VertexShaderSource(const TProgramKey& k, const TGlShader* Vertex) {
  if (Vertex) return VertexWrapper(k, Vertex->Code);
  // Fixed vertex stage. Attributes sit at fixed locations: 0 position, 1 normal, 2 diffuse, 3
  // specular, and attrTex0 + i for each of TexCount sets. A vTex output exists only for each of
  // StageCount stages.
  std::string s = "#version 330 core\n";
  s += UniformDeclarations();
  s += "layout(location = 0) in vec4 aPosition;\n";
  if (k.HasNormal) s += "layout(location = 1) in vec3 aNormal;\n";
  if (k.HasDiffuse) s += "layout(location = 2) in vec4 aDiffuse;\n";
  if (k.HasSpecular) s += "layout(location = 3) in vec4 aSpecular;\n";
  for (int i = 0; i < k.TexCount; ++i)
    s += "layout(location = " + Num(attrTex0 + i) + ") in vec2 aTex" + Num(i) + ";\n";
  const char* flat = k.Flat ? "flat " : "";
  s += std::string(flat) + "out vec4 vDiffuse;\n" + flat + "out vec4 vSpecular;\nout float vFog;\n";
  for (int i = 0; i < k.StageCount; ++i) s += "out vec4 vTex" + Num(i) + ";\n";
  // camPos and camN stay zero for pre-transformed vertices, which also skip lighting and fog
  // below.
  s += "void main() {\n  vec3 camPos = vec3(0.0); vec3 camN = vec3(0.0);\n";
  // The position is multiplied by w = 1 / rhw (1 when rhw is 0). After OpenGL divides by w, the
  // vertex lands on its given pixel while interpolation stays perspective-correct.
  if (k.Rhw) {
    // Pre-transformed: pixel coordinates with pixel centres on integers, depth 0..1.
    s += "  float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;\n"
         "  gl_Position = vec4(((aPosition.x + 0.5) * Target.x - 1.0) * w, ((aPosition.y + 0.5) * Target.y - 1.0) * w,\n"
         "                     (2.0 * aPosition.z - 1.0) * w, w);\n";
  } else {
    // Clip space of the model: y up, depth 0..1, pixel centres on integers; flipped and shifted here
    // to what OpenGL rasterises, with image row 0 in memory row 0.
    s += "  vec4 p = vec4(aPosition.xyz, 1.0);\n"
         "  vec4 c = WorldViewProj * p;\n"
         "  gl_Position = vec4(c.x + c.w * Target.z, -c.y + c.w * Target.w, 2.0 * c.z - c.w, c.w);\n"
         "  camPos = (WorldView * p).xyz;\n";
    if (k.HasNormal) {
      s += "  camN = mat3(NormalMatrix) * aNormal;\n";
      if (k.Normalize) s += "  camN = SafeNormalize(camN);\n";
    }
  }
  s += k.LocalViewer ? "  vec3 eyeDir = SafeNormalize(camPos);\n" : "  vec3 eyeDir = vec3(0.0, 0.0, 1.0);\n";
  const std::string diffuse = k.HasDiffuse ? "aDiffuse" : "vec4(1.0)";
  const std::string specular = k.HasSpecular ? "aSpecular" : "vec4(0.0)";
  // Lit colour is emissive + ambient * (global ambient + light ambients) + diffuse * light
  // diffuse, clamped, with alpha from the diffuse source. Specular alpha is 0, and specular is
  // black when disabled.
  if (k.Lighting && !k.Rhw) {
    s += "  vec3 N = camN;\n  vec3 dsum = vec3(0.0), asum = vec3(0.0), ssum = vec3(0.0);\n";
    for (int i = 0; i < k.LightCount; ++i) s += LightCode(k, i);
    s += "  vec4 Cd = " + ColorSourceExpr(k.DiffuseSource, "MatDiffuse") + ";\n";
    s += "  vec4 Ca = " + ColorSourceExpr(k.AmbientSource, "MatAmbient") + ";\n";
    s += "  vec4 Ce = " + ColorSourceExpr(k.EmissiveSource, "MatEmissive") + ";\n";
    s += "  vec4 Cs = " + ColorSourceExpr(k.SpecularSource, "MatSpecular") + ";\n";
    s += "  vDiffuse = vec4(clamp(Ce.rgb + Ca.rgb * (GlobalAmbient.rgb + asum) + Cd.rgb * dsum, 0.0, 1.0),\n"
         "                  clamp(Cd.a, 0.0, 1.0));\n";
    s += k.SpecularEnable ? "  vSpecular = vec4(clamp(Cs.rgb * ssum, 0.0, 1.0), 0.0);\n" : "  vSpecular = vec4(0.0);\n";
  } else {
    // Unlit, the vertex colours pass on unchanged, or white diffuse and black specular where the
    // vertex has none.
    s += "  vDiffuse = " + diffuse + ";\n  vSpecular = " + specular + ";\n";
  }
  if (k.Fog && !k.Rhw) {
    // Linear fog, with FogParams.x as start and .y as end: the factor is (end - d) / (end -
    // start), clamped. For example, start 10, end 50 and d 30 give 0.5. When start equals end, the
    // factor is 1 before the end and 0 from it on. RangeFog uses the distance from the eye,
    // otherwise camera z.
    s += k.RangeFog ? "  float fogDist = length(camPos);\n" : "  float fogDist = camPos.z;\n";
    s += "  float fogSpan = FogParams.y - FogParams.x;\n"
         "  vFog = fogSpan != 0.0 ? clamp((FogParams.y - fogDist) / fogSpan, 0.0, 1.0) : (fogDist < FogParams.y ? 1.0 : 0.0);\n";
  } else {
    s += "  vFog = 1.0;\n";
  }
  // A pixel shader may read any stage's coordinates, with or without a texture there.
  const bool pixelShader = k.PixelShader[0] | k.PixelShader[1] | k.PixelShader[2] | k.PixelShader[3];
  for (int i = 0; i < k.StageCount; ++i)
    if (k.Stages[i].Sampled || pixelShader) s += TexCoordCode(k, i);
    else s += "  vTex" + Num(i) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
  return s + "}\n";
}

// ---- fragment shader

namespace {

std::string ArgExpr(uint8_t Arg, int Stage) {
  // Modifiers apply in order, replicate then complement: a texture argument with both gives
  // (vec4(1.0) - vec4((tex0).a)). Unknown selectors read zero.
  std::string x;
  switch (Arg & taSelectMask) {
    case taDiffuse: x = "vDiffuse"; break;
    case taCurrent: x = "cur"; break;
    case taTexture: x = "tex" + Num(Stage); break;
    case taTFactor: x = "TFactor"; break;
    case taSpecular: x = "vSpecular"; break;
    case taTemp: x = "tmp"; break;
    default: x = "vec4(0.0)"; break;
  }
  if (Arg & taAlphaReplicate) x = "vec4((" + x + ").a)";
  if (Arg & taComplement) x = "(vec4(1.0) - " + x + ")";
  return x;
}

// One operation on either the colour (".rgb") or the alpha (".a") part of the arguments.
std::string OpExpr(uint8_t Op, const std::string& a0, const std::string& a1, const std::string& a2,
                   const std::string& c, int Stage) {
  // Arguments are parenthesised and swizzled to c, so one op serves both colour and alpha. For
  // example, Modulate2X of tex0 and vDiffuse for .rgb reads (tex0).rgb * (vDiffuse).rgb * 2.0. The
  // blends weigh arg1 by the alpha and arg2 by its complement. Premodulate multiplies by the next
  // stage's texel, nextN, which StageCode declares.
  const std::string p1 = "(" + a1 + ")" + c, p2 = "(" + a2 + ")" + c, p0 = "(" + a0 + ")" + c;
  const std::string tex = "tex" + Num(Stage);
  auto blend = [&](const std::string& alpha) { return p1 + " * " + alpha + " + " + p2 + " * (1.0 - " + alpha + ")"; };
  switch (Op) {
    case topSelectArg1: return p1;
    case topSelectArg2: return p2;
    case topModulate: return p1 + " * " + p2;
    case topModulate2X: return p1 + " * " + p2 + " * 2.0";
    case topModulate4X: return p1 + " * " + p2 + " * 4.0";
    case topAdd: return p1 + " + " + p2;
    case topAddSigned: return p1 + " + " + p2 + " - 0.5";
    case topAddSigned2X: return "(" + p1 + " + " + p2 + " - 0.5) * 2.0";
    case topSubtract: return p1 + " - " + p2;
    case topAddSmooth: return p1 + " + " + p2 + " - " + p1 + " * " + p2;
    case topBlendDiffuseAlpha: return blend("vDiffuse.a");
    case topBlendTextureAlpha: return blend(tex + ".a");
    case topBlendFactorAlpha: return blend("TFactor.a");
    case topBlendCurrentAlpha: return blend("cur.a");
    case topBlendTextureAlphaPM: return p1 + " + " + p2 + " * (1.0 - " + tex + ".a)";
    case topPremodulate: return p1 + " * (next" + Num(Stage) + ")" + c;
    case topMultiplyAdd: return p0 + " + " + p1 + " * " + p2;
    case topLerp: return p0 + " * " + p1 + " + (1.0 - " + p0 + ") * " + p2;
    default: break;
  }
  if (c == ".rgb") {
    // These ops exist only for colour and use arg1's alpha. DotProduct3 maps both arguments from
    // 0..1 to signed, so two (1, 0.5, 0.5) give clamp(4 * 0.25) = 1.
    const std::string a1a = "(" + a1 + ").a";
    switch (Op) {
      case topModulateAlphaAddColor: return p1 + " + " + a1a + " * " + p2;
      case topModulateColorAddAlpha: return p1 + " * " + p2 + " + " + a1a;
      case topModulateInvAlphaAddColor: return p1 + " + (1.0 - " + a1a + ") * " + p2;
      case topModulateInvColorAddAlpha: return "(1.0 - " + p1 + ") * " + p2 + " + " + a1a;
      case topDotProduct3: return "vec3(clamp(4.0 * dot((" + a1 + ").rgb - 0.5, (" + a2 + ").rgb - 0.5), 0.0, 1.0))";
      default: break;
    }
  }
  return "cur" + c;  // bump stages and colour-only operations used for alpha pass the current value on
}

bool IsBump(uint8_t Op) { return Op == topBumpEnvMap || Op == topBumpEnvMapLuminance; }

// A stage's coordinates, divided by their last when the transform projects them.
std::string StageCoord(const TProgramKey& k, int s) {
  // Projected coordinates divide xy by w, where TexCoordCode put the last transformed component.
  const std::string v = "vTex" + Num(s);
  return (k.Stages[s].TexTransform & kProjected) ? "(" + v + ".xy / " + v + ".w)" : v + ".xy";
}

// A stage's texel at Coord, made linear when it is sRGB.
std::string StageRead(const TProgramKey& k, int s, const std::string& Coord) {
  const std::string read = "texture(uTex" + Num(s) + ", " + Coord + ")";
  return k.Stages[s].Srgb ? "DeviceSrgbRead(" + read + ")" : read;
}

std::string StageCode(const TProgramKey& k, int s) {
  const TStageKey& st = k.Stages[s];
  const std::string n = Num(s);
  std::string code = "  // stage " + n + "\n  {\n";
  // A sampled stage reads its texel into texN; when the stage before is a bump stage, this stage's
  // coordinates are moved first.
  if (st.Sampled) {
    std::string coord = StageCoord(k, s);
    if (s > 0 && IsBump(k.Stages[s - 1].ColorOp)) {
      // The stage before holds a bump map: du and dv (stored unsigned, 0.5 is zero) move these
      // coordinates through its matrix; the luminance form also scales this stage's texel.
      const std::string b = Num(s - 1);
      // du and dv go from 0..1 to -1..1 (a stored 0.75 gives 0.5), while luminance stays 0..1.
      // BumpMat(s - 1) holds the 2x2 matrix as x, y, z, w, giving the offset (du*x + dv*z, du*y +
      // dv*w).
      code += "    vec3 bump = texture(uTex" + b + ", " + StageCoord(k, s - 1) +
              ").rgb * vec3(2.0, 2.0, 1.0) - vec3(1.0, 1.0, 0.0);\n"
              "    vec2 coord = " + coord + " + vec2(bump.x * BumpMat(" + b + ").x + bump.y * BumpMat(" + b + ").z,\n"
              "                                  bump.x * BumpMat(" + b + ").y + bump.y * BumpMat(" + b + ").w);\n";
      coord = "coord";
    }
    code += "    vec4 tex" + n + " = " + StageRead(k, s, coord) + ";\n";
    if (s > 0 && k.Stages[s - 1].ColorOp == topBumpEnvMapLuminance) {
      const std::string b = Num(s - 1);
      // The luminance form scales this stage's texel by luminance * BumpLum.x + BumpLum.y, clamped
      // to 0..1.
      code += "    tex" + n + ".rgb *= clamp(bump.z * BumpLum(" + b + ").x + BumpLum(" + b + ").y, 0.0, 1.0);\n";
    }
  }
  if (IsBump(st.ColorOp)) return code + "  }\n";  // a bump stage's result is the current colour
  if (st.ColorOp == topPremodulate) {
    // Premodulate needs the next stage's texel, read at that stage's own coordinates without bump,
    // or white when there is no sampled next stage.
    const bool nextSampled = s + 1 < k.StageCount && k.Stages[s + 1].Sampled;
    code += "    vec4 next" + n + " = " +
            (nextSampled ? StageRead(k, s + 1, StageCoord(k, s + 1)) : std::string("vec4(1.0)")) + ";\n";
  }
  // Colour and alpha are worked out separately and each is clamped; the result goes to tmp or to
  // cur.
  const std::string dest = st.ResultTemp ? "tmp" : "cur";
  const std::string rgb = OpExpr(st.ColorOp, ArgExpr(st.ColorArg0, s), ArgExpr(st.ColorArg1, s),
                                 ArgExpr(st.ColorArg2, s), ".rgb", s);
  // A disabled alpha op keeps the current alpha, also when the result goes to tmp.
  std::string alpha;
  if (st.ColorOp == topDotProduct3) alpha = "r.r";  // the dot product fills all four channels
  else if (st.AlphaOp == topDisable) alpha = "cur.a";
  else
    alpha = OpExpr(st.AlphaOp, ArgExpr(st.AlphaArg0, s), ArgExpr(st.AlphaArg1, s), ArgExpr(st.AlphaArg2, s), ".a", s);
  // r.rgb is assigned before r.a, which the DotProduct3 alpha r.r depends on.
  code += "    vec4 r;\n    r.rgb = clamp(" + rgb + ", 0.0, 1.0);\n    r.a = clamp(" + alpha + ", 0.0, 1.0);\n";
  code += "    " + dest + " = r;\n  }\n";
  return code;
}


}  // namespace

std::string FragmentShaderSource(const TProgramKey& k, const TGlShader* Pixel) {
  if (Pixel) return PixelWrapper(k, Pixel->Code);
  // Fixed pixel stage: cur starts as the diffuse colour and tmp as zero, and the stages run in
  // order. Specular is added after all of them, followed by the alpha test, fog and sRGB write.
  std::string s = "#version 330 core\n";
  s += UniformDeclarations();
  const char* flat = k.Flat ? "flat " : "";
  s += std::string(flat) + "in vec4 vDiffuse;\n" + flat + "in vec4 vSpecular;\nin float vFog;\n";
  for (int i = 0; i < k.StageCount; ++i) s += "in vec4 vTex" + Num(i) + ";\nuniform sampler2D uTex" + Num(i) + ";\n";
  s += "out vec4 oColor;\nvoid main() {\n  vec4 cur = vDiffuse; vec4 tmp = vec4(0.0);\n";
  for (int i = 0; i < k.StageCount; ++i) s += StageCode(k, i);
  if (k.SpecularEnable) s += "  cur.rgb = clamp(cur.rgb + vSpecular.rgb, 0.0, 1.0);\n";
  return s + PixelEnd(k) + "  oColor = cur;\n}\n";
}

namespace {

// Returns the shader name, or 0 with the driver's log (up to 2047 characters) in Error after
// deleting the failed shader.
GLuint Compile(GLenum Type, const std::string& Source, std::string& Error) {
  const GLuint sh = glCreateShader(Type);
  const char* text = Source.c_str();
  glShaderSource(sh, 1, &text, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(sh, sizeof log, nullptr, log);
    Error = log;
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

// Float components of a uniform type; 0 for a type parameters do not take.
GLint FloatComponents(GLenum Type) {
  // Counts scalar components, matrices as columns times rows (mat2x3 gives 6); samplers and any
  // other type give 0, which SetParameters skips.
  switch (Type) {
    case GL_FLOAT: return 1;
    case GL_FLOAT_VEC2: return 2;
    case GL_FLOAT_VEC3: return 3;
    case GL_FLOAT_VEC4: case GL_FLOAT_MAT2: return 4;
    case GL_FLOAT_MAT2x3: case GL_FLOAT_MAT3x2: return 6;
    case GL_FLOAT_MAT2x4: case GL_FLOAT_MAT4x2: return 8;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT3x4: case GL_FLOAT_MAT4x3: return 12;
    case GL_FLOAT_MAT4: return 16;
    case GL_INT: case GL_UNSIGNED_INT: case GL_BOOL: return 1;
    case GL_INT_VEC2: case GL_UNSIGNED_INT_VEC2: case GL_BOOL_VEC2: return 2;
    case GL_INT_VEC3: case GL_UNSIGNED_INT_VEC3: case GL_BOOL_VEC3: return 3;
    case GL_INT_VEC4: case GL_UNSIGNED_INT_VEC4: case GL_BOOL_VEC4: return 4;
    default: return 0;
  }
}

// A 32-bit integer uniform's value as HLSL converts a number: toward zero, a negative one as its
// two's complement for an unsigned type, beyond the 32 bits the nearest end.
uint32_t IntegerBits(double v) {
  // Clamps to [-2^31, 2^32 - 1], truncates, then wraps through int64 to 32 bits. For example, 3.9
  // gives 3, -1.7 gives 0xFFFFFFFF and 5e9 gives 4294967295.
  return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(std::clamp(v, -2147483648.0, 4294967295.0))));
}

// Sets Count uniforms of Type from Values (the file's numbers, in its order).
void SetUniform(GLint Location, GLenum Type, GLsizei Count, const std::vector<double>& Values) {
  // Values must hold at least components * Count numbers, and SetParameters pads them to that. The
  // glUniform calls write the program in use, which BuildProgram binds first.
  const GLint components = FloatComponents(Type);
  const size_t total = static_cast<size_t>(components * Count);
  switch (Type) {
    case GL_INT: case GL_INT_VEC2: case GL_INT_VEC3: case GL_INT_VEC4:
    case GL_BOOL: case GL_BOOL_VEC2: case GL_BOOL_VEC3: case GL_BOOL_VEC4:
    case GL_UNSIGNED_INT: case GL_UNSIGNED_INT_VEC2: case GL_UNSIGNED_INT_VEC3: case GL_UNSIGNED_INT_VEC4: {
      // Booleans arrive as unsigned integers; any value but 0 is true.
      std::vector<GLuint> n(total);
      for (size_t i = 0; i < n.size(); ++i) n[i] = IntegerBits(Values[i]);
      const bool isSigned = Type == GL_INT || Type == GL_INT_VEC2 || Type == GL_INT_VEC3 || Type == GL_INT_VEC4 ||
                            Type == GL_BOOL || Type == GL_BOOL_VEC2 || Type == GL_BOOL_VEC3 || Type == GL_BOOL_VEC4;
      // Signed and boolean types go through the iv calls, their same bits read as signed; unsigned
      // types go through uiv.
      if (isSigned) {
        const GLint* v = reinterpret_cast<const GLint*>(n.data());
        if (components == 1) glUniform1iv(Location, Count, v);
        else if (components == 2) glUniform2iv(Location, Count, v);
        else if (components == 3) glUniform3iv(Location, Count, v);
        else glUniform4iv(Location, Count, v);
      } else if (components == 1) glUniform1uiv(Location, Count, n.data());
      else if (components == 2) glUniform2uiv(Location, Count, n.data());
      else if (components == 3) glUniform3uiv(Location, Count, n.data());
      else glUniform4uiv(Location, Count, n.data());
      return;
    }
    default: break;
  }
  // The reader keeps floats within the float range.
  std::vector<float> f(total);
  // Values are narrowed to float, and matrices go with transpose GL_FALSE.
  for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<float>(Values[i]);
  const float* v = f.data();
  // glslang makes an HLSL row a GLSL column, so the file's row-by-row list is column-major here.
  switch (Type) {
    case GL_FLOAT: glUniform1fv(Location, Count, v); break;
    case GL_FLOAT_VEC2: glUniform2fv(Location, Count, v); break;
    case GL_FLOAT_VEC3: glUniform3fv(Location, Count, v); break;
    case GL_FLOAT_VEC4: glUniform4fv(Location, Count, v); break;
    case GL_FLOAT_MAT2: glUniformMatrix2fv(Location, Count, GL_FALSE, v); break;
    case GL_FLOAT_MAT2x3: glUniformMatrix2x3fv(Location, Count, GL_FALSE, v); break;
    case GL_FLOAT_MAT3x2: glUniformMatrix3x2fv(Location, Count, GL_FALSE, v); break;
    case GL_FLOAT_MAT2x4: glUniformMatrix2x4fv(Location, Count, GL_FALSE, v); break;
    case GL_FLOAT_MAT4x2: glUniformMatrix4x2fv(Location, Count, GL_FALSE, v); break;
    case GL_FLOAT_MAT3: glUniformMatrix3fv(Location, Count, GL_FALSE, v); break;
    case GL_FLOAT_MAT3x4: glUniformMatrix3x4fv(Location, Count, GL_FALSE, v); break;
    case GL_FLOAT_MAT4x3: glUniformMatrix4x3fv(Location, Count, GL_FALSE, v); break;
    case GL_FLOAT_MAT4: glUniformMatrix4fv(Location, Count, GL_FALSE, v); break;
    default: break;
  }
}

// The effect's parameters keep the values their file gives them: members of a stage's block
// (uParameters of the vertex shader, uPixelParameters of the pixel shader), set by the type the
// program gives them. One value fills every component, as HLSL widens a scalar; a longer list
// shorter than the type is filled with zeros.
void SetParameters(GLuint Program, const std::string& prefix, const std::vector<TEffectParameter>& Parameters) {
  // Walks every active uniform and takes those whose name starts with prefix. uParameters.Scale
  // gives member Scale; an array's uParameters.Offsets[0] gives Offsets, with size its length.
  GLint count = 0;
  glGetProgramiv(Program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[256] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(Program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
    std::string member = name;
    if (member.rfind(prefix, 0) != 0) continue;
    member = member.substr(prefix.size());
    if (member.size() > 3 && member.compare(member.size() - 3, 3, "[0]") == 0) member.resize(member.size() - 3);
    const GLint components = FloatComponents(type);
    const TEffectParameter* p = nullptr;
    // When parameter names repeat, the last one wins.
    for (const TEffectParameter& candidate : Parameters)
      if (candidate.Name == member) p = &candidate;
    if (!p || p->Values.empty() || components == 0 || size < 1) continue;
    const size_t total = static_cast<size_t>(components * size);
    std::vector<double> values(p->Values);
    // Values are fitted to components * size: a float4 given {2} gets 2, 2, 2, 2; given {1, 2} it
    // gets 1, 2, 0, 0; extra values are dropped.
    values.resize(total, p->Values.size() == 1 ? p->Values[0] : 0.0);
    // The location comes from the full reported name, the first element of an array, and Count
    // covers the rest.
    SetUniform(glGetUniformLocation(Program, name), type, size, values);
  }
}

}  // namespace

bool ShaderCompiles(const TShaderCode& Code, bool Pixel, std::string& Error) {
  // The interface check runs before any GL call. The wrapper is then compiled with a
  // default-constructed key and deleted at once, keeping only the result and the log.
  Error = InterfaceFault(Code, Pixel);
  if (!Error.empty()) return false;
  const TProgramKey key{};
  const GLuint sh = Pixel ? Compile(GL_FRAGMENT_SHADER, PixelWrapper(key, Code), Error)
                          : Compile(GL_VERTEX_SHADER, VertexWrapper(key, Code), Error);
  if (sh) glDeleteShader(sh);
  return sh != 0;
}

GLuint BuildProgram(const TProgramKey& Key, std::string& Error, GLint& Location, const TGlShader* Vertex,
                    const TGlShader* Pixel) {
  // The vertex stage compiles first, and a failing fragment stage deletes it. Both shader objects
  // are deleted after linking; the program keeps them while they stay attached.
  const GLuint vs = Compile(GL_VERTEX_SHADER, VertexShaderSource(Key, Vertex), Error);
  if (!vs) return 0;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentShaderSource(Key, Pixel), Error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  glLinkProgram(prog);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(prog, sizeof log, nullptr, log);
    Error = log;
    glDeleteProgram(prog);
    return 0;
  }
  // The location of FF goes back to the caller for uploading the built-in uniforms.
  Location = glGetUniformLocation(prog, "FF");
  // The program is made current because glUniform1i and SetParameters write the current program;
  // it stays bound on return.
  glUseProgram(prog);
  // Samplers uTex0 to uTex(kEffectSamplers - 1) take their own unit below kMaxStages and
  // kEmptyUnit beyond it; absent ones (location -1) are skipped.
  for (int i = 0; i < kEffectSamplers; ++i) {
    const GLint loc = glGetUniformLocation(prog, ("uTex" + Num(i)).c_str());
    if (loc >= 0) glUniform1i(loc, i < kMaxStages ? i : static_cast<GLint>(kEmptyUnit));
  }
  // Both shaders of an effect pass read the one effect's parameters.
  if (Vertex) SetParameters(prog, "uParameters.", Vertex->Parameters);
  if (Pixel) SetParameters(prog, "uPixelParameters.", Pixel->Parameters);
  return prog;
}

}  // namespace zelvo::gpu
