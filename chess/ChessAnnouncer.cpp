// Placeholder until the real unit lands.
#include "chess/ChessAnnouncer.h"

namespace zelvo {

void TChessAnnouncer::Update(float) {}
void TChessAnnouncer::Capture() {}
void TChessAnnouncer::RandomComment() {}
void TChessAnnouncer::WhiteCastle() {}
void TChessAnnouncer::BlackCastle() {}
void TChessAnnouncer::QueenLost() {}
void TChessAnnouncer::WhiteInCheck() {}
void TChessAnnouncer::BlackInCheck() {}
void TChessAnnouncer::WhiteInMate() {}
void TChessAnnouncer::BlackInMate() {}
void TChessAnnouncer::Welcome() {}

}  // namespace zelvo
