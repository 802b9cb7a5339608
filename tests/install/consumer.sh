#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the separate projects
# of examples/ against it with find_package; runs the graphics one on the
# headless PC, so that the data folder the package gives holds its font.
set -euo pipefail
build_dir=$1 source_dir=$2 extra_flags=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
test -f "$scratch/prefix/include/composer-form/textpage/kq.h"
cmake -S "$source_dir/examples/consumer" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$scratch/prefix" \
  -DCMAKE_CXX_FLAGS="$extra_flags" -DCMAKE_EXE_LINKER_FLAGS="$extra_flags" >/dev/null
cmake --build "$scratch/consumer" >/dev/null
test -x "$scratch/consumer/hello"
for font in demo-font.fnt demo-font.pfn vga-font-437.f16 vga-font-850.f16; do
  test -s "$scratch/prefix/share/composer-form/$font"
done
cmake -S "$source_dir/examples/graphics" -B "$scratch/graphics" -DCMAKE_PREFIX_PATH="$scratch/prefix" \
  -DCMAKE_CXX_FLAGS="$extra_flags" -DCMAKE_EXE_LINKER_FLAGS="$extra_flags" >/dev/null
cmake --build "$scratch/graphics" >/dev/null
said=$(CF_BACKEND=headless "$scratch/graphics/sunset" "$scratch/sunset.png" </dev/null)
[[ $said == *"The sun has set."* ]] || { echo "the graphics example said: $said"; exit 1; }
[[ $(head -c 8 "$scratch/sunset.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]]
echo "installed package builds both examples; the graphics one finds its font and saves its picture"
