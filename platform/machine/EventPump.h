// How the machine gets time from a program that waits: the frame goes to the host, the host's
// input comes in, and nothing spins.
#pragma once

#include <cstdint>

// Lets the machine run for `micros` of the machine's clock: the program's timed pause.
void WaitMicros(uint64_t micros);

// Lets the machine run until the type-ahead buffer holds a key.
void WaitForKey();

// What a program's poll looks at.
enum class PollFor { Key, Sound };

// One look of a poll loop (is a key waiting, is the sound still playing). A program on a PC
// polls as fast as it can; here each look lets the machine run first. The first look after any
// other wait takes no time, so a loop that also pauses is not slowed; looks that follow one
// another with nothing in between wait for input, Wake() or a timer, about a millisecond at
// first and longer the longer the loop finds nothing, so that a waiting program costs nothing.
void PollMachine(PollFor what);

// The poll found what it looked for (a key, the sound's end): its loop is over, and the next poll
// starts a new one, whose first look takes no time again.
void PollAnswered();
