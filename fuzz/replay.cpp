/* SPDX-License-Identifier: Apache-2.0 */
/*
 * A fuzz target without the fuzzer: runs LLVMFuzzerTestOneInput once on
 * each file named, or on each file in a folder named, so that the tests
 * replay a target's seeds and the inputs that once failed, under the
 * sanitizers where the build has them.
 *
 *   replay_NAME FILE|FOLDER...
 *
 * Ends with status 1 when a file cannot be read or no input was found;
 * a fault in the target ends it as the sanitizer or abort() does.
 */
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static bool run_file(const std::string &name)
{
    FILE *file = fopen(name.c_str(), "rb");
    if (file == nullptr) {
        fprintf(stderr, "replay: cannot open '%s': %s\n", name.c_str(), strerror(errno));
        return false;
    }
    std::vector<uint8_t> data;
    int c;
    while ((c = getc(file)) != EOF)
        data.push_back(static_cast<uint8_t>(c));
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        fprintf(stderr, "replay: cannot read '%s'\n", name.c_str());
        return false;
    }
    /* A block of exactly its size, as the fuzzer hands it: a read past the
     * end is outside the allocation, which ASan sees. */
    std::unique_ptr<uint8_t[]> exact(new uint8_t[data.size() + (data.empty() ? 1 : 0)]);
    std::copy(data.begin(), data.end(), exact.get());
    LLVMFuzzerTestOneInput(exact.get(), data.size());
    return true;
}

/* The regular files in the folder, in name order; hidden ones left out. */
static std::vector<std::string> folder_files(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *listing = opendir(folder.c_str());
    if (listing == nullptr)
        return names;
    while (const dirent *entry = readdir(listing))
        if (entry->d_name[0] != '.')
            names.push_back(folder + "/" + entry->d_name);
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

int main(int argc, char **argv)
{
    int inputs = 0;
    for (int i = 1; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            fprintf(stderr, "replay: cannot open '%s': %s\n", argv[i], strerror(errno));
            return 1;
        }
        std::vector<std::string> names =
            S_ISDIR(st.st_mode) ? folder_files(argv[i]) : std::vector<std::string>{argv[i]};
        for (const std::string &name : names) {
            if (!run_file(name))
                return 1;
            inputs++;
        }
    }
    if (inputs == 0) {
        fprintf(stderr, "replay: no inputs\n");
        return 1;
    }
    printf("replay: %d inputs, no fault\n", inputs);
    return 0;
}
