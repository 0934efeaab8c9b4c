#include "platform/gpu/HlslCompiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <cctype>
#include <mutex>
#include <sstream>
#include <vector>

namespace zelvo::gpu {

namespace {

std::string Upper(std::string S) {
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}

// glslang's "ERROR: file:line: text" lines as "file(line): error: text".
std::string Messages(const char* Log) {
  std::istringstream In(Log ? Log : "");
  std::string Line, Out;
  while (std::getline(In, Line)) {
    if (Line.empty() || Line.find("compilation terminated") != std::string::npos ||
        Line.find("compilation errors") != std::string::npos)
      continue;
    std::string Kind = "error";
    for (const char* Prefix : {"ERROR: ", "WARNING: "})
      if (Line.rfind(Prefix, 0) == 0) {
        Kind = Prefix[0] == 'E' ? "error" : "warning";
        Line = Line.substr(std::char_traits<char>::length(Prefix));
      }
    // file:line: text
    const size_t C1 = Line.find(':'), C2 = C1 == std::string::npos ? C1 : Line.find(':', C1 + 1);
    if (C2 != std::string::npos && C2 > C1 + 1 && std::isdigit(static_cast<unsigned char>(Line[C1 + 1])))
      Out += Line.substr(0, C1) + "(" + Line.substr(C1 + 1, C2 - C1 - 1) + "): " + Kind + ":" + Line.substr(C2 + 1) + "\n";
    else
      Out += Line + "\n";
  }
  return Out;
}

// The semantics of the entry function's parameters, by parameter name.
std::map<std::string, std::string> ParameterSemantics(const std::string& Source, const std::string& Entry) {
  std::map<std::string, std::string> Result;
  size_t At = 0;
  while ((At = Source.find(Entry, At)) != std::string::npos) {
    const size_t After = At + Entry.size();
    const bool Whole = (At == 0 || !(std::isalnum(static_cast<unsigned char>(Source[At - 1])) || Source[At - 1] == '_'));
    size_t Open = After;
    while (Open < Source.size() && std::isspace(static_cast<unsigned char>(Source[Open]))) ++Open;
    if (!Whole || Open >= Source.size() || Source[Open] != '(') {
      At = After;
      continue;
    }
    const size_t Close = Source.find(')', Open);
    std::string List = Source.substr(Open + 1, Close == std::string::npos ? std::string::npos : Close - Open - 1);
    std::istringstream Params(List);
    std::string Param;
    while (std::getline(Params, Param, ',')) {
      const size_t Colon = Param.find(':');
      if (Colon == std::string::npos) continue;
      std::istringstream Before(Param.substr(0, Colon)), Semantic(Param.substr(Colon + 1));
      std::string Word, Name, Sem;
      while (Before >> Word) Name = Word;
      Semantic >> Sem;
      if (!Name.empty() && !Sem.empty()) Result[Name] = Upper(Sem);
    }
    break;
  }
  return Result;
}

// SPIR-V of one entry point; false with the front end's messages.
bool ToSpirv(const std::string& Source, const std::string& File, EShLanguage Stage, const std::string& Entry,
             std::vector<unsigned>& Spirv, std::string& Out) {
  static std::once_flag Started;
  std::call_once(Started, [] { glslang::InitializeProcess(); });
  glslang::TShader Shader(Stage);
  const char* Text = Source.c_str();
  const int Length = static_cast<int>(Source.size());
  const char* Name = File.c_str();
  Shader.setStringsWithLengthsAndNames(&Text, &Length, &Name, 1);
  Shader.setEntryPoint(Entry.c_str());
  Shader.setSourceEntryPoint(Entry.c_str());
  Shader.setEnvInput(glslang::EShSourceHlsl, Stage, glslang::EShClientVulkan, 100);
  Shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
  Shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  Shader.setHlslIoMapping(true);
  Shader.setAutoMapBindings(true);
  Shader.setAutoMapLocations(true);
  const auto Rules = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules | EShMsgHlslDX9Compatible);
  if (!Shader.parse(GetDefaultResources(), 100, false, Rules)) {
    Out += Messages(Shader.getInfoLog());
    return false;
  }
  glslang::TProgram Program;
  Program.addShader(&Shader);
  if (!Program.link(Rules) || !Program.mapIO()) {
    Out += Messages(Program.getInfoLog());
    return false;
  }
  glslang::GlslangToSpv(*Program.getIntermediate(Stage), Spirv);
  return true;
}

// Every resource of a kind renamed by Rename (id, old name) -> new name; empty keeps it.
template <class TRename>
void RenameResources(spvc_compiler Compiler, spvc_resources Resources, spvc_resource_type Type, TRename Rename) {
  const spvc_reflected_resource* List = nullptr;
  size_t Count = 0;
  spvc_resources_get_resource_list_for_type(Resources, Type, &List, &Count);
  for (size_t I = 0; I < Count; ++I) {
    const std::string Name = Rename(List[I].id, List[I].name ? List[I].name : "");
    if (!Name.empty()) spvc_compiler_set_name(Compiler, List[I].id, Name.c_str());
  }
}

}  // namespace

