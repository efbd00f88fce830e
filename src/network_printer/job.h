/* SPDX-License-Identifier: Apache-2.0 */
#ifndef ESCPRINT_NETWORK_PRINTER_JOB_H
#define ESCPRINT_NETWORK_PRINTER_JOB_H

#include <ctime>
#include <string>
#include <vector>

#include "../languages/interpreter.h"

/*
 * One job's folder, DIR/NAME/NNNNNN/: job.bin, the bytes as they came,
 * written before the printer sees them; page-0001.png ... and job.pdf, the
 * pages as escprint's escpos:DIR and escp:DIR draw them (the same
 * interpreter, the same PNG and PDF writers); and job.json, which says the
 * job's state from its first byte on (written whole under a temporary name
 * and renamed, so that a reader never sees half of it).
 */
struct job {
    std::string printer, kind, paper, peer;
    int number = 0;
    std::string folder_path;           /* DIR/NAME/NNNNNN */
    int folder = -1;                   /* open on it */
    int bin = -1;                      /* job.bin */
    timespec started = {}, ended = {}; /* 0: not yet */
    unsigned long long bytes = 0;
    int pages = 0;
    bool pages_stopped = false; /* a page could not be kept: none after it */
    std::string state = "receiving", reason;
    std::string pdf = "pending"; /* job.pdf: pending, made, none (no page), failed */
    std::vector<std::string> notes;
};

/* Makes the folder if it is not there, and checks that it is one this
 * program can make jobs in: a folder, writable and searchable. False, with
 * *why set to what the user is told, for any other. */
bool make_folder(const std::string &path, std::string *why);

/* Makes the job's folder and job.bin; the printer's interpreter is told to
 * hand its pages to the job. False, with *why set, when the folder or
 * job.bin cannot be made. job.json comes at the end (job_json gives it
 * meanwhile). */
bool job_begin(job *j, const interpreter *printer, std::string *why);

/* Appends the bytes to job.bin. False, the job marked, when they could not
 * all be written: job.bin keeps what was. */
bool job_write(job *j, const unsigned char *bytes, size_t count);

/* Ends the job: the interpreter's last page, its notes, job.json with its
 * end; state and reason are the job's unless a failure on the way marked
 * it. Says the job's line on standard error. */
void job_finish(job *j, const interpreter *printer, const char *state, const std::string &reason);

/* Writes the job's job.json, as it now stands. */
void job_rewrite_json(const job &j);

/* What job.json says of the job as it now stands. */
std::string job_json(const job &j);

/* The printer's jobs' numbers in DIR/NAME, oldest first. */
std::vector<int> job_numbers(const std::string &printer_folder);

/* Removes a job's folder and what is in it; one that job_hold holds goes
 * when job_release lets it go. */
void job_remove(const std::string &printer_folder, int number);

/* Holds a job's folder against job_remove while a worker makes its PDF:
 * false, holding nothing, where it is gone already. */
bool job_hold(const std::string &folder_path);
void job_release(const std::string &folder_path);

/* A job that an earlier run left without job.json (it ended without a
 * word during the job) gets one, as unfinished. */
void job_mark_unfinished(const std::string &printer_folder, int number);

/* The folder's name of a job number: six digits. */
std::string job_folder_name(int number);

#endif
