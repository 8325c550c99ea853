#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree (default: ./build, as
# scripts/test.sh leaves it) and checks it: exactly the stated files (afficher in a folder
# of its own, not on everyone's PATH; the copyright file), honest fields, the dependencies
# the programs need at run time, and programs that run from the unpacked package.
#
#   tools/package_check.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=("$work"/disktree_*.deb)
[ -f "${deb[0]}" ] || { echo "package_check: no .deb made" >&2; exit 1; }

fail=0
# The files, without the folders that hold them.
dpkg-deb -c "${deb[0]}" | awk '$1 !~ /^d/ {print $6}' | sort >"$work/files"
cat >"$work/expected" <<'LIST'
./usr/bin/disktree
./usr/bin/disktree-scan
./usr/libexec/disktree/afficher
./usr/share/applications/disktree.desktop
./usr/share/doc/disktree/copyright
./usr/share/man/man1/afficher.1.gz
./usr/share/man/man1/disktree-scan.1.gz
./usr/share/man/man1/disktree.1.gz
LIST
if ! diff -u "$work/expected" "$work/files"; then
    echo "package_check: the package does not hold what it should (- expected, + found)" >&2
    fail=1
fi

depends="$(dpkg-deb -f "${deb[0]}" Depends)"
for needed in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 fonts-dejavu-core libgl1 libc6; do
    if ! grep -Eq "(^|, )$needed( |,|$)" <<<"$depends"; then
        echo "package_check: Depends lacks $needed: $depends" >&2
        fail=1
    fi
done

# The unpacked programs start: versions, and the display program without a display.
dpkg-deb -x "${deb[0]}" "$work/root"
version="$(dpkg-deb -f "${deb[0]}" Version)"
for program in disktree disktree-scan; do
    got="$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/$program" --version)"
    if [ "$got" != "$program $version" ]; then
        echo "package_check: $program --version says '$got'" >&2
        fail=1
    fi
done
got="$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/libexec/disktree/afficher" name)"
[ "$got" = "name" ] || { echo "package_check: afficher printed '$got'" >&2; fail=1; }
# Fields that name what is not there mislead: a Homepage must be a real page.
homepage="$(dpkg-deb -f "${deb[0]}" Homepage || true)"
if [ -n "$homepage" ] && grep -Eq 'localhost|example\.' <<<"$homepage"; then
    echo "package_check: Homepage names no real page: $homepage" >&2
    fail=1
fi
copyright="$work/root/usr/share/doc/disktree/copyright"
if ! head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'; then
    echo "package_check: no machine-readable copyright file" >&2
    fail=1
fi
desktop="$work/root/usr/share/applications/disktree.desktop"
grep -q '^Exec=.*disktree' "$desktop" || {
    echo "package_check: the desktop entry does not run disktree" >&2
    fail=1
}
desktop-file-validate "$desktop" || fail=1
for page in "$work"/root/usr/share/man/man1/*.1.gz; do
    if ! zcat "$page" | grep -q '^\.SH NAME'; then
        echo "package_check: $page is no man page" >&2
        fail=1
    fi
done

[ "$fail" -eq 0 ] && echo "package_check: $(basename "${deb[0]}") holds what it should"
exit "$fail"
