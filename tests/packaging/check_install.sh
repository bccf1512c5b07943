#!/usr/bin/env bash
# The desktop entry and metainfo validate, and an install into a fresh prefix
# puts every file where desktops look for it.
set -euo pipefail
build=$1 source=$2
id=org.quillmark.Quillmark
# As installed: with their translations merged in.
desktop-file-validate "$build/$id.desktop"
appstreamcli validate --no-net "$build/$id.metainfo.xml"
grep -qx 'StartupWMClass=quillmark' "$build/$id.desktop"
grep -qx 'Exec=quillmark %f' "$build/$id.desktop"
grep -qx 'MimeType=inode/directory;' "$build/$id.desktop"
grep -qx 'GenericName\[de\]=.*' "$build/$id.desktop"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/quillmark \
         share/applications/$id.desktop \
         share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg \
         share/icons/hicolor/symbolic/apps/$id-symbolic.svg \
         share/man/man1/quillmark.1 \
         share/locale/de/LC_MESSAGES/quillmark.mo; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
[ -x "$prefix/bin/quillmark" ] || { echo "bin/quillmark is not executable" >&2; exit 1; }

# The program alone, as scripts/run builds it, brings its catalogues along.
fresh="$prefix/fresh-build"
cmake -S "$source" -B "$fresh" -DQUILLMARK_TESTS=OFF >/dev/null
plan=$(make -n -C "$fresh" quillmark 2>/dev/null || true)  # a dry run stops where it would need a built file
grep -q 'msgfmt.*locale/de/LC_MESSAGES/quillmark.mo' <<<"$plan" ||
  { echo "building the program alone makes no German catalogue" >&2; exit 1; }
echo "packaging data: 1 passed, 0 failed"
