#pragma once
// Inout arguments of another type than their parameter (an int4 given to an inout float4): HLSL
// passes a converted copy and converts it back into the argument after the call. The front end
// converts the argument on the way in only, which leaves the SPIR-V step nothing to write back
// to; this makes the copy in the front end's tree, after the program is linked (the new nodes live
// in the program's pool) and before it becomes SPIR-V. Runs in the compiler process.
#include <string>

namespace glslang {
class TIntermediate;
}

namespace zelvo::effect {

// Every call of Tree with such arguments as "copy = argument, call(copy), argument = copy"
// converted each way. False for a call that stands where the tree cannot take that in its place
// (a for loop's step): Call gets its function's name and Line its line.
bool CopyConvertedArguments(glslang::TIntermediate& Tree, std::string& Call, int& Line);

}  // namespace zelvo::effect
