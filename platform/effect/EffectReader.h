#pragma once
// The effect reader's shared cursor: the text and its tokens (EffectTokens.h), the token being read,
// the partner of every bracket and the replacements the stages make to the text, with the helpers
// every stage reads with (TEffectStage). ReadEffect (EffectReader.cpp) makes one cursor over the
// file and hands it on, declaration by declaration, to the stages: the declarations at file scope
// (EffectDeclarations.h) with their samplers (EffectSamplers.h) and shader text
// (EffectShaderText.h), and the techniques (EffectTechniques.h) with their states (EffectStates.h)
// and compile statements (EffectCompileStatements.h). Then it makes the text the compiler gets of
// the replacements.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/effect/Effect.h"
#include "platform/effect/EffectTokens.h"

namespace zelvo::effect::reader {

constexpr size_t kNone = static_cast<size_t>(-1);

// Tokens Begin to End, End not included.
struct TRange {
  size_t Begin, End;
};

// The text from offset Begin to End and what the compiler gets in its place.
struct TReplacement {
  size_t Begin, End;
  std::string Text;
};

// What the stages share.
struct TEffectCursor {
  TEffectCursor(const std::string& Text, const std::string& File, TEffectDescription& Effect,
                std::string& Messages);

  std::string Text;  // the file's, its comments blanked out
  const std::string& File;
  TEffectDescription& Effect;  // what the stages note of the file
  std::string& Messages;       // the errors
  std::vector<TToken> Tokens;
  size_t Pos = 0;                          // the token being read
  std::vector<size_t> Partner;             // of every bracket token, kNone for one without
  std::vector<TReplacement> Replacements;  // in the order of the text
  size_t Added = 0;                        // bytes the stages added to the text
};

// The base of every stage: the cursor's state under the names the stages read it by, and the
// helpers over it. A stage keeps only what is its own (the samplers' stages, the functions noted)
// and is handed the stages it asks by the reader (EffectReader.cpp), which makes them all over one
// cursor; a new kind of block at file scope is a stage of that kind and a branch of the reader's walk.
class TEffectStage {
protected:
  explicit TEffectStage(TEffectCursor& Cursor)
      : FCursor(Cursor), FText(Cursor.Text), FEffect(Cursor.Effect), FTokens(Cursor.Tokens), FPos(Cursor.Pos),
        FPartner(Cursor.Partner), FReplacements(Cursor.Replacements) {}

  // "file(line): error: Text" at the token At.
  std::string Message(const TToken& At, const std::string& Text) const;
  // Adds the message to the errors: false, for "return Error(...)".
  bool Error(const TToken& At, const std::string& Text);
  // The error at the token being read (the last one at the end of the file).
  bool ErrorHere(const std::string& Text);
  void Warning(const TToken& At, const std::string& Text);

  bool At(const char* Text) const { return FPos < FTokens.size() && FTokens[FPos].Text == Text; }
  // Takes the token Text, or fails with a message.
  bool Expect(const char* Text);
  // A number at FPos, with a "-" before it: Found and the tokens read when there is one; false with
  // a message for a token that starts like a number and is none or is out of range.
  bool Number(TNumber& N, bool& Found);
  // A token that starts like a number must be one (a swizzled one too) the device's 32 bits hold.
  bool WellFormedNumber(const TToken& Tok);
  // Skips "< ... >" annotations.
  bool Annotations();
  // The index of the token that closes the bracket at From (the end of the tokens for none).
  size_t Matching(size_t From) const;
  // Up to and with the ";" that ends the statement at FPos, or up to the "}" that closes its block.
  void SkipStatement();
  // The comma-separated parts of tokens Begin to End; none when there are no tokens.
  std::vector<TRange> List(size_t Begin, size_t End) const;

  // Replaces the text from token First to token Last (inclusive) with Replacement, keeping its line
  // breaks (those Replacement does not have itself), so the compiler's line numbers still name the
  // file's lines.
  void Replace(size_t First, size_t Last, const std::string& Replacement);
  // Replaces tokens First to Last (inclusive) with Text that the reader made.
  bool Rewrite(size_t First, size_t Last, const std::string& Text);
  // Counts Size bytes the reader adds to the text: false with a message past its bound.
  bool Added(size_t Size);
  // The text of tokens Begin to End as the compiler gets it, on one line: the replacements inside
  // made, line breaks as blanks, directive lines left out. False when a replacement crosses its edge.
  bool Rewritten(size_t Begin, size_t End, std::string& Out) const;

  TEffectCursor& FCursor;
  const std::string& FText;
  TEffectDescription& FEffect;
  const std::vector<TToken>& FTokens;
  size_t& FPos;
  const std::vector<size_t>& FPartner;
  std::vector<TReplacement>& FReplacements;
};

}  // namespace zelvo::effect::reader
