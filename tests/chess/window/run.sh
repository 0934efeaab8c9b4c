#!/usr/bin/env bash
# The real program in a real window: Chess under Xvfb at 800 x 600 x 24, driven with xdotool and
# photographed with ImageMagick's import. Shots: the main menu, the board from White's camera once
# the camera has settled, the log window that D opens (with the debug overlay, whose triangle
# count must show whole) and its close, Scholar's mate with the game-over window. The board shot is checked at the near corners of a1, a3 (dark) and h1, h3
# (light), whose screen points are worked out here from the map's "white" camera point. The
# program then quits through its menus with exit code 0.
# Usage: run.sh BIN_DIR SHOT_DIR
set -euo pipefail
bin=$1
shots=$2
mkdir -p "$shots"
rm -f "$shots"/*.png
for tool in Xvfb xdotool import compare convert awk; do
  command -v $tool >/dev/null || { echo "missing $tool (see packages.txt)"; exit 1; }
done

# A program folder of its own: the program file copied (it finds its data beside its real path),
# the data copied (the engine reads no data file whose real path leaves the folder), the library
# and the effect compiler linked, and one map whose only "white" camera point is its first.
dir=$(mktemp -d)
xvfb_pid=
chess_pid=
cleanup() {
  if [ -n "$chess_pid" ]; then
    kill "$chess_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$chess_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$chess_pid" 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
for entry in "$bin"/*; do
  name=$(basename "$entry")
  case "$name" in
    Chess) cp "$entry" "$dir/" ;;
    Maps) mkdir "$dir/Maps" ;;
    *) if [ -f "$entry" ] && [ -x "$entry" ]; then ln -s "$entry" "$dir/$name"; else cp -R "$entry" "$dir/"; fi ;;
  esac
done
cp "$bin/Maps/Menu.map" "$dir/Maps/Menu.map"
grep -v -e '^Dummy=CameraWhite2;' -e '^Dummy=CameraWhite3;' "$bin/Maps/Study.map" >"$dir/Maps/Study.map"
white=$(grep -m1 'Player=white' "$dir/Maps/Study.map" | sed -e 's/.*Pos=(\([^)]*\)).*/\1/')

# The display: full screen at the requested 800 x 600 covers it.
exec 5> >(cat >"$dir/display")
Xvfb -displayfd 5 -screen 0 800x600x24 -nolisten tcp >"$shots/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$dir/display")
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
unset SDL_VIDEODRIVER

start=$(date +%s)
"$dir/Chess" >"$shots/chess.log" 2>&1 &
chess_pid=$!

shot() { import -window root "$shots/$1.png"; }
# How much two shots differ, 0 to 1.
differ() { compare -metric RMSE "$shots/$1.png" "$shots/$2.png" null: 2>&1 | sed -e 's/.*(\(.*\))/\1/' || true; }
alive() { kill -0 "$chess_pid" 2>/dev/null || { echo "Chess ended early:"; tail -20 "$shots/chess.log"; exit 1; }; }
# A left click at X, Y percent of the screen.
click() {
  alive
  xdotool mousemove "$(awk -v p="$1" 'BEGIN { printf "%d", p * 8 }')" "$(awk -v p="$2" 'BEGIN { printf "%d", p * 6 }')"
  sleep 0.3
  xdotool click 1
  sleep 1
}
# A key held over at least one of the engine's polls and let go over another: a key counts once
# however long it is held, and a slow frame must not miss it.
key() {
  alive
  xdotool keydown "$1"
  sleep 0.4
  xdotool keyup "$1"
  sleep 0.3
}

# The main menu once the engine's start-up time is over and the menu map is up: it is there when
# "Game" opens the new-game screen, whose window reaches lower than the menu's.
for _ in $(seq 100); do xdotool search --name '^Chess' >/dev/null 2>&1 && break; alive; sleep 0.2; done
sleep 6
opened=
for i in $(seq 30); do
  xdotool mousemove 10 590
  sleep 0.5
  shot before
  click 50 47.5 # "Game"
  shot after
  for f in before after; do convert "$shots/$f.png" -crop 320x50+240+430 +repage "$shots/$f-low.png"; done
  d=$(differ before-low after-low)
  if awk -v d="$d" 'BEGIN { exit !(d > 0.03) }'; then opened=$i; break; fi
done
[ -n "$opened" ] || { echo "no main menu"; exit 1; }
cp "$shots/before.png" "$shots/menu.png"
echo "main menu after $(($(date +%s) - start)) s"

# The glow off, as a player on a slow machine would: frames come faster.
click 57.5 75.5 # "Back"
click 50 53.5   # "Options"
click 34.5 42.5 # the glow's box
click 50 65.5   # "Back"
click 50 47.5   # "Game"
click 42.5 75.5 # "Start", on the first map
# The camera glides from the overview to White's point: settled when a second changes little.
shot board-0
settled=
for i in $(seq 1 60); do
  sleep 1
  shot board-$i
  d=$(differ board-$((i - 1)) board-$i)
  if awk -v d="$d" 'BEGIN { exit !(d < 0.004) }'; then settled=$i; break; fi
done
[ -n "$settled" ] || { echo "the camera did not settle"; exit 1; }
cp "$shots/board-$settled.png" "$shots/board.png"
echo "board settled after $(($(date +%s) - start)) s"

