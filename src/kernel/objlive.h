// The live-object registry: every kernel object, from its allocation to its
// freeing, is entered here with a serial number unique for the process's life.
// Validity questions are answered from the registry alone, so a garbage or
// freed pointer is never read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Enters x (again, with a fresh serial, when already present); returns the serial.
uint64_t objlive_enter(void *x);
// The same for a slot block just made, whose state word is known.
uint64_t objlive_enter_slot(std::atomic<uint64_t> *state);
// Removes x; unknown pointers are ignored. True when x had been marked as the
// receiver of a connection.
bool objlive_leave(void *x);
// Marks a live x as the receiver of a connection (its freeing then moves the
// method generation on, so cached methods of it are looked up again).
void objlive_mark_receiver(void *x);
// The serial of a live object, or 0.
uint64_t objlive_serial(const void *x);
// Both answers at once: 0 not entered, 1 entered but its magic differs,
// 2 live with the live-object magic.
int objlive_state(const void *x);
// True when x is live and its magic word is the live-object magic (read while
// the registry still holds x, so a concurrent free cannot pull it away).
inline bool objlive_valid(const void *x)
{
    return objlive_state(x) == 2;
}
