#!/usr/bin/env bash
# Checks the Debian packages make deb made (their folder the argument): the
# names, what each holds, the dependencies found from the programs' shared
# libraries, lintian with no error, the man pages as installed rendering
# without a warning, and the packaged programs' --version.
set -euo pipefail
deb_dir=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$deb_dir/CMakeCache.txt")
arch=$(dpkg --print-architecture)
runtime=$deb_dir/composer-form_${version}_${arch}.deb
dev=$deb_dir/composer-form-dev_${version}_${arch}.deb
[[ -f $runtime ]] || fail "no $runtime"
[[ -f $dev ]] || fail "no $dev"

contents() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./|/|'; }
holds() {
  local package=$1; shift
  local listing; listing=$(contents "$package")
  for path in "$@"; do grep -qxe "$path" <<<"$listing" || fail "$(basename "$package") lacks $path"; done
}
holds "$runtime" /usr/share/doc/composer-form/copyright /usr/share/doc/composer-form/changelog.gz \
  /usr/share/composer-form/demo-font.fnt /usr/share/composer-form/demo-font.pfn \
  /usr/share/composer-form/vga-font-437.f16 /usr/share/composer-form/vga-font-850.f16
for program in composer-form form-reader gfxdemo assetkit; do
  holds "$runtime" "/usr/bin/$program" "/usr/share/man/man1/$program.1.gz" \
    "/usr/share/bash-completion/completions/$program"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
holds "$dev" /usr/include/composer-form/textpage/kq.h /usr/include/composer-form/gfx/gfx.h \
  /usr/include/composer-form/platform/pc.h "/usr/lib/$multiarch/libcf_textpage.a" \
  "/usr/lib/$multiarch/pkgconfig/composer-form.pc" "/usr/lib/$multiarch/cmake/ComposerForm/ComposerFormConfig.cmake" \
  /usr/share/doc/composer-form-dev/copyright
# Nothing of the one package in the other, and no test or benchmark in either.
if contents "$runtime" | grep -E '\.(a|h)$|pkgconfig|/cmake/'; then fail "development files in the program package"; fi
if contents "$dev" | grep -E '^/usr/bin/'; then fail "programs in the development package"; fi
if { contents "$runtime"; contents "$dev"; } | grep -E 'bench_|_test|textdemo'; then fail "a test or benchmark packaged"; fi

depends=$(dpkg-deb -f "$runtime" Depends)
for library in libc6 libstdc++6 libtinfo6 libpng16-16 zlib1g; do
  [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done
[[ $(dpkg-deb -f "$dev" Depends) == *"composer-form (= $version)"* ]] || fail "the -dev package does not depend on its programs"

lintian --fail-on error "$runtime" "$dev" || fail "lintian reports errors"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$runtime" "$root"
for program in composer-form form-reader gfxdemo assetkit; do
  warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$program.1.gz" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man $program warns: $warnings"
  said=$("$root/usr/bin/$program" --version)
  [[ $said == "$program $version" ]] || fail "the packaged $program --version says \"$said\""
done
echo "$(basename "$runtime") and $(basename "$dev") hold what they should; lintian reports no error"
