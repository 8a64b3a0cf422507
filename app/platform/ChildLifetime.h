#pragma once

class QProcess;

namespace tw::platform {

// Makes the child that `process` starts end with this process, also when this one is killed
// without a chance to end it (Linux: the parent-death signal; elsewhere nothing). Call before
// start().
void endWithThisProcess(QProcess& process);

}
