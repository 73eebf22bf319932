#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a staging folder with prefix /usr, as a package
# does, and checks that the staged programs find their own files there.
# Usage: install_test.sh BUILD_DIR LIBDIR
set -u
build=$1 libdir=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
usr=$stage/usr

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
gui=0
[ -e "$usr/bin/tessara" ] && gui=1

# Layout: libBrennic private beside the plug-ins, no development link, nothing
# written into bin/ but the programs.
for f in bin/tessara-cli bin/tessara-dask "$libdir/tessara/libBrennic.so.1" "$libdir/tessara/plugins/bmp.spi" \
         share/tessara/exif_inf.pdt share/man/man1/tessara-cli.1.gz share/doc/tessara/copyright; do
  [ -e "$usr/$f" ] || fail "missing $f"
done
if [ $gui = 1 ]; then
  for f in share/tessara/sys_delete.jpg share/tessara/manual.html share/man/man1/tessara.1.gz \
           share/applications/tessara.desktop share/mime/packages/tessara.xml \
           share/icons/hicolor/scalable/apps/tessara.svg share/icons/hicolor/48x48/apps/tessara.png \
           share/icons/hicolor/256x256/apps/tessara.png; do
    [ -e "$usr/$f" ] || fail "missing $f"
  done
fi
dev=$(find "$stage" -name 'libBrennic.so' -o -name '*.h' -o -name '*.pc')
[ -z "$dev" ] || fail "development files installed: $dev"
extra=$(ls "$usr/bin" | grep -vx -e tessara -e tessara-cli -e tessara-dask)
[ -z "$extra" ] || fail "unexpected files in bin/: $extra"
for p in "$usr"/bin/*; do
  [ -e "$usr/share/man/man1/$(basename "$p").1.gz" ] || fail "$(basename "$p") has no man page"
done

# The programs load libBrennic from the install, through a RUNPATH relative to
# themselves; the Dask driver is a script that runs the tessara-cli beside it.
for p in "$usr"/bin/*; do
  if [ "$(basename "$p")" = tessara-dask ]; then
    [ -x "$p" ] && "$p" --help | grep -q '^Usage: tessara-dask compare' || fail "tessara-dask --help"
    continue
  fi
  runpath=$(readelf -d "$p" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  case "$runpath" in
    '$ORIGIN/'*) ;;
    *) fail "$(basename "$p"): RUNPATH '$runpath' is not relative to the program" ;;
  esac
  [[ $(ldd "$p") == *"libBrennic.so.1 => $usr/"* ]] || fail "$(basename "$p") does not load the installed libBrennic"
done

# The installed CLI decodes a PNG through the installed plug-ins, with no user plug-ins.
export XDG_DATA_HOME=$stage/home/data XDG_CONFIG_HOME=$stage/home/config XDG_CACHE_HOME=$stage/home/cache
export XDG_STATE_HOME=$stage/home/state HOME=$stage/home
mkdir -p "$HOME" "$stage/pics"
png=$usr/share/icons/hicolor/256x256/apps/tessara.png
if [ -e "$png" ]; then
  cp "$png" "$stage/pics/a.png" && cp "$png" "$stage/pics/b.png"
  out=$(cd "$stage" && "$usr/bin/tessara-cli" compare --filter all pics)
  grep -qP '^pics/a\.png\tpics/b\.png\t10000$' <<<"$out" ||
    fail "the installed tessara-cli compared no PNG pair: '$out'"
else
  echo "no PNG to compare (built without the window): plug-in check skipped"
fi
version=$("$usr/bin/tessara-cli" --version | sed -n 's/^tessara-cli \([0-9][0-9.]*\)$/\1/p')
# A native Debian package's changelog, at the program's version.
zcat "$usr/share/doc/tessara/changelog.gz" 2>/dev/null | sed -n 1p | grep -q "^tessara ($version) " ||
  fail "share/doc/tessara/changelog.gz does not start at version $version"
[ -n "$version" ] || fail "tessara-cli --version"
if [ $gui = 1 ]; then
  v=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/tessara" --version) ||
    fail "tessara --version without a display"
  [ "$v" = "tessara $version" ] ||
    fail "tessara --version says '$v'"
  [ "$(ls -A "$usr/bin" | wc -l)" = 3 ] || fail "running the programs wrote into bin/"
fi

# The desktop files, by their validators when they are there.
if [ $gui = 1 ]; then
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$usr/share/applications/tessara.desktop" || fail "desktop-file-validate"
    grep -q '^MimeType=application/x-pictavo-database;$' "$usr/share/applications/tessara.desktop" ||
      fail "the desktop file claims types other than the database's"
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$usr"/share/metainfo/*.metainfo.xml >/dev/null || fail "appstreamcli validate"
    grep -q "<release version=\"$version\"" "$usr"/share/metainfo/*.metainfo.xml ||
      fail "the AppStream release is not $version"
  fi
  if command -v update-mime-database >/dev/null; then
    update-mime-database "$usr/share/mime" >/dev/null 2>&1 || fail "update-mime-database"
    grep -qx 'application/x-pictavo-database:\*\.pxd' "$usr/share/mime/globs" || fail "no *.pxd glob"
  fi
fi
if command -v man >/dev/null; then
  for page in "$usr"/share/man/man1/*.1.gz; do
    MANWIDTH=80 man -l "$page" 2>&1 >/dev/null | grep . && fail "man -l $(basename "$page") warns"
  done
fi

# dpkg-shlibdeps sees only ELF files: a package holding a script must depend on
# its interpreter itself.
cpack_config=$build/CPackConfig.cmake
for component in tessara tessara-cli; do
  grep -q "^set(CPACK_DEBIAN_${component^^}_PACKAGE_NAME " "$cpack_config" || continue
  depends=$(sed -n "s/^set(CPACK_DEBIAN_${component^^}_PACKAGE_DEPENDS \"\(.*\)\")$/\1/p" "$cpack_config")
  for p in "$usr"/bin/*; do
    interpreter=$(head -c 64 "$p" | sed -n '1s|^#! *\(/usr\)\{0,1\}/bin/\([^ ]*\).*|\2|p')
    [ -n "$interpreter" ] || continue
    [ "$interpreter" = sh ] || [ "$interpreter" = bash ] && continue
    [[ ", $depends," == *", $interpreter"[\ ,]* ]] ||
      fail "package $component: $(basename "$p") runs on $interpreter, not in Depends '$depends'"
  done
done

[ $failures = 0 ] && echo "install layout OK"
exit $((failures > 0))
