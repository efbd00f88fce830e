#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs into a scratch root and checks what lands where.
cmake=$1
build=$2
root=$(mktemp -d) || exit 1
trap 'rm -rf "$root"' EXIT
DESTDIR=$root "$cmake" --install "$build" --prefix /usr >/dev/null || exit 1
fail=0
for file in usr/bin/escprint usr/bin/escprint-printer usr/share/man/man1/escprint.1.gz \
    usr/share/man/man1/escprint-printer.1.gz lib/systemd/system/escprint-printer.service \
    usr/share/doc/escprint/README.md usr/share/doc/escprint/docs/printers.md \
    usr/share/doc/escprint/docs/letter-preview.png usr/share/doc/escprint/copyright \
    usr/share/doc/escprint/changelog.gz usr/share/doc/escprint/examples/letter.prn \
    usr/share/doc/escprint/examples/letter/logo.bin; do
    [ -f "$root/$file" ] || { echo "install: $file missing"; fail=1; }
done
for program in escprint escprint-printer; do
    [ -x "$root/usr/bin/$program" ] || { echo "install: $program not executable"; fail=1; }
done
# Every link between the installed pages leads to a page installed.
doc=$root/usr/share/doc/escprint
for page in $(cd "$doc" && find . -name '*.md'); do
    for link in $(grep -o '](\([^)#: ]*\)[)#]' "$doc/$page" | sed 's/^](//; s/[)#]$//'); do
        [ -z "$link" ] || [ -e "$(dirname "$doc/$page")/$link" ] ||
            { echo "install: $page links to $link, which is not installed"; fail=1; }
    done
done
gzip -t "$root/usr/share/man/man1/escprint.1.gz" "$root/usr/share/man/man1/escprint-printer.1.gz" "$root/usr/share/doc/escprint/changelog.gz" ||
    { echo "install: a gzipped page does not unpack"; fail=1; }
exit $fail