# Screen point of a board point (x, 0, z): camera at the white point, target (35, -0.4 height, 35),
# field of view 80 degrees, 4:3, left-handed.
screen_point() {
  awk -v pos="$white" -v px="$1" -v pz="$2" 'BEGIN {
    split(pos, c, ","); cx = c[1] / 100000; cy = c[2] / 100000; cz = c[3] / 100000
    tx = 35; ty = -0.4 * cy; tz = 35
    zx = tx - cx; zy = ty - cy; zz = tz - cz; n = sqrt(zx * zx + zy * zy + zz * zz); zx /= n; zy /= n; zz /= n
    # x axis: up x z; y axis: z x x.
    xx = zz; xy = 0; xz = -zx; n = sqrt(xx * xx + xz * xz); xx /= n; xz /= n
    yx = zy * xz - zz * xy; yy = zz * xx - zx * xz; yz = zx * xy - zy * xx
    dx = px - cx; dy = -cy; dz = pz - cz
    vx = xx * dx + xy * dy + xz * dz; vy = yx * dx + yy * dy + yz * dz; vz = zx * dx + zy * dy + zz * dz
    f = 1 / (sin(40 * 3.14159265 / 180) / cos(40 * 3.14159265 / 180))
    nx = f / (4 / 3) * vx / vz; ny = f * vy / vz
    printf "%d %d", (nx + 1) / 2 * 800, (1 - ny) / 2 * 600 }'
}
# Brightness 0 to 1 of a 5 x 5 patch inside the square's corner nearest the camera.
# A square's cell: x = 7 - file, z = 8 - rank; its middle at 10 times the cell.
corner_brightness() {
  local file=$1 rank=$2
  local mx=$(((7 - file) * 10)) mz=$(((8 - rank) * 10))
  local cx=$(awk -v w="$white" 'BEGIN { split(w, c, ","); print c[1] / 100000 }')
  local sx=$(awk -v m="$mx" -v c="$cx" 'BEGIN { print (c < m) ? m - 3.5 : m + 3.5 }')
  read -r x y < <(screen_point "$sx" $((mz + 4)))
  convert "$shots/board.png" -crop 5x5+$((x - 2))+$((y - 2)) +repage -colorspace Gray -format '%[fx:mean]' info:
}
a1=$(corner_brightness 0 1); a3=$(corner_brightness 0 3)
h1=$(corner_brightness 7 1); h3=$(corner_brightness 7 3)
echo "near corners: a1 $a1, a3 $a3, h1 $h1, h3 $h3"
awk -v a1="$a1" -v a3="$a3" -v h1="$h1" -v h3="$h3" 'BEGIN {
  dark = a1 > a3 ? a1 : a3; light = h1 < h3 ? h1 : h3
  if (light < dark + 0.1) { print "a1 and a3 are not darker than h1 and h3"; exit 1 } }'

# D opens the log window, which takes the keyboard (no window manager gives it back), and its
# Close button hides it again: the keys of the mate below must reach the game.
key d
sleep 1
shot log
log_shown=$(differ board log)
awk -v d="$log_shown" 'BEGIN { exit !(d > 0.03) }' || { echo "no log window"; exit 1; }
# D also switched the debug overlay on: "Triangles: N" at the top left, whole, so nothing of it
# touches the screen's left edge. What changed from the board shot in the label's band:
overlay() { convert "$shots/board.png" "$shots/log.png" -compose difference -composite -crop "$1" +repage \
  -colorspace Gray -format '%[fx:maxima]' info:; }
edge=$(overlay 6x16+0+28); text=$(overlay 200x16+6+28)
echo "overlay: edge $edge, text $text"
awk -v e="$edge" -v t="$text" 'BEGIN { exit !(e < 0.1 && t > 0.3) }' || { echo "the triangle count is cut off"; exit 1; }
click 85.9 79.9 # the log window's "Close", at (192, 110) + (495, 369) of its 552 x 403
shot log-closed

# Scholar's mate by the keys. The cursor starts on h8 (cell 0, 0); the arrows move it away from
# the player whose turn it is.
cx=0; cy=0; white_to_move=1
walk() {
  local tx=$((7 - ($(printf '%d' "'${1:0:1}") - 97))) ty=$((8 - ${1:1:1}))
  while [ $cy -ne $ty ]; do
    if { [ $ty -lt $cy ] && [ $white_to_move = 1 ]; } || { [ $ty -gt $cy ] && [ $white_to_move = 0 ]; }; then key Up; else key Down; fi
    if [ $ty -lt $cy ]; then cy=$((cy - 1)); else cy=$((cy + 1)); fi
  done
  while [ $cx -ne $tx ]; do
    if { [ $tx -gt $cx ] && [ $white_to_move = 1 ]; } || { [ $tx -lt $cx ] && [ $white_to_move = 0 ]; }; then key Left; else key Right; fi
    if [ $tx -gt $cx ]; then cx=$((cx + 1)); else cx=$((cx - 1)); fi
  done
}
for move in e2e4 e7e5 f1c4 b8c6 d1h5 g8f6 h5f7; do
  walk "${move:0:2}"; key space
  walk "${move:2:2}"; key space
  white_to_move=$((1 - white_to_move))
  sleep 0.3
done
sleep 2
shot gameover
echo "mate after $(($(date +%s) - start)) s"

click 50 52.5   # the game-over window's "Quit"
# The main menu's "Quit", once the menu is back.
for _ in $(seq 30); do
  sleep 2
  kill -0 "$chess_pid" 2>/dev/null || break
  xdotool mousemove 400 393 click 1
done
for _ in $(seq 100); do kill -0 "$chess_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$chess_pid" 2>/dev/null; then echo "Chess did not quit"; exit 1; fi
set +e
wait "$chess_pid"
code=$?
set -e
chess_pid=
echo "exit code $code after $(($(date +%s) - start)) s"
[ $code -eq 0 ] || { tail -20 "$shots/chess.log"; exit 1; }
