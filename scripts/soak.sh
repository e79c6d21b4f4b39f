#!/usr/bin/env bash
# Soak: the real program against 32 simulated units with a faulty line for
# MINUTES minutes, a scripted operator, then checks of what it left behind.
# The run goes on past MINUTES until the operator's last transfer has ended:
# "2" takes about 6 minutes.
#
#   scripts/soak.sh MINUTES [BIN_FOLDER]     (BIN_FOLDER default build/dev/bin)
#
# The line drops 5 %, corrupts 2 % and adds noise to 1 % of the replies; unit 7
# stops answering from 30 % to 55 % of the run and comes back. Logging runs
# every second and the chart is plotting; the communication status and the
# frame monitor are open all along (their counters and frames held in fixed
# room, so the RSS line covers them). The operator runs and stops units,
# saves unit 1's store, loads it back with one value changed, sends it,
# receives it again and saves that (repeated every 10 minutes on longer runs).
#
# Prints "name: value" lines and exits non-zero when a check fails:
#   crashed, hung              the program died early / did not end on SIGTERM
#   max_event_loop_block_ms    longest event-loop block, sleep left out; printed, and a fault only
#                              at 150 ms, the order of a reply time-out (200): a window that waited
#                              for the line. How fast the windows are is measured by bench/gui_bench.
#                              The operator's saves and loads are left out too: they wait for the
#                              disk (max_script_file_ms, printed), which a build beside can make slow.
#   rss_growth_percent         RSS growth from the end of the first minute to the end (< 5)
#   csv_seconds_missing/_doubled  gaps and repeats in the per-second log lines (0)
#   returning_unit_comm_error  unit 7 was flagged while silent and is clear at the end
#   settings_read_back_equal   the sent file equals the one received afterwards
# SOAK_KEEP=1 keeps the program folder.
set -uo pipefail

minutes=${1:?usage: soak.sh MINUTES [BIN_FOLDER]}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${2:-$root/build/dev/bin}" && pwd)
duration=$(python3 -c "print(int(float('$minutes') * 60))")
silentUnit=7
# The seeded type of unit 1 is the simulator's own input (K), so the store it
# starts with is one the unit takes.
transferUnit=1
# The line has its own thread: no reply is ever waited for on the windows' one.
# A block that long is that fault; a shorter one is a busy machine.
blockLimitMs=150

work=$(mktemp -d /tmp/vantrel-soak.XXXXXX)
simPid=
progPid=
cleanup() {
    [ -n "$progPid" ] && kill -KILL "$progPid" 2>/dev/null
    [ -n "$simPid" ] && kill -TERM "$simPid" 2>/dev/null && wait "$simPid" 2>/dev/null
    if [ "${SOAK_KEEP:-0}" = 1 ]; then echo "folder: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

cp "$bin/Vantrel" "$bin/libKorrinComm10.so" "$work/"
for extra in Vantrel_US.HLP Filecopy.gif; do [ -f "$bin/$extra" ] && cp "$bin/$extra" "$work/"; done
cd "$work" || exit 1
"$bin/vantrel-demo-seed" 32 >/dev/null || { echo "seed: failed"; exit 1; }
# No settings read at start (32 whole units would take minutes); logging on,
# default file name, every second.
printf '\x01\x00' | dd of=KV3INIT.DAT bs=1 seek=6 conv=notrunc status=none
printf '\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00' | dd of=KV3CHART.DAT bs=1 seek=532 conv=notrunc status=none

# The operator: unit operations every 20 s, and from 45 s on a send and
# receive cycle every 10 minutes. A whole-unit transfer takes 2 to 3 minutes
# on this line (the monitor of all 32 units is read between its groups), so a
# cycle takes about 6, and the lines after it wait for it. A run shorter than
# 10 minutes makes one cycle. Each cycle sends the unit's store as it is (the
# first: as the program started with it), one value changed, and reads it
# back. It does not start from a receive: on a line where 7 % of the replies
# fail, a whole-unit receive always misses some of its 1843 items, which keep
# their defaults; beside the received input type a default limit can be out of
# its range, and the program rightly refuses to send such a store.
mkdir -p Setdata
{
    for ((t = 10; t < duration; t += 20)); do
        case $(((t / 20) % 4)) in
        0) echo "at $t op 3 run" ;;
        1) echo "at $t op 4 run" ;;
        2) echo "at $t op 3 stop" ;;
        3) echo "at $t op 4 stop" ;;
        esac
        # Unit 0 between fixed value (alarm 1 on) and program mode (off): alarm edges.
        echo "at $((t + 5)) op 0 fix"
    done
    for ((t = 45, n = 0; t < duration || n == 0; t += 600, n++)); do
        echo "at $t save $transferUnit $work/Setdata/before$n.dat"
        echo "at $t wait-file $work/Setdata/sent$n.dat"
        echo "at $t load $transferUnit $work/Setdata/sent$n.dat"
        echo "at $t send $transferUnit"
        echo "at $t receive $transferUnit"
        echo "at $t save $transferUnit $work/Setdata/after$n.dat"
    done
} | sort -n -k2 -s >operator.txt

