#!/usr/bin/env bash
# Builds Vantrel, prepares a program folder with a simulated plant of 8 units
# on ports/COM1 and starts the program. Without a display it runs on a virtual
# one and saves screenshots of the start window, each main view, every menu of
# the main and setting windows opened, the dialogs, frames and windows they
# open, the keypads, and the setting window's pages; then, on a faulty chain,
# the communication status and the frame monitor; then publishing to a broker
# started here.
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
# The data files describe the simulated plant: written afresh, so a folder from
# an older demonstration does not keep names and types the plant no longer has.
rm -f KV3INIT.DAT KV3TYPE.DAT KV3NAME.DAT KV3CHART.DAT KV3PW.DAT
"$root/build/release/bin/vantrel-demo-seed" 8
# Publishing stays off until its own phase at the end.
rm -f Publish.conf Publish.secret

# --plant: a kiln, a furnace, dryers, a bath, a humidity chamber, a cure oven and
# a steam header, fitted as the seeded type records say, programs under way.
# --baud paces the replies as a cable does: the program's default (paced) line.
# --accel 20: a minute on screen is 20 minutes of the plant.
./kv310-sim --units 8 --plant --link ports/COM1 --baud 19200 --accel 20 --log sim.log > sim.out 2>&1 &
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
# No set -e: a step that misses leaves its screenshot wrong but the rest still runs.
set -u
win() { xdotool search --name "$1" 2>/dev/null | head -1; }
shot() { import -window root "screenshots/$1.png"; }
# The virtual display has no window manager: the main window sits at the top
# left, so menus and tabs are where the layout puts them; keys go to the
# window under focus, so a top-level window is focused before Escape.
click() { xdotool mousemove "$1" "$2" click 1; }
dclick() { xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1; }
menu() { click "$1" 8; sleep 1; }                     # open a menu of the menu bar at x
pick() { menu "$1"; shift; xdotool key "$@"; sleep 2; } # open a menu, then keys (Down.. Return)
close_window() { # TITLE: Escape on that window, if open
  local w; w=$(win "$1"); [ -n "$w" ] || return 0
  xdotool windowfocus --sync "$w" 2>/dev/null; xdotool key Escape; sleep 1
}
esc() { xdotool key Escape; sleep 1; }
# Chooses unit U on the 1 channel screen with the keys given (from the unit
# shown) and waits while the program reads the unit's settings: 1843 items,
# between which the monitor items (0080-0088, 000C, 003F) are polled.
settings_read() {
  awk -v u="$1" '$2 == u && $4 !~ /^008[0-8]$/ && $4 != "000C" && $4 != "003F"' sim.log | wc -l
}
choose_unit() {
  local unit=$1; shift
  local before; before=$(settings_read "$unit")
  click 92 61; sleep 1; xdotool key "$@" Return
  for _ in $(seq 900); do
    [ "$(settings_read "$unit")" -ge $((before + 1843)) ] && break
    sleep 0.1
  done
  sleep 3
}

started=$(date +%s)
./Vantrel > vantrel.out 2>&1 &
app=$!
# The start window during the start-up read (every unit's monitor values and unit 0's settings).
sleep 2; shot start-window
for _ in $(seq 600); do
  [ "$(wc -l < sim.log)" -ge $((8 * 11 + 1843)) ] && break
  sleep 0.1
done
sleep 3
main=$(win "KV-310 Monitoring software")
[ -n "$main" ] && xdotool windowactivate --sync "$main" 2>/dev/null
sleep 2; shot view-32-channel
click 215 60; sleep 3; shot view-8-channel
# The logging and condition frames over an 8-channel page: beside the tab rows,
# clear of the units; closed by the condition frame's Cancel and the logging OK.
pick 216 Down Right Up Return; pick 216 Down Down Down Down Return; shot frames-8-channel
click 939 83; sleep 1; click 1235 60; sleep 1
click 90 60; sleep 1

# The main window's menus (File, Setting, Disp, User with its Logging submenu, Line, Help).
menu_x=(28 90 157 216 273 331)
menu_names=(file setting disp user line help)
for i in 0 1 2 3 4 5; do
  menu "${menu_x[$i]}"; shot "menu-${menu_names[$i]}"; esc
done
pick 216 Down Right; shot menu-user-logging; esc; esc

