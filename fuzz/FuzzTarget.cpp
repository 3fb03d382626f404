// libFuzzer entry: every input is one whole run of the tool.
#include "FuzzRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzRunOnce(data, size);
    return 0;
}
