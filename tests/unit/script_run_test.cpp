/* SPDX-License-Identifier: Apache-2.0 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "fake.h"
#include "script_run.h"

namespace {

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

/* A failing close cannot be brought about from outside on Linux: a close
 * seam stands in for fclose here, and the run happens in a child process
 * because it ends with exit(). */
class CloseFailure : public testing::Test {
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/escprint-unit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    void run_in_child(const std::string &name, const std::string &out, int failing)
    {
        if (freopen(out.c_str(), "w", stdout) == nullptr || chdir(dir.c_str()) != 0)
            _exit(99);
        failing_close = failing;
        char *argv[] = {const_cast<char *>("escprint"), const_cast<char *>(name.c_str()), nullptr};
        script_run(2, argv);
    }
    /* Runs the script with the given close failing; gives standard output. */
    std::string run(const std::string &script, int failing)
    {
        std::string name = dir + "/script";
        std::string out = dir + "/out";
        write_file(name, script);
        EXPECT_EXIT(run_in_child(name, out, failing), testing::ExitedWithCode(1), "");
        return read_file(out);
    }
    std::string dir;
};

TEST_F(CloseFailure, OfTheScriptEndsTheRunAfterTheLastLine)
{
    EXPECT_EQ(run("E\n", 1),
              "E\nescprint: cannot close script '" + dir + "/script': Input/output error\n");
}

TEST_F(CloseFailure, OfAnInsertedFileEndsTheRunAfterItsBytes)
{
    write_file(dir + "/data", "xyz");
    EXPECT_EQ(run("-data\nE\n", 1), "-data\nescprint: cannot close 'data': Input/output error\n");
}

} // namespace
