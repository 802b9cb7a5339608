#!/usr/bin/env bash
# Runs one browser test with node: puppeteer-core installed from the lock
# file once per build directory (npm ci), shared by the tests run at once.
# Skips (77) where node or the driver cannot be had.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
modules=$1
shift
command -v node >/dev/null || { echo "SKIP: no node"; exit 77; }
mkdir -p "$modules"
(
  flock 9
  if ! cmp -s "$here/package-lock.json" "$modules/installed-lock.json" || [[ ! -d "$modules/node_modules" ]]; then
    cp "$here/package.json" "$here/package-lock.json" "$modules/"
    if ! (cd "$modules" && npm ci --no-audit --no-fund --loglevel=error); then
      echo "SKIP: npm ci could not install the browser driver"
      exit 77
    fi
    cp "$here/package-lock.json" "$modules/installed-lock.json"
  fi
) 9>"$modules/.lock"
export NODE_PATH="$modules/node_modules"
exec node "$@"
