// Placeholder until the real unit lands.
#pragma once
#include <memory>
#include <string>

#include "chess/ChessMenu.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TChessGame : public TObject {
public:
  void Update(float) {}
  void StartGame(const std::string&) {}
  void ReturnToMenu() {}

  std::unique_ptr<TChessMenu> Menu = std::make_unique<TChessMenu>();
};

}  // namespace zelvo
