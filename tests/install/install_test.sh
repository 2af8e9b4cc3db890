#!/usr/bin/env bash
# What an installation gives a system: the desktop entry, AppStream data and file types pass
# their validators and name types the system knows; `cmake --install` into a fresh prefix
# gives programs that run, man pages that render, the manual where the app looks, completion
# that completes; the .deb holds the same files, depends on library packages only, and
# lintian finds no error. A missing tool skips its checks with a message (CI has them all).
# Usage: install_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
skipped=()
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
have() {
  command -v "$1" >/dev/null && return 0
  if [[ "${CI:-}" == true ]]; then fail "$1 is not installed (scripts/install-deps.sh test)"
  else skipped+=("$1"); echo "SKIP: $1 is not installed (scripts/install-deps.sh test)"; fi
  return 1
}

data=$source_dir/data
desktop=$data/voluminar.desktop
mime_xml=$data/voluminar-mime.xml
system_mime=/usr/share/mime/packages/freedesktop.org.xml

# --- the desktop entry, AppStream data and file types -------------------------------------
if have desktop-file-validate; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
fi
if have appstreamcli; then
  appstreamcli validate --no-net "$data/io.voluminar.Voluminar.metainfo.xml" || fail "appstreamcli validate"
fi
if have xmllint; then
  xmllint --noout "$mime_xml" || fail "xmllint: $mime_xml"
