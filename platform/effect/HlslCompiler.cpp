#include "platform/effect/HlslCompiler.h"

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <glslang/SPIRV/Logger.h>
#include <glslang/SPIRV/spirv.hpp>
#include <spirv-tools/optimizer.hpp>
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <tuple>
#include <vector>

#include "platform/effect/ShaderCost.h"

namespace zelvo::effect {

namespace {

std::string Upper(std::string S) {
  for (char& C : S) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  return S;
}

// The names the front end is given for the effect's text ("@0@") and the files it includes ("@1@",
// ...), which no file's name can be mistaken for: messages take the real ones back.
std::string SourceName(size_t Index) { return "@" + std::to_string(Index) + "@"; }
// The index in a name that SourceName gave; -1 for any other.
int SourceIndex(std::string_view Name) {
  if (Name.size() < 3 || Name.front() != '@' || Name.back() != '@') return -1;
  int Index = -1;
  const auto [End, Error] = std::from_chars(Name.data() + 1, Name.data() + Name.size() - 1, Index);
  return Error == std::errc() && End == Name.data() + Name.size() - 1 ? Index : -1;
}

// The word of Text at At (letters, digits and _); empty for none.
std::string_view WordAt(const std::string& Text, size_t At) {
  size_t End = At;
  while (End < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[End])) || Text[End] == '_')) ++End;
  return std::string_view(Text).substr(std::min(At, Text.size()), End - std::min(At, End));
}

