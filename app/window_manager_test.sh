#!/usr/bin/env bash
# The program as a person uses it, on an X server with a window manager:
# where the keys go after a dialog opens, after a message box and after a
# nested dialog closes. Keys go through xdotool; a field's text is read
# back through the clipboard (select all, copy).
#   window_manager_test.sh <vantrel program> <output folder>
set -euo pipefail
program="$1"
out="${2:-.}"
mkdir -p "$out"
work="$(mktemp -d)"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own: the server picks a free number.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 0.5
mkdir -p "$work/home"
HOME="$work/home" VANTREL_INI="$work/vtrl3.ini" QT_QPA_PLATFORM=xcb "$program" \
  >"$work/program.log" 2>&1 &
pids+=($!)

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
active() { xdotool getactivewindow getwindowname 2>/dev/null || true; }
# Waits until the active window's title matches the pattern.
wait_active() {
  for _ in $(seq 100); do
    # shellcheck disable=SC2053
    [[ "$(active)" == $1 ]] && return 0
    sleep 0.1
  done
  fail "the active window is \"$(active)\", not \"$1\""
  return 1
}
# The text of the focused field.
field() {
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  xclip -o -selection clipboard 2>/dev/null || true
}
expect_field() {
  local got
  got="$(field)"
  [ "$got" = "$1" ] || fail "$2: the focused field holds \"$got\", not \"$1\""
}
shot() { import -window root "$out/$1.png"; }

main=""
for _ in $(seq 150); do
  main="$(xdotool search --onlyvisible --name '^Vantrel Apex' 2>/dev/null | head -n1 || true)"
  [ -n "$main" ] && break
  kill -0 "${pids[2]}" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$main" ]; then
  echo "FAILED: the program's window did not appear" >&2
  cat "$work/program.log" >&2
  exit 1
fi
shot window_manager_splash
xdotool windowactivate --sync "$main"
sleep 1
xdotool windowactivate --sync "$main"

# A dialog opens with the focus on its first field.
xdotool key alt+f n
wait_active "Project Information"
xdotool type --delay 20 "Bridge"
expect_field "Bridge" "typing right after the dialog opens"
shot window_manager_dialog_opened

# After a message box the keys go back to the dialog's field.
xdotool key Tab Tab ctrl+a
xdotool type --delay 20 "abc"
xdotool key Return
for _ in $(seq 50); do [ "$(active)" != "Project Information" ] && break; sleep 0.1; done
shot window_manager_message_box
xdotool key Return
wait_active "Project Information"
xdotool key ctrl+a
xdotool type --delay 20 "2 m"
expect_field "2 m" "typing after a message box"

# After a nested dialog the keys go back to the dialog it came from.
xdotool key Tab Tab space
wait_active "Project Cameras"
xdotool key Escape
wait_active "Project Information"
xdotool key shift+Tab shift+Tab ctrl+a
xdotool type --delay 20 "3 m"
expect_field "3 m" "typing after a nested dialog"
shot window_manager_nested_dialog

# The main window, restored from maximized, keeps its title bar on the
# screen.
xdotool key Escape
wait_active "Vantrel Apex*"
width="$(xwininfo -root | awk '/Width:/ {print $2}')"
xdotool mousemove $((width / 2)) 8 click --repeat 2 --delay 80 1
sleep 1
if xprop -id "$main" _NET_WM_STATE | grep -q MAXIMIZED; then
  fail "the main window did not leave the maximized state"
fi
top="$(xwininfo -id "$main" | awk '/Absolute upper-left Y:/ {print $4}')"
[ "${top:-0}" -gt 0 ] || fail "the restored main window's title bar is off the screen (client at y = $top)"
shot window_manager_restored

[ "$failures" -eq 0 ] || exit 1
echo "window manager test passed"
