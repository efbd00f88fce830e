// SPDX-License-Identifier: Apache-2.0
// escprint-printer's web page in the system's headless chromium: the real
// program on loopback ports, a receipt job sent on its socket while the page
// is open, and the page's state controls read back through the printer's
// own status answer (DLE EOT 1).
//
//   node web_test.mjs ESCPRINT_PRINTER
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { connect, launchBrowser, startPrinter, stopPrinter, WAIT_MS } from "./printer.mjs";

const program = process.argv[2];
const WHOLE_MS = 90000; // for the whole test

// DLE EOT 1's answer: bits 1 and 4 are always set, bit 3 is "offline",
// which paper out and an open cover put the printer in; paper near its end
// prints on.
const DLE_EOT_1 = Buffer.from([0x10, 0x04, 0x01]);
const ONLINE = 0x12;
const OFFLINE = 0x1a;

// A receipt: reset, two lines, feed and a cut.
const RECEIPT = Buffer.concat([
    Buffer.from([0x1b, 0x40]),
    Buffer.from("Sent while the page was open\nThank you\n", "latin1"),
    Buffer.from([0x1b, 0x64, 0x03, 0x1d, 0x56, 0x00]),
]);

let printer = null;
let browser = null;
const jobs = mkdtempSync(path.join(tmpdir(), "escprint-web-test-"));
let finishing = false;

async function finish(code) {
    if (finishing)
        return;
    finishing = true;
    if (browser)
        await browser.close().catch(() => {});
    const status = await stopPrinter(printer);
    if (code === 0 && status !== 0) {
        console.error("web_test: escprint-printer did not end with status 0 on SIGTERM: " + status);
        code = 1;
    }
    rmSync(jobs, { recursive: true, force: true });
    process.exit(code);
}

function fail(message) {
    console.error("web_test: " + message);
    finish(1);
}

setTimeout(() => fail("not done within " + WHOLE_MS / 1000 + " s"), WHOLE_MS).unref();

// The one byte that DLE EOT 1 answers on a connection of its own.
async function printerStatus(port) {
    const socket = await connect(port);
    try {
        return await new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error("no answer to DLE EOT 1")), WAIT_MS);
            socket.once("data", (data) => {
                clearTimeout(timer);
                resolve(data[0]);
            });
            socket.once("error", reject);
            socket.write(DLE_EOT_1);
        });
    } finally {
        socket.destroy();
    }
}

async function main() {
    printer = await startPrinter(program, jobs, [["receipt", "escpos"]], fail);
    const printerPort = printer.ports.receipt;

    browser = await launchBrowser();
    const page = await browser.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    page.setDefaultTimeout(WAIT_MS);
    await page.goto(printer.web);

    const receipt = page.getByRole("region", { name: "receipt", exact: true });
    await receipt.getByText("No jobs yet.").waitFor();
    // Marks this document: a reload would lose the mark.
    await page.evaluate(() => { window.escprintTestMark = true; });

    // The job shows up while the page is open: first as it is received,
    // then whole, its page as a picture.
    const sending = await connect(printerPort);
    sending.write(RECEIPT.subarray(0, 10));
    await receipt.locator("li.job", { hasText: "receiving" }).waitFor();
    await new Promise((resolve) => sending.end(RECEIPT.subarray(10), resolve));
    const job = receipt.locator("li.job", { hasText: "complete" });
    await job.waitFor();
    const picture = job.getByRole("img", { name: /^Page 1 of job/ });
    await picture.waitFor();
    await page.waitForFunction((img) => img.complete && img.naturalWidth > 0, await picture.elementHandle());
    if (!(await page.evaluate(() => window.escprintTestMark)))
        throw new Error("the page was reloaded to show the job");
    // Its links lead to the job's files: the bytes come back as they were sent.
    const bytesLink = await job.getByRole("link", { name: /job\.bin/ }).getAttribute("href");
    const sent = await page.evaluate(async (href) => {
        const answer = await fetch(href);
        return answer.ok ? Array.from(new Uint8Array(await answer.arrayBuffer())) : answer.status;
    }, bytesLink);
    if (!Array.isArray(sent) || Buffer.compare(Buffer.from(sent), RECEIPT) !== 0)
        throw new Error("job.bin is not the bytes sent: " + JSON.stringify(sent).slice(0, 200));
    const pdf = await job.getByRole("link", { name: /^PDF of job/ }).getAttribute("href");
    const pdfStatus = await page.evaluate(async (href) => (await fetch(href)).status, pdf);
    if (pdfStatus !== 200)
        throw new Error("the PDF link answers " + pdfStatus);

    // Each control changes what the printer itself answers.
    const controls = [["Paper out", OFFLINE], ["Ready", ONLINE], ["Paper near end", ONLINE], ["Cover open", OFFLINE],
                      ["Ready", ONLINE]];
    for (const [button, answer] of controls) {
        const control = receipt.getByRole("button", { name: new RegExp("^" + button) });
        await control.click();
        await page.waitForFunction((el) => el.getAttribute("aria-pressed") === "true", await control.elementHandle());
        if (button === "Paper out") {
            // The page goes on polling: the control that was used keeps the focus.
            for (let i = 0; i < 2; i++)
                await page.waitForResponse((answer) => answer.url().endsWith("/api/printers"));
            if (!(await control.evaluate((el) => el === document.activeElement)))
                throw new Error("the page's update took the focus from the " + button + " button");
        }
        const status = await printerStatus(printerPort);
        if (status !== answer)
            throw new Error(button + ": DLE EOT 1 answers 0x" + status.toString(16) + ", not 0x" + answer.toString(16));
    }
    if (errors.length > 0)
        throw new Error("the page's script failed: " + errors.join("; "));
}

main().then(() => finish(0), (error) => fail(error.stack || String(error)));
