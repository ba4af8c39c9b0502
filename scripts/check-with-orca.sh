#!/usr/bin/env bash
# Walks the GTK host's chat with Orca, the screen reader itself, as its users do, and checks in
# Orca's debug log what it spoke: Tab to the chat button (its name spoken), Return opens the chat
# (the chat spoken), a message typed and sent with Return, the operator's answer spoken, the window
# reviewed with Orca's flat review keys from the composer up to the chat's header, and Orca's own
# keys (keypad plus: say all, keypad Enter: where am I) with a draft in the composer, which must
# neither type into nor send from it (read over AT-SPI). Everything runs privately: its own Xvfb, session and accessibility buses,
# speech-dispatcher with its dummy output module and a settings folder of its own, and Orca with
# its own settings; the stand-in of the service runs in the host. Nothing is left afterwards.
# Set ORCA_WALK_LOGS to a folder to keep the logs there (orca.log: Orca's debug log; host.log).
# Usage: scripts/check-with-orca.sh <gtk_host program>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")

if [ "${ORCA_WALK_INSIDE:-}" != 1 ]; then
  for tool in orca speech-dispatcher xdotool xkbcomp; do
    if ! command -v "$tool" >/dev/null; then
      echo "check-with-orca: $tool is missing (scripts/install-deps.sh installs it)" >&2
      exit 1
    fi
  done
  if [ ! -x /usr/lib/speech-dispatcher-modules/sd_dummy ]; then
    echo "check-with-orca: speech-dispatcher's dummy module is missing" >&2
    exit 1
  fi
  export ORCA_WALK_INSIDE=1
  exec bash "$here/run-with-xvfb.sh" bash "$here/run-with-atspi.sh" bash "$0" "$program"
fi

# Sockets live here: a short path under /tmp (a socket path holds at most 107 bytes).
work=$(mktemp -d /tmp/orca-walk-XXXXXX)
started=()
cleanup() {
  local pid
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    pid=${started[i]}
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "${ORCA_WALK_LOGS:-}" ]; then
    mkdir -p "$ORCA_WALK_LOGS"
    cp "$work"/*.log "$work"/*.out "$ORCA_WALK_LOGS" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# No program of the walk writes into the user's home, settings or runtime folders.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run" GSETTINGS_BACKEND=memory
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$work/orca"
chmod 700 "$XDG_RUNTIME_DIR"

# speech-dispatcher with the dummy module alone, playing into ALSA's null device, on a socket of its own.
mkdir -p "$work/speechd/modules" "$work/speechd/clients" "$work/speechd-log"
cat >"$work/speechd/speechd.conf" <<'EOF'
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
AudioOutputMethod "alsa"
AudioALSADevice "null"
EOF
speech-dispatcher --run-single --config-dir "$work/speechd" --communication-method unix_socket \
  --socket-path "$work/sd.sock" --timeout 0 --log-dir "$work/speechd-log" >/dev/null 2>&1 &
started+=($!)
export SPEECHD_ADDRESS="unix_socket:$work/sd.sock"
for _ in $(seq 1 100); do [ -S "$work/sd.sock" ] && break; sleep 0.1; done
[ -S "$work/sd.sock" ] || { echo "check-with-orca: speech-dispatcher did not start" >&2; exit 1; }

failures=0
ok() { echo "ok (${SECONDS}s): $*"; }
fail() {
  echo "FAILED (${SECONDS}s): $*"
  failures=$((failures + 1))
}

# The host, with the stand-in of the service, as `make demo` runs it.
(cd "$work" && exec "$program") >"$work/host.log" 2>&1 &
host=$!
started+=("$host")
tree() { /usr/bin/python3 "$here/atspi_tree.py" "$host" 2>/dev/null || true; }
# The text of the composer ("Message") as read over AT-SPI.
composer_text() { tree | awk -F'\t' '$2 == "text" && $3 == "Message" { print $5; exit }'; }
chat_button_shown=no
for _ in $(seq 1 120); do
  if tree | grep -qP '\tpush button\tChat with support\t'; then
    chat_button_shown=yes
    break
  fi
  sleep 0.5
done
if [ "$chat_button_shown" != yes ]; then
  echo "check-with-orca: the host's chat button did not appear over AT-SPI" >&2
  cat "$work/host.log" >&2
  exit 1
fi

/usr/bin/python3 "$here/orca_with_log.py" "$work/orca.log" "$work/orca" >"$work/orca.out" 2>&1 &
started+=($!)
log="$work/orca.log"
lines() { wc -l <"$log" 2>/dev/null || echo 0; }
# What Orca spoke after line $1 of its log, one utterance a line.
spoken_since() {
  tail -n +"$(($1 + 1))" "$log" 2>/dev/null | sed -n "s/.*SPEECH OUTPUT: '\(.*\)' *\[\?{'established.*/\1/p"
}
# Waits up to $3 seconds until Orca spoke $2 (a fixed text) after line $1.
wait_spoken() {
  local deadline=$((SECONDS + $3))
  while [ $SECONDS -lt $deadline ]; do
    spoken_since "$1" | grep -qF -- "$2" && return 0
    sleep 0.2
  done
  return 1
}
show_spoken() { spoken_since "$1" | sed 's/^/    spoken: /' | tail -n 30; }
key() { xdotool key --delay 120 "$@"; }
# Presses key $1 up to $3 times until Orca spoke $2 after line $4 of its log, waiting $5 seconds
# after each press; fails when it never did.
press_until_spoken() {
  local press
  for ((press = 0; press < $3; press++)); do
    key "$1"
    wait_spoken "$4" "$2" "$5" && return 0
  done
  return 1
}

