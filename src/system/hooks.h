// What the system room asks of the rooms above it. Each is filled by the room
// that answers it when that room starts; until then the system does without.
#pragma once

#include <string>
#include <string_view>

// Called in a thread of systhread_create when its function returns (or it calls
// systhread_exit), before the thread ends; the outlets free their per-thread record there.
void kiv_systhread_set_exit_hook(void (*fn)(void));

// Text files: bytes that are neither UTF-8 nor marked as UTF-16, converted to
// UTF-8 into out by the character set they look like; false keeps them as
// they are. The kernel's character sets fill it as their converter class
// registers.
void kiv_sysfile_set_text_converter(bool (*fn)(std::string_view bytes, std::string &out));
