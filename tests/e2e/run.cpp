/* SPDX-License-Identifier: Apache-2.0 */
#include "run.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

const char *const unset = "<unset>";

void Run::SetUp()
{
    char pattern[] = "/tmp/escprint-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
}

void Run::TearDown()
{
    std::string command = "chmod -R u+rwx '" + dir + "' && rm -rf '" + dir + "'";
    ASSERT_EQ(system(command.c_str()), 0);
}

std::string Run::path(const std::string &name) const
{
    return dir + "/" + name;
}

void Run::write(const std::string &name, const std::string &content) const
{
    std::ofstream file(path(name), std::ios::binary);
    file << content;
    ASSERT_TRUE(file.good()) << name;
}

std::string file_bytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string Run::read(const std::string &name) const
{
    return file_bytes(path(name));
}

bool Run::exists(const std::string &name) const
{
    struct stat st;
    return lstat(path(name).c_str(), &st) == 0;
}

run_result Run::run(const std::vector<std::string> &args,
                    const std::map<std::string, std::string> &env) const
{
    return wait(start(args, env));
}

run_result Run::run_with_file_limit(const std::vector<std::string> &args,
                                    const std::map<std::string, std::string> &env,
                                    unsigned long bytes) const
{
    rlimit before{};
    if (getrlimit(RLIMIT_FSIZE, &before) != 0)
        return {-1, "", "getrlimit failed"};
    rlimit small = before;
    small.rlim_cur = bytes;
    void (*disposition)(int) = signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0)
        return {-1, "", "setrlimit failed"};
    run_result result = run(args, env);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, disposition);
    return result;
}

pid_t Run::start(const std::vector<std::string> &args,
                 const std::map<std::string, std::string> &env, const char *program) const
{
    std::map<std::string, std::string> settings = {{"ESCPRINT_LPT1", "sim:trace"}};
    for (const auto &[name, value] : env)
        settings[name] = value;

    /* The caller's environment, less what would steer the program and
     * what env sets (the first of two would win). */
    std::vector<std::string> environment;
    for (char **variable = environ; *variable != nullptr; variable++) {
        std::string name(*variable, strcspn(*variable, "="));
        if (strncmp(*variable, "ESCPRINT_", 9) != 0 && settings.count(name) == 0)
            environment.emplace_back(*variable);
    }
    for (const auto &[name, value] : settings)
        if (value != unset)
            environment.push_back(name + "=" + value);

    std::vector<char *> argv{const_cast<char *>(program != nullptr ? program : ESCPRINT_BINARY)};
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (std::string &variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::string out = path(".stdout"), err = path(".stderr");
    pid_t pid = fork();
    if (pid == 0) {
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in_fd = open("/dev/null", O_RDONLY);
        if (out_fd < 0 || err_fd < 0 || in_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
            dup2(in_fd, 0) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

run_result Run::wait(pid_t pid) const
{
    std::string out = path(".stdout"), err = path(".stderr");
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    run_result result;
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    result.out = read(".stdout");
    result.err = read(".stderr");
    unlink(out.c_str());
    unlink(err.c_str());
    return result;
}

int Run::shell(const std::string &command) const
{
    std::string line =
        "cd '" + dir + "' && escprint() { '" ESCPRINT_BINARY "' \"$@\"; } && " + command;
    int status = system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Run::offered() const
{
    std::istringstream trace(read("trace"));
    std::string bytes;
    int function, character, port, status;
    while (trace >> function >> character >> port >> status)
        if (function == 0)
            bytes += static_cast<char>(character);
    return bytes;
}

std::set<std::string> files_in(const std::string &dir)
{
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *entry = readdir(d))
            if (entry->d_name[0] != '.')
                names.insert(entry->d_name);
        closedir(d);
    }
    return names;
}

std::string command_output(const std::string &command)
{
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}
