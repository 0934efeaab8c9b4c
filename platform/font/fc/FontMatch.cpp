/*
 * A request becomes a fontconfig pattern, which is matched. The match is accepted only if one of
 * its family names is one the request names, or an alias bound to it; otherwise the sans-serif
 * pattern is matched instead, with a note. The chosen pattern yields the file path, face index and
 * family, plus flags for the weight and slant the file lacks, so the rasteriser can synthesise
 * them. PatternPtr owns each pattern and destroys it when it leaves scope.
 */
#include "platform/font/fc/FontMatch.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace zelvo::font {
namespace {

struct PatternFree {
  void operator()(FcPattern* Pattern) const { FcPatternDestroy(Pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;

const FcChar8* Text(const std::string& Value) {
  return reinterpret_cast<const FcChar8*>(Value.c_str());
}

// The request as a pattern with the configuration's substitutions applied.
PatternPtr Substituted(const std::string& Family, const TFontRequest& Request) {
  PatternPtr Pattern(FcPatternCreate());
  // An empty face adds no family, leaving the choice to the configuration's own substitutions.
  if (!Family.empty()) FcPatternAddString(Pattern.get(), FC_FAMILY, Text(Family));
  FcPatternAddInteger(Pattern.get(), FC_WEIGHT, FcWeightFromOpenType(Request.Weight));
  FcPatternAddInteger(Pattern.get(), FC_SLANT, Request.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(Pattern.get(), FC_SCALABLE, FcTrue);
  // Configuration rules run before the defaults are filled in, the order fontconfig expects before
  // FcFontMatch.
  FcConfigSubstitute(nullptr, Pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(Pattern.get());
  return Pattern;
}

// Whether Family is one the pattern asks for by name or by a bound alias, not a weak default that
// the configuration appends to every request.
bool IsAskedFor(const FcPattern* Pattern, const FcChar8* Family) {
  FcValue Value;
  FcValueBinding Binding;
  for (int i = 0; FcPatternGetWithBinding(Pattern, FC_FAMILY, i, &Value, &Binding) == FcResultMatch;
       ++i) {
    // Strong and same bindings count; a match that only a weak default explains means the
    // requested face was not found.
    if (Value.type == FcTypeString && Binding != FcValueBindingWeak &&
        FcStrCmpIgnoreCase(Value.u.s, Family) == 0)
      return true;
  }
  return false;
}

std::string StringOf(const FcPattern* Pattern, const char* Object) {
  FcChar8* Value = nullptr;
  if (FcPatternGetString(Pattern, Object, 0, &Value) != FcResultMatch || Value == nullptr) return {};
  return reinterpret_cast<const char*>(Value);
}

int IntegerOf(const FcPattern* Pattern, const char* Object, int Default) {
  int Value = Default;
  FcPatternGetInteger(Pattern, Object, 0, &Value);
  return Value;
}

TFontFile FileOf(const FcPattern* Match, const TFontRequest& Request) {
  TFontFile File;
  File.Path = StringOf(Match, FC_FILE);
  File.Index = IntegerOf(Match, FC_INDEX, 0);
  File.Family = StringOf(Match, FC_FAMILY);
  // The request's weight is on the OpenType scale (600 is semi-bold), the match's on fontconfig's
  // own: a 700 request met by a FC_WEIGHT_REGULAR file sets NeedsBold.
  File.NeedsBold = Request.Weight >= 600 &&
                   IntegerOf(Match, FC_WEIGHT, FC_WEIGHT_REGULAR) < FC_WEIGHT_DEMIBOLD;
  File.NeedsOblique = Request.Italic &&
                      IntegerOf(Match, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN;
  return File;
}

// Whether any family name of the matched font is one the pattern asks for.
bool Resolves(const FcPattern* Pattern, const FcPattern* Found) {
  FcChar8* Family = nullptr;
  for (int i = 0; FcPatternGetString(Found, FC_FAMILY, i, &Family) == FcResultMatch; ++i) {
    if (IsAskedFor(Pattern, Family)) return true;
  }
  return false;
}

PatternPtr Match(FcPattern* Pattern) {
  FcResult Result = FcResultNoMatch;
  // Result is not read; a null pattern stands for no match.
  return PatternPtr(FcFontMatch(nullptr, Pattern, &Result));
}

}  // namespace

std::optional<TFontFile> MatchFontFile(const TFontRequest& Request, const TFontLog& Log) {
  if (!FcInit()) {
    if (Log) Log("Font configuration could not be loaded");
    return std::nullopt;
  }
  PatternPtr Pattern = Substituted(Request.Face, Request);
  PatternPtr Found = Match(Pattern.get());
  // The fallback runs when nothing matched or only a default family did; the note is logged only
  // when the fallback itself finds a font.
  if (!Found || !Resolves(Pattern.get(), Found.get())) {
    Found = Match(Substituted("sans-serif", Request).get());
    if (Found && Log)
      Log("Font family \"" + Request.Face + "\" not found, using \"" +
          StringOf(Found.get(), FC_FAMILY) + "\"");
  }
  // A match without a file path cannot be opened, so it is treated like no match at all.
  if (!Found || StringOf(Found.get(), FC_FILE).empty()) {
    if (Log) Log("No font file for family \"" + Request.Face + "\"");
    return std::nullopt;
  }
  return FileOf(Found.get(), Request);
}

// The same search as CreateRasterFont without its height check, cut down to the path and the
// index.
bool FindFontFile(const TFontRequest& Request, TFontFileName& File, const TFontLog& Log) {
  const std::optional<TFontFile> Found = MatchFontFile(Request, Log);
  if (!Found) return false;
  File = TFontFileName{Found->Path, Found->Index};
  return true;
}

}  // namespace zelvo::font
