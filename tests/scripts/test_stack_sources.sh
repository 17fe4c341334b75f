#!/bin/bash
# Where the cross stack's recipe takes its sources, up to the first compile: each library from
# Debian's source archive, its files missing there taken from the third-party folder, and
# SDL_image, SDL_ttf and sdl12-compat from their upstream releases there (checked against
# SHA256SUMS) when Debian's files are in neither place; a library in neither place stops the
# stack with the missing files and the two places named. Debian's archive is a stand-in apt-get
# on PATH (nothing is fetched), the third-party folder a fixture.
#   test_stack_sources.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
# ARCHIVE=dsc serves each package's .dsc and none of the files it names (as the archive reached
# from some machines does for SDL_image, SDL_ttf and sdl12-compat); ARCHIVE=none answers nothing.
cat >"$scratch/bin/apt-get" <<'EOF'
#!/bin/sh
[ "$ARCHIVE" = none ] && { echo "E: could not reach the archive" >&2; exit 100; }
while [ $# -gt 0 ] && [ "$1" != source ] && [ "$1" != update ]; do shift; done
[ "$1" = update ] && exit 0
for package in "$@"; do
    case "$package" in -*) continue ;; esac
    name=${package%%=*} version=${package#*=}
    version=${version#*:}
    printf 'Format: 3.0 (quilt)\nSource: %s\nFiles:\n 0 1 %s_%s.orig.tar.gz\n 0 1 %s_%s.debian.tar.xz\n' \
        "$name" "$name" "${version%-*}" "$name" "$version" >"${name}_$version.dsc"
    echo "Err: $name $version (tar) 404 Not Found" >&2
done
exit 100
EOF
chmod +x "$scratch/bin/apt-get"

# third_party DIR FILE...: a third-party folder with made-up upstream releases and their SHA256SUMS.
third_party() {
    local dir=$scratch/$1 file
    shift
    mkdir -p "$dir/made/top"
    echo made-up >"$dir/made/top/README"
    for file in "$@"; do
        tar -czf "$dir/$file" -C "$dir/made" top
        (cd "$dir" && sha256sum "$file" >>SHA256SUMS)
    done
}
third_party empty
third_party upstream SDL_image-1.2.13.tar.gz SDL_ttf-2.0.11.1.tar.gz sdl12-compat-1.2.60.tar.gz
third_party changed SDL_image-1.2.13.tar.gz
echo changed >>"$scratch/changed/SDL_image-1.2.13.tar.gz"
# Debian's own files for zlib, which the archive's .dsc then checks.
third_party debian
touch "$scratch/debian/zlib_1.2.13.dfsg.orig.tar.gz" "$scratch/debian/zlib_1.2.13.dfsg-1.debian.tar.xz"

# archive | third-party folder | target | what the message says | what it does not (apt-get's
# own lines name every package)
cases=(
    "dsc|empty|arm|sdl-image1.2_1.2.12.orig.tar.gz sdl-image1.2_1.2.12-13.debian.tar.xz (or the upstream release SDL_image-1.2.13.tar.gz)|sdl12-compat="
    "dsc|empty|web|sdl12-compat=1.2.60-1: sdl12-compat_1.2.60.orig.tar.gz sdl12-compat_1.2.60-1.debian.tar.xz (or the upstream release sdl12-compat-1.2.60.tar.gz)|libsdl1.2="
    "dsc|empty|windows|zlib=1:1.2.13.dfsg-1: zlib_1.2.13.dfsg.orig.tar.gz zlib_1.2.13.dfsg-1.debian.tar.xz|googletest="
    "none|empty|arm|googletest=1.12.1-0.2: googletest_1.12.1-0.2.dsc|libsdl2="
    "dsc|upstream|web|zlib=1:1.2.13.dfsg-1|SDL_image-"
    "dsc|upstream|arm|libsdl1.2=1.2.15+dfsg2-8|sdl-ttf2.0="
    "dsc|debian|arm|libpng1.6=1.6.39-2+deb12u5|zlib="
    "dsc|changed|arm|SDL_image-1.2.13.tar.gz does not match its line in $scratch/changed/SHA256SUMS|building into"
)
failed=0
for case in "${cases[@]}"; do
    IFS='|' read -r archive folder target said unsaid <<<"$case"
    rm -rf "$scratch/cache"
    ARCHIVE=$archive PATH="$scratch/bin:$PATH" CORVANTH_CACHE=$scratch/cache \
        CORVANTH_THIRD_PARTY=$scratch/$folder timeout 120 bash "$source/scripts/cross/build-stack" \
        "$target" >"$scratch/out" 2>"$scratch/err" </dev/null
    status=$?
    problem=""
    if [ "$status" -ne 1 ]; then
        problem="exit status $status"
    elif ! grep -qF -- "$said" "$scratch/err"; then
        problem="no '$said'"
    elif grep -qF -- "$unsaid" "$scratch/err"; then
        problem="'$unsaid' named"
    elif [ "$folder" != changed ] && ! grep -qF "Debian's source archive (http://deb.debian.org/debian bookworm) nor the third-party folder $scratch/$folder (CORVANTH_THIRD_PARTY)" "$scratch/err"; then
        problem="the two places not named"
    elif grep -q "building into" "$scratch/err" || [ -s "$scratch/out" ]; then
        problem="the stack was built"
    fi
    if [ -n "$problem" ]; then
        echo "FAIL: $target, archive $archive, third-party folder $folder: $problem; its output:"
        cat "$scratch/out" "$scratch/err"
        failed=$((failed + 1))
    else
        echo "ok: $target, archive $archive, third-party folder $folder"
    fi
done
echo "$((${#cases[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
