#pragma once

class QThreadPool;

namespace tw::platform {

// The pool the program's own long jobs run on: backup reads, key derivation and decryption, copies,
// documents, picture decodes. Qt's global pool is left to Qt: its painting cuts a large fill into
// pieces for that pool and waits for them, so a long job there would hold up the window's repaint.
// As many threads as the machine's cores; the program waits for its jobs when it quits.
QThreadPool& backgroundPool();

}
