#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the two examples with
# nothing but the compiler and pkg-config's flags, as a programmer would
# without CMake; runs the graphics one on the headless PC. Then every
# installed header compiles on its own against the installed include folder.
set -euo pipefail
build_dir=$1 source_dir=$2 compiler=$3 extra_flags=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
pc=$(find "$scratch/prefix" -name composer-form.pc)
[[ -n $pc ]] || fail "no composer-form.pc installed"
export PKG_CONFIG_PATH=$(dirname "$pc")
read -ra flags <<<"$(pkg-config --cflags --libs composer-form)"
read -ra extra <<<"$extra_flags"

"$compiler" "${extra[@]}" "$source_dir/examples/consumer/hello.cpp" -o "$scratch/hello" "${flags[@]}" ||
  fail "hello does not build with pkg-config's flags"
data_dir=$(pkg-config --variable=datadir composer-form)
[[ -s $data_dir/demo-font.fnt ]] || fail "the data folder pkg-config names holds no demo font: $data_dir"
"$compiler" "${extra[@]}" "$source_dir/examples/graphics/sunset.cpp" -o "$scratch/sunset" \
  -DDEMO_FONT="\"$data_dir/demo-font.fnt\"" "${flags[@]}" || fail "sunset does not build with pkg-config's flags"
said=$(CF_BACKEND=headless "$scratch/sunset" "$scratch/sunset.png" </dev/null)
[[ $said == *"The sun has set."* ]] || fail "the graphics example said: $said"

include_dir=$(pkg-config --variable=includedir composer-form)
read -ra include_flags <<<"$(pkg-config --cflags-only-I composer-form)"
count=0
while IFS= read -r header; do
  printf '#include "%s"\n' "${header#"$include_dir"/}" >"$scratch/one.cpp"
  "$compiler" -std=c++20 -fsyntax-only "${include_flags[@]}" "$scratch/one.cpp" ||
    fail "${header#"$include_dir"/} does not compile on its own against the installed headers"
  count=$((count + 1))
done < <(find "$include_dir" -name '*.h' | sort)
[[ $count -gt 0 ]] || fail "no headers installed"
echo "both examples build with pkg-config alone; $count installed headers compile on their own"
