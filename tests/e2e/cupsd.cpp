/* SPDX-License-Identifier: Apache-2.0 */
#include "cupsd.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

static bool answers(const std::string &socket_path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

bool start_cupsd(private_cupsd *server, const std::string &dir)
{
    server->dir = dir + "/cups";
    server->socket = server->dir + "/cups.sock";
    for (const char *sub :
         {"", "/spool", "/spool/tmp", "/cache", "/state", "/log", "/bin", "/bin/backend"})
        mkdir((server->dir + sub).c_str(), 0755);
    /* The system's programs, but for a backend folder of the test's own. */
    for (const char *sub : {"daemon", "filter", "monitor", "notifier", "cgi-bin", "driver"})
        (void)!symlink(("/usr/lib/cups/" + std::string(sub)).c_str(),
                       (server->dir + "/bin/" + sub).c_str());
    (void)!symlink("/usr/lib/cups/backend/socket", (backend_folder(*server) + "/socket").c_str());
    /* Backends run as lp: the folders above must let them through. */
    chmod(dir.c_str(), 0755);
    std::ofstream(server->dir + "/cupsd.conf")
        << "LogLevel warn\n"
           "Listen "
        << server->socket
        << "\n"
           "Browsing No\nBrowseLocalProtocols none\nWebInterface No\nDefaultShared No\n"
           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(server->dir + "/cups-files.conf")
        << "ServerRoot " << server->dir << "\nRequestRoot " << server->dir << "/spool\nTempDir "
        << server->dir << "/spool/tmp\nStateDir " << server->dir << "/state\nCacheDir "
        << server->dir << "/cache\nErrorLog " << server->dir << "/log/error_log\nAccessLog "
        << server->dir << "/log/access_log\nPageLog " << server->dir << "/log/page_log\nServerBin "
        << server->dir << "/bin\n";
    server->pid = fork();
    if (server->pid == 0) {
        std::string conf = server->dir + "/cupsd.conf", files = server->dir + "/cups-files.conf";
        execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    for (int tries = 0; tries < 150; tries++) {
        if (answers(server->socket))
            return true;
        if (waitpid(server->pid, nullptr, WNOHANG) == server->pid) {
            server->pid = -1;
            return false;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

std::string backend_folder(const private_cupsd &server)
{
    return server.dir + "/bin/backend";
}

void stop_cupsd(private_cupsd *server)
{
    if (server->pid <= 0)
        return;
    kill(server->pid, SIGTERM);
    for (int tries = 0; tries < 100; tries++) {
        if (waitpid(server->pid, nullptr, WNOHANG) == server->pid) {
            server->pid = -1;
            return;
        }
        std::this_thread::sleep_for(100ms);
    }
    kill(server->pid, SIGKILL);
    waitpid(server->pid, nullptr, 0);
    server->pid = -1;
}

int cups_command(const private_cupsd &server, const std::string &command)
{
    std::string line =
        "CUPS_SERVER='" + server.socket + "' timeout 30 " + command + " >/dev/null 2>&1";
    int status = system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
