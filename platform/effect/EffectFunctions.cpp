/*
 * Splits HLSL effect source into file-scope items (function definitions, declarations ending in a
 * top-level ';', and other braced blocks), then trims that source for each entry point. Tokens
 * drops comments, strings and numbers and sets aside directive lines. The constructor groups the
 * tokens into TItem entries and indexes them by declared name in FByName. Reach walks from the
 * entry function through the identifiers each item mentions. For splices the reached items and
 * directive lines back together, leaving only line breaks elsewhere, and Declared lists the names
 * the reached declarations declare.
 */
#include "platform/effect/EffectFunctions.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_set>

namespace zelvo::effect {

namespace {

bool IdentStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; }
bool IdentPart(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

// Begin and End are byte offsets into the source, with End one past the token; Ident separates an
// identifier from a single punctuation character.
struct TToken {
  size_t Begin, End;
  bool Ident;
};

// Identifiers and single characters, without comments, strings, numbers and directive lines, whose
// places go to Directives.
std::vector<TToken> Tokens(const std::string& S, std::vector<std::pair<size_t, size_t>>& Directives) {
  std::vector<TToken> Out;
  // A '#' opens a directive only when no other token came before it on its line: whitespace and
  // comments leave this set, while strings and other tokens clear it.
  bool LineStart = true;
  for (size_t I = 0; I < S.size();) {
    const char C = S[I];
    if (C == '\n') {
      LineStart = true;
      ++I;
    } else if (std::isspace(static_cast<unsigned char>(C))) {
      ++I;
    } else if (C == '#' && LineStart) {
      const size_t From = I;
      // The directive's range stops before its '\n', so the next pass sets LineStart again; an
      // unterminated last line runs to the end.
      I = std::min(S.find('\n', I), S.size());
      Directives.emplace_back(From, I);
    } else if (C == '/' && I + 1 < S.size() && S[I + 1] == '/') {
      I = std::min(S.find('\n', I), S.size());
    } else if (C == '/' && I + 1 < S.size() && S[I + 1] == '*') {
      const size_t End = S.find("*/", I + 2);
      I = End == std::string::npos ? S.size() : End + 2;
    } else if (C == '"') {
      // A string ends at its closing quote or at the line end, whichever comes first.
      I = std::min(S.find_first_of("\"\n", I + 1), S.size());
      if (I < S.size() && S[I] == '"') ++I;
      LineStart = false;
    } else {
      size_t J = I + 1;
      const bool Ident = IdentStart(C);
      // A number such as 1.5f runs over digits, letters and dots and is then dropped; an
      // identifier stops at the first non-identifier character; any other character becomes a
      // one-character token.
      if (Ident || std::isdigit(static_cast<unsigned char>(C)))
        while (J < S.size() && (IdentPart(S[J]) || (!Ident && S[J] == '.'))) ++J;
      if (Ident || !std::isdigit(static_cast<unsigned char>(C))) Out.push_back({I, J, Ident});
      I = J;
      LineStart = false;
    }
  }
  return Out;
}

}  // namespace

TEffectFunctions::TEffectFunctions(const std::string& Source) : FSource(Source) {
  const std::vector<TToken> T = Tokens(Source, FDirectives);
  const auto Text = [&](const TToken& Tok) { return std::string(Source, Tok.Begin, Tok.End - Tok.Begin); };
  // Is returns false past the last token, so a lookahead at the end needs no separate bounds
  // check.
  const auto Is = [&](size_t I, char C) { return I < T.size() && !T[I].Ident && Source[T[I].Begin] == C; };
  const auto Add = [&](size_t First, size_t End, std::vector<std::string> Names,
                       const std::vector<std::string>& Declared, bool Function, bool Kept) {
    // Each identifier stays once per item, so the walk in Reach queues it at most once for that
    // item. A function is indexed under its name but stores no Declares, so Declared lists
    // declarations only.
    std::sort(Names.begin(), Names.end());
    Names.erase(std::unique(Names.begin(), Names.end()), Names.end());
    for (const std::string& Name : Declared) FByName[Name].push_back(FItems.size());
    FItems.push_back({T[First].Begin, End, std::move(Names), Function ? std::vector<std::string>{} : Declared, Function, Kept});
  };
  // The names a declaration of tokens [First, Last] (its ";") declares: those at the outer level,
  // before its semantic or initial value, followed by one of , ; = : [ { (a structure's name). None
  // when it holds what is not a plain declaration or a structure: it is then kept.
  const auto Declares = [&](size_t First, size_t Last) {
    std::vector<std::string> Out;
    int Depth = 0;
    bool Value = false, Semantic = false, Structure = false;
    for (size_t I = First; I < Last; ++I) {
      if (T[I].Ident) {
        const std::string Word = Text(T[I]);
        if (Depth == 0 && Word == "struct") Structure = true;
        if (Depth == 0 && !Value && !Semantic && !T[I + 1].Ident &&
            std::string_view(",;=:[{").find(Source[T[I + 1].Begin]) != std::string_view::npos)
          Out.push_back(Word);
        continue;
      }
      const char C = Source[T[I].Begin];
      // A '(' before any '=' or ':' marks a prototype, and a '{' outside a struct marks an unknown
      // block; both return no names, so the item is kept.
      if (Depth == 0 && !Value && !Semantic && (C == '(' || (C == '{' && !Structure))) {
        Out.clear();
        break;
      }
      if (C == '(' || C == '[' || C == '{') {
        ++Depth;
      } else if (C == ')' || C == ']' || C == '}') {
        Depth = std::max(Depth - 1, 0);
      } else if (Depth == 0 && C == '=') {
        Value = true;
        Semantic = false;
      } else if (Depth == 0 && C == ':' && !Value) {
        Semantic = true;
      } else if (Depth == 0 && C == ',') {
        Value = Semantic = false;
      }
    }
    return Out;
  };
  // One declaration or function at a time: a function is a "{" at the outer level after a "(" there
  // with no "=" before it.
  size_t First = 0;  // the item's first token
  int Depth = 0;
  bool Paren = false, Assigned = false, Block = false;
  // Name is the identifier just before the first top-level '(', taken as the function's name.
  std::string Name, Last;
  std::vector<std::string> Names;
  for (size_t I = 0; I < T.size(); ++I) {
    if (T[I].Ident) {
      Last = Text(T[I]);
      Names.push_back(Last);
      continue;
    }
    const char C = Source[T[I].Begin];
    if (Depth == 0 && C == '{' && Paren && !Assigned) {
      for (int Inner = 0; I < T.size(); ++I) {
        if (T[I].Ident) Names.push_back(Text(T[I]));
        else if (Is(I, '{')) ++Inner;
        else if (Is(I, '}') && --Inner == 0) break;
      }
      Add(First, I < T.size() ? T[I].End : Source.size(), std::move(Names), {Name}, true, false);
      Names.clear();
      First = I + 1;
      Paren = Assigned = false;
      continue;
    }
    if (C == '(' || C == '[' || C == '{') {
      if (Depth == 0 && C == '(' && !Paren && !Assigned) {
        Paren = true;
        Name = Last;
      }
      // a structure's body, or a block of another kind (a cbuffer), which ends at its "}"
      if (Depth == 0 && C == '{' && !Assigned && std::find(Names.begin(), Names.end(), "struct") == Names.end())
        Block = true;
      ++Depth;
    } else if (C == ')' || C == ']' || C == '}') {
      Depth = std::max(Depth - 1, 0);
      // A block item ends at the '}' that returns to depth 0. It is kept whole with no declared
      // names, so its contents are sent for every entry.
      if (Depth == 0 && Block) {
        Add(First, T[I].End, std::move(Names), {}, false, true);
        Names.clear();
        First = I + 1;
        Paren = Assigned = Block = false;
      }
    } else if (Depth == 0 && C == '=') {
      // After a top-level '=', any later '(' or '{' belongs to the initializer and cannot start a
      // function or a block.
      Assigned = true;
    } else if (Depth == 0 && C == ';') {
      const std::vector<std::string> Declared = Declares(First, I);
      // A declaration whose names Declares cannot tell is Kept and sent for every entry.
      Add(First, T[I].End, std::move(Names), Declared, false, Declared.empty());
      Names.clear();
      First = I + 1;
      Paren = Assigned = false;
    }
  }
  // Tokens left without a closing ';' or '}' form one kept item that runs to the end of the
  // source.
  if (First < T.size()) Add(First, Source.size(), std::move(Names), {}, false, true);
}

bool TEffectFunctions::Reach(const std::string& Entry, std::vector<bool>& Reached) const {
  // Every item is marked first, so a false return leaves Reached covering all items, which
  // Declared and For rely on.
  Reached.assign(FItems.size(), true);
  const auto Found = FByName.find(Entry);
  if (Found == FByName.end() ||
      std::none_of(Found->second.begin(), Found->second.end(), [&](size_t I) { return FItems[I].Function; }))
    return false;
  Reached.assign(FItems.size(), false);
  std::unordered_set<std::string> Seen;
  std::vector<std::string> Wanted{Entry};
  // Kept items are reached for any entry, and their identifiers seed the walk.
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].Kept) {
      Reached[I] = true;
      Wanted.insert(Wanted.end(), FItems[I].Names.begin(), FItems[I].Names.end());
    }
  while (!Wanted.empty()) {
    const std::string Name = std::move(Wanted.back());
    Wanted.pop_back();
    // Seen ends the walk on cyclic references. Any identifier counts, including a local or field
    // that shares a file-scope name, and that name's item is then sent too.
    if (!Seen.insert(Name).second) continue;
    const auto Items = FByName.find(Name);
    if (Items == FByName.end()) continue;
    for (const size_t I : Items->second) {
      if (Reached[I]) continue;
      Reached[I] = true;
      Wanted.insert(Wanted.end(), FItems[I].Names.begin(), FItems[I].Names.end());
    }
  }
  return true;
}

