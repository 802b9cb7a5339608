#!/usr/bin/env bash
# The four programs' shared conventions, against the package's own files:
# each --version gives the program's name and version; each man page renders
# without a warning and names every option --help lists; each bash
# completion offers every option --help lists. Skips (77) where man or bash
# completion's helpers are missing.
set -euo pipefail
build_dir=$1 source_dir=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
declare -A programs=(
  [composer-form]=$build_dir/form/composer-form
  [form-reader]=$build_dir/tools/form-reader
  [gfxdemo]=$build_dir/tools/gfxdemo
  [assetkit]=$build_dir/tools/assetkit
)
version=$(sed -n 's/^project(ComposerForm VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")

# The options a program's help lists: its own, and for assetkit its commands'.
help_options() {
  local name=$1 program=$2
  {
    "$program" --help
    if [[ $name == assetkit ]]; then
      for command in pack unpack font inspect; do "$program" "$command" --help; done
    fi
  } | grep -oE '(^|[ ,])--[a-z][a-z0-9-]*' | sed 's/^[ ,]//' | sort -u
}

for name in "${!programs[@]}"; do
  program=${programs[$name]}
  said=$("$program" --version)
  [[ $said == "$name $version" ]] || fail "$name --version says \"$said\", not \"$name $version\""
done

if ! command -v man >/dev/null; then echo "no man: skipped"; exit 77; fi
for name in "${!programs[@]}"; do
  page=$source_dir/man/$name.1
  grep -q "^\.TH .* \"composer-form $version\" " "$page" || fail "$name.1 does not give the version $version"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man -l $name.1 warns: $warnings"
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  while IFS= read -r option; do
    grep -qe "$option" <<<"$text" || fail "the man page of $name does not name $option"
  done < <(help_options "$name" "${programs[$name]}")
done

# Each completion, sourced as bash-completion would, asked for the options.
for name in "${!programs[@]}"; do
  offered=$(bash -c '
    source "$1"
    function=$(complete -p "$2" | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    if [[ $2 == assetkit ]]; then
      for command in pack unpack font inspect; do
        COMP_WORDS=(assetkit "$command" --); COMP_CWORD=2; "$function"; printf "%s\n" "${COMPREPLY[@]}"
      done
    fi
    COMP_WORDS=("$2" --); COMP_CWORD=1; "$function"; printf "%s\n" "${COMPREPLY[@]}"
  ' bash "$source_dir/completions/$name" "$name")
  while IFS= read -r option; do
    grep -qxe "$option" <<<"$offered" || fail "the completion of $name does not offer $option"
  done < <(help_options "$name" "${programs[$name]}")
done
echo "four versions, man pages and completions agree with the programs' help"
