// effect_read [COUNT...]: seconds the effect reader takes over a file of COUNT parameters (each with
// annotations and an initial value, so that each is rewritten for the compiler), for each COUNT given
// (100000, 200000 and 400000 by default). A reader that grows linearly doubles its time with COUNT.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/effect/Effect.h"

namespace {

std::string ManyParameters(long Count) {
  std::string Text;
  for (long I = 0; I < Count; ++I)
    Text += "float4 P" + std::to_string(I) + " : COLOR < string UIName = \"p\"; > = {1.5e-1, 2, 0x3, 4.0h};\n";
  return Text + "float4 PS() : COLOR { return P0; }\n"
                "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> Counts;
  for (int I = 1; I < argc; ++I) Counts.push_back(std::max(1L, std::atol(argv[I])));
  if (Counts.empty()) Counts = {100000, 200000, 400000};
  for (const long Count : Counts) {
    const std::string Text = ManyParameters(Count);
    zelvo::effect::TEffectDescription Effect;
    std::string Messages;
    const auto Start = std::chrono::steady_clock::now();
    const bool Read = zelvo::effect::ReadEffect(Text, "many.fx", Effect, Messages);
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::printf("%7ld parameters, %6.1f MB: %8.3f s%s\n", Count, Text.size() / 1e6, Seconds,
                Read && Effect.Parameters.size() == static_cast<size_t>(Count) ? "" : " (not read)");
  }
  return 0;
}