fi
# Every type the entry and the AppStream data name is the system's or ours (a misspelt one
# would leave files unassociated), and ours are only types the system lacks.
if [[ -f $system_mime ]]; then
  known() { grep -qE "(mime-type|alias) type=\"$1\"" "$system_mime" "$mime_xml"; }
  types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n'
          sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' "$data/io.voluminar.Voluminar.metainfo.xml")
  for type in $types; do known "$type" || fail "unknown file type $type"; done
  for type in $(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime_xml"); do
    grep -q "mime-type type=\"$type\"" "$system_mime" && fail "$type is the system's already"
  done
else
  skipped+=(shared-mime-info); echo "SKIP: $system_mime is missing"
fi
if have update-mime-database; then
  mkdir -p "$work/mime/packages"
  cp "$mime_xml" "$work/mime/packages/"
  update-mime-database "$work/mime" >"$work/mime.log" 2>&1 ||
    { cat "$work/mime.log"; fail "update-mime-database refuses $mime_xml"; }
  grep -qx 'application/x-nrg:\*\.nrg' <(cut -d: -f2- "$work/mime/globs2" 2>/dev/null) ||
    fail ".nrg is not application/x-nrg after update-mime-database"
fi

# --- cmake --install into a fresh prefix ----------------------------------------------------
prefix=$work/prefix
if cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
  expected=(
    bin/voluminar bin/voluminar-cli
    share/applications/voluminar.desktop
    share/metainfo/io.voluminar.Voluminar.metainfo.xml
    share/mime/packages/voluminar.xml
    share/icons/hicolor/scalable/apps/voluminar.svg
    share/icons/hicolor/16x16/apps/voluminar.png share/icons/hicolor/256x256/apps/voluminar.png
    share/man/man1/voluminar.1.gz share/man/man1/voluminar-cli.1.gz
    share/bash-completion/completions/voluminar-cli
    share/doc/voluminar/copyright share/doc/voluminar/changelog.gz
  )
  for file in "${expected[@]}"; do [[ -f $prefix/$file ]] || fail "cmake --install did not give $file"; done
  aspi=$(find "$prefix" -name libvoluminar-aspi.so)
  [[ -n $aspi ]] || fail "cmake --install did not give libvoluminar-aspi.so"
  # The app looks for the manual relative to its own folder (src/ui/help_manual.cpp).
  [[ -f $prefix/bin/../share/voluminar/help/index.html ]] || fail "the manual is not where Help looks"
  # Every page, picture and style sheet the installed manual links to is installed with it.
  while IFS= read -r page; do
    for link in $(grep -o '\(href\|src\)="[^"]*"' "$page" | sed 's/^[a-z]*="//; s/"$//; s/#.*//' | grep -v ':'); do
      [[ -e $(dirname "$page")/$link ]] || fail "${page#"$prefix"/} links to $link, which is not installed"
    done
  done < <(find "$prefix/share/voluminar/help" -name '*.html')

  cli=$prefix/bin/voluminar-cli
  version=$("$cli" --version) || fail "installed voluminar-cli --version"
  [[ $version == "voluminar-cli "[0-9]* ]] || fail "voluminar-cli --version said '$version'"
  # The installed programs find their libraries without a path into the build tree.
  if have readelf; then
    for program in "$prefix/bin/voluminar" "$cli" $aspi; do
      readelf -d "$program" | grep -E 'RPATH|RUNPATH' && fail "$program carries a library path"
    done
  fi
  # The installed ASPI manager loads and answers (no emulated drive: an empty list).
  if [[ -n $aspi ]]; then
    VOLUMINAR_EMULATED= "$cli" devices --aspi "$aspi" >/dev/null 2>"$work/aspi.err" ||
      fail "voluminar-cli devices --aspi $aspi: $(cat "$work/aspi.err")"
  fi

  if have man; then
    for page in voluminar voluminar-cli; do
      file=$prefix/share/man/man1/$page.1.gz
      text=$(MANWIDTH=80 man --warnings -l "$file" 2>"$work/man.err")
      [[ -s $work/man.err ]] && fail "man -l $page: $(cat "$work/man.err")"
      grep -q "^NAME" <<<"$text" || fail "man -l $page shows no NAME section"
    done
    # The CLI's page holds every command's usage line.
    text=$(MANWIDTH=200 man -l "$prefix/share/man/man1/voluminar-cli.1.gz" 2>/dev/null)
    for command in make audio info ls extract convert "medium create" devices disc backup capture-boot burn erase speed; do
      grep -q "voluminar-cli $command \[OPTIONS\]" <<<"$text" || fail "voluminar-cli(1) lacks the usage of $command"
    done
  fi

  # Completion: words the shell would offer, with a table of what was typed and what must come.
  cat >"$work/complete.sh" <<'SCRIPT'
source "$1"; shift
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _voluminar_cli; printf '%s\n' "${COMPREPLY[@]}"
SCRIPT
  mkdir -p "$work/cwd/discs" && touch "$work/cwd/disc.iso"
  offered() {  # typed-words...
    (cd "$work/cwd" && bash "$work/complete.sh" "$prefix/share/bash-completion/completions/voluminar-cli" voluminar-cli "$@")
  }
  completes() {  # expected-word typed-words...
    local want=$1; shift
    grep -qx -- "$want" <<<"$(offered "$@")" || fail "completion of '$*' does not offer $want"
  }
  completes make m
  completes medium me
  completes create medium c
  completes --volume-id make --vol
  completes --verify burn /dev/sr0 --ve
  completes --type medium create --t
  completes cd-rw medium create --type cd-
  completes 2 make --iso-level ""
  completes discs extract disc.iso -C d
  completes disc.iso info d
  if grep -qx disc.iso <<<"$(offered extract -C d)"; then
    fail "completion offers a file after -C, which takes a folder"
  fi
else
  cat "$work/install.log"
  fail "cmake --install $build_dir"
fi

# --- the .deb -------------------------------------------------------------------------------
if have dpkg-deb && have dpkg-shlibdeps; then
  if cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1; then
    deb=$(ls "$work"/package/voluminar_*.deb 2>/dev/null | head -n 1)
    if [[ -z $deb ]]; then
      fail "cpack made no voluminar_*.deb"
    else
      contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
      for file in ./usr/bin/voluminar ./usr/bin/voluminar-cli ./usr/share/applications/voluminar.desktop \
                  ./usr/share/voluminar/help/index.html ./usr/share/man/man1/voluminar-cli.1.gz \
                  ./usr/share/doc/voluminar/copyright ./usr/share/bash-completion/completions/voluminar-cli; do
        grep -qx -- "$file" <<<"$contents" || fail "the .deb lacks $file"
      done
      grep -q '/libvoluminar-aspi\.so$' <<<"$contents" || fail "the .deb lacks libvoluminar-aspi.so"
      depends=$(dpkg-deb -f "$deb" Depends)
      for library in libc6 libqt6widgets6 libstdc++6; do
        grep -q "\b$library\b" <<<"$depends" || fail "the .deb does not depend on $library: $depends"
      done
      # Whole package names: the app itself needs libsoxr0, no test tool.
      for tool in 'libgtest[^,]*' 'libgmock[^,]*' xorriso genisoimage 'qemu[^,]*' sox lame 'clang[^,]*' 'libbenchmark[^,]*' xvfb; do
        grep -qiE "(^|, )$tool( |,|$)" <<<"$depends" && fail "the .deb depends on a test tool ($tool): $depends"
      done
      grep -q "^ Section: " <<<"$(dpkg-deb -I "$deb")" || fail "the .deb has no section"
      if have file; then
        dpkg-deb -x "$deb" "$work/unpacked"
        for program in "$work/unpacked/usr/bin/voluminar" "$work/unpacked/usr/bin/voluminar-cli"; do
          grep -q ', stripped' <<<"$(file "$program")" || fail "$program in the .deb is not stripped"
        done
      fi
      if have lintian; then
        lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
          { cat "$work/lintian.log"; fail "lintian finds errors in the .deb"; }
        grep '^W:' "$work/lintian.log"
      fi
    fi
  else
    cat "$work/cpack.log"
    fail "cpack -G DEB"
  fi
fi

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
if ((${#skipped[@]} > 0)); then
  echo "Skipped the checks needing: ${skipped[*]}"
  exit 77
fi
echo "All install checks passed"
