#include "script_run.h"

int main(int argc, char **argv)
{
    script_run(argc, argv);
}