// Blanks out (their text, not their line breaks) the #line directives, so that the front end numbers
// the text's own lines, which messages name, and "#pragma once", which the front end does not do
// (the includer does); true when there was a "#pragma once". Comments and strings are passed over
// as the preprocessor reads them.
bool PassOverDirectives(std::string& Text) {
  bool LineStart = true, Once = false;
  for (size_t I = 0; I < Text.size();) {
    const char C = Text[I];
    const char Next = I + 1 < Text.size() ? Text[I + 1] : '\0';
    if (C == '\n') {
      LineStart = true;
      ++I;
    } else if (C == ' ' || C == '\t' || C == '\r' || C == '\f' || C == '\v') {
      ++I;
    } else if (C == '\\' && (Next == '\n' || Next == '\r')) {
      I += 2;
    } else if (C == '/' && Next == '*') {
      const size_t End = Text.find("*/", I + 2);
      I = End == std::string::npos ? Text.size() : End + 2;
    } else if (C == '/' && Next == '/') {
      I = std::min(Text.find('\n', I), Text.size());
    } else if (C == '"') {
      I = std::min(Text.find_first_of("\"\n", I + 1), Text.size());
      if (I < Text.size() && Text[I] == '"') ++I;
      LineStart = false;
    } else if (C == '#' && LineStart) {
      const size_t Word = std::min(Text.find_first_not_of(" \t", I + 1), Text.size());
      const std::string_view Directive = WordAt(Text, Word);
      const size_t Argument = std::min(Text.find_first_not_of(" \t", Word + Directive.size()), Text.size());
      const std::string_view First = WordAt(Text, Argument);
      const bool IsOnce = Directive == "pragma" && First == "once" &&
                          Text.find_first_not_of(" \t\r", Argument + 4) == std::min(Text.find('\n', Argument), Text.size());
      LineStart = false;
      if (Directive != "line" && !IsOnce) {
        ++I;
        continue;
      }
      Once = Once || IsOnce;
      // To the end of the line, and of the lines a backslash continues it on.
      for (; I < Text.size() && Text[I] != '\n'; ++I) {
        if (Text[I] == '\\' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
        else if (Text[I] != '\r') Text[I] = ' ';
      }
    } else {
      LineStart = false;
      ++I;
    }
  }
  return Once;
}

// One line of glslang's log: its kind, the name and line of the place it names (line 0: none or no
// real one) and its text.
struct TLogLine {
  std::string Kind = "error";
  std::string Name;
  int Line = 0;
  std::string Text;
};

// "[ERROR: ]NAME:LINE: text", or the parser's last "NAME(LINE): error at column C, ..." The name is
// one SourceName gave, or a string's number ("0:0:" where the front end knows no place).
TLogLine ReadLogLine(std::string Line) {
  TLogLine Out;
  static const struct {
    const char* Prefix;
    const char* Kind;
  } Kinds[] = {{"ERROR: ", "error"}, {"WARNING: ", "warning"}, {"INTERNAL ERROR: ", "error"},
               {"UNIMPLEMENTED: ", "error"}, {"NOTE: ", "note"}};
  for (const auto& K : Kinds)
    if (Line.rfind(K.Prefix, 0) == 0) {
      Out.Kind = K.Kind;
      Line.erase(0, std::char_traits<char>::length(K.Prefix));
      break;
    }
  for (size_t At = Line.find_first_of(":("); At != std::string::npos; At = Line.find_first_of(":(", At + 1)) {
    const bool Paren = Line[At] == '(';
    size_t End = At + 1;
    if (End < Line.size() && Line[End] == '-') ++End;
    const size_t Digits = End;
    while (End < Line.size() && std::isdigit(static_cast<unsigned char>(Line[End]))) ++End;
    const std::string Close = Paren ? "): " : ": ";
    if (End == Digits || Line.compare(End, Close.size(), Close) != 0) continue;
    int Number = 0;
    const auto [Stop, Error] = std::from_chars(Line.data() + At + 1, Line.data() + End, Number);
    Out.Name = Line.substr(0, At);
    Out.Line = Error == std::errc() && Number > 0 ? Number : 0;
    Out.Text = Line.substr(End + Close.size());
    if (Paren && Out.Text.rfind(Out.Kind + " ", 0) == 0) Out.Text.erase(0, Out.Kind.size() + 1);
    return Out;
  }
  Out.Line = -1;  // no place at all
  Out.Text = Line;
  return Out;
}

// The preprocessor's refusal of an include ("'#include' : why for header name: name") as
// '#include "name": why'.
std::string IncludeMessage(const std::string& Text) {
  const std::string Head = "'#include' : ", Tail = " for header name: ";
  const size_t At = Text.rfind(Tail);
  if (Text.rfind(Head, 0) != 0 || At == std::string::npos || At < Head.size()) return Text;
  return "#include \"" + Text.substr(At + Tail.size()) + "\": " + Text.substr(Head.size(), At - Head.size());
}

// glslang's log as "File(line): kind: text" lines, File the one of Files (the effect's first) that
// the front end's name for it gives. A line the front end places nowhere real takes the nearest
// line that it does place; one that names no place (the linker's) is put at Line of the first.
std::string Messages(const char* Log, const std::vector<std::string>& Files, int Line) {
  std::istringstream In(Log ? Log : "");
  std::vector<TLogLine> Lines;
  for (std::string Text; std::getline(In, Text);) {
    if (Text.empty() || Text.find("compilation terminated") != std::string::npos ||
        Text.find("compilation errors") != std::string::npos)
      continue;
    Lines.push_back(ReadLogLine(Text));
  }
  const auto FileOf = [&](const TLogLine& L) {
    const int Index = SourceIndex(L.Name);
    return Index >= 0 && static_cast<size_t>(Index) < Files.size() ? Index : 0;
  };
  std::string Out;
  for (size_t I = 0; I < Lines.size(); ++I) {
    int Place = Lines[I].Line;
    size_t From = I;
    for (size_t J = I; Place == 0 && J-- > 0;) Place = std::max(Lines[From = J].Line, 0);
    for (size_t J = I + 1; Place == 0 && J < Lines.size(); ++J) Place = std::max(Lines[From = J].Line, 0);
    const size_t File = Place > 0 ? static_cast<size_t>(FileOf(Lines[From])) : 0;
    if (Place <= 0) Place = Line;
    Out += Files[File] + "(" + std::to_string(Place) + "): " + Lines[I].Kind + ": " + IncludeMessage(Lines[I].Text) + "\n";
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
  if (Base == "COLOR" || Base == "TEXCOORD") return Base + (Index.empty() ? "0" : Index);
  return Index.empty() || Index == "0" ? Base : Base + Index;
}

// Turns the stage variables of one kind into globals named by their semantics and lists them: a
// matrix on a semantic of index n gives the semantics of n, n + 1, ..., one for each row (a column of
// the GLSL's matrix). Declared gets the GLSL names of the variables.
bool InterfaceVariables(spvc_compiler Compiler, spvc_resources Resources, spvc_resource_type Type, const std::string& Where,
                        std::vector<TShaderVariable>& Variables, std::vector<std::string>& Declared, std::string& Out) {
  const std::string Prefix = Type == SPVC_RESOURCE_TYPE_STAGE_INPUT ? "in_" : "out_";
  const spvc_reflected_resource* List = nullptr;
  size_t Count = 0;
  spvc_resources_get_resource_list_for_type(Resources, Type, &List, &Count);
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
    const unsigned Rows = std::max(spvc_type_get_columns(Kind), 1u);  // HLSL's rows are the GLSL matrix's columns
    size_t Digits = Semantic.size();
    while (Digits > 0 && std::isdigit(static_cast<unsigned char>(Semantic[Digits - 1]))) --Digits;
    unsigned First = 0;
    const char* End = Semantic.data() + Semantic.size();
    const bool Numbered = Digits < Semantic.size() && std::from_chars(Semantic.data() + Digits, End, First).ec == std::errc();
    // An input may hold integers (blend indices), which the device gives a vertex shader alone.
    const spvc_basetype Base = spvc_type_get_basetype(Kind);
    const bool Integer = Type == SPVC_RESOURCE_TYPE_STAGE_INPUT && Rows == 1 &&
                         (Base == SPVC_BASETYPE_INT32 || Base == SPVC_BASETYPE_UINT32);
    if ((Base != SPVC_BASETYPE_FP32 && !Integer) || spvc_type_get_num_array_dimensions(Kind) != 0 ||
        (Rows > 1 && (!Numbered || First > 64))) {
      Out += Where + Semantic + " is not handed on: only float scalars, vectors and matrices on a numbered semantic are\n";
      Ok = false;
      continue;
    }
    const std::string Global = Prefix + Semantic;
    for (unsigned Row = 0; Row < Rows; ++Row) {
      const std::string Each = Rows > 1 ? Semantic.substr(0, Digits) + std::to_string(First + Row) : Semantic;
      for (const TShaderVariable& V : Variables)
        if (V.Semantic == Each) {
          Out += Where + Each + " is given twice\n";
          Ok = false;
        }
      Variables.push_back({Each, Rows > 1 ? Global + "[" + std::to_string(Row) + "]" : Global,
                           spvc_type_get_vector_size(Kind),
                           !Integer ? TScalarType::Float : Base == SPVC_BASETYPE_INT32 ? TScalarType::Int : TScalarType::Uint});
    }
    spvc_compiler_set_name(Compiler, List[I].id, Global.c_str());
    Declared.push_back(Global);
  }
  return Ok;
}

// "X op= rest;" as "X = X op rest;". The translator writes "X = X op rest" so when its text begins
// with "X op ", whatever rest holds: "v = v * a + b" came out as "v *= a + b", which multiplies by
// the sum.
void WholeAssignment(std::string& Line) {
  static const std::string_view Ops = "+-*/%&|^";
  if (Line.empty() || Line.back() != ';') return;
  for (size_t At = Line.find("= "); At != std::string::npos; At = Line.find("= ", At + 1)) {
    if (At < 2 || Line[At - 2] != ' ' || Ops.find(Line[At - 1]) == std::string_view::npos) continue;
    const size_t Indent = Line.find_first_not_of(' ');
    const std::string Target = Line.substr(Indent, At - 2 - Indent);
    Line = Line.substr(0, Indent) + Target + " = " + Target + " " + Line[At - 1] + " " + Line.substr(At + 2);
    return;
  }
}

// The GLSL as the device takes it: the interface's in and out declarations as plain globals, main
// as ShaderMain, compound assignments whole.
bool DeviceForm(std::string& Glsl, const std::vector<std::string>& Declared, const std::string& Where, std::string& Out) {
  std::istringstream In(Glsl);
  std::string Line, Text;
  size_t Found = 0;
  bool Main = false;
  while (std::getline(In, Line)) {
    for (const std::string& Name : Declared) {
      // [layout(...)] [qualifiers] in|out type name;
      std::istringstream Words(Line);
      std::vector<std::string> W{std::istream_iterator<std::string>(Words), std::istream_iterator<std::string>()};
      if (W.size() < 3 || W.back() != Name + ";" || (W[W.size() - 3] != "in" && W[W.size() - 3] != "out")) continue;
      Line = W[W.size() - 2] + " " + W.back();
      ++Found;
    }
    if (Line == "void main()") {
      Line = "void ShaderMain()";
      Main = true;
    }
    WholeAssignment(Line);
    Text += Line + "\n";
  }
  if (!Main || Found != Declared.size()) {
    Out += Where + "the GLSL translation has an unexpected form\n";
    return false;
  }
  Glsl = Text;
  return true;
}

const auto Rules = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules | EShMsgHlslDX9Compatible);

