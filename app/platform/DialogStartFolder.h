#pragma once

#include <QString>

namespace tw {

// What a file dialog is about to hold, which decides the user folder it opens in the first time.
enum class DialogContent { Document, Picture };

// The content a file of this name is: pictures and videos, else a document.
DialogContent dialogContentOf(const QString& fileName);

// The folder a save or folder dialog opens in: the last folder chosen in this run while it still
// exists, else the user's documents or pictures folder, else the home folder.
QString dialogStartFolder(const QString& lastChosen, DialogContent content);

}
