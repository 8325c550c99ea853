// The window layer's wait descriptor on Windows: none, MsgWaitForMultipleObjects watches
// the thread's queue itself.
#include "window_wait.h"

int WindowMessageDescriptor() {
    return -1;
}
