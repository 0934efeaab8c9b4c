// Placeholder until the real unit lands.
#pragma once
#include <memory>

#include "chess/ChessAnnouncer.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TChessGame : public TObject {
public:
  std::unique_ptr<TChessAnnouncer> Announcer;
};

}  // namespace zelvo
