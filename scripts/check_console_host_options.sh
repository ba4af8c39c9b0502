#!/usr/bin/env bash
# The console host's command line: --help lists the options and exits 0; a wrong command line
# prints the usage on standard error and exits 2 before anything runs.
# Usage: scripts/check_console_host_options.sh <console_host program>
set -uo pipefail
host=$1
failed=0
expect() {  # expect <status> <text the output must hold> <arguments...>
  local want=$1 needle=$2
  shift 2
  local out status
  out=$("$host" "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ] || ! grep -qF -- "$needle" <<<"$out"; then
    echo "console_host $*: status $status (want $want), output:"
    echo "$out"
    failed=1
  fi
}
expect 0 "--user-auth-key" --help
expect 2 "unknown option --bogus" --bogus
expect 2 "--api-key needs a value" --api-key
expect 2 "--api-url and --wss-url go together" --api-url http://127.0.0.1:1/v1/
expect 2 "another service needs --api-key and --user-auth-key" --api-url http://127.0.0.1:1/v1/ --wss-url ws://127.0.0.1:1/rts
exit $failed
