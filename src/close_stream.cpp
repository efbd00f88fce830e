#include "close_stream.h"

int close_stream(FILE *stream)
{
    return fclose(stream);
}
