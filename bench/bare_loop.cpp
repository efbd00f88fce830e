/* SPDX-License-Identifier: Apache-2.0 */
// The baseline for escprint's throughput: what any program that reads a
// file with getc and hands each byte to the kernel with one write(2) costs.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: bare_loop input output\n");
        return 2;
    }
    FILE *in = fopen(argv[1], "rb");
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in == nullptr || out < 0) {
        perror("bare_loop");
        return 1;
    }
    for (int c; (c = getc(in)) != EOF;) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (write(out, &byte, 1) != 1) {
            perror("bare_loop");
            return 1;
        }
    }
    return 0;
}
