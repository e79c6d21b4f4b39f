#!/usr/bin/env bash
# Builds Vantrel, prepares a program folder with a simulated chain of 8 units
# on ports/COM1 and starts the program. Without a display it runs on a virtual
# one for 30 s and saves a screenshot of each main view.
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
sleep 14
kill -TERM $app; wait $app
SHOTS
xvfb-run -a -s '-screen 0 1366x768x24' bash run-shots.sh
echo "Screenshots of the main views are in $shots:"
ls -1 "$shots"