// glslang's front end set for HLSL text Source, named SourceName(0); it keeps pointers to the text,
// its length and name, so they live here. Source must outlive it.
struct TFrontEnd {
  TFrontEnd(const std::string& Source, EShLanguage Stage)
      : Shader(Stage), Text(Source.c_str()), Length(static_cast<int>(Source.size())), Name(SourceName(0)),
        NameText(Name.c_str()) {
    static std::once_flag Started;
    std::call_once(Started, [] { glslang::InitializeProcess(); });
    Shader.setStringsWithLengthsAndNames(&Text, &Length, &NameText, 1);
    Shader.setEnvInput(glslang::EShSourceHlsl, Stage, glslang::EShClientVulkan, 100);
    Shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    Shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  }
  glslang::TShader Shader;
  const char* Text;
  int Length;
  std::string Name;
  const char* NameText;
};

// The first line where the tree has an operation Op; 0 for none.
int LineOf(glslang::TIntermediate& Tree, glslang::TOperator Op) {
  struct TFind : glslang::TIntermTraverser {
    glslang::TOperator Wanted;
    int Line = 0;
    explicit TFind(glslang::TOperator W) : Wanted(W) {}
    bool visitBinary(glslang::TVisit, glslang::TIntermBinary* Node) override {
      if (!Line && Node->getOp() == Wanted) Line = Node->getLoc().line;
      return !Line;
    }
  } Find(Op);
  if (Tree.getTreeRoot()) Tree.getTreeRoot()->traverse(&Find);
  return Find.Line;
}

