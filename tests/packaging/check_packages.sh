#!/usr/bin/env bash
# Checks the release packages `make dist` leaves in dist/ (.ci/run runs it
# after make dist):
#   - the .deb passes lintian with no error and no warning, and holds the
#     example files in /usr/share/doc/kavinta/examples as examples/ has them;
#   - the zip holds exactly one folder, kavinta-VERSION/, with both programs,
#     the sample text, the ready Ottoman alphabet, the sample kavinta.ini,
#     BENIOKU.txt and LICENSE.txt, the example files as examples/ has them;
#   - each .exe in it imports only DLLs that ship with Windows, none of
#     MinGW's runtime (libstdc++-6.dll, libgcc_s_seh-1.dll,
#     libwinpthread-1.dll), which a Windows user would not have.
# Usage: tests/packaging/check_packages.sh [DIST_DIR]   (dist by default)
# Needs lintian, unzip and x86_64-w64-mingw32-objdump
# (Debian: binutils-mingw-w64-x86-64).
set -euo pipefail
cd "$(dirname "$0")/../.."
dist=${1:-dist}

version=$(sed -n 's/^project(kavinta VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# The example files both packages ship, each the same bytes as in examples/.
examples=(ornek.txt osmanlica-alfabe.txt kavinta.ini)
# Where the packages are unpacked.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The Debian package: one for this version.
debs=("$dist"/kavinta_"$version"-*_amd64.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "expected one $dist/kavinta_$version-*_amd64.deb, found: ${debs[*]}"
else
  echo "== lintian ${debs[0]}"
  lintian --fail-on error,warning --display-info "${debs[0]}" ||
    fail "lintian reports errors or warnings on ${debs[0]}"
  dpkg-deb -x "${debs[0]}" "$scratch/deb"
  for file in "${examples[@]}"; do
    cmp -s "examples/$file" "$scratch/deb/usr/share/doc/kavinta/examples/$file" ||
      fail "${debs[0]}: /usr/share/doc/kavinta/examples/$file is missing or differs from examples/$file"
  done
fi

# The zip: exactly these entries, in one folder, the example files as
# examples/ has them.
folder=kavinta-$version
zip=$dist/$folder-windows-x64.zip
expected=$(printf '%s\n' "$folder/" "$folder/"{kavinta23.exe,kavinta20a.exe,BENIOKU.txt,LICENSE.txt} \
  "${examples[@]/#/$folder/}" | LC_ALL=C sort)
if [ ! -f "$zip" ]; then
  fail "no $zip"
else
  echo "== contents of $zip"
  listed=$(unzip -Z1 "$zip" | LC_ALL=C sort)
  echo "$listed"
  [ "$listed" = "$expected" ] ||
    fail "$zip holds other entries than expected:"$'\n'"$(diff <(echo "$expected") <(echo "$listed"))"
  unzip -q "$zip" -d "$scratch/zip"
  for file in "${examples[@]}"; do
    [ ! -e "$scratch/zip/$folder/$file" ] || cmp -s "examples/$file" "$scratch/zip/$folder/$file" ||
      fail "$zip: $folder/$file differs from examples/$file"
  done
fi

# The DLLs each program imports. Only DLLs of Windows itself may appear; the
# list holds those the programs import and a few more of the system's own.
system_dll='^(kernel32|user32|advapi32|gdi32|shell32|ole32|oleaut32|ntdll|bcrypt|ws2_32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
for exe in kavinta23.exe kavinta20a.exe; do
  path=$scratch/zip/$folder/$exe
  [ -f "$path" ] || continue
  dlls=$(x86_64-w64-mingw32-objdump -p "$path" | sed -n 's/^[[:space:]]*DLL Name: //p')
  echo "== $exe imports: $(echo $dlls)"
  [ -n "$dlls" ] || fail "$exe: objdump lists no imported DLL"
  for dll in $dlls; do
    echo "$dll" | grep -qiE "$system_dll" || fail "$exe imports $dll, which Windows does not ship"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "packages of $version: all checks passed"