if ! wait_spoken 0 "Screen reader on" 60; then
  echo "check-with-orca: Orca did not start" >&2
  cat "$work/orca.out" >&2
  exit 1
fi
ok "Orca started"

window=$(xdotool search --sync --name '^Parcel tracker$' | head -n1)
xdotool windowfocus --sync "$window"
sleep 1

# 1. Tab to the chat button: Orca speaks its name.
mark=$(lines)
if press_until_spoken Tab "Chat with support" 8 "$mark" 2; then ok "Tab to the chat button: its name spoken"; else
  fail "Tab never made Orca speak \"Chat with support\""
  show_spoken "$mark"
  # The rest of the walk goes on from the chat button, which follows the host's last widget.
  mark=$(lines)
  press_until_spoken Tab "Say hello" 4 "$mark" 2 || true
  key Tab
fi

# 2. Return opens the chat: Orca speaks the composer that has the keyboard. A chat button with other
# channels fans out its menu first, and Return on it opens the chat from there.
mark=$(lines)
key Return
sleep 1
if tree | grep -qP '\tpush button\tWrite to us on '; then
  mark=$(lines)
  key Return
fi
if wait_spoken "$mark" "Message" 20; then ok "the opened chat spoken"; else
  fail "Orca spoke nothing of the opened chat"
  show_spoken "$mark"
fi
for _ in $(seq 1 60); do
  tree | grep -qP '\ttext\tMessage\t' && break
  sleep 0.5
done

# 3. A message sent with Return; the operator's answer spoken as it arrives.
answer="Thanks! Let me look into it."
xdotool type --delay 60 "Where is my parcel"
sleep 0.5
mark=$(lines)
key Return
if wait_spoken "$mark" "$answer" 30; then ok "the operator's answer spoken"; else
  fail "Orca did not speak the operator's answer"
  show_spoken "$mark"
fi

# 4. Orca's flat review reads the window's lines from the composer up to the chat's header, whose
# close button is the library's; the page's own lines are the engine's, whose objects between the
# window and the page's document are neither showing nor visible for any program that embeds it, so
# flat review skips them.
mark=$(lines)
key KP_Up
if wait_spoken "$mark" "Message" 5; then ok "flat review reads the composer's line"; else
  fail "Orca's flat review did not read the composer's line"
  show_spoken "$mark"
fi
mark=$(lines)
if press_until_spoken KP_Home "Close chat" 12 "$mark" 1; then ok "flat review reads up to the chat's header"; else
  fail "Orca's flat review did not reach the chat's header"
  show_spoken "$mark"
fi
key KP_Subtract

# 5. Orca's own keys with a draft in the composer: they act in Orca and never reach the chat.
draft="Draft for later"
xdotool type --delay 60 "$draft"
sleep 1
before=$(composer_text)
if [ "$before" = "$draft" ]; then ok "the draft typed"; else fail "the composer holds \"$before\", not the draft"; fi
mark=$(lines)
key KP_Add
sleep 2
key KP_Enter
sleep 2
for handler in "Speak entire document" "Perform the basic Where Am I operation"; do
  if tail -n +"$((mark + 1))" "$log" | grep -qF "Handler is $handler"; then ok "Orca's key ran: $handler"; else
    fail "Orca's log shows no \"$handler\" after its key"
  fi
done
after=$(composer_text)
if [ "$after" = "$draft" ]; then ok "Orca's keys neither typed into the composer nor sent the draft"; else
  fail "after Orca's keys the composer holds \"$after\" (the draft was \"$draft\")"
fi
if tree | awk -F'\t' '$3 != "Message"' | grep -qF "$draft"; then
  fail "the draft was sent into the conversation"
fi

if [ "$failures" -ne 0 ]; then
  echo "check-with-orca: $failures check(s) failed"
  exit 1
fi
echo "check-with-orca: passed"