// The SPIR-V step's notes as message lines: what it cannot do yet is an error (its code would be
// wrong: a matrix swizzle of several elements becomes a constant), the rest warnings.
bool SpirvNotes(const std::string& Log, glslang::TIntermediate& Tree, const std::string& File, int Line, std::string& Out) {
  std::istringstream In(Log);
  bool Ok = true;
  for (std::string Text; std::getline(In, Text);) {
    if (Text.empty()) continue;
    const bool Missing = Text.rfind("Missing functionality: ", 0) == 0, Error = Text.rfind("error: ", 0) == 0;
    int At = Line;
    if (Missing && Text.find("matrix swizzle") != std::string::npos)
      if (const int Found = LineOf(Tree, glslang::EOpMatrixSwizzle)) At = Found;
    if (Error || Text.rfind("warning: ", 0) == 0) Text.erase(0, Text.find(' ') + 1);
    else Text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(Text[0])));
    Out += File + "(" + std::to_string(At) + "): " + (Missing || Error ? "error: " : "warning: ") + Text + "\n";
    Ok = Ok && !Missing && !Error;
  }
  return Ok;
}

// SPIR-V of one entry point; false with the front end's messages. Its warnings go to Out too.
bool ToSpirv(const std::string& Source, const std::string& File, EShLanguage Stage, const std::string& Entry,
             int Line, const std::string& Where, std::vector<unsigned>& Spirv, std::string& Out) {
  TFrontEnd Front(Source, Stage);
  glslang::TShader& Shader = Front.Shader;
  Shader.setEntryPoint(Entry.c_str());
  Shader.setSourceEntryPoint(Entry.c_str());
  Shader.setEnvTargetHlslFunctionality1();  // keeps the semantics of the interface
  Shader.setHlslIoMapping(true);
  Shader.setAutoMapBindings(true);
  Shader.setAutoMapLocations(true);
  const bool Parsed = Shader.parse(GetDefaultResources(), 100, false, Rules);
  Out += Messages(Shader.getInfoLog(), {File}, Line);
  if (!Parsed) return false;
  glslang::TProgram Program;
  Program.addShader(&Shader);
  if (!Program.link(Rules) || !Program.mapIO()) {
    const char* Log = Program.getInfoLog();
    if (Log && std::strstr(Log, "Entry point not found"))
      Out += Where + "no function named " + Entry + "\n";
    else
      Out += Messages(Log, {File}, Line);
    return false;
  }
  Out += Messages(Program.getInfoLog(), {File}, Line);
  glslang::TIntermediate& Tree = *Program.getIntermediate(Stage);
  spv::SpvBuildLogger Logger;
  glslang::GlslangToSpv(Tree, Spirv, &Logger);
  return SpirvNotes(Logger.getAllMessages(), Tree, File, Line, Out);
}