std::vector<std::string> TEffectFunctions::Declared(const std::string& Entry) const {
  std::vector<bool> Reached;
  // The result is ignored: on false every item is reached, so every declared name is listed.
  Reach(Entry, Reached);
  std::vector<std::string> Names;
  for (size_t I = 0; I < FItems.size(); ++I)
    if (Reached[I]) Names.insert(Names.end(), FItems[I].Declares.begin(), FItems[I].Declares.end());
  return Names;
}

std::string TEffectFunctions::For(const std::string& Entry, const std::map<std::string, std::string>& Instead) const {
  std::vector<bool> Reached;
  // With replacements but no matching entry, every item counts as reached and still goes through
  // the splice.
  if (!Reach(Entry, Reached) && Instead.empty()) return FSource;
  // What is sent: the items reached and the directive lines; of the rest (the other items, comments
  // and blanks between the items) only the line breaks.
  std::vector<std::pair<size_t, size_t>> Sent(FDirectives);
  std::map<size_t, const std::string*> Replaced;  // by the item's beginning
  for (size_t I = 0; I < FItems.size(); ++I) {
    if (!Reached[I]) continue;
    Sent.emplace_back(FItems[I].Begin, FItems[I].End);
    if (FItems[I].Declares.size() != 1) continue;
    const auto Text = Instead.find(FItems[I].Declares[0]);
    if (Text != Instead.end()) Replaced[FItems[I].Begin] = &Text->second;
  }
  std::sort(Sent.begin(), Sent.end());
  std::string Out;
  const auto Breaks = [&](size_t From, size_t To) {
    Out.append(static_cast<size_t>(std::count(FSource.begin() + static_cast<std::ptrdiff_t>(From),
                                              FSource.begin() + static_cast<std::ptrdiff_t>(To), '\n')),
               '\n');
  };
  size_t Copied = 0;
  for (auto [Begin, End] : Sent) {
    // A directive inside a reached function sorts after the function's start and ends before its
    // end, so it is skipped as already copied; Begin is clipped on a partial overlap.
    if (End <= Copied) continue;
    Begin = std::max(Begin, Copied);
    Breaks(Copied, Begin);
    const auto Text = Replaced.find(Begin);
    if (Text != Replaced.end()) {
      Out += *Text->second;
      // The replaced range's line breaks follow the replacement, so later text keeps its line as
      // long as the replacement adds none.
      Breaks(Begin, End);
    } else {
      Out.append(FSource, Begin, End - Begin);
    }
    Copied = End;
  }
  // Unsent text after the last range contributes only its line breaks.
  Breaks(Copied, FSource.size());
  return Out;
}

}  // namespace zelvo::effect
