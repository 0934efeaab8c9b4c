#pragma once
// The game's random draws scripted for one test: each Random(N) takes the next scripted answer and
// is recorded with its N; a draw beyond the script fails the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "chess/Main.h"

namespace zelvo::test {

class TScriptedDraws {
public:
  explicit TScriptedDraws(std::deque<int32_t> AAnswers = {}) : Answers(std::move(AAnswers)) {
    SetRandomSeam([this](int32_t N) {
      Asked.push_back(N);
      if (Answers.empty()) {
        ADD_FAILURE() << "an unscripted draw of Random(" << N << ")";
        return 0;
      }
      const int32_t Answer = Answers.front();
      Answers.pop_front();
      return Answer;
    });
  }
  ~TScriptedDraws() { SetRandomSeam({}); }
  TScriptedDraws(const TScriptedDraws&) = delete;
  TScriptedDraws& operator=(const TScriptedDraws&) = delete;

  std::deque<int32_t> Answers;
  // The N of every draw, in order.
  std::vector<int32_t> Asked;
};

}  // namespace zelvo::test
