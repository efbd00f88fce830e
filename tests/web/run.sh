#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# The web page's browser test: web_test.mjs against ESCPRINT_PRINTER, its
# browser client installed from package-lock.json where it is missing (as in
# a fresh clone).
set -eu
program=$1
cd "$(dirname "$0")"
if [ ! -f node_modules/playwright-core/package.json ]; then
    npm ci --no-audit --no-fund --loglevel=error
fi
exec node web_test.mjs "$program"
