#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo database on first run and
# starts QORClient2 on it.
#
# The demo operators' password: $QOR_DEMO_PASSWORD when set, else asked on the
# terminal, else a random one written to the owner-only secrets file beside
# the database (never to standard output, which may go to a log). The same
# file tells the demo member cards' PINs, drawn when the database is made.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake --preset default >/dev/null
# The program and what it loads only; ./test.sh builds the tests and benchmarks.
cmake --build --preset default --target qor_program

BIN=build/bin
ADMIN="$BIN/QORServerAdmin"

# The database the client opens: [Server] Database of QORKernel.ini beside the
# program (relative to that folder), else data/qor.db there.
DB="$BIN/data/qor.db"
if [ -f "$BIN/QORKernel.ini" ]; then
  configured=$(awk -F= '
    /^[[:space:]]*\[/ { section = tolower($0); gsub(/[[:space:]\[\]]/, "", section); next }
    section == "server" && tolower($1) ~ /^[[:space:]]*database[[:space:]]*$/ {
      sub(/^[^=]*=/, ""); gsub(/^[[:space:]]+|[[:space:]\r]+$/, ""); print; exit }' "$BIN/QORKernel.ini")
  if [ -n "$configured" ]; then
    case "$configured" in
      /*) DB="$configured" ;;
      *) DB="$BIN/$configured" ;;
    esac
  fi
fi

db_name=$(basename "$DB")
SECRETS="$(dirname "$DB")/${db_name%.*}-demo-secrets.txt"

if [ -e "$DB" ]; then
  how="set when $DB was made (run '$ADMIN set-password --db $DB --user CODE' to change one)"
else
  mkdir -p "$(dirname "$DB")"
  if [ -n "${QOR_DEMO_PASSWORD:-}" ]; then
    printf '%s\n' "$QOR_DEMO_PASSWORD" | "$ADMIN" init-demo --db "$DB" --password-stdin >/dev/null
    how="taken from QOR_DEMO_PASSWORD"
  elif [ -t 0 ]; then
    echo "Making the demo database $DB."
    echo "Choose the password of the demo operators (asked twice, not shown):"
    "$ADMIN" init-demo --db "$DB" >/dev/null
    how="the one you entered"
  else
    "$ADMIN" init-demo --db "$DB" --random-password >/dev/null
    how="random (no QOR_DEMO_PASSWORD and no terminal), written to $SECRETS (readable by you only)"
  fi
  echo "Made the demo database $DB."
fi
[ -e "$BIN/QORCardReader.ini" ] || "$BIN/QORCardImage" demo  # simulated card reader: new sector key, demo cards
# The demo desk has no printers: every job goes to the spool folder (an empty Folder= prints to CUPS).
grep -qi '^\[Spool\]' "$BIN/QORPrintSet.ini" 2>/dev/null || printf '\r\n[Spool]\r\nFolder=spool\r\n' >> "$BIN/QORPrintSet.ini"

echo
echo "Demo operators:"
"$ADMIN" operators --db "$DB"
echo "Their password: $how."
if [ -f "$SECRETS" ]; then
  echo "Demo member cards (80000001 to 80000005): their PINs are in $SECRETS (readable by you only)."
fi
echo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set, so QORClient2 cannot open its window." >&2
  echo "Run it on a virtual display:       xvfb-run -a ./run.sh" >&2
  echo "or, for a check without a window:  QT_QPA_PLATFORM=offscreen ./run.sh" >&2
  exit 2
fi

# In the program's own folder: its working files (cdsOrder.cds,
# MemberOrderInfo.txt) stay beside it, out of the checkout.
cd "$BIN"
exec ./QORClient2 "$@"
