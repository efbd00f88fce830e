// SPDX-License-Identifier: Apache-2.0
// Makes docs/network-printer.png, README's picture of the web page: a
// receipt printer and a letter printer, the examples printed to them by
// escprint through its tcp: binding. From the top of the tree:
//
//   node tests/web/screenshot.mjs build/escprint build/escprint-printer docs/network-printer.png
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { HOST, launchBrowser, startPrinter, stopPrinter } from "./printer.mjs";

const [escprint, program, out] = process.argv.slice(2);
const jobs = mkdtempSync(path.join(tmpdir(), "escprint-web-shot-"));
let printer = null;
let browser = null;

function print(port, script) {
    execFileSync(escprint, [script], { env: { ...process.env, ESCPRINT_LPT1: "tcp:" + HOST + ":" + port },
                                       stdio: ["ignore", "ignore", "inherit"], timeout: 30000 });
}

try {
    printer = await startPrinter(program, jobs, [["receipt", "escpos"], ["letter", "lq"]],
                                 (why) => { throw new Error(why); });
    print(printer.ports.letter, "examples/letter.prn");
    print(printer.ports.receipt, "examples/receipt.pos");
    print(printer.ports.receipt, "examples/receipt.pos");
    await fetch(printer.web + "api/printers/letter/state", { method: "PUT", body: "paper-near-end" });

    browser = await launchBrowser();
    const page = await browser.newPage({ viewport: { width: 1200, height: 700 } });
    page.setDefaultTimeout(15000);
    await page.goto(printer.web);
    await page.getByRole("region", { name: "letter", exact: true }).locator("li.job img").first().waitFor();
    await page.waitForFunction(() => document.querySelectorAll("li.job img").length === 3 &&
                                     Array.from(document.images).every((img) => img.complete && img.naturalWidth > 0));
    await page.screenshot({ path: out, fullPage: true });
} finally {
    if (browser)
        await browser.close();
    await stopPrinter(printer);
    rmSync(jobs, { recursive: true, force: true });
}