// The instructions of an entry point's code with every function it calls counted at each call, as
// the optimiser inlines them. Saturates rather than overflows.
uint64_t InlinedSize(const std::vector<unsigned>& Spirv) {
  struct TFunction {
    uint64_t Own = 0;
    std::vector<unsigned> Calls;
  };
  std::map<unsigned, TFunction> Functions;
  unsigned Entry = 0;
  TFunction* Current = nullptr;
  for (size_t At = 5; At < Spirv.size();) {
    const unsigned Op = Spirv[At] & 0xFFFF, Words = Spirv[At] >> 16;
    if (Words == 0 || At + Words > Spirv.size()) break;
    const unsigned* W = &Spirv[At];
    if (Op == spv::OpEntryPoint && Words > 2) Entry = W[2];
    else if (Op == spv::OpFunction && Words > 2) Current = &Functions[W[2]];
    else if (Op == spv::OpFunctionEnd) Current = nullptr;
    else if (Current && Op == spv::OpFunctionCall && Words > 3) Current->Calls.push_back(W[3]);
    if (Current) ++Current->Own;
    At += Words;
  }
  constexpr uint64_t kMost = uint64_t(1) << 40;
  std::map<unsigned, uint64_t> Totals;
  // The front end refuses recursion; a function met again while it is counted adds nothing.
  const auto Total = [&](auto& Self, unsigned Id) -> uint64_t {
    if (const auto Known = Totals.find(Id); Known != Totals.end()) return Known->second;
    Totals[Id] = 0;
    const auto Found = Functions.find(Id);
    if (Found == Functions.end()) return 0;
    uint64_t Sum = Found->second.Own;
    for (unsigned Callee : Found->second.Calls) Sum = std::min(kMost, Sum + Self(Self, Callee));
    return Totals[Id] = Sum;
  };
  return Total(Total, Entry);
}

// The code inlined, in SSA form, constants folded and dead code (unread inputs too) removed, as the
// era's compiler and the GL driver see it. No loop is unrolled: the count multiplies instead.
bool Optimise(std::vector<unsigned>& Spirv, const std::string& Entry, const std::string& Where, std::string& Out) {
  if (const uint64_t Size = InlinedSize(Spirv); Size > kMaxInlinedSize) {
    Out += Where + Entry + " has " + std::to_string(Size) + " instructions with its calls inlined, more than the " +
           std::to_string(kMaxInlinedSize) + " the compiler takes\n";
    return false;
  }
  spvtools::Optimizer Optimizer(SPV_ENV_UNIVERSAL_1_0);
  std::string Failure;
  Optimizer.SetMessageConsumer([&](spv_message_level_t Level, const char*, const spv_position_t&, const char* Text) {
    if (Level <= SPV_MSG_ERROR && Failure.empty() && Text) Failure = Text;
  });
  Optimizer.RegisterPass(spvtools::CreateWrapOpKillPass())
      .RegisterPass(spvtools::CreateDeadBranchElimPass())
      .RegisterPass(spvtools::CreateMergeReturnPass())
      .RegisterPass(spvtools::CreateInlineExhaustivePass())
      .RegisterPass(spvtools::CreateEliminateDeadFunctionsPass())
      .RegisterPass(spvtools::CreateAggressiveDCEPass())
      .RegisterPass(spvtools::CreatePrivateToLocalPass())
      .RegisterPass(spvtools::CreateLocalSingleBlockLoadStoreElimPass())
      .RegisterPass(spvtools::CreateLocalSingleStoreElimPass())
      .RegisterPass(spvtools::CreateAggressiveDCEPass())
      .RegisterPass(spvtools::CreateScalarReplacementPass())
      .RegisterPass(spvtools::CreateLocalAccessChainConvertPass())
      .RegisterPass(spvtools::CreateLocalSingleBlockLoadStoreElimPass())
      .RegisterPass(spvtools::CreateLocalSingleStoreElimPass())
      .RegisterPass(spvtools::CreateAggressiveDCEPass())
      .RegisterPass(spvtools::CreateLocalMultiStoreElimPass())
      .RegisterPass(spvtools::CreateAggressiveDCEPass())
      .RegisterPass(spvtools::CreateCCPPass())
      .RegisterPass(spvtools::CreateAggressiveDCEPass())
      .RegisterPass(spvtools::CreateDeadBranchElimPass())
      .RegisterPass(spvtools::CreateRedundancyEliminationPass())
      .RegisterPass(spvtools::CreateCombineAccessChainsPass())
      .RegisterPass(spvtools::CreateSimplificationPass())
      .RegisterPass(spvtools::CreateScalarReplacementPass())
      .RegisterPass(spvtools::CreateLocalAccessChainConvertPass())
      .RegisterPass(spvtools::CreateLocalSingleBlockLoadStoreElimPass())
      .RegisterPass(spvtools::CreateLocalSingleStoreElimPass())
      .RegisterPass(spvtools::CreateAggressiveDCEPass())
      .RegisterPass(spvtools::CreateSSARewritePass())
      .RegisterPass(spvtools::CreateAggressiveDCEPass())
      .RegisterPass(spvtools::CreateVectorDCEPass())
      .RegisterPass(spvtools::CreateDeadInsertElimPass())
      .RegisterPass(spvtools::CreateDeadBranchElimPass())
      .RegisterPass(spvtools::CreateSimplificationPass())
      .RegisterPass(spvtools::CreateIfConversionPass())
      .RegisterPass(spvtools::CreateCopyPropagateArraysPass())
      .RegisterPass(spvtools::CreateReduceLoadSizePass())
      .RegisterPass(spvtools::CreateAggressiveDCEPass())
      .RegisterPass(spvtools::CreateBlockMergePass())
      .RegisterPass(spvtools::CreateRedundancyEliminationPass())
      .RegisterPass(spvtools::CreateDeadBranchElimPass())
      .RegisterPass(spvtools::CreateBlockMergePass())
      .RegisterPass(spvtools::CreateSimplificationPass());
  std::vector<unsigned> Optimised;
  if (!Optimizer.Run(Spirv.data(), Spirv.size(), &Optimised)) {
    Out += Where + "the compiled code of " + Entry + " is faulty" + (Failure.empty() ? "" : ": " + Failure) + "\n";
    return false;
  }
  Spirv = std::move(Optimised);
  return true;
}

