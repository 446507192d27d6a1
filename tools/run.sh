#!/usr/bin/env bash
# Starts the unit on this machine in folders of its own under run/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# TESSIX_RUN_DIR puts every folder and log of the run elsewhere (a second
# head beside the first: TESSIX_RUN_DIR=runB).
run="${TESSIX_RUN_DIR:-$top/run}"
export TESSIX_CWD="${TESSIX_CWD:-$run/tessix}"
export TESSIX_HOST_ROOT="${TESSIX_HOST_ROOT:-$run/root}"
# A unit on its own address gets a factory identity of its own (SMAC b.c.d
# for the address a.b.c.d), so that units started side by side differ.
if [ -z "${TESSIX_FACTORY_ID:-}" ] && [[ "${TESSIX_UNIT_ADDRESS:-}" =~ ^[0-9]+\.([0-9]+)\.([0-9]+)\.([0-9]+)$ ]]; then
  export TESSIX_FACTORY_ID="$((256 + BASH_REMATCH[1])),1,$((65536 + BASH_REMATCH[2] * 256 + BASH_REMATCH[3]))"
fi
mkdir -p "$TESSIX_CWD" "$TESSIX_HOST_ROOT/dev/input" "$TESSIX_HOST_ROOT/tmp/tessix" \
         "$TESSIX_HOST_ROOT/mnt/mmc0" "$TESSIX_HOST_ROOT/mnt/mmc1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export TESSIX_SCREEN_DIR="${TESSIX_SCREEN_DIR:-$run/screen}"
  mkdir -p "$TESSIX_SCREEN_DIR"
  echo "headless: the screen is written to $TESSIX_SCREEN_DIR"