# File: the printer choice.
pick 28 Down Return; shot dialog-printer-choice; esc
# Setting > Channel name: the login first (empty password), then the names.
pick 90 Down Return; shot dialog-login
xdotool key Return; sleep 2; shot dialog-channel-names; esc
# User > Logging > File name > Select file: the file choice; Time interval: the
# logging frame, closed by its OK (the interval stays).
pick 216 Down Right Right Return; shot dialog-logging-file-name; esc
pick 216 Down Right Up Return; shot frame-logging-interval
click 1235 647; sleep 1
# User > Alarm history: its own window over the menu bar, closed by its Return.
pick 216 Down Down Return; shot window-alarm-history
click 813 387; sleep 1
# User > Password registration: the present password, then the new one.
pick 216 Down Down Down Return; shot dialog-password-present
xdotool key Return; sleep 2; shot dialog-password-registration; esc
# User > Communication condition: a frame in the main window, closed by its Cancel.
pick 216 Down Down Down Down Return; shot frame-communication-condition
click 1235 580; sleep 1
# Help > Version information and Help > Help.
pick 331 Down Down Return; shot dialog-version; esc
pick 331 Down Return; sleep 1; shot window-help; close_window "Vantrel help"

# The setting window: Setting > Setting operation, the (empty) password, its four pages.
pick 90 Down Down Return; xdotool key Return; sleep 4
tabs=(53 141 248 393)
pages=(pattern block attached-function fixed-value)
for i in 0 1 2 3; do
  click "${tabs[$i]}" 71; sleep 1; shot "setting-${pages[$i]}"
done
# The keypad on step 3's SV of the first page.
click 53 71; sleep 1
dclick 420 140; sleep 2; shot setting-keypad; esc
# The setting window's own menus.
set_menu_x=(28 90 157)
set_menu_names=(file screen user)
for i in 0 1 2; do
  menu "${set_menu_x[$i]}"; shot "setting-menu-${set_menu_names[$i]}"; esc
done
menu 157; xdotool key Down Down Down Right; sleep 1; shot setting-menu-user-save-load; esc; esc
# The dialogs of the setting window's User menu (k-th entry; the third is the Save/Load submenu).
user_entry() { menu 157; for _ in $(seq "$1"); do xdotool key Down; done; }
user_entry 4; xdotool key Return; sleep 2; shot setting-dialog-transfer; esc
user_entry 3; xdotool key Right Return; sleep 2; shot setting-dialog-load-save-one-unit; esc
user_entry 3; xdotool key Right Down Return; sleep 2; shot setting-dialog-load-save-all-units; esc
user_entry 2; xdotool key Return; sleep 2; shot setting-dialog-copy-on-screen; esc
user_entry 5; xdotool key Return; sleep 2; shot setting-dialog-unit-types; esc
user_entry 1; xdotool key Return; sleep 2; shot setting-dialog-unit-copy; esc
# File > End of the setting screen: back to the main window.
menu 28; xdotool key Down Down Down Return; sleep 2

# The 1 channel screen, once the chart has drawn a few minutes of the plant:
# the kiln's PV and SV climbing along its firing curve, the trend of the dryers,
# the bath and the humidity chamber.
while [ $(( $(date +%s) - started )) -lt 240 ]; do sleep 5; done
click 284 34; sleep 4; shot view-1-channel
# Choosing a unit reads its settings: the cure oven (stopped) for the pattern
# to run, the steam header (in manual output) for its output value, the
# furnace for its time signals, whose Name button opens the login and then
# the time signal names.
choose_unit 6 Down Down Down Down Down Down; dclick 104 204; sleep 2; shot keypad-pattern; esc
choose_unit 7 Down; dclick 150 406; sleep 2; shot keypad-manual-output; esc
choose_unit 1 Up Up Up Up Up Up; shot view-1-channel-time-signals
click 976 653; sleep 2; xdotool key Return; sleep 2; shot dialog-time-signal-names; esc
# File > Print: with no printer it asks first (No; its "Not printed." would
# stay on the status bar of the other shots, hence last).
pick 28 Down Down Return; shot dialog-print-question; esc
# File > End: the closing question (No).
pick 28 Down Down Down Return; shot dialog-end-question; esc
kill -TERM $app; wait $app
SHOTS
xvfb-run -a -s '-screen 0 1366x768x24' bash run-shots.sh

# The line at a glance, on a faulty chain: unit 4 (address 3) silent, 2 % of
# the replies corrupted. The communication status, the frame monitor running,
# paused and showing the silent unit only, and the frames it saved.
kill $sim 2>/dev/null; wait $sim 2>/dev/null
rm -f ports/COM1
./kv310-sim --units 8 --plant --link ports/COM1 --baud 19200 --accel 20 --silent 3 --corrupt 0.02 \
  --log sim-faults.log > sim-faults.out 2>&1 &
