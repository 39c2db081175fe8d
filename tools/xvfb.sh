# Sourced by the scripts: start_xvfb starts an X server of its own on a free
# display (1920x1200, 24 bits, no window manager) and exports DISPLAY; it is
# stopped when the sourcing shell exits.
start_xvfb() {
  local n=90
  while [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  LUMEN_XVFB_PID=$!
  trap 'kill "$LUMEN_XVFB_PID" 2>/dev/null || true' EXIT
  export DISPLAY=":$n"
  for _ in $(seq 1 100); do
    if xdpyinfo >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "Xvfb did not start on :$n" >&2
  return 1
}
