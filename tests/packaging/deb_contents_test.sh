#!/bin/bash
# The package's name, metadata and files, and the kiln it installs.
#   deb_contents_test.sh DEB_DIR VERSION SOURCE_DIR
set -u
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
dir=$1 version=$2 source=$3
export LC_ALL=C.UTF-8

arch=$(dpkg --print-architecture)
deb=$dir/kiln_${version}_${arch}.deb
[[ -f $deb ]] || { fail "no $deb; the directory holds: $(ls "$dir")"; finish; }

# Metadata.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == kiln ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)', not $arch"
[[ $(field Section) == devel ]] || fail "Section is '$(field Section)', not devel"
[[ $(field Priority) == optional ]] || fail "Priority is '$(field Priority)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
description=$(field Description)
[[ $(head -n 1 <<<"$description") =~ [a-z] ]] || fail "the Description has no summary line"
(($(wc -l <<<"$description") > 1)) || fail "the Description has no long description"
awk 'length > 79 { print "FAIL: Description line too long: " $0; bad = 1 } END { exit bad }' <<<"$description" >&2 ||
  fail "the Description has lines of 80 columns or more"
# Each dependency as its own line, blanks around separators normalised.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//; s/  */ /g')
for needed in 'make (>= 4.0)' 'gcc | c-compiler' binutils; do
  grep -qxF -- "$needed" <<<"$depends" || fail "Depends lacks '$needed': $(field Depends)"
done
grep -qE '^libc6( |$)' <<<"$depends" || fail "Depends names no libc6: $(field Depends)"
# Essential packages are never named without a version.
grep -qxE 'coreutils|bash|dash|sed|grep' <<<"$depends" && fail "Depends names an essential package: $(field Depends)"

# Files: everything under /usr, owned by root, with the modes a package needs.
listing=$(dpkg-deb -c "$deb")
mode_of() { awk -v path="./$1" '$6 == path { print $1 }' <<<"$listing"; }
[[ $(mode_of usr/bin/kiln) == -rwxr-xr-x ]] || fail "usr/bin/kiln is '$(mode_of usr/bin/kiln)', not -rwxr-xr-x"
for file in usr/share/man/man1/kiln.1.gz usr/share/bash-completion/completions/kiln usr/share/zsh/vendor-completions/_kiln \
  usr/share/doc/kiln/copyright usr/share/doc/kiln/changelog.gz; do
  [[ $(mode_of "$file") == -rw-r--r-- ]] || fail "$file is '$(mode_of "$file")', not -rw-r--r--"
done
awk '$2 != "root/root" { print "FAIL: not owned by root: " $0; bad = 1 } END { exit bad }' <<<"$listing" >&2 ||
  fail "files not owned by root"
awk '$6 != "./" && $6 !~ /^\.\/usr\// { print "FAIL: outside /usr: " $6; bad = 1 } END { exit bad }' \
  <<<"$listing" >&2 || fail "files outside /usr"

# Installed into a scratch root, the package holds a working kiln.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg -x "$deb" "$tmp/root" || fail "dpkg -x failed"
kiln=$tmp/root/usr/bin/kiln
[[ $(env -i "$kiln" --version) == "kiln $version" ]] || fail "the installed kiln --version prints '$(env -i "$kiln" --version)'"
[[ $(env -i "$kiln" --list-targets | wc -w) -gt 0 ]] || fail "the installed kiln lists no targets"

gzip -t "$tmp/root/usr/share/man/man1/kiln.1.gz" || fail "the man page is not a sound gzip file"
page=$tmp/kiln.1
gzip -dc "$tmp/root/usr/share/man/man1/kiln.1.gz" >"$page"
warnings=$(groff -man -ww -z -Tutf8 -rLL=78n "$page" 2>&1)
[[ -z $warnings ]] || fail "the installed man page does not render cleanly: $warnings"
grep -q '@[A-Z_]*@' "$page" && fail "the installed man page has unreplaced placeholders"
grep -qF "kiln $version" "$page" || fail "the installed man page does not carry the version $version"

cmp -s "$tmp/root/usr/share/zsh/vendor-completions/_kiln" "$source/completions/_kiln" ||
  fail "the installed zsh completion differs from completions/_kiln"

doc=$tmp/root/usr/share/doc/kiln
grep -q '^License: Expat' "$doc/copyright" || fail "the copyright file names no MIT (Expat) licence"
[[ $(gzip -dc "$doc/changelog.gz" | head -n 1) == "kiln ($version) unstable; urgency=medium" ]] ||
  fail "the changelog does not start with version $version: $(gzip -dc "$doc/changelog.gz" | head -n 1)"

completion=$tmp/root/usr/share/bash-completion/completions/kiln
cmp -s "$completion" "$source/completions/kiln.bash" || fail "the installed completion differs from completions/kiln.bash"
[[ $(bash -c '. "$1" && complete -p kiln' _ "$completion") == "complete -F _kiln kiln" ]] ||
  fail "the installed completion does not register itself for kiln"

# The kit goes in whole: its Kilnfile, README.md and src/ (products that a
# build left in the kit's own directory stay out).
kit=$tmp/root/usr/share/kiln/kit
excludes=()
for name in $("$kiln" --list-targets); do excludes+=(-x "$name"); done
differences=$(diff -r "${excludes[@]}" "$source/kit" "$kit" 2>&1) ||
  fail "the installed kit differs from kit/ in the source tree:"$'\n'"$differences"
if find "$kit" -type f ! -perm 0644 | grep .; then fail "kit files above are not mode 0644"; fi

finish
