// The reader that ties the stages (EffectReader.h): the cursor over the file, the helpers every
// stage reads with, ReadEffect's walk over the declarations and techniques, and the text the
// compiler gets, made of the replacements.
#include "platform/effect/EffectReader.h"

#include <algorithm>
#include <iterator>

#include "platform/effect/EffectCompileStatements.h"
#include "platform/effect/EffectDeclarations.h"
#include "platform/effect/EffectSamplers.h"
#include "platform/effect/EffectShaderText.h"
#include "platform/effect/EffectStates.h"
#include "platform/effect/EffectTechniques.h"

namespace zelvo::effect {

namespace reader {

namespace {

// What the reader may add to the text (copies of expressions and functions), so that no small
// file swells the compiler's work.
constexpr size_t kMostAdded = size_t(1) << 20;

}  // namespace

// Tokenize gets the cursor's own copy of the text, so token offsets index the text the stages read
// through FText; this relies on Text being declared before Tokens in TEffectCursor, so that it is
// built first.
TEffectCursor::TEffectCursor(const std::string& Text, const std::string& File, TEffectDescription& Effect,
                             std::string& Messages)
    : Text(Text), File(File), Effect(Effect), Messages(Messages), Tokens(Tokenize(this->Text)) {}

// ---- the helpers of every stage

std::string TEffectStage::Message(const TToken& At, const std::string& Text) const {
  return FCursor.File + "(" + std::to_string(At.Line) + "): error: " + Text + "\n";
}

bool TEffectStage::Error(const TToken& At, const std::string& Text) {
  FCursor.Messages += Message(At, Text);
  return false;
}

bool TEffectStage::ErrorHere(const std::string& Text) {
  // A position past the last token names the last token; a file without tokens gets a
  // default-constructed token.
  return Error(FPos < FTokens.size() ? FTokens[FPos] : FTokens.empty() ? TToken{} : FTokens.back(), Text);
}

void TEffectStage::Warning(const TToken& At, const std::string& Text) {
  FEffect.Warnings += FCursor.File + "(" + std::to_string(At.Line) + "): warning: " + Text + "\n";
}

bool TEffectStage::Expect(const char* Text) {
  if (At(Text)) {
    ++FPos;
    return true;
  }
  return ErrorHere(std::string("'") + Text + "' expected" +
                   (FPos < FTokens.size() ? ", found '" + FTokens[FPos].Text + "'" : " at the end of the file"));
}

bool TEffectStage::Number(TNumber& N, bool& Found) {
  // A "-" is taken as a sign only when the token after it looks numeric; otherwise the token at
  // FPos is read as it stands.
  const bool Negative = At("-") && FPos + 1 < FTokens.size() && LooksNumeric(FTokens[FPos + 1].Text);
  const TToken& Tok = FTokens[FPos + (Negative ? 1 : 0)];
  Found = false;
  switch (ReadNumber(Tok.Text, N)) {
    // Found stays false and FPos is unmoved, so the caller can read the same token another way.
    case TNumberRead::NotANumber: return true;
    case TNumberRead::Malformed: return Error(Tok, "'" + Tok.Text + "' is no number");
    case TNumberRead::OutOfRange: return Error(Tok, "the number '" + Tok.Text + "' is out of range");
    case TNumberRead::Ok: break;
  }
  // For the tokens "-" and "2", N.Value becomes -2 and FPos moves past both tokens.
  if (Negative) N.Value = -N.Value;
  FPos += Negative ? 2 : 1;
  Found = true;
  return true;
}

bool TEffectStage::WellFormedNumber(const TToken& Tok) {
  TNumber N;
  std::string Swizzle;
  // Tokens that do not look numeric count as Ok, so only number-like tokens can fail, and a
  // swizzle after the digits is allowed.
  switch (LooksNumeric(Tok.Text) ? ReadSwizzledNumber(Tok.Text, N, Swizzle) : TNumberRead::Ok) {
    case TNumberRead::Malformed: return Error(Tok, "'" + Tok.Text + "' is no number");
    case TNumberRead::OutOfRange: return Error(Tok, "the number '" + Tok.Text + "' is out of range");
    default: return true;
  }
}

bool TEffectStage::Annotations() {
  if (!At("<")) return true;
  while (FPos < FTokens.size() && !At(">")) ++FPos;
  return Expect(">");
}

size_t TEffectStage::Matching(size_t From) const {
  int Depth = 0;
  for (size_t I = From; I < FTokens.size(); ++I) {
    const std::string& T = FTokens[I].Text;
    // Every bracket kind counts toward one depth, whatever its kind; FPartner holds the
    // kind-checked pairs.
    if (T == "{" || T == "(" || T == "[") ++Depth;
    else if ((T == "}" || T == ")" || T == "]") && --Depth == 0) return I;
  }
  return FTokens.size();
}

void TEffectStage::SkipStatement() {
  int Depth = 0;
  for (; FPos < FTokens.size(); ++FPos) {
    const std::string& T = FTokens[FPos].Text;
    if (T == "{" || T == "(" || T == "[") ++Depth;
    else if ((T == "}" || T == ")" || T == "]") && --Depth < 0) return;
    else if (T == ";" && Depth == 0) {
      ++FPos;
      return;
    }
  }
}

std::vector<TRange> TEffectStage::List(size_t Begin, size_t End) const {
  std::vector<TRange> Parts;
  if (Begin >= End) return Parts;
  size_t Start = Begin;
  for (size_t I = Begin; I < End; ++I) {
    const std::string& T = FTokens[I].Text;
    // A bracket whose partner lies inside the range is jumped over, so "a , f ( b , c )" gives two
    // parts; an unmatched bracket, or one whose partner lies past End, is walked into, and its
    // commas split.
    if ((T == "(" || T == "[" || T == "{") && FPartner[I] != kNone && FPartner[I] < End) {
      I = FPartner[I];
    } else if (T == ",") {
      Parts.push_back({Start, I});
      Start = I + 1;
    }
  }
  // The last part is pushed even when it is empty, so a trailing comma gives a final range with
  // Start equal to End.
  Parts.push_back({Start, End});
  return Parts;
}

void TEffectStage::Replace(size_t First, size_t Last, const std::string& Replacement) {
  // Byte offsets are stored, not token indices, and they include the whole of Last; pushes must
  // come in text order, because Rewritten's binary search and ApplyReplacements depend on it.
  FReplacements.push_back({FTokens[First].Begin, FTokens[Last].End, Replacement});
}

bool TEffectStage::Rewrite(size_t First, size_t Last, const std::string& Text) {
  // The bound is checked before anything is recorded, so text past the bound is never added.
  if (!Added(Text.size())) return false;
  Replace(First, Last, Text);
  return true;
}

bool TEffectStage::Added(size_t Size) {
  // The count keeps growing past the bound, so every later call fails as well.
  FCursor.Added += Size;
  return FCursor.Added <= kMostAdded ||
         Error(FTokens.front(), "its matrix swizzles and compiled functions make more than " +
                                    std::to_string(kMostAdded) + " bytes of text");
}

bool TEffectStage::Rewritten(size_t Begin, size_t End, std::string& Out) const {
  Out.clear();
  if (Begin >= End) return true;
  const size_t Start = FTokens[Begin].Begin, Stop = FTokens[End - 1].End;
  auto R = std::lower_bound(FReplacements.begin(), FReplacements.end(), Start,
                            [](const TReplacement& X, size_t At) { return X.Begin < At; });
  // lower_bound finds the first replacement starting at or after Start; one before it that ends
  // past Start crosses the range's beginning.
  if (R != FReplacements.begin() && std::prev(R)->End > Start) return false;
  size_t Copied = Start;
  const auto Plain = [&](size_t To) {
    for (size_t I = Copied; I < To; ++I) {
      if (FText[I] != '\n' && FText[I] != '\r') {
        Out += FText[I];
        continue;
      }
      // Each line break becomes one blank; when the next line starts with '#', that line is
      // skipped up to its break, so "a\n#define X\nb" gives "a  b".
      Out += ' ';
      const size_t Next = FText.find_first_not_of(" \t\r", I + 1);
      if (Next < To && FText[Next] == '#') I = std::min(FText.find('\n', Next), To) - 1;
    }
    Copied = To;
  };
  for (; R != FReplacements.end() && R->Begin < Stop; ++R) {
    // A replacement that ends past Stop crosses the range's end, so the range has no single text.
    if (R->End > Stop) return false;
    Plain(R->Begin);
    Out += R->Text;
    // Copied jumps over the replaced span, so the tokens it covered are never copied.
    Copied = R->End;
  }
  Plain(Stop);
  return true;
}

// ---- the reader

namespace {

class TEffectReader : public TEffectStage {
public:
  // Members are built in their declared order, not the order of this list; each stage is declared
  // after the stages it is handed, so every reference passed here is to a built object.
  explicit TEffectReader(TEffectCursor& Cursor)
      : TEffectStage(Cursor), FStates(Cursor), FSamplers(Cursor, FStates), FShaderText(Cursor),
        FDeclarations(Cursor, FSamplers, FShaderText), FCompiles(Cursor, FDeclarations.Functions()),
        FTechniques(Cursor, FStates, FSamplers, FCompiles) {}

