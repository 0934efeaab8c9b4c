/*
 * Reads the whole file once under a size bound and parses it into an ordered list of sections,
 * each an ordered list of keys. A map from each lower-cased section name to its first section
 * serves look-ups. Every read goes through FindSection and then scans that section's keys in file
 * order. ReadInteger and ReadBool build on ReadString, and SectionExists builds on ReadSection.
 */
#include "platform/os/IniFiles.h"

#include "platform/os/Files.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

// The blanks of the profile functions: white space and the old end-of-file mark.
bool IsBlank(char C) { return C == ' ' || (C >= '\t' && C <= '\r') || C == 0x1A; }

std::string Strip(const std::string& S) {
  size_t Begin = 0, End = S.size();
  while (Begin < End && IsBlank(S[Begin])) ++Begin;
  while (End > Begin && IsBlank(S[End - 1])) --End;
  return S.substr(Begin, End - Begin);
}

std::string Unquoted(const std::string& Value) {
  if (Value.size() >= 2 && (Value[0] == '"' || Value[0] == '\'') && Value.back() == Value[0])
    return Value.substr(1, Value.size() - 2);
  return Value;
}

}  // namespace

TIniFile::TIniFile(const std::string& FileName) : FFileName(FileName) {
  std::string Text;
  // When the read fails, FReadError holds the reason and FSections stays empty, so every look-up
  // misses and returns its default.
  if (ReadFileWhole(FileName, kMaxIniFileBytes, Text, FReadError)) Parse(Text);
}

void TIniFile::Parse(const std::string& Text) {
  // A leading UTF-8 byte order mark is skipped.
  size_t Start = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // Lines before the first section header belong to a nameless section.
  FSections.push_back(TSection{});
  while (Start < Text.size()) {
    size_t Stop = Text.find('\n', Start);
    if (Stop == std::string::npos) Stop = Text.size();
    // Strip also removes the "\r" of CRLF line ends, since "\r" counts as a blank.
    const std::string Line = Strip(Text.substr(Start, Stop - Start));
    Start = Stop + 1;
    if (Line.empty() || Line[0] == ';') continue;
    const size_t Close = Line.rfind(']');
    // rfind takes the last "]", so "[ Main ] x" names "Main" and the text after the bracket is
    // ignored.
    if (Line[0] == '[' && Close != std::string::npos) {
      FSections.push_back(TSection{Strip(Line.substr(1, Close - 1)), {}});
      // try_emplace keeps the earliest index, so a repeated section is still stored but never
      // found.
      FFirstSection.try_emplace(LowerCase(FSections.back().Name), FSections.size() - 1);
      continue;
    }
    const size_t Equals = Line.find('=');
    if (Equals == std::string::npos)
      FSections.back().Keys.push_back(TKey{Line, std::nullopt});
    else
      FSections.back().Keys.push_back(TKey{Strip(Line.substr(0, Equals)), Strip(Line.substr(Equals + 1))});
  }
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& Section) const {
  // The nameless section before the first header is never found by name.
  const auto Found = FFirstSection.find(LowerCase(Strip(Section)));
  return Found == FFirstSection.end() ? nullptr : &FSections[Found->second];
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  if (const TSection* Found = FindSection(Section)) {
    const std::string Name = Strip(Ident);
    for (const TKey& Key : Found->Keys) {
      if (!SameText(Key.Name, Name)) continue;
      // The first key with the name decides: if it has no "=", the loop breaks and Default is
      // used, even when a later key with that name has a value.
      if (Key.Value) return Unquoted(*Key.Value);
      break;
    }
  }
  return TrimRight(Default);
}

int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const {
  return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& Section) const {
  std::vector<std::string> Names;
  if (const TSection* Found = FindSection(Section))
    for (const TKey& Key : Found->Keys) Names.push_back(Key.Name);
  return Names;
}

// A section holding only comments or blank lines counts as absent.
bool TIniFile::SectionExists(const std::string& Section) const { return !ReadSection(Section).empty(); }

}  // namespace zelvo
