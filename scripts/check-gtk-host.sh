#!/usr/bin/env bash
# Runs the GTK host on its own Xvfb and walks through the chat with real X input (xdotool): the
# host's own button, a pop-up campaign closed with Escape, the chat button's menu closed with Escape and its item opening the chat, typing
# with a non-ASCII word and a paste, Enter and the send button reaching the stand-in, the operator's
# reply on the live page, the wheel, a link on the page reaching the walk's fake browser, the dialog
# list, Escape, the host's draft kept; then the chat opened, walked and closed with the keyboard alone
# (Tab, Return, the arrow keys, Escape): the menu's arrows and Tab, the conversation read with the page
# keys, the dialog list's back button, and a conversation opened from the list's page. The screenshots go to a scratch folder that is removed afterwards.
# Usage: scripts/check-gtk-host.sh <gtk_host program>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
if ! command -v xdotool >/dev/null; then
  echo "check-gtk-host: xdotool is missing (apt-get install xdotool)" >&2
  exit 1
fi
pictures=$(mktemp -d "${TMPDIR:-/tmp}/gtk-host-pictures-XXXXXX")
trap 'rm -rf "$pictures"' EXIT
bash "$here/run-with-xvfb.sh" "$program" --drive --pictures "$pictures"
for shot in host.png popup.png chat.png dialogs.png closed.png; do
  [ -s "$pictures/$shot" ] || { echo "check-gtk-host: no screenshot $shot" >&2; exit 1; }
done
