#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds a separate project
# against it with find_package.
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
echo "installed package builds a consumer"
