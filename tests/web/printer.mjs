// SPDX-License-Identifier: Apache-2.0
// escprint-printer run on loopback ports for the web page's test and its
// screenshot, and the sockets that talk to its printers.
import { spawn } from "node:child_process";
import net from "node:net";
import { chromium } from "playwright-core";

export const HOST = "127.0.0.1";
export const WAIT_MS = 15000; // for any one thing waited for

// A port that was free a moment ago: the kernel's choice for port 0.
function freePort() {
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.once("error", reject);
        probe.listen(0, HOST, () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}

// A connection to the port, tried again while nothing listens there yet.
export async function connect(port) {
    const deadline = Date.now() + WAIT_MS;
    for (;;) {
        try {
            return await new Promise((resolve, reject) => {
                const socket = net.connect(port, HOST, () => resolve(socket));
                socket.once("error", reject);
            });
        } catch (error) {
            if (Date.now() > deadline)
                throw new Error("port " + port + ": " + error.message);
            await sleep(100);
        }
    }
}

// Starts PROGRAM --jobs JOBS --web ... with a printer NAME=KIND@... for each
// [name, kind]; resolves once the web server answers, with the page's
// address, the printers' ports by name and the child. onExit is called if
// the program ends on its own.
export async function startPrinter(program, jobs, printers, onExit) {
    const webPort = await freePort();
    const ports = {};
    const args = ["--jobs", jobs, "--web", HOST + ":" + webPort];
    for (const [name, kind] of printers) {
        ports[name] = await freePort();
        args.push(name + "=" + kind + "@" + HOST + ":" + ports[name]);
    }
    const child = spawn(program, args, { stdio: ["ignore", "inherit", "inherit"] });
    child.on("exit", (code, signal) => onExit("escprint-printer ended: " + (signal || code)));
    (await connect(webPort)).destroy();
    return { web: "http://" + HOST + ":" + webPort + "/", ports, child };
}

// Stops the program started above with SIGTERM, as a service manager does,
// and resolves with its exit status: null where it had ended already, or
// did not end in time and was killed.
export function stopPrinter(printer) {
    const child = printer && printer.child;
    if (!child || child.exitCode !== null || child.signalCode !== null)
        return Promise.resolve(null);
    child.removeAllListeners("exit");
    return new Promise((resolve) => {
        const timer = setTimeout(() => {
            child.kill("SIGKILL");
            resolve(null);
        }, WAIT_MS);
        child.once("exit", (code) => {
            clearTimeout(timer);
            resolve(code);
        });
        child.kill("SIGTERM");
    });
}

// Debian's chromium, headless. As root it runs only without its sandbox;
// /dev/shm is small in a container, so its shared memory goes to /tmp.
export function launchBrowser() {
    return chromium.launch({ executablePath: "/usr/bin/chromium",
                             args: ["--no-sandbox", "--disable-dev-shm-usage"] });
}