from=$(python3 -c "print(round($duration * 0.30, 1))")
until=$(python3 -c "print(round($duration * 0.55, 1))")
mkdir -p ports
coproc SIM { exec "$bin/kv310-sim" --units 32 --link ports/COM1 --baud 19200 --seed 11 \
    --drop 0.05 --corrupt 0.02 --noise 0.01 --silent-span "$silentUnit:$from:$until" --log sim.log \
    --edge-log edges.log 2>sim.err; }
simPid=$SIM_PID
read -r -t 10 ready <&"${SIM[0]}" || { echo "sim: not ready"; exit 1; }
simStart=$(date +%s.%N)

# Unit 0 in fixed-value mode with alarm 1 five below its deviation: alarm 1 is
# on. The line drops and corrupts replies here too: each write is tried again.
python3 - ports/COM1 <<'EOF' || { echo "sim: unit 0 not set up"; exit 1; }
import os, sys, time, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
tty.setraw(fd)
for item, data in (("0041", "0000"), ("0007", "0005")):
    body = b"\x20\x20P" + item.encode() + data.encode()
    request = b"\x02" + body + f"{-sum(body) & 0xFF:02X}".encode() + b"\x03"
    for attempt in range(10):
        os.write(fd, request)
        reply, end = b"", time.time() + 0.5
        while time.time() < end and not reply.endswith(b"\x03"):
            try:
                reply += os.read(fd, 64)
            except BlockingIOError:
                time.sleep(0.01)
        if b"\x06  P" + item.encode() in reply:
            break
    else:
        sys.exit(f"unit 0 refused {item}")
os.close(fd)
EOF

QT_QPA_PLATFORM=offscreen ./Vantrel --operator-script operator.txt --line-windows >program.out 2>&1 &
progPid=$!
start=$(date +%s)

