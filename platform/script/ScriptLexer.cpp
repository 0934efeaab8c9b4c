/*
 * Turns script text into a vector of tokens in one forward pass, always ending with an EndOfText
 * token. Tokenize builds a TLexer whose Run loop alternates SkipBlanksAndComments with Scan, which
 * picks a scanner by the first character. Every scanner moves forward only through Advance, so the
 * line and column stay correct. Errors are thrown as TSourceError at the position where the bad
 * token or comment began. Describe turns tokens and kinds back into text for messages, using
 * SymbolText and the keyword table, which is built from the same ZELVO_SCRIPT_KEYWORDS list as the
 * Kw kinds of TTok.
 */
#include "platform/script/ScriptLexer.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace zelvo::script {

namespace {

struct TKeyword {
  const char* Text;
  TTok Kind;
};

// Expanded from the same macro list as the Kw enumerators, so each keyword's text and kind stay
// paired; ScanIdent and Describe both search this table linearly.
constexpr TKeyword Keywords[] = {
#define ZELVO_SCRIPT_KW_ROW(Name, Text) {Text, TTok::Kw##Name},
    ZELVO_SCRIPT_KEYWORDS(ZELVO_SCRIPT_KW_ROW)
#undef ZELVO_SCRIPT_KW_ROW
};

bool IsIdentStart(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsHexDigit(char C) { return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }
// OR-ing with 0x20 lowers ASCII letters, so 'F' and 'f' both give 15; callers pass only characters
// that IsHexDigit accepted.
int HexValue(char C) { return IsDigit(C) ? C - '0' : (C | 0x20) - 'a' + 10; }

// Decimal and hexadecimal values are clamped to 2^40 once they pass it, so the uint64_t
// accumulator cannot wrap however many digits are written.
constexpr uint64_t Saturation = uint64_t(1) << 40;

class TLexer {
public:
  explicit TLexer(std::string_view Text) : FText(Text) {}

  std::vector<TToken> Run() {
    std::vector<TToken> Tokens;
    for (;;) {
      SkipBlanksAndComments();
      TToken T;
      T.Line = FLine;
      T.Col = Col();
      if (FPos >= FText.size()) {
        Tokens.push_back(std::move(T));
        return Tokens;
      }
      Scan(T);
      Tokens.push_back(std::move(T));
    }
  }

private:
  std::string_view FText;
  size_t FPos = 0;
  int FLine = 1;
  size_t FLineStart = 0;

  // The column is 1-based and counted in bytes from the start of the current line.
  int Col() const { return static_cast<int>(FPos - FLineStart) + 1; }
  // Returns '\0' past the end, so look-ahead checks such as At(1) == '*' simply fail at the end of
  // the text instead of reading out of range.
  char At(size_t Offset = 0) const { return FPos + Offset < FText.size() ? FText[FPos + Offset] : '\0'; }
  bool More() const { return FPos < FText.size(); }

  // Only '\n' starts a new line, so a CRLF pair counts as a single line break and '\r' is skipped
  // as a blank.
  void Advance() {
    if (FText[FPos] == '\n') {
      ++FLine;
      FLineStart = FPos + 1;
    }
    ++FPos;
  }

  [[noreturn]] void Fail(int Line, int Col, std::string Message) { throw TSourceError{Line, Col, std::move(Message)}; }

  void SkipBlanksAndComments() {
    while (More()) {
      char C = At();
      if (C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f' || C == '\v') {
        Advance();
      } else if (C == '/' && At(1) == '/') {
        while (More() && At() != '\n') Advance();
      } else if (C == '{') {
        // Brace comments run to the first '}', and comments do not nest: "{ a { b }" ends at the
        // first close.
        SkipComment("}");
      } else if (C == '(' && At(1) == '*') {
        SkipComment("*)");
      } else {
        return;
      }
    }
  }

  // The start position is captured before advancing, so an unterminated comment is reported where
  // it opened rather than at the end of the text. The opening is skipped as one character for '{'
  // or two for "(*", which keeps the '*' of "(*)" from being read as part of the close.
  void SkipComment(std::string_view Close) {
    int Line = FLine, StartCol = Col();
    Advance();
    if (Close.size() == 2) Advance();
    while (More()) {
      if (FText.substr(FPos, Close.size()) == Close) {
        for (size_t I = 0; I < Close.size(); ++I) Advance();
        return;
      }
      Advance();
    }
    Fail(Line, StartCol, "unterminated comment");
  }

  void Scan(TToken& T) {
    char C = At();
    // Identifiers start with an ASCII letter or underscore; any other byte, such as one above 127,
    // falls through to ScanSymbol and fails there.
    if (IsIdentStart(C)) return ScanIdent(T);
    if (IsDigit(C)) return ScanNumber(T);
    if (C == '$') return ScanHex(T);
    if (C == '\'' || C == '#') return ScanString(T);
    ScanSymbol(T);
  }

  void ScanIdent(TToken& T) {
    size_t Start = FPos;
    while (More() && (IsIdentStart(At()) || IsDigit(At()))) Advance();
    T.Text = std::string(FText.substr(Start, FPos - Start));
    T.Lower = LowerCase(T.Text);
    T.Kind = TTok::Ident;
    // The whole table is searched, and Lower is kept for keywords too, so "BEGIN" and "Begin" both
    // become KwBegin while Text keeps the spelling as written.
    for (const TKeyword& K : Keywords)
      if (T.Lower == K.Text) T.Kind = K.Kind;
  }

  void ScanNumber(TToken& T) {
    size_t Start = FPos;
    uint64_t Value = 0;
    while (More() && IsDigit(At())) {
      Value = Value * 10 + static_cast<uint64_t>(At() - '0');
      if (Value > Saturation) Value = Saturation;
      Advance();
    }
    bool IsReal = false;
    // A dot starts a fraction only when a digit follows, so "1..5" lexes as 1, DotDot, 5 rather
    // than as a real.
    if (At() == '.' && IsDigit(At(1))) {
      IsReal = true;
      Advance();
      while (More() && IsDigit(At())) Advance();
    }
    // The exponent is taken only when a digit follows the 'e' or its sign; in "1e" the 'e' stays
    // unread and the check below rejects it.
    if ((At() == 'e' || At() == 'E') &&
        (IsDigit(At(1)) || ((At(1) == '+' || At(1) == '-') && IsDigit(At(2))))) {
      IsReal = true;
      Advance();
      if (At() == '+' || At() == '-') Advance();
      while (More() && IsDigit(At())) Advance();
    }
    // A letter right after the number, as in "12abc" or "1e", is an error rather than the start of
    // a separate identifier.
    if (IsIdentStart(At())) Fail(T.Line, T.Col, "invalid number");
    std::string_view Lexeme = FText.substr(Start, FPos - Start);
    if (!IsReal) {
      T.Kind = TTok::IntLit;
      T.Int = Value;
      // Parsing the lexeme keeps the full decimal value even when Int was clamped;
      // "10000000000000" gives Int = 2^40 but Real = 1e13.
      std::from_chars(Lexeme.data(), Lexeme.data() + Lexeme.size(), T.Real);  // for literals beyond 32 bits
      return;
    }
    T.Kind = TTok::RealLit;
    auto [End, Ec] = std::from_chars(Lexeme.data(), Lexeme.data() + Lexeme.size(), T.Real);
    // The whole lexeme must be consumed and in range; a value such as "1e999" fails here.
    if (Ec != std::errc() || End != Lexeme.data() + Lexeme.size()) Fail(T.Line, T.Col, "real constant out of range");
  }

  void ScanHex(TToken& T) {
    Advance();
    // A bare '$' is rejected; "$FF" yields Int = 255.
    if (!IsHexDigit(At())) Fail(T.Line, T.Col, "hexadecimal digit expected after '$'");
    uint64_t Value = 0;
    while (More() && IsHexDigit(At())) {
      Value = Value * 16 + static_cast<uint64_t>(HexValue(At()));
      if (Value > Saturation) Value = Saturation;
      Advance();
    }
    T.Kind = TTok::IntLit;
    T.Int = Value;
    T.Text = "$";  // marks a hexadecimal literal, which may give the bit pattern of a negative value
  }

  // A string is a run of quoted parts and #codes, written without blanks between them.
  void ScanString(TToken& T) {
    T.Kind = TTok::StrLit;
    // Parts are joined only while the next character is a quote or '#', so "'a'#13#10'b'" is one
    // literal and any blank between parts ends it.
    while (More() && (At() == '\'' || At() == '#')) {
      if (At() == '\'') {
        int Line = FLine, StartCol = Col();
        Advance();
        for (;;) {
          // A quoted part may not span a line; the error points at its opening quote.
          if (!More() || At() == '\n' || At() == '\r') Fail(Line, StartCol, "unterminated string");
          if (At() == '\'') {
            // A doubled quote stands for one quote character: in 'it''s' the first quote is
            // skipped and the second is appended, giving it's.
            if (At(1) != '\'') break;
            Advance();
          }
          T.Text += At();
          Advance();
        }
        Advance();
      } else {
        int StartCol = Col();
        Advance();
        bool Hex = At() == '$';
        if (Hex) Advance();
        // A '#' needs at least one digit; with '$' the digits are hexadecimal, so #65 and #$41
        // give the same code.
        if (!(Hex ? IsHexDigit(At()) : IsDigit(At()))) Fail(FLine, StartCol, "character code expected after '#'");
        unsigned Code = 0;
        while (More() && (Hex ? IsHexDigit(At()) : IsDigit(At()))) {
          Code = Code * (Hex ? 16 : 10) + static_cast<unsigned>(Hex ? HexValue(At()) : At() - '0');
          // Checked after each digit, so #256 fails on its third digit and Code never grows large
          // enough to wrap.
          if (Code > 255) Fail(FLine, StartCol, "character code above 255");
          Advance();
        }
        T.Text += static_cast<char>(Code);
      }
    }
  }

  void ScanSymbol(TToken& T) {
    char C = At(), N = At(1);
    auto Two = [&](TTok Kind) { Advance(); Advance(); T.Kind = Kind; };
    auto One = [&](TTok Kind) { Advance(); T.Kind = Kind; };
    // Two-character symbols are matched before their one-character prefixes. '{', "(*" and "//"
    // never reach here because SkipBlanksAndComments consumed them first.
    switch (C) {
      case '+': return One(TTok::Plus);
      case '-': return One(TTok::Minus);
      case '*': return One(TTok::Star);
      case '/': return One(TTok::Slash);
      case '=': return One(TTok::Equal);
      case '<':
        if (N == '>') return Two(TTok::NotEqual);
        if (N == '=') return Two(TTok::LessEqual);
        return One(TTok::Less);
      case '>':
        if (N == '=') return Two(TTok::GreaterEqual);
        return One(TTok::Greater);
      case ':':
        if (N == '=') return Two(TTok::Assign);
        return One(TTok::Colon);
      case ';': return One(TTok::Semicolon);
      case ',': return One(TTok::Comma);
      case '.':
        if (N == '.') return Two(TTok::DotDot);
        return One(TTok::Dot);
      case '(': return One(TTok::LParen);
      case ')': return One(TTok::RParen);
      case '[': return One(TTok::LBracket);
      case ']': return One(TTok::RBracket);
      case '^': return One(TTok::Caret);
      case '@': return One(TTok::At);
      default: break;
    }
    unsigned char U = static_cast<unsigned char>(C);
    // Printable ASCII is quoted in the message; any other byte is given by its code, for example
    // "#233".
    if (U >= 32 && U < 127) Fail(T.Line, T.Col, std::string("unexpected character '") + C + "'");
    Fail(T.Line, T.Col, "unexpected character #" + std::to_string(U));
  }
};

// Reverse of ScanSymbol for messages; returns nullptr for every non-symbol kind so Describe can
// try the keywords next.
const char* SymbolText(TTok Kind) {
  switch (Kind) {
    case TTok::Plus: return "+";
    case TTok::Minus: return "-";
    case TTok::Star: return "*";
    case TTok::Slash: return "/";
    case TTok::Equal: return "=";
    case TTok::NotEqual: return "<>";
    case TTok::Less: return "<";
    case TTok::LessEqual: return "<=";
    case TTok::Greater: return ">";
    case TTok::GreaterEqual: return ">=";
    case TTok::Assign: return ":=";
    case TTok::Colon: return ":";
    case TTok::Semicolon: return ";";
    case TTok::Comma: return ",";
    case TTok::Dot: return ".";
    case TTok::DotDot: return "..";
    case TTok::LParen: return "(";
    case TTok::RParen: return ")";
    case TTok::LBracket: return "[";
    case TTok::RBracket: return "]";
    case TTok::Caret: return "^";
    case TTok::At: return "@";
    default: return nullptr;
  }
}

}  // namespace

std::vector<TToken> Tokenize(std::string_view Text) { return TLexer(Text).Run(); }

// Only ASCII 'A'..'Z' are shifted by 32; bytes above 127 are copied unchanged.
std::string LowerCase(std::string_view Text) {
  std::string Out(Text);
  for (char& C : Out)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
  return Out;
}

// Fixed kinds are checked first, then symbols, then keywords; a kind matching none of these is
// named "token".
std::string Describe(TTok Kind) {
  switch (Kind) {
    case TTok::EndOfText: return "end of script";
    case TTok::Ident: return "identifier";
    case TTok::IntLit: return "integer constant";
    case TTok::RealLit: return "real constant";
    case TTok::StrLit: return "string constant";
    default: break;
  }
  if (const char* S = SymbolText(Kind)) return std::string("'") + S + "'";
  for (const TKeyword& K : Keywords)
    if (K.Kind == Kind) return std::string("'") + K.Text + "'";
  return "token";
}

std::string Describe(const TToken& Token) {
  // Only identifiers show their own text; literals are named by kind alone.
  if (Token.Kind == TTok::Ident) return "identifier '" + Token.Text + "'";
  return Describe(Token.Kind);
}

}  // namespace zelvo::script
