#!/usr/bin/env bash
# The web build beside js-dos, in the same headless Chromium with the same
# flags and probes (the peer's bench.js): bytes and time to the form's first
# frame, CPU while the form waits and while the whole picture changes every
# frame, beside an empty page and a page of script alone that changes its
# whole picture every frame, the length of a 64-step fade, and the first
# frame as the screen showed it (shown.js). Prints the JSON lines, then one
# table.
#   web/bench/run.sh PEER_DIR [SECONDS]     (after make web)
set -euo pipefail
peer_source=${1:?usage: web/bench/run.sh PEER_DIR [SECONDS]}
seconds=${2:-10}
root=$(cd "$(dirname "$0")/../.." && pwd)
site=$root/build-web/site
bench=$root/build-web/bench
[[ -f $site/composer-form.wasm && -f $bench/bench_fill.wasm ]] || { echo "run.sh: make web first" >&2; exit 2; }

work=$(mktemp -d)
server=
cleanup() {
  [[ -n $server ]] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The peer writes beside itself: a copy of it, with its own driver.
cp -r "$peer_source" "$work/peer"
chmod -R u+w "$work/peer"
(cd "$work/peer" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >&2)

# The pages as served, each with the peer's first-frame probe loaded first;
# the monitor enters the page with its first frame, which the probe sees.
stage=$work/stage
mkdir "$stage"
cp "$site"/* "$bench"/* "$work/peer/web/probe.js" "$work/peer/web/blank.html" "$stage/"
for page in index fill floor; do
  sed 's#<head>#<head>\n<script src="probe.js"></script>#' "$stage/$page.html" > "$stage/$page-probe.html"
done

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$stage" "$port" >/dev/null 2>&1 &
server=$!
base=http://127.0.0.1:$port
peer_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
peer_base=http://127.0.0.1:$peer_port
for _ in $(seq 100); do
  python3 -c "import urllib.request; urllib.request.urlopen('$base/blank.html')" 2>/dev/null && break
  python3 -c 'import time; time.sleep(0.1)'
done

results=$work/results
# The empty page first: the browser's first start after the copy reads its
# files cold, which no measured page should pay alone.
{
  node "$work/peer/bench.js" --url "$base/blank.html?want=canvas" --program BLANK --seconds "$seconds"
  node "$work/peer/bench.js" --url "$base/index-probe.html?want=canvas" --program FORM --seconds "$seconds"
  node "$work/peer/bench.js" --url "$base/fill-probe.html?want=canvas" --program FILL-TWIN --seconds "$seconds"
  node "$work/peer/bench.js" --url "$base/floor-probe.html?want=canvas" --program FLOOR --seconds "$seconds"
  node "$root/web/bench/fade.js" "$work/peer" "$base/fade.html"
  "$work/peer/run.sh" WAIT "$seconds"
  "$work/peer/run.sh" FILL "$seconds"
  # The first frame as shown, from the screencast: the form's blue title box,
  # and the peer's first filled screen (its WAIT draws only black), with the
  # peer's player served from its own folder as its run.sh serves it.
  node "$root/web/bench/shown.js" "$work/peer" "$base/index-probe.html?want=canvas" FORM-SHOWN 0.25 0.12 5
  python3 -m http.server --bind 127.0.0.1 --directory "$work/peer" "$peer_port" >/dev/null 2>&1 &
  peer_server=$!
  for _ in $(seq 100); do
    python3 -c "import urllib.request; urllib.request.urlopen('$peer_base/web/probe.js')" 2>/dev/null && break
    python3 -c 'import time; time.sleep(0.1)'
  done
  node "$root/web/bench/shown.js" "$work/peer" \
    "$peer_base/web/player.html?prog=FILL&want=nonblack13&render=canvas&worker=1" FILL-SHOWN 0.5 0.5 5
  kill "$peer_server" 2>/dev/null || true
} | tee "$results"
echo
node "$root/web/bench/table.js" < "$results"
