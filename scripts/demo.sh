#!/usr/bin/env bash
# Builds Vantrel, prepares a program folder with a simulated chain of 8 units
# on ports/COM1 and starts the program. Without a display it runs on a virtual
# one and saves a screenshot of each main view, the setting window's pages, the
# keypad and the setting window's dialogs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup-deps.sh
demo_packages=(imagemagick xdotool fonts-noto-cjk)
missing=()
for p in "${demo_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset release >/dev/null
cmake --build --preset release --target Vantrel kv310-sim vantrel-demo-seed

folder=${VANTREL_DEMO_FOLDER:-$root/build/demo}
mkdir -p "$folder/ports"
cp build/release/bin/Vantrel build/release/bin/libKorrinComm10.so build/release/bin/Vantrel_US.HLP \
   build/release/bin/Filecopy.gif \
   build/release/bin/kv310-sim "$folder/"
cd "$folder"
"$root/build/release/bin/vantrel-demo-seed" 8

# The simulated units get the input types the seeded type records name.
# --baud paces the replies as a cable does: the program's default (paced) line.
./kv310-sim --units 8 --link ports/COM1 --baud 19200 --accel 20 \
  --input-type 1=6 --input-type 2=12 --input-type 3=1 --input-type 4=22 --input-type 5=15 \
  --input-type 6=13 --input-type 7=2 --log sim.log > sim.out 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e ports/COM1 ] && break; sleep 0.1; done

if [ -n "${DISPLAY:-}" ]; then
  echo "Program folder: $folder"
  ./Vantrel
  exit 0
fi

shots="$folder/screenshots"
mkdir -p "$shots"
cat > run-shots.sh <<'SHOTS'
set -u
./Vantrel > vantrel.out 2>&1 &
app=$!
# The start-up read (every unit's monitor values and unit 0's settings) comes first.
for _ in $(seq 600); do
  [ "$(wc -l < sim.log)" -ge $((8 * 11 + 1843)) ] && break
  sleep 0.1
done
sleep 3
win() { xdotool search --name "$1" 2>/dev/null | head -1; }
shot() { import -window root "$1"; }
main=$(win "KV-310 Monitoring software")
[ -n "$main" ] && xdotool windowactivate --sync "$main" 2>/dev/null
sleep 2; shot screenshots/32-channel.png
# The virtual display has no window manager: the main window sits at the
# top left, so its tabs are where the layout puts them.
xdotool mousemove 215 60 click 1; sleep 3; shot screenshots/8-channel.png
xdotool mousemove 284 34 click 1; sleep 4; shot screenshots/1-channel.png

# The setting window: Setting > Setting operation, the (empty) password, its four pages.
xdotool mousemove 90 8 click 1; sleep 1; xdotool key Down Down Return; sleep 2
xdotool key Return; sleep 4
tabs=(53 141 248 393)
pages=(pattern block attached-function fixed-value)
for i in 0 1 2 3; do
  xdotool mousemove "${tabs[$i]}" 71 click 1; sleep 1; shot "screenshots/setting-${pages[$i]}.png"
done
# The keypad on step 3's SV of the first page.
xdotool mousemove 53 71 click 1; sleep 1
xdotool mousemove 420 140 click --repeat 2 --delay 80 1; sleep 2; shot screenshots/keypad.png
xdotool key Escape; sleep 1
# The dialogs of the setting window's User menu (k-th entry; the third is the Save/Load submenu).
user_entry() { xdotool mousemove 157 8 click 1; sleep 1; for _ in $(seq "$1"); do xdotool key Down; done; }
user_entry 4; xdotool key Return; sleep 2; shot screenshots/transfer.png; xdotool key Escape; sleep 1
user_entry 3; xdotool key Right Return; sleep 2; shot screenshots/load-save-one-unit.png; xdotool key Escape; sleep 1
user_entry 3; xdotool key Right Down Return; sleep 2; shot screenshots/load-save-all-units.png; xdotool key Escape; sleep 1
user_entry 2; xdotool key Return; sleep 2; shot screenshots/copy-on-screen.png; xdotool key Escape; sleep 1
user_entry 5; xdotool key Return; sleep 2; shot screenshots/unit-types.png; xdotool key Escape; sleep 1
user_entry 1; xdotool key Return; sleep 2; shot screenshots/unit-copy.png
sleep 2
kill -TERM $app; wait $app
SHOTS
xvfb-run -a -s '-screen 0 1366x768x24' bash run-shots.sh
echo "Screenshots of the main views, the setting window and its dialogs are in $shots:"
ls -1 "$shots"
