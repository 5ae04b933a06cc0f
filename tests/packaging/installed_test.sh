#!/usr/bin/env bash
# What `cmake --install` lays out under /usr (into a staging folder, as the
# Debian package is made), checked one part at a time:
#   installed_test.sh PART BUILD_FOLDER ZORVANT_BATCH
#   installed_files  every file of the package in its place, nothing in bin
#                    but the two programs
#   manual_pages     zorvant(1) and zorvant-batch(1) read without a warning
#                    from man, and zorvant-batch(1) names every option of
#                    zorvant-batch --help
#   completion       the bash completion offers every option, the names of
#                    --set and --vary, files and project files where asked
#   metadata         the AppStream metadata and the menu entry pass their
#                    validators and agree with each other and the version
set -uo pipefail
part=$1 build=$2 batch=$3
fail() { echo "FAIL: $*"; exit 1; }
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$stage/install.log" 2>&1 ||
  { cat "$stage/install.log"; fail "cmake --install failed"; }
usr=$stage/usr

# The options zorvant-batch --help lists: "--name" and "-x" at the start of
# an option's line.
help_options() {
  "$batch" --help | sed -n 's/^  \(-[A-Za-z]\), \(--[a-z-]*\).*/\1\n\2/p; s/^  \(--[a-z-]*\).*/\1/p' | sort -u
}

case $part in
installed_files)
  expected=(
    bin/zorvant bin/zorvant-batch
    share/zorvant/def_1.bmp share/zorvant/def_2.bmp share/zorvant/texture/earth.bmp
    share/zorvant/Projects/Sun-Earth.txt share/zorvant/Projects/Earth-Moon.txt
    share/applications/zorvant.desktop
    share/icons/hicolor/16x16/apps/zorvant.png share/icons/hicolor/48x48/apps/zorvant.png
    share/icons/hicolor/256x256/apps/zorvant.png share/icons/hicolor/scalable/apps/zorvant.svg
    share/metainfo/org.zorvant.zorvant.metainfo.xml
    share/man/man1/zorvant.1.gz share/man/man1/zorvant-batch.1.gz
    share/bash-completion/completions/zorvant-batch
    share/doc/zorvant/copyright share/doc/zorvant/changelog.gz
  )
  for f in "${expected[@]}"; do [ -f "$usr/$f" ] || fail "missing /usr/$f"; done
  [ "$(ls "$usr/bin" | tr '\n' ' ')" = "zorvant zorvant-batch " ] || fail "/usr/bin holds: $(ls "$usr/bin")"
  # Every example and texture of the build is installed.
  for f in "$build"/bin/Projects/* "$build"/bin/texture/*; do
    rel=${f#"$build"/bin/}
    [ -f "$usr/share/zorvant/$rel" ] || fail "/usr/share/zorvant/$rel is not installed"
  done
  # Compressed as Debian wants: gzip -9 without a name or time stamp.
  for f in share/man/man1/zorvant.1.gz share/man/man1/zorvant-batch.1.gz share/doc/zorvant/changelog.gz; do
    gzip -t "$usr/$f" || fail "/usr/$f is no gzip file"
    [ "$(od -An -tx1 -j4 -N4 "$usr/$f" | tr -d ' ')" = 00000000 ] || fail "/usr/$f keeps a time stamp"
    [ $(( $(od -An -tu1 -j3 -N1 "$usr/$f") & 8 )) = 0 ] || fail "/usr/$f keeps a file name"
  done
  # The changelog is one Debian changelog entry for this version.
  version=$("$batch" --version | awk '{print $2}')
  zcat "$usr/share/doc/zorvant/changelog.gz" | head -1 | grep -qx "zorvant ($version) unstable; urgency=medium" ||
    fail "changelog's first line: $(zcat "$usr/share/doc/zorvant/changelog.gz" | head -1)"
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$usr/share/doc/zorvant/copyright" ||
    fail "the copyright file is not in Debian's machine-readable form"
  ;;
manual_pages)
  for page in zorvant zorvant-batch; do
    f=$usr/share/man/man1/$page.1.gz
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$f" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $page(1): $warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$f" 2>/dev/null | col -b)
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
      grep -qx "$section" <<<"$text" || fail "$page(1) has no section $section"
    done
    grep -q "@ZV_" <<<"$text" && fail "$page(1) holds an unfilled @ZV_...@"
  done
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$usr/share/man/man1/zorvant-batch.1.gz" 2>/dev/null | col -b)
  options=$(help_options)
  [ "$(wc -l <<<"$options")" -ge 10 ] || fail "read too few options from --help: $options"
  for o in $options; do
    grep -qE -- "(^|[ ,])$o([ ,=]|$)" <<<"$text" || fail "zorvant-batch(1) does not name $o"
  done
  # And every exit status that --help lists.
  for code in $("$batch" --help | sed -n '/^Exit status:/,$ s/^  \([0-9][0-9]*\) .*/\1/p'); do
    sed -n '/^EXIT STATUS/,/^EXAMPLES/p' <<<"$text" | grep -qE "^ +$code( |$)" || fail "zorvant-batch(1) has no exit status $code"
  done
  ;;
