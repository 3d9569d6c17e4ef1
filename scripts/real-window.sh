# Sourced by the scripts that measure the program in a real window, once they
# run under xvfb-run with openbox: what they share.

# utime + stime, in clock ticks, from a /proc stat file (a process's or a thread's).
cpu_ticks() { awk '{print $14 + $15}' "$1"; }

# The newest visible window of process $1.
newest() { xdotool search --onlyvisible --pid "$1" | tail -1; }

# Starts the program $1, agrees to the terms, opens the standard sample and
# starts free run at the opening view. Sets app (the program's process) and
# capture (its dialog's window).
open_sample_in_freerun() {
  "$1" >/dev/null 2>&1 &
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