fi
# The sound files made by the build, in the unit's fixed sound folder.
mkdir -p "$TESSIX_HOST_ROOT/usr/tessix/sounds"
cp "$top"/build/sounds/*.wav "$TESSIX_HOST_ROOT/usr/tessix/sounds/"
# The sonar simulator's recording made by the build, at its fixed path.
if [ -f "$top/build/SONARSIM/DIREV2.SON" ]; then
  mkdir -p "$TESSIX_HOST_ROOT/usr/tessix/SONARSIM"
  cp "$top"/build/SONARSIM/DIREV2.IDX "$top"/build/SONARSIM/DIREV2.SON "$TESSIX_HOST_ROOT/usr/tessix/SONARSIM/"
fi
# The board's device files: card hosts, backlight brightness, video-out
# detection and the paddle-wheel counter (four bytes, the running count).
mkdir -p "$TESSIX_HOST_ROOT/sys/class/mmc_host/mmc1" "$TESSIX_HOST_ROOT/sys/class/mmc_host/mmc2" \
         "$TESSIX_HOST_ROOT/sys/devices/platform/omapdss/generic-bl/backlight/omap3evm-bklight" \
         "$TESSIX_HOST_ROOT/sys/devices/platform/omapdss/display2"
touch "$TESSIX_HOST_ROOT/sys/devices/platform/omapdss/generic-bl/backlight/omap3evm-bklight/brightness"
[ -f "$TESSIX_HOST_ROOT/sys/devices/platform/omapdss/display2/venc_tv_detect" ] ||
  echo 0 > "$TESSIX_HOST_ROOT/sys/devices/platform/omapdss/display2/venc_tv_detect"
[ -f "$TESSIX_HOST_ROOT/dev/pwheel0" ] || head -c 4 /dev/zero > "$TESSIX_HOST_ROOT/dev/pwheel0"
# A chart card in the first slot: the demonstration card the build made
# from the shoreline data, whose waters hold the simulated boat's square
# (TESSIX_CHART_CARD=0 leaves the slot empty).
if [ "${TESSIX_CHART_CARD:-1}" != 0 ] && [ -x "$top/build/tools/chartcard_gen" ]; then
  rm -rf "$run/cards/demo"
  if [ -f "$top/build/DEMOCARD/ZAVIDODA/CHARTS/DEMO.ZV2" ]; then
    mkdir -p "$run/cards"
    cp -r "$top/build/DEMOCARD" "$run/cards/demo"
  else
    "$top/build/tools/chartcard_gen" --demo "$run/cards/demo"
  fi
  TESSIX_HOST_ROOT="$TESSIX_HOST_ROOT" bash "$top/tools/sdcard.sh" remove 0
  TESSIX_HOST_ROOT="$TESSIX_HOST_ROOT" bash "$top/tools/sdcard.sh" insert 0 "$run/cards/demo"
fi
[ -p "$TESSIX_HOST_ROOT/dev/input/event0" ] || { rm -f "$TESSIX_HOST_ROOT/dev/input/event0"; mkfifo "$TESSIX_HOST_ROOT/dev/input/event0"; }
# The sonar coprocessor stand-in on $TESSIX_HOST_ROOT/dev/sonar0 (TESSIX_SONAR=0
# leaves it out: the unit then finds no transducer), driven by the scenario
# file in TESSIX_SONAR_SCENARIO when set; its log is run/sonar_standin.log.
sonar=1
if [ "${TESSIX_SONAR:-1}" = 0 ] || [ ! -x "$top/build/tools/sonar_standin" ]; then sonar=0; fi
# A person starting the unit picks the simulator: MENU opens the start-up
# options (the simulator is preselected without a transducer, normal
# operation with one: then the south cursor moves to the simulator), the
# right cursor takes it, EXIT acknowledges the chart disclaimer and, only
# when the unit shows the quick setup of a first start, a second EXIT
# closes it (tools/start-keys.py, which follows the unit's trace in
# run/trace.log). Set TESSIX_RUN_NO_KEYS=1 to start without these keys.
mkdir -p "$run"
trace="$run/trace.log"
: > "$trace"
# The radar antenna stand-in (TESSIX_RADAR=1): tools/radarsim listens on
# TESSIX_RADAR_ANTENNA (127.0.0.2 unless set), where the unit's antenna
# broadcasts go, and logs every command to run/radar_sim.log (its process id
# in run/radar_sim.pid, to stop it: the antenna then falls silent). The unit
# holds the radar master role, listens on its own TESSIX_UNIT_ADDRESS
# (127.0.0.1 unless set) and starts in normal operation, which the antenna
# needs (the simulator plays a recording instead).
radar=
start_mode=()
if [ "${TESSIX_RADAR:-0}" = 1 ] && [ -x "$top/build/tools/radar_sim" ]; then
  export TESSIX_RADAR_ANTENNA="${TESSIX_RADAR_ANTENNA:-127.0.0.2}"
  export TESSIX_UNIT_ADDRESS="${TESSIX_UNIT_ADDRESS:-127.0.0.1}"
  export TESSIX_RADAR_MASTER_ADDRESS="${TESSIX_RADAR_MASTER_ADDRESS:-$TESSIX_UNIT_ADDRESS}"
  setsid "$top/build/tools/radar_sim" --bind "$TESSIX_RADAR_ANTENNA" --log "$run/radar_sim.log" &
  radar=$!
  echo "$radar" > "$run/radar_sim.pid"
  start_mode=(normal)
fi
if [ -z "${TESSIX_RUN_NO_KEYS:-}" ]; then
  python3 "$top/tools/start-keys.py" "$TESSIX_HOST_ROOT/dev/input/event0" "$trace" "$sonar" "${start_mode[@]}" &
fi
# The unit and the stand-in run in process groups of their own: Ctrl-C in
# the terminal reaches this script alone, which hands the unit one signal,
# and the unit switches itself off in order (the stand-in keeps answering
# until then). The unit's power-off status (10) is success here; every
# other status is passed on.
standin=
if [ "$sonar" = 1 ]; then
  mkdir -p "$TESSIX_HOST_ROOT/dev" "$run"
  standin_args=(--log "$run/sonar_standin.log")
  [ -n "${TESSIX_SONAR_SCENARIO:-}" ] && standin_args+=(--scenario "$TESSIX_SONAR_SCENARIO")
  setsid "$top/build/tools/sonar_standin" "${standin_args[@]}" &
  standin=$!
  for _ in $(seq 200); do [ -S "$TESSIX_HOST_ROOT/dev/sonar0" ] && break; sleep 0.01; done
fi
# The trace goes to the terminal and to run/trace.log; the copying ignores
# Ctrl-C, so that it keeps every line of the unit's power-off.
setsid "$top/build/tessix" "$@" > >(trap '' INT TERM; exec tee "$trace") &
unit=$!
trap 'interrupted=1; kill -INT "$unit" 2>/dev/null || true' INT
trap 'interrupted=1; kill -TERM "$unit" 2>/dev/null || true' TERM
status=
while [ -z "$status" ]; do
  interrupted=0
  wait "$unit" && st=0 || st=$?
  # A signal handed on cuts the wait short: wait again for the unit's end.
  if [ "$interrupted" = 1 ] && [ "$st" -gt 128 ]; then continue; fi
  status=$st
done
if [ -n "$standin" ]; then
  kill "$standin" 2>/dev/null || true
  wait "$standin" 2>/dev/null || true
fi
if [ -n "$radar" ]; then
  kill "$radar" 2>/dev/null || true
  wait "$radar" 2>/dev/null || true
fi
if [ "$status" = 10 ]; then
  echo "the unit switched off"
  exit 0
fi
exit "$status"
