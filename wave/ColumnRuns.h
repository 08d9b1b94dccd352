// The inner loop of the column pass where a word is four pixels (a processor without vector
// registers). A word column is four neighbouring columns; they fall into runs of equal shift, and
// `starts` has bit i set where a run begins at column i (bit 0 always). For `rows` rows from `to`
// on, down a 320-byte stride, each target word takes the columns of run k from from[k] (a pointer
// at the source row that run k reads for the first target row, at the word's first column), and
// every source row it reads lies inside the frame.
//
// The portable form is ColumnRuns.cpp; a host whose compiler cannot reach the processor's best
// (the DOS build: partial-register loads that merge a run into a word with one instruction) links
// its own in its place, and the frame tests show both give the same frames.
#pragma once

#include <stdint.h>

extern "C" void MergeColumnRuns(const uint8_t* const* from, uint8_t* to, int rows, int starts);
