#!/usr/bin/env bash
# Every command the README and docs/ show (the lines of their sh blocks, and
# the lines after "$ " in their transcripts) is run here, as written, in a
# scratch folder whose build/ is this build, or is one that CI or another
# test runs, named below with where. A command in the docs that is neither
# fails this test, so that the docs cannot drift from what runs.
set -euo pipefail
build_dir=$1 source_dir=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# Run elsewhere, or needing a person at the keyboard: where each is covered.
declare -A elsewhere=(
  ['make run']='CI: .ci/run (make test builds the same); the form in tmux: tests/form'
  ['make test']='CI: .ci/run'
  ['make install PREFIX=~/.local']='CI: .ci/run, with a scratch HOME'
  ['make uninstall']='CI: .ci/run, after that install'
  ['make deb']='CI: .ci/run, then tests/install/debian_package.sh'
  ['sudo apt install ./build-deb/composer-form-dev_*.deb ./build-deb/composer-form_*.deb']='CI: .ci/run'
  ['g++ hello.cpp -o hello $(pkg-config --cflags --libs composer-form)']='CI: .ci/run, in examples/consumer against the packages'
  ['cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCF_BUILD_TESTS=ON']='CI: make test'
  ['cmake --build build -j 4']='CI: make test'
  ['ctest --test-dir build -j 4 --output-on-failure']='CI: make test'
  ['make web']='CI: .ci/run'
  ['cmake -B build-web -DCF_WEB_CHECK_WAITS=ON && make web && ctest --test-dir build -L web']='CI: .ci/run, the site built with its checks'
  ['cmake -B build-web -DCF_WEB_CHECK_WAITS=OFF && make web']='CI: .ci/run, the site built again as served'
  ['python3 -m http.server -d build-web/site --bind 127.0.0.1 8000']='the web tests serve the site the same way: tests/web'
  ['build/form/composer-form']='the form in tmux: tests/form'
  ['build/form/composer-form --codepage 437']='the form in tmux: tests/form'
  ['CF_CODEPAGE=437 build/form/composer-form']='the form in tmux: tests/form'
  ['build/tools/gfxdemo']='the demo in tmux and under Xvfb: tests/picture, tests/ansi'
  ['build/tools/gfxdemo --picture terminal']='the demo in tmux: tests/ansi'
  ["ssh -t host 'cd composer-form && build/tools/gfxdemo'"]='the demo in a terminal without a display: tests/ansi'
  ["tmux new 'build/tools/gfxdemo'"]='the demo in tmux: tests/ansi'
  ['build/tools/gfxdemo --font build/assets/demo-font.pfn']='the same frames headless: tests/gfx/gfxdemo_headless.sh'
  ['build/tools/gfxdemo --font missing.fnt']='the loader stop headless: tests/gfx/gfxdemo_headless.sh'
  ['CF_PICTURE=window build/tools/gfxdemo']='the window with the terminal keys, in tmux under Xvfb: tests/picture/window_monitor_e2e.sh'
  ["printf '\\rZorro\\r' | CF_BACKEND=headless build/form/composer-form --keep-draft"]='the draft from a pipe: tests/form/form_draft_terminal.sh headless'
  ['build/tools/form-reader Zorro.draft']='the draft read back: tests/form/form_draft_terminal.sh headless'
  ['cd "$(mktemp -d)" && LANG=C LC_ALL=C xterm -e "$OLDPWD/build/form/composer-form"']='a real xterm under Xvfb: tests/ansi/latin1_xterm.sh'
  ['tmux new-session -d -s look "CF_PICTURE=terminal build/tools/gfxdemo"']='tmux of its own: tests/platform/query_tmux_e2e.sh'
  ["tmux display -p -t look '#{pane_title}'"]='tmux of its own: tests/platform/query_tmux_e2e.sh'
  ['tmux kill-session -t look']='tmux of its own: tests/platform/query_tmux_e2e.sh'
)

commands=$(mktemp)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch" "$commands"' EXIT
for doc in "$source_dir/README.md" "$source_dir/CONTRIBUTING.md" "$source_dir"/docs/*.md; do
  # The reader's page is run and its transcripts compared, output and all,
  # by tests/tools/reader_doc.sh.
  [[ $doc == */docs/reader.md ]] && continue
  awk -v doc="${doc#"$source_dir"/}" '
    /^```/ { if (block) block = ""; else block = substr($0, 4); next }
    block == "sh" && NF { print doc "\t" $0 }
    block == "text" && /^\$ / { print doc "\t" substr($0, 3) }
  ' "$doc"
done >"$commands"
[[ -s $commands ]] || fail "no commands found in the docs"

cd "$scratch"
ln -s "$build_dir" build
mkdir docs inbox old
printf 'Kestrel Wave 32 and a friend\n' >notes.txt
(cd inbox && printf '\rKestrel\rS' | CF_BACKEND=headless ../build/form/composer-form >/dev/null) || fail "setup: inbox"
(cd old && printf '\rOwl\rS' | CF_BACKEND=headless ../build/form/composer-form --codepage 437 >/dev/null) ||
  fail "setup: old"

ran=0
while IFS=$'\t' read -r doc line; do
  # The command without its comment (a # after blanks, outside quotes).
  command=$(sed -E "s/[[:space:]]+#[^'\"]*$//" <<<"$line")
  if [[ -n ${elsewhere[$command]+set} ]]; then continue; fi
  status=0
  bash -c "$command" >"$scratch/out" 2>&1 </dev/null || status=$?
  [[ $status -eq 0 ]] || { cat "$scratch/out" >&2; fail "$doc: \"$command\" ended with status $status"; }
  ran=$((ran + 1))
done <"$commands"

# What the commands say they make, they made.
for made in Zorro.frm frames/frame-0200.png demo.fnt big.pfn big.png notes.pak demo.pfn \
  docs/font-sheet.png; do
  [[ -s $made ]] || fail "no $made after the docs' commands"
done
[[ $(cat notes.txt) == 'Kestrel Wave 32 and a friend' ]] || fail "notes.txt did not unpack to itself"
echo "$ran commands of the docs run as written; the other $(($(wc -l <"$commands") - ran)) are run by CI or other tests"
