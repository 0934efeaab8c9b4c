#pragma once
// Finding the font file of a request through fontconfig.
#include <optional>
#include <string>

#include "platform/font/Font.h"

namespace zelvo::font {

// A face file fontconfig chose, and what it lacks of the request.
struct TFontFile {
  std::string Path;
  int Index = 0;
  std::string Family;
  bool NeedsBold = false;     // the file is lighter than a bold request
  bool NeedsOblique = false;  // the file is upright for an italic request
};

// The file for Request's face, weight and slant; the default sans file with a note on Log when
// the face resolves to no family; nothing (with a note) when fontconfig offers no file at all.
std::optional<TFontFile> MatchFontFile(const TFontRequest& Request, const TFontLog& Log);

}  // namespace zelvo::font