# While it runs: RSS samples, and the file to send once the first receive is saved.
: >rss.txt
crashed=0
made=()
while true; do
    now=$(($(date +%s) - start))
    if ! kill -0 "$progPid" 2>/dev/null; then crashed=1; break; fi
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$progPid/status" 2>/dev/null)
    [ -n "$rss" ] && echo "$now $rss" >>rss.txt
    for before in Setdata/before*.dat; do
        [ -f "$before" ] || continue
        n=${before#Setdata/before}; n=${n%.dat}
        [[ " ${made[*]-} " == *" $n "* ]] && continue
        # One value changed (the first step's SV), so the send has something to write.
        awk 'NR == 1 { v = ($1 == 100) ? 200 : 100; printf " %d \r\n", v; next } { print }' "$before" >"Setdata/.sent$n"
        mv "Setdata/.sent$n" "Setdata/sent$n.dat"
        made+=("$n")
    done
    # The run lasts its minutes and until the operator's lines are done (at most 10 minutes more).
    if [ "$now" -ge "$duration" ]; then
        lastAfter=$(grep -c "save $transferUnit .*after" operator.txt)
        have=$(ls Setdata/after*.dat 2>/dev/null | wc -l)
        if [ "$have" -ge "$lastAfter" ]; then
            # The lines held up behind the last transfer go out one a tick or so.
            doneAt=${doneAt:-$now}
            [ "$now" -ge $((doneAt + 20)) ] && break
        fi
        [ "$now" -ge $((duration + 600)) ] && break
    fi
    sleep 2
done

hung=0
endAt=$(python3 -c "print($(date +%s.%N) - $simStart)")
if [ "$crashed" = 0 ]; then
    kill -TERM "$progPid"
    for ((i = 0; i < 150; i++)); do kill -0 "$progPid" 2>/dev/null || break; sleep 0.2; done
    if kill -0 "$progPid" 2>/dev/null; then hung=1; kill -KILL "$progPid"; fi
fi
wait "$progPid"
status=$?
progPid=
[ "$crashed" = 1 ] || [ "$status" -ne 0 ] && [ "$hung" = 0 ] && crashed=1

python3 - "$crashed" "$hung" "$status" "$blockLimitMs" "$silentUnit" "$endAt" <<'EOF'
import collections, glob, re, sys
crashed, hung, status, limit, silent = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
end_at = float(sys.argv[6])
failed = []
def show(name, value, ok=True):
    print(f"{name}: {value}")
    if not ok:
        failed.append(name)

show("crashed", crashed, crashed == 0)
show("hung", hung, hung == 0)
show("exit_status", status)

report = {}
try:
    for line in open("operator.txt.report", encoding="utf-8", errors="replace"):
        key, _, value = line.rstrip("\n").partition(": ")
        report.setdefault(key, []).append(value)
except OSError:
    pass
get = lambda key: report.get(key, [""])[0]
block = int(get("max_event_loop_block_ms") or -1)
show("max_event_loop_block_ms", block, 0 <= block < limit)
show("max_event_loop_block_at_s", get("max_event_loop_block_at_s"))
show("max_event_loop_block_after", get("max_event_loop_block_after"))
show("max_script_file_ms", get("max_script_file_ms"))
show("script_lines_done", get("script_lines_done"), get("script_finished") == "yes")
for box in report.get("closed_box", []):
    print(f"closed_box: {box}")

samples = [tuple(map(int, l.split())) for l in open("rss.txt") if l.strip()]
late = [rss for t, rss in samples if t >= 60]
if late:
    growth = 100.0 * (late[-1] - late[0]) / late[0]
    show("rss_kb_at_1min", late[0])
    show("rss_kb_at_end", late[-1])
    show("rss_growth_percent", f"{growth:.2f}", growth < 5)
    show("rss_line_windows_open", get("line_windows_open") or "no", get("line_windows_open") == "yes")
else:
    show("rss_growth_percent", "no samples after the first minute", False)

# Per-second log lines: the time field "h:n:s AM".
logs = sorted(glob.glob("Logging/*.csv"))
seconds = []
for path in logs:
    for line in open(path, encoding="cp1252", newline="").read().split("\r\n")[2:]:
        m = re.match(r'"[^"]*","(\d+):(\d+):(\d+) (AM|PM)"', line)
        if m:
            h, n, s = int(m[1]) % 12, int(m[2]), int(m[3])
            seconds.append((h + (12 if m[4] == "PM" else 0)) * 3600 + n * 60 + s)
missing = doubled = 0
for a, b in zip(seconds, seconds[1:]):
    step = (b - a) % 86400
    if step == 0:
        doubled += 1
    elif step > 1:
        missing += step - 1
show("csv_files", len(logs), len(logs) == 1)
show("csv_lines", len(seconds), len(seconds) > 0)
show("csv_seconds_missing", missing, missing == 0)
show("csv_seconds_doubled", doubled, doubled == 0)

# Alarm and time-signal edges the simulator's replies showed, against the
# history file (channel names from the log's header). Edges of the last 3 s
# may not have been checked before the program was ended.
names = []
if logs:
    header = open(logs[0], encoding="cp1252", newline="").read().split("\r\n")[1]
    names = [f[2:] for f in header.strip('"').split('","')[2::2]]
alarm_texts = {2: "Alarm 1(P.END)", 3: "Alarm 2(P.END)", 4: "Alarm 3(P.END)", 5: "Alarm 4(P.END)", 6: "Loop break alarm"}
ts_texts = {0: "1(RUN)", 1: "2(HOLD)", 2: "3(WAIT)", 3: "4(FAST)", 4: "5(STOP)", 5: "6", 6: "7", 7: "8"}
def message(kind, bit, on):
    if kind == "alarm" and bit in alarm_texts:
        return f"{alarm_texts[bit]} was turned {'on' if on else 'off'}."
    if kind == "alarm" and bit == 7:
        return "PV was in the state of overscale." if on else "PV turned normal from overscale."
    if kind == "alarm" and bit == 8:
        return "PV was in the state of underscale." if on else "PV turned normal from underscale."
    if kind == "ts" and bit in ts_texts:
        return f"Time signal {ts_texts[bit]} was turned {'on' if on else 'off'}."
    return None
produced = collections.Counter()
for line in open("edges.log"):
    t, unit, kind, bit, state = line.split()
    text = message(kind, int(bit), state == "on")
    if text and float(t) < end_at - 3 and int(unit) < len(names):
        produced[(names[int(unit)], text)] += 1
recorded = collections.Counter()
for path in glob.glob("History/*.txt"):
    for line in open(path, encoding="cp1252", newline="").read().split("\r\n")[2:]:
        fields = line.strip('"').split('","')
        if len(fields) == 3:
            recorded[(fields[1], fields[2])] += 1
missing_edges = sum(max(0, n - recorded[k]) for k, n in produced.items())
show("alarm_edges_produced", sum(produced.values()))
show("alarm_edges_in_history", sum(recorded.values()))
show("alarm_edges_missing", missing_edges, missing_edges == 0)

seen = get("comm_failed_seen_units").split(",")
final = get("comm_failed_units").split(",")
show("silent_unit_flagged_while_silent", "yes" if silent in seen else "no", silent in seen)
show("returning_unit_comm_error", "yes" if silent in final else "no", silent not in final)
show("comm_failed_units_at_end", get("comm_failed_units"))

pairs = sorted(glob.glob("Setdata/sent*.dat"))
equal = bool(pairs)
for sent in pairs:
    after = sent.replace("sent", "after")
    try:
        equal &= open(sent, "rb").read() == open(after, "rb").read()
    except OSError:
        equal = False
show("settings_cycles", len(pairs))
show("settings_read_back_equal", "yes" if equal else "no", equal)

print("failed: " + (", ".join(failed) if failed else "none"))
sys.exit(1 if failed else 0)
EOF