completion)
  script=$usr/share/bash-completion/completions/zorvant-batch
  files=$stage/files
  mkdir -p "$files/projects"
  touch "$files/projects/Sun-Earth.txt" "$files/projects/old.TXT" "$files/projects/notes.md" "$files/out.csv" \
    "$files/projects/run.zva"
  # COMPREPLY, sorted, for the words typed (the last one is being completed).
  complete_words() {
    (cd "$files" && bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zorvant_batch
                             printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$script" "$@" 2>/dev/null)
  }
  offered=$(complete_words zorvant-batch -)
  for o in $(help_options); do grep -qx -- "$o" <<<"$offered" || fail "completion does not offer $o"; done
  # words typed | expected completions (one line each, sorted)
  cases=(
    "zorvant-batch --v|--vary
--version"
    "zorvant-batch p.txt --set V|VX1=
VX2=
VY1=
VY2=
VZ1=
VZ2="
    "zorvant-batch p.txt --vary d|dt="
    "zorvant-batch p.txt --vary R|RO1=
RO2="
    "zorvant-batch projects/|projects/Sun-Earth.txt
projects/old.TXT"
    "zorvant-batch p.txt --csv o|out.csv"
    "zorvant-batch p.txt --summary projects/n|projects/notes.md"
    "zorvant-batch p.txt --study |dt="
    "zorvant-batch p.txt --burn |at=apoapsis,
at=ascending,
at=descending,
at=now,
at=periapsis,"
    "zorvant-batch --from-archive projects/|projects/run.zva"
    "zorvant-batch p.txt --archive o|out.csv"
    "zorvant-batch p.txt --steps |"
    "zorvant-batch p.txt --jobs 1|"
  )
  for c in "${cases[@]}"; do
    words=${c%%|*} expected=${c#*|}
    # shellcheck disable=SC2086
    read -r -a w <<<"$words"
    [[ $words == *" " ]] && w+=("")
    got=$(complete_words "${w[@]}")
    [ "$got" = "$expected" ] || fail "completing \"$words\": got [$got], expected [$expected]"
  done
  ;;
metadata)
  metainfo=$usr/share/metainfo/org.zorvant.zorvant.metainfo.xml
  out=$(appstreamcli validate --no-net --pedantic --explain "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
  grep -qE '^[EWIP]:' <<<"$out" && fail "appstreamcli validate has remarks: $out"
  version=$("$batch" --version | awk '{print $2}')
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata's release is not $version"
  grep -q '<launchable type="desktop-id">zorvant.desktop</launchable>' "$metainfo" || fail "no launchable zorvant.desktop"
  for b in zorvant zorvant-batch; do
    grep -q "<binary>$b</binary>" "$metainfo" || fail "the metadata does not provide $b"
    [ -x "$usr/bin/$b" ] || fail "the metadata provides $b, which is not installed"
  done
  out=$(desktop-file-validate "$usr/share/applications/zorvant.desktop" 2>&1) || fail "desktop-file-validate: $out"
  # Its hints are advice (Education and Science both name a menu, so the
  # entry may show in both, which it is meant to); errors and warnings fail.
  out=$(grep -v ': hint: ' <<<"$out")
  [ -z "$out" ] || fail "desktop-file-validate has remarks: $out"
  ;;
*) fail "unknown part $part" ;;
esac
echo ok
