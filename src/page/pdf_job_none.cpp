/* SPDX-License-Identifier: Apache-2.0 */
/*
 * A build without cairo (ESCPRINT_PDF=OFF, such as the static program of the
 * emulated-hardware proof, for which no static cairo exists): escp:JOB.pdf
 * is refused when the port is set up, before anything is sent, and the
 * pages of escp:DIR are unchanged.
 */
#include "pdf_job.h"

#include <cerrno>

int pdf_job_open(const char * /* path */)
{
    return ENOTSUP;
}

int pdf_job_add_page(void)
{
    return ENOTSUP;
}

int pdf_job_close(const char * /* name */)
{
    return ENOTSUP;
}

void pdf_job_sync(bool /* sync */) {}
