# Sourced by the scripts that measure the program in a real window, once they
# run under xvfb-run with openbox: what they share.

# utime + stime, in clock ticks, from a /proc stat file (a process's or a thread's).
cpu_ticks() { awk '{print $14 + $15}' "$1"; }

# The newest visible window of process $1.
newest() { xdotool search --onlyvisible --pid "$1" | tail -1; }

# The frames the program $1 has shown so far, as it says itself: sent
# SIGUSR1, it prints its frame counts on standard error, which goes to the
# file $2. Empty when no answer came within a second.
frames_shown() {
  local before
  before=$(grep -c '^VideoZC9WOI: frames:' "$2" || true)
  kill -USR1 "$1"
  for _ in $(seq 100); do
    [ "$(grep -c '^VideoZC9WOI: frames:' "$2" || true)" -gt "$before" ] && break
    sleep 0.01
  done
  grep '^VideoZC9WOI: frames:' "$2" | tail -1 |
    awk '{ for (i = 1; i < NF; i++) if ($i == "shown") shown = $(i + 1) }
                        END { if (NR > 0) print shown }'
}

# Starts the program (the command and arguments given: the program's path,
# or `taskset -c N path`), agrees to the terms, opens the standard sample and
# starts free run at the opening view. Sets app (the program's process) and
# capture (its dialog's window). The program's standard error goes to the
# file APP_ERR (default: nowhere).
open_sample_in_freerun() {
  # exec: $! is the program itself, also behind taskset.
  (exec "$@" >/dev/null 2>"${APP_ERR:-/dev/null}") &
  app=$!
  sleep 4
  xdotool windowactivate --sync "$(newest $app)"; sleep 0.3
  xdotool key Return                                   # the terms
  sleep 2
  xdotool windowactivate --sync "$(newest $app)"; sleep 0.3
  xdotool type --delay 10 "samples/Video_IniFiles/ZC9_Standard.ini"
  xdotool key Return
  sleep 3
  capture=$(newest $app)
  xdotool windowactivate --sync "$capture"; sleep 0.3
  xdotool mousemove --window "$capture" 240 18 click 1  # Freerun
  sleep 2
}
