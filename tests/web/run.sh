#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The web page's browser test: web_test.mjs against ESCPRINT_PRINTER, its
# browser client installed from package-lock.json where it is missing (as in
# a fresh clone).
set -eu
program=$1
cd "$(dirname "$0")"
if [ ! -f node_modules/playwright-core/package.json ]; then
    # Debian's own nodejs package comes without npm, which is a package of
    # its own there; a Node.js from elsewhere brings it.
    command -v npm >/dev/null ||
        { echo "web test: npm is needed to install playwright-core (Debian: apt-get install npm)" >&2; exit 1; }
    npm ci --no-audit --no-fund --loglevel=error
fi
exec node web_test.mjs "$program"
