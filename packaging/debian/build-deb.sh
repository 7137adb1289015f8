#!/usr/bin/env bash
# The Debian package of both programs, made with dpkg-deb from a staged tree
# (make dist runs it):
#
#   packaging/debian/build-deb.sh BUILD_DIR OUT_DIR
#
# BUILD_DIR is a Linux build with kavinta23 and kavinta20a built; the package
# goes to OUT_DIR/kavinta_VERSION_ARCH.deb, VERSION being the latest entry of
# packaging/debian/changelog (the project's version and a Debian revision).
# It holds the stripped programs in /usr/bin, their manual pages gzipped in
# /usr/share/man/man1, copyright and changelog.Debian.gz in
# /usr/share/doc/kavinta, the example files (the sample text, the ready
# Ottoman alphabet, the sample kavinta.ini) in /usr/share/doc/kavinta/examples,
# and the package's lintian overrides (each with its reason). Needs dpkg-dev
# (dpkg-parsechangelog and dpkg-shlibdeps, which names the libraries the
# programs need in Depends).
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUT_DIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

for tool in dpkg-parsechangelog dpkg-shlibdeps dpkg-deb; do
  command -v "$tool" >/dev/null ||
    { echo "$0: $tool is missing (Debian: apt-get install dpkg-dev)" >&2; exit 1; }
done

version=$(dpkg-parsechangelog -l "$here/changelog" -S Version)
project_version=$(sed -n 's/^project(kavinta VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
if [ "${version%-*}" != "$project_version" ]; then
  echo "$0: packaging/debian/changelog's latest entry is $version," \
    "the project is $project_version: add an entry for it" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
# Every file in the package carries the time of the changelog entry.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$here/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH

work=$build/deb
root=$work/debian/kavinta
rm -rf "$work"
mkdir -p "$root"
umask 022

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
# Stripped as dh_strip strips programs: the symbols and the compiler's notes.
strip --remove-section=.comment --remove-section=.note "$root"/usr/bin/*
gzip -n -9 "$root"/usr/share/man/man1/*.1
doc=$root/usr/share/doc/kavinta
mkdir -p "$doc"
cp "$here/copyright" "$doc/copyright"
gzip -n -9 -c "$here/changelog" >"$doc/changelog.Debian.gz"
# As the zip has them, byte for byte: small, so not compressed.
mkdir -p "$doc/examples"
cp "$source_dir/examples/ornek.txt" "$source_dir/examples/osmanlica-alfabe.txt" \
  "$source_dir/examples/kavinta.ini" "$doc/examples/"
mkdir -p "$root/usr/share/lintian/overrides"
cp "$here/lintian-overrides" "$root/usr/share/lintian/overrides/kavinta"
# Whatever the umask or the install rules gave them.
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root"/usr/bin/*

# dpkg-shlibdeps reads debian/control from the folder it runs in; an empty
# one serves.
mkdir -p "$work/debian"
: >"$work/debian/control"
depends=$(cd "$work" &&
  dpkg-shlibdeps -O debian/kavinta/usr/bin/kavinta23 debian/kavinta/usr/bin/kavinta20a |
  sed -n 's/^shlibs:Depends=//p')
if [ -z "$depends" ]; then
  echo "$0: dpkg-shlibdeps named no library" >&2
  exit 1
fi

mkdir -p "$root/DEBIAN"
installed_size=$(du -s -k "$root/usr" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" \
  -e "s/@INSTALLED_SIZE@/$installed_size/" -e "s/@DEPENDS@/$depends/" \
  "$here/control" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) \
  >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

mkdir -p "$out"
deb=$out/kavinta_${version}_${arch}.deb
dpkg-deb --build --root-owner-group -Zxz "$root" "$deb" >/dev/null
echo "$deb"
