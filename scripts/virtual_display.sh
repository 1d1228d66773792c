# Sourced by the scripts that drive the window program on a virtual display.
#
# start_virtual_display FOLDER: starts Xvfb on a display of its own, exports
# DISPLAY once the server takes connections and sets display_pid. The display
# number is drawn at random from a high range, not the lowest free one that
# -displayfd alone picks: with scripts running in parallel, a server that is
# just ending may still be taking its number's socket away while a new one
# takes that number, and the new one's clients then find no server. A number
# another server holds makes Xvfb exit at once, and another is drawn.
start_virtual_display() {
  local folder=$1 number
  for _ in $(seq 20); do
    number=$((200 + RANDOM % 3000))
    : >"$folder/display"
    Xvfb ":$number" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" 2>/dev/null &
    display_pid=$!
    for _ in $(seq 100); do
      [ -s "$folder/display" ] && break
      kill -0 "$display_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$folder/display" ] && kill -0 "$display_pid" 2>/dev/null; then
      export DISPLAY=":$number"
      return 0
    fi
    kill "$display_pid" 2>/dev/null || true
    wait "$display_pid" 2>/dev/null || true
  done
  return 1
}
