# SPDX-License-Identifier: Apache-2.0
"""Runs a batch of DOS commands in one headless DOSBox launch.

A folder becomes drive C:; the batch runs there and DOSBox exits after it.
What the batch leaves in the folder (redirected output, files written by
SIMPRN /W and /T, errorlevel marks) is read back on the host.
"""
import os
import shutil
import subprocess

SKIP = 77  # CTest's SKIP_RETURN_CODE for these tests


def find_dosbox():
    return shutil.which("dosbox")


def errorlevel_lines(mark):
    """Batch lines that leave the errorlevel of the command before them in
    the file `mark`, one line per level reached, up to 2: read it back with
    read_errorlevel. DOS opens a line's redirection even when its IF is
    false, so each line appends and the file only grows when it is true."""
    return [f"IF ERRORLEVEL {n} ECHO {n}>>{mark}" for n in (1, 2)]


def read_errorlevel(path):
    """0, 1 or 2 (meaning 2 or more), from a file of errorlevel_lines."""
    try:
        with open(path, "rb") as f:
            return len(f.read().split())
    except FileNotFoundError:
        return None


def run(drive, batch, seconds, cycles="max"):
    """Runs the lines of batch in DOSBox with drive mounted as C:, bounded
    by seconds of wall time. Gives True when DOSBox ended by itself, False
    when the bound stopped it (a run held at a printer that never answers)."""
    with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
        f.write("".join(line + "\r\n" for line in ["@ECHO OFF"] + batch).encode("ascii"))
    conf = os.path.join(os.path.dirname(os.path.abspath(drive)),
                        os.path.basename(os.path.abspath(drive)) + ".conf")
    with open(conf, "w") as f:
        f.write(f"""[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=normal
cycles={cycles}
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "{os.path.abspath(drive)}"
c:
call RUN.BAT
exit
""")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               HOME=os.path.dirname(conf))
    try:
        subprocess.run(["timeout", "-k", "5", str(seconds), "dosbox", "-conf", conf,
                        "-noconsole", "-exit"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    except subprocess.CalledProcessError as error:
        if error.returncode in (124, 137):
            return False
        raise
    return True