sim=$!
for _ in $(seq 50); do [ -e ports/COM1 ] && break; sleep 0.1; done
rm -f frames-*.txt
cat > run-line-shots.sh <<'SHOTS'
set -u
shot() { import -window root "screenshots/$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; }
menu() { click "$1" 8; sleep 1; }
# A message over the main window (a setting the corrupted replies kept from
# being read): its OK. The boxes carry the main window's title but are smaller.
dismiss_boxes() {
  local w width
  for w in $(xdotool search --name "KV-310 Monitoring software" 2>/dev/null); do
    width=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | awk -F= '/^WIDTH/ {print $2}')
    if [ -n "$width" ] && [ "$width" -lt 900 ]; then
      xdotool windowfocus --sync "$w" 2>/dev/null; xdotool key Return; sleep 1
    fi
  done
}
./Vantrel > vantrel-line.out 2>&1 &
app=$!
for _ in $(seq 900); do
  [ "$(wc -l < sim-faults.log)" -ge $((8 * 11 + 1843)) ] && break
  sleep 0.1
done
sleep 5; dismiss_boxes; sleep 20
# Line > Communication status, then Line > Frame monitor over it.
menu 273; xdotool key Down Return; sleep 3; shot window-communication-status
menu 273; xdotool key Down Down Return; sleep 3; shot window-frame-monitor
# Pause: the view holds still while the frames waiting are counted; Resume.
click 155 141; sleep 3; shot window-frame-monitor-paused; click 155 141; sleep 1
# Only the silent unit 4: each try, its no-reply after the time-out.
click 350 141; sleep 1; xdotool key Down Down Down Down Return; sleep 3; shot window-frame-monitor-unit-4
# Save to file...: the file dialog's proposed name in the program folder.
click 1143 141; sleep 2; xdotool key Return; sleep 2; shot window-frame-monitor-saved
kill -TERM $app; wait $app
SHOTS
xvfb-run -a -s '-screen 0 1366x768x24' bash run-line-shots.sh
for saved in frames-*.txt; do [ -e "$saved" ] && cp "$saved" "$shots/frames-unit-4.txt"; done

# Publishing to a broker on this machine: the settings dialog, the status bar
# with the broker connected, lost and back, and what a subscriber saw.
kill $sim 2>/dev/null; wait $sim 2>/dev/null
rm -f ports/COM1
./kv310-sim --units 8 --plant --link ports/COM1 --baud 19200 --accel 20 --log sim-publish.log > sim-publish.out 2>&1 &
sim=$!
for _ in $(seq 50); do [ -e ports/COM1 ] && break; sleep 0.1; done
broker_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
{
  echo "listener $broker_port 127.0.0.1"
  echo "allow_anonymous true"
  [ "$(id -u)" -eq 0 ] && echo "user root"
} > broker.conf
printf 'enabled=yes\nhost=127.0.0.1\nport=%s\n' "$broker_port" > Publish.conf
export broker_port
cat > run-publish-shots.sh <<'SHOTS'
set -u
shot() { import -window root "screenshots/$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; }
menu() { click "$1" 8; sleep 1; }
mosquitto -c broker.conf > broker.out 2>&1 &
broker=$!
sleep 1
mosquitto_sub -h 127.0.0.1 -p "$broker_port" -v -t 'vantrel/#' > subscriber.txt 2>&1 &
sub=$!
./Vantrel > vantrel-publish.out 2>&1 &
app=$!
for _ in $(seq 900); do
  [ "$(wc -l < sim-publish.log)" -ge $((8 * 11 + 1843 + 3 * 88)) ] && break
  sleep 0.1
done
shot publish-status-connected
# Line > Publish to broker: the login (empty password), then the dialog.
menu 273; xdotool key Down Down Down Return; sleep 2; xdotool key Return; sleep 2; shot dialog-publish
xdotool key Escape; sleep 1
# The broker goes away: the program keeps monitoring and says so; then it is back.
kill $broker; wait $broker 2>/dev/null; sleep 4; shot publish-status-lost
mosquitto -c broker.conf >> broker.out 2>&1 &
broker=$!
sleep 8; shot publish-status-back
kill -TERM $app; wait $app
sleep 1; kill $sub $broker; wait $sub $broker 2>/dev/null
SHOTS
xvfb-run -a -s '-screen 0 1366x768x24' bash run-publish-shots.sh
cp subscriber.txt "$shots/publish-subscriber.txt"
echo "Screenshots of the windows, menus and dialogs (and the frames saved from the monitor) are in $shots:"
ls -1 "$shots"
