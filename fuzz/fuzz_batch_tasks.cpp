// libFuzzer target: a batch task list gives tasks or throws BatchListError, nothing else.
#include "capture/BatchTask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        for (const tw::BatchTask& t : tw::parseBatchTasks(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
            (void)(t.match.size() + t.category.size() + t.out.size() + t.at.isValid());
    } catch (const tw::BatchListError&) {
    }
    return 0;
}