  bool Read() {
    FEffect.Source = FText;
    if (!NestingWithinLimit()) return false;
    for (const TToken& Tok : FTokens) {
      if (Tok.Text == "asm" || Tok.Text == "ASM") return Error(Tok, "assembly shaders (asm blocks) are not supported");
      if (Tok.Text == "shared") return Error(Tok, "effect pools (shared parameters) are not supported");
    }
    // FPartner must be filled before the stages run, because List and ExpressionStart read it.
    MatchBrackets();
    // The prelude comes before the walk, so ShaderText can see which EffectTex1D functions exist
    // before it rewrites a tex1D call.
    FShaderText.MakePrelude();
    // The walk ends only because each branch moves FPos forward or fails.
    while (FPos < FTokens.size()) {
      // Keywords match in any case, so "Technique" and "TECHNIQUE" both go to Technique.
      const std::string Word = Lower(FTokens[FPos].Text);
      bool Ok = true;
      if (Word == ";") ++FPos;  // an empty declaration, as after a function's body
      else if (Word == "technique") Ok = FTechniques.Technique();
      else if (Word == "technique10" || Word == "technique11" || Word == "rasterizerstate" ||
               Word == "depthstencilstate" || Word == "blendstate")
        Ok = FTechniques.OtherVersion();
      else Ok = FDeclarations.TopLevel();
      if (!Ok) return false;
    }
    // This waits for the whole file, because a sampler declared later may take any stage with its
    // register.
    FSamplers.StagesOfUnregisteredSamplers();
    // This runs last, once the sampler stages have set the final text of their declarations'
    // replacements.
    ApplyReplacements();
    return true;
  }

private:
  // Deeper brackets than any effect needs would only overflow the compiler's stack.
  bool NestingWithinLimit() {
    constexpr int kMaxNesting = 256;
    int Depth = 0;
    for (const TToken& Tok : FTokens) {
      const std::string& T = Tok.Text;
      if (T == "{" || T == "(" || T == "[") {
        // With the limit at 256, the 257th bracket open at once fails.
        if (++Depth > kMaxNesting) return Error(Tok, "brackets nested deeper than " + std::to_string(kMaxNesting));
      } else if ((T == "}" || T == ")" || T == "]") && Depth > 0) {
        // A closer with nothing open bounds nothing: a later opener nests from the start again.
        --Depth;
      }
    }
    return true;
  }
  // The partner of every bracket, kNone for one without: walking back over an expression then
  // costs nothing per bracket.
  void MatchBrackets() {
    std::vector<size_t>& Partner = FCursor.Partner;
    Partner.assign(FTokens.size(), kNone);
    std::vector<size_t> Open;
    for (size_t I = 0; I < FTokens.size(); ++I) {
      const std::string& T = FTokens[I].Text;
      if (T == "(" || T == "[" || T == "{") {
        Open.push_back(I);
      } else if ((T == ")" || T == "]" || T == "}") && !Open.empty()) {
        const char Opener = FTokens[Open.back()].Text[0];
        // A closer of the wrong kind stays unpartnered and the opener stays open, so in "( ] )"
        // the "]" gets kNone and the ")" pairs with the "(".
        if ((Opener == '(' && T == ")") || (Opener == '[' && T == "]") || (Opener == '{' && T == "}")) {
          Partner[I] = Open.back();
          Partner[Open.back()] = I;
          Open.pop_back();
        }
      }
    }
  }
  // The text with the prelude and every replacement made (they come in the order of the text),
  // built in one pass: replacing in place would move the rest of the text each time.
  void ApplyReplacements() {
    const std::string& Text = FEffect.Source;
    std::string Source;
    // This is only a size hint, since text removed by replacements and text from Replace is not
    // counted here.
    Source.reserve(Text.size() + FCursor.Added + FShaderText.Prelude().size());
    size_t Copied = FTokens.empty() ? 0 : FTokens.front().Begin;
    Source.append(Text, 0, Copied);
    // The prelude sits on the first token's line and has no line breaks, so no line number moves.
    Source += FShaderText.Prelude();
    for (const TReplacement& R : FReplacements) {
      Source.append(Text, Copied, R.Begin - Copied);
      Source += R.Text;
      const auto Breaks = std::count(Text.begin() + static_cast<std::ptrdiff_t>(R.Begin),
                                     Text.begin() + static_cast<std::ptrdiff_t>(R.End), '\n');
      const auto Own = std::count(R.Text.begin(), R.Text.end(), '\n');
      // Line breaks the replaced span had but the replacement lacks follow it, so a span over
      // three breaks replaced by one line gets three breaks.
      Source.append(static_cast<size_t>(std::max<std::ptrdiff_t>(Breaks - Own, 0)), '\n');
      Copied = R.End;
    }
    Source.append(Text, Copied);
    FEffect.Source = std::move(Source);
  }

  TStateReader FStates;
  TSamplerReader FSamplers;
  TShaderTextReader FShaderText;
  TDeclarationReader FDeclarations;
  TCompileStatementReader FCompiles;
  TTechniqueReader FTechniques;
};

}  // namespace

}  // namespace reader

bool ReadEffect(const std::string& Text, const std::string& File, TEffectDescription& Effect, std::string& Messages) {
  // Only Effect is reset; Messages is appended to, so any earlier text in it remains.
  Effect = {};
  reader::TEffectCursor Cursor(Text, File, Effect, Messages);
  return reader::TEffectReader(Cursor).Read();
}

}  // namespace zelvo::effect
