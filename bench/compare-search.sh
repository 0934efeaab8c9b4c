#!/usr/bin/env bash
# Runs the computer opponent's two benchmarks beside Stockfish, on one core, and prints the rates.
#   bench/compare-search.sh [BUILD_DIR [CORE]]     (default: build, the last core)
# Targets: perft search from the start position at depth 6 at least a seventh of Stockfish's perft
# rate; search of the middle-game position at depth 7 at least four times Stockfish's nodes per
# second at depth 16 with one thread.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
STOCKFISH=$(command -v stockfish || echo /usr/games/stockfish)
CORE=${2:-$(( $(nproc) - 1 ))}
PIN=()
command -v taskset >/dev/null && PIN=(taskset -c "$CORE")
START="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
MIDDLE="r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8"

now_ms() { date +%s%3N; }
field() { sed -n "s/.*$1=\([0-9]*\).*/\1/p"; }

# Stockfish prints no time for perft: take the whole run less a run that only starts and quits.
t0=$(now_ms); printf 'isready\nquit\n' | "${PIN[@]}" "$STOCKFISH" >/dev/null; t1=$(now_ms)
sf_perft=$(printf 'position startpos\ngo perft 6\nisready\nquit\n' | "${PIN[@]}" "$STOCKFISH"); t2=$(now_ms)
sf_nodes=$(echo "$sf_perft" | sed -n 's/^Nodes searched: //p')
sf_ms=$(( (t2 - t1) - (t1 - t0) )); (( sf_ms > 0 )) || sf_ms=1
sf_perft_nps=$(( sf_nodes * 1000 / sf_ms ))

our_perft=$("${PIN[@]}" "$BUILD/bench/perft" search "$START" 6 | tail -1)
our_perft_nps=$(echo "$our_perft" | field nps)

sf_search=$(printf 'setoption name Threads value 1\nposition fen %s\ngo depth 16\n' "$MIDDLE" |
  { cat; sleep 60; } | "${PIN[@]}" "$STOCKFISH" | sed '/^bestmove/q')
sf_search_nps=$(echo "$sf_search" | grep '^info depth 16 ' | tail -1 | sed -n 's/.* nps \([0-9]*\).*/\1/p')

our_search=$("${PIN[@]}" "$BUILD/bench/search" "$MIDDLE" 7 | tail -1)
our_search_nps=$(echo "$our_search" | field nps)

echo "stockfish perft 6:        nodes=$sf_nodes ms=$sf_ms nps=$sf_perft_nps"
echo "perft search start 6:     $our_perft"
echo "stockfish go depth 16:    nps=$sf_search_nps"
echo "search middle game 7:     $our_search"
awk -v a="$our_perft_nps" -v b="$sf_perft_nps" -v c="$our_search_nps" -v d="$sf_search_nps" 'BEGIN {
  printf "perft rate / stockfish perft rate:   %.3f (target at least %.3f)\n", a / b, 1 / 7
  printf "search rate / stockfish search rate: %.2f (target at least 4)\n", c / d }'
