#pragma once
// Turns script source into a program of register instructions, checking types as it goes.
#include <string_view>

#include "platform/script/ScriptLexer.h"
#include "platform/script/ScriptProgram.h"

namespace zelvo::script {

// Reads a host function's declaration ("function Name(A: Integer): Boolean;") into Out,
// names and types only; throws TSourceError with positions within Text.
void ParseDeclaration(std::string_view Text, TSignature& Out);

// Compiles Source into Program, whose Hosts already hold the host functions; throws TSourceError.
void CompileProgram(std::string_view Source, TProgram& Program);

}  // namespace zelvo::script