bool CompileHlsl(const std::string& Source, const std::string& File, bool Pixel, const std::string& Entry,
                 const std::map<std::string, std::string>& Inputs, std::string& Glsl, std::string& Out) {
  std::vector<unsigned> Spirv;
  if (!ToSpirv(Source, File, Pixel ? EShLangFragment : EShLangVertex, Entry, Spirv, Out)) return false;
  const std::map<std::string, std::string> Semantics = ParameterSemantics(Source, Entry);
  spvc_context Context = nullptr;
  if (spvc_context_create(&Context) != SPVC_SUCCESS) {
    Out += File + ": error: the GLSL translator could not start\n";
    return false;
  }
  spvc_parsed_ir Ir = nullptr;
  spvc_compiler Compiler = nullptr;
  spvc_compiler_options Options = nullptr;
  spvc_resources Resources = nullptr;
  const char* Result = nullptr;
  bool Ok = spvc_context_parse_spirv(Context, Spirv.data(), Spirv.size(), &Ir) == SPVC_SUCCESS &&
            spvc_context_create_compiler(Context, SPVC_BACKEND_GLSL, Ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &Compiler) ==
                SPVC_SUCCESS &&
            spvc_compiler_create_compiler_options(Compiler, &Options) == SPVC_SUCCESS;
  if (Ok) {
    spvc_compiler_options_set_uint(Options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
    spvc_compiler_options_set_bool(Options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(Options, SPVC_COMPILER_OPTION_GLSL_EMIT_UNIFORM_BUFFER_AS_PLAIN_UNIFORMS, SPVC_TRUE);
    spvc_compiler_options_set_bool(Options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
    spvc_compiler_install_compiler_options(Compiler, Options);
    Ok = spvc_compiler_create_shader_resources(Compiler, &Resources) == SPVC_SUCCESS;
  }
  if (Ok) {
    if (Pixel)
      RenameResources(Compiler, Resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, [&](spvc_variable_id, const std::string& Name) {
        const auto Semantic = Semantics.find(Name);
        if (Semantic == Semantics.end()) return std::string();
        const auto Input = Inputs.find(Semantic->second);
        return Input == Inputs.end() ? std::string() : Input->second;
      });
    RenameResources(Compiler, Resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, [&](spvc_variable_id Id, const std::string&) {
      return "uTex" + std::to_string(spvc_compiler_get_decoration(Compiler, Id, SpvDecorationBinding));
    });
    RenameResources(Compiler, Resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, [&](spvc_variable_id, const std::string&) {
      return std::string("uParameters");
    });
    Ok = spvc_compiler_compile(Compiler, &Result) == SPVC_SUCCESS;
  }
  if (Ok) Glsl = Result;
  else Out += File + ": error: " + spvc_context_get_last_error_string(Context) + "\n";
  spvc_context_destroy(Context);
  return Ok;
}

}  // namespace zelvo::gpu