// Whether the shader's cost (ShaderCost.h) is within what Profile allows; false with why.
bool WithinProfile(const std::vector<unsigned>& Spirv, const TShaderProfile& Profile, const std::string& Entry,
                   const std::string& Where, std::string& Out) {
  TShaderCost Cost;
  if (!CostOfShader(Spirv, Cost)) {
    Out += Where + "the compiled code of " + Entry + " cannot be counted\n";
    return false;
  }
  const std::string Name = Profile.Name;
  const size_t Before = Out.size();
  if (Profile.Loops == TProfileLoops::Unrolled && Cost.UncountedLoops > 0)
    Out += Where + Entry + " has a loop whose number of iterations is not a constant: " + Name +
           " runs no loops, and such a loop cannot be unrolled\n";
  if (Profile.Loops == TProfileLoops::ParameterCounts && Cost.VaryingLoops > 0)
    Out += Where + Entry + " has a loop whose number of iterations depends on more than parameters, which " + Name +
           " cannot run\n";
  constexpr uint64_t kMostUnrolled = 1024;
  if (Profile.Loops == TProfileLoops::Unrolled && Cost.LongestLoop > kMostUnrolled)
    Out += Where + Entry + " has a loop of " +
           (Cost.LongestLoop > kMostIterations ? "more than " + std::to_string(kMostIterations)
                                               : std::to_string(Cost.LongestLoop)) +
           " iterations, more than the " + std::to_string(kMostUnrolled) + " that can be unrolled\n";
  const bool Once = Profile.Loops != TProfileLoops::Unrolled;
  const uint64_t Arithmetic = Once ? Cost.ArithmeticOnce : Cost.Arithmetic;
  const uint64_t Texture = Once ? Cost.TextureOnce : Cost.Texture;
  for (const auto& [Kind, Has, May] : {std::tuple{"arithmetic ", Arithmetic, Profile.Arithmetic},
                                       std::tuple{"texture ", Texture, Profile.Texture},
                                       std::tuple{"", Arithmetic + Texture, Profile.Slots}})
    if (Has > May && (*Kind || Out.size() == Before)) {
      Out += Where + Entry + " has " + std::to_string(Has) + " " + Kind + "instructions, more than the " +
             std::to_string(May) + " that " + Name + " allows\n";
    }
  // The GL driver's compile grows steeply with each loop it cannot unroll after the first few.
  constexpr uint32_t kMostUncounted = 8;
  if (Profile.Loops != TProfileLoops::Unrolled && Cost.UncountedLoops > kMostUncounted)
    Out += Where + Entry + " has " + std::to_string(Cost.UncountedLoops) +
           " loops whose number of iterations is not a constant, more than the " + std::to_string(kMostUncounted) +
           " a shader may have here\n";
  if (Out.size() == Before && Cost.Work > Profile.Work)
    Out += Where + Entry + " has " + std::to_string(Cost.Work) +
           " instructions with its loops unrolled and its parameters' expressions, more than the " +
           std::to_string(Profile.Work) + " that " + Name + " allows here\n";
  return Out.size() == Before;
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

// The files a text includes, asked of the engine: the front end names them by SourceName of their
// index here (the text's own file is 0).
class TIncluder : public glslang::TShader::Includer {
public:
  TIncluder(const TIncludeReader& Reader, const std::string& File, size_t Size) : FReader(Reader), FBytes(Size) {
    FPaths.push_back(File);
  }
  // Both forms, "name" and <name>, name a file of the including file's folder: the front end asks
  // here when includeLocal found none.
  IncludeResult* includeSystem(const char* Name, const char* From, size_t Depth) override {
    const int Index = SourceIndex(From ? From : "");
    if (Index < 0 || static_cast<size_t>(Index) >= FPaths.size()) return Refuse("it is included from no known file");
    if (Depth > static_cast<size_t>(kMaxIncludeDepth))
      return Refuse("includes are nested deeper than " + std::to_string(kMaxIncludeDepth));
    if (!FReader) return Refuse("this effect's included files are not read");
    if (FPaths.size() > static_cast<size_t>(kMaxIncludes))
      return Refuse("the effect includes more than " + std::to_string(kMaxIncludes) + " files");
    TIncludeAnswer Answer = FReader({Name ? Name : "", FPaths[static_cast<size_t>(Index)]});
    if (!Answer.Ok) return Refuse(Answer.Text.empty() ? "it cannot be read" : Answer.Text);
    // A file that says "#pragma once" is read once: later includes of it include nothing.
    if (std::find(FOnce.begin(), FOnce.end(), Answer.Path) != FOnce.end()) Answer.Text.clear();
    if (Answer.Text.size() > kMaxPreprocessedSize - std::min(FBytes, kMaxPreprocessedSize))
      return Refuse("the effect's text and the files it includes make more than the " +
                    std::to_string(kMaxPreprocessedSize) + " bytes an effect may have");
    FBytes += Answer.Text.size();
    // The front end ends an included text at a line break of its own.
    if (Answer.Text.empty() || Answer.Text.back() != '\n') Answer.Text += '\n';
    if (PassOverDirectives(Answer.Text)) FOnce.push_back(Answer.Path);
    FPaths.push_back(Answer.Path);
    FTexts.push_back(std::move(Answer.Text));
    return new IncludeResult(SourceName(FPaths.size() - 1), FTexts.back().data(), FTexts.back().size(), nullptr);
  }
  IncludeResult* includeLocal(const char*, const char*, size_t) override { return nullptr; }
  void releaseInclude(IncludeResult* Result) override { delete Result; }
  const std::vector<std::string>& Paths() const { return FPaths; }

private:
  // The front end gives Why as the reason when the result has no name.
  IncludeResult* Refuse(std::string Why) {
    FReasons.push_back(std::move(Why));
    return new IncludeResult("", FReasons.back().data(), FReasons.back().size(), nullptr);
  }

  const TIncludeReader& FReader;
  size_t FBytes;
  std::vector<std::string> FPaths, FOnce;
  std::deque<std::string> FTexts, FReasons;  // they outlive their results
};

// The preprocessor's text without the #line directives it puts round an included text, and where
// its lines come from, by those directives.
void PlaceLines(std::string& Text, const std::vector<std::string>& Paths, std::vector<TSourceSpan>& Lines) {
  Lines.assign(1, TSourceSpan{});
  std::string Out;
  Out.reserve(Text.size());
  uint32_t Number = 1;
  for (size_t From = 0; From < Text.size(); ++Number) {
    const size_t End = std::min(Text.find('\n', From), Text.size());
    const std::string_view Line(Text.data() + From, End - From);
    if (Line.rfind("#line", 0) == 0) {
      // #line N "@k@"
      const size_t Quote = Line.find('"');
      uint32_t Next = 0;
      const char* Digits = Line.data() + std::min(Line.find_first_not_of(" ", 5), Line.size());
      const int Index = Quote == std::string_view::npos || Line.back() != '"'
                            ? -1
                            : SourceIndex(Line.substr(Quote + 1, Line.size() - Quote - 2));
      if (std::from_chars(Digits, Line.data() + Line.size(), Next).ec == std::errc() && Index >= 0 &&
          static_cast<size_t>(Index) < Paths.size())
        Lines.push_back({Number + 1, Index == 0 ? std::string() : Paths[static_cast<size_t>(Index)], Next});
    } else {
      Out.append(Line);
    }
    if (End < Text.size()) Out += '\n';
    From = End + 1;
  }
  Text = std::move(Out);
}

}  // namespace

