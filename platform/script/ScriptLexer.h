#pragma once
// Splits script text into tokens; keywords and identifiers without regard to case.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::script {

#define ZELVO_SCRIPT_KEYWORDS(X)                                                            \
  X(And, "and") X(Array, "array") X(Begin, "begin") X(Case, "case") X(Class, "class")        \
  X(Const, "const") X(Div, "div") X(Do, "do") X(Downto, "downto") X(Else, "else")            \
  X(End, "end") X(Except, "except") X(Finally, "finally") X(For, "for")                      \
  X(Function, "function") X(Goto, "goto") X(If, "if") X(Implementation, "implementation")    \
  X(In, "in") X(Inherited, "inherited") X(Interface, "interface") X(Label, "label")          \
  X(Mod, "mod") X(Nil, "nil") X(Not, "not") X(Object, "object") X(Of, "of") X(Or, "or")      \
  X(Packed, "packed") X(Procedure, "procedure") X(Program, "program") X(Raise, "raise")      \
  X(Record, "record") X(Repeat, "repeat") X(Set, "set") X(Shl, "shl") X(Shr, "shr")          \
  X(Then, "then") X(To, "to") X(Try, "try") X(Type, "type") X(Unit, "unit")                  \
  X(Until, "until") X(Uses, "uses") X(Var, "var") X(While, "while") X(With, "with")          \
  X(Xor, "xor")

enum class TTok : uint8_t {
  EndOfText,
  Ident,
  IntLit,
  RealLit,
  StrLit,
  // symbols
  Plus, Minus, Star, Slash, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
  Assign, Colon, Semicolon, Comma, Dot, DotDot, LParen, RParen, LBracket, RBracket, Caret, At,
#define ZELVO_SCRIPT_KW_ENUM(Name, Text) Kw##Name,
  ZELVO_SCRIPT_KEYWORDS(ZELVO_SCRIPT_KW_ENUM)
#undef ZELVO_SCRIPT_KW_ENUM
};

struct TToken {
  TTok Kind = TTok::EndOfText;
  int Line = 1;
  int Col = 1;
  std::string Text;   // identifier as written, or the value of a string literal
  std::string Lower;  // identifier in lower case
  uint64_t Int = 0;   // integer literal (saturated above 2^32)
  double Real = 0;   // real literal, or the value of an integer literal
};

// An error of the text at a position (1-based line and column).
struct TSourceError {
  int Line;
  int Col;
  std::string Message;
};

// Tokens of Text, ending with one EndOfText token; throws TSourceError.
std::vector<TToken> Tokenize(std::string_view Text);

// How a token is named in messages: 'begin', identifier 'x', end of script, ...
std::string Describe(const TToken& Token);
// How a token kind is named in messages ("'then'", "';'").
std::string Describe(TTok Kind);

// ASCII lower case, as identifiers are compared.
std::string LowerCase(std::string_view Text);

}  // namespace zelvo::script
