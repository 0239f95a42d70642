// The built-in classes' messages of the legacy creator "#N".
#pragma once

// Adds them to the class definition in progress (the creator's).
void objects_creator_messages();
