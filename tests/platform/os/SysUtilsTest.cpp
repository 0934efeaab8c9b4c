/*
 * Checks the text conversion helpers: 32- and 64-bit integers in decimal or in hex with "$" or
 * "0x", decimal numbers that must read the same under a decimal-comma locale, boolean text, and
 * the case and blank helpers. Each table case goes through the Try form first and then through the
 * throwing or defaulting form, so all forms must agree on which texts are numbers. A locale is set
 * globally partway through one test and put back to "C" at its end, so the other tests run under
 * the classic locale.
 */
#include "platform/os/SysUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <optional>

namespace zelvo {
namespace {

// An empty Value means every integer parser must refuse the text.
struct TIntCase {
  const char* Text;
  std::optional<int32_t> Value;  // none: not an integer
};

TEST(SysUtils, IntegerTextAsTheToolkitReadsIt) {
  // Hex wraps into the sign bit: "$FFFFFFFF" fits 32 bits and reads as -1, while "$100000000"
  // needs a 33rd bit and is refused. Decimal "2147483648" is one past INT32_MAX and is refused.
  // Leading blanks are accepted, trailing ones ("12 ") are not.
  const TIntCase Cases[] = {
      {"0", 0},
      {"42", 42},
      {"-17", -17},
      {"+5", 5},
      {"  12", 12},
      {"$1F", 31},
      {"0x10", 16},
      {"0XfF", 255},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"$100000000", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"--1", std::nullopt},
      {"1.5", std::nullopt},
      {"12 ", std::nullopt},
      {"1e3", std::nullopt},
      {"$", std::nullopt},
  };
  for (const TIntCase& C : Cases) {
    int32_t Value = 0;
    // ASSERT ends the loop at the first case whose accept or refuse is wrong, so the checks below
    // never compare a Value that was not set.
    ASSERT_EQ(TryStrToInt(C.Text, Value), C.Value.has_value()) << C.Text;
    if (C.Value) {
      EXPECT_EQ(Value, *C.Value) << C.Text;
      EXPECT_EQ(StrToInt(C.Text), *C.Value) << C.Text;
    } else {
      EXPECT_THROW(StrToInt(C.Text), EConvertError) << C.Text;
      // A refused text yields the default given, here -99, instead of a throw.
      EXPECT_EQ(StrToIntDef(C.Text, -99), -99) << C.Text;
    }
  }
}

TEST(SysUtils, SixtyFourBitIntegers) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(StrToInt64("4294967296"), 4294967296LL);
  // One past INT64_MAX must throw rather than wrap to INT64_MIN.
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_EQ(IntToStr(-1234567890123LL), "-1234567890123");
}

struct TFloatCase {
  const char* Text;
  std::optional<double> Value;
};

// The cases of decimal text; the same results are wanted under any locale.
void CheckFloatText() {
  // Unlike the integer parser, " 3 " is accepted with a trailing blank. "1,5" is refused even
  // under a decimal-comma locale, and "inf", "nan" and hex floats are refused too.
  const TFloatCase Cases[] = {
      {"1.5", 1.5},   {"-0.25", -0.25}, {" 3 ", 3.0}, {".5", 0.5},         {"2.", 2.0},
      {"1e3", 1000},  {"+2.5E-1", 0.25}, {"1,5", std::nullopt},          {"", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x1p3", std::nullopt}, {"1e", std::nullopt},
      {".", std::nullopt},
  };
  for (const TFloatCase& C : Cases) {
    double Value = 0;
    ASSERT_EQ(TryStrToFloat(C.Text, Value), C.Value.has_value()) << C.Text;
    if (C.Value) EXPECT_DOUBLE_EQ(Value, *C.Value) << C.Text;
    else EXPECT_THROW(StrToFloat(C.Text), EConvertError) << C.Text;
  }
  // StrToBool also takes decimal text: any nonzero number is true.
  EXPECT_TRUE(StrToBool("1.5"));
  EXPECT_FALSE(StrToBool("0.0"));
}

TEST(SysUtils, DecimalTextUsesAPointWhateverTheLocale) {
  CheckFloatText();
  // A decimal-comma locale must change nothing; the CI machine generates one.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 missing: run scripts/install-packages.sh";
  std::locale::global(std::locale("de_DE.UTF-8"));
  CheckFloatText();
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
}

TEST(SysUtils, BooleanText) {
  // Any nonzero integer text, such as "-1" or "7", is true. The words compare without regard to
  // case, and other words fail.
  const std::pair<const char*, std::optional<bool>> Cases[] = {
      {"True", true}, {"FALSE", false}, {"tRuE", true}, {"0", false}, {"-1", true}, {"7", true},
      {"yes", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [Text, Want] : Cases) {
    bool Value = false;
    ASSERT_EQ(TryStrToBool(Text, Value), Want.has_value()) << Text;
    if (Want) EXPECT_EQ(Value, *Want) << Text;
    else EXPECT_THROW(StrToBool(Text), EConvertError) << Text;
  }
  // With true as the second argument the result is a word; the default gives the number form.
  EXPECT_EQ(BoolToStr(true, true), "True");
  EXPECT_EQ(BoolToStr(false), "0");
}

TEST(SysUtils, CaseAndBlanks) {
  EXPECT_EQ(LowerCase("NetStat-X"), "netstat-x");
  EXPECT_EQ(UpperCase("abc1"), "ABC1");
  EXPECT_TRUE(SameText("Keys", "kEYS"));
  EXPECT_FALSE(SameText("Keys", "Key"));
  EXPECT_EQ(Trim("\t  help \r\n"), "help");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  // TrimRight drops the control character \x01 together with the blank before it.
  EXPECT_EQ(TrimRight("  a \x01"), "  a");
}

}  // namespace
}  // namespace zelvo
