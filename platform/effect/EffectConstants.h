#pragma once
// Parameters' initial values: the tokens of an initialiser to the components the parameter starts
// with, when they are a constant of literals. The declarations (EffectDeclarations.h) give each
// parameter these values; the states (EffectStates.h) read colours with them.
#include <cstddef>
#include <vector>

#include "platform/effect/EffectTokens.h"

namespace zelvo::effect::reader {

// The components, row by row, of tokens Begin to End (End not included): numbers, true and false,
// + - * / and signs, parentheses, constructors (float4(...), int2x2(...)), swizzles and { } lists,
// with HLSL's rules. False when they are no such constant (names, calls, other operators, an
// overflow): the compiler works those out, not the reader.
bool ReadConstant(const std::vector<TToken>& Tokens, size_t Begin, size_t End, std::vector<double>& Values);

}  // namespace zelvo::effect::reader