bool PreprocessHlsl(const std::string& Given, const std::string& File, const TIncludeReader& Includes,
                    std::string& Result, std::vector<TSourceSpan>& Lines, std::string& Out) {
  std::string Text = Given;
  PassOverDirectives(Text);
  TFrontEnd Front(Text, EShLangFragment);
  glslang::TShader& Shader = Front.Shader;
  TIncluder Includer(Includes, File, Text.size());
  const bool Done = Shader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, Rules, &Result, Includer);
  Out += Messages(Shader.getInfoLog(), Includer.Paths(), 1);
  if (!Done) {
    Result.clear();
    return false;
  }
  if (Result.size() > kMaxPreprocessedSize) {
    Out += File + "(1): error: its macros and included files make " + std::to_string(Result.size()) +
           " bytes of text, more than the " + std::to_string(kMaxPreprocessedSize) + " an effect may have\n";
    Result.clear();
    return false;
  }
  PlaceLines(Result, Includer.Paths(), Lines);
  return true;
}

bool CompileHlsl(const std::string& Given, const std::string& File, const std::string& ProfileName,
                 const std::string& Entry, int Line, TShaderCode& Code, std::string& Out) {
  const std::string Where = File + "(" + std::to_string(Line) + "): error: ";
  const TShaderProfile* Profile = FindProfile(ProfileName);
  if (!Profile) {
    Out += Where + "'" + ProfileName + "' is no profile of this device\n";
    return false;
  }
  std::string Source = Given;
  PassOverDirectives(Source);
  std::vector<unsigned> Spirv;
  if (!ToSpirv(Source, File, Profile->Pixel ? EShLangFragment : EShLangVertex, Entry, Line, Where, Spirv, Out) ||
      !Optimise(Spirv, Entry, Where, Out) || !WithinProfile(Spirv, *Profile, Entry, Where, Out))
    return false;
  if (!BoundLoops(Spirv)) {
    Out += Where + "the compiled code of " + Entry + " cannot be counted\n";
    return false;
  }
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
  bool Interface = true;  // the shader's own fault, already reported
  std::vector<std::string> Declared;
  if (Ok)
    Interface =
        InterfaceVariables(Compiler, Resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, Where, Code.Inputs, Declared, Out) &&
        InterfaceVariables(Compiler, Resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, Where, Code.Outputs, Declared, Out);
  if (Ok && Interface) {
    RenameResources(Compiler, Resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, [&](spvc_variable_id Id, const std::string&) {
      return "uTex" + std::to_string(spvc_compiler_get_decoration(Compiler, Id, SpvDecorationBinding));
    });
    // A stage's parameters are those its functions reach, so the two stages' blocks differ: each
    // has a name of its own.
    RenameResources(Compiler, Resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, [&](spvc_variable_id, const std::string&) {
      return std::string(Profile->Pixel ? "uPixelParameters" : "uParameters");
    });
    Ok = spvc_compiler_compile(Compiler, &Result) == SPVC_SUCCESS;
  }
  if (!Ok) Out += Where + spvc_context_get_last_error_string(Context) + "\n";
  if (Ok && Interface) {
    Code.Glsl = Result;
    Ok = DeviceForm(Code.Glsl, Declared, Where, Out);
  }
  if (Ok && Interface && Code.Glsl.size() > kMaxGlslSize) {
    Out += Where + "the GLSL of " + Entry + " is " + std::to_string(Code.Glsl.size()) + " bytes, more than the " +
           std::to_string(kMaxGlslSize) + " a shader may have\n";
    Code.Glsl.clear();
    Ok = false;
  }
  spvc_context_destroy(Context);
  if (!(Ok && Interface)) {
    Code.Inputs.clear();
    Code.Outputs.clear();
  }
  return Ok && Interface;
}

}  // namespace zelvo::effect
