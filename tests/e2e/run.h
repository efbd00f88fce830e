/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_TESTS_RUN_H
#define ESCPRINT_TESTS_RUN_H

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

/* What a run of the built program left. */
struct run_result {
    int status; /* exit status, or 128 + signal */
    std::string out;
    std::string err;
};

/* What a line of sh writes on standard output, "" when it cannot run. */
std::string command_output(const std::string &command);

/* A file's bytes, "" when it cannot be read. */
std::string file_bytes(const std::string &path);

/* The names in a directory, but for those that begin with a dot. */
std::set<std::string> files_in(const std::string &dir);

/* Each test works in a fresh directory of its own, where the program runs. */
class Run : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string &name) const;
    void write(const std::string &name, const std::string &content) const;
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;

    /* Runs escprint with the arguments, in the test's directory, with
     * ESCPRINT_LPT1=sim:trace unless env says otherwise. */
    run_result run(const std::vector<std::string> &args,
                   const std::map<std::string, std::string> &env = {}) const;

    /* As run, with the file size limit at bytes, inherited by the program:
     * its writes beyond it fail with EFBIG (SIGXFSZ is ignored), as a disk
     * that is full refuses them. */
    run_result run_with_file_limit(const std::vector<std::string> &args,
                                   const std::map<std::string, std::string> &env,
                                   unsigned long bytes) const;

    /* The same in two steps, for tests that act while the program runs;
     * program, where given, is run instead of escprint. */
    pid_t start(const std::vector<std::string> &args,
                const std::map<std::string, std::string> &env = {},
                const char *program = nullptr) const;
    run_result wait(pid_t pid) const;

    /* Runs a line of sh in the test's directory, for runs whose standard
     * streams are closed or full: "escprint" in it is the built program.
     * Gives the exit status, or 128 + signal. */
    int shell(const std::string &command) const;

    /* The bytes offered to the simulated printer, in order, one per
     * function 0 call of its trace. */
    std::string offered() const;

    std::string dir;
};

/* A value for Run::run's env that leaves the variable unset. */
extern const char *const unset;

#endif
