/*
 * Trims HLSL source down to what one entry point can reach. The constructor tokenizes Source once,
 * records each top-level function's span and the identifiers it holds, indexes functions by name,
 * and collects the identifiers of top-level declarations. For then walks names from the entry and
 * those declarations, and blanks every function it does not reach. Reachability goes by identifier
 * text alone, so a local or parameter that shares a function's name keeps that function.
 */
#include "platform/gpu/EffectFunctions.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace zelvo::gpu {

namespace {

bool IdentStart(char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; }
bool IdentPart(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

struct TToken {
  size_t Begin, End;
  bool Ident;
};

// Identifiers and single characters, without comments, strings, numbers and directive lines.
std::vector<TToken> Tokens(const std::string& S) {
  std::vector<TToken> Out;
  // A # counts as a directive only when nothing but blanks or comments comes before it on its
  // line.
  bool LineStart = true;
  for (size_t I = 0; I < S.size();) {
    const char C = S[I];
    if (C == '\n') {
      LineStart = true;
      ++I;
    } else if (std::isspace(static_cast<unsigned char>(C))) {
      ++I;
    } else if (C == '#' && LineStart) {
      I = std::min(S.find('\n', I), S.size());
    } else if (C == '/' && I + 1 < S.size() && S[I + 1] == '/') {
      I = std::min(S.find('\n', I), S.size());
    } else if (C == '/' && I + 1 < S.size() && S[I + 1] == '*') {
      const size_t End = S.find("*/", I + 2);
      I = End == std::string::npos ? S.size() : End + 2;
    } else if (C == '"') {
      // A string ends at its closing quote or, if unclosed, just before the line break, so the
      // newline branch still resets LineStart.
      I = std::min(S.find_first_of("\"\n", I + 1), S.size());
      if (I < S.size() && S[I] == '"') ++I;
      LineStart = false;
    } else {
      size_t J = I + 1;
      const bool Ident = IdentStart(C);
      if (Ident || std::isdigit(static_cast<unsigned char>(C)))
        while (J < S.size() && (IdentPart(S[J]) || (!Ident && S[J] == '.'))) ++J;
      // A number such as 1.5f is read as one run of digits, letters and dots and then dropped;
      // identifiers and other single characters are kept as tokens.
      if (Ident || !std::isdigit(static_cast<unsigned char>(C))) Out.push_back({I, J, Ident});
      I = J;
      LineStart = false;
    }
  }
  return Out;
}

}  // namespace

TEffectFunctions::TEffectFunctions(const std::string& Source) : FSource(Source) {
  const std::vector<TToken> T = Tokens(Source);
  const auto Text = [&](const TToken& Tok) { return std::string(Source, Tok.Begin, Tok.End - Tok.Begin); };
  const auto Is = [&](size_t I, char C) { return !T[I].Ident && Source[T[I].Begin] == C; };
  // One declaration or function at a time: a function is a "{" at the outer level after a "(" there
  // with no "=" before it.
  size_t First = 0;  // the item's first token
  int Depth = 0;
  bool Paren = false, Assigned = false;
  std::string Name, Last;
  std::vector<std::string> Names;
  for (size_t I = 0; I < T.size(); ++I) {
    if (T[I].Ident) {
      Last = Text(T[I]);
      Names.push_back(Last);
      continue;
    }
    const char C = Source[T[I].Begin];
    // In float4 Main(float2 uv) { ... } the ( at depth 0 set Name to Main, so this { opens Main's
    // body. A struct's { has no ( before it, and an initializer's { comes after =, so both stay
    // declarations.
    if (Depth == 0 && C == '{' && Paren && !Assigned) {
      for (int Inner = 0; I < T.size(); ++I) {
        if (T[I].Ident) Names.push_back(Text(T[I]));
        else if (Is(I, '{')) ++Inner;
        else if (Is(I, '}') && --Inner == 0) break;
      }
      // A body with no closing } runs to the end of the source.
      const size_t End = I < T.size() ? T[I].End : Source.size();
      std::sort(Names.begin(), Names.end());
      Names.erase(std::unique(Names.begin(), Names.end()), Names.end());
      // Overloads share a name, so each name maps to a list of function indices. The stored names
      // include the declaration's own name, return type and parameters.
      FByName[Name].push_back(FFunctions.size());
      FFunctions.push_back({T[First].Begin, End, std::move(Names)});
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
      ++Depth;
    } else if (C == ')' || C == ']' || C == '}') {
      Depth = std::max(Depth - 1, 0);
    } else if (Depth == 0 && C == '=') {
      Assigned = true;
    } else if (Depth == 0 && C == ';') {
      // Identifiers of a declaration, such as a global's type or initializer, become roots that
      // For always follows.
      FOutside.insert(FOutside.end(), Names.begin(), Names.end());
      Names.clear();
      First = I + 1;
      Paren = Assigned = false;
    }
  }
  FOutside.insert(FOutside.end(), Names.begin(), Names.end());
}

std::string TEffectFunctions::For(const std::string& Entry) const {
  if (!FByName.count(Entry)) return FSource;
  std::vector<bool> Reached(FFunctions.size(), false);
  std::unordered_set<std::string> Seen;
  std::vector<std::string> Wanted(FOutside);
  Wanted.push_back(Entry);
  while (!Wanted.empty()) {
    const std::string Name = std::move(Wanted.back());
    Wanted.pop_back();
    // Seen stops a name from being expanded twice, which also ends recursion and repeated overload
    // lookups.
    if (!Seen.insert(Name).second) continue;
    const auto Found = FByName.find(Name);
    if (Found == FByName.end()) continue;
    for (const size_t F : Found->second) {
      if (Reached[F]) continue;
      Reached[F] = true;
      Wanted.insert(Wanted.end(), FFunctions[F].Names.begin(), FFunctions[F].Names.end());
    }
  }
  std::string Out;
  Out.reserve(FSource.size());
  size_t Copied = 0;
  for (size_t F = 0; F < FFunctions.size(); ++F) {
    if (Reached[F]) continue;
    const TFunction& Gone = FFunctions[F];
    Out.append(FSource, Copied, Gone.Begin - Copied);
    // Each blanked function leaves only its line breaks, so later lines keep their numbers.
    // Functions are stored in source order, so Copied only grows.
    Out.append(static_cast<size_t>(std::count(FSource.begin() + static_cast<std::ptrdiff_t>(Gone.Begin),
                                              FSource.begin() + static_cast<std::ptrdiff_t>(Gone.End), '\n')),
               '\n');
    Copied = Gone.End;
  }
  Out.append(FSource, Copied);
  return Out;
}

}  // namespace zelvo::gpu
