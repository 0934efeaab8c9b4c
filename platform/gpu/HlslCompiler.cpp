/*
 * Compiles one HLSL entry point for the device. glslang parses it to SPIR-V, and CountInstructions
 * checks that against the profile's arithmetic and texture limits. SPIRV-Cross then turns it into
 * GLSL 330, renaming interface variables by semantic and samplers and uniform blocks by fixed
 * names; DeviceForm strips the declarations' qualifiers and renames main. PreprocessHlsl runs only
 * glslang's preprocessor, with includes forbidden. Errors from every stage are appended to Out as
 * "File(line): kind: text" lines, with Messages reshaping glslang's log into that form. The only
 * shared state is glslang's once-per-process initialisation in TFrontEnd.
 */
#include "platform/gpu/HlslCompiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <glslang/SPIRV/spirv.hpp>
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>
#include <vector>

namespace zelvo::gpu {

namespace {

std::string Upper(std::string S) {
  // The cast to unsigned char keeps bytes above 127 from reaching std::toupper as negative values,
  // which is undefined.
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}

// One line of glslang's log: its kind, the line it names (0: none or no real one) and its text.
struct TLogLine {
  std::string Kind = "error";
  int Line = 0;
  std::string Text;
};

// "[ERROR: ]NAME:LINE: text", or the parser's last "NAME(LINE): error at column C, ..." The name is
// the file's, one that a #line directive gave, or a string's number ("0:0:" where the front end
// knows no place), so only the line is kept.
TLogLine ReadLogLine(std::string Line) {
  TLogLine Out;
  static const struct {
    const char* Prefix;
    const char* Kind;
  } Kinds[] = {{"ERROR: ", "error"}, {"WARNING: ", "warning"}, {"INTERNAL ERROR: ", "error"},
               {"UNIMPLEMENTED: ", "error"}, {"NOTE: ", "note"}};
  // Only one prefix is stripped, and rfind(..., 0) matches at position 0 only, so "INTERNAL ERROR:
  // " is never taken for "ERROR: ".
  for (const auto& K : Kinds)
    if (Line.rfind(K.Prefix, 0) == 0) {
      Out.Kind = K.Kind;
      Line.erase(0, std::char_traits<char>::length(K.Prefix));
      break;
    }
  for (size_t At = Line.find_first_of(":("); At != std::string::npos; At = Line.find_first_of(":(", At + 1)) {
    const bool Paren = Line[At] == '(';
    size_t End = At + 1;
    // The minus sign is taken so a negative number is read whole; it then becomes 0 below.
    if (End < Line.size() && Line[End] == '-') ++End;
    const size_t Digits = End;
    while (End < Line.size() && std::isdigit(static_cast<unsigned char>(Line[End]))) ++End;
    const std::string Close = Paren ? "): " : ": ";
    if (End == Digits || Line.compare(End, Close.size(), Close) != 0) continue;
    int Number = 0;
    const auto [Stop, Error] = std::from_chars(Line.data() + At + 1, Line.data() + End, Number);
    // Zero, negative or unparsable numbers become 0, meaning no real place, which Messages fills
    // from neighbouring lines.
    Out.Line = Error == std::errc() && Number > 0 ? Number : 0;
    Out.Text = Line.substr(End + Close.size());
    if (Paren && Out.Text.rfind(Out.Kind + " ", 0) == 0) Out.Text.erase(0, Out.Kind.size() + 1);
    return Out;
  }
  Out.Line = -1;  // no place at all
  Out.Text = Line;
  return Out;
}

// glslang's log as "File(line): kind: text" lines. A line the front end places nowhere real takes
// the nearest line that it does place; one that names no place (the linker's) is put at Line.
std::string Messages(const char* Log, const std::string& File, int Line) {
  std::istringstream In(Log ? Log : "");
  std::vector<TLogLine> Lines;
  for (std::string Text; std::getline(In, Text);) {
    // glslang's closing summary lines carry no place and only repeat the count, so they are
    // dropped.
    if (Text.empty() || Text.find("compilation terminated") != std::string::npos ||
        Text.find("compilation errors") != std::string::npos)
      continue;
    Lines.push_back(ReadLogLine(Text));
  }
  std::string Out;
  for (size_t I = 0; I < Lines.size(); ++I) {
    int Place = Lines[I].Line;
    // A line at 0 borrows the nearest earlier positive line; J-- > 0 stops after index 0 without
    // unsigned wrap, and max(..., 0) turns -1 into 0, so a placeless line is never borrowed.
    for (size_t J = I; Place == 0 && J-- > 0;) Place = std::max(Lines[J].Line, 0);
    // Failing that, the nearest later one is used. Example: places 0, 5, -1 become 5, 5 and Line,
    // because -1 never searches.
    for (size_t J = I + 1; Place == 0 && J < Lines.size(); ++J) Place = std::max(Lines[J].Line, 0);
    if (Place <= 0) Place = Line;
    Out += File + "(" + std::to_string(Place) + "): " + Lines[I].Kind + ": " + Lines[I].Text + "\n";
  }
  return Out;
}

// A semantic in the device's spelling: upper case, COLOR0 and TEXCOORD0 for COLOR and TEXCOORD,
// POSITION and NORMAL without index 0, the system-value names as their older equivalents.
std::string DeviceSemantic(const std::string& Semantic) {
  std::string Base = Upper(Semantic);
  size_t Digits = Base.size();
  while (Digits > 0 && std::isdigit(static_cast<unsigned char>(Base[Digits - 1]))) --Digits;
  std::string Index = Base.substr(Digits);
  Base.resize(Digits);
  if (Base == "SV_TARGET") Base = "COLOR";
  if (Base == "SV_POSITION") Base = "POSITION";
  // "SV_Target" becomes "COLOR0", and "POSITION0" and "SV_Position" both become "POSITION", while
  // "NORMAL1" keeps its index.
  if (Base == "COLOR" || Base == "TEXCOORD") return Base + (Index.empty() ? "0" : Index);
  return Index.empty() || Index == "0" ? Base : Base + Index;
}

// Turns the stage variables of one kind into globals named by their semantics and lists them.
bool InterfaceVariables(spvc_compiler Compiler, spvc_resources Resources, spvc_resource_type Type, const std::string& Where,
                        std::vector<TShaderVariable>& Variables, std::string& Out) {
  // The prefix keeps an input and an output of the same semantic apart: POSITION becomes
  // in_POSITION and out_POSITION.
  const std::string Prefix = Type == SPVC_RESOURCE_TYPE_STAGE_INPUT ? "in_" : "out_";
  const spvc_reflected_resource* List = nullptr;
  size_t Count = 0;
  spvc_resources_get_resource_list_for_type(Resources, Type, &List, &Count);
  // A faulty variable does not stop the loop, so every fault of this kind is reported in one call.
  bool Ok = true;
  for (size_t I = 0; I < Count; ++I) {
    const char* Given = spvc_compiler_get_decoration_string(Compiler, List[I].id, SpvDecorationUserSemantic);
    const std::string Name = List[I].name ? List[I].name : "";
    if (!Given || !*Given) {
      Out += Where + "'" + Name + "' of the shader's interface has no semantic\n";
      Ok = false;
      continue;
    }
    const std::string Semantic = DeviceSemantic(Given);
    spvc_type Kind = spvc_compiler_get_type_handle(Compiler, List[I].type_id);
    // One column rules out matrices and no array dimensions rules out arrays, so the vector size
    // alone describes what is kept.
    if (spvc_type_get_basetype(Kind) != SPVC_BASETYPE_FP32 || spvc_type_get_columns(Kind) != 1 ||
        spvc_type_get_num_array_dimensions(Kind) != 0) {
      Out += Where + Semantic + " is not handed on: only float scalars and vectors are\n";
      Ok = false;
      continue;
    }
    // The duplicate is still appended after being reported, and the loop goes on.
    for (const TShaderVariable& V : Variables)
      if (V.Semantic == Semantic) {
        Out += Where + Semantic + " is given twice\n";
        Ok = false;
      }
    // Renaming in the compiler makes the GLSL declare the variable as prefix plus semantic, the
    // name DeviceForm searches for.
    TShaderVariable V{Semantic, Prefix + Semantic, spvc_type_get_vector_size(Kind)};
    spvc_compiler_set_name(Compiler, List[I].id, V.Name.c_str());
    Variables.push_back(V);
  }
  return Ok;
}

// The GLSL as the device takes it: the interface's in and out declarations as plain globals, main
// as ShaderMain.
bool DeviceForm(std::string& Glsl, const TShaderCode& Code, const std::string& Where, std::string& Out) {
  std::istringstream In(Glsl);
  std::string Line, Text;
  size_t Found = 0;
  bool Main = false;
  while (std::getline(In, Line)) {
    for (const auto* List : {&Code.Inputs, &Code.Outputs})
      for (const TShaderVariable& V : *List) {
        // [layout(...)] [qualifiers] in|out type name;
        std::istringstream Words(Line);
        std::vector<std::string> W{std::istream_iterator<std::string>(Words), std::istream_iterator<std::string>()};
        // A line is reduced to its last two words, dropping layout and qualifiers:
        // "layout(location = 0) in vec4 in_TEXCOORD0;" becomes "vec4 in_TEXCOORD0;".
        if (W.size() < 3 || W.back() != V.Name + ";" || (W[W.size() - 3] != "in" && W[W.size() - 3] != "out")) continue;
        Line = W[W.size() - 2] + " " + W.back();
        ++Found;
      }
    // Only an exact "void main()" line matches; any other spelling leaves Main false and fails the
    // check below.
    if (Line == "void main()") {
      Line = "void ShaderMain()";
      Main = true;
    }
    Text += Line + "\n";
  }
  // The rewrites must total exactly the listed variables; on any mismatch or a missing main, Glsl
  // is left untouched.
  if (!Main || Found != Code.Inputs.size() + Code.Outputs.size()) {
    Out += Where + "the GLSL translation has an unexpected form\n";
    return false;
  }
  Glsl = Text;
  return true;
}

// The same flags serve preprocessing, parsing and linking, so each reads HLSL under SPIR-V and
// Vulkan rules in the DX9-compatible mode.
const auto Rules = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules | EShMsgHlslDX9Compatible);

// glslang's front end set for HLSL text Source named File; it keeps pointers to the text, its
// length and name, so they live here. Source and File must outlive it.
struct TFrontEnd {
  // The pointer, length and name are members because glslang reads them through their addresses
  // after the constructor returns.
  TFrontEnd(const std::string& Source, const std::string& File, EShLanguage Stage)
      : Shader(Stage), Text(Source.c_str()), Length(static_cast<int>(Source.size())), Name(File.c_str()) {
    static std::once_flag Started;
    // call_once runs glslang's process setup once, even when threads build front ends at the same
    // time.
    std::call_once(Started, [] { glslang::InitializeProcess(); });
    Shader.setStringsWithLengthsAndNames(&Text, &Length, &Name, 1);
    Shader.setEnvInput(glslang::EShSourceHlsl, Stage, glslang::EShClientVulkan, 100);
    Shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    Shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  }
  glslang::TShader Shader;
  const char* Text;
  int Length;
  const char* Name;
};

// SPIR-V of one entry point; false with the front end's messages.
bool ToSpirv(const std::string& Source, const std::string& File, EShLanguage Stage, const std::string& Entry,
             int Line, const std::string& Where, std::vector<unsigned>& Spirv, std::string& Out) {
  TFrontEnd Front(Source, File, Stage);
  glslang::TShader& Shader = Front.Shader;
  // Entry names both the HLSL function to compile and the entry point in the SPIR-V.
  Shader.setEntryPoint(Entry.c_str());
  Shader.setSourceEntryPoint(Entry.c_str());
  Shader.setEnvTargetHlslFunctionality1();  // keeps the semantics of the interface
  Shader.setHlslIoMapping(true);
  // Automatic bindings give each sampler the binding number that CompileHlsl later reads back to
  // name it.
  Shader.setAutoMapBindings(true);
  Shader.setAutoMapLocations(true);
  if (!Shader.parse(GetDefaultResources(), 100, false, Rules)) {
    Out += Messages(Shader.getInfoLog(), File, Line);
    return false;
  }
  glslang::TProgram Program;
  Program.addShader(&Shader);
  // mapIO runs only after a successful link, and its failures are reported from the same log.
  if (!Program.link(Rules) || !Program.mapIO()) {
    const char* Log = Program.getInfoLog();
    // A missing entry point is reported by name at the caller's line, not as glslang's placeless
    // linker text.
    if (Log && std::strstr(Log, "Entry point not found"))
      Out += Where + "no function named " + Entry + "\n";
    else
      Out += Messages(Log, File, Line);
    return false;
  }
  glslang::GlslangToSpv(*Program.getIntermediate(Stage), Spirv);
  return true;
}

// The instructions of an entry point that its profile limits, with every function it calls counted
// at each call, as the driver inlines them. Saturates rather than overflows.
struct TInstructionCount {
  uint64_t Arithmetic = 0, Texture = 0;
};

TInstructionCount CountInstructions(const std::vector<unsigned>& Spirv) {
  struct TFunction {
    TInstructionCount Own;
    std::vector<unsigned> Calls;
  };
  std::map<unsigned, TFunction> Functions;
  unsigned Entry = 0;
  TFunction* Current = nullptr;
  // Word 5 is the first instruction after the five-word SPIR-V header; each instruction's first
  // word holds its opcode in the low 16 bits and its word count in the high 16.
  for (size_t At = 5; At < Spirv.size();) {
    const unsigned Op = Spirv[At] & 0xFFFF, Words = Spirv[At] >> 16;
    // A zero count, or one running past the end, stops the walk, so truncated input neither loops
    // nor reads out of bounds.
    if (Words == 0 || At + Words > Spirv.size()) break;
    const unsigned* W = &Spirv[At];
    // Word 2 of OpEntryPoint is the entry function's id, word 2 of OpFunction its own id, and word
    // 3 of OpFunctionCall the callee; with several entry points the last one counts.
    if (Op == spv::OpEntryPoint && Words > 2) Entry = W[2];
    else if (Op == spv::OpFunction && Words > 2) Current = &Functions[W[2]];
    else if (Op == spv::OpFunctionEnd) Current = nullptr;
    else if (Current && Op == spv::OpFunctionCall && Words > 3) Current->Calls.push_back(W[3]);
    else if (Current && Op >= spv::OpImageSampleImplicitLod && Op <= spv::OpImageRead) ++Current->Own.Texture;
    else if (Current && (Op == spv::OpExtInst || (Op >= spv::OpSNegate && Op <= spv::OpSMulExtended) ||
                         (Op >= spv::OpAny && Op <= spv::OpFUnordGreaterThanEqual) ||
                         (Op >= spv::OpShiftRightLogical && Op <= spv::OpBitCount) ||
                         (Op >= spv::OpDPdx && Op <= spv::OpFwidthCoarse)))
      ++Current->Own.Arithmetic;
    At += Words;
  }
  // kMost, 2^40, caps each sum so long call chains cannot wrap the 64-bit totals.
  constexpr uint64_t kMost = uint64_t(1) << 40;
  std::map<unsigned, TInstructionCount> Totals;
  // The front end refuses recursion; a function met again while it is counted adds nothing.
  const auto Total = [&](auto& Self, unsigned Id) -> TInstructionCount {
    if (const auto Known = Totals.find(Id); Known != Totals.end()) return Known->second;
    // The zero placeholder is what a re-entered call returns.
    Totals[Id] = {};
    const auto Found = Functions.find(Id);
    if (Found == Functions.end()) return {};
    TInstructionCount Sum = Found->second.Own;
    for (unsigned Callee : Found->second.Calls) {
      const TInstructionCount Called = Self(Self, Callee);
      // Each call adds the callee's full total, as if inlined: main with 3 of its own calling f
      // (5) twice totals 13.
      Sum.Arithmetic = std::min(kMost, Sum.Arithmetic + Called.Arithmetic);
      Sum.Texture = std::min(kMost, Sum.Texture + Called.Texture);
    }
    return Totals[Id] = Sum;
  };
  // Without an OpEntryPoint, Entry stays 0, which is no valid SPIR-V id, so the count is zero.
  return Total(Total, Entry);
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

bool PreprocessHlsl(const std::string& Text, const std::string& File, std::string& Result, std::string& Out) {
  TFrontEnd Front(Text, File, EShLangFragment);
  glslang::TShader& Shader = Front.Shader;
  // With includes forbidden, any #include fails preprocessing with glslang's message instead of
  // opening a file.
  glslang::TShader::ForbidIncluder NoIncludes;
  if (!Shader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, Rules, &Result, NoIncludes)) {
    Out += Messages(Shader.getInfoLog(), File, 1);
    return false;
  }
  // The limit applies after expansion, since macros can make the text far longer than its source;
  // on overflow Result is cleared so no partial text is used.
  if (Result.size() <= kMaxPreprocessedSize) return true;
  Out += File + "(1): error: its macros make " + std::to_string(Result.size()) + " bytes of text, more than the " +
         std::to_string(kMaxPreprocessedSize) + " an effect may have\n";
  Result.clear();
  return false;
}

bool CompileHlsl(const std::string& Source, const std::string& File, const std::string& ProfileName,
                 const std::string& Entry, int Line, TShaderCode& Code, std::string& Out) {
  // Errors of this function are placed at the caller's Line for the entry point.
  const std::string Where = File + "(" + std::to_string(Line) + "): error: ";
  const TShaderProfile* Profile = FindProfile(ProfileName);
  if (!Profile) {
    Out += Where + "'" + ProfileName + "' is no profile of this device\n";
    return false;
  }
  std::vector<unsigned> Spirv;
  // The profile's Pixel flag chooses the fragment stage, otherwise the vertex stage.
  if (!ToSpirv(Source, File, Profile->Pixel ? EShLangFragment : EShLangVertex, Entry, Line, Where, Spirv, Out))
    return false;
  const TInstructionCount Count = CountInstructions(Spirv);
  bool Fits = true;
  // Both limits are checked before returning, so a shader over both hears of each.
  for (const auto& [Kind, Has, May] : {std::tuple{"arithmetic", Count.Arithmetic, Profile->Arithmetic},
                                       std::tuple{"texture", Count.Texture, Profile->Texture}})
    if (Has > May) {
      Out += Where + Entry + " has " + std::to_string(Has) + " " + Kind + " instructions, more than the " +
             std::to_string(May) + " that " + ProfileName + " allows\n";
      Fits = false;
    }
  if (!Fits) return false;
  // The lists are cleared here because InterfaceVariables' duplicate check reads them.
  Code.Inputs.clear();
  Code.Outputs.clear();
  spvc_context Context = nullptr;
  if (spvc_context_create(&Context) != SPVC_SUCCESS) {
    Out += Where + "the GLSL translator could not start\n";
    return false;
  }
  spvc_parsed_ir Ir = nullptr;
  spvc_compiler Compiler = nullptr;
  spvc_compiler_options Options = nullptr;
  spvc_resources Resources = nullptr;
  const char* Result = nullptr;
  // The chain stops at the first failing call; the context owns everything created from it, so one
  // destroy at the end releases it all.
  bool Ok = spvc_context_parse_spirv(Context, Spirv.data(), Spirv.size(), &Ir) == SPVC_SUCCESS &&
            spvc_context_create_compiler(Context, SPVC_BACKEND_GLSL, Ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &Compiler) ==
                SPVC_SUCCESS &&
            spvc_compiler_create_compiler_options(Compiler, &Options) == SPVC_SUCCESS;
  if (Ok) {
    spvc_compiler_options_set_uint(Options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
    spvc_compiler_options_set_bool(Options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    // Plain uniforms and no 420pack leave the GLSL without layout bindings; samplers are then told
    // apart by the uTexN names set below.
    spvc_compiler_options_set_bool(Options, SPVC_COMPILER_OPTION_GLSL_EMIT_UNIFORM_BUFFER_AS_PLAIN_UNIFORMS, SPVC_TRUE);
    spvc_compiler_options_set_bool(Options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
    spvc_compiler_install_compiler_options(Compiler, Options);
    Ok = spvc_compiler_create_shader_resources(Compiler, &Resources) == SPVC_SUCCESS;
  }
  bool Interface = true;  // the shader's own fault, already reported
  if (Ok)
    Interface = InterfaceVariables(Compiler, Resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, Where, Code.Inputs, Out) &&
                InterfaceVariables(Compiler, Resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, Where, Code.Outputs, Out);
  if (Ok && Interface) {
    // Each sampler takes its binding as its name, so binding 2 gives uTex2; each uniform buffer is
    // named uParameters.
    RenameResources(Compiler, Resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, [&](spvc_variable_id Id, const std::string&) {
      return "uTex" + std::to_string(spvc_compiler_get_decoration(Compiler, Id, SpvDecorationBinding));
    });
    RenameResources(Compiler, Resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, [&](spvc_variable_id, const std::string&) {
      return std::string("uParameters");
    });
    Ok = spvc_compiler_compile(Compiler, &Result) == SPVC_SUCCESS;
  }
  // Translator failures report SPIRV-Cross's last error; interface faults were already reported
  // and add nothing here.
  if (!Ok) Out += Where + spvc_context_get_last_error_string(Context) + "\n";
  if (Ok && Interface) {
    Code.Glsl = Result;
    Ok = DeviceForm(Code.Glsl, Code, Where, Out);
  }
  // The limit applies to the rewritten text, and an oversized result is cleared so the caller
  // never receives it.
  if (Ok && Interface && Code.Glsl.size() > kMaxGlslSize) {
    Out += Where + "the GLSL of " + Entry + " is " + std::to_string(Code.Glsl.size()) + " bytes, more than the " +
           std::to_string(kMaxGlslSize) + " a shader may have\n";
    Code.Glsl.clear();
    Ok = false;
  }
  // Result points into the context's memory, which is why it was copied into Code.Glsl before this
  // destroy, reached on every path after creation.
  spvc_context_destroy(Context);
  return Ok && Interface;
}

}  // namespace zelvo::gpu
