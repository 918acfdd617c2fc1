// Text between CString and Qt's QString: for the framework's files that keep their data through
// Qt Core (the settings, the recent-file list) and for the Qt backend.
#pragma once

#include <QString>

#include "platform/framework/String.h"

inline QString ToQString(const CString& text) { return QString::fromUtf16(text.Str().data(), text.GetLength()); }

inline CString FromQString(const QString& text) { return CString(text.toStdU16String()); }
