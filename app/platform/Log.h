#pragma once

#include <QLoggingCategory>
#include <QString>

namespace tw {

// One logging category per area, "tallywick.<area>". Only critical messages are on by default; the
// rest are turned on with QT_LOGGING_RULES, e.g. "tallywick.*.warning=true" or "tallywick.device=true".
// Lines name what failed and the error's type, never a message text, a person's name or number, a
// path or a password.
Q_DECLARE_LOGGING_CATEGORY(lcDevice)
Q_DECLARE_LOGGING_CATEGORY(lcHome)
Q_DECLARE_LOGGING_CATEGORY(lcParsers)
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
Q_DECLARE_LOGGING_CATEGORY(lcPhotos)
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
Q_DECLARE_LOGGING_CATEGORY(lcPrefs)
Q_DECLARE_LOGGING_CATEGORY(lcReport)
Q_DECLARE_LOGGING_CATEGORY(lcExports)
Q_DECLARE_LOGGING_CATEGORY(lcCrypto)
Q_DECLARE_LOGGING_CATEGORY(lcJobs)
Q_DECLARE_LOGGING_CATEGORY(lcAssistant)
Q_DECLARE_LOGGING_CATEGORY(lcEvidence)

// The type name of the exception being handled (call inside a catch block): the error type's fixed
// name, never its text.
QString currentErrorType();

}
