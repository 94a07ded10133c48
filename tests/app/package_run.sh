#!/usr/bin/env bash
# The Debian package, as a lab installs it: made from the build, it is for
# the build's processor, declares the libraries the programs load, holds the
# programs, their pictures and the README; unpacked into an empty root, both
# programs run from there, from a folder without pictures, in both displays.
# usage: package_run.sh BUILD_DIR DEB_ARCH
set -u
build=$1 arch=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
say() { echo "FAIL $*"; fail=1; }
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL cpack"; exit 1; }
debs=("$work"/pkg/tovra_*_"$arch".deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { ls "$work/pkg"; echo "FAIL no tovra_*_$arch.deb"; exit 1; }
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || say "Architecture: $(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
for lib in libc6 libstdc++6 libncursesw6 libsdl2-2.0-0 libpng16-16 zlib1g libchafa0; do
    grep -qxF "$lib" <<<"$names" || say "Depends lacks $lib: [$depends]"
done

mkdir "$work/root" "$work/elsewhere"
dpkg-deb -x "$deb" "$work/root" || { echo "FAIL unpack"; exit 1; }
for f in usr/bin/tovra_semaforos usr/bin/tovra_buzones usr/share/doc/tovra/README.md \
    usr/share/tovra/mesa.pcx usr/share/tovra/filo1.pcx usr/share/tovra/bsemaf.pcx usr/share/tovra/bbuzon.pcx; do
    [ -s "$work/root/$f" ] || say "missing $f"
done
for prog in tovra_semaforos tovra_buzones; do
    for option in "" -t; do
        out=$(cd "$work/elsewhere" && printf '\033' |
            TOVRA_SCREEN=headless timeout 60 "$work/root/usr/bin/$prog" $option 2>&1)
        status=$?
        [ $status -eq 0 ] && [ -z "$out" ] || say "$prog $option: status $status, output [$out]"
    done
done
[ $fail -eq 0 ] && echo "$(basename "$deb"): unpacked into an empty root, both programs ran from it"
exit $fail
